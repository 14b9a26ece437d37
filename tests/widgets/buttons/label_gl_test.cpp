// GLLabel: what it draws on the recording renderer with the real text renderer: nothing for
// an empty rectangle, background and border inside the caller's group, the focus border,
// line limits, wrapping and the 3 x 3 alignment.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"

namespace {

using widgets_test::RendCall;
using widgets_test::SameColour;

double MidY(const RendCall& Line)
{
    return 0.5 * (Line.Quads.front().Y1 + Line.Quads.front().Y2);
}

class label : public widgets_test::WidgetFixture
{
protected:
    GLLabel* Make()
    {
        GLLabel* L = Add<GLLabel>(1, 0, 0, 1, 1);
        *L->pTextColor = GLColor(0.9f, 0.8f, 0.1f, 1.0f);
        return L;
    }
    std::vector<RendCall> Lines(const GLLabel* L) const { return TextCalls(*L->pTextColor); }
};

TEST_F(label, InitDefaults)
{
    GLLabel* L = Add<GLLabel>(1, 0, 0, 1, 1);
    EXPECT_EQ(L->sText, "Label");
    EXPECT_EQ(L->BorderWidth, 5.0);
    EXPECT_EQ(L->PaddingPx, 8.0);
    EXPECT_EQ(L->FontPx, 0);
    EXPECT_EQ(L->GetStatePersistenceFlags(), 0u);
    EXPECT_TRUE(SameColour(*L->pBackgroundColor, GLColor(0, 0, 0, 0.35f)));
}

TEST_F(label, EmptyRectangleDrawsNothing)
{
    GLLabel* L = Make();
    L->bHasBackground = L->bHasBorder = true;
    for (const std::vector<double>& R : {std::vector<double>{0.1, 0.5, 0.1, -0.5}, {-0.5, 0.2, 0.5, 0.2}}) {
        DrawAt(*L, R[0], R[1], R[2], R[3]);
        EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
    }
}

TEST_F(label, BackgroundBorderAndFocus)
{
    GLLabel* L = Make();
    L->bHasBackground = L->bHasBorder = true;
    L->sText.clear();
    DrawAt(*L, -0.5, 0.2, 0.5, -0.2, 0.1, 0.0);
    // Inside the caller's group, no group of their own, no text.
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawPolyline", "endFrame"}));
    const RendCall Border = Rend.CallsNamed("drawPolyline")[0];
    EXPECT_TRUE(Border.bFlag);
    EXPECT_EQ(Border.Points, (std::vector<float>{-0.4f, 0.2f, 0.6f, 0.2f, 0.6f, -0.2f, -0.4f, -0.2f}));
    EXPECT_TRUE(SameColour(Border.Color, *L->pBorderColor));
    EXPECT_FLOAT_EQ(Border.Args.empty() ? 5.0f : Border.Args[0], 5.0f);
    // Recorded as passed, without the deltas (the button records them with).
    EXPECT_EQ(L->LX1, -0.5);
    EXPECT_EQ(L->LX2, 0.5);
    GLButton* B = Add<GLButton>(2, 0, 0, 1, 1);
    DrawAt(*B, -0.5, 0.2, 0.5, -0.2, 0.1, 0.0);
    EXPECT_NEAR(B->LX1, -0.4, 1e-12);

    L->bHasFocus = true;
    DrawAt(*L, -0.5, 0.2, 0.5, -0.2);
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawPolyline")[0].Color, GLTheme::FocusBorderColor()));
}

TEST_F(label, LinesAndLimits)
{
    GLLabel* L = Make();
    // 500 x 100 px; automatic size 65 px.
    L->sText = "top\n\nbottom";
    DrawAt(*L, -0.5, 0.2, 0.5, -0.2);
    // The height fits one line of 65 px only: the first line is drawn, and a mark after it
    // says that lines are left out.
    auto Drawn = Lines(L);
    ASSERT_EQ(Drawn.size(), 2u) << "the line and its mark (a glyph of another atlas)";
    EXPECT_EQ(Drawn[0].Quads.size(), 4u) << "\"top \"";
    EXPECT_EQ(Drawn[1].Quads.size(), 1u) << "\"\u2026\"";

    // A fixed small font: three lines, the middle one empty, one step apart.
    L->FontPx = 12;
    L->bScaleFontWithControl = false;
    DrawAt(*L, -0.5, 0.4, 0.5, -0.4);
    Drawn = Lines(L);
    ASSERT_EQ(Drawn.size(), 2u);
    const int Size = GLTheme::ScaleTextPx(12, 8, 256);
    const double Step = 1.15 * Text->GetCellHeight(Size) * 2.0 / 500;
    EXPECT_NEAR(MidY(Drawn[0]) - MidY(Drawn[1]), 2 * Step, 0.003);
    EXPECT_NEAR(0.5 * (MidY(Drawn[0]) + MidY(Drawn[1])), 0.0, 0.003); // centred block

    // MaxVisibleLines cuts with the mark too.
    L->MaxVisibleLines = 1;
    DrawAt(*L, -0.5, 0.4, 0.5, -0.4);
    Drawn = Lines(L);
    ASSERT_EQ(Drawn.size(), 2u) << "the line and its mark";
    EXPECT_EQ(Drawn[0].Quads.size(), 4u) << "\"top \"";
    EXPECT_EQ(Drawn[1].Quads.size(), 1u) << "\"\u2026\"";

    // A height below one line still draws one, with the mark.
    L->MaxVisibleLines = 0;
    L->FontPx = 0;
    DrawAt(*L, -0.5, 0.01, 0.5, -0.01);
    EXPECT_EQ(Lines(L).size(), 2u);
}

// The texts a label draws, a run a line, top to bottom.
class DrawnLines
{
public:
    DrawnLines()
    {
        TTF::SetDrawObserver([](void* User, const TTF::DrawnRun& Run) {
            static_cast<std::vector<std::string>*>(User)->push_back(Run.Text);
        }, &Runs);
    }
    ~DrawnLines() { TTF::SetDrawObserver(nullptr, nullptr); }
    DrawnLines(const DrawnLines&) = delete;
    DrawnLines& operator=(const DrawnLines&) = delete;
    std::vector<std::string> Runs;
};

// A label whose caller limits its lines (MaxVisibleLines) ends the last line it draws in the
// mark when lines are left out, wrapped or not, the mark inside the label's width; one whose
// lines all fit draws no mark.
TEST_F(label, LinesLeftOutByMaxVisibleLinesEndInAMark)
{
    GLLabel* L = Make();
    L->FontPx = 14;
    L->bScaleFontWithControl = false;
    L->PaddingPx = 4.0;
    const int Cell = Text->GetCellWidth(GLTheme::ScaleTextPx(14, 8, 256));
    // Twenty cells inside the padding, a tall label.
    const double Right = -0.5 + (20.0 * Cell + 8.0) * 2.0 / 1000;
    const struct
    {
        std::string Text;
        bool bWrap, bElide;
        int Max;
        std::vector<std::string> Drawn;
    } Cases[] = {
        {"one\ntwo\nthree", false, false, 2, {"one", "two \u2026"}},
        {"one\ntwo\nthree", false, false, 3, {"one", "two", "three"}},
        {"one\ntwo\nthree", false, false, 0, {"one", "two", "three"}},
        // Wrapped: "Cannot play ..." on four lines of twenty, the reason left out.
        {"Cannot play \"Kör Übung #2 100% fertig take.wav\": it holds no video stream.", true, true, 2,
         {"Cannot play \"K\u00f6r", "\u00dcbung #2 100% \u2026"}},
        // A full line gives up its end to the mark.
        {"abcdefghijklmnopqrst uvwxyz", true, false, 1, {"abcdefghijklmnopqrs\u2026"}},
        {"abcdefghijklmnopqrst uvwxyz", true, true, 2, {"abcdefghijklmnopqrst", "uvwxyz"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text + " in " + std::to_string(C.Max) + " lines");
        L->sText = C.Text;
        L->bWrapText = C.bWrap;
        L->bElideLines = C.bElide;
        L->MaxVisibleLines = C.Max;
        DrawnLines Seen;
        DrawAt(*L, -0.5, 0.9, Right, -0.9);
        EXPECT_EQ(Seen.Runs, C.Drawn);
        for (const RendCall& Line : Lines(L))
            for (const RendTexturedQuad& Q : Line.Quads)
                EXPECT_LE(Q.X2, Right - 4.0 * 2.0 / 1000 + 1e-4) << "inside the padding";
    }
}

// FitText: a message that does not fit its lines loses the middle of its names first, the
// longest first and no more than it must, so the reason stays whole; only when the names are
// as short as they get is the end cut, with the mark. Names of 200 characters with non-ASCII
// letters, "#" and "%".
TEST_F(label, FitTextCutsNamesInTheirMiddleBeforeTheEnd)
{
    GLLabel* L = Make();
    L->FontPx = 14;
    L->bScaleFontWithControl = false;
    L->bWrapText = true;
    L->bElideLines = true;
    L->PaddingPx = 4.0;
    const int Cell = Text->GetCellWidth(GLTheme::ScaleTextPx(14, 8, 256));
    // 48 cells inside the padding.
    const double WidthPx = 48.0 * Cell + 8.0;
    std::string Long = "Kör Übung Nº1 #2 100% fertig";
    while (GLUtf8::DisplayWidth(Long) < 196)
        Long += " für Zoë #7 mit 100% Lautstärke";
    Long = Long.substr(0, std::size_t(GLUtf8::PrefixEnd(Long, 196))) + ".wav";
    ASSERT_EQ(GLUtf8::DisplayWidth(Long), 200);
    const std::string Reason = "\": it holds no video stream.";
    const std::string Failed = "Failed to load selected media asset. Cannot play \"";
    const auto LinesOf = [&](const std::string& Shown) { return L->LinesFor(Shown, WidthPx, Cell).size(); };

    // Whole where it fits.
    const std::string Short = Failed + "tone.wav" + Reason;
    EXPECT_EQ(L->FitText(Short, {"tone.wav"}, WidthPx, Cell, 4), int(LinesOf(Short)));
    EXPECT_EQ(L->sText, Short);

    // The long name loses its middle: its start and extension stay, the reason is whole, and
    // a name one cell longer would not fit.
    const std::string Message = Failed + Long + Reason;
    ASSERT_GT(LinesOf(Message), 4u);
    const int Shown = L->FitText(Message, {Long}, WidthPx, Cell, 4);
    EXPECT_EQ(Shown, L->MaxVisibleLines);
    EXPECT_LE(Shown, 4);
    EXPECT_EQ(std::size_t(Shown), LinesOf(L->sText));
    ASSERT_EQ(L->sText.rfind(Failed + "Kör", 0), 0u) << L->sText;
    ASSERT_TRUE(L->sText.ends_with(".wav" + Reason)) << L->sText;
    const std::string Cut = L->sText.substr(Failed.size(), L->sText.size() - Failed.size() - Reason.size());
    EXPECT_EQ(Cut, GLUtf8::ElideMiddle(Long, GLUtf8::DisplayWidth(Cut)));
    EXPECT_GT(LinesOf(Failed + GLUtf8::ElideMiddle(Long, GLUtf8::DisplayWidth(Cut) + 1) + Reason), 4u)
        << "cut no more than it must";
    {
        DrawnLines Seen;
        DrawAt(*L, -0.5, 0.9, -0.5 + WidthPx * 2.0 / 1000, -0.9);
        ASSERT_FALSE(Seen.Runs.empty());
        EXPECT_EQ(Seen.Runs.back().find("\u2026"), std::string::npos) << "nothing left out";
    }

    // Two names: the longer is cut first, a short one stays whole; a name the text does not
    // hold is passed over.
    const std::string Notice = "Could not open \"" + Long + Reason + " Still showing clip.mp4.";
    L->FitText(Notice, {"absent.wav", Long, "clip.mp4"}, WidthPx, Cell, 3);
    EXPECT_LE(LinesOf(L->sText), 3u);
    EXPECT_TRUE(L->sText.ends_with(".wav" + Reason + " Still showing clip.mp4.")) << L->sText;

    // Too narrow even for names of kLeastNameCells: the names are that short, and the end is
    // cut with the mark on the last line drawn.
    const double NarrowPx = 16.0 * Cell + 8.0;
    EXPECT_EQ(L->FitText(Message, {Long}, NarrowPx, Cell, 2), 2);
    EXPECT_EQ(L->sText, Failed + GLUtf8::ElideMiddle(Long, GLLabel::kLeastNameCells) + Reason);
    DrawnLines Seen;
    DrawAt(*L, -0.5, 0.9, -0.5 + NarrowPx * 2.0 / 1000, -0.9);
    ASSERT_EQ(Seen.Runs.size(), 2u);
    EXPECT_TRUE(Seen.Runs.back().ends_with("\u2026")) << Seen.Runs.back();
}

TEST_F(label, WrapsLongWordsAtMaxChars)
{
    GLLabel* L = Make();
    L->FontPx = 14;
    L->bScaleFontWithControl = false;
    L->bWrapText = true;
    L->PaddingPx = 0.0;
    const int Size = GLTheme::ScaleTextPx(14, 8, 256);
    const int Cell = Text->GetCellWidth(Size);
    // Room for 6 cells: pieces of exactly 6 bytes.
    L->sText = "abcdefghijklmnopq";
    DrawAt(*L, -0.5, 0.5, -0.5 + 6.5 * Cell * 2.0 / 1000, -0.5);
    auto Drawn = Lines(L);
    ASSERT_EQ(Drawn.size(), 3u);
    EXPECT_EQ(Drawn[0].Quads.size(), 6u);
    EXPECT_EQ(Drawn[1].Quads.size(), 6u);
    EXPECT_EQ(Drawn[2].Quads.size(), 5u);
    // Never below 4 bytes, however narrow.
    DrawAt(*L, -0.5, 0.5, -0.5 + Cell * 2.0 / 1000, -0.5);
    Drawn = Lines(L);
    ASSERT_FALSE(Drawn.empty());
    EXPECT_EQ(Drawn[0].Quads.size(), 4u);
    // Bytes that are not UTF-8 are drawn without harm.
    L->sText = std::string("\xC3\xC3\xFF abc \xE2\x82", 10);
    DrawAt(*L, -0.5, 0.5, 0.5, -0.5);
    EXPECT_TRUE(Rend.IsBalanced());
}

TEST_F(label, ElidedLinesEndInDotsInsideThePadding)
{
    GLLabel* L = Make();
    L->FontPx = 14;
    L->bScaleFontWithControl = false;
    L->PaddingPx = 4.0;
    L->bElideLines = true;
    const int Cell = Text->GetCellWidth(GLTheme::ScaleTextPx(14, 8, 256));
    // Ten and a half cells inside the padding.
    const double Right = -0.5 + (10.5 * Cell + 8.0) * 2.0 / 1000;
    // (text, glyphs drawn): short lines whole, long ones 7 + "..." cut on a character
    // boundary, each line of several on its own. Glyphs of other atlases come in calls of
    // their own, so the glyphs are counted over all calls.
    const struct
    {
        std::string Text;
        std::size_t Glyphs;
    } Cases[] = {
        {"abcdefghij", 10},
        {"abcdefghijklmnopqrstuvwxyz", 10},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10},
        {"abc\nabcdefghijklmnopqrstuvwxyz", 13},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        L->sText = C.Text;
        DrawAt(*L, -0.5, 0.5, Right, -0.5);
        std::size_t Glyphs = 0;
        for (const RendCall& Line : Lines(L)) {
            Glyphs += Line.Quads.size();
            for (const RendTexturedQuad& Q : Line.Quads)
                EXPECT_LE(Q.X2, Right - 4.0 * 2.0 / 1000 + 1e-4);
        }
        EXPECT_EQ(Glyphs, C.Glyphs);
    }
    // Off: the line is drawn whole and left to the clip.
    L->bElideLines = false;
    L->sText = "abcdefghijklmnopqrstuvwxyz";
    DrawAt(*L, -0.5, 0.5, Right, -0.5);
    ASSERT_EQ(Lines(L).size(), 1u);
    EXPECT_EQ(Lines(L)[0].Quads.size(), 26u);
}

TEST_F(label, NineAlignments)
{
    GLLabel* L = Make();
    L->sText = "one\ntwo\nsix";
    L->FontPx = 12;
    L->bScaleFontWithControl = false;
    const int Size = GLTheme::ScaleTextPx(12, 8, 256);
    const double CH = Text->GetCellHeight(Size), Step = 1.15 * CH * 2.0 / 500;
    const double Pad = 8.0;
    const double Left = -0.5, Top = 0.6, Right = 0.5, Bottom = -0.6;
    for (GLLabel::TextAlign H : {GLLabel::AlignLeft, GLLabel::AlignCenter, GLLabel::AlignRight}) {
        for (GLLabel::VerticalTextAlign V :
             {GLLabel::VerticalAlignTop, GLLabel::VerticalAlignCenter, GLLabel::VerticalAlignBottom}) {
            L->Alignment = H;
            L->VerticalAlignment = V;
            DrawAt(*L, Left, Top, Right, Bottom);
            const auto Drawn = Lines(L);
            ASSERT_EQ(Drawn.size(), 3u);
            const double FirstY = MidY(Drawn[0]), LastY = MidY(Drawn[2]);
            EXPECT_NEAR(FirstY - LastY, 2 * Step, 0.003);
            if (V == GLLabel::VerticalAlignTop)
                EXPECT_NEAR(FirstY, Top - Pad * 2 / 500 - CH / 500, 0.003) << H << V;
            else if (V == GLLabel::VerticalAlignBottom)
                EXPECT_NEAR(LastY, Bottom + Pad * 2 / 500 + CH / 500, 0.003) << H << V;
            else
                EXPECT_NEAR(0.5 * (FirstY + LastY), 0.0, 0.003) << H << V;
            // Right-aligned lines are laid out from their end: take the extent.
            double X1 = 1e9, X2 = -1e9;
            for (const RendTexturedQuad& Q : Drawn[0].Quads)
                X1 = std::min<double>(X1, Q.X1), X2 = std::max<double>(X2, Q.X2);
            if (H == GLLabel::AlignLeft)
                EXPECT_NEAR(X1, Left + Pad / 1000, 0.002) << H << V;
            else if (H == GLLabel::AlignRight)
                EXPECT_NEAR(X2, Right - Pad / 1000, 0.002) << H << V;
            else
                EXPECT_NEAR(0.5 * (X1 + X2), 0.0, 0.002) << H << V;
        }
    }
}

TEST_F(label, PlacedInTheHostWindowAndHidden)
{
    GLLabel* L = Make();
    L->bHasBackground = true;
    L->SX1 = 0.2, L->SX2 = 0.8;
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    L->Render(0.0, 0.0);
    Rend.endFrame();
    ASSERT_EQ(Rend.Count("drawRect"), 1u);
    const double HX = 0.5 * Host->BorderWidth / 1000;
    EXPECT_NEAR(L->LX1, Host->X1 + HX + (Host->X2 - Host->X1) * 0.2, 1e-9);
    L->bVisible = false;
    DrawAt(*L, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
}

} // namespace
