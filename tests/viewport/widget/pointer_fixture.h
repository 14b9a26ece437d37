#pragma once
// A viewport on a flat in-memory map (no GL), filling a 400 x 400 screen in a host window,
// looking straight down from 500 over the map centre on the camera its last frame would have
// built; a pointer driven frame by frame through the shell's Mouse, the application's
// consumption flag read after each frame, and the keyboard snapshot, modifiers and tick as
// the test sets them. The vehicles sit far off the map's centre until a test places them.

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "route_test_maps.h"
#include "route_view_fixture.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"
#include "viewport/glviewport.h"

namespace pointer_test {

inline std::uint64_t gPtTicks = 10000;
inline std::uint64_t PtFakeTicks()
{
    return gPtTicks;
}

// The application object: consumption flag only.
class PtTarvik : public Tarvik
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
        return false;
    }
    void EmitWindowEvent(WindowEvent) override {}
    void AdoptWindow(std::uint64_t, GLWindow*) override {}
};

constexpr int kPtScreen = 400;

class PtViewFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        gPtTicks = 10000;
        sdl_compat::SetTickSource(&PtFakeTicks);
        sdl_compat::SetHeldKeys({});
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        Screen.Width = Screen.Height = kPtScreen;
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        Root.pTarvik = &App;
        p = &Root;
        Host.bHasTitleBar = false;
        Host.bInsetChildContentByBorder = false;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        View.pParentGLWindow = &Host;
        View.SX1 = View.SY1 = 0.0;
        View.SX2 = View.SY2 = 1.0;
        View.LX1 = -1.0, View.LY1 = 1.0, View.LX2 = 1.0, View.LY2 = -1.0;
        View.bHasFocus = true;
        View.bEnableSpringMapAirUnits = false;
        ASSERT_TRUE(route_test::LoadRouteMapIntoView(View, route_test::MakeFlatRouteMap()));
        View.bAutoRotateSpringMap = false;
        View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 90.0;
        View.PanOffsetX = View.PanOffsetY = View.SpringMapPanX = View.SpringMapPanZ = 0.0;
        View.CameraDistance = 500.0;
        View.MaxCameraDistance = 5000.0;
        View.NearClip = 1.0, View.FarClip = 10000.0;
        View.FrameTimeSec = 0.0;
        View.FrameCamera.SetViewport(0, 0, kPtScreen, kPtScreen);
        const std::vector<VehicleUnit*> All = View.GetControllableVehicles();
        for (std::size_t I = 0; I < All.size(); ++I)
            All[I]->Position = Vec3D{-240.0 + 4.0 * double(I), 0.0, 240.0};
        View.SelectedVehicles.assign(All.size(), false);
        Host.sStatusBarText.clear();
    }
    void TearDown() override
    {
        View.Destroy();
        sdl_compat::ClearHeldKeys();
        sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }

    // The pointer at a local 01 point (also outside 0..1) with the buttons held this frame
    // (left, middle, right); true when the frame consumed the pointer event.
    bool Frame(double X01, double Y01, std::array<bool, 3> Buttons = {false, false, false})
    {
        Pointer.BeginFrame();
        Place(X01, Y01);
        for (int B = 0; B < 3; ++B)
            Pointer.pButton[B] = Buttons[std::size_t(B)];
        App.BeginPointerFrame();
        View.MouseProcessing();
        return App.IsChildWindowProcessed();
    }
    void Place(double X01, double Y01)
    {
        Pointer.X3D = -1.0 + 2.0 * X01;
        Pointer.Y3D = 1.0 - 2.0 * Y01;
        Pointer.X = unsigned(std::max(0.0, X01 * kPtScreen));
        Pointer.Y = unsigned(std::max(0.0, Y01 * kPtScreen));
    }
    // The ground under a local point.
    Vec3D Ground(double X01, double Y01) const
    {
        Vec3D Out;
        EXPECT_TRUE(View.ScreenToSpringMapWorld(X01, Y01, Out)) << X01 << "," << Y01;
        return Out;
    }
    void PlaceVehicle(std::size_t I, double X01, double Y01)
    {
        View.GetControllableVehicles()[I]->Position = Ground(X01, Y01);
    }
    const std::string& Status() const { return Host.sStatusBarText; }

    CoreSDL Screen;
    Mouse Pointer;
    PtTarvik App;
    Core Root;
    GLWindow Host;
    GLViewport View;
};

} // namespace pointer_test
