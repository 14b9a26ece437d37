// The deck widgets' saved state is outside data (window-state files): any bytes parsed as JSON
// go to the spectrum analyser's extra state and, as a whole widget state, to the analyser and
// the equaliser panel. Nothing may throw; the analyser's indicator index stays 0..15, its
// speed 0.1..10 with the control at the matching value, and what it writes back reads back the
// same; the equaliser, which saves nothing, keeps its gains and its on flag.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "widgets/glscrollbarv.h"

namespace {

using json = nlohmann::json;

void DeckStateCheck(bool bOk)
{
    if (!bOk)
        std::abort();
}

void CheckAnalyser(const DIDuroSpectrumAnalyzer& A)
{
    DeckStateCheck(A.ActiveProgressorModeIndex >= 0 && A.ActiveProgressorModeIndex < 16);
    DeckStateCheck(std::isfinite(A.ProgressorSpeedMultiplier));
    DeckStateCheck(A.ProgressorSpeedMultiplier >= 0.1 && A.ProgressorSpeedMultiplier <= 10.0);
    DeckStateCheck(A.pSpeedScroll && A.pSpeedScroll->Value >= 0.0 && A.pSpeedScroll->Value <= 1.0);
    const double Mapped = std::pow(10.0, 2.0 * A.pSpeedScroll->Value - 1.0);
    DeckStateCheck(std::fabs(Mapped - A.ProgressorSpeedMultiplier) <= 1e-9 * A.ProgressorSpeedMultiplier);
}

void ApplyAnywhere(GLChildWindow* W, const json& State)
{
    std::function<void(GLChildWindow*, const json&)> Apply;
    Apply = [&Apply](GLChildWindow* Child, const json& j) { Child->ApplyState(j, Apply); };
    Apply(W, State);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const json State = json::parse(std::string(reinterpret_cast<const char*>(Data), Size), nullptr, false);
    if (State.is_discarded())
        return 0;
    try {
        DIDuroSpectrumAnalyzer A;
        A.ApplyExtraState(State);
        CheckAnalyser(A);
        json Saved = json::object();
        A.SerializeExtraState(Saved);
        DIDuroSpectrumAnalyzer Again;
        Again.ApplyExtraState(Saved);
        DeckStateCheck(Again.ActiveProgressorModeIndex == A.ActiveProgressorModeIndex);
        DeckStateCheck(Again.ProgressorSpeedMultiplier == A.ProgressorSpeedMultiplier);

        DIDuroSpectrumAnalyzer Whole;
        ApplyAnywhere(&Whole, State);
        CheckAnalyser(Whole);
        Whole.Destroy();
        A.Destroy();
        Again.Destroy();

        DIDuroEqualizerPanel Eq;
        DeckStateCheck(Eq.Init());
        Eq.SetBandGain(4, 3.0, false);
        ApplyAnywhere(&Eq, State);
        DeckStateCheck(Eq.IsEnabled());
        for (std::size_t i = 0; i < DIDuroEqualizerPanel::BandCount; ++i)
            DeckStateCheck(Eq.GetBandGain(i) == (i == 4 ? 3.0 : 0.0));
        Eq.Destroy();
    } catch (...) {
        std::abort();
    }
    return 0;
}
