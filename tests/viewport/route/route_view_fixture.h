#pragma once
// A map built in memory shown by a viewport without GL: the renderer takes it with a token
// mesh and no texture, so its terrain queries, IsLoaded and the map copy of the route jobs
// work as with a map from disk.

#include <utility>

#include "route_test_maps.h"
#include "spring/springmap_renderer.h"
#include "viewport/glviewport.h"

namespace route_test {

// The route tests place their own vehicles and count their own orders: the load's unit set-up
// (and its first order) stays out of their way, the unit flags as they were afterwards.
inline bool LoadRouteMapIntoView(GLViewport& View, SpringMapLoader Map)
{
    SpringMapRenderer::PreparedMap Prepared;
    Prepared.Map = std::move(Map);
    Prepared.Vertices.resize(3);
    Prepared.Indices = {0, 1, 2};
    const bool bUnits = View.bEnableSpringMapUnits, bAirUnits = View.bEnableSpringMapAirUnits;
    View.bEnableSpringMapUnits = View.bEnableSpringMapAirUnits = false;
    const bool bLoaded = View.LoadPreparedSpringMap(std::move(Prepared));
    View.bEnableSpringMapUnits = bUnits;
    View.bEnableSpringMapAirUnits = bAirUnits;
    return bLoaded;
}

// 64 x 64 squares of 8: a wall 150 high, z from -16 to 16, with a gap for |x| < 40.
inline SpringMapLoader MakeRidgeRouteMap()
{
    return MakeRouteMap(64, 64, 8, 0.0f, 200.0f, [](double X, double Z) {
        return std::fabs(Z) <= 16.0 && std::fabs(X) >= 40.0 ? 150.0 : 0.0;
    });
}

} // namespace route_test
