#pragma once
// What a frame read back by WindowProbe says inside a box: its runs of text read top to
// bottom and left to right, joined by spaces, so that a sentence wrapped over lines reads
// as one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "window_probe.h"

namespace desktop_test {

inline std::string DrawnTextIn(const tarvik_test::FrameText& Frame, const tarvik_test::PixelRectF& Box)
{
    std::vector<const tarvik_test::TextRunBox*> Inside;
    for (const tarvik_test::TextRunBox& Run : Frame.Runs) {
        const float X = 0.5f * (Run.Left + Run.Right), Y = 0.5f * (Run.Top + Run.Bottom);
        if (X >= Box.Left && X <= Box.Right && Y >= Box.Top && Y <= Box.Bottom)
            Inside.push_back(&Run);
    }
    std::stable_sort(Inside.begin(), Inside.end(), [](const auto* A, const auto* B) {
        return A->Baseline + 2.0f < B->Baseline || (std::abs(A->Baseline - B->Baseline) <= 2.0f && A->Left < B->Left);
    });
    std::string Out;
    for (const tarvik_test::TextRunBox* Run : Inside)
        Out += (Out.empty() ? "" : " ") + Run->Text;
    return Out;
}

} // namespace desktop_test
