// The Commander panel's saved state is outside data (the window-state file): any bytes
// parsed as JSON and applied to an initialised panel over a small tree must not throw or
// crash, and what it restores stays in range: sort modes 0..7, view modes 0..1, thumbnail
// sizes 72..768, no marks and no open prompt. Its state then turns into file text.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudpanel.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "work_folder.h"

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

DIVazaduvudPanel& ThePanel()
{
    static DIVazaduvudPanel* Panel = [] {
        const std::filesystem::path& Root = FuzzWorkFolder("commander-panel-state");
        std::filesystem::create_directories(Root / "project/docs");
        std::ofstream(Root / "project/notes.txt") << "n";
        std::ofstream(Root / "project/.hidden") << "h";
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots((Root / "project").string(), (Root / "assets").string(), (Root / "runtime").string());
        AppPaths::ConfigureFromCLI(0, nullptr);
        auto* P = new DIVazaduvudPanel(7);
        Check(P->Init());
        return P;
    }();
    return *Panel;
}

bool InRange(const DIVazaduvudPanel::PaneState& P)
{
    return int(P.CurrentSortMode) >= 0 && int(P.CurrentSortMode) <= 7 && int(P.CurrentViewMode) >= 0 &&
           int(P.CurrentViewMode) <= 1 && P.ThumbnailSizePx >= 72.0 && P.ThumbnailSizePx <= 768.0 &&
           P.MarkedPaths.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const nlohmann::json State = nlohmann::json::parse(Data, Data + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    DIVazaduvudPanel& Panel = ThePanel();
    // Every run starts from the tree, whatever the last one restored.
    const std::filesystem::path Project = FuzzWorkFolder("commander-panel-state") / "project";
    Panel.LeftPane.CurrentDirectory = Project.string();
    Panel.RightPane.CurrentDirectory = (Project / "docs").string();
    Panel.LeftPane.MarkedPaths = {(Project / "notes.txt").string()};
    Panel.ActivePrompt = DIVazaduvudPromptMode::Copy;

    Panel.ApplyState(State, nullptr);
    Check(InRange(Panel.LeftPane) && InRange(Panel.RightPane));
    Check(Panel.ActivePrompt == DIVazaduvudPromptMode::None);
    Check(Panel.ActivePane == DIVazaduvudPanel::PaneLeft || Panel.ActivePane == DIVazaduvudPanel::PaneRight);

    nlohmann::json Saved = nlohmann::json::object();
    Panel.SerializeState(Saved, nullptr);
    const std::string Text = tarvik_io::JsonFileText(Saved);
    Check(!Text.empty());
    return 0;
}
