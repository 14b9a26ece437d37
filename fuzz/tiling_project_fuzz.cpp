// The Video Tiling project is outside data (the desktop's project file): any bytes parsed as
// JSON (without exceptions) and applied to a window with its main output, eight tile slots
// and a streaming window under id 27 must not throw or crash, and what it then writes back is
// well formed: the seven keys, a tile count within 0..8 matching the tiles written, a focused
// index of -1 or a tile's, known source names. Cameras are the in-memory camera.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "fake_camera.h"
#include "recording_rend.h"
#include "services/app_paths.h"
#include "shell/desktop_tarvik.h"
#include "stream/glpreviewtilingwindow.h"
#include "stream/glstreamwindow.h"
#include "work_folder.h"

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

struct TilingFuzzWorld
{
    TilingFuzzWorld()
    {
        const std::filesystem::path& Root = FuzzWorkFolder("tiling-project");
        ::setenv("HOME", Root.c_str(), 1);
        ::setenv("PIPEWIRE_RUNTIME_DIR", (Root / "no-pipewire").c_str(), 1);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root.string(), (Root / "assets").string(), (Root / "runtime").string());
        AppPaths::ConfigureFromCLI(0, nullptr);
        Camera.AddNode("/dev/video0", tarvik_test::FakeCamera::StandardWebcam());
        Screen.Width = 1280;
        Screen.Height = 800;
        Root_.pCoreSDL = &Screen;
        Root_.pRend = &Rend;
        Root_.pTarvik = &App;
        p = &Root_;
        App.EmplaceWindow<GLStreamWindow>(GLStreamWindow::kWindowId, GLStreamWindow::kWindowId);
        Window = App.EmplaceWindow<GLPreviewTilingWindow>(40, 40);
    }

    tarvik_test::FakeCamera Camera;
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Root_;
    DesktopTarvik App;
    GLPreviewTilingWindow* Window = nullptr;
};

TilingFuzzWorld& TheWorld()
{
    static TilingFuzzWorld* World = new TilingFuzzWorld; // lives to the end: windows own threads
    return *World;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const nlohmann::json State = nlohmann::json::parse(Data, Data + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    TilingFuzzWorld& World = TheWorld();
    GLPreviewTilingWindow& Window = *World.Window;
    // Every run starts from eight empty tiles.
    Window.ApplyProjectState(nlohmann::json{{"preview_count", 8}, {"tiles", nlohmann::json::array()}});
    Check(Window.GetPreviewPanes().size() == 8);
    Window.ApplyProjectState(State);

    nlohmann::json Out;
    Window.SerializeProjectState(Out);
    Check(Out.is_object() && Out.size() == 7);
    const int Count = Out.at("preview_count").get<int>();
    Check(Count >= 0 && Count <= GLPreviewTilingWindow::kMaxPreviewPaneCount);
    Check(Out.at("tiles").is_array() && int(Out.at("tiles").size()) == Count);
    const int Focused = Out.at("focused_index").get<int>();
    Check(Focused >= -1 && Focused < Count);
    static const std::set<std::string> Sources = {"file", "camera", "stream"};
    Check(Sources.count(Out.at("main_output_source").get<std::string>()) == 1);
    for (const nlohmann::json& Tile : Out.at("tiles"))
        Check(Tile.size() == 4 && Sources.count(Tile.at("source").get<std::string>()) == 1);
    (void)Out.dump(); // any text read back must serialise
    return 0;
}
