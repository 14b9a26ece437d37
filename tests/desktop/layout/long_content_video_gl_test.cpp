// Long content of the "Video" window: a wide file with a 60-character name, opened as a user
// opens one (paused on its first frame).
#include <string>

#include <gtest/gtest.h>

#include "../../video/video_files.h"
#include "long_content.h"
#include "video/glvideowindow.h"

namespace {

const bool kVideoFillerAdded = layout_test::AddLongContent(
    "Video", [](tarvik_test::WindowProbe& Probe, GLWindow& Window) {
        auto* Video = dynamic_cast<GLVideoWindow*>(&Window);
        ASSERT_NE(Video, nullptr);
        const std::string Path = Probe.Home() + "/" + std::string(56, 'v') + ".mp4";
        ASSERT_TRUE(video_test::MakeSolid(Path, "orange", "1920x800", "1", 2.0));
        ASSERT_TRUE(Video->LoadVideoFile(Path, false));
    });

} // namespace
