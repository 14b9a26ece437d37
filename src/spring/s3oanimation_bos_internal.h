#pragma once
// The BOS loader's scanners, for its tests and fuzz target. Each gives what an ECMAScript
// search with the pattern beside it gives (statements case-insensitive, the routine header
// case-sensitive), left to right from From, without recursion.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "spring/s3oanimation.h"

namespace tarvik_spring::bos {

struct BOSMatch
{
    std::size_t Begin = 0, End = 0;
    // Groups in pattern order; an empty view with Present false is a group that took no part.
    std::string_view Groups[9];
    bool Present[9] = {};
};

enum class BOSStatement
{
    TurnOrMove = 0, // (turn|move)\s+([A-Za-z0-9_]+)\s+to\s+([xyz])-axis\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:([+-])\s*<\s*([-+]?[0-9.]+)\s*>\s*)?(?:speed\s*<\s*([-+]?[0-9.]+)\s*>\s*(?:\*\s*<\s*([-+]?[0-9.]+)\s*>)?\s*(?:/\s*<\s*([-+]?[0-9.]+)\s*>)?)?
    Spin = 1,       // spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis\s+speed\s*<\s*([-+]?[0-9.]+)
    StopSpin = 2,   // stop-spin\s+([A-Za-z0-9_]+)\s+around\s+([xyz])-axis(?:\s+decelerate\s*<\s*([-+]?[0-9.]+))?
    ShowHide = 3,   // (show|hide)\s+([A-Za-z0-9_]+)
    Sleep = 4,      // sleep\s+([0-9.]+)
    SleepStatic = 5, // sleep\s+Static_Var_7
    Wait = 6,       // wait-for-(turn|move)\s+([A-Za-z0-9_]+)\s+(?:around|along)\s+([xyz])-axis
};
inline constexpr int BOSStatementCount = 7;

bool ScanStatement(BOSStatement Kind, std::string_view Text, std::size_t From, BOSMatch& Out);
// \b<Routine>\s*\([^)]*\)\s*\{ , the name matched literally and case-sensitively.
bool ScanRoutineHeader(std::string_view Text, std::string_view Routine, std::size_t From, BOSMatch& Out);

// The routine's text from after its "{" through the "}" that closes it (or the end), with
// "[" and "]" made "<" and ">"; false when the header is not found.
bool CutRoutine(std::string_view Source, std::string_view Routine, std::string& OutText);
// The commands of the routine text in textual order.
std::vector<S3OAnimationInstance::BOSCommand> ParseRoutineCommands(std::string_view RoutineText);

} // namespace tarvik_spring::bos
