// The asset library's filter rebuild over a catalogue of 10,000 synthetic records: typing
// into the search field rebuilds it on every key, so its time is the key's latency. Runs
// with no search text, a text that matches a tenth of the records and one that matches none.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/asset_library/app_test_access.h"

namespace {

using namespace tarvik::asset_library;
using namespace tarvik::asset_library_app;
using Access = AssetLibraryAppTestAccess;

// Times how long the app takes to rebuild its list of filtered indices, for four pairs of search
// text and category. Each benchmark hands its pair to one shared routine, which makes a fresh
// catalogue, sets both fields through the test access and then repeats the rebuild in the timed
// loop.
constexpr int kRecords = 10000;

std::unique_ptr<AssetLibraryApp> MakeCatalogue()
{
    auto app = std::make_unique<AssetLibraryApp>(std::filesystem::path(), std::vector<std::filesystem::path>{},
                                                 AssetBenchmarkSettings{}, std::nullopt);
    const char* const categories[] = {"Props", "Furniture", "Vehicles", "Characters", "Architecture",
                                      "Nature", "Weapons", "Food", "Lighting", "misc"};
    std::vector<AssetRecord>& records = Access::Records(*app);
    records.reserve(kRecords);
    // Every field follows from i, so each run sees the same catalogue. Record 1234 is "Model 1234
    // crate" in pack12, with category 4 (Architecture) and tag13, as 1234 % 37 is 13.
    for (int i = 0; i < kRecords; ++i) {
        AssetRecord record;
        record.name = "Model " + std::to_string(i) + (i % 10 == 0 ? " engine block" : " crate");
        record.relativePath = "pack" + std::to_string(i / 100) + "/models/model_" + std::to_string(i) + ".glb";
        record.path = "/assets/" + record.relativePath;
        record.category = categories[i % 10];
        record.tags = {"low poly", "pbr", "tag" + std::to_string(i % 37)};
        records.push_back(std::move(record));
    }
    Access::RebuildFilter(*app, false, true);
    return app;
}

void RebuildFilter(benchmark::State& state, const std::string& search, const std::string& category)
{
    auto app = MakeCatalogue();
    Access::Search(*app) = search;
    Access::Category(*app) = category;
    for (auto _ : state) {
        Access::RebuildFilter(*app, true, true);
        benchmark::DoNotOptimize(Access::FilteredIndices(*app).data());
    }
    // Read after the loop, so it is the size of the last rebuilt list and shows whether the search
    // matched as intended.
    state.counters["listed"] = static_cast<double>(Access::FilteredIndices(*app).size());
    // Counts the records in the catalogue, not those listed, so rates stay comparable between
    // searches.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RebuildFilterNoSearch(benchmark::State& state)
{
    RebuildFilter(state, "", "All");
}
void BM_RebuildFilterSearchTenth(benchmark::State& state)
{
    // The names hold "engine" in lower case, so the tenth is found only if the match ignores case.
    RebuildFilter(state, "Engine", "All");
}
void BM_RebuildFilterSearchNone(benchmark::State& state)
{
    RebuildFilter(state, "turbine", "All");
}
void BM_RebuildFilterCategoryAndSearch(benchmark::State& state)
{
    // Furniture is i % 10 == 1 and all of those are crates, so 1,000 records satisfy both
    // conditions.
    RebuildFilter(state, "crate", "Furniture");
}

BENCHMARK(BM_RebuildFilterNoSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFilterSearchTenth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFilterSearchNone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildFilterCategoryAndSearch)->Unit(benchmark::kMicrosecond);

} // namespace
