// The Commander's F7 prompt over a long path, as a person meets it: tarvik_desktop --windows
// Commander on a private 1280 x 800 Xvfb, the left pane in a folder twelve levels deep. F7
// fills the prompt with the folder's path and "new-directory"; Left until the text scrolls
// leaves the caret at the left edge of the field, and the three characters right of it are
// drawn as themselves, not under the "..." that marks the hidden head.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../widgets/textinput/textinput_access.h"
#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "desktop_run.h"
#include "platform/sdl_compat_keys.h"
#include "temp_dir.h"
#include "ui/glutf8.h"
#include "widgets/gltextinput.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Image = tarvik_test::RgbImage;

constexpr int kPromptScreenW = 1280, kPromptScreenH = 800;

// Where the prompt's field draws the cells around its caret once Left has scrolled it, and
// how many presses that took, measured in process on the same screen with the same text.
struct PromptCells
{
    bool bOk = false;
    int LeftPresses = 0;
    tarvik_test::PixelBox Field;
    // Pixel columns of the three cells right of the caret: [Left, Right).
    std::vector<std::pair<double, double>> Cells;
};

PromptCells MeasurePrompt(const std::string& Text)
{
    PromptCells Out;
    tarvik_test::WindowProbe Probe(kPromptScreenW, kPromptScreenH);
    auto* Window = dynamic_cast<CommanderWindow*>(Probe.Open(CommanderWindow::kRegistryName));
    DIVazaduvudPanel* Panel = Window ? Window->GetPanel() : nullptr;
    if (!Probe.Ok() || !Panel)
        return Out;
    Probe.Settle();
    Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_F7)});
    Probe.Draw();
    GLTextInput* Input = Panel->pPromptInput;
    if (!Input || !Input->bVisible || !Input->bHasFocus)
        return Out;
    // The prompt as F7 opens it over the deep folder: the path, its new name selected.
    Input->SetText(Text, false);
    Input->SelectRange(int(Text.size() - std::string("new-directory").size()), int(Text.size()));
    Probe.Draw();
    const double Before = GLTextInputAccess::Scroll(*Input);
    while (std::fabs(GLTextInputAccess::Scroll(*Input) - Before) < 1e-9 && Out.LeftPresses < 600) {
        Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_LEFT)});
        Probe.Draw();
        ++Out.LeftPresses;
    }
    Out.Field = tarvik_test::ChildPixels(*Input, kPromptScreenW, kPromptScreenH);
    const double Adv = GLTextInputAccess::Advance(*Input);
    const double TextX = Input->LX1 + 2.0 * Input->PaddingPx / kPromptScreenW;
    const int Caret = GLUtf8::DisplayWidth(Input->Text, 0, Input->CursorPos);
    const auto Px = [&](double Column) {
        return (TextX + (Column - GLTextInputAccess::Scroll(*Input)) * Adv + 1.0) * kPromptScreenW / 2.0;
    };
    for (int Cell = 0; Cell < 3; ++Cell)
        Out.Cells.emplace_back(Px(Caret + Cell) + 1.5, Px(Caret + Cell + 1) - 1.5);
    Out.bOk = Out.LeftPresses < 600 && GLTextInputAccess::Scroll(*Input) > 0.0;
    return Out;
}

// Rows of the field holding the text's ink between two pixel columns: a letter or a slash
// spans many, the dots of "..." two or three.
int InkRows(const Image& Shot, const tarvik_test::PixelBox& Field, double Left, double Right)
{
    // The field's own fill, from its left inset at mid-height.
    const auto At = [&](int X, int Y) { return &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3]; };
    const unsigned char* Back = At(Field.Left + 4, Field.Top + 4);
    std::set<int> Rows;
    for (int Y = Field.Top + 3; Y < Field.Bottom - 3; ++Y)
        for (int X = int(std::ceil(Left)); X < int(std::floor(Right)); ++X) {
            const unsigned char* P = At(X, Y);
            if (std::abs(P[0] - Back[0]) + std::abs(P[1] - Back[1]) + std::abs(P[2] - Back[2]) > 160)
                Rows.insert(Y);
        }
    return int(Rows.size());
}

class commander_prompt : public tarvik_test::DesktopTest
{
protected:
    commander_prompt() : DesktopTest("commander-prompt") {}
};

TEST_F(commander_prompt, TheCharactersRightOfTheCaretShowOnceTheLineScrolls)
{
    fs::path Deep = fs::path(Dir.Path()) / "deep";
    for (const char* Level : {"alphabet", "brackets", "chestnut", "dandelion", "elephants", "foxgloves",
                              "HHHHHHHHHHHHHHHHHHHH", "iiiiiiiiiiii", "juniperus", "kingfisher", "lavender", "meadows"})
        Deep /= Level;
    fs::create_directories(Deep);
    const std::string Text = fs::canonical(Deep).string() + "/new-directory";
    const PromptCells Cells = MeasurePrompt(Text);
    ASSERT_TRUE(Cells.bOk) << "the prompt was not measured";

    const auto Run = StartDesktop(
        tarvik_test::WindowsArgs("Commander", kPromptScreenW, kPromptScreenH, {"--project-root", Deep.string()}));
    const tarvik_test::DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << Run->Output();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(Window.Xdotool("sleep 0.4 key --clearmodifiers F7 sleep 0.4"));
    ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 40 --repeat " + std::to_string(Cells.LeftPresses) +
                               " Left sleep 0.4"));
    const auto Shown = [&](const Image& Shot) {
        return std::all_of(Cells.Cells.begin(), Cells.Cells.end(), [&](const auto& Cell) {
            return InkRows(Shot, Cells.Field, Cell.first, Cell.second) >= 6;
        });
    };
    const std::optional<Image> Shot = Window.ShotUntil("prompt", Shown, 10s);
    ASSERT_TRUE(Shot);
    Window.KeepPng("prompt", "commander_prompt_scrolled");
    for (size_t Index = 0; Index < Cells.Cells.size(); ++Index)
        EXPECT_GE(InkRows(*Shot, Cells.Field, Cells.Cells[Index].first, Cells.Cells[Index].second), 6)
            << "cell " << Index + 1 << " right of the caret shows no character";
    EXPECT_EQ(Run->Stop(), 0);
}

} // namespace
