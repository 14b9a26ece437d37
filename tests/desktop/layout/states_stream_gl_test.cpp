// The Streaming Lab with a video file of a long, non-ASCII path in a deep folder as its
// source: the local preview shows the path inside its pane (wrapped, the middle of a part
// too long for it left out), and the status lines with the file's error wrap whole; windowed
// and maximized.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "camera/glstreampreview.h"
#include "stream/glstreamwindow.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

const bool kLongSource =
    layout_test::AddStateAndMaximized("Streaming Lab", "long-source", [](WindowProbe& Probe, GLWindow& Window) {
        auto& Stream = dynamic_cast<GLStreamWindow&>(Window);
        const std::filesystem::path Folder =
            std::filesystem::path(Probe.Home()) / "Videos" /
            "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E recordings of the harbour at dawn";
        std::filesystem::create_directories(Folder);
        const std::string Path = (Folder / "2026-12-29 the long take from the pier, second camera.mkv").string();
        std::ofstream(Path) << "not a video";
        std::string Error;
        Stream.UsePreviewVideoFileAsSource(Path, &Error); // the file does not decode: its error shows too
        ASSERT_NE(Stream.GetLocalPreview(), nullptr);
        EXPECT_NE(Stream.GetLocalPreview()->PlaceholderText.find(Path), std::string::npos);
    });

} // namespace
