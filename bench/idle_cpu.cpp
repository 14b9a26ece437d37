// Processor time of programs left alone: every registered window opened in turn, each in a
// tarvik_desktop of its own on a private Xvfb (tarvik_desktop --windows <Name>), then the asset
// library with a loaded model that stands still, and the lobby in a room of 16 players. After
// the start-up settled, the frames drawn and the processor time (user and system, from
// /proc) are read over 5 s without input:
//
//   ratio idle_cpu <window> ours/core=<cpu seconds / wall seconds> fps=<frames a second>
//
// A window with an editable text field is measured a second time with the field clicked
// into, as "<window>+field" (its caret blinks). "DIDuro+filled" is the deck stopped with a
// playlist of 500 tracks; the states of idle_states.h follow, named by their labels. Names
// have their spaces written as '_'. A still window should stay below 0.01; an animating one
// is drawn at the display's pace (60 frames a second on Xvfb).
//
//   build/bench/idle_cpu [NAME...]      (no names: every window, "DIDuro+filled",
//                                        "Vantrel room16", "asset_library", then the states)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_args.h"
#include "build_paths.h"
#include "deck_fill.h"
#include "desktop_run.h"
#include "idle_states.h"
#include "lobby_room_session.h"
#include "temp_dir.h"
#include "window_probe.h"

namespace {

using namespace std::chrono_literals;

constexpr int kScreenW = 1280, kScreenH = 800;
constexpr auto kSettle = 2500ms;
constexpr auto kSpan = 5s;
constexpr const char* kAssetLibrary = "asset_library";
constexpr const char* kFilledDeck = "DIDuro+filled";
constexpr const char* kLobbyRoom = "Vantrel room16";
constexpr const char* kSampleModel = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

void Print(const std::string& Name, const tarvik_test::IdleFigures& Figures)
{
    std::string Shown = Name;
    for (char& C : Shown)
        if (C == ' ')
            C = '_';
    if (!Figures.Error.empty()) {
        std::printf("idle_cpu %s: %s\n", Shown.c_str(), Figures.Error.c_str());
        return;
    }
    std::printf("ratio idle_cpu %s ours/core=%.4f fps=%.1f\n", Shown.c_str(), Figures.CpuPerCore(),
                Figures.FramesPerSecond());
    std::fflush(stdout);
}

// With bFocusField, the window's first editable text field is clicked into first; false in
// Found when it has none (nothing is measured then). With State, its click instead.
tarvik_test::IdleFigures MeasureWindow(const std::string& Name, bool bFocusField, bool* Found = nullptr,
                                       const tarvik_test::IdleState* State = nullptr)
{
    int FieldX = 0, FieldY = 0;
    if (bFocusField) {
        const bool bField = tarvik_test::WindowProbe::FirstTextFieldCentre(Name, kScreenW, kScreenH, FieldX, FieldY);
        *Found = bField;
        if (!bField)
            return {};
    }
    tarvik_test::DesktopSandbox Sandbox("tarvik-idle-cpu", tarvik_test::BuildPath("artifacts"));
    if (!Sandbox.Display.Ok()) {
        tarvik_test::IdleFigures Figures;
        Figures.Error = Sandbox.Display.ErrorText();
        return Figures;
    }
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", Name, "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    if (bFocusField && Run.WaitFor("first frame after"))
        tarvik_test::ClickInWindow(Run.WaitForWindowId(), FieldX, FieldY);
    if (State && Run.WaitFor("first frame after") && !tarvik_test::EnterIdleState(*State, Run, kScreenW, kScreenH)) {
        tarvik_test::IdleFigures Figures;
        Figures.Error = "the state's click could not be made";
        return Figures;
    }
    tarvik_test::IdleFigures Figures = Run.MeasureIdle(kSettle, kSpan);
    Run.Stop();
    return Figures;
}

tarvik_test::IdleFigures MeasureFilledDeck()
{
    tarvik_test::DesktopSandbox Sandbox("tarvik-idle-cpu-deck", tarvik_test::BuildPath("artifacts"));
    tarvik_test::IdleFigures Figures;
    if (!Sandbox.Display.Ok()) {
        Figures.Error = Sandbox.Display.ErrorText();
        return Figures;
    }
    if (!tarvik_test::FillDeckPlaylist(Sandbox.Dir.Path(), 500, Figures.Error))
        return Figures;
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", "DIDuro", "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    if (!Run.WaitFor("DIDuro: DIDuro ready.")) {
        Figures.Error = "the deck did not open";
        return Figures;
    }
    // Its first start probes the 500 lengths in a job: that work lands before the span.
    Figures = Run.MeasureIdle(10s, kSpan);
    Run.Stop();
    return Figures;
}

// The lobby in a battle room of 16 players (the scripted lobby server), its chat field active
// as the room leaves it.
tarvik_test::IdleFigures MeasureLobbyRoom()
{
    tarvik_test::DesktopSandbox Sandbox("tarvik-idle-cpu-room", tarvik_test::BuildPath("artifacts"));
    tarvik_test::IdleFigures Figures;
    if (!Sandbox.Display.Ok()) {
        Figures.Error = Sandbox.Display.ErrorText();
        return Figures;
    }
    tarvik_test::LobbyRoomSession Room;
    if (!Room.Start(16, &Figures.Error))
        return Figures;
    Room.WriteSettings(Sandbox.Dir / "home");
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--windows", "Vantrel", "--window-size",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH)});
    if (!Room.Server.Finish(&Figures.Error) || !Run.WaitFor("line 6 of the room's chat", 30s)) {
        Figures.Error = "the room was not joined " + Figures.Error;
        return Figures;
    }
    Figures = Run.MeasureIdle(kSettle, kSpan);
    Run.Stop();
    return Figures;
}

tarvik_test::IdleFigures MeasureAssetLibrary()
{
    tarvik_test::DesktopSandbox Sandbox("tarvik-idle-cpu-assets", tarvik_test::BuildPath("artifacts"));
    tarvik_test::IdleFigures Figures;
    if (!Sandbox.Display.Ok()) {
        Figures.Error = Sandbox.Display.ErrorText();
        return Figures;
    }
    const std::string Root = Sandbox.Dir.Path();
    const tarvik_test::ScopedEnv Data("XDG_DATA_HOME", Root + "/data"), Cache("XDG_CACHE_HOME", Root + "/cache"),
        Config("XDG_CONFIG_HOME", Root + "/config"), State("XDG_STATE_HOME", Root + "/state");
    const std::filesystem::path Models = Root + "/models";
    std::error_code Code;
    std::filesystem::create_directories(Models, Code);
    const std::filesystem::path Model = Models / std::filesystem::path(kSampleModel).filename();
    if (!std::filesystem::copy_file(kSampleModel, Model, Code)) {
        Figures.Error = std::string("no sample model ") + kSampleModel;
        return Figures;
    }
    const std::string Log = Root + "/asset_library.log";
    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("asset_library"), Log,
                                {"--asset-path", Models.string(), "--open", Model.string()});
    if (!Run.WaitFor("model group ready", 120s)) {
        Figures.Error = "the model did not load";
        return Figures;
    }
    Figures = tarvik_test::MeasureIdleProgram(Run.Id(), Log, "Tarvik Asset Library", kSettle, kSpan);
    Run.Stop();
    return Figures;
}

} // namespace

int main(int Argc, char** Argv)
{
    std::vector<std::string> Names = bench::Args(Argc, Argv, {}, false, "NAME...").Operands();
    if (Names.empty()) {
        Names = tarvik_test::WindowProbe::RegisteredNames();
        Names.push_back(kFilledDeck);
        Names.push_back(kLobbyRoom);
        Names.push_back(kAssetLibrary);
        for (const tarvik_test::IdleState& State : tarvik_test::IdleStates())
            Names.push_back(State.Label);
    }
    for (const std::string& Name : Names) {
        if (Name == kAssetLibrary) {
            Print(Name, MeasureAssetLibrary());
            continue;
        }
        if (Name == kFilledDeck) {
            Print(Name, MeasureFilledDeck());
            continue;
        }
        if (Name == kLobbyRoom) {
            Print(Name, MeasureLobbyRoom());
            continue;
        }
        const std::vector<tarvik_test::IdleState> States = tarvik_test::IdleStates();
        const auto State = std::find_if(States.begin(), States.end(), [&](const auto& S) { return Name == S.Label; });
        if (State != States.end()) {
            Print(Name, MeasureWindow(State->Window, false, nullptr, &*State));
            continue;
        }
        Print(Name, MeasureWindow(Name, false));
        bool bField = false;
        const tarvik_test::IdleFigures Focused = MeasureWindow(Name, true, &bField);
        if (bField)
            Print(Name + "+field", Focused);
    }
    return 0;
}
