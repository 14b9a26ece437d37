#pragma once
// DIDuroVolumeSlider: the deck's volume control. A horizontal GLSlider (range, step, signals
// and all input are the slider's) drawn as red, yellow and green thirds, a violet band at the
// value, a focus border and the seek bar's diamond thumb. GUI thread only.

#include "widgets/glslider.h"

class DIDuroVolumeSlider : public GLSlider
{
public:
    DIDuroVolumeSlider();
    explicit DIDuroVolumeSlider(int iChildWindowID);
    ~DIDuroVolumeSlider() override;

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
};
