// The desktop-wide actions: toggling the named windows, the switcher's most-recently-used
// order, numbered screenshots with their toast, saving and loading the window state, the
// status bar, the window menu listing the registry, and the one log line for an action the
// desktop leaves alone.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.h"
#include "desktop_fixture.h"
#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_keys.h"
#include "services/input_actions.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "ui/glwindow.h"

namespace {

namespace fs = std::filesystem;
using shell_test::NoteWindow;

// Each test gets a desktop with no windows open and five registered NoteWindow types. Session
// opens and finds windows by their registry names, and Actions runs an action by its id on the
// same App and Session. The tests press an action and then check the result through App, Session,
// the log or a file.
class actions : public shell_test::DesktopFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it sets the global core pointer and the view screen.
        // The order of the names below matters too: the window menu test picks entry 3 and expects
        // the fourth name, "Debug Console".
        DesktopFixture::SetUp();
        for (const char* Name : {"About", "Commander", "Terminal", "Debug Console", "Keybinds"})
            Registry.Register<NoteWindow>(Name);
        // The log is shared by the whole process, so only entries after this sequence number
        // belong to the running test.
        LogStart = Log::Get().LatestSequence();
    }

    // Counts matching entries, not occurrences: each comparison adds 0 or 1, so a message holding
    // the text twice still counts once.
    int LogLinesWith(const std::string& Text) const
    {
        LogFilter Filter;
        Filter.AfterSequence = LogStart;
        int Count = 0;
        for (const LogEntry& Entry : Log::Get().Snapshot(Filter))
            Count += Entry.Message.find(Text) != std::string::npos;
        return Count;
    }

    // Returns an empty string when nothing has the focus, so a test that expects "some other
    // window" must also check for empty.
    std::string FocusedName() const
    {
        const GLWindow* Focused = App.GetFocusedWindow();
        return Focused ? Session.NameOf(Focused->WindowID) : std::string();
    }

    // False both for a window that was never opened and for one that is open but hidden. Tests
    // that need to tell these apart also look at Session.Find.
    bool Shown(const std::string& Name) const
    {
        const GLWindow* Window = Session.Find(Name);
        return Window && Window->bVisible;
    }

    // The declaration order is needed: Session is built from Registry, and Actions from Session
    // and Registry. Members are destroyed in reverse, so neither outlives what it was built from.
    WindowRegistry Registry;
    DesktopSession Session{App, Registry};
    DesktopActions Actions{App, Session, Registry};
    std::uint64_t LogStart = 0;
};

TEST_F(actions, toggles_open_then_hide_and_show_the_same_window)
{
    struct Case
    {
        const char* Action;
        const char* Window;
    };
    const Case Cases[] = {{"ToggleDropDownTerminal", "Terminal"},
                          {"ToggleDeveloperConsole", "Debug Console"},
                          {"ToggleKeybindEditor", "Keybinds"},
                          {"ToggleHelp", "About"}};
    // The Commander gives the focus a shown window to go back to when the first toggled window
    // hides.
    Session.Open("Commander");
    for (const Case& Item : Cases) {
        SCOPED_TRACE(Item.Action);
        ASSERT_TRUE(Actions.Run(Item.Action));
        ASSERT_TRUE(Shown(Item.Window));
        EXPECT_EQ(FocusedName(), Item.Window);
        // Kept to compare with later lookups: the same pointer after hiding and after showing
        // means the window was not destroyed and built again.
        GLWindow* First = Session.Find(Item.Window);

        ASSERT_TRUE(Actions.Run(Item.Action));
        EXPECT_FALSE(Shown(Item.Window));
        // Hidden, not closed: the focus goes back to a shown window.
        EXPECT_EQ(Session.Find(Item.Window), First);
        EXPECT_NE(FocusedName(), Item.Window);
        // The check above would also pass with no focus at all, so this one demands that another
        // window really took it.
        EXPECT_FALSE(FocusedName().empty());

        ASSERT_TRUE(Actions.Run(Item.Action));
        EXPECT_TRUE(Shown(Item.Window));
        EXPECT_EQ(Session.Find(Item.Window), First);
        EXPECT_EQ(FocusedName(), Item.Window);
    }
}

TEST_F(actions, a_shown_window_behind_another_comes_forward_before_it_hides)
{
    Actions.Run("ToggleDropDownTerminal");
    Session.Open("Commander");
    // The case depends on this state: Terminal is visible but not focused, so the next press must
    // raise it. With Terminal focused the same press would hide it.
    ASSERT_EQ(FocusedName(), "Commander");
    Actions.Run("ToggleDropDownTerminal");
    EXPECT_TRUE(Shown("Terminal"));
    EXPECT_EQ(FocusedName(), "Terminal");
    // The back of the stacking order is the topmost window, so the focus and the drawing order
    // must agree.
    EXPECT_EQ(App.GetStackingOrder().back(), Session.Find("Terminal")->WindowID);
}

TEST_F(actions, commander_opens_once_and_is_raised_after)
{
    ASSERT_TRUE(Actions.Run("OpenDIVazaduvud"));
    GLWindow* Commander = Session.Find("Commander");
    ASSERT_NE(Commander, nullptr);
    // About takes the focus from the Commander, so the second run has something to raise it above.
    Session.Open("About");
    ASSERT_TRUE(Actions.Run("OpenDIVazaduvud"));
    EXPECT_EQ(Session.Find("Commander"), Commander);
    EXPECT_EQ(FocusedName(), "Commander");
    // Two windows are the Commander and About; a second Commander would make it three.
    EXPECT_EQ(App.GetStackingOrder().size(), 2u);
}

TEST_F(actions, switcher_follows_the_most_recently_used_order)
{
    // Focus order A, B, C, then D: most recent first is D C B A.
    for (const char* Name : {"About", "Commander", "Terminal", "Keybinds"}) {
        // Every open is followed by its own frame start, so the four focus changes arrive one at a
        // time and not as a single final state.
        Session.Open(Name);
        Actions.BeginFrame();
    }
    // Turns the window ids into names, so that a failed comparison prints a readable order.
    auto Names = [this] {
        std::vector<std::string> Out;
        for (std::uint64_t Id : Actions.RecentOrder())
            Out.push_back(Session.NameOf(Id));
        return Out;
    };
    EXPECT_EQ(Names(), (std::vector<std::string>{"Keybinds", "Terminal", "Commander", "About"}));

    // Forward goes to the previous window; pressing again comes back.
    Actions.Run("WindowSwitcher");
    // The list was Keybinds, Terminal, Commander, About. The switch takes the second entry and
    // moves it to the front, giving Terminal, Keybinds, Commander, About, which is why the next
    // forward switch lands on Keybinds again.
    EXPECT_EQ(FocusedName(), "Terminal");
    EXPECT_EQ(App.GetStackingOrder().back(), Session.Find("Terminal")->WindowID);
    EXPECT_EQ(LogLinesWith("switched to 'Terminal'"), 1);
    Actions.Run("WindowSwitcher");
    EXPECT_EQ(FocusedName(), "Keybinds");

    // Shift walks backwards through the whole list.
    Actions.Run("WindowSwitcher", true);
    // Backwards takes the last entry and moves it to the front. From Keybinds, Terminal,
    // Commander, About it picks About; the list is then About, Keybinds, Terminal, Commander, so
    // Commander follows, and after that Terminal.
    EXPECT_EQ(FocusedName(), "About");
    Actions.Run("WindowSwitcher", true);
    EXPECT_EQ(FocusedName(), "Commander");
    Actions.Run("WindowSwitcher", true);
    EXPECT_EQ(FocusedName(), "Terminal");

    // A hidden window is skipped.
    Actions.Run("ToggleDropDownTerminal");
    // One press is enough to hide it, because the walk above left Terminal focused.
    ASSERT_FALSE(Shown("Terminal"));
    for (std::uint64_t Id : Actions.RecentOrder())
        EXPECT_NE(Session.NameOf(Id), "Terminal");
}

TEST_F(actions, screenshots_are_numbered_pngs_named_by_a_toast)
{
    char Template[] = "/tmp/tarvik_shots_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    // Only the parent directory exists at this point, so the first screenshot also shows that the
    // missing folder gets created.
    const fs::path Dir = fs::path(Template) / "screenshots";
    Actions.ScreenshotDir = Dir.string();
    int Reads = 0;
    // Replaces reading the real screen, which this desktop without GL does not have. It delivers a
    // 4 x 2 picture, 4 * 2 * 4 = 32 bytes of RGBA, and counts its calls.
    Actions.ReadScreen = [&Reads](std::vector<std::uint8_t>& Rgba, int& W, int& H) {
        ++Reads;
        W = 4, H = 2;
        Rgba.assign(size_t(W * H * 4), 200);
        return true;
    };
    // Empties the queue, so that the two toasts counted later can only come from the screenshots.
    App.TakeNotifications();

    ASSERT_TRUE(Actions.Run("TakeScreenshot"));
    // Taken from the frame drawn next, once.
    EXPECT_EQ(Reads, 0);
    Actions.AfterRender();
    Actions.AfterRender();
    // Two rendered frames but one read: the first AfterRender uses up the request, and the second
    // finds none pending.
    EXPECT_EQ(Reads, 1);
    Actions.Run("TakeScreenshot");
    Actions.AfterRender();

    for (const char* Name : {"screenshot00000.png", "screenshot00001.png"}) {
        std::ifstream In(Dir / Name, std::ios::binary);
        ASSERT_TRUE(In) << Name;
        const std::string Head(std::istreambuf_iterator<char>(In), {});
        // A PNG file starts with this fixed eight-byte signature. If the file is shorter, substr
        // returns what there is and the comparison fails instead of throwing.
        EXPECT_EQ(Head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << Name;
    }
    const std::vector<Tarvik::Notification> Toasts = App.TakeNotifications();
    ASSERT_EQ(Toasts.size(), 2u);
    EXPECT_NE(Toasts[0].Text.find("screenshot00000.png"), std::string::npos) << Toasts[0].Text;
    EXPECT_NE(Toasts[1].Text.find("screenshot00001.png"), std::string::npos) << Toasts[1].Text;

    // A screen that cannot be read leaves no file behind.
    Actions.ReadScreen = [](std::vector<std::uint8_t>&, int&, int&) { return false; };
    // Two files exist already, so this attempt would have been number 2, the name checked below.
    Actions.Run("TakeScreenshot");
    Actions.AfterRender();
    EXPECT_FALSE(fs::exists(Dir / "screenshot00002.png"));
    fs::remove_all(Template);
}

TEST_F(actions, save_window_state_writes_the_session_file)
{
    char Template[] = "/tmp/tarvik_state_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const fs::path File = fs::path(Template) / "window-state.json";
    Session.Open("Commander");
    // Without a file it is not the desktop's.
    EXPECT_FALSE(Actions.Run("SaveWindowState"));
    // The same action is refused while StateFile is unset and accepted once it has a path.
    Actions.StateFile = File.string();
    ASSERT_TRUE(Actions.Run("SaveWindowState"));
    // Reads the result back through the loader, so the test does not depend on the layout of the
    // JSON text.
    const WindowStateLoadResult Loaded = LoadWindowStateFile(File.string());
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    EXPECT_EQ(Loaded.Windows[0].Name, "Commander");
    fs::remove_all(Template);
}

TEST_F(actions, load_window_state_brings_the_saved_windows_back)
{
    char Template[] = "/tmp/tarvik_state_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const fs::path File = fs::path(Template) / "window-state.json";
    EXPECT_FALSE(Actions.Run("LoadWindowState")) << "without a file it is not the desktop's";
    Actions.StateFile = File.string();
    // True means the desktop took the action, not that windows were restored: the path is set, but
    // no file exists there yet.
    ASSERT_TRUE(Actions.Run("LoadWindowState")) << "nothing saved yet: a toast, no change";
    EXPECT_TRUE(App.GetStackingOrder().empty());

    auto* Commander = dynamic_cast<NoteWindow*>(Session.Open("Commander"));
    auto* About = dynamic_cast<NoteWindow*>(Session.Open("About"));
    ASSERT_TRUE(Commander && About);
    Commander->SetGeometry(-0.8, 0.8, 0.0, 0.0);
    About->SetGeometry(0.1, 0.5, 0.7, -0.3);
    // The note leaves through SerializeExtraState and must return through ApplyExtraState, which
    // shows that a window's own keys travel with its geometry.
    About->Note = "kept";
    ASSERT_TRUE(Actions.Run("SaveWindowState"));

    // Since the save: the Commander moved and hidden, About closed, a terminal opened.
    Commander->SetGeometry(-0.2, 0.2, 0.3, -0.3);
    Commander->SetVisible(false);
    // The About pointer must not be used after this. The reopened window is looked up by name
    // further down.
    App.DestroyWindow(About->WindowID);
    Session.Open("Terminal");

    ASSERT_TRUE(Actions.Run("LoadWindowState"));
    GLWindow* Back = Session.Find("Commander");
    ASSERT_EQ(Back, Commander) << "the open window is reused";
    EXPECT_TRUE(Commander->bVisible);
    EXPECT_NEAR(Commander->X1, -0.8, 1e-9);
    EXPECT_NEAR(Commander->Y2, 0.0, 1e-9);
    auto* Reopened = dynamic_cast<NoteWindow*>(Session.Find("About"));
    ASSERT_NE(Reopened, nullptr) << "a closed window opens again";
    EXPECT_NEAR(Reopened->X1, 0.1, 1e-9);
    EXPECT_EQ(Reopened->Note, "kept");
    // About was opened after the Commander, so it was on top when the state was saved and must
    // have the focus again.
    EXPECT_EQ(FocusedName(), "About") << "the top saved window comes last";
    EXPECT_TRUE(Session.IsOpen("Terminal")) << "a window the file does not name stays";
    fs::remove_all(Template);
}

// A window hidden by its toggle is saved as not open: the next start leaves it hidden, and the
// toggle shows it where the user left it, at that size, with its own keys.
TEST_F(actions, a_window_hidden_by_its_toggle_stays_hidden_after_a_restart_and_its_toggle_shows_it_where_it_was)
{
    const tarvik_test::TempDir Dir{"tarvik-toggled"};
    const std::string File = Dir / "window-state.json";
    struct Toggled
    {
        const char* Action;
        const char* Window;
        double X1, Y1, X2, Y2;
    };
    // The two windows have different corners, so a mix-up of their saved places would show in the
    // checks.
    const Toggled Terminal{"ToggleDropDownTerminal", "Terminal", -0.9, 0.8, -0.1, 0.1};
    const Toggled Console{"ToggleDeveloperConsole", "Debug Console", 0.05, 0.7, 0.85, -0.6};
    const struct
    {
        const char* Label;
        // Both lists point at the two constants above, so entries can be compared by address.
        std::vector<const Toggled*> Presses;
        std::vector<const Toggled*> Hidden;
    } Cases[] = {
        // Each press of a shown window hides it: the one shown last has the focus.
        {"both shown, hidden, shown and hidden again",
         {&Terminal, &Console, &Console, &Terminal, &Terminal, &Console, &Console, &Terminal},
         {&Terminal, &Console}},
        {"the Terminal shown, the Debug Console hidden", {&Terminal, &Console, &Console}, {&Console}},
        {"the Debug Console shown, the Terminal hidden", {&Console, &Terminal, &Terminal}, {&Terminal}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        const auto IsHidden = [&](const Toggled* Which) {
            return std::find(Case.Hidden.begin(), Case.Hidden.end(), Which) != Case.Hidden.end();
        };
        // All cases share one App and one file path, so windows and state left by the previous
        // case are removed first.
        App.DestroyAllWindows();
        fs::remove(File);
        {
            // This block plays the first run of the program. Its session and actions end with the
            // block, before the second run builds its own on the same App.
            DesktopSession First(App, Registry);
            DesktopActions Keys(App, First, Registry);
            First.Start("", {}, "About");
            // In the first case the eight presses show Terminal, show Debug Console, hide Debug
            // Console and hide Terminal, then do the same again, so both end hidden after two full
            // rounds.
            for (const Toggled* Which : Case.Presses) {
                // Read before the press, because the press itself opens the window. Place and note
                // are given only to a new window, so later presses have to preserve them.
                const bool bNew = !First.IsOpen(Which->Window);
                ASSERT_TRUE(Keys.Run(Which->Action));
                if (auto* Window = dynamic_cast<NoteWindow*>(First.Find(Which->Window)); Window && bNew) {
                    // Moved and sized by the user, with something of its own to keep.
                    Window->SetGeometry(Which->X1, Which->Y1, Which->X2, Which->Y2);
                    Window->Note = Which->Window;
                }
            }
            ASSERT_TRUE(First.SaveTo(File, nullptr));
        }
        WindowStateLoadResult Loaded = LoadWindowStateFile(File);
        ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
        for (const Toggled* Which : {&Terminal, &Console}) {
            // The file keeps two lists: shown windows must be in Windows, hidden ones in Closed.
            const std::vector<SavedWindow>& List = IsHidden(Which) ? Loaded.Closed : Loaded.Windows;
            const bool bListed = std::any_of(List.begin(), List.end(), [&](const SavedWindow& Entry) {
                // Compared without a tolerance: the coordinates must come through capture, file
                // and load unchanged.
                return Entry.Name == Which->Window && Entry.X1 == Which->X1 && Entry.Y2 == Which->Y2;
            });
            EXPECT_TRUE(bListed) << Which->Window << (IsHidden(Which) ? " not saved closed" : " not saved open") << "\n"
                                 << tarvik_test::ReadFile(File);
        }

        App.DestroyAllWindows();
        DesktopSession Next(App, Registry);
        DesktopActions Keys(App, Next, Registry);
        // Start takes a single list, so the closed entries are appended after the open ones. The
        // loop below checks that they do not come up visible.
        Loaded.Windows.insert(Loaded.Windows.end(), Loaded.Closed.begin(), Loaded.Closed.end());
        Next.Start("", Loaded.Windows, "About");
        EXPECT_TRUE(Next.IsOpen("About"));
        for (const Toggled* Which : {&Terminal, &Console}) {
            const GLWindow* Window = Next.Find(Which->Window);
            // A missing window and a hidden one both count as not visible here, so the test does
            // not fix whether a hidden window is already built at the start.
            EXPECT_EQ(Window && Window->bVisible, !IsHidden(Which)) << Which->Window << " after the restart";
        }
        for (const Toggled* Which : Case.Hidden) {
            ASSERT_TRUE(Keys.Run(Which->Action));
            auto* Window = dynamic_cast<NoteWindow*>(Next.Find(Which->Window));
            ASSERT_NE(Window, nullptr) << Which->Window << ": the toggle shows it";
            EXPECT_TRUE(Window->bVisible);
            // Showing it must also bring the focus, as About was opened by the restart as well.
            EXPECT_EQ(App.GetFocusedWindow(), Window);
            EXPECT_NEAR(Window->X1, Which->X1, 1e-9) << Which->Window;
            EXPECT_NEAR(Window->Y1, Which->Y1, 1e-9) << Which->Window;
            EXPECT_NEAR(Window->X2, Which->X2, 1e-9) << Which->Window;
            EXPECT_NEAR(Window->Y2, Which->Y2, 1e-9) << Which->Window;
            EXPECT_EQ(Window->Note, Which->Window);
        }
    }
}

TEST_F(actions, status_bar_hides_and_shows)
{
    ASSERT_TRUE(App.bGlobalStatusBarVisible);
    Actions.Run("ToggleDesktopStatusBar");
    EXPECT_FALSE(App.bGlobalStatusBarVisible);
    // The reported height must drop to exactly zero as well, not just the visibility flag.
    EXPECT_EQ(App.GetGlobalStatusBarRenderedHeightPx(), 0.0);
    Actions.Run("ToggleDesktopStatusBar");
    EXPECT_TRUE(App.bGlobalStatusBarVisible);
}

TEST_F(actions, window_menu_lists_the_registry_and_opens_the_pick)
{
    Session.Open("About");
    ASSERT_TRUE(Actions.Run("ToggleStartMenu"));
    ASSERT_TRUE(Actions.IsWindowMenuOpen());
    EXPECT_EQ(Actions.WindowMenuLabels(), Registry.Names());
    // The menu is not a session window and is not saved.
    for (const SavedWindow& Saved : Session.Capture())
        EXPECT_EQ(Saved.Name, "About");

    Actions.Run("ToggleStartMenu");
    EXPECT_FALSE(Actions.IsWindowMenuOpen());
    // Closing removes the menu's window from the desktop altogether; it is not merely hidden.
    EXPECT_EQ(App.GetWindow(DesktopActions::kMenuWindowId), nullptr);

    Actions.OpenWindowMenu();
    // The index counts from zero in registration order: About 0, Commander 1, Terminal 2, Debug
    // Console 3.
    Actions.PickWindowMenuItem(3);
    EXPECT_FALSE(Actions.IsWindowMenuOpen());
    EXPECT_EQ(FocusedName(), "Debug Console");
}

TEST_F(actions, actions_the_desktop_leaves_alone_log_once)
{
    for (const std::string& Id : DesktopActions::UnboundActions()) {
        SCOPED_TRACE(Id);
        EXPECT_FALSE(Actions.Run(Id));
        EXPECT_FALSE(Actions.Run(Id));
        // Two refused runs leave one line. The quotes around the id keep an id that is part of a
        // longer one from matching that one's line.
        EXPECT_EQ(LogLinesWith("'" + Id + "' does nothing"), 1);
    }
    EXPECT_TRUE(App.GetStackingOrder().empty());
}

// A window that counts the key presses it gets.
class KeyCounter : public NoteWindow
{
public:
    // Returning true reports the key as handled. The key codes are stored in order, so a test can
    // check which keys arrived and not just how many.
    bool HandleGlobalKey(int KeySym, bool, bool, bool) override
    {
        Keys.push_back(KeySym);
        return true;
    }
    std::vector<int> Keys;
};

TEST_F(actions, keys_bound_to_desktop_actions_do_not_reach_the_focused_window)
{
    namespace sc = sdl_compat;
    char Template[] = "/tmp/tarvik_keys_XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    // The input manager is shared by the process, so whatever an earlier test left in it is
    // dropped before Init.
    Input::GetManager().Shutdown();
    // The new directory holds no such file, so the bindings used below are the ones Init provides
    // by itself.
    ASSERT_TRUE(Input::Init(std::string(Template) + "/keybindings.json"));
    sc::SDL_SetModState(sc::SDL_KMOD_NONE);
    Registry.Register<KeyCounter>("Counter");
    auto* Counter = dynamic_cast<KeyCounter*>(Session.Open("Counter"));
    ASSERT_NE(Counter, nullptr);

    App.OnInputBeginFrame = [this] {
        Input::BeginFrame();
        Actions.BeginFrame();
    };
    // Events with no SDL3 counterpart are skipped; the others feed the input manager.
    App.OnInputKeyboardEvent = [](const sc::DesktopEvent& Event) {
        sc::SDL_Event Converted{};
        if (sc::ToSDL3Event(Event, Converted))
            Input::HandleKeyboardEvent(Converted.key);
    };
    // The return value tells the desktop whether the key was used up; a used key must not go on to
    // the focused window.
    App.OnDesktopKey = [this](const sc::DesktopEvent& Event) { return Actions.HandleKey(Event); };
    // Sends the press and the release in separate frames. Up is a copy of Down, so both carry the
    // same code and modifiers.
    auto Press = [this](sc::SDL_Keycode Code, sc::SDL_Keymod Mods) {
        sc::DesktopEvent Down;
        Down.Kind = sc::DesktopEventKind::KeyDown;
        Down.Key.Code = Code;
        Down.Key.Mods = Mods;
        sc::DesktopEvent Up = Down;
        Up.Kind = sc::DesktopEventKind::KeyUp;
        App.Frame({Down});
        App.Frame({Up});
    };

    // Ctrl+` shows the terminal, and again (focused) hides it; the counter sees neither.
    Press(sc::SDLK_GRAVE, sc::SDL_KMOD_LCTRL);
    EXPECT_TRUE(Shown("Terminal"));
    EXPECT_EQ(FocusedName(), "Terminal");
    Press(sc::SDLK_GRAVE, sc::SDL_KMOD_LCTRL);
    EXPECT_FALSE(Shown("Terminal"));
    EXPECT_EQ(FocusedName(), "Counter");
    EXPECT_TRUE(Counter->Keys.empty());

    // A plain key, and one bound to an action the desktop leaves alone, reach the window.
    Press(sc::SDLK_A, sc::SDL_KMOD_NONE);
    Press(sc::SDLK_L, sc::SDL_KMOD_LGUI);
    // Two entries for four events: only the key-down events are expected at the window.
    EXPECT_EQ(Counter->Keys, (std::vector<int>{int(sc::SDLK_A), int(sc::SDLK_L)}));

    // The hooks call into Input and Actions, so they are removed before the input manager shuts
    // down.
    App.OnInputBeginFrame = nullptr;
    App.OnInputKeyboardEvent = nullptr;
    App.OnDesktopKey = nullptr;
    Input::GetManager().Shutdown();
    fs::remove_all(Template);
}

} // namespace
