// The asset library's own 2D interface in the states its users meet, at 1280 x 800,
// 1440 x 900 and 1920 x 1080: the catalogue's cards under long names (also scrolled), a loaded model in the
// preview, 2 x 2 viewports, the inspector, the delete question, a model that failed to load,
// a path typed in the search field's place and two models alike but for their middle. Every text the frame queues is checked against
// every other and against its clip, the window and the images drawn over it (images go after
// text), and by the desktop's rules for what it shows (captions whole, numbers whole, names
// elided in the middle, no missing glyphs); each state is saved as
// test-artifacts/asset-layout-<state>-<W>x<H>.png.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "app_test_access.h"
#include "asset_library_app_layout.h"
#include "asset_delete_dialog.h"
#include "build_paths.h"
#include "fake_opener.h"
#include "gl_fixture.h"
#include "glb_builder.h"
#include "model_fixture.h"
#include "png_file.h"
#include "temp_dir.h"
#include "text_rules.h"

namespace {

namespace fs = std::filesystem;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
using Ui = tarvik::mesh_splitter::MeshSplitterUI;
using tarvik::mesh_splitter::UiRect;
using Role = Ui::TextRole;

// The overlap of two rectangles along each axis (negative when apart).
float OverlapX(const UiRect& A, const UiRect& B)
{
    return std::min(A.x2, B.x2) - std::max(A.x1, B.x1);
}
float OverlapY(const UiRect& A, const UiRect& B)
{
    return std::min(A.y2, B.y2) - std::max(A.y1, B.y1);
}

// What is wrong with the frame's text, one line each. A text's box is its texture's (the
// font's line high); Slack pixels of touching are allowed. No clip may cut a text that shows
// in part: one too long is elided before it is drawn, and a line scrolled partly out of a list
// is left out (half a line is not read). What shows is judged as the desktop's audit
// judges its windows, by the role the text was queued with: a caption or a field's text shows
// whole, a number is never elided (in a list a mark between digits is a name's middle), a
// name or path of a list elides in the middle so its end shows, and no character is drawn as
// the missing-glyph box.
std::vector<std::string> AuditAssetFrame(const Ui::FrameLog& Frame, float W, float H, float Slack = 1.0f)
{
    std::vector<std::string> Problems;
    const auto Name = [](const Ui::QueuedText& T) {
        std::ostringstream Out;
        Out << '"' << T.text.substr(0, 48) << "\" [" << T.box.x1 << ", " << T.box.y1 << " .. " << T.box.x2 << ", "
            << T.box.y2 << "]";
        return Out.str();
    };
    std::vector<UiRect> Visible;
    for (const Ui::QueuedText& T : Frame.texts) {
        UiRect V = T.box;
        if (T.clipped) {
            V = {std::max(V.x1, T.clip.x1), std::max(V.y1, T.clip.y1), std::min(V.x2, T.clip.x2),
                 std::min(V.y2, T.clip.y2)};
        }
        Visible.push_back(V);
    }
    for (std::size_t i = 0; i < Frame.texts.size(); ++i) {
        const Ui::QueuedText& T = Frame.texts[i];
        const UiRect& V = Visible[i];
        if (V.x2 - V.x1 <= 0.0f || V.y2 - V.y1 <= 0.0f)
            continue;
        if (T.box.x1 < -Slack || T.box.y1 < -Slack || T.box.x2 > W + Slack || T.box.y2 > H + Slack)
            Problems.push_back(Name(T) + " reaches out of the window");
        if (T.clipped && (T.box.x1 < T.clip.x1 - Slack || T.box.x2 > T.clip.x2 + Slack))
            Problems.push_back(Name(T) + " is cut by its clip sideways" +
                               (tarvik_test::EndsInElisionMark(T.text) ? ", its \"...\" cut off" : " with no \"...\""));
        if (T.clipped && (T.box.y1 < T.clip.y1 - Slack || T.box.y2 > T.clip.y2 + Slack))
            Problems.push_back(Name(T) + " is cut by its clip across: half a line shows");
        if (T.missingGlyphs > 0)
            Problems.push_back(Name(T) + " draws " + std::to_string(T.missingGlyphs) +
                               " glyph(s) no font has (a missing-glyph box in place of a character)");
        if (tarvik_test::ElisionCutsNumber(T.text, T.role != Role::List))
            Problems.push_back(Name(T) + " elides a number: a size, time, count or percentage shows whole");
        if ((T.role == Role::Caption || T.role == Role::Field) && tarvik_test::HasElisionMark(T.text))
            Problems.push_back(Name(T) + (T.role == Role::Caption ? " is an elided caption" : " is an elided field") +
                               ": a caption shows whole");
        if (T.role == Role::List && tarvik_test::EndsInElisionMark(T.text))
            Problems.push_back(Name(T) + " ends in its mark: a name or path elides in the middle, so its end shows");
        for (std::size_t j = i + 1; j < Frame.texts.size(); ++j) {
            const UiRect& U = Visible[j];
            if (U.x2 - U.x1 <= 0.0f || U.y2 - U.y1 <= 0.0f)
                continue;
            const Ui::QueuedText& O = Frame.texts[j];
            const bool bShadow = O.text == T.text && std::abs(O.box.x1 - T.box.x1) <= 2.0f &&
                                 std::abs(O.box.y1 - T.box.y1) <= 2.0f;
            if (!bShadow && OverlapX(V, U) > Slack && OverlapY(V, U) > Slack)
                Problems.push_back(Name(T) + " overlaps " + Name(O));
        }
        for (const UiRect& Image : Frame.images)
            if (OverlapX(V, Image) > 3.0f && OverlapY(V, Image) > 3.0f)
                Problems.push_back(Name(T) + " lies under an image drawn over it");
        // A text starts inside a box it belongs to (a field, button, panel) or beside it,
        // never across its border.
        for (const UiRect& Box : Frame.outlines) {
            if (OverlapX(V, Box) <= Slack || OverlapY(V, Box) <= Slack)
                continue;
            const bool bInside = V.x1 >= Box.x1 - Slack && V.x2 <= Box.x2 + Slack && V.y1 >= Box.y1 - Slack &&
                                 V.y2 <= Box.y2 + Slack;
            const bool bAround = V.x1 <= Box.x1 + Slack && V.x2 >= Box.x2 - Slack && V.y1 <= Box.y1 + Slack &&
                                 V.y2 >= Box.y2 - Slack;
            if (!bInside && !bAround) {
                std::ostringstream Out;
                Out << Name(T) << " runs over the border of the box [" << Box.x1 << ", " << Box.y1 << " .. "
                    << Box.x2 << ", " << Box.y2 << "]";
                Problems.push_back(Out.str());
            }
        }
    }
    return Problems;
}

// Each rule of the audit on a text cut as it forbids, and the same text shown as it allows.
TEST(audit, EachRuleFailsOnACraftedCut)
{
    const struct
    {
        const char* rule;
        Ui::QueuedText cut;
        Ui::QueuedText whole;
        const char* says;
    } cases[] = {
        {"caption", {"Regene...", {10, 10, 70, 26}, false, {}, Role::Caption},
         {"Regenerate", {10, 10, 90, 26}, false, {}, Role::Caption}, "elided caption"},
        {"field", {"Search ass...", {10, 10, 90, 26}, false, {}, Role::Field},
         {"Search assets (Ctrl+F)", {10, 10, 170, 26}, false, {}, Role::Field}, "elided field"},
        {"number", {"Props   |   20...", {10, 10, 130, 26}, false, {}, Role::Plain},
         {"Props   |   200.0 MB", {10, 10, 150, 26}, false, {}, Role::Plain}, "elides a number"},
        {"number between digits", {"12,3...5 bytes", {10, 10, 110, 26}, false, {}, Role::Plain},
         {"12,345 bytes", {10, 10, 100, 26}, false, {}, Role::Plain}, "elides a number"},
        {"middle elision", {"Rusted industrial sto...", {10, 10, 150, 26}, false, {}, Role::List},
         {"Rusted indus...walkway 0", {10, 10, 150, 26}, false, {}, Role::List}, "elides in the middle"},
        {"middle elision of a path",
         {"packs/a-rather-long-pack-name/Rusted ...", {10, 10, 290, 26}, false, {}, Role::List},
         {"packs/a-rath...model-10.glb", {10, 10, 200, 26}, false, {}, Role::List}, "elides in the middle"},
        {"box border", {"0 triangles/sec", {10, 10, 130, 26}, false, {}, Role::Plain},
         {"0 triangles/sec", {10, 4, 130, 20}, false, {}, Role::Plain}, "over the border of the box"},
        {"field border", {"16", {40, 30, 70, 46}, false, {}, Role::Field},
         {"16", {40, 30, 64, 46}, false, {}, Role::Field}, "over the border of the box"},
        {"fallback glyph", {"日本", {10, 10, 42, 26}, false, {}, Role::List, 2},
         {"日本", {10, 10, 42, 26}, false, {}, Role::List, 0}, "no font has"},
    };
    for (const auto& c : cases) {
        Ui::FrameLog Cut, Whole;
        Cut.texts = {c.cut};
        Whole.texts = {c.whole};
        // A panel below the text: the cut one runs onto its top border, the whole one ends
        // above it.
        if (std::string(c.rule) == "box border")
            Cut.outlines = Whole.outlines = {{4, 22, 300, 80}};
        // A number field narrower than its digits.
        if (std::string(c.rule) == "field border")
            Cut.outlines = Whole.outlines = {{36, 26, 66, 50}};
        const std::vector<std::string> Found = AuditAssetFrame(Cut, 400.0f, 300.0f);
        ASSERT_EQ(Found.size(), 1u) << c.rule;
        EXPECT_NE(Found[0].find(c.says), std::string::npos) << c.rule << ": " << Found[0];
        EXPECT_TRUE(AuditAssetFrame(Whole, 400.0f, 300.0f).empty()) << c.rule;
    }
}

// Names alike but for their middle.
std::string AlikeName(int Index)
{
    return std::string("aaaa long name prefix ") + (Index ? "omega" : "alpha") + " and the long middle differs";
}

std::string LongName(int Index)
{
    static const char* const Names[] = {"Rusted industrial storage tank with ladder and walkway", "Crate",
                                        "Medieval stone bridge segment, mossy variant B",
                                        "Scifi_corridor_module_straight_4m_lightstrips_blue",
                                        "日本語の城 天守閣 modular castle keep"};
    return std::string(Names[Index % 5]) + " " + std::to_string(Index);
}

// What a failing opener says, as xdg-open does when nothing opens folders.
constexpr const char* kOpenerCause = "xdg-open: no method available for opening the folder";

struct Case
{
    std::string State;
    int W = 0, H = 0;
};

void PrintTo(const Case& C, std::ostream* Out)
{
    *Out << C.State << " at " << C.W << " x " << C.H;
}

class states : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        gl.Bind();
        Access::Width(app) = GetParam().W;
        Access::Height(app) = GetParam().H;
        // The program's own font: a test run beside no assets folder would fall back to a
        // narrower system font and hide what is cut.
        const fs::path Font = fs::path(tarvik_test::BuildPath("assets")) / "JetBrainsMono-Medium.ttf";
        ASSERT_TRUE(fs::is_regular_file(Font)) << Font;
        Access::SetFontCandidates(app, {Font});
    }
    void TearDown() override
    {
        Access::UIMutable(app).pFrameLog = nullptr;
        Access::StopModelPreloadWorkers(app);
        Access::DestroyUI(app);
        Access::DeleteThumbnailTextures(app);
        GLBRenderer::ReleaseCurrentContextCache();
    }
    // Sixty models under long names and categories; the second file is no GLB.
    void AddCatalogue()
    {
        tarvik_test::GLTFBuilder Builder;
        Builder.AddMesh(nlohmann::json::array({Builder.TrianglePrimitive()}));
        Builder.SetScene({Builder.AddNode({{"mesh", 0}})});
        const std::string Good = Builder.Build();
        for (int i = 0; i < 60; ++i) {
            const fs::path Path = directory / ("model-" + std::to_string(i) + ".glb");
            tarvik_test::WriteFile(Path, i == 1 ? std::string("not a model at all") : Good);
            tarvik::asset_library::AssetRecord Record;
            Record.path = Path;
            Record.name = LongName(i);
            Record.category = i % 3 ? "Architecture/Industrial/Very long category name" : "Props";
            Record.relativePath = "packs/a-rather-long-pack-name/" + Record.name + ".glb";
            Record.fileSize = 1234567u * std::uint64_t(i + 1);
            Record.thumbnailPath = directory / ("thumbnails/model-" + std::to_string(i) + ".png");
            Access::Records(app).push_back(Record);
        }
        Access::RebuildFilter(app, false, false);
        Access::StartModelPreloadWorkers(app);
    }
    void SelectAndLoad(int Position) { tarvik_test::SelectAndLoad(app, Position); }
    // The benchmark over 2 x 2 tiles with both warnings above its performance lines: a forced
    // LOD the model lacks and the workload paused after a slow frame (as on a software renderer).
    void ShowPausedBenchmark()
    {
        SelectAndLoad(4);
        Access::SetViewportCountNow(app, 4);
        Access::Benchmark(app).enabled = true;
        Access::Benchmark(app).showStats = true;
        Access::Benchmark(app).lod = tarvik::asset_library::AssetLODLevel::LOD3;
        Access::BenchmarkLODAvailable(app)[3] = false;
        Access::BenchmarkPaused(app) = true;
        Access::BenchmarkPauseReason(app) = tarvik::asset_library::BenchmarkPauseReason::SlowFrame;
    }

    tarvik_test::HeadlessGL gl{3, 3, GetParam().W, GetParam().H};
    tarvik_test::TempDir directory{"asset-layout"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", directory / "data"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_P(states, TextIsLegible)
{
    const Case& C = GetParam();
    AddCatalogue();
    const std::map<std::string, std::function<void()>> States = {
        {"cards", [&] { Access::SelectFiltered(app, 5); }},
        // The third card's name and category half above the list's top edge.
        {"cards-scrolled",
         [&] {
             Access::SelectFiltered(app, 5);
             Access::SetThumbnailScroll(app, 406.0f);
         }},
        {"preview", [&] { SelectAndLoad(0); }},
        {"viewports",
         [&] {
             SelectAndLoad(0);
             Access::SetViewportCountNow(app, 4);
         }},
        // The longest name, the one the question shows.
        {"delete-question",
         [&] {
             SelectAndLoad(0);
             Access::SetViewportCountNow(app, 4);
             Access::SelectedViewportPath(app) = Access::Records(app)[0].path;
             Access::RequestDelete(app);
             ASSERT_TRUE(Access::DeleteConfirmationVisible(app));
         }},
        {"failed-model",
         [&] {
             SelectAndLoad(0);
             SelectAndLoad(1);
         }},
        // Sixteen narrow tiles; the second shows the file that is no GLB.
        {"failed-tile",
         [&] {
             Access::SetViewportCount(app, 16);
             SelectAndLoad(0);
         }},
        {"long-status",
         [&] {
             SelectAndLoad(4);
             Access::StatusText(app) = "LOD generation failed for " + LongName(4) +
                                       ": could not replace LOD cache (No space left on device, 12,345 bytes)";
         }},
        // The folder button with an opener that fails, the folder's path too long for the
        // status line beside the opener's cause.
        {"folder-open-failed",
         [&] {
             SelectAndLoad(4);
             const fs::path Data = fs::path(directory / "data") /
                                   "a_rather_long_data_folder_for_the_northern_front_archive" /
                                   "of_models_kept_for_the_client_and_its_reviews" /
                                   "and_one_more_folder_name_that_is_long_as_well_2026";
             tarvik_test::ScopedEnv LongData{"XDG_DATA_HOME", Data.string()};
             tarvik_test::TempDir Bin;
             tarvik_test::FakeOpener Opener(Bin.Path(), 3, kOpenerCause);
             ASSERT_TRUE(Access::HandleClick(app, 320.0f, 30.0f));
             const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             while (Access::FolderOpenersRunning(app) != 0 && std::chrono::steady_clock::now() < Deadline) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 Access::ReapFolderOpeners(app);
             }
             ASSERT_TRUE(Access::StatusText(app).starts_with("Could not open the asset folder: " + Data.string()))
                 << Access::StatusText(app);
         }},
        {"benchmark",
         [&] {
             SelectAndLoad(4);
             Access::Benchmark(app).enabled = true;
             Access::Benchmark(app).showStats = true;
         }},
        // The benchmark's performance lines above the viewport control, with 2 x 2 tiles.
        {"benchmark-viewports",
         [&] {
             SelectAndLoad(4);
             Access::SetViewportCountNow(app, 4);
             Access::Benchmark(app).enabled = true;
             Access::Benchmark(app).showStats = true;
         }},
        // The same with both warnings above the lines: a forced LOD the model lacks and the
        // workload paused after a slow frame (as on a software renderer).
        {"benchmark-paused", [&] { ShowPausedBenchmark(); }},
        // The same scrolled as far as the wheel goes: the last performance line at the foot.
        {"benchmark-paused-scrolled",
         [&] {
             ShowPausedBenchmark();
             Access::BenchmarkStatsScroll(app) = 1.0e6f;
         }},
        {"path-entry",
         [&] {
             SelectAndLoad(0);
             Access::PathEntryActive(app) = true;
         }},
        // Two models alike but for their middle, side by side at the top of the rail.
        {"alike-cards",
         [&] {
             for (const int i : {0, 1}) {
                 tarvik::asset_library::AssetRecord& Record = Access::Records(app)[std::size_t(i) + 2];
                 Record.name = AlikeName(i);
                 Record.relativePath = "packs/a-rather-long-pack-name/" + Record.name + ".glb";
                 std::replace(Record.relativePath.begin(), Record.relativePath.end(), ' ', '_');
             }
             Access::RebuildFilter(app, false, false);
             Access::SelectFiltered(app, 2);
         }},
        // The same two, named as a catalogue names its variants, one found alone by a search
        // (the other left out of the rail) and selected.
        {"alike-search",
         [&] {
             for (const int i : {0, 1}) {
                 tarvik::asset_library::AssetRecord& Record = Access::Records(app)[std::size_t(i) + 2];
                 Record.name = std::string("aaaa long model name for the catalogue ") + (i ? "bravo" : "alpha") +
                               " then the same tail";
             }
             Access::Search(app) = "bravo";
             Access::RebuildFilter(app, false, false);
             ASSERT_EQ(Access::FilteredIndices(app).size(), 1u);
             Access::SelectFiltered(app, 0);
         }},
    };
    States.at(C.State)();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Access::InitUI(app, Access::FindFontPath(app)));
    Ui::FrameLog Frame;
    Access::UIMutable(app).pFrameLog = &Frame;
    glViewport(0, 0, C.W, C.H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Access::RenderUI(app);
    glFinish();
    const auto Audit = [&](const char* Pass) {
        ASSERT_FALSE(Frame.texts.empty()) << Pass;
        std::string Lines;
        for (const std::string& P : AuditAssetFrame(Frame, float(C.W), float(C.H)))
            Lines += "\n  " + P;
        EXPECT_TRUE(Lines.empty()) << C.State << " " << Pass << ":" << Lines;
    };
    Audit("interface");
    if (C.State == "failed-model") {
        // The empty tile says which model failed and why, as the inspector does.
        const bool bSays = std::any_of(Frame.texts.begin(), Frame.texts.end(), [](const Ui::QueuedText& T) {
            return T.text.starts_with("Could not load Crate 1");
        });
        EXPECT_TRUE(bSays);
    }
    if (C.State == "folder-open-failed") {
        // The status line keeps the cause whole and the path's two ends: the path loses its
        // middle first.
        const auto Said = std::find_if(Frame.texts.begin(), Frame.texts.end(), [](const Ui::QueuedText& T) {
            return T.text.starts_with("Could not open the asset folder: ");
        });
        ASSERT_NE(Said, Frame.texts.end()) << "the failure is not in the status line";
        EXPECT_TRUE(Said->text.ends_with(std::string(" (") + kOpenerCause + ")")) << Said->text;
        EXPECT_NE(Said->text.find("Could not open the asset folder: " + directory.Path().substr(0, 4)), std::string::npos)
            << Said->text;
        EXPECT_NE(Said->text.find("is_long_as_well_2026/tarvik/assets ("), std::string::npos) << Said->text;
    }
    if (C.State == "failed-tile") {
        // The failed tile says it too, inside its own border.
        const auto Tile = Access::ViewportTiles(app).at(1);
        std::vector<std::string> Said;
        for (const Ui::QueuedText& T : Frame.texts)
            if (T.box.x1 >= Tile.x1 && T.box.x2 <= Tile.x2 && T.box.y1 >= Tile.y1 + 26.0f && T.box.y2 <= Tile.y2)
                Said.push_back(T.text);
        EXPECT_GE(Said.size(), 2u) << "which model and why, below the tile's label";
        EXPECT_TRUE(!Said.empty() && Said.front().starts_with("Could not load"));
    }
    if (C.State == "alike-cards") {
        // The cards' names read apart, each keeping the word where they differ; so do the
        // inspector's title and file line of one model and of the other.
        const auto Lines = [&](const UiRect& Area) {
            std::vector<std::string> Texts;
            for (const Ui::QueuedText& T : Frame.texts)
                if (T.role == Role::List && (T.text.starts_with("aa") || T.text.starts_with("packs")) &&
                    T.box.x1 >= Area.x1 && T.box.x2 <= Area.x2)
                    Texts.push_back(T.text);
            return Texts;
        };
        const auto Layout = tarvik::asset_library::ComputeAssetPreviewLayout(
            C.W, C.H, tarvik::asset_library_app::kInspectorWidth);
        const std::vector<std::string> Cards = Lines(tarvik::asset_library_app::ToUiRect(Layout.Rail));
        ASSERT_EQ(Cards.size(), 2u) << testing::PrintToString(Cards);
        EXPECT_NE(Cards[0].find("alpha"), std::string::npos) << Cards[0];
        EXPECT_NE(Cards[1].find("omega"), std::string::npos) << Cards[1];
        const UiRect Inspector = tarvik::asset_library_app::ToUiRect(Layout.Inspector);
        const std::vector<std::string> First = Lines(Inspector);
        Access::SelectFiltered(app, 3);
        Access::RenderUI(app);
        glFinish();
        Audit("the other model");
        const std::vector<std::string> Second = Lines(Inspector);
        ASSERT_EQ(First.size(), 2u) << testing::PrintToString(First);
        ASSERT_EQ(Second.size(), 2u) << testing::PrintToString(Second);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NE(First[i], Second[i]);
            EXPECT_NE(First[i].find("alpha"), std::string::npos) << First[i];
            EXPECT_NE(Second[i].find("omega"), std::string::npos) << Second[i];
        }
    }
    if (C.State == "alike-search") {
        // The lone card and the inspector's title keep part of "bravo", not only what the
        // model left out shares with it.
        std::vector<std::string> Names;
        for (const Ui::QueuedText& T : Frame.texts)
            if (T.text.starts_with("aa"))
                Names.push_back(T.text);
        ASSERT_GE(Names.size(), 2u) << testing::PrintToString(Names);
        for (const std::string& Name : Names)
            EXPECT_TRUE(Name.find("bra") != std::string::npos || Name.find("avo") != std::string::npos) << Name;
    }
    // The question is a pass of its own over the dimmed interface.
    if (C.State == "delete-question") {
        Access::RenderDeleteConfirmation(app);
        glFinish();
        Audit("question");
        // Its texts stay inside the dialog, clear of its 3-pixel border.
        const auto Dialog = tarvik::asset_library::ComputeAssetDeleteDialogLayout(C.W, C.H).Dialog;
        for (const Ui::QueuedText& T : Frame.texts)
            EXPECT_TRUE(T.box.x1 >= Dialog.x1 + 3.0f && T.box.x2 <= Dialog.x2 - 3.0f && T.box.y1 >= Dialog.y1 + 3.0f &&
                        T.box.y2 <= Dialog.y2 - 3.0f)
                << '"' << T.text << "\" reaches out of the dialog";
    }
    const std::string Artifacts = tarvik_test::BuildPath("artifacts");
    fs::create_directories(Artifacts);
    EXPECT_TRUE(tarvik_test::WritePng(Artifacts + "/asset-layout-" + C.State + "-" + std::to_string(C.W) + "x" +
                                          std::to_string(C.H) + ".png",
                                      gl.ReadAll(), C.W, C.H));
}

// With both warnings above them the performance lines are taller than their room at 1280 x
// 800: the wheel over the inspector scrolls them, clamped, and each of the six shows whole at
// some position, none over another or over the controls below (the audit at each step). The
// wheel elsewhere leaves them where they are; where the room holds them all, all show.
class performance_lines : public states
{
};

TEST_P(performance_lines, EveryOneIsReachableByTheWheel)
{
    const Case& C = GetParam();
    AddCatalogue();
    ShowPausedBenchmark();
    ASSERT_TRUE(Access::InitUI(app, Access::FindFontPath(app)));
    Ui::FrameLog Frame;
    Access::UIMutable(app).pFrameLog = &Frame;
    const auto Render = [&] {
        Access::RenderUI(app);
        glFinish();
    };
    const auto Inspector = tarvik::asset_library_app::ToUiRect(
        tarvik::asset_library::ComputeAssetPreviewLayout(C.W, C.H, tarvik::asset_library_app::kInspectorWidth)
            .Inspector);
    const auto Wheel = [&](float X, float Y, float Notches) {
        sdl_compat::SDL_Event Event{};
        Event.type = sdl_compat::SDL_EVENT_MOUSE_WHEEL;
        Event.wheel.type = sdl_compat::SDL_EVENT_MOUSE_WHEEL;
        Event.wheel.y = Notches;
        Event.wheel.mouse_x = X;
        Event.wheel.mouse_y = Y;
        Access::ProcessEvent(app, Event);
    };
    // The performance lines by how they start; each line's text changes with the figures.
    const std::vector<std::string> Starts = {"PERFORMANCE", "FPS ", "CPU ", " visible ", " triangles/frame",
                                             " triangles/sec"};
    const auto Shown = [&](std::vector<bool>& Seen) {
        for (const Ui::QueuedText& T : Frame.texts)
            for (std::size_t i = 0; i < Starts.size(); ++i)
                if (T.box.x1 >= Inspector.x1 && T.text.find(Starts[i]) != std::string::npos &&
                    (i < 2 ? T.text.starts_with(Starts[i]) : true))
                    Seen[i] = true;
    };
    const auto Audit = [&](const std::string& Pass) {
        std::string Lines;
        for (const std::string& P : AuditAssetFrame(Frame, float(C.W), float(C.H)))
            Lines += "\n  " + P;
        EXPECT_TRUE(Lines.empty()) << Pass << ":" << Lines;
    };

    Render();
    std::vector<bool> AtTop(Starts.size(), false);
    Shown(AtTop);
    const bool bAllAtTop = std::all_of(AtTop.begin(), AtTop.end(), [](bool b) { return b; });
    const float OverX = (Inspector.x1 + Inspector.x2) / 2.0f, OverY = Inspector.y1 + 120.0f;
    if (Access::BenchmarkStatsMaxScroll(app) == 0.0f) {
        // A room that holds them all shows them all, and the wheel leaves them be.
        EXPECT_TRUE(bAllAtTop);
        Wheel(OverX, OverY, -1.0f);
        Render();
        EXPECT_EQ(Access::BenchmarkStatsScroll(app), 0.0f);
        EXPECT_NE(C.W, 1280) << "the room at 1280 x 800 was meant to be too short";
        return;
    }
    EXPECT_FALSE(bAllAtTop) << "all shown at once, though there was more to scroll";

    // Away from the inspector the wheel scrolls something else.
    Wheel(float(C.W) / 2.0f, float(C.H) / 2.0f, -1.0f);
    Render();
    EXPECT_EQ(Access::BenchmarkStatsScroll(app), 0.0f);
    // Towards the user past the top: clamped at 0.
    Wheel(OverX, OverY, 3.0f);
    Render();
    EXPECT_EQ(Access::BenchmarkStatsScroll(app), 0.0f);

    std::vector<bool> Seen(Starts.size(), false);
    float Last = -1.0f;
    for (int Step = 0; Step < 40 && Access::BenchmarkStatsScroll(app) != Last; ++Step) {
        Last = Access::BenchmarkStatsScroll(app);
        Shown(Seen);
        Audit("scrolled " + std::to_string(Last));
        Wheel(OverX, OverY, -1.0f);
        Render();
    }
    EXPECT_EQ(Access::BenchmarkStatsScroll(app), Access::BenchmarkStatsMaxScroll(app)) << "clamped at the foot";
    for (std::size_t i = 0; i < Starts.size(); ++i)
        EXPECT_TRUE(Seen[i]) << "no scroll position shows the line with \"" << Starts[i] << "\"";
}

std::vector<Case> AllCases()
{
    std::vector<Case> Cases;
    for (const char* State :
         {"cards", "cards-scrolled", "preview", "viewports", "delete-question", "failed-model", "failed-tile",
          "long-status", "folder-open-failed", "benchmark", "benchmark-viewports", "benchmark-paused", "benchmark-paused-scrolled",
          "path-entry", "alike-cards", "alike-search"})
        for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1440, 900}, std::pair{1920, 1080}})
            Cases.push_back({State, W, H});
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(layout, states, testing::ValuesIn(AllCases()), [](const testing::TestParamInfo<Case>& Info) {
    std::string Name = Info.param.State;
    std::replace(Name.begin(), Name.end(), '-', '_');
    return Name + "_" + std::to_string(Info.param.W) + "x" + std::to_string(Info.param.H);
});

INSTANTIATE_TEST_SUITE_P(layout, performance_lines,
                         testing::Values(Case{"benchmark-paused", 1280, 800}, Case{"benchmark-paused", 1440, 900},
                                         Case{"benchmark-paused", 1920, 1080}),
                         [](const testing::TestParamInfo<Case>& Info) {
                             return std::to_string(Info.param.W) + "x" + std::to_string(Info.param.H);
                         });

} // namespace
