// Routines cut out of BOS sources and their statements as commands: the statement table,
// textual order across kinds, comments and branches, the loader's four messages, the
// scanners against std::regex, and 1 MiB inputs on a thread with a 256 KiB stack.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "spring/s3oanimation.h"
#include "spring/s3oanimation_bos_internal.h"
#include "spring/s3oviewerwindow_model.h"
#include "temp_dir.h"

namespace {

using Command = S3OAnimationInstance::BOSCommand;
using Kind = S3OAnimationInstance::BOSCommand::Kind;
using Axis = S3OAnimationAxis;
namespace bos = tarvik_spring::bos;

// The commands of Body as the text of a routine Walk.
std::vector<Command> BOSCommandsOf(const std::string& Body)
{
    // The line break after Body keeps a trailing line comment from running into the closing brace.
    // The cut is only an EXPECT, so if it fails the parser still runs on whatever is in Text.
    std::string Text;
    EXPECT_TRUE(bos::CutRoutine("Walk()\n{\n" + Body + "\n}\n", "Walk", Text));
    return bos::ParseRoutineCommands(Text);
}

// Turns a command into one line that tables can compare: kind, piece, axis index, target, speed
// and sleep in seconds. Unused numbers print as 0, so a value left in the wrong field shows up as
// well.
std::string BOSDescribe(const Command& C)
{
    // Indexed by the value of the enum, so the order here must match the declaration of Kind, and
    // a new kind needs its name at the same position.
    const char* Kinds[] = {"Turn", "Move", "Spin", "StopSpin", "Show", "Hide", "Sleep", "WaitTurn", "WaitMove"};
    char Numbers[128];
    // Only the numbers go through the fixed buffer; the piece name is joined as a string and
    // cannot be cut short. A sleep has no piece, which is why its expected texts have two spaces
    // after the word.
    std::snprintf(Numbers, sizeof Numbers, " %d %g %g %g", int(C.Axis), double(C.Target), double(C.Speed),
                  double(C.SleepSeconds));
    return std::string(Kinds[int(C.Type)]) + " " + C.Piece + Numbers;
}

std::vector<std::string> BOSDescribeAll(const std::vector<Command>& Commands)
{
    std::vector<std::string> Out;
    for (const Command& C : Commands)
        Out.push_back(BOSDescribe(C));
    return Out;
}

// Runs Body on a thread whose stack is far smaller than the test inputs, so a parser that recursed
// once per character or brace would crash here. It uses pthreads directly because std::thread
// offers no way to set the stack size.
void BOSRunOnSmallStack(std::function<void()> Body)
{
    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    pthread_attr_setstacksize(&Attr, 256 * 1024);
    pthread_t Thread;
    // A lambda without captures converts to the function pointer that pthread_create takes; Body
    // travels through the void pointer instead.
    auto Start = [](void* Arg) -> void* {
        (*static_cast<std::function<void()>*>(Arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&Thread, &Attr, Start, &Body), 0);
    // The thread works on the address of the parameter Body, so it must end before this function
    // returns. The join also makes the results it wrote visible to the caller.
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attr);
}

// The smallest tree with a child: base holding torso. PieceCount is filled in by hand and must
// match the number of pieces built here.
S3OModel BOSModel()
{
    S3OModel Model;
    Model.RootPiece.Name = "base";
    S3OPiece Torso;
    Torso.Name = "torso";
    Model.RootPiece.Children.push_back(Torso);
    Model.PieceCount = 2;
    return Model;
}

} // namespace

TEST(parse, StatementTable)
{
    // Turns about z and moves along x change sign, so 10 becomes -10 and 2 becomes -2, while spins
    // keep theirs. Speeds lose their sign: 20 * -3 gives 60. A missing speed or the word now gives
    // 1000, and a stop-spin without a rate gives 360. A division by zero is left out, so 7 / 0
    // stays 7. Of 1.2.3 the leading 1.2 counts, but a lone point, a target too large for a float,
    // an unknown axis or a missing piece drops the statement.
    struct Case
    {
        const char* Statement;
        const char* Expected; // "" when the statement is skipped
    } Cases[] = {
        {"turn torso to y-axis <30> speed <60>;", "Turn torso 1 30 60 0"},
        {"turn flare to z-axis <10> now;", "Turn flare 2 -10 1000 0"},
        {"move barrel to x-axis [2] speed [5];", "Move barrel 0 -2 5 0"},
        {"move barrel to z-axis [2] speed [-5];", "Move barrel 2 2 5 0"},
        {"turn a to x-axis <10> - <4> speed <20> * <3> / <2>;", "Turn a 0 6 30 0"},
        {"turn a to x-axis <10> + <-4> speed <20> * <-3>;", "Turn a 0 6 60 0"},
        {"turn a to y-axis <1> speed <7> / <0>;", "Turn a 1 1 7 0"},
        {"TURN Torso TO Y-AXIS <+5> SPEED <2>;", "Turn Torso 1 5 2 0"},
        {"sleep 250;", "Sleep  0 0 0 0.25"},
        {"sleep Static_Var_7;", "Sleep  0 0 0 0.037"},
        {"spin rotor around y-axis speed <-90>;", "Spin rotor 1 0 -90 0"},
        {"spin rotor around z-axis speed <45> accelerate <5>;", "Spin rotor 2 0 45 0"},
        {"stop-spin rotor around y-axis;", "StopSpin rotor 1 0 360 0"},
        {"stop-spin rotor around x-axis decelerate <-20>;", "StopSpin rotor 0 0 20 0"},
        {"show flare;", "Show flare 0 0 0 0"},
        {"hide flare;", "Hide flare 0 0 0 0"},
        {"wait-for-turn torso around y-axis;", "WaitTurn torso 1 0 0 0"},
        {"wait-for-move barrel along z-axis;", "WaitMove barrel 2 0 0 0"},
        {"turn a to x-axis <.> speed <5>;", ""},
        {"turn a to x-axis <1> speed <.>;", ""},
        {"sleep .;", ""},
        {"move a to y-axis <1.2.3>;", "Move a 1 1.2 1000 0"},
        {"turn a to y-axis <99999999999999999999999999999999999999999999>;", ""},
        {"turn a to w-axis <1>;", ""},
        {"turn to y-axis <1>;", ""},
    };
    for (const Case& C : Cases) {
        // Comparing whole lists also catches a statement that yields a second command through
        // another kind's scanner.
        const std::vector<std::string> Got = BOSDescribeAll(BOSCommandsOf(C.Statement));
        if (*C.Expected)
            EXPECT_EQ(Got, std::vector<std::string>{C.Expected}) << C.Statement;
        else
            EXPECT_TRUE(Got.empty()) << C.Statement << ": " << testing::PrintToString(Got);
    }
}

TEST(parse, TextualOrderBranchesCommentsAndOtherRoutines)
{
    // Several hazards in one source: a routine before and one after, nested blocks, two statements
    // on one line, a call to another routine, and statements and a brace inside comments.
    const std::string Source = "#define SIG_WALK 2\n"
                               "Create()\n{\n  turn base to y-axis <90> now;\n}\n"
                               "walk()\n{\n"
                               "  while(TRUE) {\n"
                               "    if (bMoving) { turn torso to y-axis <10> speed <20>; }\n"
                               "    // sleep 100;\n"
                               "    /* show flare; { */ hide flare; }\n"
                               "    sleep 50; wait-for-turn torso around y-axis;\n"
                               "    call-script Other(); spin rotor around z-axis speed <5>;\n"
                               "  }\n"
                               "}\n"
                               "Other()\n{\n  move barrel to x-axis [1] now;\n}\n";
    std::string Text;
    ASSERT_TRUE(bos::CutRoutine(Source, "walk", Text));
    // Loops and conditions are not evaluated; their statements simply follow in source order.
    // Commented statements count too: the line comment gives the sleep of 0.1 s and the block
    // comment the show. The call to Other yields no command and its body is not pulled in.
    EXPECT_EQ(BOSDescribeAll(bos::ParseRoutineCommands(Text)),
              (std::vector<std::string>{"Turn torso 1 10 20 0", "Sleep  0 0 0 0.1", "Show flare 0 0 0 0",
                                        "Hide flare 0 0 0 0", "Sleep  0 0 0 0.05", "WaitTurn torso 1 0 0 0",
                                        "Spin rotor 2 0 5 0"}));
    // The brace in the comment opened a level, so the routine ran on to its closing one:
    // nothing of Other is inside, Create is before.
    EXPECT_EQ(Text.find("barrel"), std::string::npos);
    EXPECT_EQ(Text.back(), '}');
    // Headers: case-sensitive and a whole word; the name only in a comment is no header.
    EXPECT_FALSE(bos::CutRoutine("// walk\nWalkFast() { sleep 1; }\nxwalk() { sleep 1; }", "walk", Text));
    EXPECT_FALSE(bos::CutRoutine("WALK() { sleep 1; }", "walk", Text));
    // Spaces and parameters in the header are accepted. The cut succeeds with an empty text, so
    // its return value tells whether the header was found, not whether there is anything to run.
    EXPECT_TRUE(bos::CutRoutine("walk ( a, b )\n {", "walk", Text)); // an unclosed body runs to the end
    EXPECT_EQ(Text, "");
}

TEST(parse, LoaderMessages)
{
    tarvik_test::TempDir Dir;
    const std::string Path = Dir / "armcom.bos";
    // Three cases in one file: Walk has a command, StopMoving has only a signal, which the parser
    // skips, and the lower-case walk appears only in a comment, so asking for it must fail.
    tarvik_test::WriteFile(Path, "Walk()\n{\n  sleep 100;\n}\nStopMoving()\n{\n  signal 2;\n}\n// walk\n");
    S3OModel Model = BOSModel();
    S3OAnimationInstance Anim;
    Anim.Bind(Model);
    std::string Message;
    EXPECT_TRUE(Anim.LoadBOSScript(Path, "Walk", Message));
    EXPECT_EQ(Message, "Looping BOS subset: Walk (1 commands)");
    EXPECT_TRUE(Anim.IsBOSScriptPlaying());

    // Whatever the outcome, the script stops and the pose returns to rest first.
    Anim.Turn("torso", Axis::Y, 30.0f, 1000.0f);
    // 1000 degrees per second for 0.05 s would cover 50 degrees, so torso reaches its target of
    // 30. The failed load that follows then has a real pose to undo.
    Anim.Update(0.05f);
    EXPECT_FALSE(Anim.LoadBOSScript(Path, "walk", Message));
    EXPECT_EQ(Message, "Routine 'walk' not found in " + Path);
    EXPECT_FALSE(Anim.IsBOSScriptPlaying());
    EXPECT_FLOAT_EQ(Anim.FindPiece("torso")->RotationDeg[1], 0.0f);
    EXPECT_FALSE(Anim.LoadBOSScript(Path, "StopMoving", Message));
    EXPECT_EQ(Message, "No turn/move commands found in StopMoving");
    EXPECT_FALSE(Anim.LoadBOSScript(Dir / "missing.bos", "Walk", Message));
    EXPECT_EQ(Message, "Could not open BOS source: " + Dir / "missing.bos");
    // Only regular files, and not beyond 16 MiB.
    ASSERT_EQ(::mkfifo((Dir / "fifo.bos").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a loader
    // that opened it that way would hang instead of failing.
    EXPECT_FALSE(Anim.LoadBOSScript(Dir / "fifo.bos", "Walk", Message));
    EXPECT_EQ(Message, "Could not open BOS source: " + Dir / "fifo.bos");
    // The padding alone is exactly 16 MiB and the routine pushes the file just past the limit. The
    // routine is valid and stands at the front, so only the size can cause the refusal.
    tarvik_test::WriteFile(Dir / "huge.bos", "Walk()\n{\n  sleep 1;\n}\n" + std::string(16 << 20, ' '));
    EXPECT_FALSE(Anim.LoadBOSScript(Dir / "huge.bos", "Walk", Message));
    EXPECT_EQ(Message, "Could not open BOS source: " + Dir / "huge.bos");

    // Played: the first update runs the first command.
    tarvik_test::WriteFile(Path, "Walk()\n{\n  turn torso to y-axis <30> speed <600>;\n  sleep 500;\n}\n");
    ASSERT_TRUE(Anim.LoadBOSScript(Path, "Walk", Message));
    EXPECT_EQ(Message, "Looping BOS subset: Walk (2 commands)");
    // 600 degrees per second for 0.05 s is exactly 30, so the target is reached only if the same
    // update both starts the turn and advances it.
    Anim.Update(0.05f);
    EXPECT_FLOAT_EQ(Anim.FindPiece("torso")->RotationDeg[1], 30.0f);
}

namespace {

// A statement kind paired with the regular expression its hand-written scanner must reproduce,
// including where a match begins and ends and which optional groups took part.
struct BOSPattern
{
    const char* Regex;
    bos::BOSStatement Kind;
    // Must equal the number of capture groups in Regex. A smaller number would leave the last
    // groups uncompared.
    int Groups;
};

// The expressions are searched anywhere in the text, without a word boundary in front or a
// semicolon behind, and the scanners have to match just as loosely. For a turn the nine groups are
// verb, piece, axis, target, sign, second operand, speed, factor and divisor.
const BOSPattern BOSPatterns[] = {
    {R"((turn|move)\s+([A-Za-z0-9_]+)\s+to\s+([xyz])-axis\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:([+-])\s*<\s*([-+]?[0-9.]+)\s*>\s*)?(?:speed\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:\*\s*<\s*([-+]?[0-9.]+)\s*>)?\s*(?:/\s*<\s*([-+]?[0-9.]+)\s*>)?)?)",
     bos::BOSStatement::TurnOrMove, 9},
    {R"(spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis\s+speed\s*<\s*([-+]?[0-9.]+))", bos::BOSStatement::Spin, 3},
    {R"(stop-spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis(?:\s+decelerate\s*<\s*([-+]?[0-9.]+))?)",
     bos::BOSStatement::StopSpin, 3},
    {R"((show|hide)\s+([A-Za-z0-9_]+))", bos::BOSStatement::ShowHide, 2},
    {R"(sleep\s+([0-9.]+))", bos::BOSStatement::Sleep, 1},
    {R"(sleep\s+Static_Var_7)", bos::BOSStatement::SleepStatic, 0},
    {R"(wait-for-(turn|move)\s+([A-Za-z0-9_]+)\s+(?:around|along)\s+([xyz])-axis)", bos::BOSStatement::Wait, 3},
};

// Writes each match as its begin and end followed by its groups. An optional group that took no
// part is a dash, so it stays distinct from one that matched empty text.
std::vector<std::string> BOSRegexMatches(const std::regex& Re, int Groups, const std::string& Text)
{
    std::vector<std::string> Out;
    // The iterator resumes where the last match ended, which BOSScanMatches copies by passing
    // M.End as the next start.
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator(); ++It) {
        std::string Line = std::to_string(It->position(0)) + "-" + std::to_string(It->position(0) + It->length(0));
        for (int G = 1; G <= Groups; ++G)
            Line += (*It)[G].matched ? " [" + (*It)[G].str() + "]" : " -";
        Out.push_back(Line);
    }
    return Out;
}

std::vector<std::string> BOSScanMatches(const std::function<bool(std::size_t, bos::BOSMatch&)>& Scan, int Groups)
{
    std::vector<std::string> Out;
    // One match object serves all calls, so a scanner that left a Present flag from an earlier
    // match would produce a different line than the regex.
    bos::BOSMatch M;
    for (std::size_t From = 0; Scan(From, M); From = M.End) {
        std::string Line = std::to_string(M.Begin) + "-" + std::to_string(M.End);
        // Groups count from 0 here but from 1 in the regex, where 0 is the whole match.
        for (int G = 0; G < Groups; ++G)
            Line += M.Present[G] ? " [" + std::string(M.Groups[G]) + "]" : " -";
        Out.push_back(Line);
        // An empty match would leave From where it is and repeat forever.
        if (M.End == M.Begin)
            break;
    }
    return Out;
}

// Strings together 1 to 28 whole tokens instead of random characters, so that partly correct
// statements come up often enough to test where a scanner gives up or drops an optional part.
std::string BOSRandomText(std::mt19937& Random)
{
    static const char* Tokens[] = {"turn", "TURN", "move", "spin", "stop-spin", "show", "hide", "sleep", "wait-for-",
                                   "wait-for-turn", "Static_Var_7", "static_var_7", "to", "around", "along",
                                   "x-axis", "Y-axis", "z", "-axis", "speed", "decelerate", "now", "<", ">", "*", "/",
                                   "+", "-", "1", "2.5", ".", "-3", " ", "  ", "\n", "\t", "a", "torso", "_b", ";", "{",
                                   "}", "walk", "Walk", "(", ")", "x"};
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<int> Count(1, 28), Pick(0, int(std::size(Tokens)) - 1);
    std::string Text;
    for (int I = Count(Random); I > 0; --I)
        Text += Tokens[Pick(Random)];
    return Text;
}

} // namespace

TEST(parse, ScannersAgreeWithTheRegex)
{
    // Written by hand for the places where optional parts break off: after an operator, inside an
    // open bracket, or with no spaces at all. In such cases the match must end where the regex
    // falls back to.
    std::vector<std::string> Texts = {
        "turn torso to y-axis <30> speed <60>;", "turn a to x-axis <1> - <2> speed <3> * <4> / <5>",
        "turn a to x-axis <1> -<2>speed<3>*<4>/<5>", "turn a to x-axis <1>  speed <3> / <0>", "turn a to x-axis <1> + <",
        "turn a to x-axis <1> speed <2", "turn a to x-axis <1> speed <2> * <3", "returns turn  a\tto\nx-axis<.>",
        "spin r around y-axis speed <-9>", "spin r around y-axis speed<", "stop-spin r around y-axis decelerate <4>",
        "stop-spin r around y-axis decelerate", "show a hide b showx", "sleep 1.2.3 sleep .", "sleep Static_Var_7x",
        "wait-for-turn a around x-axis wait-for-move b along Z-AXIS", "wait-for-spin a around x-axis", "",
    };
    // The fixed seed gives the same texts on every run with the same library, so a failure can be
    // repeated.
    std::mt19937 Random(188);
    for (int I = 0; I < 2500; ++I)
        Texts.push_back(BOSRandomText(Random));
    for (const BOSPattern& P : BOSPatterns) {
        // Built once per pattern, outside the loop over thousands of texts. Case is ignored here,
        // unlike for the routine header below.
        const std::regex Re(P.Regex, std::regex::ECMAScript | std::regex::icase);
        int Failures = 0;
        for (const std::string& Text : Texts) {
            const auto Ours = BOSScanMatches(
                [&](std::size_t From, bos::BOSMatch& M) { return bos::ScanStatement(P.Kind, Text, From, M); }, P.Groups);
            const auto Theirs = BOSRegexMatches(Re, P.Groups, Text);
            // The counter goes up only on a mismatch, and at most five are printed per pattern.
            // The first is always reported, so the limit cannot hide a failing pattern.
            if (Ours != Theirs && ++Failures <= 5)
                ADD_FAILURE() << P.Regex << " on [" << Text << "]: " << testing::PrintToString(Ours) << " vs "
                              << testing::PrintToString(Theirs);
        }
    }
    // The header, case-sensitive, with the name as given.
    const std::regex Header(R"(\bWalk\s*\([^)]*\)\s*\{)", std::regex::ECMAScript);
    // In the last text the first Walk follows an underscore and is no whole word, but the second
    // follows a brace and matches at 8 to 15. In the text with two calls only the second is
    // directly followed by a brace.
    std::vector<std::string> Headers = {"Walk() {", "Walk (a) \n{", "xWalk() {", "Walk(a)b {", "Walk(( ) {",
                                        "walk() {", "Walk() Walk() {", "Walk(", "Walk ) {", "_Walk(){Walk(){"};
    for (int I = 0; I < 500; ++I)
        Headers.push_back(BOSRandomText(Random));
    for (const std::string& Text : Headers) {
        // No groups are compared for headers, only the positions.
        const auto Ours = BOSScanMatches(
            [&](std::size_t From, bos::BOSMatch& M) { return bos::ScanRoutineHeader(Text, "Walk", From, M); }, 0);
        EXPECT_EQ(Ours, BOSRegexMatches(Header, 0, Text)) << Text;
    }
}

TEST(parse, OneMebibyteInputsOnASmallStack)
{
    tarvik_test::TempDir Dir;
    std::string Repeated;
    // Stops at the first whole line past 1 MiB: 21846 lines of 48 characters, each with a turn and
    // a sleep, so 43692 commands are expected. The divisor 48 in the table must change with this
    // text.
    while (Repeated.size() < (1u << 20))
        Repeated += "turn torso to y-axis <30> speed <60>; sleep 10;\n";
    struct Case
    {
        const char* Name;
        std::string Source;
        // Zero means that no routine is found and the load has to fail.
        std::size_t Commands;
    } Cases[] = {
        {"repeated statements", "walk()\n{\n" + Repeated + "}\n", 2 * (Repeated.size() / 48)},
        {"long comment", "walk()\n{\n/*" + std::string(1 << 20, 'c') + "*/ sleep 5;\n}\n", 1},
        {"unclosed brace", "walk()\n{\n sleep 5; {" + std::string(1 << 20, '{') + "\n", 1},
        {"header without a closing parenthesis", std::string(1 << 19, ' ') + "walk(" + std::string(1 << 20, 'x'), 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Dir / "big.bos";
        tarvik_test::WriteFile(Path, C.Source);
        std::string Message;
        bool bLoaded = false;
        // The loader runs entirely on the small stack, while the message and result are captured
        // by reference and read after the join. No model is bound, since loading needs none.
        BOSRunOnSmallStack([&] {
            S3OAnimationInstance Anim;
            bLoaded = Anim.LoadBOSScript(Path, "walk", Message);
        });
        EXPECT_EQ(bLoaded, C.Commands > 0) << Message;
        if (C.Commands > 0)
            EXPECT_EQ(Message, "Looping BOS subset: walk (" + std::to_string(C.Commands) + " commands)");
    }
}
