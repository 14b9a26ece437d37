// The ripper's settings file: loading any content (defaults, clamping, wrong types, huge
// numbers, trailing text), the saved bytes, invalid UTF-8, and saves that cannot complete.
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/core.h"
#include "log_watch.h"
#include "ripper/audiocdripperwindow.h"
#include "services/app_paths.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Puts the settings on one line of text, so that a single comparison covers them all and a failure
// prints both sides in full. Enums appear as numbers, which also shows values outside their range.
// A field missing here would go unchecked in every test that compares this way, so a new setting
// has to be added.
std::string Describe(const CDRipSettings& S)
{
    return "out=" + S.OutputDirectory.string() + " template=" + S.NamingTemplate +
           " codec=" + std::to_string(static_cast<int>(S.Codec)) + " ogg=" + std::to_string(S.OggQuality) +
           " mp3=" + std::to_string(S.Mp3BitrateKbps) + " flac=" + std::to_string(S.FlacCompressionLevel) +
           " overwrite=" + std::to_string(static_cast<int>(S.OverwriteMode)) +
           " lookup=" + std::to_string(S.MetadataLookupEnabled) + " eject=" + std::to_string(S.EjectAfterRip) +
           " verify=" + std::to_string(S.VerifyAfterRip) + " email=" + S.CddbEmail +
           " drive=" + std::to_string(S.LastSelectedDrive);
}

// Every test works in its own temporary folder. The constructor points the program's paths there
// before a test creates a window, so loads and saves reach only that folder. The paths are static
// state and are set anew for each test.
class settings : public ::testing::Test
{
protected:
    settings()
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Dir.Path(), "", Runtime);
    }

    // The settings a load gives without a file.
    CDRipSettings Defaults() const
    {
        CDRipSettings S;
        // These two values are set by hand, and the others are those of a newly made
        // CDRipSettings. The output folder depends on the runtime directory, so it cannot be a
        // constant.
        S.OutputDirectory = fs::path(Runtime) / "rips";
        S.MetadataLookupEnabled = true;
        return S;
    }

    void WriteSettingsFile(const std::string& Content) const
    {
        // The folder does not exist at first. Creating it again is no error, so the helper can be
        // called many times in one test.
        fs::create_directories(Runtime + "/state");
        tarvik_test::WriteFile(SettingsFile, Content);
    }

    tarvik_test::TempDir Dir{"ripper-settings"};
    // Must stay above SettingsFile, which is built from it; members are initialised in the order
    // they are declared.
    const std::string Runtime = Dir / "runtime";
    const std::string SettingsFile = Runtime + "/state/diduro_cd_ripper.json";
};

} // namespace

TEST_F(settings, ThePathIsTheStateFolderOfTheRuntimeDirectory)
{
    AudioCDRipperWindow Window;
    EXPECT_EQ(Window.SettingsPath(), fs::path(SettingsFile));
}

TEST_F(settings, LoadingAppliesClampsAndStopsAtAWrongType)
{
    // Each row pairs a file's content with the changes it makes to the defaults; an empty function
    // means that nothing is applied. Codec 7 is clamped to the last codec and -1 to the first, and
    // 1.9 loses its fraction and becomes 1, FLAC. The bitrate has no range of its own and is only
    // limited to what an int holds: 9223372036854775808 is 2 to the power 63, too large even for a
    // signed 64-bit number, and must give INT_MAX instead of wrapping to a negative value.
    const struct
    {
        std::optional<std::string> File; // nullopt: no file
        std::function<void(CDRipSettings&)> Expect;
    } Cases[] = {
        {std::nullopt, [](CDRipSettings&) {}},
        {"", [](CDRipSettings&) {}},
        {"[]", [](CDRipSettings&) {}},
        {"null", [](CDRipSettings&) {}},
        {"{\"codec\": 2", [](CDRipSettings&) {}},
        {"\"codec\"", [](CDRipSettings&) {}},
        {"{\"codec\": 7}", [](CDRipSettings& S) { S.Codec = CDRipCodec::MP3; }},
        {"{\"codec\": -1}", [](CDRipSettings& S) { S.Codec = CDRipCodec::OggVorbis; }},
        {"{\"codec\": 1.9}", [](CDRipSettings& S) { S.Codec = CDRipCodec::FLAC; }},
        {"{\"ogg_quality\": 15, \"flac_compression\": 12, \"overwrite\": 9}",
         [](CDRipSettings& S) {
             // Values above the range go to its upper end: 15 becomes 10, 12 becomes 8, and 9
             // becomes the last overwrite mode.
             S.OggQuality = 10;
             S.FlacCompressionLevel = 8;
             S.OverwriteMode = CDRipOverwriteMode::AutoNumber;
         }},
        {"{\"ogg_quality\": -3, \"flac_compression\": -1, \"overwrite\": 0}",
         [](CDRipSettings& S) {
             // Values below the range go to 0. The overwrite value 0 is valid and simply means
             // Skip.
             S.OggQuality = 0;
             S.FlacCompressionLevel = 0;
             S.OverwriteMode = CDRipOverwriteMode::Skip;
         }},
        {"{\"mp3_bitrate\": 100}", [](CDRipSettings& S) { S.Mp3BitrateKbps = 100; }},
        {"{\"mp3_bitrate\": 1e30}", [](CDRipSettings& S) { S.Mp3BitrateKbps = INT_MAX; }},
        {"{\"mp3_bitrate\": -1e30}", [](CDRipSettings& S) { S.Mp3BitrateKbps = INT_MIN; }},
        {"{\"mp3_bitrate\": 9223372036854775808}", [](CDRipSettings& S) { S.Mp3BitrateKbps = INT_MAX; }},
        {"{\"mp3_bitrate\": -9223372036854775808}", [](CDRipSettings& S) { S.Mp3BitrateKbps = INT_MIN; }},
        {"{\"mp3_bitrate\": 18446744073709551615}", [](CDRipSettings& S) { S.Mp3BitrateKbps = INT_MAX; }},
        {"{\"last_selected_drive\": 3}", [](CDRipSettings& S) { S.LastSelectedDrive = 3; }},
        // The text stops the reading: the codec before it holds, overwrite after it does not.
        {"{\"codec\": 1, \"ogg_quality\": \"high\", \"overwrite\": 0}", [](CDRipSettings& S) { S.Codec = CDRipCodec::FLAC; }},
        // A number where a boolean belongs stops it too, and so does a boolean for a number.
        {"{\"metadata_lookup\": 0, \"eject_after_rip\": true}", [](CDRipSettings&) {}},
        {"{\"output_directory\": \"/music\", \"codec\": true, \"cddb_email\": \"x@y\"}",
         [](CDRipSettings& S) { S.OutputDirectory = "/music"; }},
        {"{\"naming_template\": 5}", [](CDRipSettings&) {}},
        {"{\"codec\": 2} trailing text {", [](CDRipSettings& S) { S.Codec = CDRipCodec::MP3; }},
        {"{\"naming_template\": \"%title%\", \"metadata_lookup\": false, \"eject_after_rip\": true, "
         "\"verify_after_rip\": true, \"cddb_email\": \"me@example.org\", \"unknown\": [1, 2]}",
         [](CDRipSettings& S) {
             // All fields before and after the unknown key apply, so an unknown key does not stop
             // the reading, whatever its type.
             S.NamingTemplate = "%title%";
             S.MetadataLookupEnabled = false;
             S.EjectAfterRip = true;
             S.VerifyAfterRip = true;
             S.CddbEmail = "me@example.org";
         }},
        {"{\"cddb_email\": \"caf\xC3\"}", [](CDRipSettings&) {}}, // not JSON: invalid UTF-8
    };
    for (const auto& Case : Cases) {
        std::error_code Ignored;
        // Removes the file of the case before, which the row without a file depends on. The error
        // code version does not throw when there is nothing to remove.
        fs::remove(SettingsFile, Ignored);
        if (Case.File)
            WriteSettingsFile(*Case.File);
        // A new window for each case, since a load leaves fields that the file does not name as
        // they were in memory.
        AudioCDRipperWindow Window;
        Window.LoadSettings();
        CDRipSettings Expected = Defaults();
        Case.Expect(Expected);
        EXPECT_EQ(Describe(Window.Settings), Describe(Expected)) << Case.File.value_or("(no file)");
    }
}

TEST_F(settings, ALoadCorrectsOutOfRangeValuesAlreadyInMemory)
{
    // Only the codec is in the file, so the corrections below cannot come from values read from
    // it.
    WriteSettingsFile("{\"codec\": 1}");
    AudioCDRipperWindow Window;
    Window.Settings.OggQuality = 99;
    Window.Settings.FlacCompressionLevel = -4;
    Window.Settings.OverwriteMode = static_cast<CDRipOverwriteMode>(12);
    // Far from any usual bitrate, but kept: this field has no range to be clamped to.
    Window.Settings.Mp3BitrateKbps = 7;
    Window.LoadSettings();
    EXPECT_EQ(Window.Settings.OggQuality, 10);
    EXPECT_EQ(Window.Settings.FlacCompressionLevel, 0);
    EXPECT_EQ(Window.Settings.OverwriteMode, CDRipOverwriteMode::AutoNumber);
    EXPECT_EQ(Window.Settings.Mp3BitrateKbps, 7);
    EXPECT_EQ(Window.Settings.Codec, CDRipCodec::FLAC);
}

TEST_F(settings, ASavedFileEqualsTheGoldenFileAndLoadsBack)
{
    AudioCDRipperWindow Window;
    // A reference to the window's own settings, so the assignments below change what is saved.
    CDRipSettings& S = Window.Settings;
    S.CddbEmail = "ripper@example.org";
    S.Codec = CDRipCodec::FLAC;
    S.EjectAfterRip = true;
    S.FlacCompressionLevel = 8;
    S.MetadataLookupEnabled = false;
    S.Mp3BitrateKbps = 320;
    // The three escaped bytes are an en dash in UTF-8. Together with the accented letter and the
    // quotes in the folder name, they test how text is written and escaped.
    S.NamingTemplate = "%albumartist%/%album%/%tracknum% \xE2\x80\x93 %title%.%ext%";
    S.OggQuality = 7;
    S.OutputDirectory = "/srv/Musik/Caf\xC3\xA9 \"live\"";
    S.OverwriteMode = CDRipOverwriteMode::Skip;
    S.VerifyAfterRip = true;
    Window.SelectedTab = 2; // the file keeps the selected tab, not LastSelectedDrive
    Window.SaveSettings();
    // Compares every byte, so a change in key order, spacing or escaping also fails the test.
    EXPECT_EQ(tarvik_test::ReadFile(SettingsFile), tarvik_test::ReadFile(tarvik_test::SourcePath("tests/ripper/data/settings_golden.json")));

    AudioCDRipperWindow Again;
    Again.LoadSettings();
    CDRipSettings Expected = S;
    // Saving leaves LastSelectedDrive in memory unchanged, but the file holds the selected tab, 2,
    // and a load puts that number into this field.
    Expected.LastSelectedDrive = 2;
    EXPECT_EQ(Describe(Again.Settings), Describe(Expected));
}

TEST_F(settings, InvalidUtf8IsSavedAsAReplacementCharacter)
{
    AudioCDRipperWindow Window;
    Window.LoadSettings();
    // C3 opens a two-byte UTF-8 character whose second byte is missing here.
    Window.Settings.CddbEmail = "caf\xC3";
    Window.SaveSettings();
    // EF BF BD is U+FFFD, the replacement character. Writing the raw byte would produce a file
    // that the next load rejects as a whole.
    EXPECT_NE(tarvik_test::ReadFile(SettingsFile).find("\"cddb_email\": \"caf\xEF\xBF\xBD\""), std::string::npos);
    AudioCDRipperWindow Again;
    Again.LoadSettings();
    EXPECT_EQ(Again.Settings.CddbEmail, "caf\xEF\xBF\xBD");
}

TEST_F(settings, ASaveThatCannotCompleteLeavesThePreviousFile)
{
    AudioCDRipperWindow Window;
    Window.LoadSettings();
    Window.SaveSettings();
    const std::string Before = tarvik_test::ReadFile(SettingsFile);
    // The old file must be longer than the limit of 64 bytes set below; otherwise the comparison
    // would prove little about a write that was cut short.
    ASSERT_GT(Before.size(), 64u);

    // The file-size limit cuts the new content short; the write must not replace the old.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // By default this signal kills the process at the limit. When it is ignored, the write
        // fails with an error that SaveSettings has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{64, 64};
        // Set in the child only, since a process cannot raise a lowered hard limit again without
        // privileges, and the test run still has files to write.
        setrlimit(RLIMIT_FSIZE, &Limit);
        // The long template makes the new content differ from the old and pushes it well past 64
        // bytes.
        Window.Settings.NamingTemplate = std::string(400, 'x');
        Window.SaveSettings();
        // Ends the child at once, without running destructors or the rest of the test a second
        // time.
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    // The child must have ended by itself, not by a signal, so the failed save returned normally.
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(tarvik_test::ReadFile(SettingsFile), Before);
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Runtime + "/state"))
        Names.push_back(Entry.path().filename().string());
    // The settings file is the only entry, so the failed save left no partial file beside it.
    EXPECT_EQ(Names, std::vector<std::string>{"diduro_cd_ripper.json"});
}

TEST_F(settings, AStateFolderThatIsAFileKeepsTheSettingsInMemorySilently)
{
    fs::create_directories(Runtime);
    // A regular file takes the folder's name, so the settings file can be neither read nor created
    // below it.
    tarvik_test::WriteFile(Runtime + "/state", "not a folder");
    Core Root;
    // Kept so that the pointer can be put back before Root, a local object, is destroyed.
    Core* Previous = p;
    p = &Root;
    tarvik_test::LogWatch Log;
    testing::internal::CaptureStderr();

    AudioCDRipperWindow Window;
    Window.LoadSettings();
    Window.Settings.Codec = CDRipCodec::MP3;
    Window.Settings.CddbEmail = "kept@example.org";
    Window.SaveSettings();
    // Saved twice, so that a second failure is checked to be as silent as the first.
    Window.SaveSettings();

    // This call also ends the capture, so later output goes to the real stream again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    p = Previous;
    EXPECT_TRUE(Log.Lines().empty());
    // The save must not remove or replace the file that is in its way.
    EXPECT_EQ(tarvik_test::ReadFile(Runtime + "/state"), "not a folder");
    EXPECT_EQ(Window.Settings.Codec, CDRipCodec::MP3);
    EXPECT_EQ(Window.Settings.CddbEmail, "kept@example.org");
}
