// Long content of the terminal and the debug console: 400 lines longer than any window is
// wide, in colours and with wide characters; 400 log entries of every severity.
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "long_content.h"
#include "tools/debug_console_window.h"
#include "tools/glterminalwindow.h"
#include "widgets/gltogglebutton.h"

namespace {

std::string LongLine(int Index)
{
    std::string Line = "line " + std::to_string(Index) + " ";
    while (Line.size() < 240)
        Line += "/very/long/path/segment-" + std::to_string(Line.size());
    return Line;
}

const bool kTerminalFillerAdded = layout_test::AddLongContent(
    "Terminal", [](tarvik_test::WindowProbe&, GLWindow& Window) {
        auto* Terminal = dynamic_cast<GLTerminalWindow*>(&Window);
        ASSERT_NE(Terminal, nullptr);
        ASSERT_NE(Terminal->GetView(), nullptr);
        std::string Bytes;
        for (int Index = 0; Index < 400; ++Index) {
            const char* Attributes[] = {"\x1b[0m", "\x1b[1;31m", "\x1b[4;32m", "\x1b[7m", "\x1b[38;5;208m"};
            Bytes += Attributes[Index % 5] + LongLine(Index) + (Index % 7 == 0 ? " \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x98\x80" : "") +
                     "\x1b[0m\r\n";
        }
        Terminal->GetView()->ProcessBytes(Bytes.data(), Bytes.size());
    });

void FillConsole(tarvik_test::WindowProbe&, GLWindow&)
{
    const LogLevel Levels[] = {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error};
    for (int Index = 0; Index < 400; ++Index)
        Log::Get().Write(Levels[Index % 4], Index % 3 ? "layout.filler.with-a-long-category-name" : "layout",
                         LongLine(Index));
}

const bool kConsoleFillerAdded = layout_test::AddLongContent("Debug Console", FillConsole);

// The same log with word wrap on: every message on as many rows as it takes; windowed and
// maximized.
const bool kConsoleWrappedState = layout_test::AddStateAndMaximized(
    "Debug Console", "long-wrapped", [](tarvik_test::WindowProbe& Probe, GLWindow& Window) {
        FillConsole(Probe, Window);
        auto* Wrap = dynamic_cast<GLToggleButton*>(Window.GetChild(DebugConsoleWindow::kBaseChildID + 11));
        ASSERT_NE(Wrap, nullptr);
        Wrap->SetChecked(true, true);
    });

} // namespace
