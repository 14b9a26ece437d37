// The "tree" page of the widget gallery: three levels, a collapsed node, a disabled node, a
// selection and an attached scroll bar, drawn by the shell's renderer under X and saved as
// test-artifacts/tree.png.
#include <filesystem>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltreeview.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::RGBA8;

TEST(gallery_e2e, Tree)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    auto* Tree = Gallery.Add<GLTreeView>(1, 0.02, 0.03, 0.6, 0.6);
    auto* Bar = Gallery.Add<GLScrollBarV>(2, 0.605, 0.03, 0.635, 0.6);
    Tree->RowHeightPx = 28;
    Tree->FontPx = 16;
    Tree->bScaleFontWithControl = false;
    using Node = GLTreeView::Node;
    Node* Root = Tree->AddRoot("/", "/", "/");
    Node* Home = Tree->AddChild(Root, "home", "/home", "/home");
    Node* User = Tree->AddChild(Home, "user", "/home/user", "/home/user");
    for (const char* Name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
        Tree->AddChild(User, Name, std::string("/home/user/") + Name, "");
    Node* Etc = Tree->AddChild(Root, "etc", "/etc", "/etc");
    Tree->AddChild(Etc, "fstab", "/etc/fstab", "");
    Tree->SetNodeExpanded(Etc, false, false);
    Node* Lost = Tree->AddChild(Root, "lost+found", "/lost+found", "");
    Lost->bEnabled = false;
    Lost->bExpandable = true;
    Lost->bExpanded = false;
    for (const char* Name : {"opt", "srv", "tmp", "usr", "var"}) {
        Node* N = Tree->AddChild(Root, Name, std::string("/") + Name, "");
        N->bExpandable = true;
        N->bExpanded = false;
    }
    Tree->AttachScrollBar(Bar);
    Tree->SetSelectedNode(User, false);

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("tree");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/tree.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);

    const double PX = 2.0 / Shot.W, PY = 2.0 / Shot.H;
    const double Rh = (Tree->LY1 - Tree->LY2) / Tree->VisibleRowCapacity();
    const auto RowMid = [&](int Row) { return Tree->LY1 - (Row + 0.5) * Rh; };
    // The selected row (user, row 2) away from its label; its colour is 56, 92, 153.
    EXPECT_TRUE(Near(Shot.At(Tree->LX2 - 20 * PX, RowMid(2)), RGBA8{56, 92, 153, 255})) << "selected row";
    EXPECT_TRUE(Near(Shot.At(Tree->LX2 - 20 * PX, RowMid(3)), Opaque(*Tree->pBackColor))) << "plain row";
    // The expander outline of the root: its left edge, half a box left of the centre.
    const double Side = std::min(Shot.H * 0.5 * Rh * 0.82, Tree->ExpanderWidthPx * 0.98);
    const double CX = Tree->LX1 + (Tree->RowPaddingPx + 0.5 * Tree->ExpanderWidthPx) * PX;
    const RGBA8 Outline = Shot.At(CX - 0.5 * Side * PX, RowMid(0) + 0.25 * Side * PY);
    EXPECT_TRUE(Near(Outline, RGBA8{250, 219, 61, 255})) << "expander outline";
    // The attached bar shows: 16 rows do not fit.
    EXPECT_TRUE(Bar->bVisible);
    EXPECT_LT(Bar->ThumbRatio, 1.0);
    EXPECT_TRUE(std::filesystem::exists(Artifact));
}

} // namespace
