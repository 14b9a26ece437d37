// The grid's line shader of the application object on a headless 3.3 core context.
#include <gtest/gtest.h>

#include "app_test_access.h"
#include "gl_fixture.h"

namespace {

using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

TEST(app_gl, LineRendererDrawsItsColourAndIsReleasedOnce)
{
    tarvik_test::HeadlessGL gl(3, 3, 32, 32);
    ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    ASSERT_TRUE(Access::InitializeLineRenderer(app));
    ASSERT_NE(Access::LineProgram(app), 0u);

    // One red line across the middle row, drawn the way the grid is: position and colour
    // interleaved, uMVP the identity.
    const float vertices[] = {-1.0f, 0.03f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.03f, 0.0f, 1.0f, 0.0f, 0.0f};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl.Bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(Access::LineProgram(app));
    glUniformMatrix4fv(glGetUniformLocation(Access::LineProgram(app), "uMVP"), 1, GL_FALSE, identity);
    glBindVertexArray(Access::LineVao(app));
    glBindBuffer(GL_ARRAY_BUFFER, Access::LineVbo(app));
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    glDrawArrays(GL_LINES, 0, 2);
    glFinish();
    const tarvik_test::RGBA8 pixel = gl.ReadPixel(16, 16);
    EXPECT_EQ(pixel.R, 255);
    EXPECT_EQ(pixel.G, 0);
    EXPECT_EQ(pixel.A, 204); // the grid's fixed alpha of 0.8
    EXPECT_EQ(gl.ReadPixel(16, 4).R, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    Access::DestroyLineRenderer(app);
    EXPECT_EQ(Access::LineProgram(app), 0u);
    EXPECT_EQ(Access::LineVao(app), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Access::DestroyLineRenderer(app); // a second call does nothing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
