// Tiles keep their sources across count changes, and focus: shrinking from six tiles to three
// keeps A to C's files and forgets the menu's and the dialog's tiles; the current count again
// changes nothing; focusing a tile marks it alone and mirrors its file into the main output;
// a tile the main output cannot take from changes nothing. Files are 40 s clips made by
// ffmpeg; the camera is the in-memory one.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tiling_host.h"
#include "widgets/glspinbox.h"

namespace {

using tiling_test::TilingHost;

class focus : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-tiling-focus");
        ASSERT_TRUE(tiling_test::MakeTestClip(Clip('a')));
        for (char Letter = 'b'; Letter <= 'f'; ++Letter)
            std::filesystem::copy_file(Clip('a'), Clip(Letter));
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }
    static std::string Clip(char Letter) { return *Files / (std::string(1, Letter) + ".mkv"); }

    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    void SetCount(int Count) { Host.Window->GetPreviewCountSpin()->SignalValueChanged.emit(double(Count)); }
    GLVideoPane* Tile(int Index) const { return Host.Window->GetPreviewPanes().at(size_t(Index)); }
    // As the menu's "File > Open..." and the dialog's choice bring it in.
    void GiveFile(int Index, const std::string& Path)
    {
        Host.Window->OpenPreviewContextMenu(Tile(Index), 0.0, 0.0);
        Host.Window->HandlePreviewFileChosen(Path);
        ASSERT_EQ(Tile(Index)->LoadedFilePath(), Path);
    }

    static tarvik_test::TempDir* Files;
    TilingHost Host;
};

tarvik_test::TempDir* focus::Files = nullptr;

} // namespace

TEST_F(focus, ShrinkingKeepsTheFirstTilesSources)
{
    SetCount(6);
    ASSERT_EQ(Host.Window->GetPreviewPanes().size(), 6u);
    for (int Index = 0; Index < 6; ++Index)
        GiveFile(Index, Clip(char('a' + Index)));
    EXPECT_EQ(Tile(2)->Title, "Preview C: c.mkv");
    // The menu opened on F and its dialog waiting for a file for F.
    Host.Window->OpenPreviewContextMenu(Tile(5), 0.0, 0.0);
    Host.Window->HandlePreviewContextMenuItem(GLPreviewTilingWindow::kMenuOpenFileID);
    ASSERT_EQ(Host.Window->GetPendingFileDialogPane(), Tile(5));

    SetCount(3);
    EXPECT_EQ(Host.Window->GetStatusText(), "Preview tile count: 3");
    EXPECT_EQ(tiling_test::Titles(*Host.Window),
              (std::vector<std::string>{"Preview A: a.mkv", "Preview B: b.mkv", "Preview C: c.mkv"}));
    for (int Index = 0; Index < 3; ++Index)
        EXPECT_EQ(Tile(Index)->LoadedFilePath(), Clip(char('a' + Index)));
    for (int Key = 103; Key < 108; ++Key)
        EXPECT_EQ(Host.Window->GetChild(Key), nullptr) << Key;
    EXPECT_EQ(Host.Window->GetContextPane(), nullptr);
    EXPECT_EQ(Host.Window->GetPendingFileDialogPane(), nullptr);
    // A choice the dialog makes now has no tile to go to.
    Host.Window->HandlePreviewFileChosen(Clip('f'));
    EXPECT_EQ(Host.Window->GetStatusText(), "Preview tile count: 3");
    Host.Draw("tiling_focus_shrunk");

    // The count it has already: no rebuild, no status.
    Host.Window->SetStatusBarText("before");
    const std::vector<GLVideoPane*> Before = Host.Window->GetPreviewPanes();
    SetCount(3);
    EXPECT_EQ(Host.Window->GetStatusText(), "before");
    EXPECT_EQ(Host.Window->GetPreviewPanes(), Before);

    // Growing again: the new tiles come without a source (no default video is set).
    SetCount(4);
    EXPECT_EQ(Tile(2)->LoadedFilePath(), Clip('c'));
    EXPECT_EQ(Tile(3)->Title, "Preview D");
    EXPECT_TRUE(Tile(3)->LoadedFilePath().empty());
}

TEST_F(focus, FocusMarksOneTileAndMirrorsItsFile)
{
    for (int Index = 0; Index < 5; ++Index)
        GiveFile(Index, Clip(char('a' + Index)));
    Tile(1)->SetFocused(true);

    Tile(2)->SignalFocusRequested.emit(Tile(2));
    for (int Index = 0; Index < 5; ++Index)
        EXPECT_EQ(Tile(Index)->bFocused, Index == 2) << Index;
    EXPECT_EQ(Host.Window->GetFocusedPreviewPane(), Tile(2));
    EXPECT_EQ(Host.Window->GetStatusText(), "Focused c.mkv in main output");
    EXPECT_EQ(Host.Window->GetMainPane()->LoadedFilePath(), Clip('c'));
    EXPECT_EQ(Host.Window->GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceFile);
    Host.Draw("tiling_focus_c");

    // The focus is kept across a count change.
    SetCount(4);
    EXPECT_EQ(Host.Window->GetFocusedPreviewPane(), Tile(2));
}

TEST_F(focus, TileTheMainOutputCannotTakeChangesNothing)
{
    const std::string Camera = "/dev/video0";
    Host.Camera.AddNode(Camera, tiling_test::HdWebcam());
    GiveFile(0, Clip('a'));
    Tile(0)->SignalFocusRequested.emit(Tile(0));
    ASSERT_EQ(Host.Window->GetFocusedPreviewPane(), Tile(0));

    // Tile B: a camera whose capture stopped (a mode switch failed and the old mode did not
    // come back either).
    ASSERT_TRUE(Tile(1)->LoadCameraDevice(Camera));
    Host.Window->OpenPreviewContextMenu(Tile(1), 0.0, 0.0);
    const std::vector<V4L2Capture::DeviceInfo> Devices = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Devices.size(), 1u);
    int Small = -1;
    for (size_t j = 0; j < Devices[0].Modes.size(); ++j)
        if (Devices[0].Modes[j].Width == 640)
            Small = int(j);
    ASSERT_GE(Small, 0);
    Host.Camera.InjectOpenErrors(Camera, {EBUSY, EBUSY});
    Host.Window->HandlePreviewContextMenuItem(GLPreviewTilingWindow::kMenuCameraModeBaseID + Small);
    ASSERT_EQ(Tile(1)->CurrentSourceKind(), GLVideoPane::SourceCamera);
    ASSERT_FALSE(Tile(1)->CameraCapture() && Tile(1)->CameraCapture()->IsRunning());

    struct Case
    {
        const char* What;
        int Index;
    };
    for (const Case C : {Case{"file tile without a file", 2}, Case{"camera tile whose capture is gone", 1}}) {
        SCOPED_TRACE(C.What);
        Host.Window->SetStatusBarText("unchanged");
        Tile(C.Index)->SignalFocusRequested.emit(Tile(C.Index));
        EXPECT_EQ(Host.Window->GetFocusedPreviewPane(), Tile(0));
        EXPECT_FALSE(Tile(C.Index)->bFocused);
        EXPECT_EQ(Host.Window->GetStatusText(), "unchanged");
        EXPECT_EQ(Host.Window->GetMainPane()->LoadedFilePath(), Clip('a'));
    }
}
