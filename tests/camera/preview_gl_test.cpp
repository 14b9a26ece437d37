// The stream preview on a real GL context: one upload per revision, opaque pictures from BGRA,
// the fit, the placeholder (kept inside its box), short buffers skipped, the picture kept without a provider, and
// the placement in a window.
#include "camera/glstreampreview.h"
#include "camera_gl_env.h"

struct GLStreamPreviewTestAccess
{
    static void Release(GLStreamPreview& P) { P.ReleaseTexture(); }
    static std::uint64_t Uploaded(const GLStreamPreview& P) { return P.UploadedRevision; }
};

namespace {

using camera_gl::kBlack;
using camera_gl::kBlue;
using camera_gl::kGreen;
using camera_gl::kRed;
using camera_gl::RGBA8;

// BGRA pixels of one colour with the given alpha.
std::vector<unsigned char> Bgra(int Width, int Height, RGBA8 C, unsigned char Alpha)
{
    std::vector<unsigned char> Out(std::size_t(Width) * std::size_t(Height) * 4);
    for (std::size_t i = 0; i < Out.size(); i += 4)
        Out[i] = C.B, Out[i + 1] = C.G, Out[i + 2] = C.R, Out[i + 3] = Alpha;
    return Out;
}

class preview : public camera_gl::CameraGLTest
{
protected:
    void SetUp() override
    {
        CameraGLTest::SetUp();
        Preview = Host.EmplaceChild<GLStreamPreview>(1, 1);
        Preview->bLinearFilter = false;
        Preview->bHasBorder = false;
        *Preview->pBackColor = GLColor(0, 0, 0, 1);
    }
    void Draw()
    {
        Frame([&] { Preview->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); });
    }
    // A provider handing out Next (and its size and revision) at every call.
    void Serve()
    {
        Preview->Provider = [this](std::vector<unsigned char>& Pixels, int& Width, int& Height,
                                   std::uint64_t& Revision) {
            ++Calls;
            Pixels = Next;
            Width = NextWidth, Height = NextHeight, Revision = NextRevision;
            return true;
        };
    }

    GLStreamPreview* Preview = nullptr;
    std::vector<unsigned char> Next;
    int NextWidth = 0, NextHeight = 0;
    std::uint64_t NextRevision = 0;
    int Calls = 0;
};

TEST_F(preview, OneUploadPerRevisionAndAgainAfterRelease)
{
    Serve();
    Next = Bgra(4, 4, kRed, 255), NextWidth = 4, NextHeight = 4, NextRevision = 5;
    Draw();
    EXPECT_EQ(Pixel(100, 100), kRed);
    // Same revision, other pixels: not uploaded.
    Next = Bgra(4, 4, kGreen, 255);
    Draw();
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Pixel(100, 100), kRed);
    GLStreamPreviewTestAccess::Release(*Preview);
    Draw();
    EXPECT_EQ(Pixel(100, 100), kGreen);
}

TEST_F(preview, TransparentPixelsAreDrawnOpaqueInTheirColour)
{
    Serve();
    Next = Bgra(4, 4, kBlue, 0), NextWidth = 4, NextHeight = 4, NextRevision = 1;
    Draw();
    EXPECT_EQ(Pixel(100, 100), kBlue);
}

TEST_F(preview, WideFrameFitsTheBoxCentred)
{
    // 1920 x 1080 in 200 x 200 px: 200 x 112.5 px, centred vertically.
    Serve();
    Next = Bgra(1920, 1080, kGreen, 255), NextWidth = 1920, NextHeight = 1080, NextRevision = 1;
    Draw();
    EXPECT_EQ(CountRow(100, kGreen), 200);
    EXPECT_NEAR(CountColumn(100, kGreen), 112, 1);
    EXPECT_EQ(Pixel(100, 100 + 54), kGreen);
    EXPECT_EQ(Pixel(100, 100 - 54), kGreen);
    EXPECT_EQ(Pixel(100, 100 + 58), kBlack);
    EXPECT_EQ(Pixel(100, 100 - 58), kBlack);
}

TEST_F(preview, PlaceholderInThePrimaryTextColourUntilAPicture)
{
    const RGBA8 Text = camera_gl::Bytes(GLTheme::PrimaryTextColor());
    Draw();
    // Wrapped to the box's width ("Preview" over "unavailable."), around its middle.
    int InColour = 0;
    for (int Y = 50; Y < 150; ++Y)
        for (int X = 0; X < camera_gl::Size; ++X)
            InColour += camera_gl::Near(Pixel(X, Y), Text, 3);
    EXPECT_GT(InColour, 20);
    EXPECT_EQ(Preview->PlaceholderText, "Preview unavailable.");
    // An empty placeholder writes nothing.
    Preview->PlaceholderText.clear();
    Draw();
    EXPECT_EQ(OthersInMiddle(kBlack), 0);
}

// A placeholder too long for the box (a deep path under a title line) stays inside it: its
// lines wrap at spaces and a path wider than the box loses its middle, never its ends.
TEST_F(preview, LongPlaceholderStaysInsideItsBox)
{
    const RGBA8 Text = camera_gl::Bytes(GLTheme::PrimaryTextColor());
    Preview->PlaceholderText = "Local\nCamera: /srv/media/recordings/2026/december/a-very-long-folder-name/clip.mkv";
    // The middle of the screen, an eighth of it left free on every side.
    Frame([&] { Preview->Render(-0.75, 0.75, 0.75, -0.75, 0.0, 0.0); });
    const int Margin = camera_gl::Size / 8;
    int Inside = 0, Outside = 0;
    for (int Y = 0; Y < camera_gl::Size; ++Y)
        for (int X = 0; X < camera_gl::Size; ++X) {
            const bool bIn = X >= Margin && X < camera_gl::Size - Margin && Y >= Margin && Y < camera_gl::Size - Margin;
            (bIn ? Inside : Outside) += camera_gl::Near(Pixel(X, Y), Text, 24);
        }
    EXPECT_GT(Inside, 10);
    EXPECT_EQ(Outside, 0);
}

TEST_F(preview, ShortOrEmptyFramesKeepThePreviousPicture)
{
    Serve();
    Next = Bgra(4, 4, kRed, 255), NextWidth = 4, NextHeight = 4, NextRevision = 1;
    Draw();
    struct Case
    {
        const char* Name;
        std::size_t Bytes;
        int Width, Height;
        std::uint64_t Revision;
    };
    const Case Cases[] = {
        {"one byte short", 4 * 4 * 4 - 1, 4, 4, 2},
        {"a row short", 4 * 3 * 4, 4, 4, 3},
        {"larger than its bytes", 4 * 4 * 4, 8, 8, 4},
        {"empty", 0, 4, 4, 5},
        {"zero width", 64, 0, 4, 6},
        {"revision 0", 64, 4, 4, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Next = Bgra(4, 4, kGreen, 255);
        Next.resize(C.Bytes);
        NextWidth = C.Width, NextHeight = C.Height, NextRevision = C.Revision;
        Draw();
        EXPECT_EQ(Pixel(100, 100), kRed);
        EXPECT_EQ(GLStreamPreviewTestAccess::Uploaded(*Preview), 1u);
    }
    // A provider without a frame, then none at all: the picture stays, no placeholder.
    Preview->Provider = [](std::vector<unsigned char>&, int&, int&, std::uint64_t&) { return false; };
    Draw();
    Preview->Provider = nullptr;
    Draw();
    EXPECT_EQ(CountRow(100, kRed), 200);
    EXPECT_EQ(Preview->GetStatePersistenceFlags(), 0u);
    EXPECT_FALSE(Preview->ShouldSerializeState());
}

TEST_F(preview, PlacedFromHalfTheWindowBorderAndTitleBar)
{
    // Window (-0.5, 0.5) .. (0.5, -0.5), border 20 px, title bar 40: left = -0.5 + 10/200,
    // top = 0.5 - 20/200; the right half of the content below it.
    Host.X1 = -0.5, Host.Y1 = 0.5, Host.X2 = 0.5, Host.Y2 = -0.5;
    Host.BorderWidth = 20.0;
    Host.TitleBarHeight = 40.0;
    Preview->SX1 = 0.5, Preview->SY1 = 0.0, Preview->SX2 = 1.0, Preview->SY2 = 0.5;
    *Preview->pBackColor = GLColor(1, 0, 0, 1);
    Preview->PlaceholderText.clear();
    Frame([&] { Preview->Render(0.0, 0.0); });
    // x from 0.05 to 0.55 NDC (px 105 .. 155), y from 0.4 to -0.1 NDC (px 140 .. 90).
    EXPECT_EQ(CountRow(115, kRed), 50);
    EXPECT_EQ(CountColumn(130, kRed), 50);
    EXPECT_EQ(Pixel(106, 139), kRed);
    EXPECT_EQ(Pixel(104, 139), kBlack);
    // Not recorded as its rectangle: hit tests never find it.
    EXPECT_FALSE(Preview->ContainsPoint(0.3, 0.1));
}

} // namespace
