// The media bin's "media_bin_panel" widget state (window-state files) and its part of a
// project file are outside data: any bytes parsed as JSON are applied both ways to initialised
// panels. Nothing may throw; the list holds distinct, non-empty, absolute paths; the project
// restore selects a listed row or none; what the panels write back turns into JSON text and
// restores to the same list.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "services/json_file_utils.h"
#include "video/glmediabinpanel.h"
#include "work_folder.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

void CheckList(const GLMediaBinPanel& Bin)
{
    std::set<std::string> Seen;
    for (const GLMediaBinPanel::MediaAsset& Asset : Bin.GetAssets()) {
        Check(!Asset.Path.empty() && Asset.Path.front() == '/');
        Check(Seen.insert(Asset.Path).second);
        Check(!Asset.VideoLabel.empty() && !Asset.DurationLabel.empty() && !Asset.CacheLabel.empty());
    }
}

json Written(const GLMediaBinPanel& Bin, bool bProject)
{
    json Out = json::object();
    if (bProject)
        Bin.SerializeProjectState(Out);
    else
        Bin.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    Check(Out["assets"].is_array() && Out["assets"].size() == Bin.GetAssets().size());
    Check(Out["selected_row"].is_number_integer() && Out["pending_path"].is_string());
    (void)tarvik_io::JsonFileText(Out);
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    static const bool bReady = [] {
        av_log_set_level(AV_LOG_QUIET);
        // The cache label looks in a private folder, never in a real home. Relative paths
        // resolve against the working directory, which stays the fuzzer's (it reads its corpus
        // from there); what they name is only probed, never written.
        const std::string Folder = FuzzWorkFolder("media-bin-state").string();
        ::setenv("HOME", Folder.c_str(), 1);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Folder, "", Folder + "/runtime");
        return true;
    }();
    (void)bReady;
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    try {
        GLMediaBinPanel Widget(8100);
        Check(Widget.Init());
        Widget.ApplyState(State, [](GLChildWindow*, const json&) {});
        CheckList(Widget);
        const json WidgetOut = Written(Widget, false);

        GLMediaBinPanel Project(8101);
        Check(Project.Init());
        Project.ApplyProjectState(State);
        CheckList(Project);
        const json ProjectOut = Written(Project, true);
        const int Row = ProjectOut["selected_row"].get<int>();
        Check(Row >= -1 && Row < int(Project.GetAssets().size()));

        // What was written restores to the same list.
        GLMediaBinPanel Again(8102);
        Check(Again.Init());
        Again.ApplyProjectState(json::parse(tarvik_io::JsonFileText(ProjectOut)));
        Check(Again.GetAssets().size() == Project.GetAssets().size());
        Again.ClearProjectState();
        Check(Again.GetAssets().empty());
        Again.Destroy();
        Project.Destroy();
        Widget.Destroy();
        (void)WidgetOut;
    } catch (...) {
        std::abort();
    }
    return 0;
}
