// One Quadrix Render2D of an 80 x 25 grid of text (16 x 32 cells, 1280 x 800 px) in a
// headless GL context (llvmpipe here), with the glFinish that ends each render and without
// it (the frame then waits only for the readback of one pixel, so the work is still done).
// Medians of 200 frames after 20 warm-up frames.
//   quadrix_render 80x25 finish ms=<x> no_finish ms=<x>
//   ratio quadrix_render 80x25 ours/no_finish=<x>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/core.h"
#include "core/joystick.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "viewport/quadrix.h"

namespace {

constexpr int kQxBenchW = 1280, kQxBenchH = 800;

double QxBenchMedianMs(Quadrix& Q, GLRend& Renderer, bool bFinish)
{
    Q.bFinishEachRender = bFinish;
    std::vector<double> Ms;
    for (int I = 0; I < 220; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Renderer.BeginScreenFrame(kQxBenchW, kQxBenchH);
        Renderer.flushFrame();
        Q.Render2D();
        Renderer.invalidateGLStateCache();
        Renderer.EndScreenFrame();
        unsigned char Pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
        if (I >= 20)
            Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Ms.begin(), Ms.end());
    return Ms[Ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    bench::Args(argc, argv, {});
    tarvik_test::HeadlessGL GL(3, 3, kQxBenchW, kQxBenchH);
    if (!GL.Ok()) {
        std::fprintf(stderr, "no GL: %s\n", GL.ErrorText().c_str());
        return 1;
    }
    GLRend Renderer;
    std::string Error;
    if (!Renderer.Init(&Error)) {
        std::fprintf(stderr, "renderer: %s\n", Error.c_str());
        return 1;
    }
    CoreSDL Screen;
    Screen.Width = kQxBenchW;
    Screen.Height = kQxBenchH;
    Joystick Stick;
    // trunc(axis x 50 + 16): 80 columns and 25 rows.
    Stick.Axes[2] = 1.2801f;
    Stick.Axes[3] = 0.1801f;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    Root.pJoystick = &Stick;
    p = &Root;
    Quadrix Q;
    Q.Init();
    Q.StrData.clear();
    for (int Line = 0; Line < 25; ++Line) {
        for (int Col = 0; Col < 80; ++Col)
            Q.StrData.push_back(char(33 + (Line * 80 + Col) % 94));
        Q.StrData.push_back('\n');
    }
    GL.Bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double Finish = QxBenchMedianMs(Q, Renderer, true);
    const double NoFinish = QxBenchMedianMs(Q, Renderer, false);
    std::printf("quadrix_render 80x25 grid %dx%d finish ms=%.3f no_finish ms=%.3f\n", Q.Grid_X, Q.Grid_Y, Finish,
                NoFinish);
    if (NoFinish > 0.0)
        std::printf("ratio quadrix_render 80x25 ours/no_finish=%.3f\n", Finish / NoFinish);
    ReleaseQuadrixGL();
    Renderer.Destroy();
    p = nullptr;
    return 0;
}
