// The deck player's signal chain: the ten peaking bands against their definition and
// against ffmpeg's equalizer filter, the ±4 hold, the pan law and the spectrum tail.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_files.h"
#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "temp_dir.h"

namespace da = DIDuroAudio;

namespace {

std::vector<float> Noise(std::size_t Count, float Amplitude, unsigned Seed = 7)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> Uniform(-Amplitude, Amplitude);
    std::vector<float> Samples(Count);
    for (float& Sample : Samples)
        Sample = Uniform(Random);
    return Samples;
}

// |H(e^jw)| of the configured biquad at Hz.
double Magnitude(const da::PeakingBiquad& F, double Hz, int SampleRate)
{
    const std::complex<double> Z1 = std::polar(1.0, -2 * M_PI * Hz / SampleRate);
    const std::complex<double> Z2 = Z1 * Z1;
    return std::abs((F.B0 + F.B1 * Z1 + F.B2 * Z2) / (1.0 + F.A1 * Z1 + F.A2 * Z2));
}

// Steady-state gain of a sine at Hz through the filter (one channel), as a ratio of RMS.
double MeasuredGain(da::PeakingBiquad F, double Hz, int SampleRate)
{
    const int Settle = SampleRate, Measure = SampleRate;
    double In2 = 0, Out2 = 0;
    for (int N = 0; N < Settle + Measure; ++N) {
        const float In = static_cast<float>(0.1 * std::sin(2 * M_PI * Hz * N / SampleRate));
        const float Out = F.Process(In, 0);
        if (N >= Settle) {
            In2 += static_cast<double>(In) * In;
            Out2 += static_cast<double>(Out) * Out;
        }
    }
    return std::sqrt(Out2 / In2);
}

} // namespace

TEST(chain_equalizer, FlatBandsPassSamplesExactly)
{
    const std::vector<float> Input = Noise(4800 * 2, 0.8f);
    // A band at 0 dB leaves every sample as it was, bit for bit.
    da::PeakingBiquad Flat;
    Flat.Configure(48000, 1000, 0);
    for (std::size_t Index = 0; Index < Input.size(); ++Index)
        ASSERT_EQ(Flat.Process(Input[Index], static_cast<int>(Index % 2)), Input[Index]) << Index;

    // All gains within ±0.01 dB: the bank does not run.
    da::EqualizerBank Bank;
    std::vector<float> Samples = Input;
    EXPECT_FALSE(Bank.Process(Samples.data(), 4800, 2, 48000, {0.01, -0.01, 0.005, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Samples, Input);
    EXPECT_FALSE(Bank.bConfigured);

    // Through the player: switched off, or flat, the block is unchanged.
    DIDuroAudioPlayer Player;
    Player.SetEqualizerBands(false, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6});
    DIDuroAudioPlayerInternals::ApplyEqualizer(Player, Samples.data(), 4800, 2, 48000);
    EXPECT_EQ(Samples, Input);
    Player.SetEqualizerBands(true, {});
    DIDuroAudioPlayerInternals::ApplyEqualizer(Player, Samples.data(), 4800, 2, 48000);
    EXPECT_EQ(Samples, Input);
    Player.SetEqualizerBandGain(5, 6);
    DIDuroAudioPlayerInternals::ApplyEqualizer(Player, Samples.data(), 4800, 2, 48000);
    EXPECT_NE(Samples, Input);
}

TEST(chain_equalizer, CentreGainIsTheBandGain)
{
    struct Case
    {
        int SampleRate;
        double CentreHz;
        double GainDb;
    };
    const Case Cases[] = {
        {48000, 31, 6}, {48000, 1000, -12}, {48000, 16000, 18}, {44100, 250, 3}, {96000, 8000, -18},
        {8000, 2000, 9}, {32000, 16000, 6}, {22050, 16000, -6},
    };
    for (const Case& C : Cases) {
        da::PeakingBiquad Filter;
        Filter.Configure(C.SampleRate, C.CentreHz, C.GainDb);
        const double Centre = da::PeakingBiquad::CentreFor(C.SampleRate, C.CentreHz);
        const double Expected = std::pow(10.0, C.GainDb / 20);
        EXPECT_NEAR(Magnitude(Filter, Centre, C.SampleRate), Expected, Expected * 1e-9)
            << C.SampleRate << " Hz, band " << C.CentreHz;
        // Far from the centre the band does nothing.
        if (C.CentreHz >= 1000) {
            EXPECT_NEAR(Magnitude(Filter, 20, C.SampleRate), 1.0, 0.02) << C.CentreHz;
        }
        // Filtering a sine at the centre shows the same gain.
        if (C.CentreHz >= 250) {
            EXPECT_NEAR(MeasuredGain(Filter, Centre, C.SampleRate), Expected, Expected * 0.01) << C.CentreHz;
        }
    }
}

TEST(chain_equalizer, TopBandStaysBelowNyquist)
{
    struct Case
    {
        int SampleRate;
        double CentreHz;
        double Expected;
    };
    const Case Cases[] = {
        {32000, 16000, 15040}, {22050, 16000, 10363.5}, {44100, 16000, 16000}, {48000, 16000, 16000},
        {48000, 0.5, 1}, {1, 31, 0.94},
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(da::PeakingBiquad::CentreFor(C.SampleRate, C.CentreHz), C.Expected) << C.SampleRate;
    // The band's peak is where the rule puts it.
    da::PeakingBiquad Filter;
    Filter.Configure(32000, 16000, 12);
    EXPECT_NEAR(Magnitude(Filter, 15040, 32000), std::pow(10.0, 12.0 / 20), 1e-9);
    EXPECT_GT(Magnitude(Filter, 15040, 32000), Magnitude(Filter, 14000, 32000));
}

TEST(chain_equalizer, SamplesBeyondFourAreHeldAfterEachBand)
{
    da::PeakingBiquad Boost;
    Boost.Configure(48000, 1000, 18); // x7.9 at the centre
    float Peak = 0;
    int Held = 0;
    for (int N = 0; N < 48000; ++N) {
        const float Out = Boost.Process(static_cast<float>(0.9 * std::sin(2 * M_PI * 1000 * N / 48000.0)), 0);
        Peak = std::max(Peak, std::fabs(Out));
        Held += std::fabs(Out) == 4.0f;
    }
    EXPECT_EQ(Peak, 4.0f);
    EXPECT_GT(Held, 100);

    // In the bank the second boosted band receives the held value, so the chain's output is
    // within ±4 too.
    da::EqualizerBank Bank;
    std::vector<float> Samples(48000);
    for (int N = 0; N < 48000; ++N)
        Samples[N] = static_cast<float>(0.9 * std::sin(2 * M_PI * 1000 * N / 48000.0));
    ASSERT_TRUE(Bank.Process(Samples.data(), 48000, 1, 48000, {0, 0, 0, 0, 0, 18, 18, 0, 0, 0}));
    EXPECT_LE(*std::max_element(Samples.begin(), Samples.end()), 4.0f);
    EXPECT_GE(*std::min_element(Samples.begin(), Samples.end()), -4.0f);
}

TEST(chain_equalizer, StateCarriesAcrossBlocksAndResetsOnChange)
{
    const std::vector<float> Input = Noise(9600 * 2, 0.3f);
    const std::array<double, 10> Gains = {3, -3, 6, 0, -6, 2, 0, 4, -2, 1};
    // One block, or two halves: the same samples.
    da::EqualizerBank Whole, Halves;
    std::vector<float> A = Input, B = Input;
    Whole.Process(A.data(), 9600, 2, 48000, Gains);
    Halves.Process(B.data(), 4800, 2, 48000, Gains);
    Halves.Process(B.data() + 9600, 4800, 2, 48000, Gains);
    EXPECT_EQ(A, B);
    // A changed gain recomputes the bank and clears its state: the second half then equals a
    // fresh bank's output.
    std::array<double, 10> Other = Gains;
    Other[0] = 5;
    da::EqualizerBank Fresh;
    std::vector<float> C(Input.begin() + 9600, Input.end()), D = C;
    Halves.Process(C.data(), 4800, 2, 48000, Other);
    Fresh.Process(D.data(), 4800, 2, 48000, Other);
    EXPECT_EQ(C, D);
}

TEST(chain_equalizer, TenBandsMatchFfmpegEqualizerChain)
{
    tarvik_test::TempDir Temp("tarvik-chain");
    const std::string NoiseFile = Temp / "noise.f32", Filtered = Temp / "filtered.f32";
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "anoisesrc=d=2:c=white:a=0.2:r=48000:seed=11", "-ac", "2",
                                      "-f", "f32le", NoiseFile}));
    const std::array<double, 10> Gains = {6, -4, 3, -8, 2, 5, -3, 7, -6, 4};
    std::string Chain;
    for (std::size_t Band = 0; Band < 10; ++Band) {
        char Filter[128];
        std::snprintf(Filter, sizeof(Filter), "%sequalizer=f=%g:t=q:w=1.15:g=%g:precision=f64", Band ? "," : "",
                      da::kEqualizerFrequenciesHz[Band], Gains[Band]);
        Chain += Filter;
    }
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "f32le", "-ar", "48000", "-ac", "2", "-i", NoiseFile, "-af", Chain, "-f",
                                      "f32le", "-ar", "48000", "-ac", "2", Filtered}));
    auto Read = [](const std::string& Path) {
        const std::string Bytes = tarvik_test::ReadFile(Path);
        std::vector<float> Samples(Bytes.size() / sizeof(float));
        std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(float));
        return Samples;
    };
    std::vector<float> Ours = Read(NoiseFile);
    const std::vector<float> Theirs = Read(Filtered);
    ASSERT_EQ(Ours.size(), 96000u * 2);
    ASSERT_EQ(Theirs.size(), Ours.size());
    // In blocks, as a worker runs it.
    da::EqualizerBank Bank;
    for (std::size_t Frame = 0; Frame < 96000; Frame += 1024)
        Bank.Process(Ours.data() + Frame * 2, static_cast<int>(std::min<std::size_t>(1024, 96000 - Frame)), 2, 48000,
                     Gains);
    // Both are the same RBJ filters in double; ours rounds to float between bands. Stated
    // tolerance: 1e-5 absolute on samples of up to about 1.
    double Worst = 0, Energy = 0;
    for (std::size_t Index = 0; Index < Ours.size(); ++Index) {
        Worst = std::max(Worst, static_cast<double>(std::fabs(Ours[Index] - Theirs[Index])));
        Energy += static_cast<double>(Theirs[Index]) * Theirs[Index];
    }
    EXPECT_LT(Worst, 1e-5);
    EXPECT_GT(Energy / Ours.size(), 0.001); // the comparison is not between silences
}

TEST(chain_pan, GainAndPanTable)
{
    struct Case
    {
        double MetadataGain, Volume, Pan;
        float Left, Right, Other;
    };
    const float Root2 = static_cast<float>(std::sqrt(2.0));
    const Case Cases[] = {
        {1, 1, 0, 1, 1, 1},
        {1, 1, -1, Root2, 0, 1},
        {1, 1, 1, 0, Root2, 1},
        {1, 1, -3, Root2, 0, 1},  // clamped
        {1, 0.5, 0, 0.5f, 0.5f, 0.5f},
        {10, 1.5, 0, 6, 6, 6},    // metadata gain held at 4, the product is not clamped
        {-2, 1, 0, 0, 0, 0},
        {0.5, 1, 0.5, static_cast<float>(0.5 * std::cos(0.375 * M_PI) * std::sqrt(2.0)),
         static_cast<float>(0.5 * std::sin(0.375 * M_PI) * std::sqrt(2.0)), 0.5f},
    };
    for (const Case& C : Cases) {
        const da::PanGains G = da::GainAndPanFactors(C.MetadataGain, C.Volume, C.Pan);
        EXPECT_NEAR(G.Left, C.Left, 1e-6) << C.MetadataGain << " " << C.Volume << " " << C.Pan;
        EXPECT_NEAR(G.Right, C.Right, 1e-6) << C.MetadataGain << " " << C.Volume << " " << C.Pan;
        EXPECT_FLOAT_EQ(G.Other, C.Other);
    }

    DIDuroAudioPlayer Player;
    // Volume 1, centre: stereo unchanged, bit for bit.
    const std::vector<float> Input = Noise(2000, 0.9f);
    std::vector<float> Samples = Input;
    DIDuroAudioPlayerInternals::ApplyGainAndPan(Player, Samples.data(), 1000, 2, 1.0);
    EXPECT_EQ(Samples, Input);
    // Hard left: left x sqrt(2), right silent; a third channel gets the plain gain; mono
    // ignores the pan.
    Player.SetPan(-1);
    Player.SetVolume(0.5);
    std::vector<float> Three = {0.5f, 0.5f, 0.5f, -0.25f, 0.25f, 1.0f};
    DIDuroAudioPlayerInternals::ApplyGainAndPan(Player, Three.data(), 2, 3, 1.0);
    EXPECT_NEAR(Three[0], 0.5 * 0.5 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(Three[1], 0.0, 1e-7);
    EXPECT_FLOAT_EQ(Three[2], 0.25f);
    EXPECT_NEAR(Three[3], -0.25 * 0.5 * std::sqrt(2.0), 1e-6);
    EXPECT_FLOAT_EQ(Three[5], 0.5f);
    std::vector<float> Mono = {0.8f, -0.4f};
    DIDuroAudioPlayerInternals::ApplyGainAndPan(Player, Mono.data(), 2, 1, 2.0);
    EXPECT_FLOAT_EQ(Mono[0], 0.8f);
    EXPECT_FLOAT_EQ(Mono[1], -0.4f);
}

TEST(chain_spectrum, KeepsTheMonoTailOfTheLatestBlock)
{
    DIDuroAudioPlayer Player;
    EXPECT_TRUE(Player.CopySpectrumSamples().empty());
    // 5,000 stereo frames: frame i is (i, -i/2) / 10000; frame 100 is (0.5, -0.5).
    std::vector<float> Block(5000 * 2);
    for (int Frame = 0; Frame < 5000; ++Frame) {
        Block[Frame * 2] = Frame / 10000.0f;
        Block[Frame * 2 + 1] = -Frame / 20000.0f;
    }
    DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, Block.data(), 5000, 2);
    const std::vector<float> Tail = Player.CopySpectrumSamples();
    ASSERT_EQ(Tail.size(), 2048u);
    for (int Index = 0; Index < 2048; ++Index) {
        const int Frame = 5000 - 2048 + Index;
        ASSERT_FLOAT_EQ(Tail[Index], (Block[Frame * 2] + Block[Frame * 2 + 1]) / 2) << Index;
    }
    // (0.5, -0.5) contributes 0; a short block replaces, never accumulates.
    const float Opposite[] = {0.5f, -0.5f, 0.2f, 0.4f};
    DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, Opposite, 2, 2);
    EXPECT_EQ(Player.CopySpectrumSamples(), (std::vector<float>{0.0f, 0.3f}));
    // Nothing to capture leaves the last tail.
    DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, Opposite, 0, 2);
    DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, nullptr, 2, 2);
    EXPECT_EQ(Player.CopySpectrumSamples().size(), 2u);
}
