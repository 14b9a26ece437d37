// What one table frame costs: GLTable::Render on the recording renderer (with the real text
// renderer) over 10^2, 10^4 and 10^6 rows of four columns in a 1000 x 600 pixel area, next
// to Dear ImGui building one frame of the same rows (BeginTable with ImGuiListClipper, ending
// in ImGui::Render without a GPU back end). Only the visible rows should be visited, so both
// stay flat as the rows grow. After the run one line per row count:
//   ratio table_frame rows=<N> ours/imgui=<x>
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

#include "core/core.h"
#include "core/mouse.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "temp_dir.h"
#include "text_env.h"
#include "text/ttf.h"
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

// A headless context, the build's fonts, a core with a kW x kH screen and the recorder.
struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    text_test::AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Base;
    std::unique_ptr<TTF> Text;
    bool bOk = false;

    Scene()
    {
        Screen.Width = kW;
        Screen.Height = kH;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Rend;
        p = &Base;
        Text = std::make_unique<TTF>();
        bOk = GL.Ok() && Text->Init();
        Rend.pTTF = Text.get();
    }
    ~Scene()
    {
        Text.reset();
        p = nullptr;
    }
};

std::map<std::int64_t, double> gOurs, gImGui;
double gPasteSeconds = 0.0, gAwkSeconds = 0.0;

void BM_TableFrame(benchmark::State& State)
{
    Scene S;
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
    Table.SetColumns({"Name", "Size", "Date", "Kind"});
    Table.SetRows(RowsOf(State.range(0)));
    Table.ScrollIndex = int(State.range(0) / 2);
    Table.Render(-1, 1, 1, -1, 0, 0); // warm: glyphs made here
    for (auto _ : State)
    {
        Table.Render(-1, 1, 1, -1, 0, 0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        S.Rend.Clear();
    }
    State.counters["rows_drawn"] = Table.VisibleRenderRows();
    Table.Destroy();
}
BENCHMARK(BM_TableFrame)->ArgName("rows")->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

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
    Scene S;
    Mouse Pointer;
    S.Base.pMouse = &Pointer;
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
    S.Base.pMouse = nullptr;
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
                Line += (c ? "\t" : "") + std::string("cell_") + std::to_string(r) + "_" + std::to_string(c);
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
        Titles.push_back("c" + std::to_string(c));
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

// Keeps each run's CPU time per frame for the ratio lines, and passes everything on.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
        {
            long Rows = 0;
            if (R.run_type != Run::RT_Iteration || R.iterations == 0)
                continue;
            const std::string Name = R.benchmark_name();
            const double Seconds = R.cpu_accumulated_time / double(R.iterations);
            const double Wall = R.real_accumulated_time / double(R.iterations);
            if (Name.rfind("BM_PasteTSV", 0) == 0)
                gPasteSeconds = Wall;
            else if (Name.rfind("BM_AwkFields", 0) == 0)
                gAwkSeconds = Wall;
            if (std::sscanf(Name.c_str(), "BM_TableFrame/rows:%ld", &Rows) == 1)
                gOurs[Rows] = Seconds;
            else if (std::sscanf(Name.c_str(), "BM_ImGuiFrame/rows:%ld", &Rows) == 1)
                gImGui[Rows] = Seconds;
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    for (const auto& [Rows, Ours] : gOurs)
    {
        const auto Theirs = gImGui.find(Rows);
        if (Theirs == gImGui.end() || Theirs->second <= 0)
            continue;
        std::printf("ratio table_frame rows=%ld ours/imgui=%.3f\n", long(Rows), Ours / Theirs->second);
    }
    if (gPasteSeconds > 0 && gAwkSeconds > 0)
        std::printf("ratio table_paste ours/awk=%.3f\n", gPasteSeconds / gAwkSeconds);
    return 0;
}
