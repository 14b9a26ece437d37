/*
 * Passes calls from the tests straight to the GLTimeControl they hand in, with no checks or state
 * of its own, so a result is the control's own. Calculations and readers take the control const,
 * and calls that change it take it mutable. It compiles only while the control grants this struct
 * access to its private members.
 */
#pragma once
// The time control's private state and operations, for its tests and fuzzer.
#include <string>
#include <vector>

#include "video/gltimecontrol.h"

struct GLTimeControlAccess
{
    using C = GLTimeControl;
    static void ClampState(C& T) { T.ClampState(); }
    static double TimeForMouse(const C& T, double X) { return T.TimeForMouse(X); }
    static double CursorXForTime(const C& T, double S) { return T.CursorXForTime(S); }
    static double NiceTimeStep(const C& T, double S) { return T.NiceTimeStep(S); }
    static std::string FormatTimeLabel(const C& T, double S) { return T.FormatTimeLabel(S); }
    static double Tolerance(const C& T) { return T.MarkerHitToleranceSec(); }
    static int FindMarkerNearTime(const C& T, double S) { return T.FindMarkerNearTime(S); }
    static bool RemoveMarkerAtIndex(C& T, int i) { return T.RemoveMarkerAtIndex(i); }
    static void AddMarker(C& T, double S) { T.AddMarker(S); }
    static void SetInPoint(C& T, double S, bool bNotify) { T.SetInPoint(S, bNotify); }
    static void SetOutPoint(C& T, double S, bool bNotify) { T.SetOutPoint(S, bNotify); }
    static const char* Requested(const C& T) { return T.RequestedDisplayModeLabel(); }
    static const char* Effective(const C& T) { return T.EffectiveDisplayModeLabel(); }
    static int NextOrdinal(const C& T) { return T.NextMarkerOrdinal; }
    static double HoverTime(const C& T) { return T.HoverTimeSec; }
    static int HoveredMarker(const C& T) { return T.HoveredMarkerIndex; }
    // Puts a hover in place without a pointer frame. The time and the marker index are set
    // together, with -1 for no marker.
    static void SetHover(C& T, double S, int Marker)
    {
        T.HoverTimeSec = S;
        T.HoveredMarkerIndex = Marker;
    }
    static bool CacheValid(const C& T) { return T.bEnvelopeSamplesValid; }
    // A reference to the control's own vector: it shows later changes and must not outlive the
    // control.
    static const std::vector<C::EnvelopeSample>& Cache(const C& T) { return T.CachedEnvelopeSamples; }
};
