// The thumbnail strip's texture uploads in the headless GL context: real video frames made by
// ffmpeg's testsrc as BGRA read back as RGBA, one upload per revision, ReleaseTextures forcing
// the next, no texture left after Destroy, thumbnails with impossible sizes or short pixel
// data skipped while the good ones around them upload in order, and a frame drawn by the
// shell's GLRend right after an upload showing the new thumbnail.
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/gl_rend.h"
#include "strip_access.h"
#include "temp_dir.h"
#include "widget_fixture.h"

namespace {

using A = GLThumbnailStripAccess;
using Thumbs = std::vector<GLVideo::TimelineThumbnail>;
constexpr int kW = 160, kH = 90, kFrames = 4;

// The four testsrc frames as ffmpeg writes them, BGRA, rows from the top.
Thumbs TestsrcFrames(std::string& Error)
{
    tarvik_test::TempDir Dir("tarvik-strip");
    const std::string Raw = Dir / "frames.bgra";
    const std::string Command = "ffmpeg -v error -nostdin -f lavfi -i testsrc=size=160x90 -frames:v 4 "
                                "-pix_fmt bgra -f rawvideo -y '" + Raw + "'";
    if (std::system(Command.c_str()) != 0) {
        Error = "ffmpeg failed: " + Command;
        return {};
    }
    std::ifstream In(Raw, std::ios::binary);
    const std::vector<std::uint8_t> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const size_t Frame = size_t(kW) * kH * 4;
    if (Bytes.size() != Frame * kFrames) {
        Error = "unexpected size " + std::to_string(Bytes.size());
        return {};
    }
    Thumbs Out;
    for (int i = 0; i < kFrames; ++i)
        Out.push_back({i * 2.5, kW, kH, std::vector<std::uint8_t>(Bytes.begin() + i * Frame, Bytes.begin() + (i + 1) * Frame)});
    return Out;
}

GLVideo::TimelineThumbnail Solid(double Time, int W, int H, std::uint8_t B, std::uint8_t G, std::uint8_t R)
{
    GLVideo::TimelineThumbnail T{Time, W, H, {}};
    for (int i = 0; i < W * H; ++i)
        T.PixelsBGRA.insert(T.PixelsBGRA.end(), {B, G, R, 255});
    return T;
}

std::vector<std::uint8_t> ReadBackRGBA(unsigned Texture, int W, int H)
{
    std::vector<std::uint8_t> Out(size_t(W) * H * 4);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return Out;
}

class upload : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        S = Add<GLThumbnailStrip>(9, 0.05, 0.6, 0.95, 0.9);
        S->ThumbnailProvider = [this](Thumbs& Out, std::uint64_t& Revision) {
            ++Calls;
            Seen.push_back(Out.size());
            SeenRevisions.push_back(Revision);
            Out = Delivered;
            Revision = CurrentRevision;
            return bAvailable;
        };
    }
    void Draw() { DrawAt(*S, -0.9, -0.2, 0.9, -0.6); }
    std::vector<unsigned> Names() const
    {
        std::vector<unsigned> Out;
        for (const auto& U : A::Thumbnails(*S))
            Out.push_back(U.TextureID);
        return Out;
    }

    GLThumbnailStrip* S = nullptr;
    Thumbs Delivered;
    std::uint64_t CurrentRevision = 1;
    bool bAvailable = true;
    int Calls = 0;
    std::vector<size_t> Seen;
    std::vector<std::uint64_t> SeenRevisions;
};

TEST_F(upload, TestsrcFramesReadBackAsRGBA)
{
    std::string Error;
    Delivered = TestsrcFrames(Error);
    ASSERT_EQ(Delivered.size(), size_t(kFrames)) << Error;
    Draw();
    ASSERT_EQ(A::Thumbnails(*S).size(), size_t(kFrames));
    EXPECT_EQ(A::Revision(*S), 1u);
    for (int i = 0; i < kFrames; ++i) {
        const auto& U = A::Thumbnails(*S)[size_t(i)];
        EXPECT_EQ(U.TimeSec, i * 2.5);
        EXPECT_EQ(U.Width, kW);
        EXPECT_EQ(U.Height, kH);
        ASSERT_TRUE(glIsTexture(U.TextureID));
        std::vector<std::uint8_t> Want = Delivered[size_t(i)].PixelsBGRA;
        for (size_t k = 0; k < Want.size(); k += 4)
            std::swap(Want[k], Want[k + 2]);
        EXPECT_TRUE(ReadBackRGBA(U.TextureID, kW, kH) == Want) << "frame " << i;
    }
    // The frames differ (the testsrc counter and the moving gradient), so each went its own way.
    EXPECT_NE(Delivered[0].PixelsBGRA, Delivered[1].PixelsBGRA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint Bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    EXPECT_EQ(Bound, 0);
}

TEST_F(upload, OncePerRevisionUntilReleased)
{
    Delivered = {Solid(0, 8, 4, 1, 2, 3), Solid(5, 8, 4, 4, 5, 6)};
    // The provider is asked every drawn frame with an empty list and revision 0.
    EXPECT_TRUE(A::Sync(*S));
    const std::vector<unsigned> First = Names();
    ASSERT_EQ(First.size(), 2u);
    EXPECT_FALSE(A::Sync(*S)) << "same revision";
    Draw();
    Draw();
    EXPECT_EQ(Names(), First);
    EXPECT_EQ(Calls, 4);
    EXPECT_EQ(Seen, (std::vector<size_t>{0, 0, 0, 0}));
    EXPECT_EQ(SeenRevisions, (std::vector<std::uint64_t>{0, 0, 0, 0}));
    // A provider with nothing to offer leaves the textures.
    bAvailable = false;
    CurrentRevision = 2;
    Draw();
    EXPECT_EQ(Names(), First);
    // The same revision uploads again after ReleaseTextures.
    bAvailable = true;
    CurrentRevision = 1;
    A::Release(*S);
    EXPECT_EQ(A::Revision(*S), 0u);
    for (const unsigned Name : First)
        EXPECT_FALSE(glIsTexture(Name));
    EXPECT_TRUE(A::Sync(*S));
    EXPECT_EQ(Names().size(), 2u);
    // A new revision replaces the textures.
    CurrentRevision = 7;
    Delivered.pop_back();
    const std::vector<unsigned> Second = Names();
    EXPECT_TRUE(A::Sync(*S));
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_EQ(A::Revision(*S), 7u);
    for (const unsigned Name : Second) {
        if (Name != Names()[0]) {
            EXPECT_FALSE(glIsTexture(Name));
        }
    }

    const std::vector<unsigned> Last = Names();
    S->Destroy();
    for (const unsigned Name : Last)
        EXPECT_FALSE(glIsTexture(Name));
    EXPECT_TRUE(A::Thumbnails(*S).empty());
    S->Init(); // the window destroys it again at the end
}

TEST_F(upload, ImpossibleSizesAndShortDataAreSkipped)
{
    GLint MaxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSide);
    ASSERT_LT(MaxSide, 20000) << "the 20000-pixel case needs a smaller limit";
    GLVideo::TimelineThumbnail Huge{1, 70000, 70000, std::vector<std::uint8_t>(16, 0xFF)};
    GLVideo::TimelineThumbnail Wide = Solid(3, 20000, 10, 9, 9, 9);
    GLVideo::TimelineThumbnail Negative{5, -1, 90, std::vector<std::uint8_t>(160 * 90 * 4, 0)};
    GLVideo::TimelineThumbnail Short = Solid(7, 160, 90, 1, 1, 1);
    Short.PixelsBGRA.pop_back();
    GLVideo::TimelineThumbnail Zero{8, 0, 0, {}};
    Delivered = {Solid(0, 4, 4, 10, 20, 30), Huge, Solid(2, 4, 4, 40, 50, 60), Wide, Solid(4, 4, 4, 70, 80, 90),
                 Negative, Short, Zero, Solid(9, 4, 4, 100, 110, 120)};
    Draw();
    std::vector<double> Times;
    for (const auto& U : A::Thumbnails(*S)) {
        Times.push_back(U.TimeSec);
        EXPECT_TRUE(glIsTexture(U.TextureID));
    }
    EXPECT_EQ(Times, (std::vector<double>{0, 2, 4, 9}));
    EXPECT_EQ(ReadBackRGBA(A::Thumbnails(*S)[1].TextureID, 4, 4)[0], 60) << "red from the BGRA bytes";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(upload, GLRendFrameRightAfterAnUploadShowsTheThumbnail)
{
    auto Real = std::make_unique<GLRend>();
    ASSERT_TRUE(Real->Init());
    GL->Bind();
    Root.pRend = Real.get();
    const int W = GL->Width(), H = GL->Height();
    S->bVisible = true;
    const auto Frame = [&] {
        ASSERT_TRUE(Real->BeginScreenFrame(W, H));
        ASSERT_TRUE(Real->beginFrame());
        S->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Real->endFrame();
        Real->EndScreenFrame();
        glFinish();
    };
    // One thumbnail over the middle of the target; each revision a new colour, uploaded in
    // the frame that draws it, often under the name the renderer used for the last one.
    struct Step
    {
        std::uint8_t R, G, B;
    };
    std::uint64_t Revision = 0;
    for (const Step& C : std::vector<Step>{{220, 30, 30}, {30, 200, 40}, {40, 60, 230}, {224, 128, 32}}) {
        Delivered = {Solid(0, 16, 16, C.B, C.G, C.R)};
        CurrentRevision = ++Revision;
        Frame();
        const auto Centre = GL->ReadPixel(W / 2, H / 2);
        EXPECT_NEAR(Centre.R, C.R, 2) << "revision " << Revision;
        EXPECT_NEAR(Centre.G, C.G, 2) << "revision " << Revision;
        EXPECT_NEAR(Centre.B, C.B, 2) << "revision " << Revision;
    }
    S->Destroy();
    S->Init();
    Root.pRend = &Rend;
    Real->Destroy();
}

} // namespace
