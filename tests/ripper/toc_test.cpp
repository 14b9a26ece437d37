// cdparanoia's table of contents: the parser (engine and window variants) and both time
// parsers, on fixture texts and on texts no drive would print.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/fake_drives.h"

namespace {

// Flattens each track into one line, so a mismatch prints as readable text. The two suffixes
// appear when a track is unselected or has an artist, so an expected line without them also checks
// that the track is selected and its artist empty.
std::vector<std::string> Describe(const std::vector<CDTrackInfo>& Tracks)
{
    std::vector<std::string> Lines;
    for (const CDTrackInfo& T : Tracks)
        Lines.push_back(std::to_string(T.Number) + " start=" + std::to_string(T.StartFrame) + " s=" +
                        std::to_string(T.DurationSeconds) + " len=" + std::to_string(T.LengthFrames) + " " + T.Title +
                        (T.Selected ? "" : " unselected") + (T.Artist.empty() ? "" : " artist"));
    return Lines;
}

// The window variant is the shared parser with the window's time parser passed in, so the two
// variants can differ just where the time parsers do.
std::vector<CDTrackInfo> Window(const std::string& Text)
{
    return ParseCdparanoiaTocWith(Text, ParseCddbTimeToFrame);
}

} // namespace

TEST(toc, TheStandinsTwelveTrackTableGivesTwelveTracks)
{
    const std::string Text = tarvik_test::StandinTocText();
    const std::vector<CDTrackInfo> Tracks = AudioCDRipperService::ParseCdparanoiaToc(Text);
    // Stops the test here on a wrong count, because the loop below indexes twelve tracks.
    ASSERT_EQ(Tracks.size(), 12u) << Text;
    const int Lengths[] = {16727, 15073, 13401, 20212, 9876, 18000, 17342, 12001, 22499, 14444, 16666, 19999};
    // Running sum of the lengths: each track must start where the one before it ends, so track 2
    // starts at 16727 and track 3 at 16727 + 15073 = 31800.
    int Start = 0;
    for (int I = 0; I < 12; ++I) {
        const CDTrackInfo& T = Tracks[static_cast<std::size_t>(I)];
        EXPECT_EQ(T.Number, I + 1);
        EXPECT_EQ(T.StartFrame, Start);
        EXPECT_EQ(T.LengthFrames, Lengths[I]);
        // Whole seconds at 75 frames each, rounded down: 16727 / 75 gives 223, and the 2 frames
        // left over are dropped.
        EXPECT_EQ(T.DurationSeconds, Lengths[I] / 75);
        EXPECT_TRUE(T.Selected);
        EXPECT_EQ(T.Title, (I < 9 ? "Track 0" : "Track ") + std::to_string(I + 1));
        Start += Lengths[I];
    }
    EXPECT_EQ(Describe(Window(Text)), Describe(Tracks));
}

// The first bracket is the length and the second the start; the frame counts printed beside them
// are not used, so "4. 123 456" gives zeros. In the worked example [00:20.20] is 20 x 75 + 20 =
// 1520 frames. With a negative length the window variant keeps s=-60 but holds len at 0.
TEST(toc, ParserEdgeCasesInBothVariants)
{
    const struct
    {
        const char* Name;
        // A std::string rather than a C string, so that the last case can pass its 21 bytes with
        // the NULs among them.
        std::string Text;
        std::vector<std::string> Engine;
        // Because empty stands for "same as Engine", a case where the window alone finds no tracks
        // cannot be written here.
        std::vector<std::string> Window; // empty: as the engine
    } Cases[] = {
        {"the worked example",
         "  1.    750 [00:10.00]        0 [00:00.00]    no   no  2\n  2.    1520 [00:20.20]    750 [00:10.00]    no   no  2\n",
         {"1 start=0 s=10 len=750 Track 01", "2 start=750 s=20 len=1520 Track 02"},
         {}},
        {"out of order, a duplicate kept once (the first)",
         "2. [00:02.00] [00:01.00]\n3. [00:03.00] [00:03.00]\n1. [00:01.00] [00:00.00]\n3. [00:09.00] [00:09.00]\n",
         {"1 start=0 s=1 len=75 Track 01", "2 start=75 s=2 len=150 Track 02", "3 start=225 s=3 len=225 Track 03"},
         {}},
        {"numbers outside 1..99 and lines not starting with a digit",
         "0. [00:01.00] [00:00.00]\n100. [00:01.00] [00:00.00]\nTOTAL 16727 [03:43.02]\n=====\ntrack length\n"
         "-1. [00:01.00] [00:00.00]\n99999999999. [00:01.00] [00:00.00]\n99. [00:01.00] [00:00.00]\n",
         {"99 start=0 s=1 len=75 Track 99"},
         {}},
        {"no brackets, one bracket, an empty first bracket",
         "4. 123 456\n5. [00:10.00]\n6. [] 0 [00:02.00]\n7. [00:10.00 0 [00:02.00\n8",
         {"4 start=0 s=0 len=0 Track 04", "5 start=0 s=10 len=750 Track 05", "6 start=150 s=0 len=0 Track 06",
          "7 start=0 s=0 len=0 Track 07", "8 start=0 s=0 len=0 Track 08"},
         {}},
        {"a bracket that closes before it opens", "9. ] [00:01.00] [00:02.00] x\n",
         {"9 start=150 s=1 len=75 Track 09"},
         {}},
        {"CRLF line ends and blanks", "\t 10.   750 [00:10.00]   0 [00:00.00]  no no 2\r\n",
         {"10 start=0 s=10 len=750 Track 10"},
         {}},
        {"frames after a colon", "11. [00:10:05] [00:00:05]\n",
         {"11 start=5 s=10 len=755 Track 11"},
         {"11 start=0 s=10 len=750 Track 11"}},
        {"a negative length", "12. [-1:00.00] [-0:10.00]\n",
         {"12 start=750 s=0 len=0 Track 12"},
         {"12 start=750 s=-60 len=0 Track 12"}},
        {"times outside int", "13. [30000000:00.00] [99999999999:00.00]\n",
         {"13 start=0 s=0 len=0 Track 13"},
         {}},
        {"a length of 15073 frames", "3.    15073 [03:20.73]    16727 [03:43.02]    no   no  2\n",
         {"3 start=16727 s=200 len=15073 Track 03"},
         {}},
        {"nothing", "", {}, {}},
        {"bytes of any kind", std::string("5.\0[\xff]\x80[00:01.00]\n\0\0\n", 21), {"5 start=75 s=0 len=0 Track 05"}, {}},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(Describe(AudioCDRipperService::ParseCdparanoiaToc(Case.Text)), Case.Engine) << Case.Name;
        EXPECT_EQ(Describe(Window(Case.Text)), Case.Window.empty() ? Case.Engine : Case.Window) << Case.Name;
    }
}

// Both parsers return 0 for a text they refuse, the same value as for a true zero time. The limit
// applies to the sum as well as to its parts: 2147483647 frames alone still fit an int, but one
// second more (75 frames) makes the result 0.
TEST(toc, TimeTextsInBothParsers)
{
    const struct
    {
        std::string Text;
        // Takes frames after a dot or a colon and allows blanks around the numbers: " 1 : 2 . 3"
        // is 4500 + 150 + 3 = 4653. Negative minutes give 0.
        int Engine;
        // Takes frames after a dot but not after a colon, so "00:10:05" stays at 750. Negative
        // minutes are kept: -1 x 60 x 75 = -4500.
        int Window;
    } Cases[] = {
        {"00:10.05", 755, 755},
        {"00:10", 750, 750},
        {"00:10:05", 755, 750},
        {"00-10.05", 0, 0},
        {"-1:00.00", 0, -4500},
        {"1:75.00", 10125, 10125}, // seconds have no upper limit: (60 + 75) x 75
        {"03:43.02", 16727, 16727},
        {"03:43", 16725, 16725},
        {"3", 0, 0},
        {"", 0, 0},
        {"00:10.", 750, 750},
        {"00:10x5", 0, 750},
        {"00:10 abc", 750, 750},
        {" 1 : 2 . 3", 4653, 0},
        {"+1:+2.+3", 4653, 4653},
        {"30000000:00.00", 0, 0},
        {"28633:00.00", 128848500, 128848500},
        {"99999999999:00.00", 0, 0},
        {"0:0.99999999999", 0, 0},
        {"0:0.2147483647", 2147483647, 2147483647},
        {"0:1.2147483647", 0, 0},
        {"-28633:00.00", 0, -128848500},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(ParseTimeToFrames(Case.Text), Case.Engine) << Case.Text;
        EXPECT_EQ(ParseCddbTimeToFrame(Case.Text), Case.Window) << Case.Text;
    }
}
