// Where GLVideo::Render puts the picture in its area: the fitting rule, and real files of
// several shapes and sample aspect ratios drawn over a backdrop under headless EGL, read back
// row by row and column by column.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "video/glvideo.h"
#include "video_files.h"
#include "video_host.h"

namespace picture_test {

using tarvik_test::RGBA8;

constexpr int kTargetW = 480, kTargetH = 360;
// The picture's colour (0xD07020) and the backdrop under the area.
constexpr video_test::Rgb kPictureRgb{208, 112, 32};
const GLColor kBackdrop(0.20f, 0.45f, 0.30f, 1.0f);

bool Matches(const RGBA8& Got, video_test::Rgb Want, int Tolerance = 16)
{
    return std::abs(Got.R - Want.R) <= Tolerance && std::abs(Got.G - Want.G) <= Tolerance &&
           std::abs(Got.B - Want.B) <= Tolerance;
}

video_test::Rgb Rgb8(const GLColor& C)
{
    return {int(std::lround(C.R * 255.0f)), int(std::lround(C.G * 255.0f)), int(std::lround(C.B * 255.0f))};
}

// A read-back in pixel rows counted from the top.
struct Frame
{
    video_test::Shot S;
    const RGBA8& At(int Col, int RowFromTop) const { return S.Pixels[size_t(S.H - 1 - RowFromTop) * S.W + Col]; }
};

// Pixels of the picture's colour along a column from Top to Bottom (rows, Bottom excluded),
// and the first and last of them.
struct PixelRun
{
    int Count = 0, First = -1, Last = -1;
};
template <typename PixelAt>
PixelRun PictureRun(int From, int To, PixelAt&& Pixel)
{
    PixelRun Out;
    for (int I = From; I < To; ++I) {
        if (!Matches(Pixel(I), kPictureRgb))
            continue;
        ++Out.Count;
        if (Out.First < 0)
            Out.First = I;
        Out.Last = I;
    }
    return Out;
}

TEST(fit, PictureRectangleInItsArea)
{
    struct Case
    {
        const char* Name;
        double X1, Y1, X2, Y2; // area, NDC
        double Aspect;
        double WidthPx, HeightPx;
        GLVideoRules::PictureRect Want;
    };
    // On a 400 x 200 drawable one NDC unit is 200 px across and 100 px down.
    const Case Cases[] = {
        {"2.4:1 in 16:9: bars above and below", -0.8, 0.9, 0.8, -0.9, 2.4, 400, 200, {-0.8, 2.0 / 3, 0.8, -2.0 / 3}},
        {"4:3 in 2:1: bars left and right", -1, 1, 1, -1, 4.0 / 3, 400, 200, {-2.0 / 3, 1, 2.0 / 3, -1}},
        {"same aspect: the whole area", -1, 0.5, 0.0, -0.5, 2.0, 400, 200, {-1, 0.5, 0.0, -0.5}},
        {"off-centre area: centred in it", 0.2, 0.0, 1.0, -0.6, 1.0, 400, 200, {0.45, 0.0, 0.75, -0.6}},
        {"corners given bottom-up keep their order", -1, -1, 1, 1, 4.0, 400, 200, {-1, -0.5, 1, 0.5}},
        {"unknown aspect: the whole area", -1, 1, 1, -1, 0.0, 400, 200, {-1, 1, 1, -1}},
        {"empty area stays", 0.3, 0.2, 0.3, -0.2, 1.5, 400, 200, {0.3, 0.2, 0.3, -0.2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const GLVideoRules::PictureRect Got =
            GLVideoRules::FitToAspect(C.X1, C.Y1, C.X2, C.Y2, C.Aspect, C.WidthPx, C.HeightPx);
        EXPECT_NEAR(Got.X1, C.Want.X1, 1e-12);
        EXPECT_NEAR(Got.Y1, C.Want.Y1, 1e-12);
        EXPECT_NEAR(Got.X2, C.Want.X2, 1e-12);
        EXPECT_NEAR(Got.Y2, C.Want.Y2, 1e-12);
    }

    struct AspectCase
    {
        int W, H;
        AVRational Sar;
        double Want;
    };
    const AspectCase Aspects[] = {
        {1920, 800, {1, 1}, 2.4}, {960, 800, {2, 1}, 2.4}, {720, 576, {64, 45}, 16.0 / 9.0},
        {640, 480, {0, 1}, 4.0 / 3.0}, {640, 480, {1, 0}, 4.0 / 3.0}, {0, 480, {1, 1}, 0.0},
    };
    for (const AspectCase& C : Aspects)
        EXPECT_NEAR(GLVideoRules::DisplayAspect(C.W, C.H, C.Sar), C.Want, 1e-12) << C.W << "x" << C.H;
}

class picture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Host.Window->bVisible = false;
    }

    // The backdrop over the area, then the video's first frame drawn into it.
    Frame DrawInArea(GLVideo& Video, double X1, double Y1, double X2, double Y2, const std::string& Name)
    {
        Frame Out;
        Out.S.W = kTargetW, Out.S.H = kTargetH;
        if (!Host.Renderer.BeginScreenFrame(kTargetW, kTargetH))
            return Out;
        if (Host.Renderer.beginFrame()) {
            Host.Renderer.drawRect(float(X1), float(Y1), float(X2), float(Y2), kBackdrop);
            Host.Renderer.endFrame();
        }
        Video.X1 = X1, Video.Y1 = Y1, Video.X2 = X2, Video.Y2 = Y2;
        Video.Render(0.0, 0.0);
        Host.Renderer.EndScreenFrame();
        glFinish();
        Out.S.Pixels = Host.GL.ReadAll();
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name + ".png",
                                          Out.S.Pixels, kTargetW, kTargetH));
        return Out;
    }

    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Temp{"tarvik-video-picture"};
    video_test::VideoHost Host{kTargetW, kTargetH};
};

TEST_F(picture, DrawnAtItsDisplayAspectWithBars)
{
    struct Case
    {
        const char* Name;
        const char* Size;
        const char* Sar;
        int AreaW, AreaH;         // px, the area's top left at (24, 40)
        int PictureW, PictureH;   // px, centred in the area
    };
    const Case Cases[] = {
        // 1920 x 800 is 2.4:1: in a 16:9 area it spans the width, 384 / 2.4 = 160 rows high.
        {"wide_in_16x9", "1920x800", "1", 384, 216, 384, 160},
        // Samples twice as wide as high: shown at the same 2.4:1.
        {"anamorphic_in_16x9", "960x800", "2/1", 384, 216, 384, 160},
        // 4:3 in 16:9: full height, 216 x 4 / 3 = 288 columns wide.
        {"four_by_three_in_16x9", "640x480", "1", 384, 216, 288, 216},
        // 2.4:1 in a tall area: 216 / 2.4 = 90 rows.
        {"wide_in_tall", "1920x800", "1", 216, 300, 216, 90},
    };
    const int Left = 24, Top = 40;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / (std::string(C.Name) + ".mp4");
        ASSERT_TRUE(video_test::MakeSolid(Path, "0xD07020", C.Size, C.Sar, 0.4));
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());
        ASSERT_TRUE(Video.LoadStaticFrameAtSeconds(0.0));

        const double X1 = -1.0 + 2.0 * Left / kTargetW, X2 = X1 + 2.0 * C.AreaW / kTargetW;
        const double Y1 = 1.0 - 2.0 * Top / kTargetH, Y2 = Y1 - 2.0 * C.AreaH / kTargetH;
        const Frame Got = DrawInArea(Video, X1, Y1, X2, Y2, std::string("video_picture_") + C.Name);
        // The area's placement is the caller's; only the drawing fits inside it.
        EXPECT_DOUBLE_EQ(Video.X1, X1);
        EXPECT_DOUBLE_EQ(Video.Y2, Y2);

        const int MidCol = Left + C.AreaW / 2, MidRow = Top + C.AreaH / 2;
        const PixelRun Rows = PictureRun(Top, Top + C.AreaH, [&](int Row) { return Got.At(MidCol, Row); });
        const PixelRun Cols = PictureRun(Left, Left + C.AreaW, [&](int Col) { return Got.At(Col, MidRow); });
        EXPECT_NEAR(Rows.Count, C.PictureH, 2);
        EXPECT_NEAR(Cols.Count, C.PictureW, 2);
        // One unbroken run, centred: equal bars on both sides.
        EXPECT_EQ(Rows.Last - Rows.First + 1, Rows.Count);
        EXPECT_EQ(Cols.Last - Cols.First + 1, Cols.Count);
        EXPECT_NEAR(Rows.First - Top, Top + C.AreaH - 1 - Rows.Last, 2);
        EXPECT_NEAR(Cols.First - Left, Left + C.AreaW - 1 - Cols.Last, 2);

        // The bars show the backdrop: the area's first and last rows and columns, away from
        // their edges by a pixel.
        const int BarH = (C.AreaH - C.PictureH) / 2, BarW = (C.AreaW - C.PictureW) / 2;
        if (BarH > 2) {
            for (int Row : {Top + 1, Top + BarH - 2, Top + C.AreaH - BarH + 1, Top + C.AreaH - 2})
                EXPECT_TRUE(Matches(Got.At(MidCol, Row), Rgb8(kBackdrop), 3)) << "row " << Row << ": "
                                                                                << Got.At(MidCol, Row);
        }
        if (BarW > 2) {
            for (int Col : {Left + 1, Left + BarW - 2, Left + C.AreaW - BarW + 1, Left + C.AreaW - 2})
                EXPECT_TRUE(Matches(Got.At(Col, MidRow), Rgb8(kBackdrop), 3)) << "column " << Col << ": "
                                                                                 << Got.At(Col, MidRow);
        }
        // The picture's own rows, near its edges too.
        EXPECT_TRUE(Matches(Got.At(MidCol, Top + BarH + 2), kPictureRgb)) << Got.At(MidCol, Top + BarH + 2);
        EXPECT_TRUE(Matches(Got.At(MidCol, Top + C.AreaH - BarH - 3), kPictureRgb));
        Video.Destroy();
    }
}

} // namespace picture_test
