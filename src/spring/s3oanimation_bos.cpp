// The BOS subset: one routine cut out of a unit script by its header and brace depth, and the
// turn, move, spin, stop-spin, show, hide, sleep and wait statements of its text, in textual
// order, as a flat command list. Control flow is ignored. The statements are found by small
// scanners that give what the ECMAScript patterns of the internal header give; std::regex
// recurses per character and one long routine would end the program.
#include "spring/s3oanimation_bos_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "spring/springmap_files.h"

namespace tarvik_spring::bos {

namespace {

// 16 MiB, the size limit LoadBOSScript hands to the file reader.
constexpr std::uint64_t BOSMaxFileBytes = 16ull * 1024 * 1024;

// Spelled out instead of using the C library's character tests, so the locale plays no part and
// bytes above 127 are simply not word characters.
bool BOSIsWord(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

bool BOSIsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

char BOSLower(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// A cursor over the text; every step either advances it or leaves it and answers false.
struct BOSCursor
{
    std::string_view T;
    // Index of the next unread character; it may equal T.size(), so each step checks the bounds
    // before it reads.
    std::size_t I;

    // Leaves the cursor in place on a mismatch, so callers can try one word after another from the
    // same spot. It does not look at what follows the word; the callers' Spaces1 does that.
    bool Word(std::string_view W) // in any letter case
    {
        if (I + W.size() > T.size())
            return false;
        for (std::size_t K = 0; K < W.size(); ++K)
            if (BOSLower(T[I + K]) != BOSLower(W[K]))
                return false;
        I += W.size();
        return true;
    }
    bool Char(char C)
    {
        if (I >= T.size() || T[I] != C)
            return false;
        ++I;
        return true;
    }
    void Spaces()
    {
        while (I < T.size() && BOSIsSpace(T[I]))
            ++I;
    }
    bool Spaces1()
    {
        if (I >= T.size() || !BOSIsSpace(T[I]))
            return false;
        Spaces();
        return true;
    }
    // One or more word characters, so a name may begin with a digit. Out is overwritten with an
    // empty view even when the answer is false.
    bool Ident(std::string_view& Out)
    {
        const std::size_t Begin = I;
        while (I < T.size() && BOSIsWord(T[I]))
            ++I;
        Out = T.substr(Begin, I - Begin);
        return I > Begin;
    }
    bool Axis(std::string_view& Out)
    {
        if (I >= T.size())
            return false;
        const char C = BOSLower(T[I]);
        if (C != 'x' && C != 'y' && C != 'z')
            return false;
        Out = T.substr(I++, 1);
        return true;
    }
    // [0-9.]+, with an optional sign before it when bSigned.
    bool Number(std::string_view& Out, bool bSigned)
    {
        const std::size_t Begin = I;
        std::size_t K = I;
        if (bSigned && K < T.size() && (T[K] == '-' || T[K] == '+'))
            ++K;
        const std::size_t Digits = K;
        while (K < T.size() && ((T[K] >= '0' && T[K] <= '9') || T[K] == '.'))
            ++K;
        if (K == Digits)
            return false;
        I = K;
        Out = T.substr(Begin, I - Begin);
        return true;
    }
    // \s*<\s*NUMBER\s*>
    bool Bracketed(std::string_view& Out)
    {
        // Works on a copy, so "<12" without its ">" leaves this cursor where it was and the caller
        // can treat the bracket as absent. Out may have been written by then and counts only when
        // the answer is true.
        BOSCursor C = *this;
        C.Spaces();
        if (!C.Char('<'))
            return false;
        C.Spaces();
        if (!C.Number(Out, true))
            return false;
        C.Spaces();
        if (!C.Char('>'))
            return false;
        *this = C;
        return true;
    }
};

// Present tells an optional part that was missing from one that was read; BOSCommandOf picks its
// defaults by it.
void BOSSet(BOSMatch& M, int Group, std::string_view Text)
{
    M.Groups[Group] = Text;
    M.Present[Group] = true;
}

// Reads "turn arm to x-axis <90> speed <45>" into group 0 "turn", 1 "arm", 2 "x", 3 "90" and 6
// "45". Groups 4 and 5 take the sign and value of an added offset, 7 a factor and 8 a divisor of
// the speed. A false answer may leave some groups filled.
bool BOSTurnOrMoveAt(std::string_view T, std::size_t At, BOSMatch& M)
{
    BOSCursor C{T, At};
    std::string_view G;
    if (!C.Word("turn") && !C.Word("move"))
        return false;
    BOSSet(M, 0, T.substr(At, 4));
    if (!C.Spaces1() || !C.Ident(G))
        return false;
    BOSSet(M, 1, G);
    if (!C.Spaces1() || !C.Word("to") || !C.Spaces1() || !C.Axis(G))
        return false;
    BOSSet(M, 2, G);
    if (!C.Word("-axis") || !C.Bracketed(G))
        return false;
    BOSSet(M, 3, G);
    C.Spaces();
    // (?:([+-])\s*<\s*NUMBER\s*>\s*)?
    if (C.I < T.size() && (T[C.I] == '+' || T[C.I] == '-')) {
        // The sign is tried on a copy and its groups are set only once the bracket after it has
        // matched, so a stray "-" neither fails the statement nor leaves half an offset.
        BOSCursor A = C;
        const std::string_view Sign = T.substr(A.I++, 1);
        if (A.Bracketed(G)) {
            A.Spaces();
            BOSSet(M, 4, Sign);
            BOSSet(M, 5, G);
            C = A;
        }
    }
    // (?:speed\s*<NUMBER>\s*(?:\*\s*<NUMBER>)?\s*(?:/\s*<NUMBER>)?)?
    BOSCursor S = C;
    std::string_view Speed;
    // Anything but a bracketed number after "speed" leaves C before that word; the statement still
    // matches, with group 6 absent.
    if (S.Word("speed") && S.Bracketed(Speed)) {
        S.Spaces();
        BOSSet(M, 6, Speed);
        // Factor and divisor are each tried on a copy and only in this order. A "*" or "/" without
        // a bracketed number ends the statement in front of it.
        BOSCursor Mul = S;
        if (Mul.Char('*') && Mul.Bracketed(G)) {
            BOSSet(M, 7, G);
            S = Mul;
        }
        S.Spaces();
        BOSCursor Div = S;
        if (Div.Char('/') && Div.Bracketed(G)) {
            BOSSet(M, 8, G);
            S = Div;
        }
        C = S;
    }
    M.End = C.I;
    return true;
}

// Group 0 is the piece, 1 the axis and 2 the speed or deceleration. A spin without a speed does
// not match, which also keeps the "spin" inside "stop-spin" from being taken for a spin of its own
// when no speed follows.
bool BOSSpinAt(std::string_view T, std::size_t At, BOSMatch& M, bool bStop)
{
    BOSCursor C{T, At};
    std::string_view G;
    if (!C.Word(bStop ? "stop-spin" : "spin") || !C.Spaces1() || !C.Ident(G))
        return false;
    BOSSet(M, 0, G);
    if (!C.Spaces1() || !C.Word("around") || !C.Spaces1() || !C.Axis(G))
        return false;
    BOSSet(M, 1, G);
    if (!C.Word("-axis"))
        return false;
    if (!bStop) {
        if (!C.Spaces1() || !C.Word("speed"))
            return false;
        C.Spaces();
        if (!C.Char('<'))
            return false;
        C.Spaces();
        if (!C.Number(G, true))
            return false;
        BOSSet(M, 2, G);
    } else {
        // The deceleration is optional: if its text does not fit, D is dropped and the match ends
        // after "-axis".
        BOSCursor D = C;
        if (D.Spaces1() && D.Word("decelerate")) {
            D.Spaces();
            if (D.Char('<')) {
                D.Spaces();
                if (D.Number(G, true)) {
                    BOSSet(M, 2, G);
                    C = D;
                }
            }
        }
    }
    M.End = C.I;
    return true;
}

bool BOSShowHideAt(std::string_view T, std::size_t At, BOSMatch& M)
{
    BOSCursor C{T, At};
    std::string_view G;
    if (!C.Word("show") && !C.Word("hide"))
        return false;
    BOSSet(M, 0, T.substr(At, 4));
    if (!C.Spaces1() || !C.Ident(G))
        return false;
    BOSSet(M, 1, G);
    M.End = C.I;
    return true;
}

// Reads a plain number without sign or brackets, or with bStatic the one variable name. A number
// cannot begin with the letter that name begins with, so one sleep is never matched both ways.
bool BOSSleepAt(std::string_view T, std::size_t At, BOSMatch& M, bool bStatic)
{
    BOSCursor C{T, At};
    std::string_view G;
    if (!C.Word("sleep") || !C.Spaces1())
        return false;
    if (bStatic) {
        if (!C.Word("Static_Var_7"))
            return false;
    } else {
        if (!C.Number(G, false))
            return false;
        BOSSet(M, 0, G);
    }
    M.End = C.I;
    return true;
}

bool BOSWaitAt(std::string_view T, std::size_t At, BOSMatch& M)
{
    BOSCursor C{T, At};
    std::string_view G;
    if (!C.Word("wait-for-"))
        return false;
    // Word moves the cursor past the verb, so its start is kept for group 0.
    const std::size_t Verb = C.I;
    if (!C.Word("turn") && !C.Word("move"))
        return false;
    BOSSet(M, 0, T.substr(Verb, 4));
    if (!C.Spaces1() || !C.Ident(G))
        return false;
    BOSSet(M, 1, G);
    // Either preposition is accepted with either verb.
    if (!C.Spaces1() || !(C.Word("around") || C.Word("along")) || !C.Spaces1() || !C.Axis(G))
        return false;
    BOSSet(M, 2, G);
    if (!C.Word("-axis"))
        return false;
    M.End = C.I;
    return true;
}

// The first letter each statement starts with, so most positions are passed over at once.
bool BOSMayStart(BOSStatement Kind, char C)
{
    C = BOSLower(C);
    // These letters must cover every word the matchers accept as a start; one left out would hide
    // its statement from ScanStatement.
    switch (Kind) {
    case BOSStatement::TurnOrMove: return C == 't' || C == 'm';
    case BOSStatement::Spin: return C == 's';
    case BOSStatement::StopSpin: return C == 's';
    case BOSStatement::ShowHide: return C == 's' || C == 'h';
    case BOSStatement::Sleep:
    case BOSStatement::SleepStatic: return C == 's';
    case BOSStatement::Wait: return C == 'w';
    }
    return false;
}

// The longest float prefix of a matched number; false when there is none or it is out of range.
bool BOSNumber(std::string_view Text, float& Out)
{
    // std::from_chars does not accept a leading plus sign.
    if (!Text.empty() && Text[0] == '+')
        Text.remove_prefix(1);
    if (Text.size() >= 2 && Text[0] == '-' && Text[1] == '+')
        return false;
    // Reads as far as the text makes sense, so "1.2.3" gives 1.2, while "." gives no value and the
    // statement is dropped. A point is the decimal sign in any locale.
    const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Out);
    return Result.ec == std::errc() && std::isfinite(Out);
}

S3OAnimationAxis BOSAxis(std::string_view Group)
{
    const char C = Group.empty() ? 'x' : BOSLower(Group[0]);
    return C == 'y' ? S3OAnimationAxis::Y : C == 'z' ? S3OAnimationAxis::Z : S3OAnimationAxis::X;
}

// Only Group is folded, so Word has to be given in lower case.
bool BOSIsWordCI(std::string_view Group, std::string_view Word)
{
    if (Group.size() != Word.size())
        return false;
    for (std::size_t I = 0; I < Word.size(); ++I)
        if (BOSLower(Group[I]) != Word[I])
            return false;
    return true;
}

// The command of one match; false skips the statement (a number without a value).
bool BOSCommandOf(BOSStatement Kind, const BOSMatch& M, S3OAnimationInstance::BOSCommand& Out)
{
    using Kinds = S3OAnimationInstance::BOSCommand::Kind;
    Out = S3OAnimationInstance::BOSCommand();
    switch (Kind) {
    case BOSStatement::TurnOrMove: {
        const bool bTurn = BOSIsWordCI(M.Groups[0], "turn");
        Out.Type = bTurn ? Kinds::Turn : Kinds::Move;
        Out.Piece = std::string(M.Groups[1]);
        Out.Axis = BOSAxis(M.Groups[2]);
        float Target = 0.0f, Value = 0.0f;
        if (!BOSNumber(M.Groups[3], Target))
            return false;
        if (M.Present[4]) {
            if (!BOSNumber(M.Groups[5], Value))
                return false;
            // "<90> - <30>" gives 60. The bracketed number may carry a sign too, so "<90> - <-30>"
            // gives 120.
            Target += (M.Groups[4] == "-" ? -1.0f : 1.0f) * Value;
        }
        // Used when no speed was read: a turn of 90 degrees then takes 0.09 s, which is two
        // Updates at the longest step.
        float Speed = 1000.0f;
        if (M.Present[6]) {
            if (!BOSNumber(M.Groups[6], Speed))
                return false;
            // The direction comes from the target alone. A negative speed would be clamped to 0 by
            // Turn and Move, and the piece would stand still.
            Speed = std::fabs(Speed);
        }
        if (M.Present[7]) {
            if (!BOSNumber(M.Groups[7], Value))
                return false;
            Speed *= std::fabs(Value);
        }
        if (M.Present[8]) {
            if (!BOSNumber(M.Groups[8], Value))
                return false;
            // A divisor of practically zero is passed over and the speed kept. Otherwise "speed
            // <90> * <2> / <3>" gives 60.
            if (std::fabs(Value) > 0.000001f)
                Speed /= std::fabs(Value);
        }
        // The engine's Z turns and X moves run the other way round from the model's axes.
        if ((bTurn && Out.Axis == S3OAnimationAxis::Z) || (!bTurn && Out.Axis == S3OAnimationAxis::X))
            Target = -Target;
        Out.Target = Target;
        Out.Speed = Speed;
        // Finite parts can still add or multiply to infinity, so the results are tested again.
        return std::isfinite(Out.Target) && std::isfinite(Out.Speed);
    }
    case BOSStatement::Spin:
        Out.Type = Kinds::Spin;
        Out.Piece = std::string(M.Groups[0]);
        Out.Axis = BOSAxis(M.Groups[1]);
        // Unlike the other speeds this one keeps its sign, which gives the direction of the spin.
        return BOSNumber(M.Groups[2], Out.Speed);
    case BOSStatement::StopSpin:
        Out.Type = Kinds::StopSpin;
        Out.Piece = std::string(M.Groups[0]);
        Out.Axis = BOSAxis(M.Groups[1]);
        // Deceleration when none was read; it brings a spin of 90 degrees per second to rest in a
        // quarter of a second.
        Out.Speed = 360.0f;
        if (M.Present[2]) {
            if (!BOSNumber(M.Groups[2], Out.Speed))
                return false;
            Out.Speed = std::fabs(Out.Speed);
        }
        return true;
    case BOSStatement::ShowHide:
        Out.Type = BOSIsWordCI(M.Groups[0], "show") ? Kinds::Show : Kinds::Hide;
        Out.Piece = std::string(M.Groups[1]);
        return true;
    case BOSStatement::Sleep: {
        Out.Type = Kinds::Sleep;
        float Ms = 0.0f;
        if (!BOSNumber(M.Groups[0], Ms))
            return false;
        // Scripts sleep in milliseconds: 500 becomes 0.5 s.
        Out.SleepSeconds = Ms * 0.001f;
        return true;
    }
    case BOSStatement::SleepStatic:
        // The variable is not evaluated; 37 ms stands for it.
        Out.Type = Kinds::Sleep;
        Out.SleepSeconds = 0.037f;
        return true;
    case BOSStatement::Wait:
        Out.Type = BOSIsWordCI(M.Groups[0], "turn") ? Kinds::WaitTurn : Kinds::WaitMove;
        Out.Piece = std::string(M.Groups[1]);
        Out.Axis = BOSAxis(M.Groups[2]);
        return true;
    }
    return false;
}

} // namespace

// Finds the first match that begins at or after From. Out is written only on success.
bool ScanStatement(BOSStatement Kind, std::string_view Text, std::size_t From, BOSMatch& Out)
{
    for (std::size_t I = From; I < Text.size(); ++I) {
        if (!BOSMayStart(Kind, Text[I]))
            continue;
        // A fresh match for each position, because a matcher that fails midway leaves groups set
        // that would look present in the next attempt.
        BOSMatch M;
        M.Begin = I;
        bool bFound = false;
        switch (Kind) {
        case BOSStatement::TurnOrMove: bFound = BOSTurnOrMoveAt(Text, I, M); break;
        case BOSStatement::Spin: bFound = BOSSpinAt(Text, I, M, false); break;
        case BOSStatement::StopSpin: bFound = BOSSpinAt(Text, I, M, true); break;
        case BOSStatement::ShowHide: bFound = BOSShowHideAt(Text, I, M); break;
        case BOSStatement::Sleep: bFound = BOSSleepAt(Text, I, M, false); break;
        case BOSStatement::SleepStatic: bFound = BOSSleepAt(Text, I, M, true); break;
        case BOSStatement::Wait: bFound = BOSWaitAt(Text, I, M); break;
        }
        if (bFound) {
            Out = M;
            return true;
        }
    }
    return false;
}

// Finds the routine's definition: its name in exact letter case, a parameter list and an opening
// brace. A call such as "Walk();" is passed over because no brace follows the list.
bool ScanRoutineHeader(std::string_view Text, std::string_view Routine, std::size_t From, BOSMatch& Out)
{
    // The first ")" at or after a position only moves forward, so it is kept between candidates.
    std::size_t Close = 0;
    bool bCloseKnown = false;
    for (std::size_t I = From; I + Routine.size() <= Text.size(); ++I) {
        const bool bBefore = I > 0 && BOSIsWord(Text[I - 1]);
        const bool bAfter = I < Text.size() && BOSIsWord(Text[I]);
        // A word edge must lie before the name, so "Walk" is not found inside "SideWalk(". No such
        // test is needed behind it, where only spaces and "(" may follow.
        if (bBefore == bAfter || Text.compare(I, Routine.size(), Routine) != 0)
            continue;
        BOSCursor C{Text, I + Routine.size()};
        C.Spaces();
        if (!C.Char('('))
            continue;
        if (!bCloseKnown || Close < C.I) {
            Close = Text.find(')', C.I);
            bCloseKnown = true;
        }
        if (Close == std::string_view::npos)
            return false; // no later header can close either
        C.I = Close + 1;
        C.Spaces();
        if (!C.Char('{'))
            continue;
        Out = BOSMatch();
        Out.Begin = I;
        // Just past the opening brace, where CutRoutine starts to count.
        Out.End = C.I;
        return true;
    }
    return false;
}

// Gives the text after the opening brace up to and including the brace that closes it: "Walk() { a
// { b } c } d" gives " a { b } c }". Without a closing brace the rest of the source is taken.
// OutText is untouched when the header is not found.
bool CutRoutine(std::string_view Source, std::string_view Routine, std::string& OutText)
{
    BOSMatch Header;
    if (!ScanRoutineHeader(Source, Routine, 0, Header))
        return false;
    // Braces count wherever they stand, comments and strings included.
    std::size_t End = Source.size();
    // Starts at 1 for the header's own brace, which lies before Header.End.
    int Depth = 1;
    for (std::size_t I = Header.End; I < Source.size(); ++I) {
        if (Source[I] == '{') {
            ++Depth;
        } else if (Source[I] == '}') {
            if (Depth == 1) {
                End = I + 1;
                break;
            }
            --Depth;
        }
    }
    OutText.assign(Source.substr(Header.End, End - Header.End));
    // Linear values in brackets match the same patterns as angles.
    for (char& C : OutText) {
        // Only the brackets change, not the value: "[5]" becomes "<5>" and is read as 5.
        if (C == '[')
            C = '<';
        else if (C == ']')
            C = '>';
    }
    return true;
}

// Scans the text once for each kind of statement, then sorts the finds by position, so a sleep at
// offset 10 comes before a turn at offset 40 whichever was found first. The result is empty when
// nothing usable was found.
std::vector<S3OAnimationInstance::BOSCommand> ParseRoutineCommands(std::string_view RoutineText)
{
    struct Found
    {
        std::size_t Position;
        S3OAnimationInstance::BOSCommand Command;
    };
    std::vector<Found> All;
    // Relies on the kinds being numbered from 0 without gaps.
    for (int Kind = 0; Kind < BOSStatementCount; ++Kind) {
        std::size_t From = 0;
        BOSMatch M;
        while (ScanStatement(BOSStatement(Kind), RoutineText, From, M)) {
            S3OAnimationInstance::BOSCommand Command;
            if (BOSCommandOf(BOSStatement(Kind), M, Command))
                All.push_back({M.Begin, std::move(Command)});
            // Set even when the match gave no command, so a statement with an unusable number is
            // passed over. A match ends after its beginning, so the loop always advances.
            From = M.End;
        }
    }
    // Kinds were collected in pattern order, so equal positions keep it.
    std::stable_sort(All.begin(), All.end(), [](const Found& A, const Found& B) { return A.Position < B.Position; });
    std::vector<S3OAnimationInstance::BOSCommand> Commands;
    Commands.reserve(All.size());
    for (Found& F : All)
        Commands.push_back(std::move(F.Command));
    return Commands;
}

} // namespace tarvik_spring::bos

bool S3OAnimationInstance::LoadBOSScript(const std::string& Path, const std::string& Routine, std::string& Message)
{
    // Done before the file is read, so after any failure below no script is playing and the pieces
    // stand in their rest pose.
    StopBOSScript();
    ResetAnimationPose();
    std::vector<std::uint8_t> Bytes;
    if (!tarvik_spring::ReadMapFileBytes(Path, tarvik_spring::bos::BOSMaxFileBytes, true, Bytes)) {
        Message = "Could not open BOS source: " + Path;
        return false;
    }
    // Only a view into Bytes, which must therefore outlive it; RoutineText is a copy.
    const std::string_view Source(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    std::string RoutineText;
    if (!tarvik_spring::bos::CutRoutine(Source, Routine, RoutineText)) {
        Message = "Routine '" + Routine + "' not found in " + Path;
        return false;
    }
    std::vector<BOSCommand> Commands = tarvik_spring::bos::ParseRoutineCommands(RoutineText);
    // Reached when no statement of any kind gave a command, sleeps and waits included.
    if (Commands.empty()) {
        Message = "No turn/move commands found in " + Routine;
        return false;
    }
    // Taken now because the list is moved away before the message needs its size.
    const std::size_t Count = Commands.size();
    // Overrides an earlier choice, so a caller that wants a single pass has to switch looping off
    // after loading. Piece names are not checked here; unknown ones are recorded once the script
    // runs.
    SetBOSScriptLooping(true);
    PlayBOSCommands(std::move(Commands));
    Message = "Looping BOS subset: " + Routine + " (" + std::to_string(Count) + " commands)";
    return true;
}
