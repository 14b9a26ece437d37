// The keybind editor as a person meets it: tarvik_desktop opens it over a sandboxed HOME on a
// private Xvfb, placed through its window-state entry; the same window opened in-process by the
// window probe on the same drawable size tells where the first row's cells and the Save button
// are. A click on the Primary cell, Shift+A and Save store "a" with Shift; a click on the
// Secondary cell, one wheel step up (K keeps the zoom action's wheel too) and Save store the
// wheel.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "core/core.h"
#include "desktop_run.h"
#include "services/input_actions.h"
#include "temp_dir.h"
#include "tools/keybind_editor_window.h"
#include "widgets/glbutton.h"
#include "widgets/gltable.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;
using tarvik_test::TempDir;

constexpr int kWidth = 1400, kHeight = 900;
constexpr double kX1 = -0.8, kY1 = 0.8, kX2 = 0.8, kY2 = -0.8;

struct Point
{
    int X = 0, Y = 0;
};

Point ToPixels(double X, double Y)
{
    return {int(std::lround((X + 1.0) * 0.5 * kWidth)), int(std::lround((1.0 - Y) * 0.5 * kHeight))};
}

// Where the desktop draws the editor's first-row cells and its Save button.
struct Layout
{
    Point Primary, Secondary, Save;
    bool bOk = false;
};

Layout MeasureLayout()
{
    Layout Out;
    tarvik_test::WindowProbe Probe(kWidth, kHeight);
    auto* Window = dynamic_cast<KeybindEditorWindow*>(Probe.Open(KeybindEditorWindow::kRegistryName));
    if (!Probe.Ok() || !Window)
        return Out;
    Window->SetGeometry(kX1, kY1, kX2, kY2);
    Probe.Draw();
    auto* Table = dynamic_cast<GLTable*>(Window->GetChild(KeybindEditorWindow::kBaseChildID + 2));
    auto* Save = dynamic_cast<GLButton*>(Window->GetChild(KeybindEditorWindow::kBaseChildID + 11));
    double A = 0, B = 0, C = 0, D = 0;
    if (Table && Save && Table->GetCellRect(0, 2, A, B, C, D)) {
        Out.Primary = ToPixels(0.5 * (A + C), 0.5 * (B + D));
        Table->GetCellRect(0, 3, A, B, C, D);
        Out.Secondary = ToPixels(0.5 * (A + C), 0.5 * (B + D));
        Out.Save = ToPixels(0.5 * (Save->LX1 + Save->LX2), 0.5 * (Save->LY1 + Save->LY2));
        Out.bOk = true;
    }
    return Out;
}

class e2e : public tarvik_test::DesktopTest
{
protected:
    e2e() : DesktopTest("keybind-e2e") {}
    std::unique_ptr<DesktopRun> Start() const { return StartDesktop(tarvik_test::WindowsArgs("Keybinds", kWidth, kHeight)); }
    nlohmann::json Binding(int Slot) const
    {
        const nlohmann::json File =
            nlohmann::json::parse(ReadFile(Dir / "runtime/state/keybindings.json"), nullptr, false);
        if (File.is_discarded() || !File.contains("actions") || !File["actions"].contains("CameraForward"))
            return nullptr;
        const nlohmann::json& List = File["actions"]["CameraForward"];
        return List.is_array() && int(List.size()) > Slot ? List[size_t(Slot)] : nlohmann::json();
    }
    bool WaitForBinding(int Slot, const std::string& Device, int Code, bool bShift)
    {
        const auto End = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < End) {
            const nlohmann::json B = Binding(Slot);
            if (B.is_object() && B.value("device", "") == Device && B.value("code", 0) == Code &&
                B.value("shift", !bShift) == bShift)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // Runs Steps until the key-binding file shows the binding; a loaded machine may merge
    // input events into one frame, so a lost step is tried again (Escape ends a capture
    // left open).
    bool Until(const std::function<void()>& Steps, int Slot, const std::string& Device, int Code, bool bShift)
    {
        for (int Attempt = 0; Attempt < 3; ++Attempt) {
            Steps();
            if (WaitForBinding(Slot, Device, Code, bShift))
                return true;
            RunShell("xdotool key Escape sleep 0.5");
        }
        return false;
    }
};

TEST_F(e2e, ClickingACellAndPressingAKeyRebindsAndSaves)
{
    {
        auto First = Start();
        ASSERT_TRUE(First->WaitFor("first frame after")) << ReadFile(Output);
        ASSERT_EQ(First->Stop(), 0) << ReadFile(Output);
    }
    std::string Error;
    ASSERT_TRUE(tarvik_test::PlaceSessionWindow(Dir / "runtime/state", "Keybinds", kX1, kY1, kX2, kY2, Error)) << Error;

    const Layout Where = MeasureLayout();
    ASSERT_TRUE(Where.bOk);

    auto Desktop = Start();
    const tarvik_test::DesktopWindow Window(Desktop->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    ASSERT_TRUE(Window.Xdotool("sleep 0.5"));

    EXPECT_TRUE(Until(
        [&] {
            Window.Click(Where.Primary.X, Where.Primary.Y);
            RunShell("xdotool keydown shift sleep 0.5 key a sleep 0.5 keyup shift sleep 0.8");
            Window.Click(Where.Save.X, Where.Save.Y);
        },
        0, "keyboard", 'a', true))
        << Binding(0).dump();

    EXPECT_TRUE(Until(
        [&] {
            Window.Click(Where.Secondary.X, Where.Secondary.Y);
            // One wheel step up; the zoom action holds the wheel too: K keeps it on both.
            RunShell("xdotool click 4 sleep 0.8 key k sleep 0.8");
            Window.Click(Where.Save.X, Where.Save.Y);
        },
        1, "mouse_wheel", 1, false))
        << Binding(1).dump();

    Window.MoveTo(5, 5);
    std::this_thread::sleep_for(600ms);
    const auto Shot = Window.TryShot("keybinds");
    ASSERT_TRUE(Shot);
    Window.KeepPng("keybinds", "keybind-editor");
    EXPECT_GT(tarvik_test::DistinctColours(*Shot), 16u);
    EXPECT_EQ(Desktop->Stop(), 0) << ReadFile(Output);
}

} // namespace
