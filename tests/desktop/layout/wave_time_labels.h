#pragma once
// The Wave Editor's time labels as a frame draws them, for the layout states of its axis.
#include <algorithm>
#include <regex>
#include <vector>

#include "window_probe.h"

namespace layout_test {

// Runs that are a time and nothing else ("00:04.000", "1:00:00.000"), left to right.
inline std::vector<tarvik_test::TextRunBox> WaveTimeLabels(const tarvik_test::FrameText& Frame)
{
    static const std::regex Time("(\\d+:)?\\d\\d:\\d\\d\\.\\d\\d\\d");
    std::vector<tarvik_test::TextRunBox> Labels;
    for (const tarvik_test::TextRunBox& Run : Frame.Runs)
        if (std::regex_match(Run.Text, Time))
            Labels.push_back(Run);
    std::sort(Labels.begin(), Labels.end(), [](const auto& A, const auto& B) { return A.Left < B.Left; });
    return Labels;
}

} // namespace layout_test
