#pragma once
// The layout audit's table of window states: besides "opened" and "maximized", which every
// registered window has, a window lists the tabs, pages, modes and dialogs it can show, each
// with filled content, as rows. A row's Enter brings the window, opened and settled at its
// default place, into the state (filling it first where the state needs content); the audit
// then settles, checks the frame at every screen size and saves it at 1280 x 800 as
// build/test-artifacts/layout-<window>-<state>.png. Rows live in files of their own
// (states_<window>_gl_test.cpp or long_content_<window>_gl_test.cpp) and add themselves at
// start-up:
//
//   const bool kAdded = layout_test::AddState("cd_ripper", "settings", [](WindowProbe& Probe, GLWindow& Window) {
//       FillRipper(Probe, Window);
//       static_cast<AudioCDRipperWindow&>(Window).SelectTab(...);
//   });
//
// A state's name is lower case words joined by "-"; "long" is the window's long content
// (long_content.h). A filled state's maximised twin is "<state>-maximized": the same Enter,
// then the window maximised (AddStateAndMaximized).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/glwindow.h"
#include "window_probe.h"

namespace layout_test {

using Filler = std::function<void(tarvik_test::WindowProbe& Probe, GLWindow& Window)>;
// The window a state shows when it is not the registered window itself (a dialog in a
// window of its own): the audit draws it alone.
using FrontWindow = std::function<GLWindow*(tarvik_test::WindowProbe& Probe, GLWindow& Window)>;

struct WindowState
{
    std::string Window; // the registry's name
    std::string State;
    Filler Enter;
    // Frames run after Enter before the audit.
    int SettleMs = 600;
    FrontWindow Front;
};

// A window state listed as not yet legible (windows_gl_test.cpp's table) at this screen width:
// its audit problems are printed, not failed.
bool IsNotYetLegible(const std::string& Window, const std::string& State, int Width);

inline std::vector<WindowState>& StateRows()
{
    static std::vector<WindowState> Rows;
    return Rows;
}

inline bool AddState(const std::string& Window, const std::string& State, Filler Enter, int SettleMs = 600)
{
    StateRows().push_back(WindowState{Window, State, std::move(Enter), SettleMs, {}});
    return true;
}

// The window maximised to the screen, as its title bar's button does.
inline void Maximize(GLWindow& Window)
{
    Window.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
}

// The window as narrow as it allows, its left edge and height kept.
inline void Narrowest(GLWindow& Window)
{
    Window.SetGeometry(Window.X1, Window.Y1, Window.X1 + Window.GetMinWidthNDC(), Window.Y2);
}

// Enter, then the window maximised.
inline Filler ThenMaximized(Filler Enter)
{
    return [Enter = std::move(Enter)](tarvik_test::WindowProbe& Probe, GLWindow& Window) {
        Enter(Probe, Window);
        Maximize(Window);
    };
}

// A filled state at the window's default size and its twin "<State>-maximized".
inline bool AddStateAndMaximized(const std::string& Window, const std::string& State, Filler Enter,
                                 int SettleMs = 600)
{
    AddState(Window, State, Enter, SettleMs);
    return AddState(Window, State + "-maximized", ThenMaximized(std::move(Enter)), SettleMs);
}

// A state shown in a window of its own (Front finds it once Enter has run).
inline bool AddDialogState(const std::string& Window, const std::string& State, Filler Enter, FrontWindow Front)
{
    StateRows().push_back(WindowState{Window, State, std::move(Enter), 600, std::move(Front)});
    return true;
}

// A dialog state and its twin "<State>-maximized", the dialog maximised once Enter has run.
inline bool AddDialogStateAndMaximized(const std::string& Window, const std::string& State, Filler Enter,
                                       FrontWindow Front)
{
    AddDialogState(Window, State, Enter, Front);
    return AddDialogState(
        Window, State + "-maximized",
        [Enter, Front](tarvik_test::WindowProbe& Probe, GLWindow& Shown) {
            Enter(Probe, Shown);
            if (GLWindow* Dialog = Front(Probe, Shown))
                Maximize(*Dialog);
        },
        Front);
}

// What a state's frames still need after its Enter returned (a peer, a fake machine, a PATH of
// stand-ins), dropped when its test ends: after the probe and its windows' workers are gone,
// and before the next state, which would otherwise run on it. The last held goes first.
class StateHolds : public testing::EmptyTestEventListener
{
public:
    template <class T>
    static T& Hold(std::unique_ptr<T> Held)
    {
        T& Kept = *Held;
        Get().Held.push_back(std::shared_ptr<T>(std::move(Held)));
        return Kept;
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        while (!Held.empty())
            Held.pop_back();
    }

private:
    static StateHolds& Get()
    {
        static StateHolds* Keeper = [] {
            auto* Made = new StateHolds;
            testing::UnitTest::GetInstance()->listeners().Append(Made); // owned by the list
            return Made;
        }();
        return *Keeper;
    }
    std::vector<std::shared_ptr<void>> Held;
};

// Held until the running test ends (StateHolds).
template <class T>
T& HoldUntilTestEnds(std::unique_ptr<T> Held)
{
    return StateHolds::Hold(std::move(Held));
}

} // namespace layout_test
