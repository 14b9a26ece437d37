#pragma once
// The one colour type of the desktop: four floats, straight alpha, never clamped.
// Widgets hold their palette as GLColor* created in Init and deleted in Destroy; restyling
// copies components into the existing object so cached pointers stay valid.
// Header-only, so the renderer contract in core can take colours without linking text.

class GLColor
{
public:
    // Opaque green: a widget whose colour was never set shows in it.
    GLColor() = default;
    GLColor(float iR, float iG, float iB, float iAlpha) : R(iR), G(iG), B(iB), Alpha(iAlpha) {}
    virtual ~GLColor() {}

    float R = 0.0f;
    float G = 0.75f;
    float B = 0.0f;
    float Alpha = 1.0f;
};
