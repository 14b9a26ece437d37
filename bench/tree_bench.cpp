// What one tree view frame costs: GLTreeView::MouseProcessing plus Render on the recording
// renderer (with the real text renderer) over 10^3, 10^4 and 10^5 visible rows in a
// 1000 x 600 pixel area, next to Dear ImGui drawing the same flattened tree (indented
// TreeNodeEx rows through ImGuiListClipper, ending in ImGui::Render without a GPU back end).
// The view keeps its visible rows between frames, so like the clipper it should cost the rows
// on screen whatever the tree holds. The benchmarks run five times over; after them one line
// per row count with the median ratio of the five runs:
//   ratio tree_frame rows=<N> ours/imgui=<x> (median of 5 runs, <lowest> .. <highest>)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "bench_args.h"
#include "widget_bench.h"
#include "widgets/gltreeview.h"

namespace {

constexpr int kW = 1000, kH = 600;

// Directories of ten entries, three levels deep below roots of 1110 nodes each, cut at
// Count rows; every node expanded.
void BuildTree(GLTreeView& View, std::int64_t Count)
{
    std::int64_t Added = 0;
    std::vector<GLTreeView::Node*> Level;
    for (int r = 0; Added < Count; ++r) {
        GLTreeView::Node* Root = View.AddRoot("volume_" + std::to_string(r), "", "");
        ++Added;
        Level = {Root};
        for (int Depth = 0; Depth < 3 && Added < Count; ++Depth) {
            std::vector<GLTreeView::Node*> Next;
            for (GLTreeView::Node* Parent : Level)
                for (int c = 0; c < 10 && Added < Count; ++c, ++Added)
                    Next.push_back(View.AddChild(Parent, "entry_" + std::to_string(c) + ".dat", "", ""));
            Level = Next;
        }
    }
}

struct FlatRow
{
    std::string Text;
    int Depth;
};

std::vector<FlatRow> Flatten(const GLTreeView& View)
{
    std::vector<FlatRow> Out;
    std::vector<std::pair<const GLTreeView::Node*, int>> Stack;
    for (auto It = View.GetRoots().rbegin(); It != View.GetRoots().rend(); ++It)
        Stack.emplace_back(It->get(), 0);
    while (!Stack.empty()) {
        const auto [N, Depth] = Stack.back();
        Stack.pop_back();
        Out.push_back({N->Text, Depth});
        for (auto It = N->Children.rbegin(); It != N->Children.rend(); ++It)
            Stack.emplace_back(It->get(), Depth + 1);
    }
    return Out;
}

void BM_TreeFrame(benchmark::State& State)
{
    WidgetBenchScene S(kW, kH);
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    GLTreeView View(1);
    View.Init();
    View.RowHeightPx = 20;
    View.FontPx = 13;
    View.bScaleFontWithControl = false;
    BuildTree(View, State.range(0));
    View.Render(-1, 1, 1, -1, 0, 0);
    View.ScrollIndex = int(State.range(0) / 2);
    // The pointer over the middle of the rows.
    S.Pointer.X3D = 0.0;
    S.Pointer.Y3D = 0.0;
    View.Render(-1, 1, 1, -1, 0, 0); // warm: glyphs made here
    for (auto _ : State) {
        View.MouseProcessing();
        View.Render(-1, 1, 1, -1, 0, 0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        S.Rend.Clear();
    }
    State.counters["rows_drawn"] = View.VisibleRowCapacity();
    View.Destroy();
}
BENCHMARK(BM_TreeFrame)->ArgName("rows")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ImGuiTreeFrame(benchmark::State& State)
{
    std::vector<FlatRow> Rows;
    {
        GLTreeView View;
        BuildTree(View, State.range(0));
        Rows = Flatten(View);
    }
    ImGuiContext* Context = ImGui::CreateContext();
    ImGuiIO& IO = ImGui::GetIO();
    IO.DisplaySize = ImVec2(float(kW), float(kH));
    IO.DeltaTime = 1.0f / 60.0f;
    IO.IniFilename = nullptr;
    IO.MousePos = ImVec2(kW * 0.5f, kH * 0.5f);
    unsigned char* Pixels = nullptr;
    int AtlasW = 0, AtlasH = 0;
    IO.Fonts->GetTexDataAsRGBA32(&Pixels, &AtlasW, &AtlasH);
    const float ScrollTo = float(Rows.size() / 2) * ImGui::GetTextLineHeightWithSpacing();
    int Drawn = 0;
    auto Frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
        ImGui::Begin("tree", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetScrollY(ScrollTo);
        ImGuiListClipper Clipper;
        Clipper.Begin(int(Rows.size()));
        Drawn = 0;
        while (Clipper.Step())
            for (int r = Clipper.DisplayStart; r < Clipper.DisplayEnd; ++r, ++Drawn) {
                const FlatRow& Row = Rows[size_t(r)];
                ImGui::Indent(float(Row.Depth + 1) * 16.0f);
                ImGui::TreeNodeEx(reinterpret_cast<void*>(std::intptr_t(r)),
                                  ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                      ImGuiTreeNodeFlags_SpanAvailWidth,
                                  "%s", Row.Text.c_str());
                ImGui::Unindent(float(Row.Depth + 1) * 16.0f);
            }
        ImGui::End();
        ImGui::Render();
    };
    Frame();
    Frame(); // the scroll settles
    for (auto _ : State) {
        Frame();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    State.counters["rows_drawn"] = Drawn;
    ImGui::DestroyContext(Context);
}
BENCHMARK(BM_ImGuiTreeFrame)->ArgName("rows")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    // Five runs, each timing ours right before Dear ImGui, so that a load on the machine that
    // comes and goes weighs on both sides alike; the median ratio of the five is printed.
    constexpr int kRuns = 5;
    std::map<long, std::vector<double>> Ratios;
    for (int Run = 0; Run < kRuns; ++Run) {
        PerIterationReporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        std::cout << std::endl;
        for (const long Rows : {1000L, 10000L, 100000L}) {
            const auto Ours = Reporter.CpuSeconds.find("BM_TreeFrame/rows:" + std::to_string(Rows));
            const auto Theirs = Reporter.CpuSeconds.find("BM_ImGuiTreeFrame/rows:" + std::to_string(Rows));
            if (Ours != Reporter.CpuSeconds.end() && Theirs != Reporter.CpuSeconds.end() && Theirs->second > 0)
                Ratios[Rows].push_back(Ours->second / Theirs->second);
        }
    }
    benchmark::Shutdown();
    for (auto& [Rows, Each] : Ratios) {
        std::sort(Each.begin(), Each.end());
        std::printf("ratio tree_frame rows=%ld ours/imgui=%.3f (median of %zu runs, %.3f .. %.3f)\n", Rows,
                    Each[Each.size() / 2], Each.size(), Each.front(), Each.back());
    }
    return 0;
}
