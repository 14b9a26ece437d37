// The ring tones' samples, without a device: lengths, hold times, fades, peak and silences.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "deck/ring_sound.h"

namespace {

struct Segment
{
    int DurationMs;
    bool Tone;
};

struct Case
{
    RingTone Tone;
    std::vector<Segment> Pattern;
    std::size_t Frames;
    std::uint64_t HoldMs;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> All = {
        {RingTone::TransferComplete, {{400, true}, {200, false}, {400, true}, {1000, false}}, 88200, 2120},
        {RingTone::Reminder,
         {{400, true}, {200, false}, {400, true}, {2000, false}, {400, true}, {200, false}, {400, true}},
         176400,
         4120},
    };
    return All;
}

double ExpectedToneSample(std::size_t J, std::size_t Length, double Rate)
{
    const double Fade = 1058.0;
    const double Envelope = std::min(J / Fade, 1.0) * std::min((Length - J) / Fade, 1.0);
    const double Time = J / Rate;
    return Envelope * 0.18 *
           (std::sin(2 * std::numbers::pi * 440 * Time) + std::sin(2 * std::numbers::pi * 480 * Time));
}

} // namespace

TEST(synthesis, LengthsAndHoldTimesAt44100)
{
    for (const Case& C : Cases()) {
        const std::vector<float> Samples = SynthesizeRingTone(C.Tone, 44100);
        EXPECT_EQ(Samples.size(), C.Frames);
        EXPECT_EQ(RingToneHoldMilliseconds(Samples.size(), 44100), C.HoldMs);
    }
    // Rounded up to whole milliseconds before the drain time.
    EXPECT_EQ(RingToneHoldMilliseconds(1, 44100), 121u);
    EXPECT_EQ(RingToneHoldMilliseconds(0, 44100), 120u);
    // Other rates scale the counts; a rate below 1 counts as 1.
    EXPECT_EQ(SynthesizeRingTone(RingTone::TransferComplete, 8000).size(), 16000u);
    // At 1 Hz only the 1000 ms pause makes a whole sample, a silent one.
    EXPECT_EQ(SynthesizeRingTone(RingTone::TransferComplete, 0), std::vector<float>{0.0f});
}

TEST(synthesis, RingsFadeAtBothEndsAndSilencesAreExactZeros)
{
    for (const Case& C : Cases()) {
        const std::vector<float> Samples = SynthesizeRingTone(C.Tone, 44100);
        ASSERT_EQ(Samples.size(), C.Frames);
        std::size_t Start = 0;
        for (const Segment& S : C.Pattern) {
            const std::size_t Length = 44100u * S.DurationMs / 1000;
            if (!S.Tone) {
                for (std::size_t J = 0; J < Length; ++J)
                    ASSERT_EQ(Samples[Start + J], 0.0f) << "silence at " << Start + J;
            } else {
                float Peak = 0;
                for (std::size_t J = 0; J < Length; ++J) {
                    Peak = std::max(Peak, std::fabs(Samples[Start + J]));
                    ASSERT_NEAR(Samples[Start + J], ExpectedToneSample(J, Length, 44100.0), 1e-6)
                        << "tone sample " << J << " of the segment at " << Start;
                }
                EXPECT_EQ(Samples[Start], 0.0f); // fade factor 0
                // Fade factor 1/1058 on the last sample: near silence.
                EXPECT_LE(std::fabs(Samples[Start + Length - 1]), 0.36 / 1058 + 1e-7);
                EXPECT_LE(Peak, 0.36f);
                EXPECT_GT(Peak, 0.34f); // the two sines meet near their crests
            }
            Start += Length;
        }
        EXPECT_EQ(Start, Samples.size());
    }
}
