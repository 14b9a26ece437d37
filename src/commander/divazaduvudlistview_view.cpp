// Placement and the per-frame clamp and scroll-bar sync of DIVazaduvudListView; the drawing
// itself and the thumbnail cache come next.
#include "commander/divazaduvudlistview.h"

#include "commander/divazaduvudlistview_internal.h"
#include "ui/glwindow.h"
#include "widgets/gltexture_upload.h"

using namespace divazaduvudlistview_internal;

void DIVazaduvudListView::Render(double DeltaX, double DeltaY)
{
    if (!bVisible || !pParentGLWindow)
        return;
    const GLWindow& Win = *pParentGLWindow;
    const double BX = 0.5 * Win.BorderWidth / ScreenW(), BY = 0.5 * Win.BorderWidth / ScreenH();
    const double Left = Win.X1 + BX + (Win.X2 - Win.X1) * SX1;
    const double Top = Win.bHasTitleBar ? Win.Y1 + (Win.Y2 - Win.Y1) * SY1 - Win.TitleBarHeight
                                        : Win.Y1 - BY + (Win.Y2 - Win.Y1) * SY1;
    const double Right = Win.X1 + (Win.X2 - BX - Win.X1) * SX2;
    const double Bottom = Win.Y1 + (Win.Y2 + BY - Win.Y1) * SY2;
    if (Right > Left && Top > Bottom)
        Render(Left, Top, Right, Bottom, DeltaX, DeltaY);
}

void DIVazaduvudListView::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    (void)DeltaX, (void)DeltaY;
}

const DIVazaduvudListView::ThumbnailTexture* DIVazaduvudListView::EnsureThumbnailTexture(const RowData& Row)
{
    (void)Row;
    return nullptr;
}

void DIVazaduvudListView::DrawThumbnailPlaceholder(const RowData& Row, double X1, double YTop, double X2,
                                                   double YBottom) const
{
    (void)Row, (void)X1, (void)YTop, (void)X2, (void)YBottom;
}

void DIVazaduvudListView::ReleaseThumbnails()
{
    for (auto& [Key, Texture] : ThumbnailCache)
        GLTextureUpload::Delete(Texture.TextureID);
    ThumbnailCache.clear();
}
