// The thumbnail strip's drawing on the recording renderer with the real text renderer (its
// uploads go to the headless context): thumbnails fitted to their aspect and centred in their
// cells, playhead and hover line, the preview popup, the loading text and the hover label,
// no labels without a text renderer, the border colours, and the damage it reports.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strip_access.h"
#include "text/ttf.h"
#include "widget_fixture.h"

namespace {

using A = GLThumbnailStripAccess;
using tarvik_test::RendCall;
using widgets_test::SameColour;
using Thumbs = std::vector<GLVideo::TimelineThumbnail>;

// The widget at NDC (-0.9, 0.2) .. (0.9, -0.2) of the 1000 x 500 screen; its strip is inset
// by 6 half-pixels: 0.006 across and 0.012 down.
constexpr double kX1 = -0.9, kTop = 0.2, kX2 = 0.9, kBottom = -0.2;
constexpr double kSX1 = -0.894, kSX2 = 0.894, kSY1 = 0.188, kSY2 = -0.188;

GLVideo::TimelineThumbnail Solid(double Time, int W, int H)
{
    return {Time, W, H, std::vector<std::uint8_t>(size_t(W) * H * 4, 0x80)};
}

class draw : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        S = Add<GLThumbnailStrip>(9, 0.05, 0.6, 0.95, 0.9);
        S->ThumbnailProvider = [this](Thumbs& Out, std::uint64_t& Revision) {
            Out = Delivered;
            Revision = CurrentRevision;
            return !Delivered.empty();
        };
        S->SetPlaybackState(40, 100);
    }
    void Draw() { DrawAt(*S, kX1, kTop, kX2, kBottom); }
    // Drawn calls of a name in a colour, ignoring alpha when asked.
    std::vector<RendCall> In(const std::string& Name, const GLColor& C, float Alpha) const
    {
        return CallsIn(Name, GLColor(C.R, C.G, C.B, Alpha));
    }
    // The quads Text3DC draws for Text at the given place, as a reference.
    std::vector<RendTexturedQuad> TextQuads(const std::string& Text, double X, double Y)
    {
        tarvik_test::RecordingRend Reference;
        Reference.pTTF = WidgetFixture::Text;
        Root.pRend = &Reference;
        Reference.beginFrame();
        WidgetFixture::Text->Text3DC(Text.c_str(), float(X), float(Y), 0.07f, Rend.FontSmallerPx, *S->pTextColor);
        Reference.endFrame();
        Root.pRend = &Rend;
        const auto Calls = Reference.CallsNamed("drawTexturedQuads");
        return Calls.empty() ? std::vector<RendTexturedQuad>{} : Calls[0].Quads;
    }
    static bool SameQuads(const std::vector<RendTexturedQuad>& L, const std::vector<RendTexturedQuad>& R)
    {
        if (L.size() != R.size())
            return false;
        for (size_t i = 0; i < L.size(); ++i)
            if (L[i].X1 != R[i].X1 || L[i].Y1 != R[i].Y1 || L[i].X2 != R[i].X2 || L[i].Y2 != R[i].Y2 ||
                L[i].U1 != R[i].U1 || L[i].V2 != R[i].V2)
                return false;
        return true;
    }
    std::vector<RendCall> Damage() const { return Rend.CallsNamed("invalidateRectNDC"); }

    GLThumbnailStrip* S = nullptr;
    Thumbs Delivered;
    std::uint64_t CurrentRevision = 1;
};

TEST_F(draw, ThumbnailsFitTheirAspectCentredInTheirCells)
{
    Delivered = {Solid(0, 160, 90), Solid(10, 64, 64), Solid(20, 90, 160), Solid(30, 400, 10)};
    Draw();
    const auto Images = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Images.size(), Delivered.size()) << "no hover: no popup";
    const double Gap = 0.006, CellW = (kSX2 - kSX1 - 3 * Gap) / 4;
    for (size_t i = 0; i < Images.size(); ++i) {
        const RendCall& Q = Images[i];
        EXPECT_EQ(Q.Texture, A::Thumbnails(*S)[i].TextureID);
        EXPECT_EQ(std::vector<float>(Q.Args.begin() + 4, Q.Args.begin() + 8), (std::vector<float>{0, 0, 1, 1}))
            << "first row at the top";
        const double L = Q.Args[0], T = Q.Args[1], R = Q.Args[2], B = Q.Args[3];
        // On screen the image keeps the thumbnail's aspect: NDC to pixels is 500 across, 250 down.
        const double WidthPx = (R - L) * 500.0, HeightPx = (T - B) * 250.0;
        EXPECT_NEAR(WidthPx / HeightPx, double(Delivered[i].Width) / Delivered[i].Height, 1e-3) << i;
        const double CellX1 = kSX1 + double(i) * (CellW + Gap);
        EXPECT_NEAR((L + R) / 2, CellX1 + CellW / 2, 1e-6) << i;
        EXPECT_NEAR((T + B) / 2, 0.0, 1e-6) << i;
        EXPECT_LE(R - L, CellW + 1e-6);
        EXPECT_LE(T - B, kSY1 - kSY2 + 1e-6);
        EXPECT_TRUE(std::fabs((R - L) - CellW) < 1e-5 || std::fabs((T - B) - (kSY1 - kSY2)) < 1e-5)
            << i << ": fills its cell or the strip's height";
    }
    // Each outlined in the frame colour, 1.5 pixels wide.
    const auto Outline = CallsIn("drawLine", *S->pFrameColor);
    ASSERT_EQ(Outline.size(), 4 * Delivered.size());
    EXPECT_EQ(Outline[0].Args[4], 1.5f);
    // No placeholder once thumbnails are there.
    EXPECT_TRUE(In("drawRect", *S->pFrameColor, 0.3f).empty());
}

TEST_F(draw, PlayheadHoverLineAndPopup)
{
    Delivered = {Solid(0, 160, 90), Solid(50, 160, 90), Solid(90, 64, 64)};
    Draw();
    const auto Play = In("drawLine", *S->pCursorColor, 1.0f);
    ASSERT_EQ(Play.size(), 1u);
    const float PlayX = float(kSX1 + (kSX2 - kSX1) * 0.4);
    EXPECT_EQ(Play[0].Args, (std::vector<float>{PlayX, float(kSY1), PlayX, float(kSY2), 2.0f}));
    const auto Shade = CallsIn("drawRect", *S->pPlayedShadeColor);
    ASSERT_EQ(Shade.size(), 1u);
    EXPECT_EQ(Shade[0].Args, (std::vector<float>{float(kSX1), float(kSY1), PlayX, float(kSY2)}));
    EXPECT_TRUE(In("drawLine", *S->pHoverColor, 0.95f).empty()) << "no hover yet";

    // Hovering at 52 s: the hover line there and the 160 x 90 thumbnail of 50 s enlarged to
    // 455 x 255.9375 pixels, above the strip.
    const double HoverX = kSX1 + (kSX2 - kSX1) * 0.52;
    S->bHover = true;
    A::SetHoverTime(*S, 52.0);
    Draw();
    const auto Hover = In("drawLine", *S->pHoverColor, 0.95f);
    ASSERT_EQ(Hover.size(), 1u);
    EXPECT_NEAR(Hover[0].Args[0], HoverX, 2e-3);
    const auto Images = Rend.CallsNamed("drawTexturedQuad");
    ASSERT_EQ(Images.size(), 4u);
    const RendCall& Popup = Images.back();
    EXPECT_EQ(Popup.Texture, A::Thumbnails(*S)[1].TextureID);
    EXPECT_NEAR((Popup.Args[2] - Popup.Args[0]) * 500.0, 455.0, 1e-3);
    EXPECT_NEAR((Popup.Args[1] - Popup.Args[3]) * 250.0, 255.9375, 1e-3);
    EXPECT_GT(Popup.Args[3], kSY1) << "above the strip, outside the widget";
    EXPECT_GT(Popup.Args[1], kTop);
    // The popup's time label and the hover label.
    const auto Texts = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Texts.size(), 2u);

    // Duration 0: playhead and hover at the strip's left edge.
    S->SetPlaybackState(10, 0);
    Draw();
    // The popup's outline shares the playhead's colour; the playhead comes first.
    const auto Left = In("drawLine", *S->pCursorColor, 1.0f);
    ASSERT_EQ(Left.size(), 5u);
    EXPECT_EQ(Left[0].Args[0], float(kSX1));
    const auto LeftHover = In("drawLine", *S->pHoverColor, 0.95f);
    ASSERT_EQ(LeftHover.size(), 1u);
    EXPECT_EQ(LeftHover[0].Args[0], float(kSX1));
}

TEST_F(draw, LoadingTextWithoutHoverLabel)
{
    bool bPreloading = true;
    double Progress = 0.42;
    S->IsPreloadingProvider = [&] { return bPreloading; };
    S->PreloadProgressProvider = [&] { return Progress; };
    S->bHover = true;
    Draw();
    auto Texts = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Texts.size(), 1u) << "the loading text only: no hover label";
    EXPECT_TRUE(SameQuads(Texts[0].Quads, TextQuads("Loading Thumbnails 42%", 0.0, 0.0)));
    EXPECT_FALSE(SameQuads(Texts[0].Quads, TextQuads("Loading Thumbnails 41%", 0.0, 0.0)));
    EXPECT_EQ(In("drawRect", *S->pFrameColor, 0.3f).size(), 1u) << "the placeholder";
    Progress = 1.7;
    Draw();
    Texts = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_TRUE(SameQuads(Texts[0].Quads, TextQuads("Loading Thumbnails 100%", 0.0, 0.0)));
    // Done preloading: the hover label instead.
    bPreloading = false;
    Draw();
    Texts = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_FALSE(SameQuads(Texts[0].Quads, TextQuads("Loading Thumbnails 100%", 0.0, 0.0)));
}

TEST_F(draw, WithoutTextRendererImagesButNoLabels)
{
    Delivered = {Solid(0, 160, 90), Solid(50, 160, 90)};
    S->IsPreloadingProvider = [] { return true; };
    Rend.pTTF = nullptr;
    S->bHover = true;
    Draw();
    EXPECT_EQ(Rend.Count("drawTexturedQuad"), 3u) << "two thumbnails and the popup";
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
}

TEST_F(draw, BorderColours)
{
    S->BorderWidth = 3.0;
    Draw();
    auto Border = CallsIn("drawLine", *S->pBorderColor);
    ASSERT_EQ(Border.size(), 4u);
    EXPECT_EQ(Border[0].Args, (std::vector<float>{float(kX1), float(kTop), float(kX2), float(kTop), 3.0f}));
    S->bHasFocus = true;
    Draw();
    EXPECT_EQ(CallsIn("drawLine", *S->pBorderFocusColor).size(), 4u);
    EXPECT_TRUE(CallsIn("drawLine", *S->pBorderColor).empty());
}

TEST_F(draw, DamageForNewThumbnailsAndTheLoadingTextOnly)
{
    const std::vector<float> Rect{float(kX1), float(kTop), float(kX2), float(kBottom)};
    Delivered = {Solid(0, 32, 18)};
    Draw();
    auto Marks = Damage();
    ASSERT_EQ(Marks.size(), 1u) << "the uploading frame";
    EXPECT_EQ(Marks[0].Args, Rect);
    EXPECT_EQ(Marks[0].Reason, RenderDamageReason::Animation);
    Draw();
    EXPECT_TRUE(Damage().empty()) << "an unchanged frame";
    CurrentRevision = 2;
    Draw();
    EXPECT_EQ(Damage().size(), 1u);

    Delivered.clear(); // nothing yet while preloading
    S->IsPreloadingProvider = [] { return true; };
    CurrentRevision = 3;
    A::Release(*S);
    Draw();
    Draw();
    Marks = Damage();
    ASSERT_EQ(Marks.size(), 1u) << "every frame showing the loading text";
    EXPECT_EQ(Marks[0].Args, Rect);
    EXPECT_EQ(Marks[0].Reason, RenderDamageReason::Animation);
}

} // namespace
