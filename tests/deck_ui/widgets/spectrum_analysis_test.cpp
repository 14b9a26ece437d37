// The analyser's analysis as a pure function: a tone's band and its neighbours, the block
// limits (fewer than 64, more than 2048), the lowest band's bin, agreement of the tabled form
// with the direct sums on tones, noise and odd block lengths, non-finite samples, and the
// memory that keeps an unchanged block from being analysed twice.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_ui/diduro_spectrum_analyzer_internal.h"
#include "spectrum_direct.h"

namespace {

namespace Spectrum = DIDuroSpectrum;

std::vector<float> Tone(double Hz, double Amplitude, std::size_t Count, double PhaseRad = 0.0)
{
    std::vector<float> Out(Count);
    for (std::size_t n = 0; n < Count; ++n)
        Out[n] = float(Amplitude * std::sin(6.283185307179586 * Hz * double(n) / 48000.0 + PhaseRad));
    return Out;
}

std::vector<float> Noise(std::size_t Count, unsigned Seed, float Amplitude)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> Uniform(-Amplitude, Amplitude);
    std::vector<float> Out(Count);
    for (float& S : Out)
        S = Uniform(Random);
    return Out;
}

Spectrum::Targets Fast(const std::vector<float>& Samples)
{
    Spectrum::Plan Cache;
    return Spectrum::Analyse(Samples.data(), Samples.size(), Cache);
}

TEST(spectrum_analysis, ToneLiftsItsBandAndNotItsNeighbours)
{
    // 937.5 Hz is exactly bin 40 of 2048 samples, the centre bin of band 26 (934.7 Hz).
    EXPECT_NEAR(Spectrum::BandCentreHz(26), 934.7, 0.05);
    EXPECT_EQ(Spectrum::BandBin(26, 2048), 40);
    const Spectrum::Targets T = Fast(Tone(937.5, 0.1, 2048));
    EXPECT_NEAR(T[26], 0.9026, 1e-4);
    EXPECT_LT(T[25], 0.001f);
    EXPECT_LT(T[27], 0.001f);
}

TEST(spectrum_analysis, BandEndsAndBins)
{
    EXPECT_NEAR(Spectrum::BandCentreHz(0), 24.0, 1e-9);
    EXPECT_NEAR(Spectrum::BandCentreHz(47), 18000.0, 1e-6);
    // The lowest band's bin never drops below 1, however short the block.
    for (const std::size_t N : {std::size_t(64), std::size_t(700), std::size_t(2048)})
        EXPECT_EQ(Spectrum::BandBin(0, N), 1) << N;
    // 18 kHz in 2048 samples: 768 exactly; halves round away from zero.
    EXPECT_EQ(Spectrum::BandBin(47, 2048), 768);
    // The plan holds bin 1 and never bin 0.
    const Spectrum::Plan P = Spectrum::MakePlan(2048);
    ASSERT_FALSE(P.Bins.empty());
    EXPECT_EQ(P.Bins.front(), 1);
}

TEST(spectrum_analysis, ShortBlocksGiveZeros)
{
    for (const std::size_t Count : {std::size_t(0), std::size_t(1), std::size_t(63)}) {
        const Spectrum::Targets T = Fast(Tone(1000.0, 1.0, Count));
        for (int b = 0; b < Spectrum::kBandCount; ++b)
            EXPECT_EQ(T[std::size_t(b)], 0.0f) << Count << " samples, band " << b;
    }
    // From 64 samples on a loud tone shows.
    const Spectrum::Targets T = Fast(Tone(1000.0, 1.0, 64));
    EXPECT_GT(*std::max_element(T.begin(), T.end()), 0.5f);
}

TEST(spectrum_analysis, LongBlocksCountOnlyTheirLast2048)
{
    std::vector<float> Long = Noise(5000, 3, 0.5f);
    // A loud tone early on must not show: it lies before the last 2048.
    for (std::size_t n = 0; n < 2952; ++n)
        Long[n] += float(0.9 * std::sin(0.3 * double(n)));
    const std::vector<float> Tail(Long.end() - 2048, Long.end());
    const Spectrum::Targets A = Fast(Long), B = Fast(Tail);
    for (int b = 0; b < Spectrum::kBandCount; ++b)
        EXPECT_EQ(A[std::size_t(b)], B[std::size_t(b)]) << "band " << b;
}

TEST(spectrum_analysis, TabledFormEqualsTheDirectSums)
{
    struct Case
    {
        std::string Name;
        std::vector<float> Samples;
    };
    std::vector<float> TwoTones = Tone(220.0, 0.4, 2048, 0.3);
    const std::vector<float> High = Tone(12345.0, 0.3, 2048, 1.1);
    for (std::size_t n = 0; n < TwoTones.size(); ++n)
        TwoTones[n] += High[n];
    std::vector<float> Chirp(700);
    for (std::size_t n = 0; n < Chirp.size(); ++n) {
        const double T = double(n) / 48000.0;
        Chirp[n] = float(0.6 * std::sin(6.283185307179586 * (100.0 * T + 0.5 * 9e5 * T * T)));
    }
    const std::vector<Case> Cases = {
        {"1 kHz tone", Tone(1000.0, 1.0, 2048)},
        {"quiet 937.5 Hz tone", Tone(937.5, 0.1, 2048)},
        {"two tones", TwoTones},
        {"white noise", Noise(2048, 11, 1.0f)},
        {"700-sample chirp", Chirp},
        {"64 samples of noise", Noise(64, 5, 0.8f)},
        {"3001 samples of noise", Noise(3001, 7, 0.2f)},
        {"silence", std::vector<float>(2048, 0.0f)},
    };
    // One plan over blocks of changing length: a stale table would show here.
    Spectrum::Plan Shared;
    for (const Case& C : Cases) {
        const Spectrum::Targets Direct = spectrum_test::DirectSpectrumTargets(C.Samples.data(), C.Samples.size());
        const Spectrum::Targets Tabled = Spectrum::Analyse(C.Samples.data(), C.Samples.size(), Shared);
        for (int b = 0; b < Spectrum::kBandCount; ++b) {
            EXPECT_NEAR(Tabled[std::size_t(b)], Direct[std::size_t(b)], 1e-6) << C.Name << ", band " << b;
            EXPECT_GE(Tabled[std::size_t(b)], 0.0f);
            EXPECT_LE(Tabled[std::size_t(b)], 1.0f);
        }
    }
}

TEST(spectrum_analysis, NonFiniteSamplesCountAsZero)
{
    const float Inf = std::numeric_limits<float>::infinity();
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* Name;
        std::size_t Count;
        std::vector<std::size_t> At;
        float Value;
    };
    const Case Cases[] = {
        {"one NaN", 2048, {100}, NaN},
        {"+inf and -inf", 2048, {5, 2047}, Inf},
        {"NaN in a short block", 300, {0, 150, 299}, NaN},
        {"every sample NaN", 128, {}, NaN},
    };
    for (const Case& C : Cases) {
        std::vector<float> Clean = Tone(1000.0, 0.5, C.Count);
        std::vector<float> Bad = Clean;
        std::vector<std::size_t> At = C.At;
        if (At.empty())
            for (std::size_t n = 0; n < C.Count; ++n)
                At.push_back(n);
        for (std::size_t i = 0; i < At.size(); ++i) {
            Bad[At[i]] = (i % 2 && C.Value == Inf) ? -Inf : C.Value;
            Clean[At[i]] = 0.0f;
        }
        const Spectrum::Targets Got = Fast(Bad), Want = Fast(Clean);
        for (int b = 0; b < Spectrum::kBandCount; ++b) {
            EXPECT_TRUE(std::isfinite(Got[std::size_t(b)])) << C.Name << ", band " << b;
            EXPECT_EQ(Got[std::size_t(b)], Want[std::size_t(b)]) << C.Name << ", band " << b;
        }
    }
}

TEST(spectrum_analysis, UnchangedBlockIsNotAnalysedTwice)
{
    const std::vector<float> A = Tone(1000.0, 0.5, 2048), B = Tone(440.0, 0.5, 2048);
    Spectrum::BlockAnalysis Memory;
    EXPECT_TRUE(Memory.Update(A.data(), A.size(), 1));
    const Spectrum::Targets First = Memory.Last;
    // The same revision again: no second analysis, the same targets.
    EXPECT_FALSE(Memory.Update(A.data(), A.size(), 1));
    EXPECT_EQ(Memory.Runs, 1u);
    EXPECT_EQ(Memory.Last, First);
    // A new revision is analysed.
    EXPECT_TRUE(Memory.Update(B.data(), B.size(), 2));
    EXPECT_EQ(Memory.Runs, 2u);
    EXPECT_EQ(Memory.Last, Fast(B));
    // Revision 0 is analysed the first time too (a fresh analyser's empty block).
    Spectrum::BlockAnalysis Fresh;
    EXPECT_TRUE(Fresh.Update(nullptr, 0, 0));
    EXPECT_EQ(Fresh.Runs, 1u);
}

} // namespace
