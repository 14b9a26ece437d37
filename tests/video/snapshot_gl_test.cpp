// PNG snapshots of the frame in the video texture: the due frame uploaded first, the numbered
// names, the pixels as the texture holds them, and crop values inside and beyond the picture.
#include <filesystem>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "gfx/image_decode.h"
#include "gl_fixture.h"
#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video_files.h"

extern "C" {
#include <libavutil/frame.h>
}

using deck_test::WaitUntil;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

// The fixture opens a short quadrant movie in a GLVideo with AppPaths pointed at a temporary
// folder, so the PNG files land under Temp and can be compared with the texture. A test first
// brings a frame to the video, by queueing or by loading a still, and then calls Save.
class snapshot : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the video needs its GL setup.
        GLTest::SetUp();
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Temp.Path(), "", Temp / "runtime");
        ASSERT_TRUE(video_test::MakeQuadrants(Movie, 2.0, true));
        Video.pFilename = Movie;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());
    }
    void TearDown() override
    {
        // The video is closed while its paths still hold. The AppPaths settings are made through
        // static calls and outlast the fixture, so they are put back for the next test.
        Video.Destroy();
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    // Plays until a frame is queued, then pauses without showing it.
    void QueueAFrame()
    {
        // Nothing here calls UpdateTexture, so the frame stays in the queue and LastUploadedPtsUs
        // keeps its old value.
        Video.Play();
        ASSERT_TRUE(WaitUntil([&] { return Video.QueuedFrameCount() > 0; }));
        Video.SetPaused(true);
    }

    std::string Save()
    {
        // The checks are EXPECT, since ASSERT macros cannot be used in a function that returns a
        // value.
        std::string SavePath, DisplayPath, Error;
        EXPECT_TRUE(Video.SaveCurrentFramePNG(SavePath, DisplayPath, Error)) << Error;
        EXPECT_EQ(DisplayPath, "runtime/screenshots/" + fs::path(SavePath).filename().string());
        return SavePath;
    }

    // Members are built in this order and destroyed in reverse: Movie and Shots need Temp, and
    // Video is gone before the folder and Silent are.
    video_test::NoPipeWire Silent;
    TempDir Temp{"tarvik-video-shot"};
    std::string Movie = Temp / "quads.mp4";
    fs::path Shots = fs::path(Temp.Path()) / "runtime/screenshots";
    GLVideo Video;
};

TEST_F(snapshot, NeedsAnUploadedFrame)
{
    // The non-empty start values show that a failed call clears both paths.
    std::string SavePath = "x", DisplayPath = "y", Error;
    EXPECT_FALSE(Video.SaveCurrentFramePNG(SavePath, DisplayPath, Error));
    EXPECT_EQ(Error, "No uploaded video frame available");
    EXPECT_EQ(SavePath, "");
    EXPECT_EQ(DisplayPath, "");
    // Before the first shown frame, the due one is uploaded first.
    QueueAFrame();
    // Still -1: queueing alone uploads nothing, so the upload seen after Save is its own work.
    EXPECT_EQ(Video.LastUploadedPtsUs, -1);
    const std::string Path = Save();
    EXPECT_GE(Video.LastUploadedPtsUs, 0);
    EXPECT_EQ(fs::path(Path).filename(), "videoframe00000.png");
    // A closed video has no frame at all.
    Video.Destroy();
    EXPECT_FALSE(Video.SaveCurrentFramePNG(SavePath, DisplayPath, Error));
    EXPECT_EQ(Error, "No video frame available");
}

TEST_F(snapshot, NamesSkipWhatExists)
{
    // This also creates the screenshots folder that the next write needs.
    fs::create_directories(Shots / "videoframe00000.png"); // a directory counts as taken
    tarvik_test::WriteFile((Shots / "videoframe00002.png").string(), "kept");
    ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(0.5));
    std::vector<std::string> Names;
    // Number 0 is taken by the directory and 2 by the file, so three saves get 1, 3 and 4.
    for (int Index = 0; Index < 3; ++Index)
        Names.push_back(fs::path(Save()).filename().string());
    EXPECT_EQ(Names, (std::vector<std::string>{"videoframe00001.png", "videoframe00003.png", "videoframe00004.png"}));
    EXPECT_EQ(tarvik_test::ReadFile((Shots / "videoframe00002.png").string()), "kept");
}

TEST_F(snapshot, PixelsEqualTheTexture)
{
    ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(1.0));
    const std::string Path = Save();
    std::vector<std::uint8_t> Png;
    int W = 0, H = 0;
    ASSERT_TRUE(LoadImageRGBAFromFile(Path, Png, W, H));
    ASSERT_EQ(W, 160);
    ASSERT_EQ(H, 120);
    std::vector<std::uint8_t> Texture(160 * 120 * 4);
    // The texture is read back as tightly packed RGBA, the layout the PNG is decoded to, so the
    // two buffers can be compared byte for byte.
    glBindTexture(GL_TEXTURE_2D, Video.TexID);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(Png, Texture);
    EXPECT_NEAR(Png[0], 255, 24); // red at the top left
}

TEST_F(snapshot, CropKeepsTheVisibleRectangle)
{
    QueueAFrame();
    Video.UpdateTexture();
    ASSERT_NE(Video.VideoDisplayFrame, nullptr);
    struct Case
    {
        // These are amounts cut from each edge, not coordinates: 80 from the left of 160 leaves a
        // width of 80. They are unsigned, and their sum may pass the picture's size, as 159 + 1
        // uses up all 160 columns and must still give one pixel.
        std::size_t Left, Right, Top, Bottom;
        int Width, Height;
        int R, G, B; // the top-left pixel
    };
    const Case Cases[] = {
        {0, 0, 0, 0, 160, 120, 255, 0, 0},
        // The right half of the top: green only.
        {80, 0, 0, 60, 80, 60, 0, 255, 0},
        // The bottom left: blue.
        {0, 80, 60, 0, 80, 60, 0, 0, 255},
        // Beyond the picture: one pixel is left, inside it.
        {1000, 1000, 5000, 7, 1, 1, 255, 255, 255},
        {159, 1, 119, 1, 1, 1, 255, 255, 255},
        {0, 400, 0, 0, 1, 120, 255, 0, 0},
    };
    // Each round overwrites all four crop fields of the same frame, so no case inherits a crop
    // from the one before.
    for (const Case& C : Cases) {
        Video.VideoDisplayFrame->crop_left = C.Left;
        Video.VideoDisplayFrame->crop_right = C.Right;
        Video.VideoDisplayFrame->crop_top = C.Top;
        Video.VideoDisplayFrame->crop_bottom = C.Bottom;
        const std::string Path = Save();
        std::vector<std::uint8_t> Png;
        int W = 0, H = 0;
        ASSERT_TRUE(LoadImageRGBAFromFile(Path, Png, W, H)) << C.Left;
        EXPECT_EQ(W, C.Width) << C.Left << "," << C.Right << "," << C.Top << "," << C.Bottom;
        EXPECT_EQ(H, C.Height) << C.Left << "," << C.Right << "," << C.Top << "," << C.Bottom;
        EXPECT_NEAR(Png[0], C.R, 24) << C.Left << "," << C.Top;
        EXPECT_NEAR(Png[1], C.G, 24) << C.Left << "," << C.Top;
        EXPECT_NEAR(Png[2], C.B, 24) << C.Left << "," << C.Top;
    }
}
