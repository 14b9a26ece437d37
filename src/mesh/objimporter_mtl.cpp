// MTL material libraries for the OBJ importer, and the text, path and number helpers the
// OBJ parser shares. No GL here.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "mesh/objimporter_internal.h"

namespace OBJImporterInternal {

namespace {

// Reads MTL text into a map of materials by name and supplies the string, path and number helpers
// for it. LoadMTL checks and opens the file, and ParseMTL splits each line into a command and its
// rest, filling one current material that is stored when the next begins or the input ends. Only
// then are grey materials coloured by name, as that needs their final colour and texture path.
// MakeFallbackImage later turns a finished material into pixels.
bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// A material counts as grey when its channels lie within this of each other.
constexpr float kGreyTolerance = 0.03f;

struct NameColour
{
    // Unused places are null, which the search has to skip.
    const char* Terms[3];
    float Rgb[3];
};

// Grey, untextured materials take a colour from the first row one of whose terms their
// lower-cased name contains; exports of node materials often leave every Kd grey.
constexpr NameColour kNameColours[] = {
    {{"blue"}, {0.22f, 0.45f, 0.88f}},
    {{"pink"}, {0.86f, 0.50f, 0.68f}},
    {{"red"}, {0.86f, 0.22f, 0.22f}},
    {{"sky"}, {0.55f, 0.74f, 0.94f}},
    {{"concrete"}, {0.58f, 0.60f, 0.64f}},
    {{"paper"}, {0.92f, 0.76f, 0.82f}},
    {{"metal"}, {0.62f, 0.66f, 0.74f}},
    {{"lamp", "light"}, {0.92f, 0.78f, 0.34f}},
    {{"black", "outline", "darker"}, {0.11f, 0.11f, 0.13f}},
};

// Replaces red, green and blue but not opacity. A material without a Kd line qualifies too, its
// default being 0.8 in all three channels.
void ApplyNameColour(const std::string& Name, OBJMaterial& Material)
{
    const float* D = Material.Diffuse;
    if (!Material.DiffuseMapPath.empty() || std::fabs(D[0] - D[1]) >= kGreyTolerance ||
        std::fabs(D[1] - D[2]) >= kGreyTolerance)
        return;
    const std::string Lowered = ToLower(Name);
    // Row order decides when several terms match: "blue_metal" takes the blue row, and "skylight"
    // takes sky before light.
    for (const NameColour& Row : kNameColours) {
        for (const char* Term : Row.Terms) {
            if (Term && Lowered.find(Term) != std::string::npos) {
                std::copy(Row.Rgb, Row.Rgb + 3, Material.Diffuse);
                return;
            }
        }
    }
}

// The last word that is not empty and is no option ("-s 1 1 1 wood.png" names wood.png);
// empty when every word is an option.
std::string LastNonOptionWord(const std::string& Rest)
{
    std::istringstream Words(Rest);
    std::vector<std::string> All;
    for (std::string Word; Words >> Word;)
        All.push_back(Word);
    // Searched from the back because options and their values stand before the file name.
    for (auto It = All.rbegin(); It != All.rend(); ++It)
        if (!It->empty() && (*It)[0] != '-')
            return *It;
    return {};
}

} // namespace

bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

// Text of whitespace alone gives an empty string: Begin reaches End and the second loop does not
// run.
std::string Trim(const std::string& Text)
{
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && IsSpace(Text[Begin]))
        ++Begin;
    while (End > Begin && IsSpace(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

std::string ToLower(const std::string& Text)
{
    std::string Out = Text;
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Out;
}

std::string ParentDir(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of("/\\");
    if (Path.empty() || Slash == std::string::npos)
        return ".";
    return Path.substr(0, Slash);
}

std::string JoinPath(const std::string& Dir, const std::string& Name)
{
    // Tested first, since the next check reads Name[0].
    if (Name.empty())
        return Dir;
    if (Name[0] == '/' || Name[0] == '\\')
        return Name;
    if (Name.size() >= 2 && Name[1] == ':')
        return Name;
    if (Dir.empty() || Dir == ".")
        return Name;
    return Dir + "/" + Name;
}

// With 0.8 in all three values, "0.5 x 0.7" gives 0.5, 0, 0.8: the unreadable word stores 0 and
// ends the reading.
void ReadNumbers(const std::string& Text, float* Values, int Count)
{
    const char* Cursor = Text.data();
    const char* const End = Text.data() + Text.size();
    for (int Index = 0; Index < Count; ++Index) {
        while (Cursor < End && IsSpace(*Cursor))
            ++Cursor;
        if (Cursor == End)
            return; // missing: this and later values keep theirs
        const char* Start = Cursor;
        bool Negative = false;
        // The sign is taken here because from_chars accepts no leading plus. A second sign fails
        // the digit test below, so "+-1" reads as 0.
        if (*Start == '+' || *Start == '-') {
            Negative = *Start == '-';
            ++Start;
        }
        // Digits or a point must follow: from_chars would also take "inf" and "nan".
        float Value = 0.0f;
        // Preset to an error so that a rejected first character takes the same path as a failed
        // conversion.
        std::from_chars_result Parsed{Start, std::errc::invalid_argument};
        if (Start < End && (IsDigit(*Start) || *Start == '.'))
            Parsed = std::from_chars(Start, End, Value, std::chars_format::general);
        if (Parsed.ec != std::errc()) {
            Values[Index] = 0.0f; // unreadable, also out of float range: 0, and stop
            return;
        }
        Values[Index] = Negative ? -Value : Value;
        // Goes on right where the number ended, with no space required: "1.5.2" reads as 1.5 and
        // then 0.2.
        Cursor = Parsed.ptr;
    }
}

MaterialLibrary ParseMTL(std::istream& In, const std::string& MtlDir)
{
    MaterialLibrary Out;
    std::string CurName;
    OBJMaterial Cur;
    // Stores a copy under the current name. Lines before the first newmtl have no name and are
    // dropped; a name repeated within one library keeps its last definition.
    const auto Flush = [&] {
        if (!CurName.empty())
            Out[CurName] = Cur;
    };

    for (std::string Raw; std::getline(In, Raw);) {
        // Trimming also removes the CR that getline leaves on CRLF lines, and guarantees that a
        // command has at least one character.
        const std::string Line = Trim(Raw);
        if (Line.empty() || Line[0] == '#')
            continue;
        std::size_t CommandEnd = 0;
        while (CommandEnd < Line.size() && !IsSpace(Line[CommandEnd]))
            ++CommandEnd;
        const std::string Command = Line.substr(0, CommandEnd);
        const std::string Rest = Line.substr(CommandEnd);

        if (Command == "newmtl") {
            Flush();
            // Starts from the defaults, so nothing carries over from the previous material.
            Cur = OBJMaterial();
            CurName = Trim(Rest);
        } else if (Command == "Kd") {
            ReadNumbers(Rest, Cur.Diffuse, 3);
        } else if (Command == "Ks") {
            ReadNumbers(Rest, Cur.Specular, 3);
        } else if (Command == "Ns") {
            ReadNumbers(Rest, &Cur.Shininess, 1);
        } else if (Command == "d") {
            ReadNumbers(Rest, &Cur.Diffuse[3], 1);
        } else if (Command == "Tr") {
            // Tr is the complement of d: "Tr 0.25" stores opacity 0.75, and without a number it
            // stores 1. When a material has both, the later line wins.
            float Transparency = 0.0f;
            ReadNumbers(Rest, &Transparency, 1);
            Cur.Diffuse[3] = 1.0f - Transparency;
        } else if (Command == "map_Kd") {
            const std::string File = LastNonOptionWord(Rest);
            if (!File.empty())
                Cur.DiffuseMapPath = JoinPath(MtlDir, File);
        }
    }
    // No newmtl follows the last material, so it is stored here.
    Flush();

    for (auto& [Name, Material] : Out)
        ApplyNameColour(Name, Material);
    return Out;
}

MaterialLibrary LoadMTL(const std::string& Path)
{
    struct stat Info = {};
    // Checked before opening, because opening a FIFO for reading can itself block.
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return {};
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return {};
    return ParseMTL(In, ParentDir(Path));
}

std::vector<std::uint8_t> MakeFallbackImage(const OBJMaterial& Material)
{
    // LoadFile uploads these pixels with its own kFallbackSide; change both together.
    constexpr int kSide = 32;
    constexpr int kCell = 4;
    const auto ToByte = [](float Value) {
        // Factor 1.1 can pass 1, and 1.1 * 0.95 * 255 would round to 266, beyond a byte; the clamp
        // makes it 255.
        return std::uint8_t(std::lround(std::clamp(Value, 0.0f, 1.0f) * 255.0f));
    };
    std::vector<std::uint8_t> Pixels(std::size_t(kSide) * kSide * 4);
    for (int Y = 0; Y < kSide; ++Y) {
        for (int X = 0; X < kSide; ++X) {
            // Cells are 4 pixels wide: X = 5, Y = 0 gives 1 + 0, odd, so the light factor. A
            // channel of 0.8 becomes 224 in light cells and 147 in dark ones.
            const float Factor = ((X / kCell + Y / kCell) % 2 == 1) ? 1.1f : 0.72f;
            std::uint8_t* Pixel = &Pixels[(std::size_t(Y) * kSide + X) * 4];
            for (int Channel = 0; Channel < 3; ++Channel)
                Pixel[Channel] = ToByte(Factor * Material.Diffuse[Channel]);
            // Opacity takes no factor, so the pattern shows in colour only.
            Pixel[3] = ToByte(Material.Diffuse[3]);
        }
    }
    return Pixels;
}

} // namespace OBJImporterInternal
