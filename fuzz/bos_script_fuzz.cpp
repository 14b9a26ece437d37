// Outside bytes as a BOS unit script: the routines "walk" and "Create" are loaded into an
// animation bound to a small model and stepped 100 times without fault; for short inputs the
// statement and header scanners must find exactly what std::regex finds with their patterns.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "spring/s3oanimation.h"
#include "spring/s3oanimation_bos_internal.h"
#include "spring/s3oviewerwindow_model.h"
#include "work_folder.h"

namespace {

namespace bos = tarvik_spring::bos;

void BOSFuzzRequire(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Walks the regex matches and the scanner through the text in step. With the show/hide pattern,
// "show a hide b" matches at 0 to 6 and 7 to 13; the scanner must report the same spans when
// started at 0 and then at 6, and nothing when started at 13.
void BOSFuzzCompare(const std::string& Text, const std::regex& Re, int Groups,
                    bool (*Scan)(const std::string&, std::size_t, bos::BOSMatch&, int), int Kind)
{
    std::size_t From = 0;
    bos::BOSMatch M;
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator(); ++It) {
        BOSFuzzRequire(Scan(Text, From, M, Kind));
        BOSFuzzRequire(M.Begin == std::size_t(It->position(0)) && M.End == M.Begin + std::size_t(It->length(0)));
        for (int G = 0; G < Groups; ++G) {
            // Capture 0 of a regex is the whole match, so scanner group G pairs with capture G +
            // 1. An optional group that took no part must be reported absent, and its text is then
            // not compared.
            BOSFuzzRequire(M.Present[G] == (*It)[G + 1].matched);
            BOSFuzzRequire(!M.Present[G] || M.Groups[G] == (*It)[G + 1].str());
        }
        From = M.End;
    }
    // Without this last call a scanner that finds more than the regex would go unnoticed.
    BOSFuzzRequire(!Scan(Text, From, M, Kind));
}

bool BOSFuzzStatement(const std::string& Text, std::size_t From, bos::BOSMatch& M, int Kind)
{
    // Kind is both the enum value and the row in the pattern table, so the two orders must agree.
    return bos::ScanStatement(bos::BOSStatement(Kind), Text, From, M);
}

// The unnamed last parameter only gives this the signature BOSFuzzCompare calls through.
bool BOSFuzzHeader(const std::string& Text, std::size_t From, bos::BOSMatch& M, int)
{
    return bos::ScanRoutineHeader(Text, "walk", From, M);
}

const S3OModel& BOSFuzzModel()
{
    static const S3OModel Model = [] {
        S3OModel M;
        M.RootPiece.Name = "base";
        for (const char* Name : {"torso", "turret", "a"}) {
            S3OPiece Child;
            Child.Name = Name;
            M.RootPiece.Children.push_back(Child);
        }
        // The count is set by hand: the root plus three children. Adding a piece means changing
        // this and the check on Pieces().size() too.
        M.PieceCount = 4;
        return M;
    }();
    return Model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const std::string Path = (FuzzWorkFolder("bos-script-fuzz") / "unit.bos").string();
    {
        // The inner scope closes the stream, so the whole script is on disk before LoadBOSScript
        // reads it.
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(Text.data(), std::streamsize(Text.size()));
    }
    S3OAnimationInstance Anim;
    Anim.Bind(BOSFuzzModel());
    // Both routines share one instance, so "Create" is loaded over whatever state "walk" left
    // behind.
    for (const char* Routine : {"walk", "Create"}) {
        std::string Message;
        const bool bLoaded = Anim.LoadBOSScript(Path, Routine, Message);
        // Success and failure must both leave a message. The playing state is compared before the
        // first Update, which could change it.
        BOSFuzzRequire(!Message.empty() && bLoaded == Anim.IsBOSScriptPlaying());
        for (int Step = 0; Step < 100; ++Step)
            Anim.Update(0.05f);
        // The shift binds before the comparison, so the cursor's limit is 16777216.
        BOSFuzzRequire(Anim.Pieces().size() == 4 && Anim.BOSScriptCursor() <= 1u << 24);
        Anim.ConsumeUnmatchedPieceNames();
    }
    // std::regex backtracks, and on long text it can run very slowly or exhaust the stack, so
    // larger inputs end after the playback part.
    if (Size >= 2048)
        return 0;
    // Rows stand in BOSStatement order, each with its number of capture groups; non-capturing
    // (?:...) groups don't count. A wrong count would leave groups unchecked or read captures the
    // pattern lacks.
    static const std::pair<const char*, int> Patterns[] = {
        {R"((turn|move)\s+([A-Za-z0-9_]+)\s+to\s+([xyz])-axis\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:([+-])\s*<\s*([-+]?[0-9.]+)\s*>\s*)?(?:speed\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:\*\s*<\s*([-+]?[0-9.]+)\s*>)?\s*(?:/\s*<\s*([-+]?[0-9.]+)\s*>)?)?)", 9},
        {R"(spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis\s+speed\s*<\s*([-+]?[0-9.]+))", 3},
        {R"(stop-spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis(?:\s+decelerate\s*<\s*([-+]?[0-9.]+))?)", 3},
        {R"((show|hide)\s+([A-Za-z0-9_]+))", 2},
        {R"(sleep\s+([0-9.]+))", 1},
        {R"(sleep\s+Static_Var_7)", 0},
        {R"(wait-for-(turn|move)\s+([A-Za-z0-9_]+)\s+(?:around|along)\s+([xyz])-axis)", 3},
    };
    // BOSStatementCount drives the loop, so a new statement kind needs its own row or the index
    // runs past the table.
    for (int Kind = 0; Kind < bos::BOSStatementCount; ++Kind) {
        const std::regex Re(Patterns[Kind].first, std::regex::ECMAScript | std::regex::icase);
        BOSFuzzCompare(Text, Re, Patterns[Kind].second, BOSFuzzStatement, Kind);
    }
    // Unlike the statements, the header is matched with case. The \b rejects "sidewalk() {", while
    // [^)]* lets the parameter list span lines.
    static const std::regex Header(R"(\bwalk\s*\([^)]*\)\s*\{)", std::regex::ECMAScript);
    BOSFuzzCompare(Text, Header, 0, BOSFuzzHeader, 0);
    return 0;
}
