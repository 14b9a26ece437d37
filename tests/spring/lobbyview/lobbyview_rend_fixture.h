#pragma once
// The lobby view drawn through the desktop's GL renderer in the headless context of
// LobbyViewGLTest: whole frames read back, pixels sampled at view coordinates, frames saved
// as test-artifacts.
#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "lobbyview_fixture.h"
#include "png_file.h"
#include "shell/gl_rend.h"

namespace lobbyview_test {

class LobbyViewRendTest : public LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        if (HasFatalFailure())
            return;
        Screen.Width = GL->Width();
        Screen.Height = GL->Height();
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Root.pRend = &Renderer;
    }
    void TearDown() override
    {
        Root.pRend = &Rend;
        Renderer.Destroy();
        LobbyViewGLTest::TearDown();
    }
    // One frame of the view over the whole drawable, plus what Extra draws after it.
    template <typename Fn>
    std::vector<tarvik_test::RGBA8> DrawFrame(Fn&& Extra)
    {
        GL->Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(Renderer.BeginScreenFrame(GL->Width(), GL->Height()));
        View->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Extra();
        Renderer.EndScreenFrame();
        glFinish();
        return GL->ReadAll();
    }
    std::vector<tarvik_test::RGBA8> DrawFrame()
    {
        return DrawFrame([] {});
    }
    tarvik_test::RGBA8 At(const std::vector<tarvik_test::RGBA8>& Pixels, double X, double Y) const
    {
        const int W = GL->Width(), H = GL->Height();
        const int Px = std::clamp(static_cast<int>((X + 1.0) / 2.0 * W), 0, W - 1);
        const int Py = std::clamp(static_cast<int>((Y + 1.0) / 2.0 * H), 0, H - 1);
        return Pixels[static_cast<std::size_t>(Py) * W + Px];
    }
    void Save(const std::vector<tarvik_test::RGBA8>& Pixels, const std::string& Name) const
    {
        const std::filesystem::path Folder = tarvik_test::BuildPath("artifacts");
        std::error_code Ignored;
        std::filesystem::create_directories(Folder, Ignored);
        EXPECT_TRUE(tarvik_test::WritePng((Folder / Name).string(), Pixels, GL->Width(), GL->Height()));
    }

    GLRend Renderer;
    std::string Error;
};

} // namespace lobbyview_test
