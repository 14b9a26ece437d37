#pragma once
// A small host for read-backs under headless EGL: a window of the shell layer's application
// object covering the whole target, holding one GLPanel that holds the widgets under test,
// all drawn by the shell's GL renderer into a W x H FBO. Draw() renders a frame, reads it
// back and saves it as test-artifacts/<name>.png in the build folder for a look.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/log.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"
#include "text_env.h"
#include "ui/glpanel.h"
#include "ui/glwindow.h"
#include "widgets/gltable.h"

namespace video_test {

using tarvik_test::RGBA8;

struct Shot
{
    std::vector<RGBA8> Pixels;
    int W = 0, H = 0;
    // The pixel holding NDC (X, Y).
    RGBA8 At(double X, double Y) const
    {
        const int Col = std::clamp(int(std::floor((X + 1.0) * 0.5 * W)), 0, W - 1);
        const int Row = std::clamp(int(std::floor((Y + 1.0) * 0.5 * H)), 0, H - 1);
        return Pixels[size_t(Row) * W + Col];
    }
};

// Within 3 of an opaque colour in each channel.
inline ::testing::AssertionResult Near(const RGBA8& Got, const GLColor& Want)
{
    const auto Channel = [](float V) { return int(std::lround(std::clamp(V, 0.0f, 1.0f) * 255.0f)); };
    const int R = Channel(Want.R), G = Channel(Want.G), B = Channel(Want.B);
    if (std::abs(Got.R - R) <= 3 && std::abs(Got.G - G) <= 3 && std::abs(Got.B - B) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Got << ", want (" << R << ", " << G << ", " << B << ")";
}

// The rows of Table whose cell in column Col is drawn mostly in its selection colour.
inline std::vector<int> DrawnSelectedRows(const Shot& Picture, const GLTable& Table, int Col = 0)
{
    std::vector<int> Rows;
    for (int Row = 0; Row < Table.RowCount(); ++Row) {
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        if (!Table.pCellSelectedColor || !Table.GetCellRect(Row, Col, X1, Top, X2, Bottom))
            continue;
        int Hits = 0, All = 0;
        for (double Y = Bottom + 0.1 * (Top - Bottom); Y < Top - 0.1 * (Top - Bottom); Y += 2.0 / Picture.H)
            for (double X = X1 + 0.05 * (X2 - X1); X < X2 - 0.05 * (X2 - X1); X += 2.0 / Picture.W, ++All)
                Hits += bool(Near(Picture.At(X, Y), *Table.pCellSelectedColor));
        if (Hits * 2 > All)
            Rows.push_back(Row);
    }
    return Rows;
}

// Top blended over an opaque Under, as the renderer blends.
inline GLColor Over(const GLColor& Top, const GLColor& Under)
{
    const float A = Top.Alpha;
    return GLColor(Top.R * A + Under.R * (1 - A), Top.G * A + Under.G * (1 - A), Top.B * A + Under.B * (1 - A), 1.0f);
}

// Whether a message logged so far holds Text.
inline bool LogHas(const std::string& Text)
{
    for (const LogEntry& Entry : Log::Get().Entries()) {
        if (Entry.Message.find(Text) != std::string::npos)
            return true;
    }
    return false;
}

class VideoHost
{
public:
    VideoHost(int Width, int Height) : GL(3, 3, Width, Height), Scope(&Renderer, Width, Height)
    {
        if (!GL.Ok())
            return;
        bReady = Renderer.Init(&Error);
        GL.Bind();
        Scope.Root.pTarvik = &App;
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
        Window = App.EmplaceWindow<GLWindow>(1, 1);
        Window->bHasTitleBar = false;
        Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
        Panel = Window->EmplaceChild<GLPanel>(1, 1);
        Panel->SX1 = 0.0, Panel->SY1 = 0.0, Panel->SX2 = 1.0, Panel->SY2 = 1.0;
    }
    ~VideoHost()
    {
        App.DestroyAllWindows();
        Renderer.Destroy();
    }

    bool Ok() const { return GL.Ok() && bReady; }
    std::string ErrorText() const { return GL.Ok() ? Error : GL.ErrorText(); }

    // A widget of the panel at fractions of its rectangle, initialised.
    template <typename T>
    T* Add(int Key, double SX1, double SY1, double SX2, double SY2)
    {
        T* Widget = Panel->EmplaceChild<T>(Key, Key);
        Widget->SX1 = SX1, Widget->SY1 = SY1, Widget->SX2 = SX2, Widget->SY2 = SY2;
        return Widget;
    }

    // One frame, read back and saved as test-artifacts/<Name>.png.
    Shot Draw(const std::string& Name)
    {
        Shot Out;
        Out.W = GL.Width(), Out.H = GL.Height();
        if (!Renderer.BeginScreenFrame(Out.W, Out.H))
            return Out;
        Window->Render(0.0, 0.0);
        Renderer.EndScreenFrame();
        glFinish();
        Out.Pixels = GL.ReadAll();
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name + ".png", Out.Pixels,
                                          Out.W, Out.H));
        return Out;
    }

    tarvik_test::HeadlessGL GL;
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope;
    DesktopTarvik App;
    GLWindow* Window = nullptr;
    GLPanel* Panel = nullptr;

private:
    bool bReady = false;
    std::string Error;
};

} // namespace video_test
