// The "table" page of the widget gallery: 100 rows of four columns with cell colours, a date
// and a dropdown column, an expanded row, a selected range and both scroll bars, drawn by the
// shell's renderer under X and saved as test-artifacts/table.png.
#include <filesystem>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::RGBA8;

TEST(gallery_e2e, Table)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    auto* Table = Gallery.Add<GLTable>(1, 0.02, 0.03, 0.95, 0.9);
    auto* VBar = Gallery.Add<GLScrollBarV>(2, 0.955, 0.03, 0.985, 0.9);
    auto* HBar = Gallery.Add<GLScrollBarH>(3, 0.02, 0.91, 0.95, 0.95);
    Table->FontPx = 14;
    Table->bScaleFontWithControl = false;
    Table->SetColumns({"Name", "Size", "Date", "Kind"});
    GLTableModel::RowList Rows;
    const char* Kinds[] = {"Video", "Audio", "Image", "Text"};
    for (int r = 0; r < 100; ++r)
        Rows.push_back({"clip_" + std::to_string(r) + ".mkv", std::to_string(12 + r * 7) + " MB",
                        "2026-12-" + std::to_string(1 + r % 28), Kinds[r % 4]});
    Table->SetRows(Rows);
    Table->SetColumnFractions({0.4, 0.3, 0.3, 0.3});
    Table->DateColumn = 2;
    Table->DropdownColumn = 3;
    Table->ExpandedDateRow = 2;
    std::vector<std::vector<GLColor>> Colours(5);
    Colours[0] = {GLColor(0, 0, 0, 0), GLColor(0.1f, 0.45f, 0.2f, 1.0f)};
    Colours[4] = {GLColor(0.5f, 0.12f, 0.12f, 1.0f)};
    Table->SetCellBackgroundColors(Colours);
    Table->SetSelectionRange(5, 0, 6, 1);
    Table->AttachScrollBar(VBar);
    Table->AttachHScrollBar(HBar);

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("table");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/table.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);

    const double PX = 2.0 / Shot.W, PY = 2.0 / Shot.H;
    std::vector<double> E;
    Table->BuildColumnEdges(E, nullptr);
    const double BodyTop = Table->LY1 - Table->HeaderHeight(), Rh = Table->BodyRowHeight();
    // A point near the right end and the top of a cell, away from text and grid.
    const auto Cell = [&](int Row, int Col) {
        return Shot.At(E[Col + 1] - 12 * PX, BodyTop - Row * Rh - 4 * PY);
    };

    EXPECT_TRUE(Near(Shot.At(E[1] - 12 * PX, BodyTop + 4 * PY), RGBA8{36, 51, 89, 255})) << "header band";
    EXPECT_TRUE(Near(Cell(1, 1), RGBA8{31, 36, 51, 255})) << "odd-row stripe";
    EXPECT_TRUE(Near(Cell(2, 1), Opaque(*Table->pBackColor))) << "even row";
    EXPECT_TRUE(Near(Cell(0, 1), Opaque(GLColor(0.1f, 0.45f, 0.2f, 1.0f)))) << "cell colour";
    EXPECT_TRUE(Near(Cell(4, 0), Opaque(GLColor(0.5f, 0.12f, 0.12f, 1.0f)))) << "cell colour";
    EXPECT_TRUE(Near(Cell(5, 1), Opaque(*Table->pCellSelectedColor))) << "selection";
    EXPECT_TRUE(Near(Cell(6, 0), Opaque(*Table->pCellSelectedColor))) << "selection";

    // Arrows at the right of the date cells: their centre is arrow yellow.
    const double A = std::min(0.2 * (E[3] - E[2]), 28.0 / Shot.W);
    for (int Row : {1, 2})
        EXPECT_TRUE(Near(Shot.At(E[3] - 0.55 * A, BodyTop - (Row + 0.5) * Rh), Opaque(GLColor(1.0f, 0.95f, 0.25f, 1))))
            << "arrow of row " << Row;

    // Both bars shown, the vertical thumb at the top, the horizontal one at the left.
    EXPECT_TRUE(VBar->bVisible);
    EXPECT_TRUE(HBar->bVisible);
    EXPECT_NEAR(VBar->ThumbRatio, double(Table->VisibleRows()) / 100.0, 1e-9);
    EXPECT_NEAR(HBar->ThumbRatio, 1.0 / 1.3, 1e-9);
    EXPECT_TRUE(std::filesystem::exists(Artifact));
}

} // namespace
