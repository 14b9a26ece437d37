// The equaliser panel: its child tree, gain snapping and texts, which signals each change
// emits, the toggle and the Flat button through the pointer, the wheel over a band, the
// dimmed sliders while off, the slider bounds and that it saves nothing.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "deck_ui/diduro_equalizer_panel.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glslider.h"
#include "widgets/gltogglebutton.h"

namespace {

using Band = std::pair<std::uint64_t, double>;

// Fixture with one equaliser panel over the whole window. Every signal it emits is recorded: band
// changes with their gain in Bands, on and off in Enabled, resets as a count, so the tests can
// check how many came, in what order and with what value.
class equaliser : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Eq = Add<DIDuroEqualizerPanel>(7, 0.0, 0.0, 1.0, 1.0);
        // The recorders are connected after the panel is added, so they hold only what the tests
        // themselves bring about.
        Eq->SignalBandChanged.connect([this](std::uint64_t B, double G) { Bands.emplace_back(B, G); });
        Eq->SignalEnabledChanged.connect([this](bool bOn) { Enabled.push_back(bOn); });
        Eq->SignalResetRequested.connect([this] { ++Resets; });
    }
    // Empties the records only. Gains, slider positions and the on state stay, so a later step in
    // a test starts from what the earlier ones left.
    void Forget()
    {
        Bands.clear();
        Enabled.clear();
        Resets = 0;
    }
    // A pointer frame at an NDC point with a wheel step (+1 up, -1 down) after one without,
    // then the panel's pass.
    void Wheel(double X, double Y, int Steps)
    {
        Pointer.BeginFrame();
        Pointer.BeginFrame();
        // Turns NDC into the pixel whose centre is nearest: at a width of 1000, X = 0 gives 499.5,
        // rounded to 500. Y is flipped because pixel rows count downwards while NDC counts up.
        Pointer.SetPosition(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                            int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), Screen.Width, Screen.Height);
        // The notches are added after BeginFrame so that they belong to the frame which App then
        // takes over. The panel's pass is called directly and nothing is drawn, so the sliders'
        // places are those of the last Draw.
        Pointer.AddWheel(Steps);
        App.BeginPointerFrame();
        Eq->MouseProcessing();
    }

    DIDuroEqualizerPanel* Eq = nullptr;
    std::vector<Band> Bands;
    std::vector<bool> Enabled;
    int Resets = 0;
};

// Pins the keys, IDs and texts of the child tree, so that code which finds a child by number keeps
// working.
TEST_F(equaliser, ChildTreeCarriesItsIds)
{
    ASSERT_NE(Eq->pControlBox, nullptr);
    EXPECT_EQ(Eq->GetChild(1), Eq->pControlBox);
    EXPECT_EQ(Eq->GetChild(2), Eq->pBandRow);
    EXPECT_EQ(Eq->pControlBox->ChildWindowID, 19101u);
    EXPECT_EQ(Eq->pBandRow->ChildWindowID, 19102u);
    EXPECT_EQ(Eq->pControlBox->GetChild(1), Eq->pEnableToggle);
    EXPECT_EQ(Eq->pControlBox->GetChild(2), Eq->pResetButton);
    EXPECT_EQ(Eq->pEnableToggle->ChildWindowID, 19104u);
    EXPECT_EQ(Eq->pResetButton->ChildWindowID, 19105u);
    EXPECT_EQ(Eq->pResetButton->sText, "Flat");
    EXPECT_EQ(Eq->pEnableToggle->sText, "EQ On");
    const char* Labels[10] = {"31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz",
                              "1 kHz", "2 kHz", "4 kHz",  "8 kHz",  "16 kHz"};
    // Bands count from 0 but the children's keys from 1: band 0 sits under key 1 of the row.
    for (std::size_t i = 0; i < 10; ++i) {
        GLPanel* Column = Eq->BandColumns[i];
        ASSERT_NE(Column, nullptr);
        EXPECT_EQ(Eq->pBandRow->GetChild(int(i) + 1), Column);
        // Each kind of widget has its own hundred for IDs: band 9 has column 19209, slider 19409,
        // frequency label 19509 and value label 19609. The order differs from that of the keys,
        // where the value label (2) comes before the frequency label (3).
        EXPECT_EQ(Column->ChildWindowID, 19200u + i);
        EXPECT_EQ(Column->GetChild(1), Eq->BandSliders[i]);
        EXPECT_EQ(Column->GetChild(2), Eq->BandValueLabels[i]);
        EXPECT_EQ(Column->GetChild(3), Eq->BandFreqLabels[i]);
        EXPECT_EQ(Eq->BandSliders[i]->ChildWindowID, 19400u + i);
        EXPECT_EQ(Eq->BandFreqLabels[i]->ChildWindowID, 19500u + i);
        EXPECT_EQ(Eq->BandValueLabels[i]->ChildWindowID, 19600u + i);
        EXPECT_EQ(Eq->BandFreqLabels[i]->sText, Labels[i]);
        EXPECT_EQ(Eq->BandValueLabels[i]->sText, "0 dB");
        EXPECT_EQ(Eq->BandSliders[i]->Mode, GLSlider::Vertical);
        EXPECT_EQ(Eq->BandSliders[i]->MinValue, -18.0);
        EXPECT_EQ(Eq->BandSliders[i]->MaxValue, 18.0);
        EXPECT_STREQ(DIDuroEqualizerPanel::kBandSpecs[i].Label, Labels[i]);
    }
    EXPECT_EQ(Eq->GetStatePersistenceFlags(), 0u);
    EXPECT_FALSE(Eq->ShouldSerializeState());
}

// A gain is rounded to the nearest 0.5 with halves away from zero, then held within -18 and 18.
// 2.26 doubles to 4.52, rounds to 5 and gives 2.5; -0.25 gives -0.5. NaN needs a case of its own,
// since it passes a clamp made of comparisons, and it becomes 0.
TEST_F(equaliser, GainsSnapToHalfDecibelsWithinTheRange)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> Cases[] = {
        {7.3, 7.5},   {-19.0, -18.0}, {2.26, 2.5}, {40.0, 18.0},   {0.25, 0.5}, {-0.25, -0.5},
        {0.24, 0.0},  {-7.74, -7.5},  {18.0, 18.0}, {NaN, 0.0},    {std::numeric_limits<double>::infinity(), 18.0},
    };
    for (const auto& [In, Want] : Cases) {
        Eq->SetBandGain(3, In, false);
        EXPECT_EQ(Eq->GetBandGain(3), Want) << In;
        EXPECT_EQ(Eq->BandSliders[3]->Value, Want) << In << ": the slider follows";
        EXPECT_EQ(Eq->BandValueLabels[3]->sText, DIDuroEqualizerPanel::FormatBandGainDb(Want)) << In;
    }
    // SetBandGain moved the slider each time, and that move must not come back as a band signal
    // when the caller asked for none.
    EXPECT_TRUE(Bands.empty());
    // Beyond band 9: ignored, read as 0.
    Eq->SetBandGain(10, 5.0, true);
    // Band 10 is one past the last. Even with emission asked for, nothing is signalled, so a
    // listener never gets an index it has no band for.
    EXPECT_TRUE(Bands.empty());
    EXPECT_EQ(Eq->GetBandGain(10), 0.0);
}

// The text is rounded to one decimal, halves away from zero, and carries a sign unless it comes to
// zero: -0.04 reads "0 dB", not "-0.0 dB". 1.25 must read "+1.3 dB", where printf's usual rounding
// of an exact tie to the even digit gives 1.2. Gains off the half-decibel grid are formatted too,
// not snapped first.
TEST_F(equaliser, GainTexts)
{
    const std::pair<double, const char*> Cases[] = {
        {0.0, "0 dB"},       {0.04, "0 dB"},      {-0.04, "0 dB"},     {-0.06, "-0.1 dB"},  {0.05, "+0.1 dB"},
        {1.25, "+1.3 dB"},   {7.5, "+7.5 dB"},    {-18.0, "-18.0 dB"}, {18.0, "+18.0 dB"},
    };
    for (const auto& [Gain, Want] : Cases)
        EXPECT_EQ(DIDuroEqualizerPanel::FormatBandGainDb(Gain), Want) << Gain;
}

// For the setters the last argument alone decides whether a signal goes out, changed or not; the
// value sent is the snapped one.
TEST_F(equaliser, EmissionCounts)
{
    Eq->SetBandGain(3, 2.26, true);
    EXPECT_EQ(Bands, (std::vector<Band>{{3, 2.5}}));
    EXPECT_EQ(Eq->BandValueLabels[3]->sText, "+2.5 dB");
    Forget();
    Eq->SetBandGain(3, 2.5, true);
    EXPECT_EQ(Bands.size(), 1u) << "a setter emits also without a change";
    Forget();
    Eq->SetBandGain(3, 40.0, false);
    EXPECT_TRUE(Bands.empty());

    // Gains from -4.1 to 4.9, none of them on a half decibel: band 0 becomes -4.0 and band 9
    // becomes 5.0. Band 4 gets -0.1, which snaps to the 0 it already had, and still counts among
    // the ten signals.
    std::array<double, 10> Gains{};
    for (std::size_t i = 0; i < 10; ++i)
        Gains[i] = double(i) - 4.1;
    Forget();
    Eq->SetAllBandGains(Gains, true);
    ASSERT_EQ(Bands.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Bands[i].first, i);
        EXPECT_EQ(Bands[i].second, DIDuroEqualizerPanel::SnapBandGainDb(Gains[i]));
    }
    Forget();
    Eq->SetAllBandGains(Gains, false);
    EXPECT_TRUE(Bands.empty());

    Forget();
    // A listener hears one reset and no band changes, so it has to take that signal as all ten
    // bands going to 0.
    Eq->ResetFlat(true);
    EXPECT_TRUE(Bands.empty()) << "a reset is its own signal";
    EXPECT_EQ(Resets, 1);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(Eq->GetBandGain(i), 0.0);
}

// A slider's report is snapped and compared with the gain held, and is passed on only when the two
// differ. This is stricter than SetBandGain, which emits without a change.
TEST_F(equaliser, SliderSettlingOnItsGainEmitsNothing)
{
    Eq->SetBandGain(5, 3.0, false);
    GLSlider* Slider = Eq->BandSliders[5];
    struct Step
    {
        double SliderValue;
        std::vector<Band> Want;
    };
    // The rows build on each other, so their order matters: 4.74 snaps to 4.5 and is signalled,
    // and the 4.5 after it is then no change.
    const Step Steps[] = {
        {3.0, {}},
        {3.2, {}}, // snaps back to 3.0
        {4.74, {{5, 4.5}}},
        {4.5, {}},
        {-30.0, {{5, -18.0}}},
    };
    for (const Step& S : Steps) {
        Forget();
        // Emitting by hand delivers the report without moving the slider itself.
        Slider->SignalValueChanged.emit(S.SliderValue);
        EXPECT_EQ(Bands, S.Want) << S.SliderValue;
    }
    EXPECT_EQ(Eq->BandValueLabels[5]->sText, "-18.0 dB");
}

TEST_F(equaliser, FlatButtonAndToggleThroughThePointer)
{
    // Every band starts away from 0, so a band the reset left out would show. The click must act
    // as ResetFlat(true) does: one reset, no band signals.
    Eq->SetAllBandGains({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false);
    Draw();
    Click(*Eq->pResetButton);
    EXPECT_EQ(Resets, 1);
    EXPECT_TRUE(Bands.empty());
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Eq->BandSliders[i]->Value, 0.0) << i;
        EXPECT_EQ(Eq->BandValueLabels[i]->sText, "0 dB") << i;
    }

    Draw();
    // The panel starts switched on, so the first click reports false and the second true. Enabled
    // is not emptied between them and holds both in order.
    Click(*Eq->pEnableToggle);
    EXPECT_EQ(Enabled, (std::vector<bool>{false}));
    EXPECT_FALSE(Eq->IsEnabled());
    EXPECT_EQ(Eq->pEnableToggle->sText, "EQ Off");
    Draw();
    Click(*Eq->pEnableToggle);
    EXPECT_EQ(Enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(Eq->pEnableToggle->sText, "EQ On");
}

TEST_F(equaliser, OffDimsTheSlidersAndKeepsTheGains)
{
    Eq->SetBandGain(2, -6.0, false);
    // The first argument is the new state, the second whether to signal it. Switching off leaves
    // the gains as they are, so switching on again brings the same curve back.
    Eq->SetEnabled(false, true);
    EXPECT_EQ(Enabled, (std::vector<bool>{false}));
    EXPECT_FALSE(Eq->pEnableToggle->bChecked);
    EXPECT_EQ(Eq->GetBandGain(2), -6.0);
    struct Alpha
    {
        const char* Name;
        // A pointer to one of GLSlider's colour members, so that one table can walk all six
        // colours of each slider.
        GLColor* GLSlider::*Colour;
        float Off;
    };
    const Alpha Alphas[] = {
        {"track", &GLSlider::pTrackColor, 0.55f},           {"fill", &GLSlider::pFillColor, 0.45f},
        {"thumb", &GLSlider::pThumbColor, 0.55f},           {"thumb hover", &GLSlider::pThumbHoverColor, 0.65f},
        {"border", &GLSlider::pBorderColor, 0.55f},         {"focussed border", &GLSlider::pBorderColorFocussed, 0.55f},
    };
    Draw();
    for (std::size_t i = 0; i < 10; ++i)
        for (const Alpha& A : Alphas)
            EXPECT_EQ((Eq->BandSliders[i]->*A.Colour)->Alpha, A.Off) << A.Name << ", band " << i;
    Forget();
    // The alphas are checked without another Draw: they must be back at 1 as soon as SetEnabled
    // returns.
    Eq->SetEnabled(true, false);
    EXPECT_TRUE(Enabled.empty());
    for (std::size_t i = 0; i < 10; ++i)
        for (const Alpha& A : Alphas)
            EXPECT_EQ((Eq->BandSliders[i]->*A.Colour)->Alpha, 1.0f) << A.Name << ", band " << i;
}

TEST_F(equaliser, WheelMovesTheBandUnderThePointer)
{
    double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    // The bounds come from the last render, so a caller must check the result before using the
    // four values.
    EXPECT_FALSE(Eq->GetBandSliderBounds(3, X1, YTop, X2, YBottom)) << "nothing rendered yet";
    Draw();
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_TRUE(Eq->GetBandSliderBounds(i, X1, YTop, X2, YBottom)) << i;
    EXPECT_FALSE(Eq->GetBandSliderBounds(10, X1, YTop, X2, YBottom));
    // Asked for again because the loop above left the four values at band 9's.
    ASSERT_TRUE(Eq->GetBandSliderBounds(3, X1, YTop, X2, YBottom));
    const double CX = 0.5 * (X1 + X2), CY = 0.5 * (YTop + YBottom);

    // One notch is 0.5 dB, the same step the gains snap to.
    Wheel(CX, CY, +1);
    EXPECT_EQ(Eq->GetBandGain(3), 0.5);
    EXPECT_EQ(Bands, (std::vector<Band>{{3, 0.5}}));
    // The panel marks the input as taken, so that no other child also acts on this wheel step.
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_EQ(Eq->BandValueLabels[3]->sText, "+0.5 dB");

    Forget();
    // Two frames of one notch each, from 0.5 through 0.0 to -0.5, give two signals.
    Wheel(CX, CY, -1);
    Wheel(CX, CY, -1);
    EXPECT_EQ(Eq->GetBandGain(3), -0.5);
    EXPECT_EQ(Bands.size(), 2u);

    // Over the control box, no band: nothing moves and the input stays unclaimed by a band.
    Forget();
    // A point just inside the Flat button's left edge, halfway up it.
    Wheel(Eq->pResetButton->LX1 + 0.001, 0.5 * (Eq->pResetButton->LY1 + Eq->pResetButton->LY2), +1);
    EXPECT_TRUE(Bands.empty());
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(Eq->GetBandGain(i), i == 3 ? -0.5 : 0.0);
}

TEST_F(equaliser, NotchesArrivingTogetherEachMoveTheBand)
{
    Draw();
    double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
    ASSERT_TRUE(Eq->GetBandSliderBounds(6, X1, YTop, X2, YBottom));
    // The notches of a frame are summed at 0.5 dB each and the end is held in range: 1.0 and 10 up
    // give 6.0, while 17.0 and 5 up would be 19.5 and stop at 18.0.
    const struct
    {
        double Start;
        int Notches; // in one frame, + up
        double Expected;
    } Cases[] = {{0.0, 3, 1.5}, {0.0, -4, -2.0}, {1.0, 10, 6.0}, {17.0, 5, 18.0}, {-17.5, -3, -18.0}};
    for (const auto& C : Cases) {
        // The start is set silently and the records emptied, so the one signal expected below is
        // the wheel's. It carries the final gain, not one value per notch.
        Eq->SetBandGain(6, C.Start, false);
        Forget();
        Wheel(0.5 * (X1 + X2), 0.5 * (YTop + YBottom), C.Notches);
        EXPECT_EQ(Eq->GetBandGain(6), C.Expected) << C.Notches << " from " << C.Start;
        EXPECT_EQ(Bands, (std::vector<Band>{{6, C.Expected}})) << "one change for the frame";
    }
}

} // namespace
