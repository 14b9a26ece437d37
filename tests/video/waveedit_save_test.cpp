// Saving a wave editor document: an edited file written as Ogg Vorbis and MP3 opens again
// with the edited length, the tab and its samples stay as they were, and a save stopped
// midway over the opened file leaves that file whole.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "temp_dir.h"
#include "video/glwaveedit.h"
#include "video_files.h"
#include "waveedit_access.h"

namespace {

using WaveAccess = GLWaveEditAccess;
using tarvik_test::TempDir;

class waveedit_save : public testing::Test
{
protected:
    // A 3 s stereo sine as FLAC, opened.
    void OpenTone(GLWaveEdit& E, const std::string& Path, double Seconds = 3.0)
    {
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(Seconds),
                                           "-ac", "2", "-c:a", "flac", Path}));
        E.SetExternalPeakWaveform(Path, {}, 0.0);
        ASSERT_TRUE(WaveAccess::UsesPcm(E));
    }

    TempDir Temp{"tarvik-waveedit-save"};
};

} // namespace

TEST_F(waveedit_save, EditedDocumentReopensWithItsLength)
{
    struct Case
    {
        const char* Name;
        double FrameSec; // one encoder frame
    };
    // Vorbis blocks are at most 2048 samples; an MP3 frame holds 1152.
    const Case Cases[] = {{"edited.ogg", 2048.0 / 48000}, {"edited.mp3", 1152.0 / 48000}, {"EDITED.MP3", 1152.0 / 48000}};
    GLWaveEdit E;
    OpenTone(E, Temp / "tone.flac");
    E.SetHostedSelection(0.5, 1.25);
    E.RequestCutSelection();
    // 0.75 s fewer than the decode, which lacks the resampler's last few samples.
    const double Edited = E.DurationSec;
    ASSERT_NEAR(Edited, 2.25, 0.005);
    const std::vector<float> Samples = WaveAccess::Pcm(E);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / C.Name;
        std::string Error;
        ASSERT_TRUE(E.SaveToFile(Path, 160, &Error)) << Error;
        // Nothing of the editor changed.
        EXPECT_EQ(E.SourcePath(), Temp / "tone.flac");
        EXPECT_EQ(WaveAccess::Pcm(E), Samples);
        EXPECT_EQ(WaveAccess::Documents(E).size(), 1u);

        GLWaveEdit Reopened;
        Reopened.SetExternalPeakWaveform(Path, {}, 0.0);
        ASSERT_TRUE(WaveAccess::UsesPcm(Reopened));
        EXPECT_NEAR(Reopened.DurationSec, Edited, C.FrameSec);
    }
}

TEST_F(waveedit_save, RefusedSavesWriteNothing)
{
    GLWaveEdit E;
    std::string Error;
    // A peaks-only document has nothing to save.
    E.SetExternalPeakWaveform("", {0.5f}, 4.0);
    EXPECT_FALSE(E.SaveToFile(Temp / "peaks.ogg", 160, &Error));
    EXPECT_EQ(Error, "No PCM audio data to save.");
    OpenTone(E, Temp / "tone.flac", 0.5);
    EXPECT_FALSE(E.SaveToFile(Temp / "tone.wav", 160, &Error));
    EXPECT_EQ(Error, "Unsupported save extension '.wav'. Use .ogg or .mp3.");
    EXPECT_FALSE(E.SaveToFile("", 160, &Error));
    EXPECT_EQ(Error, "Save path is empty.");
    EXPECT_EQ(tarvik_test::EntriesStartingWith(Temp.Path(), "peaks").size(), 0u);
    EXPECT_EQ(tarvik_test::EntriesStartingWith(Temp.Path(), "tone.wav").size(), 0u);
}

// The opened file saved over with its edits, the write stopped by a file-size limit: the
// original stays byte for byte, and no temporary is left beside it.
TEST_F(waveedit_save, FailedSaveOverTheOpenedFileLeavesItWhole)
{
    for (const char* Name : {"song.ogg", "song.mp3"}) {
        SCOPED_TRACE(Name);
        TempDir Dir("tarvik-waveedit-fsize");
        const std::string Path = Dir / Name, Copy = Dir / "copy.bin";
        const std::string Codec = std::string(Name).ends_with(".mp3") ? "libmp3lame" : "libvorbis";
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "anoisesrc=d=20:c=white:a=0.3:r=48000", "-ac", "2",
                                           "-c:a", Codec, "-b:a", "192k", Path}));
        tarvik_test::WriteFile(Copy, tarvik_test::ReadFile(Path));
        GLWaveEdit E;
        E.SetExternalPeakWaveform(Path, {}, 0.0);
        ASSERT_TRUE(WaveAccess::UsesPcm(E));
        std::string Error;
        ASSERT_TRUE(E.ApplyGainPercent(50.0, &Error)) << Error;

        const video_test::LimitedSave Result = video_test::SaveUnderFileSizeLimit(
            96 * 1024, [&](std::string* Message) { return E.SaveToFile(E.SourcePath(), 192, Message); });
        EXPECT_FALSE(Result.bSaved);
        EXPECT_NE(Result.Error.find("File too large"), std::string::npos) << Result.Error;
        EXPECT_TRUE(tarvik_test::SameFileContent(Path, Copy));
        EXPECT_EQ(tarvik_test::EntriesStartingWith(Dir.Path(), "").size(), 2u);
    }
}
