#pragma once
// DIDuroSeekBar: the deck's playback position bar. A GLScrollBarH (Value: the position as a
// fraction 0 .. 1 of the track; all input, value and drag signals are the scroll bar's) drawn
// as a recessed well with the track's waveform as peak bars, the played ones lit, sixteenth
// ticks, a focus border, the position band and the faceted diamond thumb. GUI thread only.

#include <vector>

#include "widgets/glscrollbarh.h"

class DIDuroSeekBar : public GLScrollBarH
{
public:
    DIDuroSeekBar();
    explicit DIDuroSeekBar(int iChildWindowID);
    ~DIDuroSeekBar() override;

    // Kept as given (no scaling, no clamping); one bar per value, left to right over the
    // track. Both report the bar's rectangle as damage when they change the peaks: the look
    // changes without input.
    void SetWaveformPeaks(const std::vector<float>& Peaks);
    // Back to the placeholder pattern.
    void ClearWaveformPeaks();

    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;

    // 0 silence, 1 a full-scale peak; any count.
    std::vector<float> WaveformPeaks;

private:
    void ReportDamage() const;
};
