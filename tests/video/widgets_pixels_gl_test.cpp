// The transport row, the range editor and the track view drawn by the shell's GL renderer
// in a panel of a shell window under headless EGL, read back (and saved under
// test-artifacts for a look): each shows its parts in their colours where the geometry puts
// them.
#include <gtest/gtest.h>

#include "trackview_env.h"
#include "video/glmediacontrols.h"
#include "video/gltimelinerangeeditor.h"
#include "video/gltimelinetrackview.h"
#include "video_host.h"

namespace {

using namespace video_test;

class pixels : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Host.Ok()) << Host.ErrorText(); }

    VideoHost Host{680, 120};
};

class transport : public pixels
{
};
class rangeeditor : public pixels
{
};
class trackview : public pixels
{
protected:
    VideoHost Tall{900, 400};
};

TEST_F(transport, RowShowsTheFiveIconsInTheirPaletteColours)
{
    auto* C = Host.Add<GLMediaControls>(2, 0.0, 0.0, 1.0, 1.0);
    const Shot S = Host.Draw("transport_buttons");
    const double IPX = 8.0 / 680, IPY = 8.0 / 120;
    for (int i = 0; i < GLMediaControls::ButtonCount; ++i) {
        double X1, Top, X2, Bottom;
        C->GetButtonBounds(i, X1, Top, X2, Bottom);
        X1 += IPX, X2 -= IPX, Top -= IPY, Bottom += IPY;
        double X = 0.5 * (X1 + X2);
        if (i == GLMediaControls::ButtonPause) // the left bar's middle
            X = X1 + (X2 - X1) * (0.18 + 0.12);
        EXPECT_TRUE(Near(S.At(X, 0.5 * (Top + Bottom)), GLMediaControls::RainbowColor(i))) << GLMediaControls::ButtonName(i);
    }
    // Between the pause bars, the button's own fill.
    double X1, Top, X2, Bottom;
    C->GetButtonBounds(GLMediaControls::ButtonPause, X1, Top, X2, Bottom);
    EXPECT_TRUE(Near(S.At(0.5 * (X1 + X2), 0.5 * (Top + Bottom)), *C->pButtonColor));
}

TEST_F(rangeeditor, BandHandlesAndPlayheadReadBack)
{
    auto* R = Host.Add<GLTimelineRangeEditor>(3, 0.0, 0.0, 1.0, 1.0);
    R->SetSelection(20, 60, false);
    R->SetPlayhead(80, false);
    const Shot S = Host.Draw("range_editor");
    // The track: 16 px in, 18 px below the top, 24 px above the bottom (n / size units).
    const double TX1 = R->LX1 + 16.0 / 680, TX2 = R->LX2 - 16.0 / 680;
    const double TY = 0.5 * ((R->LY1 - 18.0 / 120) + (R->LY2 + 24.0 / 120));
    const auto X = [&](double V) { return TX1 + (TX2 - TX1) * V / 100.0; };
    EXPECT_TRUE(Near(S.At(X(45), TY - 0.05), Over(*R->pSelectionColor, *R->pLaneColor))) << "the band";
    EXPECT_TRUE(Near(S.At(X(5), TY - 0.05), *R->pLaneColor)) << "the lane";
    EXPECT_TRUE(Near(S.At(X(20) - 0.01, TY - 0.05), *R->pHandleColor)) << "the In handle";
    EXPECT_TRUE(Near(S.At(X(80), TY - 0.05), *R->pPlayheadColor)) << "the playhead";
}

TEST_F(trackview, ClipsMarkersAndPlayheadReadBack)
{
    ASSERT_TRUE(Tall.Ok());
    auto* V = Tall.Add<GLTimelineTrackView>(4, 0.0, 0.0, 1.0, 1.0);
    V->SetTracks(TwoTracks());
    V->SetMarkers({{5, "m", GLColor(1.0f, 0.0f, 1.0f, 1.0f)}});
    V->SetPlayhead(17, false);
    const Shot S = Tall.Draw("track_view");
    // Lane and rows from the widget's rectangle, as the widget computes them.
    const double W = 900, H = 400;
    const double LaneX1 = V->LX1 + 240.0 / W + 10.0 / W, LaneX2 = V->LX2 - 10.0 / W;
    const auto X = [&](double Value) { return LaneX1 + (LaneX2 - LaneX1) * Value / 30.0; };
    const double HeaderBottom = V->LY1 - 68.0 / H, LaneBottom = V->LY2 + 10.0 / H, Gap = 12.0 / H;
    const double RowH = (HeaderBottom - Gap - LaneBottom - Gap) / 2.0;
    const double Row0Top = HeaderBottom - Gap;
    const GLColor ClipFill = Over(GLColor(0.2f, 0.4f, 0.6f, 0.96f), *V->pTrackColor);
    EXPECT_TRUE(Near(S.At(X(2), Row0Top - 0.25 * RowH), ClipFill)) << "clip A";
    EXPECT_TRUE(Near(S.At(X(28), Row0Top - 0.25 * RowH), ClipFill)) << "clip B, cut at the lane's end";
    EXPECT_TRUE(Near(S.At(X(21), Row0Top - 0.25 * RowH), *V->pTrackColor)) << "the row between";
    EXPECT_TRUE(Near(S.At(X(5), HeaderBottom - 0.5 * Gap - 0.2 * RowH), GLColor(1.0f, 0.0f, 1.0f, 1.0f))) << "the marker";
    EXPECT_TRUE(Near(S.At(X(17), HeaderBottom + 0.02), *V->pPlayheadColor)) << "the playhead in the header";
}

} // namespace
