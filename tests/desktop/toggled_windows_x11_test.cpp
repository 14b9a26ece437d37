// A window hidden with its key stays hidden across a restart, as a person meets it:
// tarvik_desktop started plainly on a private Xvfb, the Debug Console (Alt+`) and the
// drop-down Terminal (Ctrl+`) shown and hidden with their keys, the desktop quit by Super+F10,
// SIGTERM or SIGINT and started again. A window hidden at the quit is saved as not open and
// is not on the screen after the restart; its key shows it again where it stood, at its size.
// The screen is compared with the first run's start, where only About stood.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::DesktopWindow;
using tarvik_test::PixelBox;
using tarvik_test::RgbImage;

constexpr int kToggledW = 1600, kToggledH = 1080;

// A toggled window, the key that toggles it and where the first run's state file keeps it:
// apart from About (top left), from each other, the top panel and the global status bar by
// more than their borders, and no smaller than the window allows.
struct ToggledWindow
{
    const char* Name;
    const char* Key;
    double X1, Y1, X2, Y2;
    PixelBox Box() const { return tarvik_test::NdcToPixels(X1, Y1, X2, Y2, kToggledW, kToggledH); }
};

const ToggledWindow kToggledConsole{"Debug Console", "alt+grave", -0.1, 0.85, 0.95, -0.1};
const ToggledWindow kToggledTerminal{"Terminal", "ctrl+grave", -0.95, 0.1, -0.25, -0.55};

PixelBox Grown(const PixelBox& Box, int By)
{
    return {Box.Left - By, Box.Top - By, Box.Right + By, Box.Bottom + By};
}

int AreaOf(const PixelBox& Box)
{
    return (Box.Right - Box.Left) * (Box.Bottom - Box.Top);
}

// The window's border is drawn centred on its edges: strips just inside them take its colour
// when it stands there, a band further out stays as it was. Each side, as (inside, outside).
std::vector<std::pair<PixelBox, PixelBox>> EdgeBands(const PixelBox& Box)
{
    constexpr int In = 5, Gap = 18, Out = 40;
    const int L = Box.Left, T = Box.Top, R = Box.Right, B = Box.Bottom;
    return {{{L + 20, T, R - 20, T + In}, {L, T - Out, R, T - Gap}},
            {{L + 20, B - In, R - 20, B}, {L, B + Gap, R, B + Out}},
            {{L, T + 20, L + In, B - 20}, {L - Out, T, L - Gap, B}},
            {{R - In, T + 20, R, B - 20}, {R + Gap, T, R + Out, B}}};
}

class toggled_windows : public tarvik_test::DesktopTest
{
protected:
    toggled_windows() : DesktopTest("toggled-windows") {}

    std::string StateFile() const { return Dir / "runtime/state/window-state.json"; }
    // A plain start: no window list, the default session's state file.
    std::unique_ptr<DesktopRun> Start()
    {
        return std::make_unique<DesktopRun>(
            tarvik_test::BuildPath("desktop"), Dir / ("run-" + std::to_string(++Runs) + ".out"),
            std::vector<std::string>{"--window-size", std::to_string(kToggledW) + "x" + std::to_string(kToggledH)});
    }
    // About on the left, the toggled windows kept closed where they are to open.
    void Seed() const
    {
        SavedWindow About;
        About.Name = "About";
        About.X1 = -0.95, About.Y1 = 0.85, About.X2 = -0.5, About.Y2 = 0.3;
        std::vector<SavedWindow> Entries{About};
        for (const ToggledWindow* Which : {&kToggledConsole, &kToggledTerminal}) {
            SavedWindow Entry;
            Entry.Name = Which->Name;
            Entry.X1 = Which->X1, Entry.Y1 = Which->Y1, Entry.X2 = Which->X2, Entry.Y2 = Which->Y2;
            Entry.bOpen = false;
            Entries.push_back(Entry);
        }
        ASSERT_TRUE(SaveWindowStateFile(StateFile(), Entries));
    }

    // The pointer on the global status bar's right end, where no window reacts to it. The
    // display keeps the pointer across runs, and a move waits to see it move: a step aside first.
    static bool Park(const DesktopWindow& Window)
    {
        return Window.MoveTo(kToggledW - 16, kToggledH - 4) && Window.MoveTo(kToggledW - 8, kToggledH - 4);
    }

    static RgbImage Settled(const DesktopWindow& Window, const std::string& Name, const PixelBox& Where)
    {
        return Window.ShotOnceStill(Name, Where);
    }

    // Presses the window's key and waits for the desktop to say it showed or hid it.
    static void Toggle(const DesktopRun& Run, const DesktopWindow& Window, const ToggledWindow& Which, bool bShow)
    {
        const std::string Said = std::string("'") + Which.Name + (bShow ? "' shown" : "' hidden");
        const size_t Before = Run.CountInOutput(Said);
        ASSERT_TRUE(Window.Key(Which.Key)) << Which.Key;
        ASSERT_TRUE(Run.WaitForMore(Said, Before, 20s)) << Which.Key << " did not give " << Said << "\n"
                                                        << Run.Output();
    }

    // Ends the run: Super+F10 when Signal is 0, else the signal.
    static void Quit(DesktopRun& Run, const DesktopWindow& Window, int Signal)
    {
        if (Signal == 0) {
            ASSERT_TRUE(Window.Key("super+F10"));
            ASSERT_TRUE(Run.WaitFor("tarvik_desktop: stopped after", 20s)) << Run.Output();
        }
        EXPECT_EQ(Run.Stop(Signal == 0 ? SIGTERM : Signal), 0) << Run.Output();
    }

    // The saved file's entries by name, each with whether it stood in the open list.
    std::map<std::string, std::pair<SavedWindow, bool>> Saved() const
    {
        std::vector<SavedWindow> Windows, Closed;
        std::string Error;
        EXPECT_TRUE(ParseWindowState(tarvik_test::ReadFile(StateFile()), Windows, nullptr, &Error, &Closed)) << Error;
        std::map<std::string, std::pair<SavedWindow, bool>> Out;
        for (const SavedWindow& Entry : Windows)
            Out.emplace(Entry.Name, std::make_pair(Entry, true));
        for (const SavedWindow& Entry : Closed)
            Out.emplace(Entry.Name, std::make_pair(Entry, false));
        return Out;
    }
    // The file holds Which open or not, at its place and size.
    void ExpectSaved(const ToggledWindow& Which, bool bWantOpen, const std::string& When) const
    {
        const auto All = Saved();
        const auto It = All.find(Which.Name);
        ASSERT_NE(It, All.end()) << When << ": " << Which.Name << " not saved\n" << tarvik_test::ReadFile(StateFile());
        const auto& [Entry, bOpen] = It->second;
        EXPECT_EQ(bOpen, bWantOpen) << When << ": " << Which.Name << "\n" << tarvik_test::ReadFile(StateFile());
        EXPECT_NEAR(Entry.X1, Which.X1, 1e-9) << When << ": " << Which.Name;
        EXPECT_NEAR(Entry.Y1, Which.Y1, 1e-9) << When << ": " << Which.Name;
        EXPECT_NEAR(Entry.X2, Which.X2, 1e-9) << When << ": " << Which.Name;
        EXPECT_NEAR(Entry.Y2, Which.Y2, 1e-9) << When << ": " << Which.Name;
        const auto About = All.find("About");
        EXPECT_TRUE(About != All.end() && About->second.second) << When << ": About stays open";
    }

    // Nothing stands where Which would: the picture there is the first start's. False when
    // something does.
    static bool ExpectAbsent(const RgbImage& Reference, const RgbImage& Shot, const ToggledWindow& Which,
                             const std::string& When)
    {
        const int Changed = tarvik_test::ChangedPixels(Reference, Shot, Grown(Which.Box(), 14));
        EXPECT_EQ(Changed, 0) << When << ": " << Which.Name << " is on the screen";
        return Changed == 0;
    }
    // Which stands at its place at its size: its border just inside each edge differs from
    // Before, the band beyond it does not.
    static void ExpectStandsAt(const RgbImage& Before, const RgbImage& Shot, const ToggledWindow& Which,
                               const std::string& When)
    {
        for (const auto& [Inside, Outside] : EdgeBands(Which.Box())) {
            EXPECT_GT(tarvik_test::ChangedPixels(Before, Shot, Inside), AreaOf(Inside) * 3 / 4)
                << When << ": " << Which.Name << " has no edge at " << Inside.Left << "," << Inside.Top;
            EXPECT_EQ(tarvik_test::ChangedPixels(Before, Shot, Outside), 0)
                << When << ": " << Which.Name << " reaches past " << Outside.Left << "," << Outside.Top;
        }
    }

    int Runs = 0;
};

TEST_F(toggled_windows, AWindowHiddenByItsKeyStaysHiddenAfterARestartAndItsKeyShowsItWhereItWas)
{
    struct Press
    {
        const ToggledWindow* Which;
        bool bShow;
    };
    struct Case
    {
        const char* Label;
        std::vector<Press> Presses;
        int Signal; // 0: Super+F10
        std::vector<const ToggledWindow*> ShownAtQuit;
    };
    const ToggledWindow* C = &kToggledConsole;
    const ToggledWindow* T = &kToggledTerminal;
    const Case Cases[] = {
        {"both shown, hidden, shown and hidden again; Super+F10",
         {{C, true}, {T, true}, {T, false}, {C, false}, {T, true}, {C, true}, {C, false}, {T, false}},
         0,
         {}},
        // A press on a shown window that has no focus raises it.
        {"the Terminal shown, the Debug Console hidden; SIGTERM",
         {{C, true}, {T, true}, {C, true}, {C, false}},
         SIGTERM,
         {T}},
        {"the Debug Console shown, the Terminal hidden; SIGINT",
         {{T, true}, {C, true}, {T, true}, {T, false}},
         SIGINT,
         {C}},
    };
    const PixelBox All{0, 0, kToggledW, kToggledH};
    for (const Case& Item : Cases) {
        SCOPED_TRACE(Item.Label);
        const auto ShownAtQuit = [&](const ToggledWindow* Which) {
            return std::find(Item.ShownAtQuit.begin(), Item.ShownAtQuit.end(), Which) != Item.ShownAtQuit.end();
        };
        Seed();
        RgbImage Reference;
        {
            auto Run = Start();
            const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
            ASSERT_TRUE(Window.Ok()) << Run->Output();
            ASSERT_TRUE(Park(Window));
            Reference = Settled(Window, "reference", All);
            for (const Press& Step : Item.Presses)
                ASSERT_NO_FATAL_FAILURE(Toggle(*Run, Window, *Step.Which, Step.bShow));
            ASSERT_NO_FATAL_FAILURE(Quit(*Run, Window, Item.Signal));
        }
        for (const ToggledWindow* Which : {C, T})
            ExpectSaved(*Which, ShownAtQuit(Which), "saved at the quit");

        auto Run = Start();
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ASSERT_TRUE(Park(Window));
        std::vector<const ToggledWindow*> Hidden;
        for (const ToggledWindow* Which : {C, T})
            if (!ShownAtQuit(Which))
                Hidden.push_back(Which);
        // A shown Terminal's caret blinks: only where the hidden windows would stand is still.
        RgbImage Restarted = Settled(Window, "restarted", Hidden.size() == 2 ? All : Grown(Hidden[0]->Box(), 14));
        Window.KeepPng("restarted", "toggled_windows_restarted");
        if (Hidden.size() == 2) {
            EXPECT_EQ(tarvik_test::ChangedPixels(Reference, Restarted, All), 0)
                << "the screen is the first start's: only About, \"1 window\"";
        }
        bool bAbsent = true;
        for (const ToggledWindow* Which : Hidden)
            bAbsent = ExpectAbsent(Reference, Restarted, *Which, "after the restart") && bAbsent;
        for (const ToggledWindow* Which : Item.ShownAtQuit)
            ExpectStandsAt(Reference, Restarted, *Which, "shown at the quit, after the restart");
        // Its key would hide a window that came back.
        ASSERT_TRUE(bAbsent) << Run->Output();

        // The key shows each hidden window where it stood, at its size; pressed again it hides it.
        for (const ToggledWindow* Which : Hidden) {
            SCOPED_TRACE(Which->Name);
            const RgbImage Before = Restarted;
            ASSERT_NO_FATAL_FAILURE(Toggle(*Run, Window, *Which, true));
            Window.ShotOnceChanged("shown", Before, Which->Box(), AreaOf(Which->Box()) / 20);
            const PixelBox Title{Which->Box().Left, Which->Box().Top - 12, Which->Box().Right, Which->Box().Top + 24};
            const RgbImage Shown = Settled(Window, "shown", Title);
            Window.KeepPng("shown", std::string("toggled_windows_shown_") + (Which == C ? "console" : "terminal"));
            ExpectStandsAt(Before, Shown, *Which, "shown by its key after the restart");
            ASSERT_NO_FATAL_FAILURE(Toggle(*Run, Window, *Which, false));
            Restarted = Settled(Window, "hidden-again", Grown(Which->Box(), 14));
            ExpectAbsent(Reference, Restarted, *Which, "hidden again by its key");
        }
        // Shown once more for the quit: saved open where it stood.
        for (const ToggledWindow* Which : Hidden)
            ASSERT_NO_FATAL_FAILURE(Toggle(*Run, Window, *Which, true));
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
        for (const ToggledWindow* Which : {C, T})
            ExpectSaved(*Which, true, "shown at the second quit");
    }
}

} // namespace
