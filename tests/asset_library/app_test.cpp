// The asset library's application object without a window: construction and session
// take-over, key, pointer and wheel routing, the EGL score, the font search and what the
// session save writes.
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_events.h"
#include "app_test_access.h"
#include "asset_library_app_layout.h"
#include "asset_preview_layout.h"
#include "assets/asset_library.h"
#include "platform/sdl_compat_events.h"
#include "fake_opener.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using namespace tarvik::asset_library_app;
using Access = AssetLibraryAppTestAccess;
using namespace asset_library_test;
namespace fs = std::filesystem;

// Builds an application with an empty first path and no asset roots; nullopt stands for a run
// without a saved session. The unique_ptr lets a test end the application's life by closing a
// scope.
std::unique_ptr<AssetLibraryApp> MakeApp(std::optional<AssetLibrarySessionState> session = std::nullopt,
                                         AssetBenchmarkSettings settings = {})
{
    return std::make_unique<AssetLibraryApp>(fs::path(), std::vector<fs::path>{}, settings, std::move(session));
}


// Also carries the quit event: the type is the first member of each SDL event structure, so
// writing it through the window part sets it for the whole event.
void WindowEvent(AssetLibraryApp& app, sdl_compat::SDL_EventType type, int data1 = 0, int data2 = 0)
{
    sdl_compat::SDL_Event event{};
    event.window.type = type;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Access::ProcessEvent(app, event);
}

// A point inside the preview area of the default 1440 x 900 window.
constexpr float kViewportX = 700.0f;
constexpr float kViewportY = 400.0f;

// With all else equal, a zero first argument is worth 1000 points: 1160 against 160. So a
// configuration without alpha and with only 16 depth bits (1010) still beats one with alpha, 24
// depth bits and 8 stencil bits (160). Four samples cost 10 points, 1160 down to 1150.
TEST(app, EGLConfigScorePrefersNoAlphaOverDeeperDepth)
{
    EXPECT_EQ(ScoreAssetEGLConfig(8, 24, 8, 0), 160);
    EXPECT_EQ(ScoreAssetEGLConfig(0, 16, 0, 0), 1010);
    EXPECT_EQ(ScoreAssetEGLConfig(0, 24, 8, 0), 1160);
    EXPECT_EQ(ScoreAssetEGLConfig(0, 24, 8, 4), 1150);
}

TEST(app, ConstructorDefaultsWithoutSession)
{
    AssetBenchmarkSettings settings;
    settings.targetFps = 5000; // validated to the limit's range
    auto app = MakeApp(std::nullopt, settings);
    EXPECT_EQ(Access::Width(*app), 1440);
    EXPECT_EQ(Access::Height(*app), 900);
    EXPECT_EQ(app->Status(), "Scanning asset roots...");
    EXPECT_EQ(Access::Category(*app), "All");
    EXPECT_EQ(Access::SelectedIndex(*app), -1);
    EXPECT_EQ(Access::ViewportCount(*app), 1u);
    // Later tests count from this starting camera: the orbit test from yaw 0.55 and pitch 0.22,
    // the pan from distance 4.
    EXPECT_FLOAT_EQ(Access::Yaw(*app), 0.55f);
    EXPECT_FLOAT_EQ(Access::Pitch(*app), 0.22f);
    EXPECT_FLOAT_EQ(Access::Distance(*app), 4.0f);
    EXPECT_FLOAT_EQ(Access::ModelExtent(*app), 2.0f);
    EXPECT_TRUE(Access::ShowGrid(*app));
    EXPECT_TRUE(Access::ShowLighting(*app));
    EXPECT_FALSE(Access::AutoRotate(*app));
    EXPECT_EQ(Access::View(*app), ViewMode::Textured);
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::Auto);
    EXPECT_EQ(Access::PreviousAutoLOD(*app), AssetLODLevel::Auto);
    // The requested level and the active one are separate: the request starts as Auto while LOD0
    // is the level in use.
    EXPECT_EQ(Access::ActiveLOD(*app), AssetLODLevel::LOD0);
    EXPECT_EQ(Access::Manifest(*app).schemaVersion, 2);
    EXPECT_EQ(Access::Manifest(*app).profileVersion, "tarvik-default-lod-v2");
    EXPECT_EQ(Access::Manifest(*app).simplifierVersion, "qem-edge-collapse-v1");
    EXPECT_TRUE(Access::ThumbnailPrefetchDirty(*app));
    EXPECT_EQ(Access::BenchmarkGroupRevision(*app), 1u);
    // In OpenGL -1 is the location of no uniform; the line shader does not exist until its
    // renderer is initialised.
    EXPECT_EQ(Access::LineMvpLocation(*app), -1);
    EXPECT_EQ(Access::CinemaInterval(*app), 30u);
    EXPECT_EQ(Access::TargetFps(*app), 1000u);
    EXPECT_FLOAT_EQ(Access::Renderer(*app).BaseColor[0], 1.0f);
    EXPECT_FLOAT_EQ(Access::Renderer(*app).BaseColor[2], 1.0f);
    EXPECT_TRUE(Access::Renderer(*app).bUseStudioLighting);
    EXPECT_TRUE(Access::Running(*app));
}

// The saved values are partly out of range on purpose. Five viewports become 4, view mode 7
// becomes Wireframe and an empty category becomes "All", while values in range, such as the scroll
// of 300, arrive unchanged.
TEST(app, ConstructorTakesOverTheSavedSession)
{
    AssetLibrarySessionState session;
    session.viewportCount = 5;
    session.viewMode = 7;
    session.category = "";
    session.search = "chair";
    session.previewScroll = 300.0f;
    session.cinemaIntervalSeconds = 45;
    session.autoRotate = true;
    session.showGrid = false;
    session.showLighting = false;
    session.compareMode = true;
    session.requestedLod = 4;
    session.yaw = 2.0f; // the camera waits for the first model
    AssetBenchmarkSettings settings;
    settings.enabled = true;
    auto app = MakeApp(session, settings);
    EXPECT_EQ(Access::ViewportCount(*app), 4u);
    EXPECT_EQ(Access::View(*app), ViewMode::Wireframe);
    EXPECT_EQ(Access::Category(*app), "All");
    EXPECT_EQ(Access::Search(*app), "chair");
    EXPECT_FLOAT_EQ(Access::ThumbnailScroll(*app), 300.0f);
    EXPECT_EQ(Access::CinemaInterval(*app), 45u);
    EXPECT_TRUE(Access::AutoRotate(*app));
    EXPECT_FALSE(Access::ShowGrid(*app));
    EXPECT_FALSE(Access::ShowLighting(*app));
    EXPECT_TRUE(Access::CompareMode(*app));
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::LOD4);
    EXPECT_FLOAT_EQ(Access::Yaw(*app), 0.55f);
    // The benchmark is switched on only once start-up has a context.
    EXPECT_FALSE(Access::Benchmark(*app).enabled);
    EXPECT_TRUE(Access::BenchmarkAtStartup(*app));

    // MakeApp received a copy, so the same state can be altered here and used for a second
    // application. A saved level of -1 stands for Auto.
    session.requestedLod = -1;
    session.category = "props";
    auto automatic = MakeApp(session);
    EXPECT_EQ(Access::RequestedLOD(*automatic), AssetLODLevel::Auto);
    EXPECT_EQ(Access::Category(*automatic), "props");
}

// The digit is one above the level: 1 asks for LOD0 and 7 for LOD6. 0 returns to Auto, and 8 and 9
// have no level and leave the request alone.
TEST(app, LevelKeysOutsideTheBenchmark)
{
    auto app = MakeApp();
    Key(*app, sdl_compat::SDLK_1);
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::LOD0);
    Key(*app, sdl_compat::SDLK_7);
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::LOD6);
    // A remembered automatic level is planted here so that the check below shows key 0 clearing it
    // as well as the request.
    Access::PreviousAutoLOD(*app) = AssetLODLevel::LOD3;
    Key(*app, sdl_compat::SDLK_0);
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::Auto);
    EXPECT_EQ(Access::PreviousAutoLOD(*app), AssetLODLevel::Auto);
    // Puts the request on LOD3, which is neither the default nor the highest level, so a change
    // made by 8 or 9 would show.
    Key(*app, sdl_compat::SDLK_4);
    for (sdl_compat::SDL_Keycode key : {sdl_compat::SDLK_8, sdl_compat::SDLK_9}) {
        Key(*app, key);
        EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::LOD3);
    }
}

// While the benchmark is on, the same digit keys go to its own level: 3 sets LOD2 there and the
// preview's request stays on Auto. Switching the benchmark off must therefore find the preview's
// choice untouched.
TEST(app, LevelKeysInTheBenchmarkSetItsLevel)
{
    auto app = MakeApp();
    Key(*app, sdl_compat::SDLK_B);
    ASSERT_TRUE(Access::Benchmark(*app).enabled);
    Key(*app, sdl_compat::SDLK_3);
    EXPECT_EQ(Access::Benchmark(*app).lod, AssetLODLevel::LOD2);
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::Auto);
    // Space turns the benchmark's rotation, not the preview's.
    const bool rotate = Access::Benchmark(*app).autoRotate;
    Key(*app, sdl_compat::SDLK_SPACE);
    EXPECT_NE(Access::Benchmark(*app).autoRotate, rotate);
    EXPECT_FALSE(Access::AutoRotate(*app));
}

TEST(app, ToggleKeysAndRepeats)
{
    struct Case
    {
        sdl_compat::SDL_Keycode key;
        // Each accessor returns a reference to the flag inside the application, so one table can
        // read different flags through one pointer type.
        bool& (*flag)(AssetLibraryApp&);
    };
    const Case cases[] = {
        {sdl_compat::SDLK_G, &Access::ShowGrid},     {sdl_compat::SDLK_L, &Access::ShowLighting},
        {sdl_compat::SDLK_C, &Access::CompareMode},  {sdl_compat::SDLK_A, &Access::AutoRotate},
        {sdl_compat::SDLK_SPACE, &Access::AutoRotate},
    };
    // Each key gets a new application. The first press flips the flag, the repeat leaves it
    // flipped, and the press with Control flips it back, which is why the last check expects the
    // starting value.
    for (const Case& each : cases) {
        auto app = MakeApp();
        const bool before = each.flag(*app);
        Key(*app, each.key);
        EXPECT_NE(each.flag(*app), before) << each.key;
        // A held key repeats without acting again.
        Key(*app, each.key, 0, true);
        EXPECT_NE(each.flag(*app), before) << each.key;
        // Control does not change the binding.
        Key(*app, each.key, sdl_compat::SDL_KMOD_LCTRL);
        EXPECT_EQ(each.flag(*app), before) << each.key;
    }

    // The order matters: Textured is the default, so T comes last, after S and W have moved the
    // mode away from it.
    auto app = MakeApp();
    Key(*app, sdl_compat::SDLK_S);
    EXPECT_EQ(Access::View(*app), ViewMode::Solid);
    Key(*app, sdl_compat::SDLK_W);
    EXPECT_EQ(Access::View(*app), ViewMode::Wireframe);
    Key(*app, sdl_compat::SDLK_T);
    EXPECT_EQ(Access::View(*app), ViewMode::Textured);
}

TEST(app, SearchFieldTakesTextAndEditsWholeCharacters)
{
    auto app = MakeApp();
    // The right Control key opens the field here and the left one further down, so both modifier
    // bits are covered.
    Key(*app, sdl_compat::SDLK_F, sdl_compat::SDL_KMOD_RCTRL);
    ASSERT_TRUE(Access::SearchActive(*app));
    // G types into the field (as text input) and leaves the grid alone.
    Key(*app, sdl_compat::SDLK_G);
    Text(*app, "Café");
    EXPECT_TRUE(Access::ShowGrid(*app));
    EXPECT_EQ(Access::Search(*app), "Café");
    // The last character is two bytes in UTF-8, C3 A9. One BackSpace has to take both; taking a
    // single byte would leave a broken string.
    Key(*app, sdl_compat::SDLK_BACKSPACE);
    EXPECT_EQ(Access::Search(*app), "Caf");
    Key(*app, sdl_compat::SDLK_RETURN);
    EXPECT_FALSE(Access::SearchActive(*app));
    // Outside the field text goes nowhere and keys act again.
    Text(*app, "x");
    EXPECT_EQ(Access::Search(*app), "Caf");
    Key(*app, sdl_compat::SDLK_G);
    EXPECT_FALSE(Access::ShowGrid(*app));

    // Return closed the field above; Escape is the second way out. The field is opened again
    // first, so that Escape has something to close.
    Key(*app, sdl_compat::SDLK_F, sdl_compat::SDL_KMOD_LCTRL);
    Key(*app, sdl_compat::SDLK_ESCAPE);
    EXPECT_FALSE(Access::SearchActive(*app));
}

// While the search field or the typed path has the keys, every click target acts on its
// first press, and the press takes the keys from the field: keys act again, later text goes
// nowhere, and what was typed stays. A press in the field itself keeps them there.
// Ctrl+A selects the whole text of the search field and of the typed path, and the next
// BackSpace, Delete or typed text replaces it; modifiers held on the way keep the selection,
// any other key drops it, and without it BackSpace takes one character and Delete none.
TEST(app, CtrlAThenAnEditReplacesTheWholeFieldText)
{
    using Step = std::function<void(AssetLibraryApp&)>;
    // Builds a step to be run later on whichever application the loop has made. The inner lambda
    // captures by value because code and mod are gone once this call returns.
    const auto key = [](sdl_compat::SDL_Keycode code, sdl_compat::SDL_Keymod mod = 0) {
        return Step([=](AssetLibraryApp& app) { Key(app, code, mod); });
    };
    // Only the pointer is captured, not the characters, so the text given here has to be a literal
    // or otherwise outlive the steps.
    const auto text = [](const char* typed) { return Step([=](AssetLibraryApp& app) { Text(app, typed); }); };
    const Step selectAll = key(sdl_compat::SDLK_A, sdl_compat::SDL_KMOD_LCTRL);
    const Step backSpace = key(sdl_compat::SDLK_BACKSPACE);
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // The text expected in the field after all steps have run, starting from the five bytes of
        // "m\xC3\xA9ta".
        std::string left;
    };
    // The letter t after \xA9 is not a hexadecimal digit, so it ends the escape and the literals
    // read as intended. A letter from a to f in its place would be drawn into the escape.
    const Case cases[] = {
        {"Ctrl+A then BackSpace", {selectAll, backSpace}, ""},
        {"Ctrl+A then Delete", {selectAll, key(sdl_compat::SDLK_DELETE)}, ""},
        {"Ctrl+A then typing", {selectAll, text("x")}, "x"},
        {"Ctrl+A, Shift held, then typing",
         {key(sdl_compat::SDLK_LCTRL, sdl_compat::SDL_KMOD_LCTRL), selectAll, key(sdl_compat::SDLK_LSHIFT), text("Q")},
         "Q"},
        {"Ctrl+A twice then BackSpace", {selectAll, selectAll, backSpace}, ""},
        {"BackSpace alone", {backSpace}, "m\xC3\xA9t"},
        {"Delete alone", {key(sdl_compat::SDLK_DELETE)}, "m\xC3\xA9ta"},
        {"Ctrl+A, then an arrow, then BackSpace", {selectAll, key(sdl_compat::SDLK_LEFT), backSpace}, "m\xC3\xA9t"},
        {"Ctrl+A, BackSpace, then typing", {selectAll, backSpace, text("qq")}, "qq"},
    };
    // Each case runs once in the search field and once in the typed path, with a new application
    // each time, so no selection or text carries over.
    for (const bool typedPath : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (typedPath ? ", typed path" : ", search"));
            auto app = MakeApp();
            // Neither name contains any of the texts the cases leave behind: "meta" has a plain e,
            // so the accented text does not match it. The filter must then show both records for
            // an empty field and none otherwise.
            for (const char* name : {"meta", "other"}) {
                AssetRecord record;
                record.name = name;
                record.path = fs::path("/nonexistent/models") / (std::string(name) + ".glb");
                Access::Records(*app).push_back(record);
            }
            // The records were put in directly, so the filtered list is rebuilt before any step
            // depends on it.
            Access::RebuildFilter(*app, false, false);
            if (typedPath)
                Access::PathEntryActive(*app) = true;
            else
                Key(*app, sdl_compat::SDLK_F, sdl_compat::SDL_KMOD_LCTRL);
            Text(*app, "m\xC3\xA9ta");
            for (const Step& step : c.steps)
                step(*app);
            EXPECT_EQ(typedPath ? Access::AssetPathInput(*app) : Access::Search(*app), c.left);
            // The field without the keys has to stay empty; an edit that reached both fields would
            // show here.
            EXPECT_EQ(typedPath ? Access::Search(*app) : Access::AssetPathInput(*app), "");
            EXPECT_TRUE(typedPath ? Access::PathEntryActive(*app) : Access::SearchActive(*app));
            if (!typedPath) { // the filter follows the field
                // "x" also has to give 0, although both paths contain that letter in
                // "nonexistent": the directory part of a path does not count as a match.
                EXPECT_EQ(Access::FilteredIndices(*app).size(), c.left.empty() ? 2u : 0u);
            }
        }
    }
}

// Every target is tried with the keys in the search field and again with them in the typed path. A
// press that only closed the field, and needed a second click to act, would fail the check of
// acted.
TEST(app, ClicksActWhileATextFieldHasTheKeys)
{
    const float w = 1440.0f;
    // The points come from the layout function the test shares with the application, for the
    // default window size, so they follow a change in the layout. The toolbar points below are
    // fixed distances from the right edge instead.
    const PreviewRect cards = ComputeAssetPreviewLayout(1440, 900, kInspectorWidth).Cards;
    const float deleteY = ComputeAssetPreviewLayout(1440, 900, kInspectorWidth).Viewport.y1 + 20.0f;
    // prepare runs after a text field has been given the keys and just before the click. acted
    // then reads the application and says whether the press had its effect. keepsField marks a
    // target that holds on to the keys afterwards.
    struct Target
    {
        const char* name;
        float x, y;
        std::function<void(AssetLibraryApp&)> prepare;
        std::function<bool(AssetLibraryApp&)> acted;
        bool keepsField = false;
    };
    const auto none = [](AssetLibraryApp&) {};
    // The second card is hit 150 + 70 pixels below the top of the list, 70 into a row that starts
    // 150 down. The LOD option is at x = 1440 - 328 + 10 = 1122, which is 30 pixels into the Auto
    // button; Auto is already requested, so only the status text can show that the click arrived.
    const Target targets[] = {
        {"second card", cards.x1 + 70.0f, cards.y1 + 150.0f + 70.0f, none,
         [](AssetLibraryApp& app) { return Access::SelectedIndex(app) == 1; }},
        {"viewport", kViewportX, kViewportY, none,
         [](AssetLibraryApp& app) { return Access::SelectedViewportPath(app) == Access::Records(app)[0].path; }},
        {"delete button of a chosen viewport", w - 180.0f, deleteY,
         [](AssetLibraryApp& app) { Access::SelectedViewportPath(app) = Access::Records(app)[0].path; },
         [](AssetLibraryApp& app) { return Access::DeleteConfirmationVisible(app); }},
        {"category button", w - 600.0f, 30.0f, none,
         [](AssetLibraryApp& app) { return Access::Category(app) == "Props"; }},
        {"grid button", w - 100.0f, 30.0f, none, [](AssetLibraryApp& app) { return !Access::ShowGrid(app); }},
        {"view-mode button", w - 450.0f, 30.0f, none,
         [](AssetLibraryApp& app) { return Access::View(app) == ViewMode::Solid; }},
        {"LOD option", w - 328.0f + 10.0f, Access::LODSelectorTop(*MakeApp()) + 15.0f, none,
         [](AssetLibraryApp& app) { return Access::StatusText(app) == "LOD selection: Auto"; }},
        {"search field", 500.0f, 30.0f, none, [](AssetLibraryApp& app) { return Access::SearchActive(app); }, true},
    };
    for (const bool typedPath : {false, true}) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(target.name) + (typedPath ? ", typed path" : ", search"));
            auto app = MakeApp();
            for (const char* name : {"m0", "m1", "m2"}) {
                AssetRecord record;
                record.name = name;
                record.path = fs::path("/nonexistent/models") / (std::string(name) + ".glb");
                // One shared category, so that a single press on the category button leads from
                // "All" to "Props".
                record.category = "Props";
                Access::Records(*app).push_back(record);
            }
            Access::RebuildFilter(*app, false, false);
            // Selects the first record: the LOD selector takes no clicks without a selected model,
            // and a click on the second card then has to move the index from 0 to 1.
            Access::SelectFiltered(*app, 0);
            if (typedPath) {
                Access::PathEntryActive(*app) = true;
                Access::AssetPathInput(*app) = "/typed";
            } else {
                Key(*app, sdl_compat::SDLK_F, sdl_compat::SDL_KMOD_LCTRL);
                // "m" matches all three names, so the filter keeps every card in its place and the
                // second card is still index 1.
                Text(*app, "m");
                ASSERT_TRUE(Access::SearchActive(*app));
            }
            target.prepare(*app);
            // One press and one release, with nothing before them, so the effect has to come from
            // the first click.
            Button(*app, true, 1, target.x, target.y);
            Button(*app, false, 1, target.x, target.y);
            EXPECT_TRUE(target.acted(*app)) << Access::StatusText(*app);
            EXPECT_EQ(Access::Search(*app), typedPath ? "" : "m");
            EXPECT_EQ(Access::AssetPathInput(*app), typedPath ? "/typed" : "");
            if (target.keepsField)
                continue;
            EXPECT_FALSE(Access::SearchActive(*app));
            EXPECT_FALSE(Access::PathEntryActive(*app));
            if (Access::DeleteConfirmationVisible(*app))
                continue; // the dialog has the keys now
            // Keys act again; text goes nowhere.
            Text(*app, "x");
            EXPECT_EQ(Access::Search(*app), typedPath ? "" : "m");
            EXPECT_EQ(Access::AssetPathInput(*app), typedPath ? "/typed" : "");
            // Read afresh instead of assumed, because the grid button's case has already switched
            // the grid off.
            const bool grid = Access::ShowGrid(*app);
            Key(*app, sdl_compat::SDLK_G);
            EXPECT_NE(Access::ShowGrid(*app), grid);
        }
    }
}

// A character goes as a whole only if all its bytes are there. E2 announces three bytes: with both
// followers the euro sign disappears at once, but with one follower only the last byte is taken
// and E2 stays. An empty string stays empty.
TEST(app, RemoveLastUtf8CharacterTable)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"abc", "ab"},
        {"Café", "Caf"},
        {"a\xE2\x82\xAC", "a"},       // euro sign, three bytes
        {"a\xF0\x9F\x98\x80", "a"},   // emoji, four bytes
        {"\x80", ""},                 // a lone continuation byte
        {"a\xE2\x82", "a\xE2"},       // a cut character goes byte by byte
    };
    for (const auto& each : cases) {
        // The function edits its argument in place, so it works on a copy and the table's input is
        // still there for the failure message.
        std::string text = each.in;
        RemoveLastUtf8Character(text);
        EXPECT_EQ(text, each.out) << each.in;
    }
}

TEST(app, WheelZoomStepsAndStops)
{
    auto app = MakeApp();
    Access::ModelExtent(*app) = 2.0f;
    Access::Distance(*app) = 4.0f;
    Wheel(*app, 1.0f, kViewportX, kViewportY);
    // One notch multiplies the distance by exp(-0.12), about 0.887, so 4 becomes about 3.55. Steps
    // are relative, which makes zooming feel the same near and far.
    EXPECT_NEAR(Access::Distance(*app), 4.0f * std::exp(-0.12f), 1e-5f);
    // Going from 3.55 to 0.24 takes 23 more notches, so 100 are plenty to run into the near limit
    // for a model extent of 2.
    for (int step = 0; step < 100; ++step)
        Wheel(*app, 1.0f, kViewportX, kViewportY);
    EXPECT_FLOAT_EQ(Access::Distance(*app), 0.24f);
    // The way from 0.24 to 100 takes 51 notches, so 200 are enough to reach the far limit and
    // press against it.
    for (int step = 0; step < 200; ++step)
        Wheel(*app, -1.0f, kViewportX, kViewportY);
    EXPECT_FLOAT_EQ(Access::Distance(*app), 100.0f);
    // Outside the preview the wheel does not zoom.
    Wheel(*app, 1.0f, 1400.0f, 30.0f);
    EXPECT_FLOAT_EQ(Access::Distance(*app), 100.0f);
}

// The reported 200 x 100 is raised to 320 x 240 before anything is laid out. The preview is then
// just one pixel wide, which makes this a check of both inclusive edges as well.
TEST(app, TinyWindowLaysOutAs320By240)
{
    auto app = MakeApp();
    WindowEvent(*app, sdl_compat::SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, 200, 100);
    EXPECT_EQ(Access::Width(*app), 320);
    EXPECT_EQ(Access::Height(*app), 240);
    // At 320 x 240 the preview runs from (194, 78) to (195, 194), edges included.
    EXPECT_TRUE(Access::IsInViewport(*app, 194.0f, 78.0f));
    EXPECT_TRUE(Access::IsInViewport(*app, 195.0f, 194.0f));
    // Its y of 100 lies between 78 and 194, so only x, one past the right edge, can turn the point
    // down.
    EXPECT_FALSE(Access::IsInViewport(*app, 196.0f, 100.0f));
    EXPECT_FLOAT_EQ(Access::LODSelectorTop(*app), 238.0f);
}

TEST(app, OrbitAndPanGestures)
{
    auto app = MakeApp();
    Button(*app, true, 1, kViewportX, kViewportY);
    ASSERT_TRUE(Access::Orbiting(*app));
    Motion(*app, kViewportX + 10.0f, kViewportY + 5.0f, 1);
    // Both angles move 0.008 per pixel: 10 pixels to the right take 0.08 off the yaw and 5 pixels
    // down add 0.04 to the pitch.
    EXPECT_NEAR(Access::Yaw(*app), 0.55f - 0.08f, 1e-6f);
    EXPECT_NEAR(Access::Pitch(*app), 0.22f + 0.04f, 1e-6f);
    // Leaving the window during the drag keeps orbiting; focus loss ends it.
    Motion(*app, -50.0f, kViewportY + 5.0f, 1);
    EXPECT_TRUE(Access::Orbiting(*app));
    // The release may go to another window once the focus is lost, so the gesture and the held
    // button both have to be cleared here.
    WindowEvent(*app, sdl_compat::SDL_EVENT_WINDOW_FOCUS_LOST);
    EXPECT_FALSE(Access::Orbiting(*app));
    EXPECT_FALSE(Access::LeftButtonHeld(*app));

    // Pitch stops at 1.45.
    Button(*app, true, 1, kViewportX, kViewportY);
    // 1000 pixels would add 8 to a pitch of 0.26, far past the limit. The pointer also ends below
    // the 900-pixel window, and the release there must still end the orbit.
    Motion(*app, kViewportX, kViewportY + 1000.0f, 1);
    EXPECT_FLOAT_EQ(Access::Pitch(*app), 1.45f);
    Button(*app, false, 1, kViewportX, kViewportY + 1000.0f);
    EXPECT_FALSE(Access::Orbiting(*app));

    // Right button pans along the view.
    Access::Yaw(*app) = 0.0f;
    Button(*app, true, 3, kViewportX, kViewportY);
    ASSERT_TRUE(Access::Panning(*app));
    // The move reports no held button, yet the pan goes on: it follows from the earlier press. The
    // shift is pixels times distance times 0.002, so 10 x 4 x 0.002 = 0.08, against the direction
    // of the drag.
    Motion(*app, kViewportX + 10.0f, kViewportY, 0);
    EXPECT_NEAR(Access::Target(*app)[0], -10.0f * 4.0f * 0.002f, 1e-6f);
    Button(*app, false, 3, kViewportX + 10.0f, kViewportY);
    EXPECT_FALSE(Access::Panning(*app));

    // A press outside the preview starts nothing.
    Button(*app, true, 1, 100.0f, 600.0f);
    EXPECT_FALSE(Access::Orbiting(*app));
}

// HandleClick is called directly here, and its result says whether the click was taken. Each
// toolbar button is told by its distance from the right edge of the 1440-pixel window.
TEST(app, ToolbarClicksAndScanGuard)
{
    auto app = MakeApp();
    const float w = 1440.0f;
    EXPECT_TRUE(Access::HandleClick(*app, w - 100.0f, 30.0f)); // grid
    EXPECT_FALSE(Access::ShowGrid(*app));
    EXPECT_TRUE(Access::HandleClick(*app, w - 40.0f, 30.0f)); // lighting
    EXPECT_FALSE(Access::ShowLighting(*app));
    EXPECT_TRUE(Access::HandleClick(*app, w - 450.0f, 30.0f)); // view mode
    EXPECT_EQ(Access::View(*app), ViewMode::Solid);
    EXPECT_TRUE(Access::HandleClick(*app, w - 200.0f, 30.0f)); // rotate
    EXPECT_TRUE(Access::AutoRotate(*app));
    EXPECT_TRUE(Access::HandleClick(*app, 500.0f, 30.0f)); // search field
    EXPECT_TRUE(Access::SearchActive(*app));
    // False leaves the press in the preview to the camera gestures.
    EXPECT_FALSE(Access::HandleClick(*app, kViewportX, kViewportY));

    // A click anywhere while a scan runs does nothing.
    Access::ScanInProgress(*app) = true;
    // During a scan the click counts as taken, so it goes no further, but it changes nothing: the
    // grid is still off from the first click of this test.
    EXPECT_TRUE(Access::HandleClick(*app, w - 100.0f, 30.0f));
    EXPECT_FALSE(Access::ShowGrid(*app));
    // The same guard seen through the event path: a press in the preview starts no orbit either.
    Button(*app, true, 1, kViewportX, kViewportY);
    EXPECT_FALSE(Access::Orbiting(*app));
}

TEST(app, LODSelectorClicksFromTheRightEdge)
{
    auto app = MakeApp();
    const float w = 1440.0f;
    const float top = Access::LODSelectorTop(*app) + 10.0f;
    // Without a selected model the selector takes no clicks.
    EXPECT_FALSE(Access::HandleClick(*app, w - 348.0f + 54.0f + 37.0f * 2.0f + 5.0f, top));
    Access::AddSelectedRecord(*app, "/models/chair.glb");
    // The selector begins at 1440 - 348 = 1092 with the Auto button. The level buttons start 54
    // pixels in, at 1146, and follow every 37 pixels, so LOD2 starts at 1146 + 74 = 1220 and the
    // click at 1225 hits it. The LOD6 click at 1402 lies 34 pixels into its button, near the right
    // end.
    const struct
    {
        float x;
        AssetLODLevel level;
        const char* status;
    } cases[] = {
        {w - 348.0f + 54.0f + 37.0f * 2.0f + 5.0f, AssetLODLevel::LOD2, "LOD selection: LOD2"},
        {w - 348.0f + 54.0f + 37.0f * 6.0f + 34.0f, AssetLODLevel::LOD6, "LOD selection: LOD6"},
        {w - 348.0f + 1.0f, AssetLODLevel::Auto, "LOD selection: Auto"},
        {w - 348.0f + 54.0f, AssetLODLevel::LOD0, "LOD selection: LOD0"},
    };
    for (const auto& each : cases) {
        EXPECT_TRUE(Access::HandleClick(*app, each.x, top)) << each.status;
        EXPECT_EQ(Access::RequestedLOD(*app), each.level) << each.status;
        EXPECT_EQ(app->Status(), each.status);
    }
    // The gap between two buttons is not a button.
    Access::RequestedLOD(*app) = AssetLODLevel::LOD5;
    EXPECT_FALSE(Access::HandleClick(*app, w - 348.0f + 53.0f, top));
    EXPECT_EQ(Access::RequestedLOD(*app), AssetLODLevel::LOD5);
}

TEST(app, CloseEventsStopTheLoop)
{
    // Each type needs its own application, because the first event has already stopped the other's
    // loop.
    for (sdl_compat::SDL_EventType type : {sdl_compat::SDL_EVENT_QUIT, sdl_compat::SDL_EVENT_WINDOW_CLOSE_REQUESTED}) {
        auto app = MakeApp();
        WindowEvent(*app, type);
        EXPECT_FALSE(Access::Running(*app));
    }
}

TEST(app, ShutdownWaitsForARunningScan)
{
    // Declared outside the block so that it outlives the application, since the worker writes to
    // it by reference. It is atomic because the worker and the test are different threads.
    std::atomic<bool> finished{false};
    {
        auto app = MakeApp();
        Access::StartScanWorker(*app, [&finished] {
            // The pause keeps the worker busy while the block ends, so the destructor meets a scan
            // that is still running. If it did not wait, the flag would still be false below.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

TEST(app, FontIsNeverTakenFromTheWorkingDirectory)
{
    tarvik_test::TempDir directory;
    fs::create_directories(directory / "assets");
    tarvik_test::WriteFile(directory / "assets/JetBrainsMono-Medium.ttf", "not a font");
    const fs::path previous = fs::current_path();
    // From here the relative path "assets/JetBrainsMono-Medium.ttf" exists, so a search that
    // looked in the working directory would find it.
    fs::current_path(directory.Path());
    auto app = MakeApp();
    const std::string found = Access::FindFontPath(*app);
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the temporary directory goes away.
    fs::current_path(previous);
    EXPECT_NE(found, "assets/JetBrainsMono-Medium.ttf");
    // Which system font exists depends on the machine, so the result can be one of those or
    // nothing. All that is required is that it is not relative.
    EXPECT_TRUE(found.empty() || fs::path(found).is_absolute()) << found;
    EXPECT_EQ(found.find(directory.Path()), std::string::npos) << found;

    // The first two candidates are built from the directory of the executable. The ".." stays in
    // the second one, as fs::path compares the text of its parts without resolving them.
    const std::string font = "JetBrainsMono-Medium.ttf";
    EXPECT_EQ(AssetFontCandidates("/opt/tarvik/bin/tarvik_asset_library"),
              (std::vector<fs::path>{"/opt/tarvik/bin/assets/" + font, "/opt/tarvik/bin/../share/tarvik/assets/" + font,
                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                     "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"}));
    // Without a readable executable path only the system fonts remain.
    const std::vector<fs::path> systemOnly = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                              "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"};
    EXPECT_EQ(AssetFontCandidates(""), systemOnly);
    // A relative executable path depends on the working directory, so it counts like an empty one
    // and adds no candidates.
    EXPECT_EQ(AssetFontCandidates("bin/tarvik_asset_library"), systemOnly);

    // The first existing candidate wins; missing ones are passed over.
    Access::SetFontCandidates(*app, {directory / "missing.ttf", directory / "assets/JetBrainsMono-Medium.ttf"});
    EXPECT_EQ(Access::FindFontPath(*app), directory / "assets/JetBrainsMono-Medium.ttf");
    Access::SetFontCandidates(*app, {directory / "missing.ttf"});
    // With no existing candidate the result is an empty string, which callers have to expect.
    EXPECT_EQ(Access::FindFontPath(*app), "");
}

// The numbers differ from the defaults, for example 700 instances against 1000 and a limit of 90
// fps against 120. A test can therefore tell a kept value from a default one.
AssetLibrarySessionState SavedSession()
{
    AssetLibrarySessionState session;
    session.selectedAssetPath = "/models/chair.glb";
    session.yaw = 1.25f;
    session.pitch = -0.5f;
    session.distance = 7.0f;
    session.target[0] = 1.0f;
    session.previewScroll = 300.0f;
    session.requestedLod = 3;
    session.benchmarkInstances = 700;
    session.benchmarkSpacing = 2.0f;
    session.benchmarkLod = 5;
    session.benchmarkAutoRotate = true;
    session.fpsLimit = 90;
    return session;
}

// The saved camera, scroll, level and selection wait for the first model. Until they have been
// applied, a save has to hand back the loaded values, or a run closed early would replace them
// with start-up ones.
TEST(app, SessionKeepsWhatWasNotRestoredYet)
{
    auto app = MakeApp(SavedSession());
    // The camera moved and the scroll changed before the saved view was applied.
    Access::Yaw(*app) = 0.1f;
    Access::Distance(*app) = 2.0f;
    Access::ThumbnailScroll(*app) = 0.0f;
    Access::RequestedLOD(*app) = AssetLODLevel::LOD1;
    Access::ShowGrid(*app) = false;
    AssetLibrarySessionState saved = Access::SessionStateToSave(*app);
    EXPECT_EQ(saved.selectedAssetPath, "/models/chair.glb");
    EXPECT_FLOAT_EQ(saved.yaw, 1.25f);
    EXPECT_FLOAT_EQ(saved.pitch, -0.5f);
    EXPECT_FLOAT_EQ(saved.distance, 7.0f);
    EXPECT_FLOAT_EQ(saved.target[0], 1.0f);
    EXPECT_FLOAT_EQ(saved.previewScroll, 300.0f);
    EXPECT_EQ(saved.requestedLod, 3);
    EXPECT_FALSE(saved.showGrid); // applied at construction, so saved as it is now

    // From this point the application's own values count: yaw 0.1 is saved instead of 1.25, and
    // LOD1 as the number 1 instead of 3.
    Access::MarkSessionViewRestored(*app);
    saved = Access::SessionStateToSave(*app);
    EXPECT_FLOAT_EQ(saved.yaw, 0.1f);
    EXPECT_FLOAT_EQ(saved.distance, 2.0f);
    EXPECT_FLOAT_EQ(saved.previewScroll, 0.0f);
    EXPECT_EQ(saved.requestedLod, 1);
}

// A value from the command line holds for one run. As long as it is unchanged, the save writes
// what the session had: 700 instances, not the 50 of this run, and 90 fps, not 30.
TEST(app, SessionKeepsOneOffCommandLineValues)
{
    // The command line asked for 50 instances, spacing 3, LOD 1, no rotation and 30 fps.
    AssetBenchmarkSettings commandLine;
    commandLine.instanceCount = 50;
    commandLine.spacingScale = 3.0f;
    commandLine.lod = AssetLODLevel::LOD1;
    commandLine.autoRotate = false;
    commandLine.targetFps = 30;
    commandLine.enabled = true;
    auto app = MakeApp(SavedSession(), commandLine);
    Access::Benchmark(*app).enabled = true; // as start-up switches it on
    AssetLibrarySessionState saved = Access::SessionStateToSave(*app);
    EXPECT_EQ(saved.benchmarkInstances, 700u);
    EXPECT_FLOAT_EQ(saved.benchmarkSpacing, 2.0f);
    EXPECT_EQ(saved.benchmarkLod, 5);
    EXPECT_TRUE(saved.benchmarkAutoRotate);
    EXPECT_EQ(saved.fpsLimit, 90u);
    // The benchmark is on only because the command line asked for it, so the saved mode stays off.
    EXPECT_FALSE(saved.benchmarkMode);

    // What the user changes during the run is saved.
    Access::Benchmark(*app).instanceCount = 80;
    Access::Benchmark(*app).enabled = false;
    saved = Access::SessionStateToSave(*app);
    EXPECT_EQ(saved.benchmarkInstances, 80u);
    EXPECT_FALSE(saved.benchmarkMode);

    // Without a saved session the start-up values are the defaults.
    auto fresh = MakeApp(std::nullopt, commandLine);
    saved = Access::SessionStateToSave(*fresh);
    EXPECT_EQ(saved.benchmarkInstances, 1000u);
    EXPECT_EQ(saved.fpsLimit, 120u);
    EXPECT_EQ(saved.benchmarkLod, -1);
}

// parse throws if the file is missing or is not valid JSON, so the calling test fails there
// instead of comparing empty values.
nlohmann::json ReadSettings()
{
    std::ifstream in(UserAssetLibraryConfigPath());
    return nlohmann::json::parse(in);
}

TEST(app, SessionFileWrittenOnlyAfterStartUp)
{
    fs::create_directories(UserAssetLibraryConfigPath().parent_path());
    // The same key appears at two levels with different values, 60 outside the session and 90 in
    // it, so a save that mixed them up would show.
    const std::string original = R"({"fps_limit": 60, "session": {"fps_limit": 90, "benchmark_instances": 700}})";
    tarvik_test::WriteFile(UserAssetLibraryConfigPath(), original);
    const auto session = LoadAssetLibrarySessionState();
    ASSERT_TRUE(session);

    AssetBenchmarkSettings commandLine;
    commandLine.targetFps = 30;
    commandLine.instanceCount = 50;
    {
        auto app = MakeApp(session, commandLine);
        Access::ShowGrid(*app) = false;
        Access::PersistSession(*app); // start-up never completed
    }
    EXPECT_EQ(tarvik_test::ReadFile(UserAssetLibraryConfigPath()), original);

    {
        auto app = MakeApp(session, commandLine);
        Access::ShowGrid(*app) = false;
        // The one difference from the block above that matters: with start-up completed,
        // PersistSession writes the file.
        Access::MarkStartupCompleted(*app);
        Access::PersistSession(*app);
    }
    const nlohmann::json saved = ReadSettings();
    // The outer limit has to survive a save of the session: neither the 90 from the session nor
    // the 30 from the command line may replace it.
    EXPECT_EQ(saved["fps_limit"], 60);
    EXPECT_EQ(saved["session"]["fps_limit"], 90);
    EXPECT_EQ(saved["session"]["benchmark_instances"], 700);
    EXPECT_EQ(saved["session"]["show_grid"], false);
    // Leaves no settings behind for tests that run later in the same environment.
    fs::remove(UserAssetLibraryConfigPath());
}

TEST(app, FolderButtonOpensTheUserAssetRoot)
{
    tarvik_test::TempDir bin;
    const std::string record = bin / "arguments";
    tarvik_test::WriteFile(bin / "xdg-open",
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".tmp'\n"
                           "mv '" + record + ".tmp' '" + record + "'\n");
    // A file without execute permission would not be run from PATH.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // getenv returns null when PATH is unset, and a null pointer must not be appended to a string,
    // hence the fallback. The old entries stay behind the new directory because the script needs
    // mv.
    const char* path = std::getenv("PATH");
    tarvik_test::ScopedEnv pathEnv("PATH", bin.Path() + ":" + (path ? path : "/usr/bin:/bin"));

    const fs::path root = UserAssetRoot();
    // With the folder gone beforehand, the later is_directory check shows that the click itself
    // creates it.
    fs::remove_all(root);
    auto app = MakeApp();
    ASSERT_TRUE(Access::HandleClick(*app, 320.0f, 30.0f));
    EXPECT_EQ(app->Status(), "Asset folder: " + root.string());
    EXPECT_TRUE(fs::is_directory(root));
    // A limit instead of an endless wait: an opener that hangs makes the check of the count fail.
    // The steady clock is not affected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Access::FolderOpenersRunning(*app) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A finished opener leaves the count only when it is reaped, so the loop has to do this
        // itself, as no main loop is running.
        Access::ReapFolderOpeners(*app);
    }
    EXPECT_EQ(Access::FolderOpenersRunning(*app), 0u);
    // The whole file is compared, so the opener must have received the folder as its only
    // argument. By now it has ended, so the record is complete.
    EXPECT_EQ(tarvik_test::ReadFile(record), root.string() + "\n");
}

TEST(app, FolderButtonWithoutOpenerSaysSo)
{
    tarvik_test::TempDir empty;
    // PATH holds a single empty directory, so no opener can be found even on a machine that has
    // one installed.
    tarvik_test::ScopedEnv pathEnv("PATH", empty.Path());
    auto app = MakeApp();
    ASSERT_TRUE(Access::HandleClick(*app, 320.0f, 30.0f));
    EXPECT_EQ(app->Status(), "Could not open the asset folder: xdg-open is not installed (package xdg-utils)");
}

// An opener that fails (xdg-open with no method for folders) is said where the button was
// pressed: the folder's path and the opener's own words, else how it ended; one that
// succeeds leaves the success standing.
TEST(app, FolderButtonSaysWhyTheOpenerFailed)
{
    // The messages are expected to carry the absolute path, so the root is made absolute before
    // the texts are put together.
    const fs::path root = std::filesystem::absolute(UserAssetRoot());
    // Want is the status after the opener has ended. An error line is quoted in brackets; without
    // one the exit status takes its place, and status 0 keeps the text set by the click.
    struct Case
    {
        const char* Name;
        int ExitStatus;
        std::string ErrorLine;
        std::string Want;
    };
    const std::string NoMethod = "xdg-open: no method available for opening '" + root.string() + "'";
    const Case Cases[] = {
        {"its own words", 3, NoMethod, "Could not open the asset folder: " + root.string() + " (" + NoMethod + ")"},
        {"silent", 4, "", "Could not open the asset folder: " + root.string() + " (xdg-open exited with status 4)"},
        {"success", 0, "", "Asset folder: " + root.string()},
    };
    for (const Case& C : Cases) {
        tarvik_test::TempDir bin;
        tarvik_test::FakeOpener opener(bin.Path(), C.ExitStatus, C.ErrorLine);
        auto app = MakeApp();
        ASSERT_TRUE(Access::HandleClick(*app, 320.0f, 30.0f)) << C.Name;
        // Shows that the opener really ran; without this, the success case could pass with nothing
        // started.
        EXPECT_FALSE(opener.WaitForRecord().empty()) << C.Name;
        bool reported = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Access::FolderOpenersRunning(*app) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The call stands on the left of the || so that it runs in every round. The other way
            // round, reaping would be skipped once a failure had been reported.
            reported = Access::ReapFolderOpeners(*app) || reported;
        }
        EXPECT_EQ(Access::FolderOpenersRunning(*app), 0u) << C.Name;
        EXPECT_EQ(app->Status(), C.Want) << C.Name;
        // True came back in some round exactly when the exit status was not 0: only a failure
        // changes the status text after the click, so only then is a new frame needed.
        EXPECT_EQ(reported, C.ExitStatus != 0) << C.Name << ": a failure asks for a frame";
    }
}

} // namespace
