// The frame-rate limit and cinema interval panels driven by pointer events, the limit saved
// once a gesture ends, and the cinema's steps and the group it pre-loads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "app_events.h"
#include "app_test_access.h"
#include "platform/sdl_compat_window.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using tarvik::asset_library_app::UiRect;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
using asset_library_test::Button;
using asset_library_test::Motion;

constexpr int kWidth = 1440;
constexpr int kHeight = 900;

// The panels as the window of kWidth x kHeight lays them out.
struct Panel
{
    UiRect rect;
    float minusX() const { return rect.x2 - 61.0f; }
    float plusX() const { return rect.x2 - 21.0f; }
    float buttonY() const { return rect.y1 + 19.0f; }
    float trackLeft() const { return rect.x1 + 12.0f; }
    float trackRight() const { return rect.x2 - 12.0f; }
};

Panel FpsPanel()
{
    const PreviewRect inspector = ComputeAssetPreviewLayout(kWidth, kHeight, 360.0f).Inspector;
    return {{inspector.x1 + 6.0f, inspector.y2 - 72.0f, inspector.x2 - 6.0f, inspector.y2 - 6.0f}};
}

Panel CinemaPanel()
{
    const PreviewRect inspector = ComputeAssetPreviewLayout(kWidth, kHeight, 360.0f).Inspector;
    return {{inspector.x1 + 6.0f, inspector.y2 - 138.0f, inspector.x2 - 6.0f, inspector.y2 - 72.0f}};
}

void Click(AssetLibraryApp& app, float x, float y)
{
    Button(app, true, 1, x, y);
    Button(app, false, 1, x, y);
}

// A private home: the settings file is written there.
class fps_cinema : public testing::Test
{
protected:
    void SetUp() override
    {
        Access::Width(app) = kWidth;
        Access::Height(app) = kHeight;
    }
    std::optional<std::uint32_t> SavedFpsLimit() const
    {
        std::ifstream file(home / "data/tarvik/asset-library.json");
        const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
        if (!settings.is_object() || !settings.contains("fps_limit"))
            return std::nullopt;
        return settings["fps_limit"].get<std::uint32_t>();
    }

    tarvik_test::TempDir home{"tarvik-asset-fps"};
    tarvik_test::ScopedEnv homeVariable{"HOME", home.Path()};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", home / "data"};
    tarvik_test::ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(fps_cinema, ButtonsStepAndClampAtTheBounds)
{
    const Panel fps = FpsPanel();
    Access::SetFpsLimit(app, 1);
    Access::StatusText(app) = "before";
    Click(app, fps.minusX(), fps.buttonY());
    EXPECT_EQ(Access::Benchmark(app).targetFps, 1u);
    EXPECT_EQ(Access::StatusText(app), "before");
    Click(app, fps.plusX(), fps.buttonY());
    EXPECT_EQ(Access::Benchmark(app).targetFps, 2u);
    EXPECT_EQ(Access::StatusText(app), "FPS limit: 2");
    Access::SetFpsLimit(app, 1000);
    Click(app, fps.plusX(), fps.buttonY());
    EXPECT_EQ(Access::Benchmark(app).targetFps, 1000u);

    const Panel cinema = CinemaPanel();
    Access::SetCinemaInterval(app, 598);
    Click(app, cinema.plusX(), cinema.buttonY());
    EXPECT_EQ(Access::CinemaInterval(app), 600u);
    EXPECT_EQ(Access::StatusText(app), "Cinema interval: 600 seconds");
    Access::SetCinemaInterval(app, 7);
    Click(app, cinema.minusX(), cinema.buttonY());
    EXPECT_EQ(Access::CinemaInterval(app), 5u);
}

TEST_F(fps_cinema, SliderDragSavesTheLimitOnceAtItsEnd)
{
    const Panel fps = FpsPanel();
    // 7 pixels below the track still grabs the slider; the press sets the value at once.
    const float below = fps.rect.y1 + 52.0f + 7.0f;
    Button(app, true, 1, fps.trackLeft(), below);
    EXPECT_EQ(Access::Benchmark(app).targetFps, 1u);
    Motion(app, fps.trackRight() + 80.0f, below, 1);
    EXPECT_EQ(Access::Benchmark(app).targetFps, 1000u);
    Motion(app, fps.trackLeft() - 80.0f, below, 1);
    EXPECT_EQ(Access::Benchmark(app).targetFps, 1u);
    Motion(app, (fps.trackLeft() + fps.trackRight()) / 2.0f, below, 1);
    const std::uint32_t chosen = Access::Benchmark(app).targetFps;
    EXPECT_FALSE(SavedFpsLimit()) << "nothing is saved during the drag";
    Button(app, false, 1, fps.trackLeft(), below);
    EXPECT_EQ(SavedFpsLimit(), chosen);
    EXPECT_FALSE(Access::FpsLimitDirty(app));

    // The caption and the background swallow presses; nothing changes and nothing is saved.
    fs::remove(home / "data/tarvik/asset-library.json");
    Access::StatusText(app) = "before";
    Click(app, fps.rect.x1 + 20.0f, fps.rect.y1 + 12.0f);
    Click(app, fps.rect.x1 + 20.0f, fps.rect.y2 - 3.0f);
    EXPECT_EQ(Access::Benchmark(app).targetFps, chosen);
    EXPECT_EQ(Access::StatusText(app), "before");
    EXPECT_FALSE(SavedFpsLimit());

    // The knob of 120 sits at 119/999 of the track.
    Access::SetFpsLimit(app, 120);
    EXPECT_NEAR(Access::FpsLimitSliderPosition(app),
                fps.trackLeft() + (fps.trackRight() - fps.trackLeft()) * 119.0f / 999.0f, 0.01f);
    Access::SetCinemaInterval(app, 600);
    EXPECT_FLOAT_EQ(Access::CinemaIntervalSliderPosition(app), CinemaPanel().trackRight());
}

// Ten records shown four at a time: a pool entry without a thread keeps the queued pre-loads
// where the test reads them.
class fps_cinema_steps : public fps_cinema
{
protected:
    void Catalogue(int records, std::uint32_t viewports)
    {
        for (int i = 0; i < records; ++i) {
            AssetRecord record;
            record.path = home / ("model" + std::to_string(i) + ".glb");
            record.name = "model" + std::to_string(i);
            Access::Records(app).push_back(record);
        }
        Access::RebuildFilter(app, false, true);
        Access::SetViewportCount(app, viewports);
        Access::PretendPreloadPoolStarted(app);
    }
};

TEST_F(fps_cinema_steps, StepSelectsTheNextGroupAfterItWasPreloaded)
{
    Catalogue(10, 4);
    ASSERT_EQ(Access::SelectedIndex(app), 0);
    Access::SetCinemaEnabled(app, true);
    EXPECT_EQ(Access::StatusText(app), "Cinema enabled: next model in 30 seconds");
    EXPECT_EQ(Access::QueuedPreloadRecords(app), (std::vector<std::size_t>{4, 5, 6, 7}));
    EXPECT_EQ(Access::QueuedPreloadStatistics(app), (std::vector<bool>{true, false, false, false}));

    // Off drops what was queued.
    Access::SetCinemaEnabled(app, false);
    EXPECT_EQ(Access::StatusText(app), "Cinema disabled");
    EXPECT_TRUE(Access::QueuedPreloadRecords(app).empty());

    // On again; the interval passes: the step moves one group on and keeps the group
    // already queued for it.
    Access::SetCinemaEnabled(app, true);
    app.Update(sdl_compat::GetTicks() + 31000);
    EXPECT_EQ(Access::SelectedIndex(app), 4);
    EXPECT_TRUE(Access::CinemaCycle(app).PausedForLoading());
    EXPECT_TRUE(Access::ModelLoadingRequested(app));
    EXPECT_EQ(Access::QueuedPreloadRecords(app), (std::vector<std::size_t>{4, 5, 6, 7}));
}

TEST_F(fps_cinema_steps, NothingIsPreloadedWhenTheTilesShowEveryModel)
{
    Catalogue(4, 4);
    Access::SetCinemaEnabled(app, true);
    EXPECT_TRUE(Access::QueuedPreloadRecords(app).empty());
}

} // namespace
