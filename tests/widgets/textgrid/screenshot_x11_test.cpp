// The widget gallery's text grid page: a focused 80 x 24 grid holding wrapped text, with a
// selection and the cursor, drawn by the shell's renderer under X and saved as
// widget_gallery_textgrid.png; the selection's and the cursor's pixels are checked.
#include <string>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "textgrid_access.h"
#include "widget_gallery.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
namespace keys = sdl_compat;

const char* const kText =
    "Tarvik text grid: every byte of the text takes one cell of a fixed grid, eighty across and twenty-four "
    "down. Long lines wrap at spaces and tabs, or hard at the last column when a word is longer than a row.\n"
    "\n"
    "Newlines start rows.\tTabs take one cell.\n"
    "A_single_word_that_is_far_too_long_for_one_row_of_eighty_cells_is_broken_hard_at_the_column_limit.\n"
    "The cursor is a line two pixels wide; the selection fills whole cells.";

TEST(screenshot, TextGridPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* Grid = Gallery.Add<GLText>(1, 0.02, 0.03, 0.98, 0.97);
    ASSERT_EQ(Grid->NumCols, 80);
    ASSERT_EQ(Grid->NumRows, 24);
    Grid->SetText(kText);
    Grid->bHasFocus = true;
    Gallery.Layout();
    ASSERT_GT(Grid->LX2, Grid->LX1);

    // "wrap at spaces and tabs," selected from its start, the cursor at its end.
    const std::string Phrase = "wrap at spaces and tabs,";
    const size_t Start = std::string(kText).find(Phrase);
    ASSERT_NE(Start, std::string::npos);
    GLTextAccess::SetCursor(*Grid, Start, false);
    for (size_t i = 0; i < Phrase.size(); ++i)
        ASSERT_TRUE(Grid->HandleGlobalKey(int(keys::SDLK_RIGHT), true, false, false));
    ASSERT_TRUE(Grid->bHasSelection);
    EXPECT_GT(Grid->WrappedRowCount, 6) << "the long lines wrapped";

    const widgets_test::GalleryShot Shot = Gallery.Capture("textgrid");
    EXPECT_FALSE(Gallery.ShotPath().empty());
    const double CW = (Grid->LX2 - Grid->LX1) / Grid->NumCols, CH = (Grid->LY1 - Grid->LY2) / Grid->NumRows;
    const auto CellCentre = [&](int Row, int Col) {
        return std::make_pair(Grid->LX1 + (Col + 0.5) * CW, Grid->LY1 - (Row + 0.5) * CH);
    };

    // A space inside the selection shows the selection colour; one outside, the background.
    int Row = -1, SpaceCol = -1, OutsideCol = -1;
    for (int r = 0; r < Grid->WrappedRowCount && SpaceCol < 0; ++r)
        for (int c = 0; c < Grid->NumCols; ++c) {
            const int t = Grid->GridTextIndex[size_t(r * Grid->NumCols + c)];
            if (t > int(Start) && t < int(Start + Phrase.size()) && kText[t] == ' ') {
                Row = r, SpaceCol = c;
                break;
            }
        }
    ASSERT_GE(SpaceCol, 0);
    for (int c = 0; c < Grid->NumCols; ++c) {
        const int t = Grid->GridTextIndex[size_t(Row * Grid->NumCols + c)];
        if (t >= 0 && t < int(Start) && kText[t] == ' ')
            OutsideCol = c;
    }
    ASSERT_GE(OutsideCol, 0);
    const auto [SX, SY] = CellCentre(Row, SpaceCol);
    EXPECT_TRUE(Near(Shot.At(SX, SY), Opaque(*Grid->pSelectionColor)));
    const auto [OX, OY] = CellCentre(Row, OutsideCol);
    EXPECT_TRUE(Near(Shot.At(OX, OY), Opaque(*Grid->pBackgroundColor)));

    // The cursor: a 2-pixel line at its column's left edge, down its row.
    int CursorRow = 0, CursorCol = 0;
    GLTextAccess::Cell(*Grid, CursorRow, CursorCol);
    const double CX = Grid->LX1 + CursorCol * CW;
    const auto Cursor = Opaque(*Grid->pCursorColor);
    for (const double Fraction : {0.2, 0.5, 0.8}) {
        const double Y = Grid->LY1 - (CursorRow + Fraction) * CH;
        EXPECT_TRUE(Near(Shot.At(CX, Y), Cursor) || Near(Shot.At(CX, Y, -1), Cursor)) << Fraction;
    }
    // Glyphs drawn in the text colour somewhere along the first row.
    int TextPixels = 0;
    for (int c = 0; c < 20; ++c) {
        const auto [X, Y] = CellCentre(0, c);
        TextPixels += Near(Shot.At(X, Y), Opaque(*Grid->pTextColor)) ? 1 : 0;
        for (int DY = -3; DY <= 3; ++DY)
            TextPixels += Near(Shot.At(X, Y, 0, DY), Opaque(*Grid->pTextColor)) ? 1 : 0;
    }
    EXPECT_GT(TextPixels, 0);
}

} // namespace
