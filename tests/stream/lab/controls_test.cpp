// The Streaming Lab's controls: the widget tree after Init, the connection modes with both
// listen addresses, the signaling default, the configuration built from the controls, the
// camera mode list, apply and start (the refused host start and its toast, Connect reaching
// "Backend unavailable", the room key kept as the setting), the source hand-over and its
// withdrawal, and Destroy.
#include <gtest/gtest.h>

#include "lab_host.h"
#include "stream/rtc_session_internal.h"

using namespace lab_test;

namespace {

constexpr std::uint32_t kYUYV = V4L2_PIX_FMT_YUYV;
constexpr std::uint32_t kMJPG = V4L2_PIX_FMT_MJPEG;

// A null Parent and one that is not a panel both give null, since dynamic_cast passes null
// through. Calls can therefore be nested, and a break anywhere along a path arrives as null at the
// caller's check.
GLChildWindow* LabChild(GLChildWindow* Parent, int Key)
{
    auto* Panel = dynamic_cast<GLPanel*>(Parent);
    return Panel ? Panel->GetChild(Key) : nullptr;
}

} // namespace

// The expected values are those of a window that was only opened, with no control touched. The
// other tests start from the same state, so a changed default here usually means a changed
// starting point there.
TEST(controls, TreeAfterInit)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    EXPECT_EQ(W->sTitleBarText, "Streaming Lab");
    EXPECT_EQ(W->StatusBarHeightPx, 54.0);
    EXPECT_EQ(W->StatusBarPaddingPx, 4.0);
    EXPECT_EQ(W->StatusBarFontPx, 9);
    GLPanel* Root = W->GetRoot();
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(W->GetChild(0), Root);
    EXPECT_EQ(Root->ChildWindowID, 1700u);
    // The corners are compared exactly, so the expected value must be widened from float as well:
    // 0.02f as a double is about 0.0199999996, which is not equal to 0.02.
    EXPECT_EQ(Root->SX1, double(0.02f));
    EXPECT_EQ(Root->SY2, double(0.97f));
    EXPECT_EQ(Root->Layout, GLPanel::LayoutVertical);
    EXPECT_FALSE(Root->bHasBackground || Root->bHasBorder);

    // (parent key path, id, fixed px or -1, weight or -1, visible)
    struct Node
    {
        // The keys to follow from the root down: {2, 0, 1} is child 1 of child 0 of the root's
        // child 2.
        std::vector<int> Path;
        // Ids are not unique in the tree: 1710 belongs both to {10} and to {2, 0}. That is why
        // nodes are looked up by path and the id is only compared afterwards.
        std::uint64_t Id;
        // A row sets exactly one of the two; -1 means the parent has no entry for that key. A
        // fixed size of 0 is a real entry, and in this table it marks the hidden children, which
        // take no height or width.
        double Fixed, Weight;
        bool bVisible;
    };
    const Node Nodes[] = {
        {{1}, 1701, 24, -1, true},       {{2}, 1702, -1, 1, true},        {{3}, 1703, 20, -1, true},
        {{4}, 1704, 30, -1, true},       {{5}, 1705, 0, -1, false},       {{6}, 1706, 30, -1, true},
        {{7}, 1707, 30, -1, true},       {{8}, 1708, 30, -1, true},       {{9}, 1709, 0, -1, false},
        {{10}, 1710, 64, -1, true},      {{2, 0}, 1710, -1, 1, true},     {{2, 1}, 1711, -1, 1, true},
        {{2, 0, 0}, 1712, 20, -1, true}, {{2, 0, 1}, 1713, -1, 1, true},  {{2, 1, 0}, 1714, 20, -1, true},
        {{2, 1, 1}, 1715, -1, 1, true},  {{4, 0}, 1720, 0, -1, false},    {{4, 1}, 1721, 0, -1, false},
        {{4, 2}, 1722, 0, -1, false},    {{4, 3}, 1723, 300, -1, true},   {{4, 4}, 1731, 130, -1, true},
        {{4, 5}, 17315, 0, -1, false},   {{4, 6}, 1732, -1, 1, true},     {{6, 0}, 1735, 62, -1, true},
        {{6, 1}, 1736, -1, 1, true},     {{6, 2}, 1737, -1, 1, true},     {{7, 0}, 1738, 62, -1, true},
        {{7, 1}, 1739, -1, 1, true},     {{7, 2}, 1740, 190, -1, true},   {{7, 3}, 1741, 210, -1, true},
        {{8, 0}, 1742, -1, 1, true},     {{8, 1}, 1743, -1, 1, true},     {{8, 2}, 1744, -1, 1, true},
        {{8, 3}, 1750, 150, -1, true},   {{8, 4}, 1751, 170, -1, true},   {{8, 5}, 1752, 150, -1, true},
    };
    // Each path is walked afresh from the root, so a row does not depend on the rows before it.
    for (const Node& N : Nodes) {
        std::string Name;
        GLChildWindow* Parent = Root;
        GLChildWindow* Child = Root;
        for (int Key : N.Path) {
            Name += "/" + std::to_string(Key);
            // Parent trails Child by one step. When the walk ends it is the panel that holds the
            // node, and its layout maps are keyed by the last key of the path.
            Parent = Child;
            Child = LabChild(Child, Key);
            // This has to be an ASSERT, because the child is dereferenced below. The name holds
            // the path walked so far, so for {2, 1, 0} a failure tells whether /2, /2/1 or /2/1/0
            // is absent.
            ASSERT_NE(Child, nullptr) << Name;
        }
        SCOPED_TRACE(Name);
        EXPECT_EQ(Child->ChildWindowID, N.Id);
        // The static_cast is sound here: LabChild gave a non-null child only after its own
        // dynamic_cast of this same Parent to GLPanel had succeeded.
        auto* Panel = static_cast<GLPanel*>(Parent);
        const int Key = N.Path.back();
        // The count comes first because at() throws on a key that has no entry; -1.0 then stands
        // for "no entry", as in the table.
        EXPECT_EQ(Panel->AutoLayoutFixedPx.count(Key) ? Panel->AutoLayoutFixedPx.at(Key) : -1.0, N.Fixed);
        EXPECT_EQ(Panel->AutoLayoutWeights.count(Key) ? Panel->AutoLayoutWeights.at(Key) : -1.0, N.Weight);
        // The camera mode choice shows for the kind Camera, where the source row stays hidden.
        EXPECT_EQ(Child->bVisible, N.bVisible);
    }

    EXPECT_EQ(static_cast<GLLabel*>(LabChild(Root, 1))->sText,
              "Streaming source is selected from Video Tiling. Choose Host here, then Connect from the client "
              "machine.");
    EXPECT_EQ(static_cast<GLLabel*>(LabChild(LabChild(LabChild(Root, 2), 0), 0))->sText, "Local Preview");
    EXPECT_EQ(static_cast<GLLabel*>(LabChild(LabChild(LabChild(Root, 2), 1), 0))->sText, "Remote Preview");
    // The status lines wrap; the window makes the label as tall as they are.
    EXPECT_EQ(W->GetDetailLabel()->MaxVisibleLines, 0);
    EXPECT_EQ(W->GetDetailLabel()->FontPx, 9);
    EXPECT_TRUE(W->GetDetailLabel()->bWrapText);
    EXPECT_FALSE(W->GetDetailLabel()->bElideLines);

    // The order of the items matters beyond their text: the tests choose by index, so 1 is Host in
    // this list and File in the source kind list.
    EXPECT_EQ(W->GetConnectionModeDrop()->GetItems(), (std::vector<std::string>{"Connect", "Host"}));
    EXPECT_EQ(W->GetConnectionModeDrop()->SelectedIndex, 0);
    EXPECT_EQ(W->GetSourceKindDrop()->GetItems(), (std::vector<std::string>{"Camera", "File"}));
    EXPECT_EQ(W->GetSourceKindDrop()->SelectedIndex, 0);
    EXPECT_EQ(W->GetCameraModeDrop()->MaxVisibleItems, 8);
    EXPECT_FALSE(W->GetHostSignalToggle()->bChecked);
    EXPECT_EQ(W->GetHostSignalToggle()->sText, "Remote");
    EXPECT_EQ(W->GetSignalingURLInput()->Text, "ws://127.0.0.1:9443/ws");
    EXPECT_EQ(W->GetSignalingURLInput()->Placeholder, "ws://host:9443/ws");
    EXPECT_EQ(W->GetSourcePathInput()->Text, "/dev/video0");
    EXPECT_EQ(W->GetSourcePathInput()->Placeholder, "/dev/video0");
    EXPECT_EQ(W->GetRoomInput()->Text, "demo-room");
    EXPECT_EQ(W->GetPeerInput()->Text, "operator");
    // Compared with the function and not with a literal, because the default key follows the
    // setting: after a start with "typed-key" DefaultRoomKey() returns that text.
    EXPECT_EQ(W->GetSecretInput()->Text, RTC::DefaultRoomKey());
    EXPECT_TRUE(W->GetSecretInput()->bPasswordMode);
    EXPECT_TRUE(W->GetConnectionPasswordInput()->bPasswordMode);
    EXPECT_TRUE(W->GetTurnPasswordInput()->bPasswordMode);
    EXPECT_FALSE(W->GetTurnUserInput()->bPasswordMode);
    const std::pair<GLTextInput*, const char*> Placeholders[] = {
        {W->GetStunURLInput(), "stun:host:3478"},      {W->GetConnectionPasswordInput(), "Connection password"},
        {W->GetTurnURLInput(), "turn:host:3478"},      {W->GetTurnUserInput(), "TURN user"},
        {W->GetTurnPasswordInput(), "TURN password"}, {W->GetRoomInput(), "Room"},
        {W->GetPeerInput(), "Peer"},                   {W->GetSecretInput(), "Room key"},
    };
    for (const auto& [Input, Text] : Placeholders)
        EXPECT_EQ(Input->Placeholder, Text);
    EXPECT_EQ(W->GetApplyButton()->sText, "Apply Config");
    EXPECT_EQ(W->GetStartButton()->sText, "Start Session");
    EXPECT_EQ(W->GetStopButton()->sText, "Stop");
    EXPECT_FLOAT_EQ(W->GetStartButton()->pButtonColor->G, 0.58f);
    // The clicked colour is the button's red of 0.62 darkened by the factor 0.78, about 0.4836.
    // EXPECT_FLOAT_EQ accepts a few units in the last place, so a slightly different rounding
    // still passes.
    EXPECT_FLOAT_EQ(W->GetStopButton()->pButtonColorClicked->R, 0.62f * 0.78f);
    EXPECT_EQ(W->GetStopButton()->BorderWidth, 4.0);
    // Init configured the session once, without preparing or starting it.
    const RTC::SessionStatus Status = W->GetSession()->GetStatus();
    // A start without the back end ends in phase Error, as the start test shows. Any other phase
    // therefore tells that opening the window did not go that far.
    EXPECT_NE(Status.Phase, RTC::SessionPhase::Error);
    EXPECT_EQ(W->GetSession()->GetConfig().Signaling.ServerURL, "ws://127.0.0.1:9443/ws");
}

// Covers both ways into the mode defaults: Choose, where the handler forces the URL, and direct
// ModeDefaults calls, where the flag decides whether a typed URL survives.
TEST(controls, ConnectionModesFollowTheListenAddress)
{
    struct Case
    {
        const char* Setting; // null: no settings file
        const char* Listen;
    };
    // The third case has a number where an address string belongs. It expects the same URL as
    // having no settings file, so a value of the wrong type falls back to loopback.
    const Case Cases[] = {{nullptr, "ws://127.0.0.1:9443/ws"},
                          {R"({"host_listen_address": "0.0.0.0"})", "ws://0.0.0.0:9443/ws"},
                          {R"({"host_listen_address": 7})", "ws://127.0.0.1:9443/ws"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Setting ? C.Setting : "no file");
        LabHost H;
        if (C.Setting)
            WriteStreamingSettings(C.Setting);
        GLStreamWindow* W = H.Open();
        GLTextInput* URL = W->GetSignalingURLInput();
        // The settings are already written, yet the input starts on the loopback URL in all three
        // cases. The listen address shows up only once Host is chosen.
        EXPECT_EQ(URL->Text, "ws://127.0.0.1:9443/ws");

        // Host replaces whatever was there (the handler forces it).
        URL->SetText("ws://typed:1/ws", false);
        Choose(W->GetConnectionModeDrop(), 1);
        EXPECT_TRUE(W->GetHostSignalToggle()->bChecked);
        EXPECT_EQ(W->GetHostSignalToggle()->sText, "Host");
        EXPECT_EQ(URL->Text, C.Listen);
        EXPECT_EQ(URL->Placeholder, C.Listen);
        // Build takes both fields from the mode choice: Host means a local server and the role
        // Wait, Connect means no local server and the role Initiate.
        EXPECT_TRUE(Access::Build(*W).Signaling.bHostServerLocally);
        EXPECT_EQ(Access::Build(*W).Signaling.Role, RTC::ConnectionRole::Wait);

        // Connect restores the default from the listen URL.
        Choose(W->GetConnectionModeDrop(), 0);
        EXPECT_FALSE(W->GetHostSignalToggle()->bChecked);
        EXPECT_EQ(URL->Text, "ws://127.0.0.1:9443/ws");
        EXPECT_EQ(URL->Placeholder, "ws://host:9443/ws");

        // A URL typed under Connect stays until Host is chosen; unforced Host keeps it too.
        URL->SetText("ws://peer.example:9443/ws", false);
        Access::ModeDefaults(*W, false);
        EXPECT_EQ(URL->Text, "ws://peer.example:9443/ws");
        // Passing false changes the index without running the handler. Were it run, it would force
        // the listen URL in, and the check that the peer.example URL is still there would fail.
        W->GetConnectionModeDrop()->SetSelectedIndex(1, false);
        Access::ModeDefaults(*W, false);
        EXPECT_EQ(URL->Text, "ws://peer.example:9443/ws");
        // Unforced Host takes an empty input and the loopback URL over.
        URL->SetText("", false);
        Access::ModeDefaults(*W, false);
        EXPECT_EQ(URL->Text, C.Listen);
        URL->SetText("ws://127.0.0.1:9443/ws", false);
        Access::ModeDefaults(*W, false);
        EXPECT_EQ(URL->Text, C.Listen);
        // Connect leaves an empty text alone.
        W->GetConnectionModeDrop()->SetSelectedIndex(0, false);
        URL->SetText("", false);
        // Even with the force flag set, Connect does not fill an empty input. Filling it is left
        // to SetDefaultSignalingURL, which the next test covers.
        Access::ModeDefaults(*W, true);
        EXPECT_EQ(URL->Text, "");
    }
}

TEST(controls, DefaultSignalingURLFillsOnlyAnEmptyInput)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    // The input still holds the loopback URL, so this call changes the stored default and leaves
    // the visible text as it is.
    W->SetDefaultSignalingURL("ws://other:1/ws");
    EXPECT_EQ(W->GetDefaultSignalingURL(), "ws://other:1/ws");
    EXPECT_EQ(W->GetSignalingURLInput()->Text, "ws://127.0.0.1:9443/ws");
    W->GetSignalingURLInput()->SetText("", false);
    W->SetDefaultSignalingURL("");
    EXPECT_EQ(W->GetDefaultSignalingURL(), "ws://other:1/ws");
    EXPECT_EQ(W->GetSignalingURLInput()->Text, "ws://other:1/ws");
    // The default now is what Connect restores from the listen URL.
    Choose(W->GetConnectionModeDrop(), 1);
    // Going through Host first puts the listen URL into the input, and that is the text Connect
    // swaps for the default. The result is the new default and no longer the loopback URL.
    Choose(W->GetConnectionModeDrop(), 0);
    EXPECT_EQ(W->GetSignalingURLInput()->Text, "ws://other:1/ws");
}

TEST(controls, ConfigurationFromTheControlsFieldByField)
{
    LabHost H;
    // The node is added before the window opens, so its two modes are already listed when the
    // window makes its first choice.
    H.Camera.AddNode("/dev/video0", ModesCamera({{kYUYV, 640, 480, 30}, {kYUYV, 1280, 720, 15}}));
    GLStreamWindow* W = H.Open();
    // Texts pass as typed, spaces and all.
    W->GetSignalingURLInput()->SetText(" ws://h:1/ws ", false);
    W->GetRoomInput()->SetText("room \t1", false);
    W->GetPeerInput()->SetText("", false);
    // The key holds a two-byte UTF-8 letter and must come through byte for byte. The second hex
    // escape ends before the y because y is no hex digit; a letter from a to f there would be read
    // into the escape.
    W->GetSecretInput()->SetText("k\xC3\xA9y", false);
    W->GetConnectionPasswordInput()->SetText("pw", false);
    W->GetStunURLInput()->SetText("stun:s:3478", false);
    W->GetTurnURLInput()->SetText("turn:t:3478", false);
    W->GetTurnUserInput()->SetText("u", false);
    W->GetTurnPasswordInput()->SetText("tp", false);

    RTC::SessionConfig C = Access::Build(*W);
    EXPECT_EQ(C.Signaling.ServerURL, " ws://h:1/ws ");
    EXPECT_EQ(C.Signaling.Role, RTC::ConnectionRole::Initiate);
    EXPECT_FALSE(C.Signaling.bHostServerLocally);
    EXPECT_EQ(C.Signaling.RoomName, "room \t1");
    // A cleared peer name stays empty and does not fall back to the "operator" the input started
    // with.
    EXPECT_EQ(C.Signaling.PeerName, "");
    EXPECT_EQ(C.Security.RoomSecret, "k\xC3\xA9y");
    EXPECT_EQ(C.Security.ConnectionPassword, "pw");
    EXPECT_EQ(C.Ice.StunURL, "stun:s:3478");
    EXPECT_EQ(C.Ice.TurnURL, "turn:t:3478");
    EXPECT_EQ(C.Ice.TurnUsername, "u");
    EXPECT_EQ(C.Ice.TurnPassword, "tp");
    EXPECT_EQ(C.Source.Kind, RTC::MediaSourceKind::Camera);
    EXPECT_EQ(C.Source.CameraDevicePath, "/dev/video0");
    // The preferred (largest) mode is selected and carried.
    ASSERT_EQ(W->GetCameraModes().size(), 2u);
    // The larger picture wins over the faster one: 1280 x 720 is 921600 pixels at 15 frames a
    // second, against 307200 at 30.
    EXPECT_EQ(C.Source.CameraWidth, 1280);
    EXPECT_EQ(C.Source.CameraHeight, 720);
    // Numerator and denominator give the time per frame as V4L2 does, not the rate: 1/15 of a
    // second means 15 frames a second.
    EXPECT_EQ(C.Source.CameraFpsNumerator, 1);
    EXPECT_EQ(C.Source.CameraFpsDenominator, 15);
    EXPECT_EQ(C.Source.CameraPixelFormatName, "YUYV");
    // Modes are listed by rising area, so the larger of the two is at index 1.
    EXPECT_EQ(C.Source.CameraModeLabel, W->GetCameraModes()[1].Label);
    EXPECT_NE(C.Source.CameraPixelFormat, 0u);
    EXPECT_EQ(C.Source.VideoFilePath, "");
    // The fields the window does not own keep their defaults.
    const RTC::SessionConfig Defaults;
    // Compared with a default-constructed configuration, so these checks keep holding when a
    // default is changed on purpose and fail only if the window starts to write the fields.
    EXPECT_EQ(C.Security.TransportProfile, Defaults.Security.TransportProfile);
    EXPECT_EQ(C.Source.bLoopFile, Defaults.Source.bLoopFile);
    EXPECT_EQ(C.PreferredVideoCodec, Defaults.PreferredVideoCodec);

    // Kind File: the path input is the file, no camera fields.
    Choose(W->GetSourceKindDrop(), 1);
    W->GetSourcePathInput()->SetText("/clips/a b.mkv", false);
    C = Access::Build(*W);
    EXPECT_EQ(C.Source.Kind, RTC::MediaSourceKind::File);
    EXPECT_EQ(C.Source.VideoFilePath, "/clips/a b.mkv");
    // One input serves both kinds. With File chosen its text goes to VideoFilePath alone, and the
    // camera path keeps the configuration's own default.
    EXPECT_EQ(C.Source.CameraDevicePath, Defaults.Source.CameraDevicePath);
    EXPECT_EQ(C.Source.CameraWidth, 0);
    EXPECT_EQ(C.Source.CameraModeLabel, "");
    EXPECT_EQ(W->GetCameraModeDrop()->GetItems(), std::vector<std::string>{"File source"});
    EXPECT_FALSE(W->GetCameraModeDrop()->bVisible);

    // Host mode.
    Choose(W->GetConnectionModeDrop(), 1);
    C = Access::Build(*W);
    EXPECT_EQ(C.Signaling.Role, RTC::ConnectionRole::Wait);
    EXPECT_TRUE(C.Signaling.bHostServerLocally);
}

TEST(controls, CameraModeListAndThePreferredMode)
{
    // The camera subsystem lists modes by area, then format name; the window keeps that order.
    struct Case
    {
        const char* Name;
        std::vector<LabMode> Modes;
        LabMode Chosen;
    };
    // The choice goes by area, then rate, then list order. In the first case two modes share
    // 921600 pixels and 30 beats 10 frames a second. In the second both area and rate tie, and the
    // MJPG mode is listed first by its format name although the camera offers YUYV first. In the
    // third 5 frames a second at 921600 pixels beat 60 at 307200.
    const Case Cases[] = {
        {"largest, then faster", {{kYUYV, 640, 480, 30}, {kMJPG, 1280, 720, 10}, {kYUYV, 1280, 720, 30}},
         {kYUYV, 1280, 720, 30}},
        {"equal modes: the first listed", {{kYUYV, 1280, 720, 30}, {kMJPG, 1280, 720, 30}, {kYUYV, 640, 480, 30}},
         {kMJPG, 1280, 720, 30}},
        {"area before rate", {{kYUYV, 1280, 720, 5}, {kYUYV, 640, 480, 60}}, {kYUYV, 1280, 720, 5}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        LabHost H;
        H.Camera.AddNode("/dev/video0", ModesCamera(C.Modes));
        GLStreamWindow* W = H.Open();
        const std::vector<V4L2Capture::ModeInfo>& Modes = W->GetCameraModes();
        // The sizes must agree before the loops below use an index of one list to read the other.
        ASSERT_EQ(Modes.size(), C.Modes.size());
        ASSERT_EQ(W->GetCameraModeDrop()->ItemCount(), static_cast<int>(C.Modes.size()));
        // The index is searched for because the window's order differs from the order in the case
        // table. The loop ends at the first match; Expected stays -1 if the chosen mode is not
        // listed at all.
        int Expected = -1;
        for (std::size_t I = 0; I < Modes.size() && Expected < 0; ++I)
            if (Modes[I].PixelFormat == C.Chosen.Format && Modes[I].Width == int(C.Chosen.Width) &&
                Modes[I].Height == int(C.Chosen.Height) && Modes[I].FpsDenominator == int(C.Chosen.Fps))
                Expected = static_cast<int>(I);
        EXPECT_EQ(W->GetCameraModeDrop()->SelectedIndex, Expected);
        // Rows of the drop-down and entries of the mode list run in parallel, so a selected index
        // can be used directly to look up the mode, as the checks further down do.
        for (std::size_t I = 0; I < Modes.size(); ++I)
            EXPECT_EQ(*W->GetCameraModeDrop()->GetItem(int(I)), Modes[I].Label);
    }

    // A preserved label wins over a larger mode that appears later.
    LabHost H;
    H.Camera.AddNode("/dev/video0", ModesCamera({{kYUYV, 640, 480, 30}, {kYUYV, 320, 240, 30}}));
    GLStreamWindow* W = H.Open();
    GLDropdown* Drop = W->GetCameraModeDrop();
    ASSERT_EQ(W->GetCameraModes().at(Drop->SelectedIndex).Width, 640);
    // The index is found by width, so this part does not lean on the sort order the cases above
    // already cover.
    const int Small = W->GetCameraModes()[0].Width == 320 ? 0 : 1;
    Drop->SetSelectedIndex(Small, false);
    // Copied as a string, because the refresh below builds a new list and the old entry need not
    // outlive it.
    const std::string Kept = *Drop->GetItem(Small);
    H.Camera.AddNode("/dev/video0",
                     ModesCamera({{kYUYV, 1920, 1080, 30}, {kYUYV, 640, 480, 30}, {kYUYV, 320, 240, 30}}));
    Access::RefreshModes(*W, true);
    EXPECT_EQ(*Drop->GetItem(Drop->SelectedIndex), Kept);
    // Without the preserve flag the selection is made anew by area, so the 320 x 240 choice gives
    // way to 1920 x 1080.
    Access::RefreshModes(*W, false);
    EXPECT_EQ(W->GetCameraModes().at(Drop->SelectedIndex).Width, 1920);

    // A path matching no device exactly: the single fallback entry, no camera fields.
    W->GetSourcePathInput()->SetText("/dev/video0/", true);
    // The trailing slash alone is enough to miss the device, since the path is matched as text.
    // The text was set with true, so the change is announced and the list is emptied with no
    // RefreshModes call here.
    EXPECT_TRUE(W->GetCameraModes().empty());
    EXPECT_EQ(W->GetCameraModeDrop()->GetItems(), std::vector<std::string>{"No camera modes"});
    EXPECT_EQ(W->GetCameraModeDrop()->SelectedIndex, 0);
    const RTC::SessionConfig C = Access::Build(*W);
    // The typed path is still passed on; only the fields that come from a selected mode stay at
    // zero.
    EXPECT_EQ(C.Source.CameraDevicePath, "/dev/video0/");
    EXPECT_EQ(C.Source.CameraWidth, 0);
    EXPECT_EQ(C.Source.CameraPixelFormat, 0u);
}

TEST(controls, StartRefusedInHostModeWithoutASourceAndRefusedInConnectByTheBackend)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    RTC::RTCSession& Session = *W->GetSession();
    // Known texts are planted in the status, so that a refused start can be told by finding them
    // unchanged.
    RTC::RTCSessionTestAccess::SetStatus(Session, RTC::SessionPhase::Configured, "before", "untouched");
    // Drops whatever was raised up to this point, so that the count after the click covers the
    // refused start alone.
    H.App.TakeNotifications();

    Choose(W->GetConnectionModeDrop(), 1);
    // The path input shows /dev/video0, but that is not enough for Host: a source must have been
    // handed over through the preview calls, as the next test does.
    W->GetStartButton()->SignalButtonClick.emit();
    RTC::SessionStatus Status = Session.GetStatus();
    EXPECT_EQ(Status.Summary, "before");
    EXPECT_EQ(Status.Detail, "untouched");
    EXPECT_FALSE(Session.GetConfig().Signaling.bHostServerLocally); // not configured again
    const std::vector<Tarvik::Notification> Toasts = H.App.TakeNotifications();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationWarning);
    EXPECT_EQ(Toasts[0].Text, "Focus or choose a Video Tiling source before starting Streaming Lab");
    // The rebuild replaced the sentence in the status bar at once.
    EXPECT_EQ(W->sStatusBarText.rfind("Streaming | ", 0), 0u) << W->sStatusBarText;

    // Connect: Start goes ahead without a source and ends where the absent back end puts it.
    Choose(W->GetConnectionModeDrop(), 0);
    // The text is set without announcing it, so it is the start that has to read the key from the
    // input and store it.
    W->GetSecretInput()->SetText("typed-key", false);
    W->GetStartButton()->SignalButtonClick.emit();
    Status = Session.GetStatus();
    EXPECT_EQ(Status.Phase, RTC::SessionPhase::Error);
    EXPECT_EQ(Status.Summary, "Backend unavailable");
    EXPECT_TRUE(H.App.TakeNotifications().empty());
    EXPECT_NE(W->sStatusBarText.find("Error: Backend unavailable | Connect"), std::string::npos) << W->sStatusBarText;
    EXPECT_EQ(Session.GetConfig().Security.RoomSecret, "typed-key");
    // The typed key became the setting.
    EXPECT_EQ(RTC::DefaultRoomKey(), "typed-key");
    // The file is read as well, so the key is known to be on disk and not only in memory. The
    // quotes in the search text make it match a whole JSON string.
    EXPECT_NE(tarvik_test::ReadFile(RTC::StreamingSettingsFilePath()).find("\"typed-key\""), std::string::npos);

    // Stop ends the session.
    W->GetStopButton()->SignalButtonClick.emit();
    EXPECT_EQ(Session.GetStatus().Phase, RTC::SessionPhase::Idle);
    // Apply prepares.
    W->GetApplyButton()->SignalButtonClick.emit();
    // The session was Idle after Stop, so this summary comes from Apply: preparing alone already
    // meets the absent back end, with no start.
    EXPECT_EQ(Session.GetStatus().Summary, "Backend unavailable");
}

TEST(controls, FileAndCameraHandOverAndWithdrawal)
{
    LabHost H;
    H.Camera.AddNode("/dev/video0", GreyWebcam());
    GLStreamWindow* W = H.Open();
    RTC::RTCSession& Session = *W->GetSession();

    // Refusals before anything is handed over.
    std::string Error;
    EXPECT_FALSE(W->UsePreviewVideoFileAsSource("", &Error));
    EXPECT_EQ(Error, "No preview video file selected for streaming.");
    // The path names an existing node, so the refusal comes from the null capture.
    EXPECT_FALSE(W->UsePreviewCameraAsSource("/dev/video0", nullptr, &Error));
    EXPECT_EQ(Error, "No preview camera selected for streaming.");
    EXPECT_FALSE(W->IsPreviewSourceConfigured());
    EXPECT_FALSE(W->ClearPreviewVideoFileSourceIfMatches("/clips/a.mkv"));

    // A file (the session may refuse a path that does not open; the hand-over stands).
    W->ShareVideoFileWithConnectedClient("/clips/a.mkv", &Error);
    EXPECT_TRUE(W->IsPreviewSourceConfigured());
    EXPECT_EQ(W->GetDefaultVideoSourcePath(), "/clips/a.mkv");
    EXPECT_EQ(W->GetSourceKindDrop()->SelectedIndex, 1);
    EXPECT_EQ(W->GetSourcePathInput()->Text, "/clips/a.mkv");
    EXPECT_EQ(W->GetCameraModeDrop()->GetItems(), std::vector<std::string>{"File source"});
    EXPECT_EQ(Session.GetConfig().Source.VideoFilePath, "/clips/a.mkv");
    // Another path or the other kind: nothing changes.
    EXPECT_FALSE(W->ClearPreviewVideoFileSourceIfMatches("/clips/b.mkv"));
    EXPECT_FALSE(W->ClearPreviewCameraSourceIfMatches("/clips/a.mkv"));
    EXPECT_TRUE(W->IsPreviewSourceConfigured());
    // Start in host mode goes ahead now.
    Choose(W->GetConnectionModeDrop(), 1);
    W->GetStartButton()->SignalButtonClick.emit();
    // Error shows here that the start was let through and then met the absent back end. A refusal,
    // as in the previous test, would have raised a toast and left the status alone.
    EXPECT_EQ(Session.GetStatus().Phase, RTC::SessionPhase::Error);
    EXPECT_TRUE(H.App.TakeNotifications().empty());
    // The matching withdrawal.
    EXPECT_TRUE(W->ClearPreviewVideoFileSourceIfMatches("/clips/a.mkv"));
    EXPECT_FALSE(W->IsPreviewSourceConfigured());
    EXPECT_EQ(W->GetSourcePathInput()->Text, "");
    // The withdrawal reaches the session's configuration too, not only the window's controls.
    EXPECT_EQ(Session.GetConfig().Source.VideoFilePath, "");
    // The first withdrawal used up the match, so the same path now finds nothing to clear and the
    // call reports false.
    EXPECT_FALSE(W->ClearPreviewVideoFileSourceIfMatches("/clips/a.mkv"));

    // A camera.
    auto Capture = std::make_shared<V4L2Capture>();
    ASSERT_TRUE(Capture->Start("/dev/video0", FindLabMode(320, 240), &Error)) << Error;
    EXPECT_TRUE(W->ShareCameraWithConnectedClient("/dev/video0", Capture, &Error)) << Error;
    EXPECT_TRUE(W->IsPreviewSourceConfigured());
    EXPECT_EQ(W->GetDefaultCameraDevicePath(), "/dev/video0");
    EXPECT_EQ(W->GetSourceKindDrop()->SelectedIndex, 0);
    EXPECT_EQ(W->GetSourcePathInput()->Text, "/dev/video0");
    // rfind with position 0 can only match at the very start, so this is a starts-with test that
    // leaves the rest of the text open.
    EXPECT_EQ(W->GetLocalPreview()->PlaceholderText.rfind("Local\n", 0), 0u);
    // The local pointer counts as one, so a count above 2 needs at least two more holders.
    EXPECT_GT(Capture.use_count(), 2); // the provider and the session hold it too
    EXPECT_FALSE(W->ClearPreviewCameraSourceIfMatches("/dev/video1"));
    EXPECT_FALSE(W->ClearPreviewVideoFileSourceIfMatches("/dev/video0"));
    EXPECT_TRUE(W->ClearPreviewCameraSourceIfMatches("/dev/video0"));
    EXPECT_FALSE(W->IsPreviewSourceConfigured());
    EXPECT_EQ(W->GetSourcePathInput()->Text, "");
    Capture->Stop();

    // Defaults.
    W->SetDefaultCameraDevicePath("");
    // An empty camera path leaves the default in place, while the file default below is empty
    // after the same kind of call.
    EXPECT_EQ(W->GetDefaultCameraDevicePath(), "/dev/video0");
    W->SetDefaultVideoSourcePath("");
    EXPECT_EQ(W->GetDefaultVideoSourcePath(), "");

    // Without a session the hand-over names it (an empty path is refused first).
    Access::DropSession(*W);
    // The two calls together fix the order of the checks: with a proper path the absent session is
    // reported, with an empty one the path is, though the session is absent both times.
    EXPECT_FALSE(W->UsePreviewVideoFileAsSource("/clips/a.mkv", &Error));
    EXPECT_EQ(Error, "Streaming session is not available.");
    EXPECT_FALSE(W->UsePreviewVideoFileAsSource("", &Error));
    EXPECT_EQ(Error, "No preview video file selected for streaming.");
}

TEST(controls, DestroyLeavesNoPointerAndStopsTheSession)
{
    LabHost H;
    GLStreamWindow* W = H.Open();
    // A second owner keeps the session alive past Destroy, so its final status can still be read.
    std::shared_ptr<RTC::RTCSession> Session = W->GetSession();
    W->GetStartButton()->SignalButtonClick.emit();
    // The session must have left Idle first; otherwise the Idle found after Destroy would not show
    // that Destroy stopped it.
    ASSERT_EQ(Session->GetStatus().Phase, RTC::SessionPhase::Error);
    W->Destroy();
    EXPECT_EQ(W->GetSession(), nullptr);
    // Only the test's own pointer is left, so the window and whatever it had passed the session to
    // have released it.
    EXPECT_EQ(Session.use_count(), 1);
    EXPECT_EQ(Session->GetStatus().Phase, RTC::SessionPhase::Idle);
    EXPECT_EQ(Session->GetStatus().Summary, "Stopped");
    // The getters are called after Destroy, on the window object itself, which must still answer.
    // The pointers are held as const void* so that widgets of different types fit in one array.
    const void* Pointers[] = {W->GetRoot(),           W->GetSourceKindDrop(),     W->GetCameraModeDrop(),
                              W->GetConnectionModeDrop(), W->GetHostSignalToggle(), W->GetSourcePathInput(),
                              W->GetSignalingURLInput(), W->GetStunURLInput(),     W->GetTurnURLInput(),
                              W->GetTurnUserInput(),     W->GetTurnPasswordInput(), W->GetRoomInput(),
                              W->GetPeerInput(),         W->GetSecretInput(),      W->GetConnectionPasswordInput(),
                              W->GetBackendLabel(),      W->GetDetailLabel(),      W->GetLocalPreview(),
                              W->GetRemotePreview(),     W->GetApplyButton(),      W->GetStartButton(),
                              W->GetStopButton()};
    // A new widget getter belongs in the list above, and this count has to change with it.
    EXPECT_EQ(std::size(Pointers), 22u);
    for (const void* Pointer : Pointers)
        EXPECT_EQ(Pointer, nullptr);
    // Every operation still answers without a session.
    std::string Error;
    EXPECT_FALSE(W->SendRemoteMediaControl(2, &Error));
    EXPECT_EQ(Error, "Streaming session is not available.");
    // Has no result to check: the call only has to return with the session gone, and the next line
    // then finds no connected stream.
    W->StopSession();
    EXPECT_FALSE(W->HasConnectedStream());
}
