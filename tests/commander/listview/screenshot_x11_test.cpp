// A real listing in the list view, drawn by the shell's renderer into a window on the test
// display: first as details, then as thumbnails whose images are solid colours.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "build_paths.h"
#include "commander/divazaduvudlistview_internal.h"
#include "commander/divazaduvudpane.h"
#include "png_file.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "widget_gallery.h"

namespace {

using tarvik_test::RGBA8;
using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::Over;

// Compares each colour channel on its own and ignores alpha, so one channel that is off by more
// than Tolerance is enough to fail.
bool Close(const RGBA8& Got, const RGBA8& Want, int Tolerance)
{
    return std::abs(Got.R - Want.R) <= Tolerance && std::abs(Got.G - Want.G) <= Tolerance &&
           std::abs(Got.B - Want.B) <= Tolerance;
}

// The folder has to exist before the PNG is written. A failed write is recorded without stopping
// the test, so the pixel checks still run.
void Save(const widgets_test::GalleryShot& Shot, const std::string& Name)
{
    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name, Shot.Pixels, Shot.W,
                                      Shot.H));
}

TEST(screenshot, DetailsThenThumbnailsOfARealFolder)
{
    tarvik_test::TempDir Dir{"listview-shot"};
    const std::string Root = std::filesystem::canonical(Dir.Path()).string();
    std::filesystem::create_directories(Root + "/photos");
    std::filesystem::create_directories(Root + "/zeta");
    {
        std::vector<RGBA8> Red(64 * 48, RGBA8{255, 0, 0, 255});
        ASSERT_TRUE(tarvik_test::WritePng(Root + "/red.png", Red, 64, 48));
    }
    // Needs ffmpeg on the PATH. A non-zero exit ends the test here, because the green thumbnail
    // checked below would have no source.
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=0x00ff00:s=64x48 -frames:v 1 '" + Root +
                           "/green.jpg'")
                              .c_str()),
              0);
    std::ofstream(Root + "/blue.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">"
                                         "<rect width=\"64\" height=\"48\" fill=\"#0000ff\"/></svg>";
    // A correct PNG signature followed by junk: name and first bytes look like an image, but
    // decoding has to fail.
    std::ofstream(Root + "/broken.png") << "\x89PNG\r\n\x1a\nbroken";
    // A lone E9 byte is not valid UTF-8, so the row is expected to show U+FFFD (EF BF BD) in its
    // place.
    std::ofstream(Root + "/caf\xE9.txt") << "text";

    std::string Current = Root, Selected, Error;
    std::vector<DIVazaduvudEntry> Entries;
    std::set<std::string> Marks;
    DIVazaduvudRefreshPaneEntries(Current, Selected, Entries, Marks, DIVazaduvudSortNameAsc, Root, &Error);
    ASSERT_TRUE(Error.empty()) << Error;
    const std::vector<DIVazaduvudListView::RowData> Rows = DIVazaduvudBuildListRows(Entries, Marks, Selected, nullptr);
    // "..", photos/, zeta/, then the files by name.
    std::vector<std::string> Names;
    for (const auto& R : Rows)
        Names.push_back(R.NameText + (R.ExtensionText.empty() ? "" : "." + R.ExtensionText));
    // Fatal on a mismatch, since the checks below address rows by their position in this list,
    // such as 3 for blue.svg and 1 for photos/.
    ASSERT_EQ(Names, (std::vector<std::string>{"..", "photos/", "zeta/", "blue.svg", "broken.png",
                                               "caf\xEF\xBF\xBD.txt", "green.jpg", "red.png"}));

    widgets_test::WidgetGallery Gallery(1200, 760);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* List = Gallery.Add<DIVazaduvudListView>(1, 0.02, 0.02, 0.98, 0.98);
    // Keeps the cursor's background out of the shots, where the icon colours are expected blended
    // over pBackColor.
    List->bDrawKeyboardSelection = false;
    List->SetViewMode(DIVazaduvudListView::ViewDetails);
    List->SetRows(Rows);
    Gallery.Layout();
    const widgets_test::GalleryShot Details = Gallery.Capture("listview-details");
    Save(Details, "listview-details.png");
    // The header band, right of the Name label.
    double L = 0.0, R = 0.0;
    List->ColumnBounds(0, List->LX1, List->LX2, L, R);
    // Half of the 26 px header. The window is 760 px high and NDC spans 2, so 13 px is about
    // 0.034.
    const double HeaderY = List->LY1 - 13.0 * 2.0 / 760.0;
    EXPECT_TRUE(Near(Details.At(L + 0.8 * (R - L), HeaderY), Opaque(GLColor(0.01f, 0.14f, 0.68f, 1.0f))));
    // Below the rows: the list's background.
    EXPECT_TRUE(Near(Details.At(L + 0.8 * (R - L), List->LY2 + 0.05), Opaque(*List->pBackColor)));

    List->SetViewMode(DIVazaduvudListView::ViewThumbnails);
    Gallery.Layout();
    const widgets_test::GalleryShot Thumbs = Gallery.Capture("listview-thumbnails");
    Save(Thumbs, "listview-thumbnails.png");
    namespace lvi = divazaduvudlistview_internal;
    const double Pad = lvi::ThumbnailPadPx(*List), ImageH = lvi::ThumbnailImageHeightPx(*List);
    // Centre of row i's image area.
    const auto ImageCentre = [&](int i) {
        DIVazaduvudListView::ItemRect Cell;
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this lambda
        // returns a pair.
        EXPECT_TRUE(List->GetItemRect(i, &Cell));
        return std::make_pair(0.5 * (Cell.X1 + Cell.X2), Cell.YTop - (Pad + 0.5 * ImageH) * 2.0 / 760.0);
    };
    const std::pair<int, RGBA8> Images[] = {{3, {0, 0, 255, 255}}, {6, {0, 255, 0, 255}}, {7, {255, 0, 0, 255}}};
    for (const auto& [Index, Colour] : Images) {
        const auto [X, Y] = ImageCentre(Index);
        // The tolerance leaves room for the colour loss of the JPEG.
        EXPECT_TRUE(Close(Thumbs.At(X, Y), Colour, 12)) << Names[size_t(Index)] << " " << Thumbs.At(X, Y);
    }
    // The broken image and the text file show the document icon, not an image.
    for (int Index : {4, 5}) {
        const auto [X, Y] = ImageCentre(Index);
        // The icon spans 8 % to 56 % of the area's height, so the area's centre falls at 0.42 /
        // 0.48 = 0.875 of the icon, well inside the document. Its 0.96 alpha lets a little
        // background through, hence Over.
        EXPECT_TRUE(Near(Thumbs.At(X, Y), Over(GLColor(0.22f, 0.25f, 0.31f, 0.96f), *List->pBackColor)))
            << Names[size_t(Index)] << " " << Thumbs.At(X, Y);
    }
    // The folder tab of photos/: at (0.3, 0.09) of the icon, which is 72 % x 48 % of the area.
    DIVazaduvudListView::ItemRect Cell;
    ASSERT_TRUE(List->GetItemRect(1, &Cell));
    const double AreaW = (Cell.X2 - Cell.X1) - 2.0 * Pad * 2.0 / 1200.0, AreaH = ImageH * 2.0 / 760.0;
    // The icon is centred across the area: (1 - 0.72) / 2 = 0.14 remains on each side.
    const double IconLeft = Cell.X1 + Pad * 2.0 / 1200.0 + 0.14 * AreaW;
    const double IconTop = Cell.YTop - Pad * 2.0 / 760.0 - 0.08 * AreaH;
    // The folder's body starts at 0.12 of the icon height. Sampling at 0.09 stays above it, where
    // only the tab covers the background; further down the body's colour would be mixed in.
    const double TabX = IconLeft + 0.3 * 0.72 * AreaW, TabY = IconTop - 0.09 * 0.48 * AreaH;
    EXPECT_TRUE(Near(Thumbs.At(TabX, TabY), Over(GLColor(0.96f, 0.80f, 0.22f, 0.96f), *List->pBackColor)))
        << Thumbs.At(TabX, TabY);
}

} // namespace
