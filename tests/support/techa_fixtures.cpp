/*
 * Produces TechA test content at three levels: text for Lua units and BOS scripts, a cache folder
 * tree holding such files, and bare Git repositories made from a tree. The cache builder sends
 * every Add through Put, which creates folders and returns the full path. The repository functions
 * run git through the shell in a temporary work tree beside the bare repository and push the
 * result into it, so a tree has to be complete before it is turned into a repository.
 */
#include "techa_fixtures.h"

#include <cstdlib>
#include <filesystem>

#include "dds_writer.h"
#include "s3o_writer.h"
#include "temp_dir.h"

namespace tarvik_test {

namespace {

std::string TechAUpper(std::string Text)
{
    for (char& C : Text)
        if (C >= 'a' && C <= 'z')
            C = char(C - 'a' + 'A');
    return Text;
}

// std::to_string gives six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5". For 10 the
// zeros are stripped back to "10." and then the point goes; that point is what protects the zero
// of the 10 itself. Anything that rounds to zero at six decimals becomes "0".
std::string TechANumber(double Value)
{
    std::string Text = std::to_string(Value);
    while (!Text.empty() && Text.back() == '0')
        Text.pop_back();
    if (!Text.empty() && Text.back() == '.')
        Text.pop_back();
    return Text;
}

} // namespace

std::string WriteLuaUnit(const LuaUnitFile& Unit)
{
    // Upper-casing covers the field names passed through K. The unit's own key, the weapon keys
    // and the damage keys are written as given, even with bUpperKeys set.
    const auto K = [&](const std::string& Key) { return Unit.bUpperKeys ? TechAUpper(Key) : Key; };
    const std::string Q(1, Unit.Quote);
    const auto Str = [&](const std::string& Value) { return Q + Value + Q; };
    std::string Out;
    // The block comment contains what looks like a weapons table, so a reader that does not skip
    // comments would find a weapon the unit does not have.
    if (Unit.bComments)
        Out += "-- TechA unit definition\n--[[ generated for the tests:\n  weapons = { laser = { } }\n]]\n";
    Out += Unit.bReturnForm ? "return {\n" : "local unitDef = {\n";
    Out += "  " + (Unit.bBracketKey ? "[" + Unit.Key + "]" : Unit.Key) + " = {\n";
    if (Unit.Name)
        Out += "    " + K("name") + " = " + Str(*Unit.Name) + ",\n";
    if (Unit.Description)
        Out += "    " + K("description") + " = " + Str(*Unit.Description) + ",\n";
    if (Unit.Faction)
        Out += "    " + K("faction") + " = " + Str(*Unit.Faction) + ",\n";
    if (Unit.Side)
        Out += "    " + K("side") + " = " + Str(*Unit.Side) + ",\n";
    if (Unit.ObjectName)
        Out += "    " + K("objectName") + " = " + Str(*Unit.ObjectName) + ",\n";
    // These values are already text and go in unquoted and unchanged, unlike the weapon numbers,
    // which TechANumber formats.
    for (const auto& [Key, Value] : Unit.Numbers)
        Out += "    " + K(Key) + " = " + Value + ",\n";
    if (Unit.bComments)
        Out += "    -- the numbers above are the game's own units\n";
    if (!Unit.WeaponDefs.empty()) {
        Out += "    " + K("weapondefs") + " = {\n";
        for (const LuaWeaponDef& W : Unit.WeaponDefs) {
            Out += "      " + W.Key + " = {\n";
            if (W.Name)
                Out += "        " + K("name") + " = " + Str(*W.Name) + ",\n";
            for (const auto& [Key, Value] : W.Numbers)
                Out += "        " + K(Key) + " = " + TechANumber(Value) + ",\n";
            if (W.WeaponType)
                Out += "        " + K("weapontype") + " = " + Str(*W.WeaponType) + ",\n";
            if (!W.Damage.empty()) {
                Out += "        " + K("damage") + " = {\n";
                for (const auto& [Key, Value] : W.Damage)
                    Out += "          " + Key + " = " + TechANumber(Value) + ",\n";
                Out += "        },\n";
            }
            Out += "      },\n";
        }
        Out += "    },\n";
    }
    if (!Unit.WeaponRefs.empty()) {
        Out += "    " + K("weapons") + " = {\n";
        for (const std::string& Ref : Unit.WeaponRefs)
            Out += "      { " + K("def") + " = " + Str(Ref) + " },\n";
        Out += "    },\n";
    }
    Out += "  },\n}\n";
    if (!Unit.bReturnForm)
        Out += "return unitDef\n";
    // PadTo is a minimum: whole lines are added, so the text may run past it by less than one
    // line. Comments may follow the final return in Lua, which keeps the padding valid there.
    while (Out.size() < Unit.PadTo)
        Out += "-- padding line to make the file as long as a real unit definition is\n";
    return Out;
}

TechACacheBuilder::TechACacheBuilder(std::string RootPath) : Root(std::move(RootPath))
{
    // Uses Root, not RootPath, whose content has been moved away by now.
    for (const char* Folder : {"units", "objects3d", "unittextures", "scripts", "weapons"})
        std::filesystem::create_directories(std::filesystem::path(Root) / Folder);
}

std::string TechACacheBuilder::Put(const std::string& RelativePath, const std::string& Bytes) const
{
    const std::filesystem::path Path = std::filesystem::path(Root) / RelativePath;
    std::filesystem::create_directories(Path.parent_path());
    WriteFile(Path.string(), Bytes);
    return Path.string();
}

std::string TechACacheBuilder::AddUnit(const std::string& RelativePath, const LuaUnitFile& Unit)
{
    return Put("units/" + RelativePath, WriteLuaUnit(Unit));
}

std::string TechACacheBuilder::AddUnitText(const std::string& RelativePath, const std::string& Text)
{
    return Put("units/" + RelativePath, Text);
}

std::string TechACacheBuilder::AddModel(const std::string& RelativePath, const std::string& Bytes)
{
    return Put("objects3d/" + RelativePath, Bytes);
}

std::string TechACacheBuilder::AddCubeModel(const std::string& RelativePath, const std::string& Texture,
                                            const std::vector<std::string>& PieceNames)
{
    S3OWriterModel Model;
    Model.Texture1 = Texture;
    // The first name is the root; the others its children, each a small triangle.
    Model.Root = S3OSimplePiece(PieceNames.empty() ? "base" : PieceNames[0]);
    // The hierarchy is one level deep: {"base", "turret", "barrel"} makes turret and barrel
    // siblings under base. An empty list leaves a lone root named "base".
    for (std::size_t I = 1; I < PieceNames.size(); ++I)
        Model.Root.Children.push_back(S3OSimplePiece(PieceNames[I]));
    return Put("objects3d/" + RelativePath, WriteS3OBytes(Model).Bytes);
}

std::string TechACacheBuilder::AddTexture(const std::string& Name, unsigned short Colour565)
{
    DDSWriterHeader Header;
    return Put("unittextures/" + Name, WriteDDSBytes(Header, DXT1Block(Colour565, 0, 0)));
}

std::string TechACacheBuilder::AddScript(const std::string& Name, const std::string& Text)
{
    return Put("scripts/" + Name, Text);
}

std::string TechACacheBuilder::AddWeapon(const std::string& Name, const std::string& Text)
{
    return Put("weapons/" + Name, Text);
}

namespace {

// Single quotes for the shell: the fixture's git steps are plain command lines.
std::string TechAFixtureQuote(const std::string& Value)
{
    // Nothing can be escaped inside single quotes, so each quote in Value closes the string, adds
    // an escaped quote and opens it again: a'b becomes 'a'\''b'.
    std::string Out = "'";
    for (char C : Value)
        Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
}

bool TechAFixtureRun(const std::string& Command)
{
    // A fixed identity, so the repository needs no user configuration.
    const std::string Identity = "export GIT_AUTHOR_NAME=techa GIT_AUTHOR_EMAIL=techa@localhost "
                                 "GIT_COMMITTER_NAME=techa GIT_COMMITTER_EMAIL=techa@localhost; ";
    // The parentheses make the redirection cover the whole chain of commands; without them it
    // would apply to the last one alone. Steps joined by && stop at the first failure, which then
    // decides the result.
    return std::system(("(" + Identity + Command + ") >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

bool MakeTechABareRepository(const std::string& SourceRoot, const std::string& BarePath,
                             const std::vector<std::string>& Branches)
{
    const std::string Work = BarePath + ".work";
    const std::string W = TechAFixtureQuote(Work);
    // Both repositories name their first branch explicitly, so the user's configured default
    // branch has no effect on the push. The "/." after SourceRoot copies the folder's contents,
    // hidden files included, rather than the folder itself.
    if (!TechAFixtureRun("git init -q --bare -b master " + TechAFixtureQuote(BarePath) + " && git init -q -b master " + W + " && cp -a " +
                         TechAFixtureQuote(SourceRoot + "/.") + " " + W + " && git -C " + W + " add -A && git -C " + W +
                         " commit -q -m tree && git -C " + W + " push -q " + TechAFixtureQuote(BarePath) + " master"))
        return false;
    for (const std::string& Branch : Branches) {
        const std::string B = TechAFixtureQuote(Branch);
        // Naming master as the starting point keeps the branches independent: the second does not
        // contain the first one's file. The branch name also serves as file name and file text, so
        // "extra" adds units/extra.lua holding "extra". A name with a slash needs its sub-folder
        // to exist under units already.
        if (!TechAFixtureRun("git -C " + W + " checkout -q -b " + B + " master && mkdir -p " + W + "/units && echo " +
                             B + " > " + W + "/units/" + B + ".lua && git -C " + W + " add -A && git -C " + W +
                             " commit -q -m " + B + " && git -C " + W + " push -q " + TechAFixtureQuote(BarePath) +
                             " " + B))
            return false;
    }
    std::filesystem::remove_all(Work);
    return true;
}

bool CommitToTechABareRepository(const std::string& BarePath, const std::string& Branch,
                                 const std::string& RelativePath, const std::string& Text)
{
    const std::string Work = BarePath + ".commit";
    const std::string W = TechAFixtureQuote(Work);
    const std::string File = Work + "/" + RelativePath;
    // Clears any leftover work tree first, since git will not clone into a folder with content.
    // The branch must already exist. printf %s writes Text exactly, with no newline added and no
    // escapes read. Git refuses an empty commit, so writing a Text the file already holds returns
    // false.
    const bool bDone =
        TechAFixtureRun("rm -rf " + W + " && git clone -q --branch " + TechAFixtureQuote(Branch) + " " +
                        TechAFixtureQuote(BarePath) + " " + W + " && mkdir -p " +
                        TechAFixtureQuote(std::filesystem::path(File).parent_path().string()) + " && printf %s " +
                        TechAFixtureQuote(Text) + " > " + TechAFixtureQuote(File) + " && git -C " + W +
                        " add -A && git -C " + W + " commit -q -m more && git -C " + W + " push -q origin " +
                        TechAFixtureQuote(Branch));
    std::filesystem::remove_all(Work);
    return bDone;
}

std::vector<std::string> TechAGitRedirectEnvironment(const std::string& FileBase, const std::string& Prefix)
{
    // Git replaces the matching Prefix with the base named in the key. The base ends in a slash,
    // so a Prefix that ends in one too maps cleanly: "x/" turns "x/a.git" into a.git directly
    // below FileBase. Key and value share index 0, and the count must match the number of pairs.
    return {"GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=url.file://" + FileBase + "/.insteadOf",
            "GIT_CONFIG_VALUE_0=" + Prefix};
}

std::string BOSScript(const std::vector<std::pair<std::string, std::string>>& Routines)
{
    // Every script declares the same two pieces and one static variable, so routine bodies can use
    // these without declaring them. Routines keep the order given.
    std::string Out = "#define TA\npiece base, turret;\nstatic-var Static_Var_7;\n\n";
    for (const auto& [Name, Body] : Routines)
        Out += Name + "()\n{\n" + Body + "\n}\n\n";
    return Out;
}

} // namespace tarvik_test
