// SVG parse speed: our parse and flattening (GLSVG::Load on the text) against librsvg
// building a handle from the same bytes in memory (rsvg_handle_new_from_data: parsing only,
// no rendering), over every SVG of adwaita-icon-theme, in one run. Files are read before
// timing; both sides start from the same in-memory text.
//
// Prints the median time per pass over all icons for each side, the icons' mean flattened
// points, then:
//   ratio svg parse_icons ours/librsvg=<x>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <librsvg/rsvg.h>

#include "bench_report.h"
#include "widgets/glsvg_internal.h"

namespace {

std::vector<std::string> gIcons;

std::size_t ParseOurs(const std::string& Text)
{
    GLSVG Svg;
    GLSVGInternal::LoadDocument(Svg, Text);
    std::size_t Points = 0;
    for (const GLSVG::Shape& Shape : Svg.Shapes)
        for (const GLSVG::Contour& Contour : Shape.Contours)
            Points += Contour.Points.size();
    return Points;
}

void BM_Ours(benchmark::State& State)
{
    for (auto _ : State)
        for (const std::string& Text : gIcons)
            benchmark::DoNotOptimize(ParseOurs(Text));
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(gIcons.size()));
}

void BM_Librsvg(benchmark::State& State)
{
    for (auto _ : State)
        for (const std::string& Text : gIcons) {
            GError* Error = nullptr;
            RsvgHandle* Handle =
                rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Text.data()), Text.size(), &Error);
            if (Error)
                g_error_free(Error);
            if (Handle)
                g_object_unref(Handle);
            benchmark::DoNotOptimize(Handle);
        }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(gIcons.size()));
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path Theme = "/usr/share/icons/Adwaita";
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Theme, Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file() && It->path().extension() == ".svg") {
            std::ifstream In(It->path(), std::ios::binary);
            gIcons.emplace_back(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        }
    if (gIcons.empty()) {
        std::fprintf(stderr, "no icons under %s: install adwaita-icon-theme (scripts/install-deps.sh)\n",
                     Theme.c_str());
        return 1;
    }
    std::size_t Points = 0;
    for (const std::string& Text : gIcons)
        Points += ParseOurs(Text);
    std::printf("svg parse_icons: %zu icons, mean flattened points per icon %.1f\n", gIcons.size(),
                static_cast<double>(Points) / static_cast<double>(gIcons.size()));

    for (const auto& [Name, Fn] : {std::pair{"svg/parse_icons/ours", &BM_Ours}, std::pair{"svg/parse_icons/librsvg", &BM_Librsvg}})
        benchmark::RegisterBenchmark(Name, Fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto Ours = Reporter.Medians.find("svg/parse_icons/ours");
    const auto Theirs = Reporter.Medians.find("svg/parse_icons/librsvg");
    if (Ours != Reporter.Medians.end() && Theirs != Reporter.Medians.end() && Theirs->second > 0)
        std::printf("ratio svg parse_icons ours/librsvg=%.3f\n", Ours->second / Theirs->second);
    return 0;
}
