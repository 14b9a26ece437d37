#pragma once
// DIDuroEqualizerPanel: the deck's ten-band graphic equaliser. A control box with the
// "EQ On"/"EQ Off" toggle and the "Flat" button, then one column per octave band (31 Hz to
// 16 kHz): a vertical slider, its gain text and its frequency. Gains snap to 0.5 dB steps
// within -18 .. +18 dB. Changes go out through the signals only; the deck applies and stores
// them, so the panel saves no widget state. Each wheel notch over a band's slider moves that band
// by 0.5 dB.
//
// Signals: a slider settling on its band's gain emits nothing; SetAllBandGains with emission
// emits SignalBandChanged once per band in order; a reset emits SignalResetRequested alone.
// Until Init every setter only stores. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLSlider;
class GLToggleButton;

class DIDuroEqualizerPanel : public GLPanel
{
public:
    struct BandSpec
    {
        const char* Label;
        double FrequencyHz;
    };
    static constexpr std::size_t BandCount = 10;
    static const BandSpec kBandSpecs[BandCount];
    static constexpr double kMinGainDb = -18.0;
    static constexpr double kMaxGainDb = 18.0;

    DIDuroEqualizerPanel();
    explicit DIDuroEqualizerPanel(int iChildWindowID);
    ~DIDuroEqualizerPanel() override;

    // The panel's look, the child tree, on and flat (without signals).
    bool Init() override;
    // The children go with the base; every observing pointer is cleared.
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }
    // The base pass, then the wheel's notches over a band's slider (the frame's pointer input is
    // then processed).
    void MouseProcessing() override;

    void SetEnabled(bool bNewEnabled, bool bEmitSignal);
    bool IsEnabled() const { return bEnabled; }
    // Band indices above 9 are ignored; emits even when the gain did not change.
    void SetBandGain(std::size_t BandIndex, double GainDb, bool bEmitSignal);
    // 0 above band 9.
    double GetBandGain(std::size_t BandIndex) const;
    void SetAllBandGains(const std::array<double, BandCount>& GainsDb, bool bEmitSignal);
    const std::array<double, BandCount>& GetAllBandGains() const { return BandGainsDb; }
    // The slider's last rendered rectangle; false above band 9, without a slider or for an
    // empty rectangle (before the first render).
    bool GetBandSliderBounds(std::size_t BandIndex, double& OutX1, double& OutYTop, double& OutX2,
                             double& OutYBottom) const;
    void ResetFlat(bool bEmitSignal);

    // Half-decibel steps (halves away from zero) within the range; NaN gives 0.
    static double SnapBandGainDb(double GainDb);
    // "0 dB" below 0.05 dB in size, else "%+.1f dB".
    static std::string FormatBandGainDb(double GainDb);

    // ---- Signals -------------------------------------------------------------------------
    Signal<std::uint64_t, double> SignalBandChanged;
    Signal<bool> SignalEnabledChanged;
    Signal<> SignalResetRequested;

    // ---- Children (owned by their panels; observed here) ---------------------------------
    GLPanel* pControlBox = nullptr;
    GLPanel* pBandRow = nullptr;
    GLButton* pResetButton = nullptr;
    GLToggleButton* pEnableToggle = nullptr;
    std::array<GLPanel*, BandCount> BandColumns{};
    std::array<GLSlider*, BandCount> BandSliders{};
    std::array<GLLabel*, BandCount> BandValueLabels{};
    std::array<GLLabel*, BandCount> BandFreqLabels{};

    std::array<double, BandCount> BandGainsDb{};
    bool bEnabled = true;

private:
    void BuildUi();
    void StyleControlBox();
    void StyleBandColumn(std::size_t BandIndex);
    void SyncBandViews();
    // Lays the band labels out below the sliders at their own size: a kind of label whose
    // texts do not all fit their columns goes on two lines, each text as wide as its
    // neighbours' centres allow. Runs this frame's layout first, so the first frame is right.
    void PlaceBandLabels(double X1, double YTop, double X2, double YBottom);
    void UpdateBandValueLabel(std::size_t BandIndex);
    void ApplyBandVisualState(std::size_t BandIndex);
    void HandleBandSliderChanged(std::size_t BandIndex, double GainDb);
    void HandleResetPressed();
    void HandleEnableToggled(bool bNewEnabled);
};
