// PNG snapshots of the latest camera frame and the numbered names they take.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "camera/v4l2_capture.h"
#include "camera_frames.h"
#include "camera_path.h"
#include "fake_camera.h"
#include "platform/sdl_compat_image.h"
#include "services/app_paths.h"
#include "services/numbered_file.h"

using namespace camera_test;
using tarvik_test::FakeCamera;
using tarvik_test::TempDir;
namespace fs = std::filesystem;

namespace {

// A camera that has captured frames of the fake's 64 x 48 picture and stopped.
class CapturedCamera
{
public:
    // Polls every 5 ms for up to 20 seconds until the first frame raises the revision above 0.
    // Running out of time is not reported here; it shows when a test saves or copies a frame.
    explicit CapturedCamera(const TempDir& Dir)
    {
        Fake.AddNode(Path, Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 60.0));
        EXPECT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 64, 48), nullptr));
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Camera.GetLatestFrameRevision() == 0 && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Later calls read the frame that stays in the camera after the stop, so no new frame can
        // change the picture between a copy and a save.
        Camera.Stop();
    }

    // Declared before Camera, so it is destroyed after it and the device outlives its user.
    FakeCamera Fake;
    V4L2Capture Camera;
};

// Saves Count times in a row and returns the bare file names in the order they were taken. A
// failed save is recorded as a test failure and the loop goes on.
std::vector<std::string> Saved(const V4L2Capture& Camera, int Count)
{
    std::vector<std::string> Names;
    for (int Index = 0; Index < Count; ++Index) {
        std::string SavePath;
        std::string DisplayPath;
        std::string Error;
        EXPECT_TRUE(Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error)) << Error;
        Names.push_back(fs::path(SavePath).filename().string());
    }
    return Names;
}

} // namespace

TEST(snapshot, NoFrameCreatesNoFolder)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    V4L2Capture Camera;
    // Both paths start out filled so that the checks below prove a failed save clears them.
    std::string SavePath = "x";
    std::string DisplayPath = "y";
    std::string Error;
    EXPECT_FALSE(Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error));
    EXPECT_EQ(Error, "No camera frame available");
    EXPECT_EQ(SavePath, "");
    EXPECT_EQ(DisplayPath, "");
    // The missing frame is noticed before the folder is made.
    EXPECT_FALSE(fs::exists(Dir / "runtime/screenshots"));
}

TEST(snapshot, StoppedCameraSavesItsFrameAsPNG)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    CapturedCamera Captured(Dir);
    std::vector<unsigned char> Pixels;
    int Width = 0;
    int Height = 0;
    uint64_t Revision = 0;
    // Reference pixels for the comparison with the decoded file at the end.
    ASSERT_TRUE(Captured.Camera.CopyLatestFrameRGBA(Pixels, Width, Height, Revision));

    std::string SavePath;
    std::string DisplayPath;
    std::string Error;
    ASSERT_TRUE(Captured.Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error)) << Error;
    EXPECT_EQ(Error, "");
    EXPECT_EQ(SavePath, (fs::path(Dir / "runtime/screenshots") / "cameraframe00000.png").string());
    EXPECT_EQ(DisplayPath, "runtime/screenshots/cameraframe00000.png");

    SDL_Surface* Loaded = sdl_compat::LoadImageFile(SavePath.c_str());
    ASSERT_NE(Loaded, nullptr);
    // Brings whatever pixel format the PNG loader chose to four bytes per pixel in R, G, B, A
    // order, the layout of the camera's copy.
    SDL_Surface* Rgba = sdl_compat::ConvertToRGBA32(Loaded);
    sdl_compat::DestroySurface(Loaded);
    ASSERT_NE(Rgba, nullptr);
    const sdl_compat::SurfacePixels Read = sdl_compat::PixelsOf(Rgba);
    ASSERT_EQ(Read.Width, Width);
    ASSERT_EQ(Read.Height, Height);
    std::vector<unsigned char> Rows;
    // Copied row by row because a surface's pitch may be larger than its 64 * 4 = 256 bytes of
    // pixels; padding would break the comparison.
    for (int Y = 0; Y < Read.Height; ++Y)
        Rows.insert(Rows.end(), Read.Pixels + Y * Read.Pitch, Read.Pixels + Y * Read.Pitch + Read.Width * 4);
    sdl_compat::DestroySurface(Rgba);
    EXPECT_EQ(Rows, Pixels);
}

TEST(snapshot, DisplayPathRelativeToTheProjectRoot)
{
    TempDir Dir;
    // The runtime root lies beside the project, not in it, so the display path has to climb one
    // level with "..".
    ScopedRoots Roots(Dir / "project", Dir / "elsewhere/rt");
    fs::create_directories(Dir / "project");
    CapturedCamera Captured(Dir);
    std::string SavePath;
    std::string DisplayPath;
    std::string Error;
    ASSERT_TRUE(Captured.Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error)) << Error;
    EXPECT_EQ(DisplayPath, "../elsewhere/rt/screenshots/cameraframe00000.png");
}

TEST(snapshot, NumbersSkipTakenNamesAcrossCameras)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    const fs::path Shots = Dir / "runtime/screenshots";
    fs::create_directories(Shots);
    tarvik_test::WriteFile((Shots / "cameraframe00000.png").string(), "old0");
    tarvik_test::WriteFile((Shots / "cameraframe00001.png").string(), "old1");
    // Numbers 0, 1 and 4 are now taken, the last by a directory. First gets 2; Second gets 3, then
    // passes over 4 to 5.
    fs::create_directories(Shots / "cameraframe00004.png");

    CapturedCamera First(Dir);
    CapturedCamera Second(Dir);
    EXPECT_EQ(Saved(First.Camera, 1), std::vector<std::string>{"cameraframe00002.png"});
    EXPECT_EQ(Saved(Second.Camera, 2), (std::vector<std::string>{"cameraframe00003.png", "cameraframe00005.png"}));
    // A file that appears between two saves is never replaced.
    tarvik_test::WriteFile((Shots / "cameraframe00006.png").string(), "someone else");
    // First last used 2, yet must pass Second's 3 and 5 as well as the foreign 6, so it lands on
    // 7.
    EXPECT_EQ(Saved(First.Camera, 1), std::vector<std::string>{"cameraframe00007.png"});
    EXPECT_EQ(tarvik_test::ReadFile((Shots / "cameraframe00006.png").string()), "someone else");
    EXPECT_EQ(tarvik_test::ReadFile((Shots / "cameraframe00000.png").string()), "old0");
}

TEST(snapshot, NumberedFilesOfAnotherPattern)
{
    // With 00000 and 00002 present: 00001, 00003, 00004; a directory counts as taken.
    TempDir Dir;
    tarvik_test::WriteFile(Dir / "videoframe00000.png", "");
    tarvik_test::WriteFile(Dir / "videoframe00002.png", "");
    fs::create_directories(Dir / "clip00000.mkv");
    std::vector<std::string> Names;
    for (int Index = 0; Index < 3; ++Index) {
        NumberedFile File;
        ASSERT_TRUE(ReserveNumberedFile(Dir.Path(), "videoframe", ".png", File));
        // Reserving creates the file at once, which is why the next round finds that number taken.
        EXPECT_TRUE(fs::is_regular_file(File.Path));
        Names.push_back(File.FileName);
    }
    EXPECT_EQ(Names, (std::vector<std::string>{"videoframe00001.png", "videoframe00003.png", "videoframe00004.png"}));
    NumberedFile Clip;
    ASSERT_TRUE(ReserveNumberedFile(Dir.Path(), "clip", ".mkv", Clip));
    EXPECT_EQ(Clip.FileName, "clip00001.mkv");
    EXPECT_EQ(Clip.Index, 1);
    // Numbers are padded to five digits but never cut: seven digits stay seven.
    EXPECT_EQ(NumberedFileName("x", 1234567, ".y"), "x1234567.y");

    int Errno = 0;
    NumberedFile Missing;
    // Reserving does not create a missing folder; it fails and hands the system's error code to
    // the optional last argument.
    EXPECT_FALSE(ReserveNumberedFile(Dir / "absent", "videoframe", ".png", Missing, &Errno));
    EXPECT_EQ(Errno, ENOENT);
}

TEST(snapshot, FolderThatCannotBeMade)
{
    TempDir Dir;
    // A regular file in the place of a parent folder makes creating the subfolder fail whatever
    // the user's permissions, even for root.
    tarvik_test::WriteFile(Dir / "runtime", "a file where the runtime folder should be");
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    CapturedCamera Captured(Dir);
    std::string SavePath;
    std::string DisplayPath;
    std::string Error;
    EXPECT_FALSE(Captured.Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error));
    EXPECT_EQ(Error, "Could not create runtime/screenshots");
}

TEST(snapshot, FailedSaveLeavesNoEmptyFile)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    // Captured before the limit drops, so the setup is not subject to it.
    CapturedCamera Captured(Dir);
    const fs::path Shots = Dir / "runtime/screenshots";

    // Files may grow to 64 bytes only: the reserved name is made, the PNG cannot be written.
    rlimit Old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error instead.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges.
    Small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    std::string SavePath;
    std::string DisplayPath;
    std::string Error;
    const bool bSaved = Captured.Camera.SaveCurrentFramePNG(SavePath, DisplayPath, Error);
    // Restored before any check runs, so that the test's own output and the save at the end are
    // not limited. The limit goes back before the signal handler, leaving no moment when a write
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_FALSE(bSaved);
    EXPECT_EQ(Error.rfind("PNG save failed: ", 0), 0u) << Error;
    // A reason must follow the prefix.
    EXPECT_GT(Error.size(), std::string("PNG save failed: ").size());
    EXPECT_EQ(SavePath, "");
    // The reserved file is removed again, but the next save still takes 1 and not the free 0, so
    // the choice does not rest on the folder's contents alone.
    EXPECT_FALSE(fs::exists(Shots / "cameraframe00000.png"));
    // The number stays used.
    EXPECT_EQ(Saved(Captured.Camera, 1), std::vector<std::string>{"cameraframe00001.png"});
}
