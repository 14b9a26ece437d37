#pragma once
// The debug console in a host application: the widget tests' core (recording renderer with
// the real text renderer on a headless GL context, the shell's application object), a fresh
// runtime folder per test, the process-wide Log emptied, and a console window initialised.
// DebugConsoleAccess reaches the window's private state; GlyphRuns reads the drawn texts back
// from the glyph quads of the ASCII atlas.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "temp_dir.h"
#include "text/ttf.h"
#include "tools/debug_console_window.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

#define CONSOLE_FIELD(Name)                                                                                            \
    static auto& Name(DebugConsoleWindow& W) { return W.Name; }

struct DebugConsoleAccess
{
    CONSOLE_FIELD(pSearch)
    CONSOLE_FIELD(pLog)
    CONSOLE_FIELD(pScroll)
    CONSOLE_FIELD(pCommand)
    CONSOLE_FIELD(pStatus)
    CONSOLE_FIELD(pAutoScroll)
    CONSOLE_FIELD(pPause)
    CONSOLE_FIELD(pTimestamp)
    CONSOLE_FIELD(pCategory)
    CONSOLE_FIELD(pSeverity)
    CONSOLE_FIELD(pWrap)
    CONSOLE_FIELD(pTrace)
    CONSOLE_FIELD(pDebug)
    CONSOLE_FIELD(pInfo)
    CONSOLE_FIELD(pWarning)
    CONSOLE_FIELD(pError)
    CONSOLE_FIELD(pCritical)
    CONSOLE_FIELD(pCategoryFilter)
    CONSOLE_FIELD(pResetFilters)
    CONSOLE_FIELD(pClear)
    CONSOLE_FIELD(pCopyLast)
    CONSOLE_FIELD(pCopyAll)
    CONSOLE_FIELD(pSave)
    CONSOLE_FIELD(pOpen)
    CONSOLE_FIELD(FilteredEntries)
    CONSOLE_FIELD(CommandHistory)
    CONSOLE_FIELD(HistoryCursor)
    CONSOLE_FIELD(MaxCommandHistory)
    CONSOLE_FIELD(RememberCommandHistory)
    CONSOLE_FIELD(CommandHistoryFile)
    CONSOLE_FIELD(SeverityEnabled)
    CONSOLE_FIELD(CategoryFilter)
    CONSOLE_FIELD(LogRenderRevision)
    CONSOLE_FIELD(CachedCategoryRuns)
    CONSOLE_FIELD(CachedMessageRuns)
    static std::vector<int> ViewerPids(DebugConsoleWindow& W) { return W.Viewers.Pids(); }
    static void Rebuild(DebugConsoleWindow& W, bool bForce) { W.RebuildLog(bForce); }
    static void Submit(DebugConsoleWindow& W, const std::string& Command) { W.SubmitCommand(Command); }
    static void LoadSettings(DebugConsoleWindow& W) { W.LoadSettings(); }
    static void SaveSettings(DebugConsoleWindow& W) { W.SaveSettings(); }
    static void LoadHistory(DebugConsoleWindow& W) { W.LoadHistory(); }
};

#undef CONSOLE_FIELD

namespace console_test {

using A = DebugConsoleAccess;

// A private runtime folder (and with it the logs folder) for one test; the assets stay.
class RuntimeScope
{
public:
    RuntimeScope()
        : Project(AppPaths::ProjectRoot()), Assets(AppPaths::AssetsDir()), Runtime(AppPaths::RuntimeDir())
    {
        AppPaths::SetDefaultRoots(Project, Assets, Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
    }
    ~RuntimeScope() { AppPaths::SetDefaultRoots(Project, Assets, Runtime); }
    std::string State(const std::string& Name) const { return AppPaths::RuntimeDir() + "/state/" + Name; }

    tarvik_test::TempDir Dir{"console"};

private:
    std::string Project, Assets, Runtime;
};

// One drawn text: its characters (from the glyphs' atlas cells), position and colour.
struct GlyphRun
{
    std::string Text;
    float X = 0, Y = 0;
    GLColor Colour;
};

class ConsoleTest : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Runtime = std::make_unique<RuntimeScope>();
        Log::Get().CloseFile();
        Log::Get().Clear();
        Log::Get().SetMinLevel(LogLevel::Trace);
        sdl_compat::SetTickSource(&Ticks);
        TickNow = 100000;
    }
    void TearDown() override
    {
        if (Console)
            App.DestroyWindow(Console->WindowID);
        Console = nullptr;
        sdl_compat::SetTickSource(nullptr);
        Log::Get().CloseFile();
        Log::Get().Clear();
        Runtime.reset();
        WidgetFixture::TearDown();
    }

    // The console as the application makes it, at most of the 1000 x 500 screen.
    DebugConsoleWindow& Open()
    {
        Console = App.EmplaceWindow<DebugConsoleWindow>(7, 7);
        Console->SetGeometry(-0.95, 0.95, 0.95, -0.95);
        // A clock that stands still: no slow-frame entry joins the log on a loaded machine.
        Console->SteadyNow = [] { return std::chrono::steady_clock::time_point(); };
        return *Console;
    }

    void Write(LogLevel Level, const std::string& Category, const std::string& Message)
    {
        Log::Get().Write(Level, Category, Message);
    }

    void DrawConsole()
    {
        Rend.Clear();
        Console->Render(0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }

    // The texts of the ASCII glyph-quad calls of the last frame, split wherever a quad does
    // not continue the one before it on the same line.
    std::vector<GlyphRun> GlyphRuns(int Px) const
    {
        std::map<std::pair<int, int>, char> Cells;
        const auto Key = [](float U, float V) { return std::make_pair(int(std::lround(U * 65536.0f)), int(std::lround(V * 65536.0f))); };
        for (int C = 32; C < 127; ++C) {
            float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
            Text->GetGlyphUV(static_cast<unsigned char>(C), Px, U0, V0, U1, V1);
            Cells[Key(std::min(U0, U1), std::min(V0, V1))] = char(C);
        }
        const unsigned Atlas = Text->GetAtlasTexture(Px);
        std::vector<GlyphRun> Runs;
        for (const widgets_test::RendCall& Call : Rend.CallsNamed("drawTexturedQuads")) {
            if (Call.Texture != Atlas)
                continue;
            GlyphRun Run;
            float LastX2 = 0, LastY = 0;
            for (const RendTexturedQuad& Q : Call.Quads) {
                const auto It = Cells.find(Key(std::min(Q.U1, Q.U2), std::min(Q.V1, Q.V2)));
                const char C = It == Cells.end() ? '?' : It->second;
                const bool bContinues = !Run.Text.empty() && std::fabs(Q.X1 - LastX2) < 1e-4f && std::fabs(Q.Y1 - LastY) < 1e-4f;
                if (!bContinues && !Run.Text.empty()) {
                    Runs.push_back(Run);
                    Run = GlyphRun();
                }
                if (Run.Text.empty())
                    Run.X = Q.X1, Run.Y = 0.5f * (Q.Y1 + Q.Y2), Run.Colour = Call.Color;
                Run.Text.push_back(C);
                LastX2 = Q.X2, LastY = Q.Y1;
            }
            if (!Run.Text.empty())
                Runs.push_back(Run);
        }
        return Runs;
    }

    static std::uint64_t Ticks() { return TickNow; }
    static inline std::uint64_t TickNow = 0;

    std::unique_ptr<RuntimeScope> Runtime;
    DebugConsoleWindow* Console = nullptr;
};

} // namespace console_test
