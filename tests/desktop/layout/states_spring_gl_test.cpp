// The 3D windows in their states: the Flight Sim in each path mode.
#include <gtest/gtest.h>

#include "spring/aircraftflightwindow.h"
#include "widgets/gldropdown.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

void FlyPath(GLWindow& Window, int Index)
{
    auto* Flight = dynamic_cast<AircraftFlightWindow*>(&Window);
    ASSERT_NE(Flight, nullptr);
    ASSERT_NE(Flight->pMovementDropdown, nullptr);
    Flight->pMovementDropdown->SetSelectedIndex(Index, true);
}

const bool kFlightFigureEight =
    layout_test::AddState("Flight Sim", "figure-eight", [](WindowProbe&, GLWindow& W) { FlyPath(W, 0); });
const bool kFlightPatrol = layout_test::AddState("Flight Sim", "patrol", [](WindowProbe&, GLWindow& W) { FlyPath(W, 1); });
const bool kFlightOrbit = layout_test::AddState("Flight Sim", "orbit", [](WindowProbe&, GLWindow& W) { FlyPath(W, 2); });

} // namespace
