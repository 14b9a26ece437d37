#pragma once
// Recorded drawing calls of the terminal's render tests, picked by colour.
#include <cmath>
#include <vector>

#include "recording_rend.h"

inline bool SameColour(const GLColor& A, const GLColor& B)
{
    return std::fabs(A.R - B.R) < 1e-4 && std::fabs(A.G - B.G) < 1e-4 && std::fabs(A.B - B.B) < 1e-4 &&
           std::fabs(A.Alpha - B.Alpha) < 1e-4;
}

inline std::vector<tarvik_test::RendCall> WithColour(const std::vector<tarvik_test::RendCall>& Calls,
                                                     const GLColor& Colour)
{
    std::vector<tarvik_test::RendCall> Out;
    for (const tarvik_test::RendCall& Call : Calls)
        if (SameColour(Call.Color, Colour))
            Out.push_back(Call);
    return Out;
}
