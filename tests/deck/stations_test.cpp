// The radio station file: defaults, the lenient reader, the pretty writer, and the rule that
// a list which failed to load never silently replaces the file it came from.
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "deck/diduro_radio.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// The order counts: whole name lists are compared element by element, the genres in the next test
// run parallel to this list, and the first entry is the one expected to be a favourite.
const std::vector<std::string> kDefaultNames = {
    "SomaFM Live",        "SomaFM Left Coast 70s", "SomaFM The Trip",         "SomaFM Fluid",
    "SomaFM Groove Salad", "SomaFM Drone Zone",     "SomaFM Secret Agent",     "SomaFM Beat Blender",
    "Radio Paradise Main Mix", "KEXP 90.3 FM",      "WFMU Freeform",           "NTS Radio 1"};

std::vector<std::string> Names(const DIDuroRadioStationStore& Store)
{
    std::vector<std::string> Result;
    for (const DIDuroRadioStation& Station : Store.Stations)
        Result.push_back(Station.Name);
    return Result;
}

// Sets name and URL only. The other fields keep their initial values, which the writer test shows
// as false for the favourite and empty for the texts.
DIDuroRadioStation Station(std::string Name, std::string Url)
{
    DIDuroRadioStation Result;
    Result.Name = std::move(Name);
    Result.Url = std::move(Url);
    return Result;
}

// A missing file is a success, not an error: Load returns true, fills in the defaults and leaves
// the error text as the caller had it.
TEST(stations, MissingFileGivesTheTwelveDefaultsInOrder)
{
    TempDir Dir("stations");
    DIDuroRadioStationStore Store;
    std::string Error = "untouched";
    // The "radio" folder does not exist either, so a missing parent counts the same as a missing
    // file.
    ASSERT_TRUE(Store.Load(Dir / "radio/stations.json", &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(Names(Store), kDefaultNames);
    const std::vector<std::string> Genres = {"Eclectic", "70s",     "Electronic",  "Instrumental",
                                             "Downtempo", "Ambient", "Lounge",      "Electronic",
                                             "Eclectic",  "Alternative", "Freeform", "Eclectic"};
    for (std::size_t Index = 0; Index < Store.Stations.size(); ++Index) {
        const DIDuroRadioStation& S = Store.Stations[Index];
        EXPECT_EQ(S.Genre, Genres[Index]);
        EXPECT_EQ(S.bFavourite, Index == 0);
        EXPECT_EQ(S.Url.rfind("https://", 0), 0u) << S.Name;
        EXPECT_EQ(S.Homepage.rfind("https://", 0), 0u) << S.Name;
        EXPECT_TRUE(S.LastPlayedTimestamp.empty());
    }
}

// Well-formed JSON of an unexpected shape still loads successfully. The cases separate an array
// that yields no station, which gives the defaults, from a document with no station array at all,
// which gives an empty list.
TEST(stations, LenientReader)
{
    TempDir Dir("stations");
    struct Case
    {
        std::string Name;
        std::string Text;
        std::vector<std::string> Names; // {"defaults"} for the twelve defaults
    };
    // Six elements, of which three survive: "One"; the second, which takes its URL as its name;
    // and the last, whose unknown member "x" is ignored. An entry with a missing or empty URL is
    // dropped, and so is an element that is not an object.
    const std::string Entries = R"([{"name":"One","url":"http://1"},{"url":"http://2","genre":"G"},)"
                                R"({"name":"No URL"},{"name":"Empty","url":""},"not an object",{"url":"http://3","x":[1]}])";
    const std::vector<Case> Cases = {
        {"wrapper", R"({"stations":)" + Entries + "}", {"One", "http://2", "http://3"}},
        {"bare array", Entries, {"One", "http://2", "http://3"}},
        {"text after the value", Entries + " trailing {", {"One", "http://2", "http://3"}},
        {"empty stations", R"({"stations":[]})", {"defaults"}},
        {"no usable station", R"({"stations":[{"name":"x"}, 5]})", {"defaults"}},
        {"object without stations", R"({"other":1})", {}},
        {"stations not an array", R"({"stations":{"name":"x"}})", {}},
        {"scalar root", "42", {}},
    };
    for (const Case& C : Cases) {
        const std::string Path = Dir / "stations.json";
        WriteFile(Path, C.Text);
        DIDuroRadioStationStore Store;
        // Load must replace the list, not add to it. Without this entry, the cases that expect an
        // empty list would also pass if Load never touched Stations.
        Store.Stations.push_back(Station("stale", "http://stale"));
        std::string Error;
        ASSERT_TRUE(Store.Load(Path, &Error)) << C.Name << ": " << Error;
        EXPECT_EQ(Names(Store), C.Names == std::vector<std::string>{"defaults"} ? kDefaultNames : C.Names) << C.Name;
    }

    // The name falls back to the URL and the missing favourite reads as false, while the other
    // three texts are taken over. A null error pointer is accepted.
    WriteFile(Dir / "one.json", R"([{"url":"http://2","genre":"G","homepage":"h","last_played":"t"}])");
    DIDuroRadioStationStore Store;
    ASSERT_TRUE(Store.Load(Dir / "one.json", nullptr));
    ASSERT_EQ(Store.Stations.size(), 1u);
    EXPECT_EQ(Store.Stations[0], (DIDuroRadioStation{"http://2", "http://2", "G", "h", false, "t"}));
}

// Unlike the odd shapes above, a wrong member type or broken JSON makes Load return false.
// Stations that were read completely before the fault stay in the list.
TEST(stations, ReaderFaultsFailKeepingWhatCameBefore)
{
    TempDir Dir("stations");
    struct Case
    {
        std::string Name;
        std::string Text;
        std::vector<std::string> Names;
        std::string ErrorStart;
    };
    const std::vector<Case> Cases = {
        {"numeric favourite", R"({"stations":[{"url":"http://1"},{"url":"http://2","favourite":1},{"url":"http://3"}]})",
         {"http://1"}, "[json.exception.type_error.302]"},
        {"null name", R"([{"url":"http://1","name":null}])", {}, "[json.exception.type_error.302]"},
        {"empty file", "", {}, "[json.exception.parse_error.101]"},
        {"syntax error", R"({"stations":[{"url":"http://1"},])", {}, "[json.exception.parse_error.101]"},
        {"stray byte", "[{\"url\":\"http://\xFF\"}]", {}, "[json.exception.parse_error.101]"},
    };
    for (const Case& C : Cases) {
        const std::string Path = Dir / "stations.json";
        WriteFile(Path, C.Text);
        DIDuroRadioStationStore Store;
        std::string Error;
        EXPECT_FALSE(Store.Load(Path, &Error)) << C.Name;
        // Only the exception's identifier is compared; the rest of the message is the JSON
        // library's own wording.
        EXPECT_EQ(Error.rfind(C.ErrorStart, 0), 0u) << C.Name << ": " << Error;
        EXPECT_EQ(Names(Store), C.Names) << C.Name;
    }

    // A file that exists but cannot be opened, and a path whose existence cannot be tested.
    const std::string Locked = Dir / "locked/stations.json";
    WriteFile((Dir / "locked/stations.json"), "[]");
    // With mode 0 the file cannot be opened, while 0711 on its folder still lets another user look
    // it up: it exists but is unreadable. The temporary folder changes owner so that the child can
    // still pass through it after giving up its rights. The chown itself needs a privileged test
    // run.
    ASSERT_EQ(::chmod(Locked.c_str(), 0), 0);
    ASSERT_EQ(::chmod((Dir / "locked").c_str(), 0711), 0);
    ASSERT_EQ(::chown(Dir.Path().c_str(), deck_test::kNobody, deck_test::kNobody), 0);
    // The check runs in a child because root ignores file modes and giving up privileges would
    // affect the tests that follow. DropPrivileges comes first in the && chain, so if it fails the
    // result is false and Load is never tried with full rights.
    EXPECT_TRUE(deck_test::InChild([&] {
        DIDuroRadioStationStore Store;
        std::string Error;
        return deck_test::DropPrivileges() && !Store.Load(Locked, &Error) &&
               Error == "Failed to open radio station database." && Store.Stations.empty();
    }));
    // Without search permission on the folder, even the existence test fails. That must not be
    // taken for a missing file, or the defaults would be loaded in place of a list that may well
    // exist.
    ASSERT_EQ(::chmod((Dir / "locked").c_str(), 0700), 0);
    EXPECT_TRUE(deck_test::InChild([&] {
        DIDuroRadioStationStore Store;
        std::string Error;
        return deck_test::DropPrivileges() && !Store.Load(Locked, &Error) &&
               Error == "Failed to open radio station database." && Store.Stations.empty();
    }));
}

// The file is compared byte for byte: two-space indent, members in alphabetical order and one
// final line feed.
TEST(stations, WriterIsPrettySortedAndCreatesItsFolder)
{
    TempDir Dir("stations");
    const std::string Path = Dir / "deep/er/stations.json";
    DIDuroRadioStationStore Store;
    // The byte 0xFF is not valid UTF-8 and comes out as the replacement character EF BF BD, so one
    // bad name does not stop the save. The second station shows that the writer keeps entries
    // without a URL, although the reader would drop them.
    Store.Stations = {{"Café \xFF", "http://1", "Jazz", "https://home", true, "2026-01-02 10:00"},
                      Station("", "")};
    std::string Error = "untouched";
    ASSERT_TRUE(Store.Save(Path, &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(ReadFile(Path), "{\n"
                              "  \"stations\": [\n"
                              "    {\n"
                              "      \"favourite\": true,\n"
                              "      \"genre\": \"Jazz\",\n"
                              "      \"homepage\": \"https://home\",\n"
                              "      \"last_played\": \"2026-01-02 10:00\",\n"
                              "      \"name\": \"Café \xEF\xBF\xBD\",\n"
                              "      \"url\": \"http://1\"\n"
                              "    },\n"
                              "    {\n"
                              "      \"favourite\": false,\n"
                              "      \"genre\": \"\",\n"
                              "      \"homepage\": \"\",\n"
                              "      \"last_played\": \"\",\n"
                              "      \"name\": \"\",\n"
                              "      \"url\": \"\"\n"
                              "    }\n"
                              "  ]\n"
                              "}\n");
    // No temporary file may be left beside the result after a successful save.
    EXPECT_FALSE(fs::exists(Path + ".tmp"));

    DIDuroRadioStationStore Empty;
    ASSERT_TRUE(Empty.Save(Dir / "empty.json", nullptr));
    EXPECT_EQ(ReadFile(Dir / "empty.json"), "{\n  \"stations\": []\n}\n");

    // Two different obstacles give two different messages: a regular file where the parent folder
    // should be, then a folder where the station file itself should be.
    WriteFile(Dir / "file", "");
    EXPECT_FALSE(Store.Save(Dir / "file/stations.json", &Error));
    EXPECT_EQ(Error, "Failed to create radio station directory.");
    fs::create_directories(Dir / "folder.json");
    EXPECT_FALSE(Store.Save(Dir / "folder.json", &Error));
    EXPECT_EQ(Error, "Failed to save radio station database.");
}

// Saving and loading does not give back the same list in every case: a station without a name
// returns with its URL as name, and one without a URL disappears.
TEST(stations, RoundTrip)
{
    TempDir Dir("stations");
    const std::string Path = Dir / "stations.json";
    DIDuroRadioStationStore Store;
    Store.Stations = {{"Ünï", "http://1", "G", "h", true, "t"}, Station("", "http://2"), Station("gone", "")};
    ASSERT_TRUE(Store.Save(Path, nullptr));
    DIDuroRadioStationStore Back;
    ASSERT_TRUE(Back.Load(Path, nullptr));
    EXPECT_EQ(Back.Stations, (std::vector<DIDuroRadioStation>{Store.Stations[0], Station("http://2", "http://2")}));

    // The writer stores an empty array, and the reader turns an array without usable stations into
    // the defaults, so a cleared list does not survive a reload.
    Store.Stations.clear();
    ASSERT_TRUE(Store.Save(Path, nullptr));
    ASSERT_TRUE(Back.Load(Path, nullptr));
    EXPECT_EQ(Names(Back), kDefaultNames) << "an empty list comes back as the defaults";
}

// After a failed load the store holds only part of what the file had. Saving that part unchanged
// to the same path reports success but writes nothing; the first save after a change moves the
// damaged file aside and then writes.
TEST(stations, ListOfAFailedLoadIsNotSavedOverItsFileUntilChanged)
{
    TempDir Dir("stations");
    const std::string Path = Dir / "stations.json";
    // "Mine" is read before the text "yes" fails as a favourite, so the list in memory lacks the
    // second station. Writing it back would lose that station.
    const std::string Damaged = R"({"stations":[{"url":"http://1","name":"Mine"},{"url":"http://2","favourite":"yes"}]})";
    WriteFile(Path, Damaged);
    // This occupies the first backup name, so the damaged file must later go to ".1.bad" instead
    // of overwriting an earlier copy.
    WriteFile(Path + ".bad", "older damage");

    DIDuroRadioStationStore Store;
    ASSERT_FALSE(Store.Load(Path, nullptr));
    ASSERT_EQ(Names(Store), std::vector<std::string>{"Mine"});
    std::string Error = "untouched";
    EXPECT_TRUE(Store.Save(Path, &Error)) << "unchanged: nothing to write";
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(ReadFile(Path), Damaged);
    EXPECT_EQ(ReadFile(Path + ".bad"), "older damage");

    // Another file is written as usual.
    ASSERT_TRUE(Store.Save(Dir / "copy.json", nullptr));
    EXPECT_EQ(ReadFile(Path), Damaged);

    // Changing a single field is enough to count as a change; the number of stations stays the
    // same.
    Store.Stations[0].bFavourite = true;
    ASSERT_TRUE(Store.Save(Path, nullptr));
    EXPECT_EQ(ReadFile(Path + ".bad"), "older damage") << "an earlier kept copy stays";
    EXPECT_EQ(ReadFile(Path + ".1.bad"), Damaged);
    DIDuroRadioStationStore Back;
    ASSERT_TRUE(Back.Load(Path, nullptr));
    EXPECT_EQ(Back.Stations, Store.Stations);

    // From then on saves write as usual, and the kept file is not replaced again.
    Store.Stations[0].Name = "Renamed";
    ASSERT_TRUE(Store.Save(Path, nullptr));
    EXPECT_EQ(ReadFile(Path + ".1.bad"), Damaged);
    // A second backup would appear here if the store still treated the path as damaged after its
    // first real save.
    EXPECT_FALSE(fs::exists(Path + ".2.bad"));
    ASSERT_TRUE(Back.Load(Path, nullptr));
    EXPECT_EQ(Names(Back), std::vector<std::string>{"Renamed"});

    // A later successful load forgets the failure.
    DIDuroRadioStationStore Fresh;
    WriteFile(Path, "[");
    ASSERT_FALSE(Fresh.Load(Path, nullptr));
    WriteFile(Path, R"([{"url":"http://9"}])");
    ASSERT_TRUE(Fresh.Load(Path, nullptr));
    Fresh.Stations.clear();
    ASSERT_TRUE(Fresh.Save(Path, nullptr));
    EXPECT_EQ(ReadFile(Path), "{\n  \"stations\": []\n}\n");
}

} // namespace
