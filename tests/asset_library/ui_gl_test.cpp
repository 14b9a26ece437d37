// The asset library's interface pass on a headless context, read back by pixels: the
// inspector without a selection, the key help only from 900 pixels up, a huge catalogue with
// names that are not UTF-8, the scan panel's bar, and the search field's text selected
// whole.
#include <gtest/gtest.h>

#include "app_events.h"
#include "app_test_access.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_window.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

struct FrameRgb
{
    int r, g, b;
};

class ui_gl : public testing::Test
{
protected:
    void Open(int width, int height)
    {
        gl = std::make_unique<tarvik_test::HeadlessGL>(3, 3, width, height);
        ASSERT_TRUE(gl->Ok()) << gl->ErrorText();
        gl->Bind();
        Access::Width(app) = width;
        Access::Height(app) = height;
        const std::string font = Access::FindFontPath(app);
        ASSERT_FALSE(font.empty());
        ASSERT_TRUE(Access::InitUI(app, font));
        opened = true;
    }
    void TearDown() override
    {
        if (opened)
            Access::DestroyUI(app);
    }
    void Draw()
    {
        glViewport(0, 0, Access::Width(app), Access::Height(app));
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Access::RenderUI(app);
        glFinish();
    }
    // The pixel at window coordinates (y downward).
    FrameRgb At(int x, int y) const
    {
        const tarvik_test::RGBA8 pixel = gl->ReadPixel(x, Access::Height(const_cast<AssetLibraryApp&>(app)) - 1 - y);
        return {pixel.R, pixel.G, pixel.B};
    }
    bool Near(int x, int y, FrameRgb colour) const
    {
        const FrameRgb pixel = At(x, y);
        return std::abs(pixel.r - colour.r) <= 2 && std::abs(pixel.g - colour.g) <= 2 && std::abs(pixel.b - colour.b) <= 2;
    }
    // Pixels of the rectangle that differ from its fill: drawn text.
    int Differing(int x1, int y1, int x2, int y2, FrameRgb fill) const
    {
        int count = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                count += Near(x, y, fill) ? 0 : 1;
        return count;
    }

    AssetLibraryApp app{{}, {}, {}, std::nullopt};
    std::unique_ptr<tarvik_test::HeadlessGL> gl;
    bool opened = false;
};

constexpr FrameRgb kStatusBar{14, 19, 28};
constexpr FrameRgb kInspector{11, 15, 23};

TEST_F(ui_gl, WithoutSelectionTheInspectorAsksForOne)
{
    Open(1000, 700);
    Draw();
    const int x0 = 1000 - 360 + 12;
    EXPECT_GT(Differing(x0, 126, x0 + 200, 142, kInspector), 30) << "Select a GLB to inspect it.";
    // No model inspector below it.
    EXPECT_EQ(Differing(x0, 200, 1000 - 30, 400, kInspector), 0);
    // The status line and, at 1000 wide, the key help.
    EXPECT_GT(Differing(108, 700 - 27, 300, 700 - 12, kStatusBar), 20);
    EXPECT_GT(Differing(1000 - 610, 700 - 27, 1000 - 20, 700 - 12, kStatusBar), 40);
    // At 1000 wide the search field is at its narrowest, 364 to 366, before the header band.
    EXPECT_TRUE(Near(365, 30, FrameRgb{41, 64, 92})) << "search outline";
    EXPECT_TRUE(Near(368, 30, kStatusBar)) << "header band";
}

// Ctrl+A marks the search text selected, as what BackSpace or typing will replace; the mark
// goes with the text.
TEST_F(ui_gl, SelectedSearchTextIsMarked)
{
    Open(1440, 900);
    constexpr FrameRgb kActiveField{26, 26, 38};
    constexpr FrameRgb kSelection{51, 107, 184};
    using asset_library_test::Key;
    using asset_library_test::Text;
    Key(app, sdl_compat::SDLK_F, sdl_compat::SDL_KMOD_LCTRL);
    Text(app, "meta");
    Draw();
    EXPECT_TRUE(Near(372, 22, kActiveField));
    Key(app, sdl_compat::SDLK_A, sdl_compat::SDL_KMOD_LCTRL);
    Draw();
    EXPECT_TRUE(Near(372, 22, kSelection)) << "before the text";
    EXPECT_TRUE(Near(380, 38, kSelection)) << "under the text";
    EXPECT_TRUE(Near(600, 22, kActiveField)) << "past the text";
    Key(app, sdl_compat::SDLK_BACKSPACE);
    Draw();
    EXPECT_EQ(Access::Search(app), "");
    EXPECT_TRUE(Near(372, 22, kActiveField));
}

TEST_F(ui_gl, NarrowWindowHasNoKeyHelp)
{
    Open(899, 500);
    Access::StatusText(app).clear();
    Draw();
    EXPECT_EQ(Differing(100, 500 - 30, 899, 500 - 8, kStatusBar), 0);
}

TEST_F(ui_gl, HugeCatalogueWithBrokenNamesDrawsTheVisibleCards)
{
    Open(1200, 800);
    std::vector<AssetRecord>& records = Access::Records(app);
    for (int i = 0; i < 50000; ++i) {
        AssetRecord record;
        record.path = "/models/" + std::to_string(i) + ".glb";
        record.name = std::string("\xFF\xFE broken \xC3") + std::to_string(i) + "\xE2\x82";
        record.category = "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80";
        record.relativePath = record.name;
        records.push_back(std::move(record));
    }
    Access::RebuildFilter(app, false, true);
    Access::SelectFiltered(app, 30000);
    Draw();
    // The selected card lies in view, drawn with its selection fill; its neighbours plain.
    const float scroll = Access::ThumbnailScroll(app);
    const int top = static_cast<int>(30000 * 150.0f + 82.0f - scroll);
    ASSERT_GE(top, 82);
    ASSERT_LE(top + 142, 800 - 50);
    EXPECT_TRUE(Near(152, top + 136, FrameRgb{26, 41, 61}));
    EXPECT_TRUE(Near(152, top - 150 + 136, FrameRgb{17, 22, 31}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ui_gl, ScanPanelBarFollowsTheEntriesAndFillsWhenReady)
{
    Open(800, 600);
    const int panelLeft = (800 - 460) / 2;
    const int barLeft = panelLeft + 20;
    const int barRight = panelLeft + 460 - 20;
    const int barY = (600 - 142) / 2 + 92;
    const FrameRgb fill{46, 143, 230};
    const FrameRgb empty{9, 14, 22};
    const auto at = [&](double fraction) { return barLeft + static_cast<int>((barRight - barLeft) * fraction); };

    Access::ScanInProgress(app) = true;
    Access::SetScanEntriesScanned(app, 512);
    Access::RenderScanProgress(app);
    glFinish();
    EXPECT_TRUE(Near(at(0.45), barY, fill));
    EXPECT_TRUE(Near(at(0.55), barY, empty));

    Access::SetScanEntriesScanned(app, 100000);
    Access::RenderScanProgress(app);
    glFinish();
    EXPECT_TRUE(Near(at(0.93), barY, fill));
    EXPECT_TRUE(Near(at(0.95), barY, empty));

    Access::ScanInProgress(app) = false;
    Access::ScanResultReady(app) = true;
    Access::RenderScanProgress(app);
    glFinish();
    EXPECT_TRUE(Near(at(0.99), barY, fill));
    Access::ScanResultReady(app) = false;
}

// What moves without input is a change until a frame has drawn it: a running scan's counts
// (polled at the frame limit) and the cinema's countdown (woken for its next second or pixel).
TEST_F(ui_gl, CountdownAndScanCountsAreChangesUntilDrawn)
{
    Open(1280, 800);
    std::uint64_t now = sdl_compat::GetTicks();
    Draw();
    EXPECT_FALSE(app.Update(now)) << "nothing moves";
    EXPECT_EQ(app.NextTimedChangeTicks(now), 0u);

    Access::ScanInProgress(app) = true;
    Access::SetScanEntriesScanned(app, 5);
    EXPECT_TRUE(app.Update(now)) << "the scan panel appears";
    EXPECT_EQ(app.NextTimedChangeTicks(now), now + 1000 / 120) << "polled at the 120 frames-a-second limit";
    Draw();
    EXPECT_FALSE(app.Update(now)) << "drawn as it stands";
    Access::SetScanEntriesScanned(app, 6);
    EXPECT_TRUE(app.Update(now)) << "one more entry checked";
    Draw();
    Access::ScanInProgress(app) = false;
    EXPECT_TRUE(app.Update(now)) << "the panel goes";
    Draw();

    Access::SetCinemaEnabled(app, true);
    now = sdl_compat::GetTicks();
    EXPECT_TRUE(app.Update(now)) << "the strip appears";
    Draw();
    const std::uint64_t drawnAt = sdl_compat::GetTicks();
    const std::uint64_t next = app.NextTimedChangeTicks(drawnAt);
    EXPECT_GT(next, drawnAt);
    EXPECT_LE(next, drawnAt + 1000) << "the seconds left fall within a second";
    EXPECT_TRUE(app.Update(drawnAt + 1000)) << "a second later the strip shows another count";
    Access::SetCinemaEnabled(app, false);
}

} // namespace
