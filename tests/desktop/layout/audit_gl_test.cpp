// The layout audit itself: on a window that draws text over text, past its clip and below its
// baseline, or a word cut by its clip with no "…", every fault is reported; the same texts
// laid out apart, or elided before drawing, pass; a window over another, or a window's
// covering layer over its page, is no fault of either.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/rend.h"
#include "shell/desktop_tarvik.h"
#include "text/ttf.h"
#include "ui/glwindow.h"
#include "widgets/glwidget_draw.h"
#include "window_probe.h"

namespace {

using tarvik_test::AuditTextLayout;
using tarvik_test::FrameText;
using tarvik_test::WindowProbe;

// Draws its texts at fixed pixel rows; each text can have a clip of its own.
class FixtureWindow : public GLWindow
{
public:
    struct Text
    {
        std::string Words;
        float X = 0, Y = 0; // pixels from the top-left: left edge, line centre
        bool bClip = false;
        float ClipTop = 0, ClipBottom = 0; // pixel rows
        // A stencil clip (the toolkit's StencilClip) from the left edge to this column.
        float StencilRight = 0;
    };

    void Render(double DeltaX, double DeltaY) override
    {
        GLWindow::Render(DeltaX, DeltaY);
        DrawTexts(Texts);
        DrawFills(Fills);
        if (Box.empty())
            return;
        if (bBoxIsLayer)
            p->pRend->BeginCoveringLayer();
        DrawFills(Box);
        DrawTexts(BoxTexts);
        DrawFills(BoxFills);
    }

    std::vector<Text> Texts;
    // Opaque rectangles drawn after the texts: left, top, right, bottom in pixels.
    std::vector<std::array<float, 4>> Fills;
    // A box drawn after all of them (a modal question over the page), with texts and fills
    // of its own; a covering layer unless bBoxIsLayer is false.
    std::vector<std::array<float, 4>> Box;
    std::vector<Text> BoxTexts;
    std::vector<std::array<float, 4>> BoxFills;
    bool bBoxIsLayer = true;

private:
    void DrawTexts(const std::vector<Text>& List) const
    {
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        for (const Text& One : List) {
            if (One.bClip)
                p->pRend->PushScissor(-1.0f, 1.0f - 2.0f * One.ClipTop / H, 1.0f, 1.0f - 2.0f * One.ClipBottom / H);
            {
                std::optional<GLWidgetDraw::StencilClip> Stencil;
                if (One.StencilRight > 0)
                    Stencil.emplace(-1.0, 1.0, 2.0 * One.StencilRight / W - 1.0, -1.0);
                p->pRend->pTTF->Text3DL(One.Words.c_str(), 2.0f * One.X / W - 1.0f, 1.0f - 2.0f * One.Y / H, 0.0f, 20);
            }
            if (One.bClip)
                p->pRend->PopScissor();
        }
    }
    void DrawFills(const std::vector<std::array<float, 4>>& List) const
    {
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        for (const auto& Fill : List)
            p->pRend->drawRect(2.0f * Fill[0] / W - 1.0f, 1.0f - 2.0f * Fill[1] / H, 2.0f * Fill[2] / W - 1.0f,
                               1.0f - 2.0f * Fill[3] / H, GLColor(0.1f, 0.2f, 0.3f, 1.0f));
    }
};

bool Says(const std::vector<std::string>& Problems, const std::string& Part)
{
    for (const std::string& Problem : Problems)
        if (Problem.find(Part) != std::string::npos)
            return true;
    return false;
}

TEST(audit, ReportsTextOverTextCutTextAndTextOutsideItsWindow)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Window = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    ASSERT_NE(Window, nullptr);
    Window->bHasTitleBar = false;
    Window->SetGeometry(-0.5, 0.5, 0.5, -0.5); // pixels 160..480 across, 100..300 down
    Window->Texts = {
        {"Scan Disc", 200, 150},
        {"Sample 250 ms", 230, 155},                  // lies over "Scan Disc"
        {"Copying files", 200, 220, true, 200, 229},  // clip ends between baseline and descenders
        {"Far out to the right edge", 400, 260},      // runs past the window's right edge
        {"Free: 6.1 GB", 200, 280},                    // a later bar covers its lower half
    };
    Window->Fills = {{170, 282, 470, 295}};
    const FrameText Runs = Probe.Draw();
    ASSERT_EQ(Runs.Runs.size(), 5u) << "every text drawn is seen";
    const auto Problems = AuditTextLayout(Runs, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Problems, "\"Sample 250 ms\" [")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "overlaps \"Scan Disc\"")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "\"Copying files\"")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "below its baseline")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "\"Far out to the right edge\"")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "past its window")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "\"Free: 6.1 GB\" [")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "partly covered by a later fill")) << testing::PrintToString(Problems);

    // The same texts apart, each inside its clip and the window, pass.
    Window->Texts = {
        {"Scan Disc", 200, 150},
        {"Sample 250 ms", 200, 180},
        {"Copying files", 200, 220, true, 200, 245},
        {"Inside", 380, 260},
    };
    // A fill over the whole of a text hides it: not judged.
    Window->Fills = {{190, 140, 340, 160}};
    const FrameText Apart = Probe.Draw();
    ASSERT_EQ(Apart.Runs.size(), 4u);
    EXPECT_EQ(AuditTextLayout(Apart, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // A run wholly outside its clip is not drawn, so not judged; a drop shadow is no overlap.
    Window->Texts = {
        {"Hidden row", 200, 150, true, 200, 240},
        {"Shadowed", 200, 180},
        {"Shadowed", 201, 181},
    };
    Window->Fills = {};
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// A word cut by its clip, scissor or stencil, shows no mark that it is cut: it fails. The
// same text elided before drawing, ending in "…" inside the clip, passes; a mark cut off
// with the rest is no mark. An editable field's scrolled text may run under its clip.
TEST(audit, ReportsAWordCutWithNoElisionMark)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Window = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    ASSERT_NE(Window, nullptr);
    Window->bHasTitleBar = false;
    Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    const int Cell = p->pRend->pTTF->GetCellWidth(20);
    const float Right = 20.0f + 12.5f * float(Cell); // twelve cells and a half from x 20
    Window->Texts = {
        {"quarterly-report-of-the-north.pdf", 20, 150, false, 0, 0, Right},
        {"quarterly-report-of-the-north.pdf", 20, 190, true, 170, 220}, // the scissor leaves it whole
        {"quarterly-re\xE2\x80\xA6-north.pdf", 20, 230, false, 0, 0, Right},
    };
    const auto Cut = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Cut, "\"quarterly-report-of-the-north.pdf\" [")) << testing::PrintToString(Cut);
    EXPECT_TRUE(Says(Cut, "with no \"\xE2\x80\xA6\"")) << testing::PrintToString(Cut);
    EXPECT_TRUE(Says(Cut, "\"quarterly-re\xE2\x80\xA6-north.pdf\" [")) << testing::PrintToString(Cut);
    EXPECT_EQ(Cut.size(), 2u) << testing::PrintToString(Cut);

    // Elided to twelve cells, the mark last: inside the clip, passes; "..." counts as a mark.
    Window->Texts = {
        {"quarterly-r\xE2\x80\xA6", 20, 150, false, 0, 0, Right},
        {"quarterly...", 20, 190, false, 0, 0, Right},
    };
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});

    // A mark past the clip is cut off with the word.
    Window->Texts = {{"quarterly-report-of-the-n\xE2\x80\xA6", 20, 150, false, 0, 0, Right}};
    const auto MarkCut = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(MarkCut, "is cut off")) << testing::PrintToString(MarkCut);

    // The same cut inside an editable field: the field scrolls its text, nothing is wrong.
    FrameText Field = Probe.Draw();
    ASSERT_EQ(Field.Runs.size(), 1u);
    Field.Runs[0].bEditable = true;
    EXPECT_EQ(AuditTextLayout(Field, Probe.WindowRect(*Window)), std::vector<std::string>{});
    EXPECT_TRUE(tarvik_test::EndsInElisionMark("a\xE2\x80\xA6"));
    EXPECT_TRUE(tarvik_test::EndsInElisionMark("a..."));
    EXPECT_FALSE(tarvik_test::EndsInElisionMark("a.."));
}

// A window opened over another (a report over the window that opened it) covers part of the
// lower window's texts with its background and lays its texts over theirs: windows stack, so
// neither is a fault. Inside one window a later fill still cuts its texts, and texts of two
// windows still overlap where the upper one draws no background between them.
TEST(audit, JudgesOverlappingWindowsEachOnItsOwn)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Lower = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    auto* Upper = Probe.Desktop().EmplaceWindow<FixtureWindow>(2);
    ASSERT_TRUE(Lower && Upper);
    for (FixtureWindow* Window : {Lower, Upper}) {
        Window->bHasTitleBar = false;
        Window->bHasStatusBar = false;
        Window->BorderWidth = 0.0;
    }
    Lower->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    Upper->SetGeometry(0.0, 0.4, 0.875, -0.5); // pixels 320..600 across, 120..300 down
    Upper->pColor->Alpha = 1.0f;
    Lower->Texts = {
        {"Playlist column", 40, 150},
        {"Under the report", 250, 200}, // its right part lies under the upper window
    };
    Upper->Texts = {
        {"Report row", 340, 203},     // over "Under the report", on the upper window's background
        {"Save the report", 340, 260}, // a later fill of its own window covers its lower half
    };
    Upper->Fills = {{330, 262, 590, 290}};
    const FrameText Frame = Probe.Draw();
    ASSERT_EQ(Frame.Runs.size(), 4u);
    EXPECT_EQ(Frame.Runs[0].Window, 1);
    EXPECT_EQ(Frame.Runs[3].Window, 2);
    const auto Problems = AuditTextLayout(Frame, Probe.ScreenRect());
    EXPECT_TRUE(Says(Problems, "\"Save the report\" [")) << testing::PrintToString(Problems);
    EXPECT_EQ(Problems.size(), 1u) << testing::PrintToString(Problems);

    // An upper window with no background of its own: its text lies over the lower one's.
    Upper->pColor->Alpha = 0.0f;
    Upper->Fills = {};
    const auto Through = AuditTextLayout(Probe.Draw(), Probe.ScreenRect());
    EXPECT_TRUE(Says(Through, "\"Report row\" [")) << testing::PrintToString(Through);
    EXPECT_TRUE(Says(Through, "overlaps \"Under the report\"")) << testing::PrintToString(Through);
    EXPECT_EQ(Through.size(), 1u) << testing::PrintToString(Through);
}

// A modal box a window draws over its own page as a covering layer hides the page's texts
// under it as a window over it would; drawn as part of the page, it cuts them. Inside the
// layer a later fill still cuts the box's own texts.
TEST(audit, JudgesACoveringLayerAsAWindowOverItsPage)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Window = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    ASSERT_NE(Window, nullptr);
    Window->bHasTitleBar = false;
    Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    Window->Texts = {
        {"Engines: 3  Maps: 1", 40, 150}, // its right part lies under the box
        {"Progress of the download", 40, 200},
    };
    Window->Box = {{200, 120, 600, 320}};
    Window->BoxTexts = {
        {"Sync failed", 220, 203}, // over "Progress of the download", on the box
        {"Map download failed", 220, 260},
    };

    const FrameText Layered = Probe.Draw();
    ASSERT_EQ(Layered.Runs.size(), 4u);
    EXPECT_EQ(Layered.Runs[0].Window, 1);
    EXPECT_EQ(Layered.Runs[2].Window, 2);
    EXPECT_EQ(AuditTextLayout(Layered, Probe.ScreenRect()), std::vector<std::string>{});

    Window->BoxFills = {{210, 262, 590, 290}}; // over the lower half of "Map download failed"
    const auto Cut = AuditTextLayout(Probe.Draw(), Probe.ScreenRect());
    EXPECT_TRUE(Says(Cut, "\"Map download failed\" [")) << testing::PrintToString(Cut);
    EXPECT_EQ(Cut.size(), 1u) << testing::PrintToString(Cut);

    // The same box as part of the page.
    Window->BoxFills = {};
    Window->bBoxIsLayer = false;
    const auto Page = AuditTextLayout(Probe.Draw(), Probe.ScreenRect());
    EXPECT_TRUE(Says(Page, "\"Engines: 3  Maps: 1\" [")) << testing::PrintToString(Page);
    EXPECT_TRUE(Says(Page, "partly covered by a later fill")) << testing::PrintToString(Page);
    EXPECT_TRUE(Says(Page, "overlaps \"Progress of the download\"")) << testing::PrintToString(Page);
}

TEST(audit, BoxesFollowTheInkOfTheGlyphs)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Window = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    Window->bHasTitleBar = false;
    Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    Window->Texts = {{"  xx  ", 100, 200}, {"Hg", 300, 200}};
    const auto Runs = Probe.Draw().Runs;
    ASSERT_EQ(Runs.size(), 2u);
    const int Cell = p->pRend->pTTF->GetCellWidth(20);
    // Blank cells are no ink: the box starts at the first x and ends with the second.
    EXPECT_GE(Runs[0].Left, 100.0f + 2 * Cell - 1);
    EXPECT_LE(Runs[0].Right, 100.0f + 4 * Cell + 1);
    // "x" has no ascender or descender; "Hg" has both, around the same baseline.
    EXPECT_GT(Runs[0].Top, Runs[1].Top);
    EXPECT_LT(Runs[0].Bottom, Runs[1].Bottom);
    EXPECT_NEAR(Runs[0].Baseline, Runs[1].Baseline, 0.5f);
    EXPECT_LT(Runs[1].Top, Runs[1].Baseline);
    EXPECT_GT(Runs[1].Bottom, Runs[1].Baseline) << "the g goes below the baseline";
}

} // namespace
