#pragma once
// The spectrum analyser's analysis as a pure function over a sample block: 48 bands spaced
// logarithmically from 24 Hz to 18 kHz, each the Hann-windowed DFT magnitude of its bin and
// its two neighbours (0.2 / 0.6 / 0.2), on a log level scale with a treble tilt, in 0..1.
// Samples are mono and taken to be at 48 kHz; only the last 2048 count, fewer than 64 give
// all zeros, and a sample that is not finite counts as 0.
//
// Cost: the window and the twiddle factors are tabled once per block length (a plan) and
// every distinct bin is summed once (neighbouring low bands share bins), so an analysis is
// about 120 dot products of the block instead of 144 sums with a sine and cosine per sample.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DIDuroSpectrum {

inline constexpr int kBandCount = 48;
inline constexpr std::size_t kMinSamples = 64;
inline constexpr std::size_t kMaxBlock = 2048;
inline constexpr double kSampleRateHz = 48000.0;

using Targets = std::array<float, kBandCount>;

// 24 x 750^(b/47) Hz.
double BandCentreHz(int Band);
// The band's centre bin in a block of N samples: rounded half away from zero, at least 1.
int BandBin(int Band, std::size_t N);
// The band's bar value from its three bin magnitudes (Below is ignored for bin 1).
float BandTarget(int Band, int Bin, double Below, double At, double Above);

// What one block length needs: the Hann window, one period of cosines and sines, and the
// distinct bins with, per band, the index of its centre bin among them.
struct Plan
{
    std::size_t N = 0;
    std::vector<double> Window;
    std::vector<double> Cos, Sin;
    std::vector<int> Bins;
    std::array<int, kBandCount> CentreSlot{};
};

// The plan for blocks of N samples (N at least kMinSamples).
Plan MakePlan(std::size_t N);

// The 48 targets of the last min(Count, 2048) samples. Plan is rebuilt when its length
// differs from the block's, so a caller keeping one pays for the tables once.
Targets Analyse(const float* Samples, std::size_t Count, Plan& Cache);

// The analyser's memory of its last analysis: a block whose revision was analysed last gives
// the same targets again without a second analysis.
struct BlockAnalysis
{
    // Analyses the block unless Revision is the last one analysed; true when it ran.
    bool Update(const float* Samples, std::size_t Count, std::uint64_t Revision);

    Plan Cache;
    Targets Last{};
    bool bAnalysed = false;
    std::uint64_t AnalysedRevision = 0;
    // Analyses run, for the tests.
    std::uint64_t Runs = 0;
};

} // namespace DIDuroSpectrum
