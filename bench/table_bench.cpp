// What one table frame costs: GLTable::Render on the recording renderer (with the real text
// renderer) over 10^2, 10^4 and 10^6 rows of four columns in a 1000 x 600 pixel area, next
// to Dear ImGui building one frame of the same rows (BeginTable with ImGuiListClipper, ending
// in ImGui::Render without a GPU back end). Only the visible rows should be visited, so both
// stay flat as the rows grow. After the run one line per row count:
//   ratio table_frame rows=<N> ours/imgui=<x>
// The same frame with cut cells and spare width shared between the columns, at 10^4 and 10^6
// rows of longer names: the widths come from the whole content, measured once, so a frame
// still costs only the rows in sight:
//   ratio table_frame_elided rows=1000000/10000=<x>
// and what measuring that content once costs at 10^6 rows (BM_TableContentMeasure).
// Then the per-turn pointer pass (MouseProcessing with the pointer over the body) at 10^6
// rows, and PasteTSV of a 16 MiB, ten-column tab-separated file next to awk counting the
// same file's fields (wall time, since awk runs as a child process):
//   ratio table_paste ours/awk=<x>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "bench_args.h"
#include "temp_dir.h"
#include "widget_bench.h"
#include "widgets/gltable.h"

namespace {

constexpr int kW = 1000, kH = 600;

const GLTableModel::RowList& RowsOf(std::int64_t Count)
{
    static std::map<std::int64_t, GLTableModel::RowList> Cache;
    auto It = Cache.find(Count);
    if (It == Cache.end())
    {
        GLTableModel::RowList Rows(static_cast<size_t>(Count));
        for (std::int64_t r = 0; r < Count; ++r)
            Rows[r] = {"clip_" + std::to_string(r) + ".mkv", std::to_string(12 + r % 900) + " MB",
                       "2026-12-" + std::to_string(1 + r % 28), r % 2 ? "Video" : "Audio"};
        It = Cache.emplace(Count, std::move(Rows)).first;
    }
    return It->second;
}

using Scene = WidgetBenchScene;

// Frames of a table over Rows scrolled to their middle; with bElide its cells are cut and the
// spare width shared.
void TableFrames(benchmark::State& State, const GLTableModel::RowList& Rows, bool bElide)
{
    Scene S(kW, kH);
    if (!S.bOk)
    {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    GLTable Table(1);
    Table.Init();
    Table.FontPx = 13;
    Table.bScaleFontWithControl = false;
    Table.RowHeightPx = 18;
    Table.HeaderHeightPx = 20;
    Table.bElideCellText = bElide;
    Table.SetColumns({"Name", "Size", "Date", "Kind"});
    Table.SetRows(Rows);
    Table.ScrollIndex = int(Rows.size() / 2);
    Table.Render(-1, 1, 1, -1, 0, 0); // warm: glyphs made (and the content measured) here
    for (auto _ : State)
    {
        Table.Render(-1, 1, 1, -1, 0, 0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        S.Rend.Clear();
    }
    State.counters["rows_drawn"] = Table.VisibleRenderRows();
    Table.Destroy();
}

void BM_TableFrame(benchmark::State& State)
{
    TableFrames(State, RowsOf(State.range(0)), false);
}
BENCHMARK(BM_TableFrame)->ArgName("rows")->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Names far longer than their column, so that the Name column takes the room Size, Date and
// Kind leave over.
const GLTableModel::RowList& LongRowsOf(std::int64_t Count)
{
    static std::map<std::int64_t, GLTableModel::RowList> Cache;
    auto It = Cache.find(Count);
    if (It == Cache.end())
    {
        // Numbers of seven digits: the rows in sight read the same length at every count.
        GLTableModel::RowList Rows(static_cast<size_t>(Count));
        char Take[16];
        for (std::int64_t r = 0; r < Count; ++r)
        {
            std::snprintf(Take, sizeof Take, "%07lld", static_cast<long long>(r));
            Rows[r] = {std::string("Holiday footage, second camera, take ") + Take + " of the evening.mkv",
                       std::to_string(12 + r % 900) + " MB", "2026-12-" + std::to_string(1 + r % 28),
                       r % 2 ? "Video" : "Audio"};
        }
        It = Cache.emplace(Count, std::move(Rows)).first;
    }
    return It->second;
}

void BM_TableFrameElided(benchmark::State& State)
{
    TableFrames(State, LongRowsOf(State.range(0)), true);
}
BENCHMARK(BM_TableFrameElided)->ArgName("rows")->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// What the frame after new rows pays once: the widest text of every column, over every row.
void BM_TableContentMeasure(benchmark::State& State)
{
    GLTableModel Model;
    Model.SetHeaders({"Name", "Size", "Date", "Kind"});
    Model.SetRows(LongRowsOf(State.range(0)));
    for (auto _ : State)
    {
        Model.ContentChanged();
        benchmark::DoNotOptimize(Model.ColumnCells().data());
    }
}
BENCHMARK(BM_TableContentMeasure)->ArgName("rows")->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ImGuiFrame(benchmark::State& State)
{
    const GLTableModel::RowList& Rows = RowsOf(State.range(0));
    ImGuiContext* Context = ImGui::CreateContext();
    ImGuiIO& IO = ImGui::GetIO();
    IO.DisplaySize = ImVec2(float(kW), float(kH));
    IO.DeltaTime = 1.0f / 60.0f;
    IO.IniFilename = nullptr;
    unsigned char* Pixels = nullptr;
    int AtlasW = 0, AtlasH = 0;
    IO.Fonts->GetTexDataAsRGBA32(&Pixels, &AtlasW, &AtlasH);
    const float ScrollTo = float(Rows.size() / 2) * ImGui::GetTextLineHeightWithSpacing();
    int Drawn = 0;
    auto Frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
        ImGui::Begin("table", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::BeginTable("rows", 4, ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders))
        {
            ImGui::TableSetupScrollFreeze(0, 1);
            for (const char* Title : {"Name", "Size", "Date", "Kind"})
                ImGui::TableSetupColumn(Title);
            ImGui::TableHeadersRow();
            ImGui::SetScrollY(ScrollTo);
            ImGuiListClipper Clipper;
            Clipper.Begin(int(Rows.size()));
            Drawn = 0;
            while (Clipper.Step())
                for (int r = Clipper.DisplayStart; r < Clipper.DisplayEnd; ++r, ++Drawn)
                {
                    ImGui::TableNextRow();
                    for (int c = 0; c < 4; ++c)
                    {
                        ImGui::TableSetColumnIndex(c);
                        ImGui::TextUnformatted(Rows[r][c].c_str());
                    }
                }
            ImGui::EndTable();
        }
        ImGui::End();
        ImGui::Render();
    };
    Frame();
    Frame(); // the scroll settles
    for (auto _ : State)
    {
        Frame();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    State.counters["rows_drawn"] = Drawn;
    ImGui::DestroyContext(Context);
}
BENCHMARK(BM_ImGuiFrame)->ArgName("rows")->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The pointer pass every turn, also in turns that draw nothing: hover over a body cell.
void BM_TableMouseProcessing(benchmark::State& State)
{
    Scene S(kW, kH);
    Mouse& Pointer = S.Pointer;
    GLTable Table(1);
    Table.Init();
    Table.RowHeightPx = 18;
    Table.HeaderHeightPx = 20;
    Table.SetColumns({"Name", "Size", "Date", "Kind"});
    Table.SetRows(RowsOf(State.range(0)));
    Table.ScrollIndex = int(State.range(0) / 2);
    Table.Render(-1, 1, 1, -1, 0, 0);
    Pointer.X3D = 0.1;
    Pointer.Y3D = 0.0;
    for (auto _ : State)
    {
        Table.MouseProcessing();
        benchmark::DoNotOptimize(Table.HoverRow);
    }
    Table.Destroy();
}
BENCHMARK(BM_TableMouseProcessing)->ArgName("rows")->Arg(1000000)->Unit(benchmark::kMicrosecond);

// 16 MiB of ten tab-separated columns, written once per run.
const std::string& PasteFile()
{
    static tarvik_test::TempDir Dir;
    static const std::string Path = [] {
        const std::string Out = Dir / "paste.tsv";
        std::ofstream File(Out, std::ios::binary);
        std::string Line;
        std::size_t Written = 0;
        for (long r = 0; Written < (std::size_t(16) << 20); ++r)
        {
            Line.clear();
            for (int c = 0; c < 10; ++c)
            {
                if (c)
                    Line += '\t';
                Line.append("cell_").append(std::to_string(r)).append("_").append(std::to_string(c));
            }
            Line += '\n';
            File << Line;
            Written += Line.size();
        }
        return Out;
    }();
    return Path;
}

void BM_PasteTSV(benchmark::State& State)
{
    std::ifstream File(PasteFile(), std::ios::binary);
    std::stringstream Buffer;
    Buffer << File.rdbuf();
    const std::string Text = Buffer.str();
    GLTable Table(1);
    Table.Init();
    std::vector<std::string> Titles;
    for (int c = 0; c < 10; ++c)
        Titles.emplace_back("c").append(std::to_string(c));
    Table.SetColumns(Titles);
    for (auto _ : State)
    {
        Table.ClearRows();
        Table.PasteTSV(Text);
        benchmark::DoNotOptimize(Table.RowCount());
    }
    State.counters["rows"] = Table.RowCount();
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Text.size()));
    Table.Destroy();
}
BENCHMARK(BM_PasteTSV)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AwkFields(benchmark::State& State)
{
    const std::string Command = "awk -F'\t' '{n+=NF} END{print n}' '" + PasteFile() + "' >/dev/null";
    for (auto _ : State)
        if (std::system(Command.c_str()) != 0)
        {
            State.SkipWithError("awk failed");
            return;
        }
}
BENCHMARK(BM_AwkFields)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    PerIterationReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    const auto Ratio = [](const std::map<std::string, double>& Seconds, const std::string& Ours,
                          const std::string& Theirs, double& Out) {
        const auto A = Seconds.find(Ours), B = Seconds.find(Theirs);
        Out = A != Seconds.end() && B != Seconds.end() && B->second > 0 ? A->second / B->second : 0.0;
        return Out > 0.0;
    };
    double R = 0.0;
    for (const long Rows : {100L, 10000L, 1000000L})
        if (Ratio(Reporter.CpuSeconds, "BM_TableFrame/rows:" + std::to_string(Rows),
                  "BM_ImGuiFrame/rows:" + std::to_string(Rows), R))
            std::printf("ratio table_frame rows=%ld ours/imgui=%.3f\n", Rows, R);
    if (Ratio(Reporter.CpuSeconds, "BM_TableFrameElided/rows:1000000", "BM_TableFrameElided/rows:10000", R))
        std::printf("ratio table_frame_elided rows=1000000/10000=%.3f\n", R);
    if (Ratio(Reporter.RealSeconds, "BM_PasteTSV/real_time", "BM_AwkFields/real_time", R))
        std::printf("ratio table_paste ours/awk=%.3f\n", R);
    return 0;
}
