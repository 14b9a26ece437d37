// The layout audit itself: on a window that draws text over text, past its clip and below its
// baseline, or a word cut by its clip with no "…", every fault is reported; the same texts
// laid out apart, or elided before drawing, pass; a window over another, or a window's
// covering layer over its page, is no fault of either. Each rule of what must show whole (a
// caption, a number, a list name's end, a wrapped paragraph's characters, a glyph from a font
// that has it, text off borders and other widgets' boxes) fails on a crafted cut and passes
// on the sound form.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/rend.h"
#include "shell/desktop_tarvik.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glwidget_draw.h"
#include "window_probe.h"

namespace {

using tarvik_test::AuditTextLayout;
using tarvik_test::FrameText;
using tarvik_test::HasElisionMark;
using tarvik_test::WidgetBox;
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
        int Px = 20;
    };

    void Render(double DeltaX, double DeltaY) override
    {
        GLWindow::Render(DeltaX, DeltaY);
        DrawFills(Under);
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        for (const auto& [Rect, Caption] : Captions)
            p->pRend->NoteCaption(2.0f * Rect[0] / W - 1.0f, 1.0f - 2.0f * Rect[1] / H, 2.0f * Rect[2] / W - 1.0f,
                                  1.0f - 2.0f * Rect[3] / H, Caption);
        for (const Control& One : Controls)
            p->pRend->NoteControl(2.0f * One.Rect[0] / W - 1.0f, 1.0f - 2.0f * One.Rect[1] / H,
                                  2.0f * One.Rect[2] / W - 1.0f, 1.0f - 2.0f * One.Rect[3] / H, One.Kind, One.Text);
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
    // Opaque rectangles drawn before the texts (a widget's background).
    std::vector<std::array<float, 4>> Under;
    // Controls drawn by hand, told to the renderer by their box (pixels) and caption.
    std::vector<std::pair<std::array<float, 4>, std::string>> Captions;
    // Fields and lists drawn by hand, told to the renderer the same way.
    struct Control
    {
        std::array<float, 4> Rect;
        Rend::ControlKind Kind;
        std::string Text;
    };
    std::vector<Control> Controls;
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
                p->pRend->pTTF->Text3DL(One.Words.c_str(), 2.0f * One.X / W - 1.0f, 1.0f - 2.0f * One.Y / H, 0.0f,
                                        One.Px);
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
// with the rest is no mark. An editable field's scrolled text may run under its clip, a field
// drawn by hand and told to the renderer as editable too.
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

    // A field a window draws by hand and tells the renderer of: editable, its text scrolls
    // under the box's clip and reaches only as far as it shows; not editable, the same cut fails.
    Window->Texts = {{"quarterly-report-of-the-north.pdf", 20, 150, true, 135, 165, Right}};
    Window->Controls = {{{0, 135, Right, 165}, Rend::ControlKind::EditableField, "quarterly-report-of-the-north.pdf"}};
    const FrameText Scrolled = Probe.Draw();
    ASSERT_EQ(Scrolled.Runs.size(), 1u);
    EXPECT_TRUE(Scrolled.Runs[0].bEditable);
    EXPECT_EQ(AuditTextLayout(Scrolled, Probe.WindowRect(*Window)), std::vector<std::string>{});
    Window->Controls[0].Kind = Rend::ControlKind::Field;
    const auto Fixed = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Fixed, "with no \"\xE2\x80\xA6\"")) << testing::PrintToString(Fixed);
    EXPECT_TRUE(Says(Fixed, "the box of field")) << testing::PrintToString(Fixed);
    Window->Controls.clear();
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

// A box of the frame's window 1 in pixels, holding the texts it means to show.
void AddBox(FrameText& Frame, WidgetBox::Kind What, float L, float T, float R, float B,
            std::vector<std::string> Texts = {})
{
    Frame.Widgets.push_back(WidgetBox{What, L, T, R, B, 1, std::move(Texts), false});
}

FixtureWindow* FullScreenFixture(WindowProbe& Probe)
{
    auto* Window = Probe.Desktop().EmplaceWindow<FixtureWindow>(1);
    if (!Window)
        return nullptr;
    Window->bHasTitleBar = false;
    Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    return Window;
}

// A button's caption too long for its box is elided by the button: the audit finds the button
// and fails the "…" its caption lacks. The same button wide enough shows it whole and passes.
// A tab's caption cut with no mark (a shorter start of it) fails too; a field's own "..."
// (its placeholder) is no elision. A control a window draws by hand and tells the renderer of
// (Rend::NoteCaption) is held to its caption as a button is.
TEST(audit, CaptionShowsWhole)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    auto* Button = Window->EmplaceChild<GLButton>(1, 1);
    ASSERT_NE(Button, nullptr);
    Button->sText = "Remote preview settings";
    Button->SX1 = 0.1, Button->SX2 = 0.2, Button->SY1 = 0.1, Button->SY2 = 0.2;
    const FrameText Narrow = Probe.Draw();
    ASSERT_EQ(Narrow.Widgets.size(), 1u) << "the button is a caption's box";
    EXPECT_EQ(Narrow.Widgets[0].What, WidgetBox::Kind::Caption);
    const auto Elided = AuditTextLayout(Narrow, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Elided, "is an elided caption \"Remote preview settings\"")) << testing::PrintToString(Elided);

    Button->SX1 = 0.1, Button->SX2 = 0.7;
    const FrameText Wide = Probe.Draw();
    ASSERT_EQ(Wide.Runs.size(), 1u);
    EXPECT_EQ(Wide.Runs[0].Text, "Remote preview settings");
    EXPECT_EQ(AuditTextLayout(Wide, Probe.WindowRect(*Window)), std::vector<std::string>{});

    Button->bVisible = false;
    Window->Texts = {{"Sett", 40, 200}, {"Settings", 240, 200}, {"Type here...", 40, 250}};
    FrameText Tabs = Probe.Draw();
    AddBox(Tabs, WidgetBox::Kind::Caption, 30, 185, 200, 215, {"Settings"});
    AddBox(Tabs, WidgetBox::Kind::Caption, 230, 185, 400, 215, {"Settings"});
    AddBox(Tabs, WidgetBox::Kind::Field, 30, 235, 400, 265, {"", "Type here..."});
    const auto Cut = AuditTextLayout(Tabs, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Cut, "\"Sett\" [")) << testing::PrintToString(Cut);
    EXPECT_TRUE(Says(Cut, "is a cut caption \"Settings\"")) << testing::PrintToString(Cut);
    EXPECT_EQ(Cut.size(), 1u) << testing::PrintToString(Cut);

    Window->Captions = {{{30, 185, 200, 215}, "Start"}, {{230, 185, 460, 215}, "Download map"}};
    Window->Texts = {{"S\xE2\x80\xA6", 40, 200}, {"Download map", 240, 200}};
    const FrameText Drawn = Probe.Draw();
    ASSERT_EQ(Drawn.Widgets.size(), 2u) << "each noted control is a caption's box";
    EXPECT_EQ(Drawn.Widgets[0].What, WidgetBox::Kind::Caption);
    const auto HandCut = AuditTextLayout(Drawn, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(HandCut, "is an elided caption \"Start\"")) << testing::PrintToString(HandCut);
    EXPECT_EQ(HandCut.size(), 1u) << testing::PrintToString(HandCut);
    Window->Texts[0].Words = "Start";
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// A caption or field shrunk below the theme's smallest text fails; one at that size (the theme's
// own small text) passes, as does small text outside a caption. The size is the theme's: with
// a smaller theme size the same caption passes. A button whose caption does not fit elides it
// at the theme's size rather than shrinking it.
TEST(audit, CaptionKeepsTheThemeSize)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    const int ThemePx = GLTheme::ScaleTextPx(p->pRend->FontSmallerPx, 1, 256);
    ASSERT_GT(ThemePx, 9);
    Window->Texts = {
        {"Apply", 40, 200, false, 0, 0, 0, ThemePx - 4},
        {"Search actions", 240, 200, false, 0, 0, 0, ThemePx - 1},
        {"Ready", 40, 300, false, 0, 0, 0, ThemePx - 4}, // a hint under the boxes
    };
    FrameText Shrunk = Probe.Draw();
    EXPECT_EQ(Shrunk.ThemeTextPx, ThemePx);
    AddBox(Shrunk, WidgetBox::Kind::Caption, 30, 180, 200, 220, {"Apply"});
    AddBox(Shrunk, WidgetBox::Kind::Field, 230, 180, 620, 220, {"", "Search actions"});
    const auto Small = AuditTextLayout(Shrunk, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Small, "\"Apply\" [")) << testing::PrintToString(Small);
    EXPECT_TRUE(Says(Small, "in a caption \"Apply\"")) << testing::PrintToString(Small);
    EXPECT_TRUE(Says(Small, "in a field [")) << testing::PrintToString(Small);
    EXPECT_TRUE(Says(Small, "keeps the theme's " + std::to_string(ThemePx) + " px")) << testing::PrintToString(Small);
    EXPECT_EQ(Small.size(), 2u) << testing::PrintToString(Small);

    // A theme whose small text is smaller allows it.
    const int Theme = p->pRend->FontSmallerPx;
    p->pRend->FontSmallerPx = ThemePx - 4;
    FrameText SmallTheme = Probe.Draw();
    p->pRend->FontSmallerPx = Theme;
    AddBox(SmallTheme, WidgetBox::Kind::Caption, 30, 180, 200, 220, {"Apply"});
    AddBox(SmallTheme, WidgetBox::Kind::Field, 230, 180, 620, 220, {"", "Search actions"});
    EXPECT_EQ(AuditTextLayout(SmallTheme, Probe.WindowRect(*Window)), std::vector<std::string>{});

    Window->Texts = {
        {"Apply", 40, 200, false, 0, 0, 0, ThemePx},
        {"Search actions", 240, 200, false, 0, 0, 0, ThemePx + 4},
        {"Ready", 40, 300, false, 0, 0, 0, ThemePx - 4},
    };
    FrameText Kept = Probe.Draw();
    AddBox(Kept, WidgetBox::Kind::Caption, 30, 180, 200, 220, {"Apply"});
    AddBox(Kept, WidgetBox::Kind::Field, 230, 180, 620, 220, {"", "Search actions"});
    EXPECT_EQ(AuditTextLayout(Kept, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // A real button too narrow for its caption: elided at the theme's size, not shrunk.
    Window->Texts = {};
    auto* Button = Window->EmplaceChild<GLButton>(1, 1);
    ASSERT_NE(Button, nullptr);
    Button->sText = "Remote preview settings";
    Button->SX1 = 0.1, Button->SX2 = 0.3, Button->SY1 = 0.1, Button->SY2 = 0.2;
    const FrameText Narrow = Probe.Draw();
    ASSERT_EQ(Narrow.Runs.size(), 1u);
    EXPECT_EQ(Narrow.Runs[0].PixelHeight, ThemePx);
    const auto Elided = AuditTextLayout(Narrow, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Elided, "is an elided caption")) << testing::PrintToString(Elided);
    EXPECT_FALSE(Says(Elided, "keeps the theme's")) << testing::PrintToString(Elided);
}

// A status text is a caption: cut at its end by the bar it fails, and so does one fitted to the
// bar (GLWindow::FitStatusBarParts) that loses the middle of its words; one that loses only a
// path's middle, or fits, passes.
TEST(audit, StatusTextShowsWholeOrLosesAPathsMiddle)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    Window->bHasStatusBar = true;
    const std::string Path = "Browsing /home/someone/Documents/projects-archive/northern-region/quarterly-reports/final";
    const std::string Words = "Recording the whole session to the disk while the shared network folder stays mounted";
    struct Case
    {
        const char* What;
        std::string Text;
        bool bFitted;
        bool bFails;
    };
    const Case Cases[] = {
        {"words cut by the bar", Words, false, true},
        {"words fitted", Words, true, true},
        {"a path fitted", Path, true, false},
        {"a short text", "Ready", true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Window->ClearStatusBarFields();
        Window->SetStatusBarText(C.Text);
        if (C.bFitted)
            Window->FitStatusBarParts({C.Text}, {});
        const FrameText Frame = Probe.Draw();
        ASSERT_EQ(Frame.Runs.size(), 1u);
        EXPECT_EQ(HasElisionMark(Frame.Runs[0].Text), C.Text.size() > 20) << Frame.Runs[0].Text;
        const auto Problems = AuditTextLayout(Frame, Probe.WindowRect(*Window));
        EXPECT_EQ(Says(Problems, "is an elided caption"), C.bFails) << testing::PrintToString(Problems);
        // The bar's own text size is the theme's for it, though smaller than the theme's text.
        EXPECT_FALSE(Says(Problems, "keeps the theme's")) << testing::PrintToString(Problems);
    }

    // A text of fixed lines (no fields to fit) shows each line whole where it fits and cut at
    // its end with a mark where it does not; never past the bar without one.
    Window->ClearStatusBarFields();
    Window->sStatusBarText = "Ready\n" + Words + " and then some more words until the bar is full\nDone";
    const FrameText Lines = Probe.Draw();
    ASSERT_EQ(Lines.Runs.size(), 3u);
    EXPECT_EQ(Lines.Runs[0].Text, "Ready");
    EXPECT_TRUE(tarvik_test::EndsInElisionMark(Lines.Runs[1].Text)) << Lines.Runs[1].Text;
    EXPECT_EQ(Lines.Runs[1].Text.rfind("Recording the whole session", 0), 0u) << Lines.Runs[1].Text;
    EXPECT_EQ(AuditTextLayout(Lines, Probe.WindowRect(*Window)), std::vector<std::string>{});
    // A run past the bar's clip with no mark, or a line's middle left out, still fails.
    FrameText Uncut = Lines;
    Uncut.Runs[1].Text = "Recording the wh...session";
    EXPECT_TRUE(Says(AuditTextLayout(Uncut, Probe.WindowRect(*Window)), "is an elided caption"));
}

// A field's value too long for the field shows its start and a mark, plain or masked; its
// placeholder elided, or a value cut in its middle, is a fault.
TEST(audit, FieldValueMayEndInAMarkItsPlaceholderMayNot)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    const std::string Value = "ws://signaling.harbour.example.internal:9443/ws/rooms/long";
    struct Case
    {
        const char* Shown;
        bool bFails;
    };
    const Case Cases[] = {
        {"ws://signaling.harbour...", false},
        {"**********...", false},
        {"...harbour.example.inte...", false}, // a focused field scrolled along its value
        {"...rooms/long", false},
        {"Type here...", true},       // the placeholder's start
        {"ws://sig...rooms/long", true}, // the value's middle
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Shown);
        Window->Texts = {{C.Shown, 40, 250}};
        FrameText Frame = Probe.Draw();
        AddBox(Frame, WidgetBox::Kind::Field, 30, 235, 400, 265, {Value, "Type here to name the server"});
        EXPECT_EQ(Says(AuditTextLayout(Frame, Probe.WindowRect(*Window)), "is an elided field"), C.bFails);
    }
}

// A size, time, count or percentage never ends in "…", loses its unit to one or digits to a
// mark in its middle; a word elided after a number, or a mark between letters, is no number
// cut.
TEST(audit, NumberShowsWhole)
{
    struct Row
    {
        const char* Text;
        bool bCut;
    };
    const Row Rows[] = {
        {"200\xE2\x80\xA6", true},           {"200.\xE2\x80\xA6", true},
        {"Size: 200 M\xE2\x80\xA6", true},   {"12:3\xE2\x80\xA6", true},
        {"Tracks 12\xE2\x80\xA6" "34", true}, {"98%...", true},
        {"200 MB", false},                   {"Copying 12 files to Docu\xE2\x80\xA6", false},
        {"report\xE2\x80\xA6" "final.pdf", false}, {"Open...", false},
        {"map_number_12_with_a_lon...", false}, {"/tmp/probe.0nqwfN/home/Musi...", false},
        {"maps 0 ...", false}, {"Movement 8 Al...", false}, {"Sampling 100 m\xE2\x80\xA6", true},
        {"Sampling 100 ms\xE2\x80\xA6", false},   {"engines 1 (10...", true},
        {"(build 12) ...", false},
    };
    for (const Row& One : Rows)
        EXPECT_EQ(tarvik_test::ElisionCutsNumber(One.Text), One.bCut) << One.Text;
    EXPECT_FALSE(tarvik_test::ElisionCutsNumber("IMG_2024\xE2\x80\xA6" "0012.jpg", false))
        << "a name in a list may lose digits in its middle";

    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    Window->Texts = {{"200.\xE2\x80\xA6", 40, 100}, {"Free: 6.1 G\xE2\x80\xA6", 40, 140}};
    const auto Cut = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Cut, "\"200.\xE2\x80\xA6\" [")) << testing::PrintToString(Cut);
    EXPECT_TRUE(Says(Cut, "\"Free: 6.1 G\xE2\x80\xA6\" [")) << testing::PrintToString(Cut);
    EXPECT_TRUE(Says(Cut, "elides a number")) << testing::PrintToString(Cut);
    EXPECT_EQ(Cut.size(), 2u) << testing::PrintToString(Cut);

    Window->Texts = {{"200.5 MB", 40, 100}, {"Free: 6.1 GB", 40, 140}};
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// A name in a list cut at its end hides its end (the extension, the last words): it fails; the
// same name elided in the middle shows both ends and passes.
TEST(audit, ListNameElidesInTheMiddle)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    const std::string Name = "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";
    Window->Texts = {{"\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 \xE6\x97\xA5...", 40, 100},
                     {"Notes for the quarterly re\xE2\x80\xA6", 40, 130}};
    FrameText End = Probe.Draw();
    AddBox(End, WidgetBox::Kind::List, 30, 80, 500, 150);
    const auto Problems = AuditTextLayout(End, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Problems, "ends in its mark in a list")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "\"Notes for the quarterly re\xE2\x80\xA6\" [")) << testing::PrintToString(Problems);
    EXPECT_EQ(Problems.size(), 2u) << testing::PrintToString(Problems);

    // Outside a list an end-elided text is no list name.
    FrameText Plain = Probe.Draw();
    EXPECT_EQ(AuditTextLayout(Plain, Probe.WindowRect(*Window)), std::vector<std::string>{});

    Window->Texts = {{GLUtf8::ElideMiddle(Name, 12), 40, 100}, {"Notes for...-report.txt", 40, 130}};
    FrameText Middle = Probe.Draw();
    AddBox(Middle, WidgetBox::Kind::List, 30, 80, 500, 150);
    EXPECT_EQ(AuditTextLayout(Middle, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // The file list (Commander, File Browser, the deck's playlists) is a list: its names
    // elide in the middle and pass; cut at their end, the audit finds them.
    Window->Texts.clear();
    auto* Files = Window->EmplaceChild<DIVazaduvudListView>(1, 1);
    ASSERT_NE(Files, nullptr);
    Files->SX1 = 0.05, Files->SX2 = 0.45, Files->SY1 = 0.1, Files->SY2 = 0.5;
    Files->ColumnVisible = {true, false, false, false, false};
    const std::string Long =
        "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 the quarterly report of the harbour";
    const auto Row = [](const char* Path, std::string Name) {
        DIVazaduvudListView::RowData Out;
        Out.PathText = Path;
        Out.NameText = std::move(Name);
        return Out;
    };
    Files->SetRows({Row("/a", Long + " lights.txt"), Row("/b", Long + " office.txt")});
    const FrameText Listed = Probe.Draw();
    ASSERT_EQ(Listed.Widgets.size(), 1u) << "the file list is a list's box";
    EXPECT_EQ(Listed.Widgets[0].What, WidgetBox::Kind::List);
    ASSERT_EQ(Listed.Runs.size(), 2u);
    EXPECT_TRUE(HasElisionMark(Listed.Runs[0].Text)) << Listed.Runs[0].Text;
    EXPECT_EQ(AuditTextLayout(Listed, Probe.WindowRect(*Window)), std::vector<std::string>{});
    Files->ColumnHoldsNames[DIVazaduvudListView::ColumnName] = false;
    const auto Cut = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Cut, "ends in its mark in a list")) << testing::PrintToString(Cut);
    // Cut at their end, the two names also read alike.
    EXPECT_TRUE(Says(Cut, "read alike in a list")) << testing::PrintToString(Cut);
    EXPECT_EQ(Cut.size(), 3u) << testing::PrintToString(Cut);

    // A table a window draws by hand and tells the renderer of (Rend::NoteControl) is a list
    // too: its names cut at their end fail, elided in the middle they pass.
    Files->bVisible = false;
    Window->Controls = {{{30, 80, 500, 150}, Rend::ControlKind::List, {}}};
    Window->Texts = {{"Commander_of_the_nor...", 40, 100}, {"SilentArtilleryOff\xE2\x80\xA6", 40, 130}};
    const FrameText Drawn = Probe.Draw();
    ASSERT_EQ(Drawn.Widgets.size(), 1u) << "the noted table is a list's box";
    EXPECT_EQ(Drawn.Widgets[0].What, WidgetBox::Kind::List);
    const auto HandCut = AuditTextLayout(Drawn, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(HandCut, "\"Commander_of_the_nor...\" [")) << testing::PrintToString(HandCut);
    EXPECT_TRUE(Says(HandCut, "ends in its mark in a list")) << testing::PrintToString(HandCut);
    EXPECT_EQ(HandCut.size(), 2u) << testing::PrintToString(HandCut);
    Window->Texts = {{"Commander...front0", 40, 100}, {"SilentArt\xE2\x80\xA6" "cer2026", 40, 130}};
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// Names alike but for their middle, each cut in the middle on its own, read the same on every
// row ("Clip 0...olumns"): the audit finds two rows that read alike while the list's texts
// differ. Cut together (GLUtf8::ElideMiddleApart) they keep the part where they differ and
// pass; rows of one name repeated read alike rightly and pass too. A list box of the toolkit
// tells the audit its texts, so its rows are judged the same way.
TEST(audit, RowsInSightReadApart)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    std::vector<std::string> Clips;
    for (const char* Number : {"01", "02", "03"})
        Clips.push_back(std::string("Clip ") + Number + " with a long description for the columns");
    const auto Rows = [&](const std::vector<std::string>& Shown) {
        std::vector<FixtureWindow::Text> Texts;
        for (size_t Row = 0; Row < Shown.size(); ++Row)
            Texts.push_back({Shown[Row], 40, 100 + 30 * float(Row)});
        return Texts;
    };
    struct Case
    {
        const char* Name;
        std::vector<std::string> Shown;
        std::vector<std::string> Texts; // the list's
        bool bFails;
    };
    const Case Cases[] = {
        {"each cut on its own", {GLUtf8::ElideMiddle(Clips[0], 16), GLUtf8::ElideMiddle(Clips[1], 16)}, Clips, true},
        {"cut together", GLUtf8::ElideMiddleApart(Clips, 16), Clips, false},
        {"one name twice", {GLUtf8::ElideMiddle(Clips[0], 16), GLUtf8::ElideMiddle(Clips[0], 16)}, {Clips[0], Clips[0]},
         false},
        {"whole and alike", {"Clip 01", "Clip 01"}, {"Clip 01", "Clip 01 "}, false},
    };
    for (const Case& C : Cases) {
        Window->Texts = Rows(C.Shown);
        FrameText Drawn = Probe.Draw();
        AddBox(Drawn, WidgetBox::Kind::List, 30, 80, 500, 200, C.Texts);
        const auto Problems = AuditTextLayout(Drawn, Probe.WindowRect(*Window));
        EXPECT_EQ(Says(Problems, "read alike in a list while their texts differ"), C.bFails)
            << C.Name << ": " << testing::PrintToString(Problems);
        EXPECT_EQ(Problems.size(), C.bFails ? 1u : 0u) << C.Name << ": " << testing::PrintToString(Problems);
    }

    Window->Texts.clear();
    auto* List = Window->EmplaceChild<GLListBox>(1, 1);
    ASSERT_NE(List, nullptr);
    List->SX1 = 0.05, List->SX2 = 0.3, List->SY1 = 0.1, List->SY2 = 0.6;
    List->bElideMiddle = true;
    List->SetItems(Clips);
    const FrameText Listed = Probe.Draw();
    ASSERT_EQ(Listed.Widgets.size(), 1u);
    EXPECT_EQ(Listed.Widgets[0].Texts, Clips) << "the list box tells its items";
    ASSERT_EQ(Listed.Runs.size(), Clips.size());
    EXPECT_TRUE(HasElisionMark(Listed.Runs[0].Text)) << Listed.Runs[0].Text;
    EXPECT_EQ(AuditTextLayout(Listed, Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// A wrapped label whose last lines do not fit its height loses them: the audit reads the
// label's lines against its text and names the first character lost. A line break that eats a
// character is found the same way. Tall enough, every character shows and it passes.
TEST(audit, WrappedTextLosesNoCharacter)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    auto* Label = Window->EmplaceChild<GLLabel>(1, 1);
    ASSERT_NE(Label, nullptr);
    Label->sText = "The local preview shows what the camera sends before the remote side answers.";
    Label->bWrapText = true;
    Label->FontPx = 16;
    Label->bScaleFontWithControl = false;
    Label->SX1 = 0.05, Label->SX2 = 0.5, Label->SY1 = 0.1, Label->SY2 = 0.2;
    const FrameText Short = Probe.Draw();
    ASSERT_EQ(Short.Widgets.size(), 1u) << "the wrapped label is a paragraph";
    EXPECT_EQ(Short.Widgets[0].What, WidgetBox::Kind::Paragraph);
    const auto Lost = AuditTextLayout(Short, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Lost, "is lost")) << testing::PrintToString(Lost);

    Label->SY2 = 0.8;
    const FrameText Tall = Probe.Draw();
    EXPECT_GT(Tall.Runs.size(), 2u) << "the text wraps";
    EXPECT_EQ(AuditTextLayout(Tall, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // A break that drops the first letter of the next line.
    Label->bVisible = false;
    Window->Texts = {{"The quick brown", 40, 300}, {"ox jumps", 40, 325}};
    FrameText Eaten = Probe.Draw();
    AddBox(Eaten, WidgetBox::Kind::Paragraph, 30, 285, 400, 340, {"The quick brown fox jumps"});
    const auto Dropped = AuditTextLayout(Eaten, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Dropped, "\"f\" (character 14 of 21) is lost")) << testing::PrintToString(Dropped);
    Window->Texts = {{"The quick brown", 40, 300}, {"fox jumps", 40, 325}};
    FrameText Whole = Probe.Draw();
    AddBox(Whole, WidgetBox::Kind::Paragraph, 30, 285, 400, 340, {"The quick brown fox jumps"});
    EXPECT_EQ(AuditTextLayout(Whole, Probe.WindowRect(*Window)), std::vector<std::string>{});
}

// Characters beyond the primary font are drawn from the fallback fonts (accents, symbols,
// CJK); a code point no font has shows as the missing-glyph box, and the audit fails its run.
TEST(audit, GlyphsComeFromAFallbackFont)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    const std::string Name = "\xC3\x9cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";
    Window->Texts = {{Name, 40, 100}};
    const FrameText Covered = Probe.Draw();
    ASSERT_EQ(Covered.Runs.size(), 1u);
    EXPECT_EQ(Covered.Runs[0].MissingGlyphs, 0);
    EXPECT_EQ(AuditTextLayout(Covered, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // U+E000, of the private use area, is in none of the fonts.
    Window->Texts = {{"Track \xEE\x80\x80 one", 40, 100}};
    const FrameText Missing = Probe.Draw();
    ASSERT_EQ(Missing.Runs.size(), 1u);
    EXPECT_EQ(Missing.Runs[0].MissingGlyphs, 1);
    const auto Problems = AuditTextLayout(Missing, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Problems, "glyph(s) no font has")) << testing::PrintToString(Problems);
}

// A text over the window's border, one reaching into a button's box from beside it, and a
// caption wider than its own box all fail; the same texts inside their places, or on a
// widget's background that hides the border, pass.
TEST(audit, TextStaysOffBordersAndOtherBoxes)
{
    WindowProbe Probe(640, 400);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    FixtureWindow* Window = FullScreenFixture(Probe);
    ASSERT_NE(Window, nullptr);
    Window->BorderWidth = 20.0;
    const FrameText Plain = Probe.Draw();
    ASSERT_EQ(Plain.Windows.size(), 1u);
    const float Border = Plain.Windows[0].BorderPx;
    ASSERT_GT(Border, 4.0f);
    Window->Texts = {
        {"Over the border", 1.0f + Border * 0.25f, 100}, // its left lies on the border's inner half
        {"Into the button", 40, 200},
        {"Save the session", 320, 260},
    };
    FrameText Cross = Probe.Draw();
    AddBox(Cross, WidgetBox::Kind::Caption, 200, 185, 380, 215, {"Apply"});
    AddBox(Cross, WidgetBox::Kind::Caption, 310, 245, 500, 275, {"Save the session"});
    const auto Problems = AuditTextLayout(Cross, Probe.WindowRect(*Window));
    EXPECT_TRUE(Says(Problems, "\"Over the border\" [")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "over its window's border")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "\"Into the button\" [")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "reaches into the box of caption \"Apply\"")) << testing::PrintToString(Problems);
    EXPECT_TRUE(Says(Problems, "reaches out of the box of caption \"Save the session\""))
        << testing::PrintToString(Problems);
    EXPECT_EQ(Problems.size(), 3u) << testing::PrintToString(Problems);

    Window->Texts = {
        {"Off the border", Border + 4.0f, 100},
        {"Beside", 40, 200},
        {"Save", 320, 260},
    };
    FrameText Apart = Probe.Draw();
    AddBox(Apart, WidgetBox::Kind::Caption, 200, 185, 380, 215, {"Apply"});
    AddBox(Apart, WidgetBox::Kind::Caption, 310, 245, 500, 275, {"Save"});
    EXPECT_EQ(AuditTextLayout(Apart, Probe.WindowRect(*Window)), std::vector<std::string>{});

    // A widget's background drawn over the border's inner half hides it there: a text on it
    // lies on the widget, not on the border.
    Window->Under = {{1.0f, 80, 300, 120}};
    Window->Texts = {{"Over the border", 1.0f + Border * 0.25f, 100}};
    EXPECT_EQ(AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Window)), std::vector<std::string>{});
}

} // namespace
