/*
 * Sums each bin directly over the newest samples, under a Hann window, and hands a band's own bin
 * and its two neighbours to BandTarget for the level. Too few samples leave the targets zero.
 */
#include "spectrum_direct.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace spectrum_test {

namespace {

constexpr double kDirectTau = 6.283185307179586;

double DirectMagnitude(const float* X, std::size_t N, int Bin)
{
    std::complex<double> Sum(0.0, 0.0);
    for (std::size_t n = 0; n < N; ++n) {
        // The weight is zero at both ends, as for N = 5: 0, 0.5, 1, 0.5, 0.
        const double Window = 0.5 - 0.5 * std::cos(kDirectTau * double(n) / double(N - 1));
        const double Angle = kDirectTau * double(Bin) * double(n) / double(N);
        Sum += Window * double(X[n]) * std::complex<double>(std::cos(Angle), -std::sin(Angle));
    }
    return std::abs(Sum) / double(N);
}

} // namespace

DIDuroSpectrum::Targets DirectSpectrumTargets(const float* Samples, std::size_t Count)
{
    DIDuroSpectrum::Targets Out{};
    if (Count < DIDuroSpectrum::kMinSamples)
        return Out;
    const std::size_t N = std::min(Count, DIDuroSpectrum::kMaxBlock);
    const float* X = Samples + (Count - N);
    for (int Band = 0; Band < DIDuroSpectrum::kBandCount; ++Band) {
        const int K = DIDuroSpectrum::BandBin(Band, N);
        // For K = 1 the lower neighbour would be bin 0, the signal's constant part, so it counts
        // as 0.
        const double Below = K > 1 ? DirectMagnitude(X, N, K - 1) : 0.0;
        Out[std::size_t(Band)] =
            DIDuroSpectrum::BandTarget(Band, K, Below, DirectMagnitude(X, N, K), DirectMagnitude(X, N, K + 1));
    }
    return Out;
}

} // namespace spectrum_test
