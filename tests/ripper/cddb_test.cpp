// CDDB without a server: the disc identifier against Debian's libdiscid, the commands, hello,
// URL encoding, both reply parsers, and choosing among candidates in the window.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ripper/audio_cd_ripper_service_internal.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace {

using Service = AudioCDRipperService;

// Start is counted from the beginning of the program area, without the 150-frame lead-in. A
// LengthFrames of 0 means the length is not known in frames, and Seconds is then what gives the
// disc's end; the two are not checked against each other.
CDTrackInfo Track(int Number, int Start, int LengthFrames, int Seconds)
{
    CDTrackInfo T;
    T.Number = Number;
    T.StartFrame = Start;
    T.LengthFrames = LengthFrames;
    T.DurationSeconds = Seconds;
    T.Selected = true;
    return T;
}

// Joins the fields of a match into one line, so a whole list is compared at once and a failure
// prints it readably.
std::vector<std::string> Describe(const std::vector<Service::CddbQueryMatch>& Matches)
{
    std::vector<std::string> Lines;
    for (const auto& M : Matches)
        Lines.push_back(M.Category + "|" + M.DiscID + "|" + M.DisplayTitle);
    return Lines;
}

// Titles are put in brackets so that blanks and empty titles show: a lone third title reads
// "[]|[]|[Three]". DisplayTitle is not included, so these comparisons do not cover it.
std::string Describe(const CDRipCddbEntry& E)
{
    std::string Text = E.Category + "|" + E.DiscId + "|" + E.AlbumArtist + "|" + E.AlbumTitle + "|" + E.Year + "|" + E.Genre;
    for (const std::string& Title : E.TrackTitles)
        Text += "|[" + Title + "]";
    return Text;
}

} // namespace

// Random track layouts are written one to a line, a Python script has libdiscid compute an
// identifier for each, and the two lists are compared in order.
TEST(cddb, TheDiscIdentifierAgreesWithLibdiscidOn2000Discs)
{
    // The seed is fixed and mt19937's sequence is set by the standard, so a disc number in a
    // failure names the same disc on the next run.
    std::mt19937 Random(20261217);
    tarvik_test::TempDir Dir;
    std::ostringstream Input;
    std::vector<std::string> Ours;
    for (int Disc = 0; Disc < 2000; ++Disc) {
        const int Count = 1 + static_cast<int>(Random() % 40);
        const int First = Random() % 2 == 0 ? 0 : 1 + static_cast<int>(Random() % 3000); // a pregap
        // Keeps the disc within 80 minutes, or 360000 frames. With 40 tracks and a start of 3000,
        // Room is 357000 / 40 - 300 = 8625; the longest track is then 8924 frames and the disc
        // ends by frame 359960.
        const int Room = (80 * 60 * 75 - First) / Count - 300;
        const int Spread = 1 + static_cast<int>(Random() % static_cast<unsigned>(Room));
        std::vector<CDTrackInfo> Tracks;
        int Start = First;
        for (int N = 1; N <= Count; ++N) {
            // At least 300 frames, or 4 seconds, so no track is empty.
            const int Length = 300 + static_cast<int>(Random() % static_cast<unsigned>(Spread));
            Tracks.push_back(Track(N, Start, Length, Length / 75));
            Start += Length;
        }
        int Total = 0;
        Ours.push_back(CddbDiscId(Tracks, Total));
        // The lead-in is added before dividing, so the fraction is dropped once for the whole disc
        // and not once per track.
        EXPECT_EQ(Total, (Start + 150) / 75);
        // Each line holds the track count, the lead-out and then the starts, in the order the
        // script unpacks them. libdiscid expects offsets that already include the 150 frames.
        Input << Count << " " << Start + 150;
        for (const CDTrackInfo& T : Tracks)
            Input << " " << T.StartFrame + 150;
        Input << "\n";
    }
    tarvik_test::WriteFile(Dir / "tocs.txt", Input.str());
    tarvik_test::WriteFile(Dir / "oracle.py", "import libdiscid, sys\n"
                                              "for line in open(sys.argv[1]):\n"
                                              "    n, leadout, *starts = map(int, line.split())\n"
                                              "    print(libdiscid.put(1, n, leadout, starts).freedb_id)\n");
    const std::atomic<bool> NoCancel{false};
    const CommandResult Oracle =
        RunCommand({"/usr/bin/python3", Dir / "oracle.py", Dir / "tocs.txt"}, NoCancel, CommandErrorStream::Inherited);
    ASSERT_EQ(Oracle.ExitCode, 0) << "python3-libdiscid comes with scripts/install-deps.sh";
    std::istringstream Lines(Oracle.Output);
    int Mismatches = 0;
    for (std::size_t Disc = 0; Disc < Ours.size(); ++Disc) {
        // Declared inside the loop so that it starts empty: if the script printed too few lines,
        // the missing ones count as mismatches and do not repeat the last identifier.
        std::string Theirs;
        std::getline(Lines, Theirs);
        // Every mismatch is counted but only the first five are printed, so a systematic error
        // does not flood the output.
        if (Theirs != Ours[Disc] && ++Mismatches <= 5)
            ADD_FAILURE() << "disc " << Disc << ": ours " << Ours[Disc] << ", libdiscid " << Theirs;
    }
    EXPECT_EQ(Mismatches, 0);
}

TEST(cddb, FixedIdentifiersAndQueryCommands)
{
    // CddbDiscId writes the total seconds here and CddbQueryCommand takes them as its last number,
    // so the identifier has to be computed first.
    int Total = 0;
    // The last track lasting exactly 200 s, its length in frames unknown.
    const std::vector<CDTrackInfo> Example = {Track(1, 0, 16727, 223), Track(2, 16727, 0, 200)};
    // Track starts of 2 and 225 seconds have digit sums 2 and 9, together 0b. The end is 16877
    // frames, 225 whole seconds, plus 200, which is 425; less the first 2 seconds that is 423, or
    // 01a7. The last byte is the track count.
    EXPECT_EQ(CddbDiscId(Example, Total), "0b01a702");
    EXPECT_EQ(CddbQueryCommand(Example, "0b01a702", Total), "cddb query 0b01a702 2 150 16877 425");
    EXPECT_NE(CddbUrl("h", CddbQueryCommand(Example, "0b01a702", Total), "x").find("cmd=cddb+query+0b01a702+2+150+16877+425&"),
              std::string::npos);

    // The exact lead-out: 15073 frames are 200.97 s, one second more than whole seconds give.
    const std::vector<CDTrackInfo> Exact = {Track(1, 0, 16727, 223), Track(2, 16727, 15073, 200)};
    // With the length known, the lead-out is 16727 + 15073 + 150 = 31950 frames, exactly 426
    // seconds, so the middle part becomes 424, or 01a8.
    EXPECT_EQ(CddbDiscId(Exact, Total), "0b01a802");
    EXPECT_EQ(CddbQueryCommand(Exact, "0b01a802", Total), "cddb query 0b01a802 2 150 16877 426");

    // The stand-in's twelve-track disc as the window's parser reads it.
    const std::vector<CDTrackInfo> Fixture = ParseCdparanoiaTocWith(tarvik_test::StandinTocText(), ParseCddbTimeToFrame);
    EXPECT_EQ(CddbDiscId(Fixture, Total), "970a380c");
    EXPECT_EQ(CddbQueryCommand(Fixture, "970a380c", Total),
              "cddb query 970a380c 12 150 16877 31950 45351 65563 75439 93439 110781 122782 145281 159725 176391 2618");

    EXPECT_EQ(CddbDiscId({}, Total), "");
    // The end falls at -300 + 150 = -150 frames, before the disc begins, so there is no identifier
    // and the total is reset to 0.
    EXPECT_EQ(CddbDiscId({Track(1, -300, 0, 0)}, Total), ""); // no playing time
    EXPECT_EQ(Total, 0);
    EXPECT_EQ(CddbReadCommand("rock", "970a380c"), "cddb read rock 970a380c");
}

TEST(cddb, HelloUrlEncodingAndUrl)
{
    // The split is at the first @, so later ones stay in the host. A missing or empty host becomes
    // localhost, but an empty user stays empty and leaves the leading space.
    const std::pair<std::string, std::string> Hellos[] = {
        {"user@example.org", "user example.org libcddb 1.3.2"},
        {"user", "user localhost libcddb 1.3.2"},
        {"user@", "user localhost libcddb 1.3.2"},
        {"@example.org", " example.org libcddb 1.3.2"},
        {"a@b@c", "a b@c libcddb 1.3.2"},
        {"tarvik@localhost", "tarvik localhost libcddb 1.3.2"},
    };
    for (const auto& [Identity, Hello] : Hellos)
        EXPECT_EQ(CddbHello(Identity), Hello) << Identity;

    // Encoding works byte by byte: a space becomes a plus, letters, digits and ~-._ stay, and
    // other bytes become % with two capital hex digits. The string with a zero byte needs its
    // length given, as the literal would otherwise end there.
    const std::pair<std::string, std::string> Encodings[] = {
        {"a b", "a+b"},
        {"\xC3\xA9", "%C3%A9"},
        {"~-._", "~-._"},
        {"AZaz09", "AZaz09"},
        {"/?&=+%#", "%2F%3F%26%3D%2B%25%23"},
        {std::string("\0\n\xff", 3), "%00%0A%FF"},
        {"", ""},
    };
    for (const auto& [Text, Encoded] : Encodings)
        EXPECT_EQ(UrlEncode(Text), Encoded) << Text;

    EXPECT_EQ(CddbUrl("gnudb.gnudb.org", "cddb read rock 970a380c", "tarvik localhost libcddb 1.3.2"),
              "https://gnudb.gnudb.org/~cddb/cddb.cgi?cmd=cddb+read+rock+970a380c&hello=tarvik+localhost+libcddb+1.3.2"
              "&proto=6");
    EXPECT_EQ(CddbCurlArgs("/usr/bin/curl", "https://x/"),
              (std::vector<std::string>{"/usr/bin/curl", "--fail", "--silent", "--show-error", "--max-time", "20",
                                        "https://x/"}));
    {
        // Has its own block so that the variable is unset only for the default host and then set
        // for the check after it.
        tarvik_test::ScopedEnv Unset("TARVIK_CDDB_SERVER", std::nullopt);
        EXPECT_EQ(CddbServerHost(), "gnudb.gnudb.org");
    }
    tarvik_test::ScopedEnv Local("TARVIK_CDDB_SERVER", "127.0.0.1:8443");
    EXPECT_EQ(CddbServerHost(), "127.0.0.1:8443");
}

// The status decides the shape: 200 carries its single match on the same line and ends the
// parsing, while 210 and 211 introduce a list. A lone dot is skipped and does not end that list. A
// match needs a category and an identifier, but its title may be empty, as in "blues b".
TEST(cddb, QueryReplies)
{
    const struct
    {
        const char* Name;
        std::string Reply;
        std::vector<std::string> Matches;
    } Cases[] = {
        {"an exact match ends the list", "200 rock 0b01a702 Artist / Album \r\n211 x\r\njazz 1 Other\r\n",
         {"rock|0b01a702|Artist / Album"}},
        {"an inexact list with a dot between",
         "211 Found inexact matches, list follows (until terminating `.')\r\nrock 970a380c Band / One\r\n.\r\n"
         "jazz 970a380d Band / Two\r\n.\r\n",
         {"rock|970a380c|Band / One", "jazz|970a380d|Band / Two"}},
        {"exact matches", "210 Found exact matches, list follows\nrock a A\nblues b\n.\n", {"rock|a|A", "blues|b|"}},
        {"no match", "202 No match found.\r\n", {}},
        {"an error status", "500 Command syntax error\r\n", {}},
        {"a match line without a disc identifier", "211 x\nrock\nrock   \nfolk f F\n", {"folk|f|F"}},
        {"a 200 line without words", "200 rock\r\nrock a A\r\n", {}},
        {"lines that are not matches", "_x y z\n\xC3\xBC y z\n-1 a b\n 99999999999999999999 rock a b\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Describe(Service::ParseCddbQueryResponse(Case.Reply)), Case.Matches) << Case.Name;
}

// Category and identifier come from the caller, not from the reply. Lines lose their trailing
// blanks before repeated title keys are joined, so "A very long na   " and "me / Album" give "A
// very long name"; the year is replaced instead, and 2001 wins over 1999. Blanks after the equals
// sign stay.
TEST(cddb, ReadReplies)
{
    const struct
    {
        const char* Name;
        std::string Reply;
        // "TTITLE 0" and "TTITLE0x" both count as index 0, so their values join to " blanktail",
        // and "+1" counts as 1. Keys with no number, a negative one or one above 98 are dropped,
        // and a gap before a valid index is filled with empty titles.
        std::string Entry;
        // Track titles alone make an entry usable; a category and an identifier without any title
        // do not.
        bool bUsable;
    } Cases[] = {
        {"continued disc title, trimmed lines",
         "210 rock 970a380c CD database entry follows\r\n# xmcd\r\nDTITLE=A very long na   \r\nDTITLE=me / Album\r\n"
         "DYEAR=1999\r\nDYEAR=2001\r\nDGENRE= Ambient\r\n.\r\n",
         "rock|970a380c|A very long name|Album|2001| Ambient", true},
        {"a title without artist", "DTITLE=Compilation\n", "rock|970a380c|Unknown Artist|Compilation||", true},
        {"a trailing slash is no separator", "DTITLE=Artist /\n", "rock|970a380c|Unknown Artist|Artist /||", true},
        {"no disc title, only track titles", "TTITLE2=Three\n", "rock|970a380c|||||[]|[]|[Three]", true},
        {"track keys of every shape",
         "TTITLEx=letters\nTTITLE-1=negative\nTTITLE=none\nTTITLE4000000000=huge\nTTITLE99=too far\n"
         "TTITLE+1=plus\nTTITLE 0= blank\nTTITLE0x=tail\nttitle0=case\n",
         "rock|970a380c|||||[ blanktail]|[plus]", true},
        {"a continued track title", "TTITLE0=Part one, \nTTITLE0=part two\n", "rock|970a380c|||||[Part one,part two]",
         true},
        {"other keys and non-entries",
         "DISCID=970a380c\nEXTD=x\nPLAYORDER=\nno equals sign\n9TITLE=x\n#DTITLE=x\n=value\n", "rock|970a380c||||", false},
        {"an error reply inside a good exchange", "401 rock 970a380c No such CD entry in database.\r\n",
         "rock|970a380c||||", false},
    };
    for (const auto& Case : Cases) {
        const CDRipCddbEntry Entry = Service::ParseCddbReadResponse(Case.Reply, "rock", "970a380c");
        EXPECT_EQ(Describe(Entry), Case.Entry) << Case.Name;
        EXPECT_EQ(IsUsableCddbEntry(Entry), Case.bUsable) << Case.Name;
    }
    // The last index a disc can have.
    const CDRipCddbEntry Last = Service::ParseCddbReadResponse("TTITLE98=Last\n", "c", "d");
    // Index 98 needs 99 slots, one for each track a CD can hold.
    ASSERT_EQ(Last.TrackTitles.size(), 99u);
    EXPECT_EQ(Last.TrackTitles[98], "Last");
}

// The drive is put into the window by hand, so no scan, worker or server takes part. The three
// entries have different gaps, which shows that applying one overwrites only the fields it fills
// and leaves the rest from earlier entries.
TEST(cddb, ApplyingSelectingAndCyclingCandidates)
{
    AudioCDRipperWindow Window;
    Window.Drives.push_back(std::make_unique<CDRipDriveState>());
    CDRipDriveState& State = *Window.Drives[0];
    for (int N = 1; N <= 3; ++N)
        State.Tracks.push_back(Track(N, 0, 0, 0));
    State.Tracks[0].Title = "Track 01";
    State.Tracks[1].Title = "Track 02";
    State.Tracks[2].Title = "Track 03";
    // The blanks around "One" are trimmed when applied, and the empty second title leaves "Track
    // 02" as it was.
    CDRipCddbEntry First{"rock", "a", "A0 / T0", "A0", "T0", "2001", "G0", {" One ", "", "Three"}};
    CDRipCddbEntry Second{"jazz", "b", "", "A1", "T1", "", "", {"Uno"}};
    CDRipCddbEntry Third{"misc", "c", "", "", "", "2003", "", {}};
    State.CddbEntries = {First, Second, Third};
    const auto Summary = [&] {
        return State.AlbumArtist + "|" + State.AlbumTitle + "|" + State.Year + "|" + State.Genre + "|" +
               State.Tracks[0].Title + "|" + State.Tracks[1].Title + "|" + State.Tracks[2].Title + "|" +
               std::to_string(State.SelectedCddbEntry);
    };

    // Applying needs the lock; nothing else runs here.
    AudioCDRipperWindow::ApplyCddbEntryToState(State, 0);
    EXPECT_EQ(Summary(), "A0|T0|2001|G0|One|Track 02|Three|0");
    // Valid indexes are 0 to 2; one past either end changes nothing, not even the selected index.
    AudioCDRipperWindow::ApplyCddbEntryToState(State, 3);
    AudioCDRipperWindow::ApplyCddbEntryToState(State, -1);
    EXPECT_EQ(Summary(), "A0|T0|2001|G0|One|Track 02|Three|0");

    Window.SelectCddbEntry(1); // its empty year and genre keep the earlier ones
    EXPECT_EQ(Summary(), "A1|T1|2001|G0|Uno|Track 02|Three|1");
    EXPECT_EQ(State.Log.back(), "Selected CDDB entry 2/3: A1 / T1");
    Window.SelectCddbEntry(7);
    // The only line so far is from selecting entry 1: applying directly logs nothing, and neither
    // does an index out of range.
    EXPECT_EQ(State.Log.size(), 1u);

    Window.CycleCddbEntry(); // 1 -> 2: only the year is not empty
    EXPECT_EQ(Summary(), "A1|T1|2003|G0|Uno|Track 02|Three|2");
    // The message uses the entry's own artist and title, both empty here, although the state still
    // shows A1 and T1.
    EXPECT_EQ(State.Log.back(), "Selected CDDB entry 3/3:  / ");
    Window.CycleCddbEntry(); // wraps to 0
    EXPECT_EQ(State.SelectedCddbEntry, 0);
    // With nothing selected, cycling starts at the first entry.
    State.SelectedCddbEntry = -1;
    Window.CycleCddbEntry();
    EXPECT_EQ(State.SelectedCddbEntry, 0);

    State.CddbEntries.clear();
    Window.CycleCddbEntry();
    EXPECT_EQ(State.Log.back(), "No CDDB entries are available. Scan the disc first.");
    Window.SelectedTab = 1; // the settings tab: no drive
    Window.CycleCddbEntry();
    Window.SelectCddbEntry(0);
    EXPECT_EQ(State.Log.back(), "No CDDB entries are available. Scan the disc first.");
}
