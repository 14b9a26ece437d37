// The tiling window's hand-off to a real Streaming Lab registered under id 27: a focused file
// tile becomes the stream's file source and is paused (the main output too when it plays the
// same file); a camera tile hands over its running capture; stream and empty tiles are
// refused; without window 27 focus still works and the menu actions say so; the connected-
// stream provider survives closing and reopening window 27; remote control and seek go out
// only from a main output showing a stream. Clips by ffmpeg, the in-memory camera.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rtc_sandbox.h"
#include "stream/glstreamwindow.h"
#include "stream/rtc_session.h"
#include "stream/rtc_session_internal.h"
#include "stream/rtc_video_bridge_internal.h"
#include "tiling_host.h"
#include "video/glvideo.h"
#include "widgets/gldropdown.h"

namespace {

using tiling_test::TilingHost;

class handoff : public ::testing::Test
{
protected:
    static std::string Clip(char Letter) { return tiling_test::SharedClip(Letter); }

    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    GLPreviewTilingWindow& Tiling() { return *Host.Window; }
    GLVideoPane* Tile(int Index) const { return Host.Window->GetPreviewPanes().at(size_t(Index)); }
    std::string Status() const { return Host.Window->GetStatusText(); }
    void GiveFile(int Index, const std::string& Path)
    {
        Host.Window->OpenPreviewContextMenu(Tile(Index), 0.0, 0.0);
        Host.Window->HandlePreviewFileChosen(Path);
        ASSERT_EQ(Tile(Index)->LoadedFilePath(), Path);
    }
    void Focus(int Index) { Tile(Index)->SignalFocusRequested.emit(Tile(Index)); }
    GLStreamWindow* OpenStreaming()
    {
        return Host.App.EmplaceWindow<GLStreamWindow>(GLStreamWindow::kWindowId, GLStreamWindow::kWindowId);
    }
    // A streaming window in host mode with an outgoing picture: a connected stream to show.
    GLStreamWindow* OpenStreamingWithStream()
    {
        GLStreamWindow* Streaming = OpenStreaming();
        Streaming->GetConnectionModeDrop()->SetSelectedIndex(1, true);
        const std::vector<unsigned char> Pixels(8 * 4 * 4, 90);
        RTC::RTCVideoBridgeTestAccess::StoreLocalPreviewBGRA(
            *RTC::RTCSessionTestAccess::Bridge(*Streaming->GetSession()), Pixels.data(), 8, 4, AV_PIX_FMT_BGRA);
        EXPECT_TRUE(Streaming->HasConnectedStream());
        return Streaming;
    }
    static bool HandoffPull(GLVideoPane* Pane)
    {
        std::vector<unsigned char> Pixels;
        int Width = 0, Height = 0;
        std::uint64_t Revision = 0;
        return Pane->StreamProvider() && Pane->StreamProvider()(Pixels, Width, Height, Revision) && Width == 8;
    }

    rtc_test::Sandbox Box; // the streaming log and settings stay in a temporary folder
    TilingHost Host;
};

} // namespace

TEST_F(handoff, FocusedFileTileBecomesThePausedFileSource)
{
    GLStreamWindow* Streaming = OpenStreaming();
    ASSERT_EQ(Tiling().FindStreamingWindow(), Streaming);
    GiveFile(0, Clip('a'));
    GiveFile(1, Clip('b'));
    Tile(0)->Video()->SetPaused(false);
    Focus(0);
    EXPECT_EQ(Tiling().GetMainPane()->LoadedFilePath(), Clip('a'));
    EXPECT_TRUE(Streaming->IsPreviewSourceConfigured());
    EXPECT_EQ(Streaming->GetDefaultVideoSourcePath(), Clip('a'));
    EXPECT_EQ(Streaming->GetSession()->GetConfig().Source.VideoFilePath, Clip('a'));
    EXPECT_TRUE(Tile(0)->Video()->bPaused.load());
    EXPECT_TRUE(Tiling().GetMainPane()->Video()->bPaused.load()); // the same file
    // The quiet road (focus) shows no streaming status.
    EXPECT_EQ(Status().rfind("Focused ", 0), 0u) << Status();

    // The menu's road reports; a main output on another file keeps playing.
    Tiling().GetMainPane()->Video()->SetPaused(false);
    Tiling().SharePreviewPaneWithStreamingClient(Tile(1));
    EXPECT_EQ(Status(), "Streaming source set from " + Tile(1)->Title);
    EXPECT_EQ(Streaming->GetDefaultVideoSourcePath(), Clip('b'));
    EXPECT_TRUE(Tile(1)->Video()->bPaused.load());
    EXPECT_FALSE(Tiling().GetMainPane()->Video()->bPaused.load());
    // Using a tile as the source does not focus it or change the main output.
    EXPECT_FALSE(Tile(1)->bFocused);
    EXPECT_EQ(Tiling().GetMainPane()->LoadedFilePath(), Clip('a'));

    // Closing the tile that is the source withdraws it from the streaming window.
    Tiling().ClosePreviewPaneSource(Tile(1));
    EXPECT_FALSE(Streaming->IsPreviewSourceConfigured());
}

TEST_F(handoff, CameraTileHandsOverItsCapture)
{
    Host.Camera.AddNode("/dev/video0", tiling_test::HdWebcam());
    GLStreamWindow* Streaming = OpenStreaming();
    Tiling().OpenPreviewContextMenu(Tile(2), 0.0, 0.0);
    Tiling().HandlePreviewContextMenuItem(GLPreviewTilingWindow::kMenuCameraDeviceBaseID);
    ASSERT_EQ(Tile(2)->CurrentSourceKind(), GLVideoPane::SourceCamera);
    const std::shared_ptr<V4L2Capture> Capture = Tile(2)->CameraCapture();
    ASSERT_NE(Capture, nullptr);
    Tiling().SharePreviewPaneWithStreamingClient(Tile(2));
    EXPECT_EQ(Status(), "Streaming source set from " + Tile(2)->Title);
    EXPECT_TRUE(Streaming->IsPreviewSourceConfigured());
    EXPECT_EQ(Streaming->GetDefaultCameraDevicePath(), "/dev/video0");
    EXPECT_EQ(Streaming->GetSourceKindDrop()->SelectedIndex, 0);
    // The tile's running capture itself: the preview and the session hold it too.
    EXPECT_EQ(Tile(2)->CameraCapture(), Capture);
    EXPECT_TRUE(Capture->IsRunning());
    EXPECT_GT(Capture.use_count(), 3);
}

TEST_F(handoff, StreamAndEmptyTilesAreRefused)
{
    OpenStreamingWithStream();
    ASSERT_TRUE(Tiling().LoadConnectedStreamIntoPane(Tile(0)));
    EXPECT_EQ(Tile(0)->CurrentSourceKind(), GLVideoPane::SourceStream);
    EXPECT_EQ(Tile(0)->Title, "Preview A: Connected Stream");
    EXPECT_EQ(Status(), "Loaded connected stream into Preview A: Connected Stream");
    for (int Index : {0, 1}) { // the stream tile, an empty file tile
        Tiling().SharePreviewPaneWithStreamingClient(Tile(Index));
        EXPECT_EQ(Status(), "Only file and camera preview tiles can be used as the outgoing stream source") << Index;
    }
    // Focusing the stream tile mirrors the stream and says nothing of streaming.
    Focus(0);
    EXPECT_EQ(Tiling().GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceStream);
    EXPECT_EQ(Status().rfind("Focused ", 0), 0u) << Status();
}

TEST_F(handoff, WithoutTheStreamingWindow)
{
    ASSERT_EQ(Tiling().FindStreamingWindow(), nullptr);
    GiveFile(0, Clip('a'));
    Focus(0);
    EXPECT_TRUE(Tile(0)->bFocused);
    EXPECT_EQ(Tiling().GetMainPane()->LoadedFilePath(), Clip('a'));
    EXPECT_EQ(Status().rfind("Focused ", 0), 0u) << Status();
    Tiling().SharePreviewPaneWithStreamingClient(Tile(0));
    EXPECT_EQ(Status(), "Streaming window is not available");
    Tiling().SetStatusBarText("");
    EXPECT_FALSE(Tiling().LoadConnectedStreamIntoPane(Tile(1)));
    EXPECT_EQ(Status(), "Streaming window is not available");
    // A window of another kind under 27 is not the streaming window.
    Host.App.EmplaceWindow<GLWindow>(GLStreamWindow::kWindowId, GLStreamWindow::kWindowId);
    EXPECT_EQ(Tiling().FindStreamingWindow(), nullptr);
    // A streaming window without a stream.
    OpenStreaming();
    EXPECT_FALSE(Tiling().LoadConnectedStreamIntoPane(Tile(1)));
    EXPECT_EQ(Status(), "No connected stream is available");
}

TEST_F(handoff, ProviderSurvivesClosingAndReopeningTheStreamingWindow)
{
    OpenStreamingWithStream();
    ASSERT_TRUE(Tiling().LoadConnectedStreamIntoPane(Tile(0)));
    EXPECT_TRUE(HandoffPull(Tile(0)));
    ASSERT_TRUE(Host.App.DestroyWindow(GLStreamWindow::kWindowId));
    EXPECT_FALSE(HandoffPull(Tile(0)));
    EXPECT_EQ(Tile(0)->CurrentSourceKind(), GLVideoPane::SourceStream); // keeps its source
    OpenStreamingWithStream();
    EXPECT_TRUE(HandoffPull(Tile(0))); // without reloading the tile
}

TEST_F(handoff, RemoteCommandsOnlyFromAMainOutputShowingAStream)
{
    GLStreamWindow* Streaming = OpenStreamingWithStream();
    GiveFile(1, Clip('a'));
    Focus(1);
    Tiling().SetStatusBarText("before");
    // A main output on a file, and a tile: nothing at all.
    Tiling().SendRemoteStreamControl(Tiling().GetMainPane(), 2);
    Tiling().SendRemoteStreamSeek(Tiling().GetMainPane(), 3.0);
    ASSERT_TRUE(Tiling().LoadConnectedStreamIntoPane(Tile(0)));
    Tiling().SetStatusBarText("before");
    Tiling().SendRemoteStreamControl(Tile(0), 2);
    EXPECT_EQ(Status(), "before");

    // The main output on the stream: sent to the streaming window, whose refusal is shown.
    Focus(0);
    ASSERT_EQ(Tiling().GetMainPane()->CurrentSourceKind(), GLVideoPane::SourceStream);
    Tiling().GetMainPane()->SignalRemoteStreamControlRequested.emit(Tiling().GetMainPane(), 2);
    std::string Expected;
    EXPECT_FALSE(Streaming->SendRemoteMediaControl(2, &Expected));
    EXPECT_EQ(Status(), Expected);
    EXPECT_EQ(Status(), "libdatachannel control transport is not available.");
    Tiling().GetMainPane()->SignalRemoteStreamControlRequested.emit(Tiling().GetMainPane(), 9);
    EXPECT_EQ(Status(), "Unsupported media control button.");
    Tiling().GetMainPane()->SignalRemoteStreamSeekRequested.emit(Tiling().GetMainPane(), 12.5);
    EXPECT_EQ(Status(), "libdatachannel control transport is not available.");
    Tiling().SendRemoteStreamSeek(Tiling().GetMainPane(), -1.0);
    EXPECT_EQ(Status(), "Absolute seek target is invalid.");
    // Without the streaming window the main output's controls say so.
    ASSERT_TRUE(Host.App.DestroyWindow(GLStreamWindow::kWindowId));
    Tiling().SendRemoteStreamControl(Tiling().GetMainPane(), 2);
    EXPECT_EQ(Status(), "Streaming window is not available");
    Tiling().UpdateRemoteStreamPlaybackState(); // nothing to ask, nothing happens
}
