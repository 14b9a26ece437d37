// The camera view on a real GL context: buffer and direct uploads read back, the status bar's
// upload method, buffers and texture re-made on a size change, the aspect fit, placeholders,
// damage for new revisions only, and a picture kept when the camera goes away.
#include <GL/gl.h>
#include <GL/glext.h>

#include "camera/glcameraview.h"
#include "camera_frames.h"
#include "camera_gl_env.h"
#include "fake_camera.h"

struct GLCameraViewTestAccess
{
    static bool UsedPBO(const GLCameraView& V) { return V.bLastUploadUsedPBO; }
    static unsigned Texture(const GLCameraView& V) { return V.TextureID; }
    static std::size_t BufferSize(const GLCameraView& V) { return V.UploadPBOSize; }
    static unsigned Buffer(const GLCameraView& V, int i) { return V.UploadPBOIDs[i]; }
    static std::uint64_t Uploaded(const GLCameraView& V) { return V.UploadedRevision; }
};

namespace {

using camera_gl::kBlack;
using camera_gl::kBlue;
using camera_gl::kGreen;
using camera_gl::kRed;
using camera_gl::RGBA8;
using Access = GLCameraViewTestAccess;

const RGBA8 kWhite{255, 255, 255, 255};

class view : public camera_gl::CameraGLTest
{
protected:
    void SetUp() override
    {
        CameraGLTest::SetUp();
        NewView();
    }
    // A fresh view on black with a black outline and nearest filtering.
    void NewView()
    {
        View = Host.EmplaceChild<GLCameraView>(1, 1);
        View->bLinearFilter = false;
        for (GLColor* C : {View->pBackColor, View->pBorderColor, View->pBorderFocusColor})
            *C = GLColor(0, 0, 0, 1);
    }
    void TearDown() override
    {
        GLCameraView::SetGLStringSourceForTesting(nullptr);
        CameraGLTest::TearDown();
    }
    // The view over the whole screen.
    void Draw()
    {
        Frame([&] { View->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); });
    }
    static void ForceDirect()
    {
        GLCameraView::SetGLStringSourceForTesting([](unsigned Name) -> const char* {
            return Name == GL_VERSION ? "2.0 Mesa" : "GL_ARB_texture_float GL_EXT_bgra";
        });
    }
    static std::shared_ptr<V4L2Capture> Camera(int Width, int Height, RGBA8 C)
    {
        auto Out = std::make_shared<V4L2Capture>();
        V4L2CaptureTestAccess::PublishFrame(*Out, camera_gl::Solid(Width, Height, C), Width, Height);
        return Out;
    }

    GLCameraView* View = nullptr;
};

TEST_F(view, BufferAndDirectUploadsShowTheFrame)
{
    for (const bool bDirect : {false, true}) {
        SCOPED_TRACE(bDirect ? "direct" : "buffers");
        if (bDirect) {
            ForceDirect();
            NewView(); // one that has not decided yet
        }
        // 2 x 2: red, green over blue, white; two uploads so that both buffers serve.
        auto Cam = std::make_shared<V4L2Capture>();
        V4L2CaptureTestAccess::PublishFrame(*Cam, {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255}, 2, 2);
        View->SetCapture(Cam);
        Draw();
        V4L2CaptureTestAccess::PublishFrame(
            *Cam, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, 2, 2);
        Draw();
        EXPECT_EQ(Access::UsedPBO(*View), !bDirect);
        EXPECT_EQ(Access::Uploaded(*View), 2u);
        // The picture is inset 4 px: quadrant centres hold the frame's pixels, top row first.
        EXPECT_EQ(Pixel(50, 150), kRed);
        EXPECT_EQ(Pixel(150, 150), kGreen);
        EXPECT_EQ(Pixel(50, 50), kBlue);
        EXPECT_EQ(Pixel(150, 50), kWhite);
        EXPECT_EQ(Pixel(100, 1), kBlack); // inset and outline
    }
}

TEST_F(view, StatusBarNamesTheUploadMethodWhileTheCameraRuns)
{
    tarvik_test::TempDir Dir;
    tarvik_test::FakeCamera Fake;
    Fake.AddNode("/dev/video0", camera_test::Streaming({camera_test::MakeFrame(Dir, "yuyv", "64x48")}));
    for (const bool bDirect : {false, true}) {
        SCOPED_TRACE(bDirect ? "direct" : "buffers");
        if (bDirect) {
            ForceDirect();
            NewView();
        }
        auto Cam = std::make_shared<V4L2Capture>();
        std::string Error;
        ASSERT_TRUE(Cam->Start("/dev/video0", camera_test::Mode(V4L2_PIX_FMT_YUYV, 64, 48), &Error)) << Error;
        ASSERT_TRUE(camera_test::WaitFor([&] { return Cam->GetLatestFrameRevision() > 0; }));
        View->SetCapture(Cam);
        Draw();
        const std::string Suffix = bDirect ? "  |  Upload Direct" : "  |  Upload PBO";
        ASSERT_GE(Host.sStatusBarText.size(), Suffix.size());
        EXPECT_EQ(Host.sStatusBarText.substr(Host.sStatusBarText.size() - Suffix.size()), Suffix);
        EXPECT_EQ(Host.sStatusBarText.rfind("video0  64x48", 0), 0u) << Host.sStatusBarText;
        Cam->Stop();
        // A stopped camera leaves the status bar alone.
        Host.SetStatusBarText("idle");
        Draw();
        EXPECT_EQ(Host.sStatusBarText, "idle");
    }
}

TEST_F(view, ALargerCameraRedefinesTheTextureAndBothBuffers)
{
    View->SetCapture(Camera(640, 480, kRed));
    Draw();
    EXPECT_EQ(Access::BufferSize(*View), 640u * 480u * 4u);
    View->SetCapture(Camera(1280, 720, kGreen));
    Draw();
    ASSERT_TRUE(Access::UsedPBO(*View));
    EXPECT_EQ(Access::BufferSize(*View), 3686400u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(Access::Buffer(*View, i), 0u);
        GLint Bytes = 0;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, Access::Buffer(*View, i));
        glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_SIZE, &Bytes);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        EXPECT_EQ(Bytes, 3686400);
    }
    GLint Width = 0, Height = 0;
    glBindTexture(GL_TEXTURE_2D, Access::Texture(*View));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(Width, 1280);
    EXPECT_EQ(Height, 720);
    EXPECT_EQ(Pixel(100, 100), kGreen);
}

TEST_F(view, WideFrameFitsFullWidthCentredOrStretches)
{
    // Inset 4 px a side: 192 px inside; 1280 x 720 keeps 192 x 108, centred.
    View->SetCapture(Camera(1280, 720, kGreen));
    Draw();
    EXPECT_NEAR(CountRow(100, kGreen), 192, 2);
    EXPECT_NEAR(CountColumn(100, kGreen), 108, 2);
    EXPECT_EQ(Pixel(100, 100 + 50), kGreen);
    EXPECT_EQ(Pixel(100, 100 - 50), kGreen);
    EXPECT_EQ(Pixel(100, 100 + 58), kBlack);
    EXPECT_EQ(Pixel(100, 100 - 58), kBlack);
    View->bPreserveAspect = false;
    Draw();
    EXPECT_NEAR(CountColumn(100, kGreen), 192, 2);
    EXPECT_NEAR(CountRow(100, kGreen), 192, 2);
}

TEST_F(view, WithoutAPictureThePlaceholderTextShows)
{
    // A camera at revision 0 shows its status text and makes no texture.
    auto Cam = std::make_shared<V4L2Capture>();
    V4L2CaptureTestAccess::SetStatusText(*Cam, "Opening camera");
    View->SetCapture(Cam);
    Draw();
    EXPECT_EQ(Access::Texture(*View), 0u);
    EXPECT_GT(OthersInMiddle(kBlack), 20);
    // Its empty status draws nothing.
    V4L2CaptureTestAccess::SetStatusText(*Cam, "");
    Draw();
    EXPECT_EQ(OthersInMiddle(kBlack), 0);
    // No camera at all: "No capture backend".
    View->SetCapture(nullptr);
    Draw();
    EXPECT_GT(OthersInMiddle(kBlack), 20);
    EXPECT_EQ(Access::Texture(*View), 0u);
}

TEST_F(view, NewRevisionsReportDamageUnchangedOnesNone)
{
    auto Cam = Camera(4, 4, kBlue);
    View->SetCapture(Cam);
    Renderer.ConsumeDamage();
    Frame([&] { View->Render(-0.5, 0.5, 0.5, -0.5, 0.25, 0.0); });
    RenderDamage Damage = Renderer.ConsumeDamage();
    ASSERT_TRUE(Damage.bAny);
    EXPECT_FLOAT_EQ(Damage.X1, -0.25f);
    EXPECT_FLOAT_EQ(Damage.YTop, 0.5f);
    EXPECT_FLOAT_EQ(Damage.X2, 0.75f);
    EXPECT_FLOAT_EQ(Damage.YBottom, -0.5f);
    Frame([&] { View->Render(-0.5, 0.5, 0.5, -0.5, 0.25, 0.0); });
    EXPECT_FALSE(Renderer.ConsumeDamage().bAny);
    V4L2CaptureTestAccess::PublishFrame(*Cam, camera_gl::Solid(4, 4, kRed), 4, 4);
    Frame([&] { View->Render(-0.5, 0.5, 0.5, -0.5, 0.25, 0.0); });
    EXPECT_TRUE(Renderer.ConsumeDamage().bAny);
}

TEST_F(view, AFrameArrivingWhileIdleReportsDamageForTheView)
{
    auto Cam = Camera(4, 4, kBlue);
    View->SetCapture(Cam);
    Frame([&] { View->Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0); });
    Renderer.ConsumeDamage();
    // No render runs: the camera's new frame alone asks for one, over the view.
    V4L2CaptureTestAccess::PublishFrame(*Cam, camera_gl::Solid(4, 4, kRed), 4, 4);
    const RenderDamage Damage = Renderer.ConsumeDamage();
    ASSERT_TRUE(Damage.bAny);
    EXPECT_FLOAT_EQ(Damage.X1, -0.5f);
    EXPECT_FLOAT_EQ(Damage.YBottom, -0.5f);
    // A camera the view no longer shows reports nothing.
    View->SetCapture(nullptr);
    V4L2CaptureTestAccess::PublishFrame(*Cam, camera_gl::Solid(4, 4, kGreen), 4, 4);
    EXPECT_FALSE(Renderer.ConsumeDamage().bAny);
}

TEST_F(view, AnEmptyCameraKeepsTheLastPicture)
{
    View->SetCapture(Camera(8, 8, kRed));
    Draw();
    View->SetCapture(nullptr);
    Draw();
    EXPECT_EQ(Pixel(100, 100), kRed);
    // A camera whose frame is empty changes nothing either.
    View->SetCapture(std::make_shared<V4L2Capture>());
    Draw();
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(CountRow(100, kRed), 192);
}

} // namespace
