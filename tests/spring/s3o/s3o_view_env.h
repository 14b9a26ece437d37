#pragma once
// Shared by the model view and LoadModel tests: headless GL at the shell's 1024 x 768, a core
// with that screen and an application that answers the occlusion question as told, a window
// constructed with an id and never initialised over the whole screen, and a textured cube
// from the S3O and DDS writers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "core/tarvik.h"
#include "dds_writer.h"
#include "gfx/gl_release_hooks.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "s3o_writer.h"
#include "spring/s3oviewerwindow.h"
#include "temp_dir.h"
#include "ui/window_events.h"

namespace s3o_view_test {

// Answers only the occlusion question.
class OcclusionTarvik : public Tarvik
{
public:
    GLWindow* GetWindow(std::uint64_t) const override { return nullptr; }
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override { return {}; }
    std::vector<std::uint64_t> GetWindowIds() const override { return {}; }
    void FocusChildWindow(std::uint64_t, GLChildWindow*) override {}
    void ClearWindowFocus() override {}
    GLWindow* GetFocusedWindow() const override { return nullptr; }
    bool ActivateWindow(std::uint64_t, bool, bool, bool) override { return false; }
    bool IsAWindowAboveCoordinate(std::uint64_t) const override { return false; }
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t, double, double, double, double, bool) const override
    {
        ++Questions;
        return bOccluded;
    }
    void EmitWindowEvent(WindowEvent) override {}

    bool bOccluded = false;
    mutable int Questions = 0;

protected:
    void AdoptWindow(std::uint64_t, GLWindow*) override {}
};

inline std::uint64_t ViewEnvTicks()
{
    return 0;
}

// A cube of half side H: six faces of four vertices each, normals out, UVs 0..1.
inline tarvik_test::S3OWriterPiece ViewEnvCube(const std::string& Name, float H)
{
    tarvik_test::S3OWriterPiece Piece;
    Piece.Name = Name;
    const float Faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& N : Faces) {
        // Two axes across the face.
        const float A[3] = {N[1] != 0 || N[2] != 0 ? 1.0f : 0.0f, N[0] != 0 ? 1.0f : 0.0f, 0.0f};
        float B[3] = {N[1] * A[2] - N[2] * A[1], N[2] * A[0] - N[0] * A[2], N[0] * A[1] - N[1] * A[0]};
        const std::uint32_t Base = std::uint32_t(Piece.Vertices.size());
        const float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& C : Corners) {
            tarvik_test::S3OWriterVertex V;
            V.X = H * (N[0] + C[0] * A[0] + C[1] * B[0]);
            V.Y = H * (N[1] + C[0] * A[1] + C[1] * B[1]);
            V.Z = H * (N[2] + C[0] * A[2] + C[1] * B[2]);
            V.NX = N[0], V.NY = N[1], V.NZ = N[2];
            V.U = (C[0] + 1) / 2, V.V = (C[1] + 1) / 2;
            Piece.Vertices.push_back(V);
        }
        for (std::uint32_t I : {0u, 1u, 2u, 0u, 2u, 3u})
            Piece.IndexTable.push_back(Base + I);
    }
    return Piece;
}

class ViewEnv : public testing::Test
{
protected:
    ViewEnv() : GL(4, 5, 1024, 768) {}

    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = 1024;
        Screen.Height = 768;
        Root.pCoreSDL = &Screen;
        Root.pTarvik = &App;
        p = &Root;
        sdl_compat::SetTickSource(ViewEnvTicks);
        Window.X1 = -1.0, Window.Y1 = 1.0, Window.X2 = 1.0, Window.Y2 = -1.0;
        Window.bAutoRotate = false;
        // A red texture with alpha 0: the team colour leaves it red.
        tarvik_test::DDSWriterHeader Header;
        Header.FourCC = "DXT5";
        tarvik_test::WriteFile(Dir / "cube.dds",
                               tarvik_test::WriteDDSBytes(Header, tarvik_test::DXT5Block(0, 0, 0, 0xF800, 0, 0)));
        tarvik_test::S3OWriterModel Cube;
        Cube.Texture1 = "cube.dds";
        Cube.Root = ViewEnvCube("cube", 1.0f);
        tarvik_test::WriteS3OFile(CubePath(), Cube);
    }
    void TearDown() override
    {
        Window.ReleaseGPUMesh();
        Window.ClearMesh();
        Window.ReleaseTexture();
        // The view's renderer and batcher outlive this context.
        GLReleaseHooks::RunAll();
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }

    std::string CubePath() const { return Dir / "cube.s3o"; }

    // Fills the frame with a colour the view never draws, draws and reads everything back.
    std::vector<tarvik_test::RGBA8> Draw(double DeltaX = 0.0, double DeltaY = 0.0)
    {
        GL.Bind();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Window.RenderModelInContent(DeltaX, DeltaY);
        return GL.ReadAll();
    }

    // The view's pixel rectangle as the content rectangle gives it.
    void ViewPixels(int& X0, int& Y0, int& X1, int& Y1) const
    {
        double CX1 = 0, CY1 = 0, CX2 = 0, CY2 = 0;
        Window.GetChildContentRect(CX1, CY1, CX2, CY2);
        // Clear of the whole border, whose outer half the content rectangle starts in.
        using Browser = TechAUnitBrowserWindow;
        const double Left = CX1 + Window.GetScaledBorderWidthNDCX(), Right = CX1 + Browser::kViewRight * (CX2 - CX1);
        const double Top = CY1 - Browser::kViewTop * (CY1 - CY2);
        const double Bottom = CY1 - Browser::kViewBottom * (CY1 - CY2) - 4.0 / 768;
        X0 = int(std::floor((Left + 1) / 2 * 1024));
        X1 = int(std::ceil((Right + 1) / 2 * 1024));
        Y0 = int(std::floor((Bottom + 1) / 2 * 768));
        Y1 = int(std::ceil((Top + 1) / 2 * 768));
    }

    static bool IsBackdrop(const tarvik_test::RGBA8& P) { return P.R == 255 && P.G == 0 && P.B == 255; }

    tarvik_test::HeadlessGL GL;
    tarvik_test::TempDir Dir;
    CoreSDL Screen;
    OcclusionTarvik App;
    Core Root;
    TechAUnitBrowserWindow Window{3};
};

} // namespace s3o_view_test
