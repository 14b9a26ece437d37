// The primary preview: its matrices, the ground grid, the renderer settings of the view modes
// and the compare wireframe, drawn on a headless context and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "app_test_access.h"
#include "gl_fixture.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using tarvik::asset_library_app::ViewMode;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
namespace app = tarvik::asset_library_app;

void ExpectMatrix(const float* actual, const float* expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

TEST(preview_render, LookAtAndMultiplyMatchKnownMatrices)
{
    // Eye on +z looking at the origin: the identity rotation moved back by 5.
    const float eye[3] = {0.0f, 0.0f, 5.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float view[16];
    app::LookAt(view, eye, origin);
    const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    ExpectMatrix(view, expectedView);

    // Eye on +x: the camera's right is -z, its forward -x.
    const float side[3] = {3.0f, 0.0f, 0.0f};
    app::LookAt(view, side, origin);
    const float expectedSide[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1};
    ExpectMatrix(view, expectedSide);

    // Translation then scale, column-major; the result also when written over an input.
    const float scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1};
    float product[16];
    app::Multiply(product, scale, translate);
    ExpectMatrix(product, expected);
    app::Multiply(translate, scale, translate);
    ExpectMatrix(translate, expected);
    float left[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    app::Multiply(left, left, shift);
    ExpectMatrix(left, expected);
}

TEST(preview_render, ViewModesConfigureTheRenderer)
{
    AssetLibraryApp application({}, {}, {}, std::nullopt);
    const float eye[3] = {1.0f, 2.0f, 3.0f};
    struct Case
    {
        ViewMode mode;
        bool textures;
        bool wireframe;
    };
    for (const Case& c : {Case{ViewMode::Textured, true, false}, Case{ViewMode::Solid, false, false},
                          Case{ViewMode::Wireframe, false, true}}) {
        Access::View(application) = c.mode;
        Access::ShowLighting(application) = c.mode != ViewMode::Solid;
        Access::ConfigurePreviewRenderer(application, eye);
        const GLBRenderer& renderer = Access::Renderer(application);
        EXPECT_EQ(renderer.bUseTextures, c.textures);
        EXPECT_EQ(renderer.bWireframeOverlay, c.wireframe);
        EXPECT_EQ(renderer.bEnableLighting, c.mode != ViewMode::Solid);
        EXPECT_FALSE(renderer.bAutoFitToUnit);
        EXPECT_FLOAT_EQ(renderer.EyePosition[2], 3.0f);
    }
}

// A triangle with its corners at the given points, facing +z.
GLBPrimitive Triangle(float x0, float y0, float x1, float y1, float x2, float y2)
{
    GLBPrimitive primitive;
    primitive.Vertices = {GLBVertex{x0, y0, 0}, GLBVertex{x1, y1, 0}, GLBVertex{x2, y2, 0}};
    primitive.Indices = {0, 1, 2};
    return primitive;
}

struct Scene
{
    static constexpr int kSize = 64;
    tarvik_test::HeadlessGL gl{3, 3, kSize, kSize};
    AssetLibraryApp application{{}, {}, {}, std::nullopt};
    std::vector<GLBPrimitive> small{Triangle(-0.05f, -0.05f, 0.05f, -0.05f, 0.0f, 0.05f)};

    Scene()
    {
        Access::InitializeLineRenderer(application);
        Access::Model(application).SetBorrowedGeometry(small);
        Access::Target(application)[0] = 0.0f;
        Access::Target(application)[1] = 0.0f;
        Access::Target(application)[2] = 0.0f;
        Access::Yaw(application) = 0.0f;
        Access::Pitch(application) = 0.0f;
        Access::Distance(application) = 3.0f;
        Access::ModelExtent(application) = 2.0f;
        Access::ShowLighting(application) = false;
    }
    ~Scene()
    {
        Access::Model(application).SetBorrowedGeometry({});
        Access::CompareModel(application).SetBorrowedGeometry({});
        Access::DestroyLineRenderer(application);
        // With the context: a later case's context would get this one's program and buffers.
        GLBRenderer::ReleaseCurrentContextCache();
    }
    // Draws the preview and counts the pixels that differ from the black background.
    int Draw(int fromRow = 0, int toRow = kSize)
    {
        gl.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        Access::RenderModel(application, tarvik::mesh_splitter::UiRect{0, 0, kSize, kSize});
        glFinish();
        int lit = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < kSize; ++x) {
                const tarvik_test::RGBA8 p = gl.ReadPixel(x, y);
                lit += (p.R | p.G | p.B) != 0 ? 1 : 0;
            }
        return lit;
    }
};

TEST(preview_render, GridIsDrawnOnlyWhenShown)
{
    Scene scene;
    ASSERT_TRUE(scene.gl.Ok()) << scene.gl.ErrorText();
    // Seen level with the ground from pitch 0.3 the grid fills the lower half.
    Access::Pitch(scene.application) = 0.3f;
    Access::ShowGrid(scene.application) = true;
    const int withGrid = scene.Draw(0, 20);
    Access::ShowGrid(scene.application) = false;
    const int withoutGrid = scene.Draw(0, 20);
    EXPECT_GT(withGrid, 10);
    EXPECT_EQ(withoutGrid, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(preview_render, CompareWireframeOnlyAwayFromFullDetail)
{
    Scene scene;
    ASSERT_TRUE(scene.gl.Ok()) << scene.gl.ErrorText();
    Access::ShowGrid(scene.application) = false;
    const std::vector<GLBPrimitive> large{Triangle(-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f)};
    Access::CompareModel(scene.application).SetBorrowedGeometry(large);
    Access::CompareMode(scene.application) = true;

    Access::ActiveLOD(scene.application) = AssetLODLevel::LOD0;
    const int atFullDetail = scene.Draw();
    Access::ActiveLOD(scene.application) = AssetLODLevel::LOD2;
    const int atReducedLevel = scene.Draw();
    EXPECT_GT(atReducedLevel, atFullDetail + 20);
}

} // namespace
