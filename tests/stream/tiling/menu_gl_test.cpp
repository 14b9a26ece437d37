// The tile menu and camera sources: the items and their enabled rules without cameras, with a
// camera and on a camera tile (HD modes only, the active one marked); the camera and mode
// labels and mode matching; loading a camera, the same camera again, switching modes,
// including a device that picks another mode than asked; ids out of range; closing the
// focused tile. Cameras are the in-memory camera's.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tiling_host.h"
#include "widgets/glcontextmenu.h"

namespace {

using tiling_test::TilingHost;
using Window = GLPreviewTilingWindow;

// Drives a GLPreviewTilingWindow through the calls its tile menu makes and compares the outcome
// with exact strings. Opening the menu on a tile makes that tile the target; an item id or a
// chosen path then goes to the window without naming the tile, and the tests read back the item
// list, the status text and the tile. Devices come from the in-memory camera in Host, so a node
// has to be added before a test looks up its modes. Two tests check the label and matching
// functions without opening the menu.
const std::string kCamera = "/dev/video0";

// "id label" with "(off)" for a disabled item and "---" for a separator.
std::vector<std::string> Described(const GLContextMenu& Menu)
{
    std::vector<std::string> Out;
    for (const GLContextMenu::Item& Item : Menu.GetItems()) {
        if (Item.bSeparator)
            Out.push_back("---");
        else
            Out.push_back(std::to_string(Item.ID) + " " + Item.Label + (Item.bEnabled ? "" : " (off)"));
    }
    return Out;
}

// The rows that open the expected lists, in display order, which is not id order: 1, 4, 3, 2. Only
// the close row varies: CloseState is " (off)" for a tile without a source and empty for one with
// a source.
std::vector<std::string> Head(const std::string& CloseState)
{
    return {"1 File > Open...", "4 Close Video" + CloseState, "3 Stream > Open connected stream (off)",
            "2 Streaming > Use as source (off)", "---"};
}

// Index of the first mode of exactly this size on the first device, or -1 when there is no device
// or no such mode. The tests add it to the mode base id, so an index of 1 stands for item 2001. It
// enumerates afresh on each call and so sees the nodes as they are at that moment.
int ModeIndex(int Width, int Height)
{
    const std::vector<V4L2Capture::DeviceInfo> Devices = V4L2Capture::EnumerateDevices(nullptr);
    if (Devices.empty())
        return -1;
    for (size_t j = 0; j < Devices[0].Modes.size(); ++j)
        if (Devices[0].Modes[j].Width == Width && Devices[0].Modes[j].Height == Height)
            return int(j);
    return -1;
}

// Numerator over Denominator is the time per frame in seconds, as V4L2 gives it, not the rate: 1
// and 30 mean 30 fps. The two texts stay empty unless a case is about labels.
V4L2Capture::ModeInfo Mode(int Width, int Height, std::uint32_t Format, int Numerator, int Denominator,
                           const std::string& FormatName = "", const std::string& Label = "")
{
    V4L2Capture::ModeInfo M;
    M.Width = Width, M.Height = Height, M.PixelFormat = Format;
    M.FpsNumerator = Numerator, M.FpsDenominator = Denominator;
    M.PixelFormatName = FormatName, M.Label = Label;
    return M;
}

class menu : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    // A wrong index throws from at() instead of reading past the tiles; a negative one becomes a
    // huge size_t and throws too.
    GLVideoPane* Tile(int Index) const { return Host.Window->GetPreviewPanes().at(size_t(Index)); }
    void OpenOn(int Index) { Host.Window->OpenPreviewContextMenu(Tile(Index), 0.1, 0.1); }
    std::vector<std::string> Items() const { return Described(*Host.Window->GetContextMenu()); }
    std::string Status() const { return Host.Window->GetStatusText(); }

    TilingHost Host;
};

} // namespace

TEST_F(menu, WithoutCamerasListsNoDevices)
{
    std::string Reason;
    EXPECT_TRUE(V4L2Capture::EnumerateDevices(&Reason).empty());
    OpenOn(0);
    std::vector<std::string> Want = Head(" (off)");
    Want.push_back("1000 Camera > No devices (off)");
    EXPECT_EQ(Items(), Want);
    EXPECT_TRUE(Host.Window->GetContextMenu()->bOpen);
    EXPECT_EQ(Host.Window->GetContextPane(), Tile(0));
    // The reason text is optional, so the status line is checked only when the enumeration gave
    // one.
    if (!Reason.empty())
        EXPECT_EQ(Status(), "No camera devices: " + Reason);
    Host.Draw("tiling_menu_no_devices");

    // A camera that is gone meanwhile: its old index is ignored.
    Host.Window->SetStatusBarText("unchanged");
    // The base id itself means device index 0, which does not exist while the list is empty.
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCameraDeviceBaseID);
    EXPECT_EQ(Status(), "unchanged");
}

TEST_F(menu, CameraAndModeLabels)
{
    struct DeviceCase
    {
        V4L2Capture::DeviceInfo Device;
        std::string Want;
    };
    const auto Device = [](std::string Path, std::string Name, std::string Label) {
        V4L2Capture::DeviceInfo D;
        D.Path = std::move(Path), D.Name = std::move(Name), D.Label = std::move(Label);
        return D;
    };
    // A label that already holds the path is expected unchanged, any other gets the path in
    // brackets. An empty label falls back to the name, an empty name to the path alone, and an
    // empty path leaves out the brackets.
    const std::vector<DeviceCase> Devices = {
        {Device("/dev/video2", "HD Webcam", ""), "HD Webcam (/dev/video2)"},
        {Device("/dev/video2", "HD Webcam", "/dev/video2  HD Webcam"), "/dev/video2  HD Webcam"},
        {Device("/dev/video3", "", ""), "/dev/video3"},
        {Device("/dev/video4", "Cam", "Desk camera"), "Desk camera (/dev/video4)"},
        {Device("", "Cam", ""), "Cam"},
    };
    for (const DeviceCase& C : Devices)
        EXPECT_EQ(CameraDisplayLabel(C.Device), C.Want);

    struct ModeCase
    {
        V4L2Capture::ModeInfo Mode;
        std::string Want;
    };
    // The rate is Denominator / Numerator: 30000 / 1001 gives 29.97 and 15 / 2 gives 7.5. A zero
    // numerator has no rate, so that part is dropped instead of divided, and a given label
    // replaces the composed text entirely.
    const std::vector<ModeCase> Modes = {
        {Mode(1280, 720, V4L2_PIX_FMT_MJPEG, 1, 30, "MJPG"), "1280x720 MJPG @30fps"},
        {Mode(1280, 720, V4L2_PIX_FMT_MJPEG, 1001, 30000, "MJPG"), "1280x720 MJPG @29.97fps"},
        {Mode(320, 240, V4L2_PIX_FMT_YUYV, 2, 15, ""), "320x240 @7.5fps"},
        {Mode(640, 480, V4L2_PIX_FMT_YUYV, 0, 30, "YUYV"), "640x480 YUYV"},
        {Mode(640, 480, V4L2_PIX_FMT_YUYV, 1, 30, "YUYV", "given"), "given"},
    };
    for (const ModeCase& C : Modes)
        EXPECT_EQ(CameraModeDisplayLabel(C.Mode), C.Want);
}

TEST_F(menu, ModesMatchBySizeFormatAndRate)
{
    struct Case
    {
        const char* What;
        V4L2Capture::ModeInfo A, B;
        bool bMatch;
    };
    const std::uint32_t Y = V4L2_PIX_FMT_YUYV, M = V4L2_PIX_FMT_MJPEG;
    // Rates need only be close: 29.97 and 30 differ by 0.03 and match, 25 and 30 do not. A zero in
    // either half of the interval makes the rate unknown, which matches any rate, as in 0/30
    // against 1/5. Size and format must be equal even when the rates agree.
    const std::vector<Case> Cases = {
        {"29.97 and 30", Mode(1280, 720, Y, 1001, 30000), Mode(1280, 720, Y, 1, 30), true},
        {"25 and 30", Mode(1280, 720, Y, 1, 25), Mode(1280, 720, Y, 1, 30), false},
        {"zero numerator", Mode(1280, 720, Y, 0, 30), Mode(1280, 720, Y, 1, 5), true},
        {"zero denominator", Mode(1280, 720, Y, 1, 30), Mode(1280, 720, Y, 1, 0), true},
        {"other size", Mode(1280, 720, Y, 1, 30), Mode(1280, 960, Y, 1, 30), false},
        {"other format", Mode(1280, 720, Y, 1, 30), Mode(1280, 720, M, 1, 30), false},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CameraModesMatchForMenu(C.A, C.B), C.bMatch) << C.What;
        // Matching has to be symmetric, so that it does not matter which side holds the unknown
        // rate.
        EXPECT_EQ(CameraModesMatchForMenu(C.B, C.A), C.bMatch) << C.What << " (swapped)";
    }
}

TEST_F(menu, CameraTileListsItsHdModes)
{
    Host.Camera.AddNode(kCamera, tiling_test::HdWebcam());
    // Looked up after AddNode, since without a node both would be -1, and not written as fixed
    // numbers, so the test does not depend on the order of enumeration.
    const int Hd = ModeIndex(1280, 720), Small = ModeIndex(640, 480);
    ASSERT_GE(Hd, 0);
    ASSERT_GE(Small, 0);
    const std::string CameraItem = "1000 Camera > /dev/video0  HD Webcam";

    // A file tile (here without a file) has no mode section.
    OpenOn(0);
    std::vector<std::string> Want = Head(" (off)");
    Want.push_back(CameraItem);
    EXPECT_EQ(Items(), Want);
    EXPECT_EQ(Host.Window->GetCameraMenuModeDeviceIndex(), -1);

    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCameraDeviceBaseID);
    ASSERT_EQ(Tile(0)->CurrentSourceKind(), GLVideoPane::SourceCamera);
    EXPECT_EQ(Tile(0)->Title, "Preview A: /dev/video0  HD Webcam");
    EXPECT_EQ(Status(), "Loaded camera into Preview A: /dev/video0  HD Webcam");
    ASSERT_NE(Tile(0)->CameraCapture(), nullptr);
    // Loading settles on 1280x720 although the node lists 640x480 first.
    EXPECT_EQ(Tile(0)->CameraCapture()->GetActiveMode().Width, 1280);

    OpenOn(0);
    Want = Head("");
    Want.insert(Want.end(), {CameraItem, "---", std::to_string(2000 + Hd) + " Camera mode > * 1280x720 YUYV @30"});
    EXPECT_EQ(Items(), Want);
    EXPECT_EQ(Host.Window->GetCameraMenuModeDeviceIndex(), 0);
    Host.Draw("tiling_menu_camera");

    // The same camera again opens nothing.
    const int Opens = Host.Camera.OpenCount();
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCameraDeviceBaseID);
    EXPECT_EQ(Status(), "Camera already loaded in Preview A: /dev/video0  HD Webcam");
    EXPECT_EQ(Host.Camera.OpenCount(), Opens);

    // The small mode (not listed, but its index is valid): set, and the HD one loses its mark.
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCameraModeBaseID + Small);
    EXPECT_EQ(Status(), "Camera mode set: 640x480 YUYV @30");
    EXPECT_EQ(Tile(0)->CameraCapture()->GetActiveMode().Width, 640);
    OpenOn(0);
    EXPECT_EQ(Items().back(), std::to_string(2000 + Hd) + " Camera mode > 1280x720 YUYV @30");

    // Ids and indices out of range change nothing.
    for (const int Id : {0, 5, 999, -1, 1001, 1999, 2000 + 9}) {
        Host.Window->SetStatusBarText("unchanged");
        Host.Window->HandlePreviewContextMenuItem(Id);
        EXPECT_EQ(Status(), "unchanged") << Id;
        EXPECT_EQ(Tile(0)->CurrentSourceKind(), GLVideoPane::SourceCamera) << Id;
    }
}

TEST_F(menu, CameraWithoutHdModes)
{
    tarvik_test::FakeCameraNode Node = tiling_test::HdWebcam();
    // HdWebcam() adds 640x480 first and 1280x720 last, so this drops the only HD size.
    Node.Formats[0].Sizes.pop_back();
    Host.Camera.AddNode(kCamera, Node);
    ASSERT_TRUE(Tile(1)->LoadCameraDevice(kCamera));
    OpenOn(1);
    std::vector<std::string> Want = Head("");
    Want.insert(Want.end(), {"1000 Camera > /dev/video0  HD Webcam", "---", "2000 Camera mode > No HD modes (off)"});
    EXPECT_EQ(Items(), Want);
}

TEST_F(menu, DeviceThatPicksAnotherModeIsReported)
{
    tarvik_test::FakeCameraNode Node = tiling_test::HdWebcam();
    Host.Camera.AddNode(kCamera, Node);
    ASSERT_TRUE(Tile(0)->LoadCameraDevice(kCamera));
    OpenOn(0);
    // From now on the device answers every format request with 640 x 480.
    Node.ForcedWidth = 640, Node.ForcedHeight = 480;
    // Registering the changed node under the same path puts the forced size into effect. Its
    // format list is unchanged, so ModeIndex still finds 1280x720 and the request can be made.
    Host.Camera.AddNode(kCamera, Node);
    const int Hd = ModeIndex(1280, 720);
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCameraModeBaseID + Hd);
    ASSERT_NE(Tile(0)->CameraCapture(), nullptr);
    const V4L2Capture::ModeInfo Actual = Tile(0)->CameraCapture()->GetActiveMode();
    EXPECT_EQ(Actual.Width, 640);
    EXPECT_EQ(Status(), "Camera mode requested 1280x720 YUYV @30; device selected " + CameraModeDisplayLabel(Actual));
}

TEST_F(menu, ClosingTheFocusedTileClearsTheMainOutput)
{
    tarvik_test::TempDir Files("tarvik-tiling-menu");
    const std::string Clip = Files / "clip.mkv";
    ASSERT_TRUE(tiling_test::MakeTestClip(Clip));
    Host.Window->OpenPreviewContextMenu(Tile(3), 0.0, 0.0);
    Host.Window->HandlePreviewFileChosen(Clip);
    // Stands in for a click on the tile: the focused tile's file becomes the main output's.
    Tile(3)->SignalFocusRequested.emit(Tile(3));
    ASSERT_EQ(Host.Window->GetMainPane()->LoadedFilePath(), Clip);

    OpenOn(3);
    EXPECT_EQ(Items()[1], "4 Close Video");
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCloseVideoID);
    EXPECT_TRUE(Tile(3)->LoadedFilePath().empty());
    EXPECT_FALSE(Tile(3)->bFocused);
    EXPECT_EQ(Tile(3)->Title, "Preview D");
    EXPECT_EQ(Status(), "Closed source for Preview D");
    EXPECT_TRUE(Host.Window->GetMainPane()->LoadedFilePath().empty());
    EXPECT_EQ(Host.Window->GetFocusedPreviewPane(), nullptr);

    // An unfocused tile's close leaves the main output alone.
    Host.Window->OpenPreviewContextMenu(Tile(1), 0.0, 0.0);
    Host.Window->HandlePreviewFileChosen(Clip);
    Tile(1)->SignalFocusRequested.emit(Tile(1));
    Host.Window->OpenPreviewContextMenu(Tile(2), 0.0, 0.0);
    Host.Window->HandlePreviewFileChosen(Clip);
    // Acts on tile 2, where the menu was opened last, while tile 1 has the focus. Both tiles show
    // the same clip, so a decision by path instead of by focus would wrongly clear the main
    // output.
    Host.Window->HandlePreviewContextMenuItem(Window::kMenuCloseVideoID);
    EXPECT_EQ(Host.Window->GetMainPane()->LoadedFilePath(), Clip);
    EXPECT_EQ(Host.Window->GetFocusedPreviewPane(), Tile(1));
}
