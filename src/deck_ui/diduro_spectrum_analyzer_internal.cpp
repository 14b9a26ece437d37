/*
 * Turns the newest samples of a mono block into one bar value per band, evaluating the Fourier sum
 * directly for just the bins the bands need. MakePlan tables the window, the twiddles and the
 * sorted distinct bins for one block length; Analyse windows the block, sums each tabled bin once
 * and lets BandTarget blend a centre bin with its neighbours. BlockAnalysis::Update sits in front
 * and skips the work when the revision repeats. The plan belongs to the caller and Analyse may
 * rewrite it, so two threads must not share one.
 */
#include "deck_ui/diduro_spectrum_analyzer_internal.h"

#include <algorithm>
#include <cmath>

namespace DIDuroSpectrum {

namespace {

constexpr double kSpectrumTau = 6.283185307179586;
// ln 129: a full-scale bin energy of 1 gives level 1.
constexpr double kSpectrumLogFull = 4.859812404361672;

// |sum of Windowed(n) e^(-i 2 pi q n / N)| / N, walking the twiddle table by q per sample.
double SpectrumBinMagnitude(const std::vector<double>& Windowed, const Plan& P, int Bin)
{
    const std::size_t N = P.N, Step = std::size_t(Bin);
    double Re = 0.0, Im = 0.0;
    std::size_t Index = 0;
    for (std::size_t n = 0; n < N; ++n) {
        Re += Windowed[n] * P.Cos[Index];
        Im += Windowed[n] * P.Sin[Index];
        Index += Step;
        // One subtraction is enough because Step is below N: the highest bin summed is the top
        // band's centre plus one, 25 for N = 64.
        if (Index >= N)
            Index -= N;
    }
    return std::sqrt(Re * Re + Im * Im) / double(N);
}

} // namespace

double BandCentreHz(int Band)
{
    const double T = double(Band) / double(kBandCount - 1);
    return 24.0 * std::pow(750.0, T);
}

int BandBin(int Band, std::size_t N)
{
    // For N = 2048 band 0 gives 1.024, so bin 1, and band 47 gives 768; for N = 64 band 0 gives
    // 0.032, which rounds to 0 and is raised to 1.
    const double Bin = std::round(BandCentreHz(Band) * double(N) / kSampleRateHz);
    return std::max(1, int(Bin));
}

float BandTarget(int Band, int Bin, double Below, double At, double Above)
{
    const double T = double(Band) / double(kBandCount - 1);
    const double Energy = (Bin > 1 ? 0.2 * Below : 0.0) + 0.6 * At + 0.2 * Above;
    const double Level = std::log(1.0 + 128.0 * Energy) / kSpectrumLogFull;
    const double Tilt = std::clamp(0.42 + 0.84 * std::pow(T, 1.25), 0.42, 1.26);
    // The factor 3 in all saturates the bar early: it is full once Tilt * Level reaches about
    // 0.245.
    const double V = std::pow(std::clamp(Tilt * Level, 0.0, 1.0), 0.78) * 4.0 * 0.75;
    return float(std::clamp(V, 0.0, 1.0));
}

Plan MakePlan(std::size_t N)
{
    Plan P;
    P.N = N;
    P.Window.resize(N);
    P.Cos.resize(N);
    P.Sin.resize(N);
    // Spanning N - 1 makes the first and the last weight both 0.
    const double WindowSpan = N > 1 ? double(N - 1) : 1.0;
    for (std::size_t n = 0; n < N; ++n) {
        P.Window[n] = 0.5 - 0.5 * std::cos(kSpectrumTau * double(n) / WindowSpan);
        const double Angle = kSpectrumTau * double(n) / double(N);
        P.Cos[n] = std::cos(Angle);
        P.Sin[n] = std::sin(Angle);
    }
    // Centre bins only grow with the band, so the distinct bins k - 1 .. k + 1 come sorted; bin 0
    // never counts.
    for (int Band = 0; Band < kBandCount; ++Band) {
        const int Centre = BandBin(Band, N);
        for (int Bin = Centre - 1; Bin <= Centre + 1; ++Bin)
            if (Bin >= 1 && (P.Bins.empty() || P.Bins.back() < Bin))
                P.Bins.push_back(Bin);
        // The centre is always in the table, pushed now or by an earlier band, so lower_bound
        // lands exactly on it.
        P.CentreSlot[Band] = int(std::lower_bound(P.Bins.begin(), P.Bins.end(), Centre) - P.Bins.begin());
    }
    return P;
}

Targets Analyse(const float* Samples, std::size_t Count, Plan& Cache)
{
    Targets Out{};
    if (!Samples || Count < kMinSamples)
        return Out;
    const std::size_t N = std::min(Count, kMaxBlock);
    const float* Block = Samples + (Count - N);
    if (Cache.N != N)
        Cache = MakePlan(N);

    // A crafted stream can decode to NaN or infinity; one such sample would make every band NaN.
    std::vector<double> Windowed(N);
    for (std::size_t n = 0; n < N; ++n)
        Windowed[n] = std::isfinite(Block[n]) ? Cache.Window[n] * double(Block[n]) : 0.0;

    std::vector<double> Magnitudes(Cache.Bins.size());
    for (std::size_t Slot = 0; Slot < Cache.Bins.size(); ++Slot)
        Magnitudes[Slot] = SpectrumBinMagnitude(Windowed, Cache, Cache.Bins[Slot]);

    for (int Band = 0; Band < kBandCount; ++Band) {
        const std::size_t Slot = std::size_t(Cache.CentreSlot[Band]);
        const int Bin = Cache.Bins[Slot];
        // Bin k - 1 is tabled for every k above 1.
        const double Below = Slot > 0 && Cache.Bins[Slot - 1] == Bin - 1 ? Magnitudes[Slot - 1] : 0.0;
        // Slot + 1 always exists and holds Bin + 1, since MakePlan tables the upper neighbour of
        // every centre.
        Out[std::size_t(Band)] = BandTarget(Band, Bin, Below, Magnitudes[Slot], Magnitudes[Slot + 1]);
    }
    return Out;
}

bool BlockAnalysis::Update(const float* Samples, std::size_t Count, std::uint64_t Revision)
{
    if (bAnalysed && Revision == AnalysedRevision)
        return false;
    Last = Analyse(Samples, Count, Cache);
    bAnalysed = true;
    // bAnalysed is kept apart from the revision so that a first block with revision 0 is still
    // analysed.
    AnalysedRevision = Revision;
    ++Runs;
    return true;
}

} // namespace DIDuroSpectrum
