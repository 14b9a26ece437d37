#pragma once
// Shared by the deck widget tests: the recorded draw calls of one render, the check that each
// sits in a group of its own, and the diamond thumb's calls drawn on their own for comparison.
#include <cmath>
#include <string>
#include <vector>

#include "recording_rend.h"
#include "widget_fixture.h"

namespace deck_widgets_test {

using tarvik_test::RendCall;
using tarvik_test::RecordingRend;

inline bool IsDraw(const RendCall& Call)
{
    return Call.Name.rfind("draw", 0) == 0;
}

// The draw calls only, in order.
inline std::vector<RendCall> Draws(const RecordingRend& Rend)
{
    std::vector<RendCall> Out;
    for (const RendCall& Call : Rend.Calls())
        if (IsDraw(Call))
            Out.push_back(Call);
    return Out;
}

// Empty when every draw call from the SkipDraws-th on is the only call between a beginFrame
// of its own and its endFrame, one level inside the caller's group; else the first offence.
inline std::string LoneGroupProblem(const RecordingRend& Rend, int OuterDepth, size_t SkipDraws = 0)
{
    const std::vector<RendCall>& Calls = Rend.Calls();
    size_t Seen = 0;
    for (size_t i = 0; i < Calls.size(); ++i) {
        if (!IsDraw(Calls[i]) || Seen++ < SkipDraws)
            continue;
        const std::string Where = "call " + std::to_string(i) + " (" + Calls[i].Name + ")";
        if (Calls[i].GroupDepth != OuterDepth + 1)
            return Where + " at depth " + std::to_string(Calls[i].GroupDepth);
        if (i == 0 || Calls[i - 1].Name != "beginFrame" || i + 1 >= Calls.size() || Calls[i + 1].Name != "endFrame")
            return Where + " shares its group";
    }
    return {};
}

inline bool SameCall(const RendCall& A, const RendCall& B)
{
    return A.Name == B.Name && A.Args == B.Args && A.Points == B.Points && widgets_test::SameColour(A.Color, B.Color);
}

inline bool SameCalls(const std::vector<RendCall>& A, const std::vector<RendCall>& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (!SameCall(A[i], B[i]))
            return false;
    return true;
}

// The same calls with every coordinate within Tol (geometry reached by two roads).
inline bool SameCallsNear(const std::vector<RendCall>& A, const std::vector<RendCall>& B, float Tol)
{
    if (A.size() != B.size())
        return false;
    const auto Near = [Tol](const std::vector<float>& X, const std::vector<float>& Y) {
        if (X.size() != Y.size())
            return false;
        for (size_t i = 0; i < X.size(); ++i)
            if (!(std::abs(X[i] - Y[i]) <= Tol))
                return false;
        return true;
    };
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i].Name != B[i].Name || !Near(A[i].Args, B[i].Args) || !Near(A[i].Points, B[i].Points) ||
            !widgets_test::SameColour(A[i].Color, B[i].Color))
            return false;
    return true;
}

// The last N draw calls.
inline std::vector<RendCall> Tail(const std::vector<RendCall>& Calls, size_t N)
{
    return N >= Calls.size() ? Calls : std::vector<RendCall>(Calls.end() - long(N), Calls.end());
}

// Five triangle layers and four outline lines.
inline constexpr size_t kThumbCalls = 9;

inline GLColor Rgba(float R, float G, float B, float A)
{
    return GLColor(R, G, B, A);
}

} // namespace deck_widgets_test
