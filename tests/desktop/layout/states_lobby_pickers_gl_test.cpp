// Vantrel's opening lists, each opened by a click as a user opens it: in the scripted lobby
// server's room of 16, whose teams are all taken, the team picker from the controls row and
// from the player's own row, the ally, faction and colour pickers, and the chat's context menu
// (with a link) on the Chat page and in the battle chat; the Settings and Login pages with
// values longer than their fields, one of them focused. Each at the window's default size and
// maximised, the window maximised before the click; the team picker also in a window too short
// for its 16 entries, where it scrolls.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_lobby_server.h"
#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_keys.h"
#include "lobby_room_session.h"
#include "spring/springlobbywindow.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;
using Action = SpringLobbyView::Action;

SpringLobbyWindow* PickerLobby(GLWindow& Window)
{
    auto* W = dynamic_cast<SpringLobbyWindow*>(&Window);
    EXPECT_NE(W, nullptr);
    return W;
}

// Logged in as "tester" on a connection to a scripted server that only records, then the
// server's lines of the room of 16 received as they come.
void JoinRoomOf16(SpringLobbyWindow& W)
{
    // Stopped when the state ends, after the window's client is gone.
    tarvik_test::FakeLobbyServer* Held =
        &layout_test::HoldUntilTestEnds(std::make_unique<tarvik_test::FakeLobbyServer>());
    std::string Error;
    ASSERT_TRUE(Held->Start({}, &Error)) << Error;
    W.Settings.Username = "tester";
    W.State.Username = "tester";
    W.Client.Connect("127.0.0.1", Held->Port());
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!W.Client.Connected.load() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(W.Client.Connected.load());
    W.State.Connected = W.State.LoggedIn = true;
    std::istringstream In(tarvik_test::LobbyRoomSession::Transcript(16));
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind("S: ", 0) == 0 && Line.rfind("S: TASSERVER", 0) != 0 && Line.rfind("S: ACCEPTED", 0) != 0)
            W.ApplyProtocolLine(Line.substr(3));
    // A link in the room's chat, for its menu.
    W.ApplyProtocolLine("SAIDBATTLE Host House rules: https://example.org/rules/of/the/house");
}

// A press and release of Button at an NDC point, as the desktop delivers them.
void ClickAt(WindowProbe& Probe, double X, double Y, int Button = sdl_compat::kMouseButtonLeft)
{
    const int Px = int((X + 1.0) * 0.5 * Probe.Width()), Py = int((1.0 - Y) * 0.5 * Probe.Height());
    Probe.Send({tarvik_test::PointerMove(Px, Py)});
    Probe.Send({tarvik_test::PointerButton(Px, Py, Button, true)});
    Probe.Send({tarvik_test::PointerButton(Px, Py, Button, false)});
    Probe.Settle(100);
}

// The centre of the Which-th hit (from the top of the page) with this action; false when the
// page shows none.
bool HitCentre(const SpringLobbyWindow& W, Action What, int Which, double& X, double& Y)
{
    std::vector<const SpringLobbyView::Hit*> Found;
    for (const SpringLobbyView::Hit& H : W.pView->Hits)
        if (H.What == What)
            Found.push_back(&H);
    if (Which >= int(Found.size()))
        return false;
    const SpringLobbyView::Hit& H = *Found[std::size_t(Which)];
    X = (H.X1 + H.X2) / 2.0, Y = (H.YTop + H.YBottom) / 2.0;
    return true;
}

// The room of 16 on the room page, the window maximised first where asked, then a click on the
// Which-th button of What (0: the player's row, 1: the controls row).
// A window 420 pixels high: its room page cannot hold 16 entries, so the picker scrolls.
enum class PickerWindow
{
    Default,
    Maximized,
    Short,
};
void OpenRoomPicker(WindowProbe& Probe, GLWindow& Window, Action What, int Which, PickerWindow Size)
{
    SpringLobbyWindow* W = PickerLobby(Window);
    if (!W)
        return;
    JoinRoomOf16(*W);
    W->SetActiveTab(4);
    if (Size == PickerWindow::Maximized)
        layout_test::Maximize(Window);
    if (Size == PickerWindow::Short)
        Window.SetGeometry(Window.X1, Window.Y1, Window.X2, Window.Y1 - 2.0 * 420.0 / Probe.Height());
    Probe.Settle(300);
    double X = 0.0, Y = 0.0;
    ASSERT_TRUE(HitCentre(*W, What, Which, X, Y)) << "no button to open the picker";
    ClickAt(Probe, X, Y);
    ASSERT_TRUE(W->pView->DropdownOpen);
    ASSERT_EQ(W->pView->OpenDropdown, What);
    if (Size == PickerWindow::Short) {
        Probe.Settle(100);
        EXPECT_LT(W->pView->DropdownShown, 16) << "the short page scrolls the picker";
    }
}

bool AddPickerState(const std::string& State, Action What, int Which)
{
    layout_test::AddState("Vantrel", State, [=](WindowProbe& Probe, GLWindow& Window) {
        OpenRoomPicker(Probe, Window, What, Which, PickerWindow::Default);
    });
    return layout_test::AddState("Vantrel", State + "-maximized", [=](WindowProbe& Probe, GLWindow& Window) {
        OpenRoomPicker(Probe, Window, What, Which, PickerWindow::Maximized);
    });
}

const bool kTeamPicker = AddPickerState("room-picker-team", Action::LocalTeam, 1);
const bool kTeamRowPicker = AddPickerState("room-picker-team-row", Action::LocalTeam, 0);
const bool kAllyPicker = AddPickerState("room-picker-ally", Action::LocalAlly, 1);
const bool kSidePicker = AddPickerState("room-picker-side", Action::LocalSide, 1);
const bool kColourPicker = AddPickerState("room-picker-colour", Action::LocalColor, 0);
const bool kShortTeamPicker = layout_test::AddState("Vantrel", "room-picker-team-short", [](WindowProbe& Probe, GLWindow& Window) {
    OpenRoomPicker(Probe, Window, Action::LocalTeam, 1, PickerWindow::Short);
});

// A right press on the last line with a link: the menu with Copy and Copy Link, where the
// pointer is, near the chat's foot.
void OpenChatMenu(WindowProbe& Probe, GLWindow& Window, bool bRoom, bool bMaximized)
{
    SpringLobbyWindow* W = PickerLobby(Window);
    if (!W)
        return;
    JoinRoomOf16(*W);
    if (bRoom) {
        W->SetActiveTab(4);
    } else {
        std::vector<std::string> Lines = {"JOIN main"};
        for (int i = 0; i < 8; ++i)
            Lines.push_back("JOINED main " + tarvik_test::LobbyRoomSession::PlayerName(i));
        for (int i = 0; i < 40; ++i)
            Lines.push_back("SAID main " + tarvik_test::LobbyRoomSession::PlayerName(i % 8) + " message "
                            + std::to_string(i) + (i == 29 ? " see https://example.org/a/rather/long/path" : ""));
        for (const std::string& Line : Lines)
            W->ApplyProtocolLine(Line);
        W->SelectChannel("main");
        W->SetActiveTab(2);
    }
    if (bMaximized)
        layout_test::Maximize(Window);
    Probe.Settle(300);
    // The lowest link in sight, near its right end: the menu opens where it does not fit.
    const SpringLobbyView::Hit* Link = nullptr;
    for (const SpringLobbyView::Hit& H : W->pView->Hits)
        if (H.What == Action::OpenUrl && (!Link || H.YBottom < Link->YBottom))
            Link = &H;
    ASSERT_NE(Link, nullptr) << "no link in sight";
    ClickAt(Probe, Link->X2 - 0.002, Link->YBottom + 0.002, sdl_compat::kMouseButtonRight);
    ASSERT_TRUE(W->pView->ChatContextMenuOpen);
}

bool AddMenuState(const std::string& State, bool bRoom)
{
    layout_test::AddState("Vantrel", State, [=](WindowProbe& Probe, GLWindow& Window) {
        OpenChatMenu(Probe, Window, bRoom, false);
    });
    return layout_test::AddState("Vantrel", State + "-maximized", [=](WindowProbe& Probe, GLWindow& Window) {
        OpenChatMenu(Probe, Window, bRoom, true);
    });
}

const bool kChatMenu = AddMenuState("chat-menu", false);
const bool kRoomChatMenu = AddMenuState("room-chat-menu", true);

// Values longer than any field: the page buttons, a long server and account, a long mirror.
void LongValues(SpringLobbyWindow& W)
{
    W.Settings.ServerHost = "lobby.a-rather-long-community-server-name.example.org";
    W.Settings.ServerPort = 18200;
    W.Settings.Username = "Commander_of_the_northern_front_and_the_southern_hills";
    W.Settings.Password = "a-very-long-password-that-fills-its-field-twice-over";
    W.Settings.RegistrationEmail =
        "commander.of.the.northern.front.and.of.the.southern.hills.and.the.coast@a-long-mail-domain.example.org";
    W.RegistrationCode = "123456789012345678901234567890";
    W.Settings.MapMirrorUrl = "http://springfiles.springrts.com/files/springrts/maps/with/a/rather/long/path";
    W.Settings.LobbyTopButtons = {"Login page", "Server log", "Chat rooms", "Open battles",
                                  "Battle room", "Content sync", "Downloads", "Settings"};
    W.LobbyTopButtonsDraft = "Login page, Server log, Chat rooms, Open battles, Battle room, Content sync, "
                             "Downloads, Settings";
}

const bool kSettingsLong = layout_test::AddStateAndMaximized("Vantrel", "settings-long", [](WindowProbe&, GLWindow& Window) {
    if (SpringLobbyWindow* W = PickerLobby(Window)) {
        LongValues(*W);
        W->SetActiveTab(7);
    }
});
// The page buttons' field focused, its caret at the end: it scrolls, and marks what it hides.
const bool kSettingsLongFocused =
    layout_test::AddStateAndMaximized("Vantrel", "settings-long-focused", [](WindowProbe&, GLWindow& Window) {
        if (SpringLobbyWindow* W = PickerLobby(Window)) {
            LongValues(*W);
            W->SetActiveTab(7);
            W->SetActiveLoginField(SpringLobbyWindow::LoginField::LobbyTopButtons);
        }
    });
const bool kLoginLong = layout_test::AddStateAndMaximized("Vantrel", "login-long", [](WindowProbe&, GLWindow& Window) {
    if (SpringLobbyWindow* W = PickerLobby(Window)) {
        LongValues(*W);
        W->SetActiveTab(0);
    }
});
// The e-mail field focused with its caret in the middle: hidden text on both sides.
const bool kLoginLongFocused =
    layout_test::AddStateAndMaximized("Vantrel", "login-long-focused", [](WindowProbe&, GLWindow& Window) {
        if (SpringLobbyWindow* W = PickerLobby(Window)) {
            LongValues(*W);
            W->SetActiveTab(0);
            W->SetActiveLoginField(SpringLobbyWindow::LoginField::Email);
            for (int i = 0; i < 40; ++i)
                W->HandleGlobalKey(static_cast<int>(sdl_compat::SDLK_LEFT), false, false, false);
        }
    });

} // namespace
