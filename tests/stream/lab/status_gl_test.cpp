// The Streaming Lab's status presentation and previews: the fallback texts without a session,
// compaction (ASCII and at UTF-8 boundaries), the remote placeholder variants, the media
// buttons, the connected-stream picture in both modes, the camera provider's red/blue swap,
// and one frame drawn under headless EGL with a camera delivering pure red.
#include <GL/gl.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "lab_host.h"
#include "png_file.h"
#include "shell/gl_rend.h"
#include "stream/rtc_session_internal.h"
#include "stream/rtc_video_bridge_internal.h"
#include "text_env.h"
#include "ui/glpanel.h"

using namespace lab_test;

namespace {

// Line feeds are dropped and inner empty lines stay, so a text compares as a vector with one
// string for each visible line. A line feed at the very end adds no element: "a\n" gives one line,
// not two.
std::vector<std::string> StatusLines(const std::string& Text)
{
    return rtc_test::SplitLines(Text);
}

// A local preview picture in the session's bridge: Width x Height BGRA of one colour.
void StatusLocalPicture(GLStreamWindow& W, int Width, int Height)
{
    // The session pointer is dereferenced here, so this helper needs a window whose session still
    // exists; it cannot follow DropSession.
    auto& Bridge = *RTC::RTCSessionTestAccess::Bridge(*W.GetSession());
    // Width is widened first so that the whole product is computed in std::size_t. At four bytes a
    // pixel, 4 x 2 gives 32 bytes, each 200, alpha included.
    const std::vector<unsigned char> Pixels(std::size_t(Width) * Height * 4, 200);
    RTC::RTCVideoBridgeTestAccess::StoreLocalPreviewBGRA(Bridge, Pixels.data(), Width, Height, AV_PIX_FMT_BGRA);
}

} // namespace

// Dropping the session changes no text by itself. Update rebuilds the labels, the status bar and
// the placeholders, and must find a fallback for every value it would otherwise read from the
// session.
TEST(status, FallbackTextsWithoutASession)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    Access::DropSession(*W);
    Access::Update(*W);
    EXPECT_EQ(W->GetBackendLabel()->sText, "Backend: libdatachannel (planned) | Security: unavailable");
    EXPECT_EQ(StatusLines(W->GetDetailLabel()->sText),
              (std::vector<std::string>{"Idle | RTC stack is not configured.",
                                        "Sig=down desc 0/0 cand 0/0 tracks 0 local no remote no",
                                        "No signaling status. | No server status. | No bridge status."}));
    // The status bar writes the phase, a colon and the summary, so an idle session with the
    // summary "Idle" reads "Idle: Idle". The detail label above shows the summary and the detail
    // text instead.
    EXPECT_EQ(StatusLines(W->sStatusBarText),
              (std::vector<std::string>{
                  "Streaming | libdatachannel (planned) | Sig down | Idle: Idle | Connect | D 0/0 | C 0/0 | T 0",
                  "sig: none | server: none", "bridge: none"}));
    EXPECT_EQ(W->GetLocalPreview()->PlaceholderText, "Local\nCamera");
    EXPECT_EQ(W->GetRemotePreview()->PlaceholderText, "Connect role\nNo ICE servers");
    // Queries and commands answer without a session.
    std::vector<unsigned char> Pixels;
    int Width = 0, Height = 0;
    std::uint64_t Revision = 0;
    EXPECT_FALSE(W->CopyLatestConnectedStreamPreviewBGRA(Pixels, Width, Height, Revision));
    EXPECT_FALSE(W->HasConnectedClient());
    std::string Error;
    EXPECT_FALSE(W->SendRemoteAbsoluteSeek(3.0, &Error));
    EXPECT_EQ(Error, "Streaming session is not available.");
    // The start values are sentinels. Without a session the window returns before writing its
    // outputs, so -1 survives; a session that exists but has no remote state sets the same outputs
    // to zero and false.
    double Current = -1, Duration = -1;
    bool bPaused = true, bSeekable = true;
    EXPECT_FALSE(W->GetRemotePlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, -1); // untouched
}

// The limit counts bytes, not characters. A text over 190 bytes keeps at most 187 of them and
// gains three dots, and the cut moves back when it would split a UTF-8 character.
TEST(status, CompactionAtCharacterBoundaries)
{
    // The lengths place a character on the cut. 186 letters fill bytes 0 to 185, so a following
    // 2-byte character takes 186 and 187, while the cut keeps bytes 0 to 186.
    const std::string A186(186, 'a'), A185(185, 'a');
    struct Case
    {
        const char* Name;
        std::string In, Out;
    };
    // 190 and 191 bytes are the two sides of the limit: the first passes unchanged, the second
    // becomes 187 + 3 = 190. Line feeds, tabs and carriage returns turn into one space each, so
    // two breaks leave two spaces, unlike the log's sanitizer, which merges them.
    const Case Cases[] = {
        {"short", "ok", "ok"},
        {"exactly 190", std::string(190, 'x'), std::string(190, 'x')},
        {"ascii 191", std::string(191, 'x'), std::string(187, 'x') + "..."},
        {"ascii 400", std::string(400, 'y'), std::string(187, 'y') + "..."},
        {"breaks become spaces", "a\tb\nc\rd", "a b c d"},
        {"runs stay", "a\n\nb", "a  b"},
        // A 2-byte character at bytes 186..187 does not fit in 187: the cut falls before it.
        {"2-byte across 187", A186 + "\xC3\xA9" + std::string(10, 'z'), A186 + "..."},
        // A 4-byte character at bytes 185..188.
        {"4-byte across 187", A185 + "\xF0\x9F\x98\x80" + std::string(10, 'z'), A185 + "..."},
        // A 2-byte character ending at byte 186 fits.
        {"2-byte before 187", A185 + "\xC3\xA9" + std::string(10, 'z'), A185 + "\xC3\xA9" + "..."},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(CompactStatusSegment(C.In, 190), C.Out) << C.Name;
        // This is an upper bound and not an equality because backing off a character shortens the
        // result: 186 + 3 = 189 bytes for the split 2-byte character, 185 + 3 = 188 for the 4-byte
        // one.
        EXPECT_LE(CompactStatusSegment(C.In, 190).size(), 190u) << C.Name;
    }

    // In the window: the detail box flattens and compacts, the status bar keeps the text.
    LabHost H;
    GLStreamWindow* W = H.Open();
    const std::string Summary = "first\nsecond";
    const std::string Detail(300, 'd');
    RTC::RTCSessionTestAccess::SetStatus(*W->GetSession(), RTC::SessionPhase::Configured, Summary, Detail);
    Access::Update(*W);
    const std::vector<std::string> Lines = StatusLines(W->GetDetailLabel()->sText);
    // A line break left in the summary would make a fourth line here. The assertion also guards
    // the indexing below.
    ASSERT_EQ(Lines.size(), 3u);
    // The joined text is 15 bytes of "first second | " plus 300 of detail, 315 in all. After the
    // cut it holds the 15, 172 letters d and the dots, which is 190.
    EXPECT_EQ(Lines[0], CompactStatusSegment("first second | " + Detail, 190));
    EXPECT_EQ(Lines[0].size(), 190u);
    // The status bar keeps the summary's line feed, so the search runs over the whole text; split
    // into lines, the expected piece would be torn in two.
    EXPECT_NE(W->sStatusBarText.find("Configured: first\nsecond | Connect"), std::string::npos) << W->sStatusBarText;
}

// The two lines of the placeholder are chosen separately: the mode picks the first, the STUN field
// picks the second, and a TURN field that is not empty appends " + TURN" even when STUN is
// missing.
TEST(status, RemotePlaceholderVariants)
{
    struct Case
    {
        const char* Name;
        // The index in the mode drop-down: 0 is connect, 1 is host.
        int Mode;
        const char *Stun, *Turn;
        const char* Placeholder;
    };
    const Case Cases[] = {
        {"host with stun and turn", 1, "stun:s:3478", "turn:t:3478", "Outgoing stream\nICE configured + TURN"},
        {"connect without stun", 0, "", "", "Connect role\nNo ICE servers"},
        {"connect with stun only", 0, "stun:s:3478", "", "Connect role\nICE configured"},
        {"host with turn only", 1, "", "turn:t:3478", "Outgoing stream\nNo ICE servers + TURN"},
    };
    LabHost H;
    GLStreamWindow* W = H.Open();
    // One window serves all rows, so each row sets the mode and both URL fields. The second row
    // follows one with both URLs filled and so also shows that clearing them takes the ICE text
    // back.
    for (const Case& C : Cases) {
        Choose(W->GetConnectionModeDrop(), C.Mode);
        W->GetStunURLInput()->SetText(C.Stun, false);
        W->GetTurnURLInput()->SetText(C.Turn, false);
        Access::Update(*W);
        EXPECT_EQ(W->GetRemotePreview()->PlaceholderText, C.Placeholder) << C.Name;
        // Including the neighbouring " | D " pins the role to its place directly before the
        // description counts, so a role word elsewhere in the bar does not satisfy the check.
        EXPECT_NE(W->sStatusBarText.find(C.Mode ? " | Host | D " : " | Connect | D "), std::string::npos) << C.Name;
    }
    // The local placeholder always ends as the session's source description after a rebuild.
    W->GetLocalPreview()->PlaceholderText = "Local\n/some/path";
    Access::Update(*W);
    // The expected text is read from the session, not spelled out, so the check holds for whatever
    // source the window has configured.
    EXPECT_EQ(W->GetLocalPreview()->PlaceholderText, "Local\n" + W->GetSession()->GetStatus().SourceDescription);
}

TEST(status, MediaButtonsMapToCommands)
{
    // The position in this array is the button index, so the order is part of the contract: index
    // 1 must give "pause" and index 2 "play".
    const char* const Expected[] = {"seek_back", "pause", "play", "stop", "seek_forward"};
    for (int Button = 0; Button < 5; ++Button)
        EXPECT_STREQ(RemoteMediaControlCommand(Button), Expected[Button]);
    // 5 is the first index past the end. A null result is what separates an unknown button from a
    // command.
    for (int Button : {5, -1, 1000})
        EXPECT_EQ(RemoteMediaControlCommand(Button), nullptr);

    LabHost H;
    GLStreamWindow* W = H.Open();
    for (int Button = 0; Button < 5; ++Button) {
        // A fresh string for each button keeps the text of an earlier failure from satisfying the
        // next check.
        std::string Error;
        EXPECT_FALSE(W->SendRemoteMediaControl(Button, &Error)); // reaches the session, which has no channel
        EXPECT_EQ(Error, "libdatachannel control transport is not available.");
    }
    std::string Error;
    // The unknown button is refused before the transport is asked, which shows in the text: it
    // names the button, not the missing control transport.
    EXPECT_FALSE(W->SendRemoteMediaControl(5, &Error));
    EXPECT_EQ(Error, "Unsupported media control button.");
    // The target check also comes before the transport check, so a negative target gets its own
    // message although no transport exists either.
    EXPECT_FALSE(W->SendRemoteAbsoluteSeek(-1.0, &Error));
    EXPECT_EQ(Error, "Absolute seek target is invalid.");
    EXPECT_FALSE(W->HasConnectedClient());
}

TEST(status, ConnectedStreamPictureByMode)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    // The local picture is stored while the window is still in connect mode. The first refusal
    // therefore comes from the mode and not from a missing picture.
    StatusLocalPicture(*W, 4, 2);
    std::vector<unsigned char> Pixels;
    int Width = 0, Height = 0;
    std::uint64_t Revision = 0;
    // Connect: only the remote picture counts.
    EXPECT_FALSE(W->CopyLatestConnectedStreamPreviewBGRA(Pixels, Width, Height, Revision));
    EXPECT_TRUE(Pixels.empty());
    // Host: the outgoing (local) picture stands in.
    Choose(W->GetConnectionModeDrop(), 1);
    // The same stored picture becomes available through the mode change alone; nothing is stored
    // again in between. Its size is 4 x 2 pixels at 4 bytes, 32 bytes.
    ASSERT_TRUE(W->CopyLatestConnectedStreamPreviewBGRA(Pixels, Width, Height, Revision));
    EXPECT_EQ(Width, 4);
    EXPECT_EQ(Height, 2);
    EXPECT_GT(Revision, 0u);
    EXPECT_EQ(Pixels.size(), 4u * 2 * 4);
    // The session's local provider hands the same picture to the local preview.
    Pixels.clear();
    // The provider is checked before it is called, so that an unset one ends the test here. The
    // buffer was cleared first, so the bytes of the earlier copy are gone before the call.
    ASSERT_TRUE(W->GetLocalPreview()->Provider);
    EXPECT_TRUE(W->GetLocalPreview()->Provider(Pixels, Width, Height, Revision));
    // The remote preview has a provider too, but no remote picture was stored, so it refuses; a
    // local picture must not show up on the remote side.
    EXPECT_FALSE(W->GetRemotePreview()->Provider(Pixels, Width, Height, Revision));
}

// Bytes 0 and 2 of each full group of four change places while green and alpha stay: 1 2 3 4
// becomes 3 2 1 4. Six bytes hold one full group and two bytes that are left alone; three bytes
// hold no full group.
TEST(status, CameraProviderSwapsRedAndBlue)
{
    std::vector<unsigned char> Two = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapRedAndBlueInPlace(Two);
    EXPECT_EQ(Two, (std::vector<unsigned char>{3, 2, 1, 4, 7, 6, 5, 8}));
    std::vector<unsigned char> Six = {1, 2, 3, 4, 5, 6};
    SwapRedAndBlueInPlace(Six);
    EXPECT_EQ(Six, (std::vector<unsigned char>{3, 2, 1, 4, 5, 6})); // the partial group stays
    std::vector<unsigned char> Three = {1, 2, 3};
    SwapRedAndBlueInPlace(Three);
    EXPECT_EQ(Three, (std::vector<unsigned char>{1, 2, 3}));
}

namespace {

// Pure red in YUYV (BT.601, limited range).
tarvik_test::FakeCameraNode StatusRedCamera()
{
    // The standard webcam supplies the node's modes; just its frames are replaced below.
    tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
    // YUYV takes two bytes a pixel, so a 320 x 240 frame is 153600 bytes. The size has to match
    // the mode the test starts the capture with.
    std::vector<unsigned char> Frame(320 * 240 * 2);
    // Four bytes describe two neighbouring pixels: brightness, U, brightness, V. The low U and
    // high V, shared by both pixels, make the colour red.
    for (std::size_t I = 0; I + 3 < Frame.size(); I += 4) {
        Frame[I] = 81;
        Frame[I + 1] = 90;
        Frame[I + 2] = 81;
        Frame[I + 3] = 240;
    }
    Node.Frames = {Frame};
    return Node;
}

} // namespace

// The whole path is covered in one frame: YUYV camera bytes, the capture's RGBA conversion, the
// preview's provider, the texture and the pixels read back. A red/blue swap missing or doubled
// anywhere on it turns the picture blue.
TEST(status, LocalCameraPreviewDrawsRedAsRed)
{
    constexpr int ScreenW = 1280, ScreenH = 800;
    LabHost H;
    // Declared after the host, the GL context is destroyed before it. Windows and renderer are
    // therefore torn down by hand at the end, while the context is still there.
    tarvik_test::HeadlessGL GL(3, 3, ScreenW, ScreenH);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    std::string Error;
    ASSERT_TRUE(Renderer.Init(&Error)) << Error;
    GL.Bind();
    H.Screen.Width = ScreenW;
    H.Screen.Height = ScreenH;
    H.Root.pRend = &Renderer;

    // The node is added before the window opens and before Start, so that /dev/video0 exists when
    // the capture looks for it.
    H.Camera.AddNode("/dev/video0", StatusRedCamera());
    GLStreamWindow* W = H.Open();
    // The capture is shared: the window receives it as its source while the test keeps a reference
    // to poll for the first frame and to stop it at the end.
    auto Capture = std::make_shared<V4L2Capture>();
    ASSERT_TRUE(Capture->Start("/dev/video0", FindLabMode(320, 240), &Error)) << Error;
    ASSERT_TRUE(W->UsePreviewCameraAsSource("/dev/video0", Capture, &Error)) << Error;
    std::vector<unsigned char> Frame;
    int Width = 0, Height = 0;
    std::uint64_t Revision = 0;
    // The test draws a single frame, so a camera picture must have arrived before it; otherwise
    // Render could run with nothing to show.
    ASSERT_TRUE(rtc_test::WaitFor([&] { return Capture->CopyLatestFrameRGBA(Frame, Width, Height, Revision); }));

    std::vector<tarvik_test::RGBA8> Pixels;
    ASSERT_TRUE(Renderer.BeginScreenFrame(GL.Width(), GL.Height()));
    W->Render(0.0, 0.0);
    Renderer.EndScreenFrame();
    // glFinish returns once the queued drawing is complete, so the pixels read next are those of
    // the finished frame.
    glFinish();
    Pixels = GL.ReadAll();
    // The folder may exist already, which create_directories accepts. The picture is written
    // before the colour checks so that a failed run leaves it behind to look at.
    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/streaming-lab-red.png",
                                      Pixels, GL.Width(), GL.Height()));

    // The preview is the one large picture in the frame: a red one filling its box at the
    // camera's 4:3, no blue one. (Swapped, the camera's red would come out blue.)
    auto* Row = static_cast<GLPanel*>(W->GetRoot()->GetChild(2));
    // The row is the root's third child and the local panel the row's first. The static_cast does
    // not check the type, so these indices have to follow the window's layout.
    ASSERT_NE(Row, nullptr);
    auto* Local = static_cast<GLPanel*>(Row->GetChild(0));
    ASSERT_NE(Local, nullptr);
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    Local->GetChildRect(W->GetLocalPreview(), X1, Y1, X2, Y2);
    // The rectangle is in normalised device coordinates, where the screen spans 2 units each way
    // and Y grows upwards, hence Y1 - Y2 for the height. A width of 0.5 is 0.5 * 1280 / 2 = 320
    // pixels.
    const double BoxW = (X2 - X1) * ScreenW / 2.0, BoxH = (Y1 - Y2) * ScreenH / 2.0;
    // This is the area of the largest 4:3 picture that fits the box. In a 400 x 300 box it is all
    // 120000 pixels; in a 300 x 300 box the width limits it to 300 x 225 = 67500.
    const double Picture = std::min(BoxW, BoxH * 4.0 / 3.0) * std::min(BoxH, BoxW * 3.0 / 4.0);
    // The screen has 1024000 pixels, so the picture must cover more than 20480. Without this floor
    // a collapsed box would leave the red count below with almost nothing to prove.
    EXPECT_GT(Picture, Pixels.size() / 50.0) << "the preview box is " << BoxW << " x " << BoxH << " px";
    std::size_t Red = 0, Blue = 0;
    for (const tarvik_test::RGBA8& P : Pixels) {
        // Each comparison adds 0 or 1. The wide thresholds allow for rounding in the colour
        // conversion and for filtering at the edges.
        Red += P.R > 180 && P.G < 80 && P.B < 80;
        Blue += P.B > 180 && P.R < 80 && P.G < 80;
    }
    EXPECT_GT(double(Red), 0.9 * Picture);
    // The upper bound catches a picture that spills out of its box. Besides ten percent it allows
    // one pixel around the box's edge: for 400 x 300 that is 132000 + 1400.
    EXPECT_LT(double(Red), 1.1 * Picture + 2.0 * (BoxW + BoxH));
    EXPECT_EQ(Blue, 0u);
    // The order matters: the camera stops first, then the windows go while the renderer is still
    // alive, then the renderer goes while the GL context still exists.
    Capture->Stop();
    H.App.DestroyAllWindows();
    Renderer.Destroy();
}
