// The clip export's rules without an encoder: file stems, shell words (read back by a real
// shell), the numbered output names under recordings/clips, the encoder lookup over
// TARVIK_FFMPEG_BIN, PATH and the fixed folders, the shortest clip that exports, and the
// encoder's arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clip_export_env.h"
#include "services/tool_runner.h"
#include "widgets/gltable.h"

namespace {

using clip_export_test::NamesIn;
using clip_export_test::Panel;
namespace fs = std::filesystem;

// Runs a test body in another current directory.
class InDirectory
{
public:
    // Previous is initialised before the body runs, so it holds the old directory by the time the
    // change is made. The current directory belongs to the whole process, so any relative path
    // used while the object lives resolves against the new one.
    explicit InDirectory(const std::string& Path) : Previous(fs::current_path()) { fs::current_path(Path); }
    // Runs on early exits too, so a failed ASSERT in the scope cannot leave later tests in the
    // wrong directory.
    ~InDirectory() { fs::current_path(Previous); }

private:
    fs::path Previous;
};

// Writes a tiny script that only exits 0, making its parent folders first. The mode is set by a
// separate chmod after the write, so the umask cannot alter it: 0755 gives a runnable file, 0644
// one that exists but may not be run.
void MakeProgram(const std::string& Path, mode_t Mode)
{
    fs::create_directories(fs::path(Path).parent_path());
    tarvik_test::WriteFile(Path, "#!/bin/sh\nexit 0\n");
    ::chmod(Path.c_str(), Mode);
}

class clip_export_pure : public clip_export_test::ClipExportTest
{
};

} // namespace

TEST_F(clip_export_pure, FileStemsKeepAsciiWordsAndDropTheRest)
{
    // A space or a dot becomes an underscore, other characters outside ASCII letters, digits, '-'
    // and '_' are dropped, and then trailing underscores are cut. "trail. . " turns into
    // "trail____" and ends as "trail"; "..." turns into "___", loses everything and falls back to
    // "clip". In "../../etc/passwd" the four dots give four underscores and the slashes vanish.
    // Tab and newline are dropped, unlike the space.
    const struct
    {
        std::string Name, Stem;
    } Cases[] = {
        {"Take 2.rough", "Take_2_rough"},
        {"...", "clip"},
        {"", "clip"},
        {"My clip.final", "My_clip_final"},
        {"Caf\xc3\xa9 \xc3\xa9t\xc3\xa9", "Caf_t"}, // UTF-8 letters vanish byte by byte
        {"\xe6\x97\xa5\xe6\x9c\xac", "clip"},
        {"__lead_", "__lead"},                      // leading underscores stay
        {"a  b", "a__b"},                           // runs are not merged
        {"trail. . ", "trail"},
        {"a/b\\c:d*e?f\"g'h\ti\nj\x7fk", "abcdefghijk"},
        {"x-y_z-", "x-y_z-"},
        {"../../etc/passwd", "____etcpasswd"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Panel::SanitizeFileStem(C.Name), C.Stem) << C.Name;
}

TEST_F(clip_export_pure, ShellWordsReadBackAsTheTextByAShell)
{
    // Inside single quotes a shell takes everything literally except the single quote itself. Each
    // one in the text therefore closes the word, adds a double-quoted quote and opens the word
    // again: a b'c becomes 'a b', "'" and 'c', joined without spaces. Empty text still needs '' or
    // the argument would disappear.
    const struct
    {
        std::string Text, Word;
    } Cases[] = {
        {"", "''"},
        {"'", "''\"'\"''"},
        {"a b'c", "'a b'\"'\"'c'"},
        {"$(touch x) `id` \\n \"*\" ;|&", "'$(touch x) `id` \\n \"*\" ;|&'"},
        {"''", "''\"'\"''\"'\"''"},
    };
    const std::atomic<bool> Never{false};
    for (const auto& C : Cases) {
        EXPECT_EQ(Panel::ShellQuote(C.Text), C.Word) << C.Text;
        // printf %s adds no newline, so the output can be compared byte for byte. A quoting
        // mistake would show as split words, an expanded $(...) or a syntax error with a non-zero
        // exit code.
        const CommandResult Echo = RunCommand({"/bin/sh", "-c", "printf %s " + Panel::ShellQuote(C.Text)}, Never);
        EXPECT_EQ(Echo.ExitCode, 0);
        EXPECT_EQ(Echo.Output, C.Text);
    }
}

TEST_F(clip_export_pure, OutputNamesCountPerStemAndNeverReuseATakenName)
{
    std::string Name;
    const std::string First = Panel::BuildClipExportPath("My clip.final", Name);
    EXPECT_EQ(Name, "clip_00000_My_clip_final.mkv");
    EXPECT_EQ(First, ClipsFolder() + "/clip_00000_My_clip_final.mkv");
    // Taken at once, as an empty file: no other export can get it meanwhile.
    EXPECT_TRUE(fs::is_regular_file(First));
    EXPECT_EQ(fs::file_size(First), 0u);
    // The same stem moves on to 00001 because the call above left its empty file at 00000.
    EXPECT_EQ(Panel::BuildClipExportPath("My clip.final", Name), ClipsFolder() + "/clip_00001_My_clip_final.mkv");
    EXPECT_EQ(Name, "clip_00001_My_clip_final.mkv");

    // Another stem starts at 0; a name some other program holds is passed over.
    tarvik_test::WriteFile(ClipsFolder() + "/clip_00000_Other.mkv", "someone else's");
    EXPECT_EQ(Panel::BuildClipExportPath("Other", Name), ClipsFolder() + "/clip_00001_Other.mkv");
    EXPECT_EQ(tarvik_test::ReadFile(ClipsFolder() + "/clip_00000_Other.mkv"), "someone else's");
    // An empty name gets the fallback stem, so "clip" appears both as the fixed prefix and as the
    // stem.
    EXPECT_EQ(Panel::BuildClipExportPath("", Name), ClipsFolder() + "/clip_00000_clip.mkv");

    const std::string Sixty(60, 'x');
    Panel::BuildClipExportPath(Sixty, Name);
    // 5 for "clip_", 5 digits, 1 underscore, 60 for the stem and 4 for ".mkv" make 75.
    EXPECT_EQ(Name.size(), 75u);
    EXPECT_EQ(Name, "clip_00000_" + Sixty + ".mkv");

    // No length limit of its own: a name the file system refuses gives no path.
    EXPECT_EQ(Panel::BuildClipExportPath(std::string(300, 'y'), Name), "");
    // The name from the previous call must be cleared as well, so a caller cannot report a file
    // that was never made.
    EXPECT_EQ(Name, "");
    // Six entries in byte order, capitals before small letters. The refused long name has left
    // nothing behind.
    EXPECT_EQ(NamesIn(ClipsFolder()),
              (std::vector<std::string>{"clip_00000_My_clip_final.mkv", "clip_00000_Other.mkv", "clip_00000_clip.mkv",
                                        "clip_00000_" + Sixty + ".mkv", "clip_00001_My_clip_final.mkv",
                                        "clip_00001_Other.mkv"}));
}

TEST_F(clip_export_pure, NoPathWhereTheClipsFolderCannotBeMade)
{
    fs::create_directories(Scratch / "runtime");
    // A regular file at this place makes it impossible to create recordings/clips below it.
    tarvik_test::WriteFile(Scratch / "runtime/recordings", "a file where the folder belongs");
    // Filled beforehand, so the check below proves that the failing call empties it.
    std::string Name = "stale";
    EXPECT_EQ(Panel::BuildClipExportPath("Take", Name), "");
    EXPECT_EQ(Name, "");
}

TEST_F(clip_export_pure, EncoderLookupTakesTheSettingThenPathThenTheFixedFolders)
{
    // Folders named after a PATH of /opt/x::/usr/local/bin, under the temp dir.
    const std::string OptX = Scratch / "opt/x", Local = Scratch / "usr/local/bin", Here = Scratch / "here";
    const std::string Plain = Scratch / "plain", Folder = Scratch / "folder";
    // OptX stays empty, so a search has to pass through it. Folder is a directory, which normally
    // carries execute permission: an execute check alone would accept it as a program.
    fs::create_directories(OptX);
    fs::create_directories(Folder);
    MakeProgram(Here + "/ffmpeg", 0755);
    MakeProgram(Local + "/ffmpeg", 0755);
    MakeProgram(Plain + "/ffmpeg", 0644);
    MakeProgram(Scratch / "other/ffmpeg", 0755);
    // The two colons enclose an empty element, which by Unix convention means the current
    // directory. The order searched is OptX, the current directory, Local.
    const std::string InOrder = OptX + "::" + Local;
    // The last case runs out of PATH and reaches the fixed folders of the real machine, so its
    // expected result depends on whether ffmpeg is installed there.
    const bool bSystemFfmpeg = ::access("/usr/bin/ffmpeg", X_OK) == 0;
    const std::string NotFound = "ffmpeg executable not found. Install ffmpeg or set TARVIK_FFMPEG_BIN.";

    const struct
    {
        const char* What;
        // nullopt stands for a variable that is not set at all, as distinct from one set to an
        // empty string.
        std::optional<std::string> Setting, SearchPath;
        std::string Cwd, Program, Error;
    } Cases[] = {
        {"the current directory comes second", std::nullopt, InOrder, Here, Here + "/ffmpeg", ""},
        {"a setting of spaces counts as unset", " \t ", InOrder, Here, Here + "/ffmpeg", ""},
        {"the first element wins", std::nullopt, Local + "::" + OptX, Here, Local + "/ffmpeg", ""},
        {"then the third element", std::nullopt, InOrder, OptX, Local + "/ffmpeg", ""},
        {"a file without execute permission is passed over", std::nullopt, Plain + ":" + Local, OptX,
         Local + "/ffmpeg", ""},
        {"an empty PATH is the current directory", std::nullopt, "", Here, Here + "/ffmpeg", ""},
        {"an unset PATH too", std::nullopt, std::nullopt, Here, Here + "/ffmpeg", ""},
        {"a trailing colon too", std::nullopt, OptX + ":", Here, Here + "/ffmpeg", ""},
        {"the setting, trimmed, before PATH", "\t" + (Scratch / "other/ffmpeg") + " \r\n", InOrder, Here,
         Scratch / "other/ffmpeg", ""},
        {"a relative setting stays as written", "ffmpeg", OptX, Here, "ffmpeg", ""},
        {"a folder is not a program, even with ffmpeg on PATH", Folder, InOrder, Here, "",
         "TARVIK_FFMPEG_BIN is not executable: " + Folder},
        {"nor a file without execute permission", " " + Plain + "/ffmpeg", InOrder, Here, "",
         "TARVIK_FFMPEG_BIN is not executable: " + Plain + "/ffmpeg"},
        {"nor a missing one", Scratch / "gone", InOrder, Here, "", "TARVIK_FFMPEG_BIN is not executable: " + (Scratch / "gone")},
        {"nothing on PATH: the system's", std::nullopt, OptX, OptX, bSystemFfmpeg ? "/usr/bin/ffmpeg" : "",
         bSystemFfmpeg ? "" : NotFound},
    };
    for (const auto& C : Cases) {
        tarvik_test::ScopedEnv Setting("TARVIK_FFMPEG_BIN", C.Setting);
        tarvik_test::ScopedEnv SearchPath("PATH", C.SearchPath);
        // Changed only after the paths above were built. Being declared last, it is undone first,
        // before the two variables get their old values back.
        InDirectory Cwd(C.Cwd);
        // The rows that find a program expect an empty error, so a lookup that leaves the old text
        // in place fails here.
        std::string Error = "stale";
        EXPECT_EQ(Panel::FindFFmpegExecutable(Error), C.Program) << C.What;
        EXPECT_EQ(Error, C.Error) << C.What;
    }
}

TEST_F(clip_export_pure, ClipsFromFiftyMillisecondsOnAreExported)
{
    // The source exists, so length is the only reason left for a refusal.
    const std::string Source = MakeSource("videos/a.mp4");
    // The stand-in for the encoder: it exits 0 and writes nothing, so every accepted clip fails.
    tarvik_test::ScopedEnv Encoder("TARVIK_FFMPEG_BIN", "/bin/true");
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The limit is inclusive: 10.0 to 10.05 passes and 10.049 does not. NaN makes the length NaN,
    // for which every ordered comparison is false, yet it must be refused. A negative start is no
    // obstacle, as -1.0 to 0.0 is one second long.
    const struct
    {
        double StartSec, EndSec;
        bool bAccepted;
    } Cases[] = {
        {10.0, 10.05, true},   {10.0, 10.049, false}, {20.0, 10.0, false},
        {5.0, 5.0, false},     {NaN, 10.0, false},    {-1.0, 0.0, true},
    };
    for (const auto& C : Cases) {
        Clip->Clips.assign(1, Panel::SavedClip{});
        Panel::SavedClip& One = Clip->Clips[0];
        One.Name = "Short", One.SourcePath = Source, One.SourceLabel = "a.mp4";
        One.StartSec = C.StartSec, One.EndSec = C.EndSec;
        // The table rows are rebuilt from the new list before row 0 is selected in it.
        Clip->RebuildTableModel();
        Clip->pTable->SelectedRow = Clip->pTable->ActiveRow = 0;
        Clip->ExportSelectedClip();
        Clip->MouseProcessing();
        const std::vector<std::string> Got = TakeReports();
        // Fatal on purpose: front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(Got.empty());
        if (C.bAccepted) {
            EXPECT_EQ(Got.size(), 2u) << C.StartSec << " .. " << C.EndSec;
            // Only the beginning is compared, which leaves the number in the output name open.
            EXPECT_TRUE(Got.front().rfind("Exporting Short to clip_", 0) == 0) << Got.front();
            EXPECT_EQ(Got.back(), "Clip export failed.");
        } else {
            EXPECT_EQ(Got, (std::vector<std::string>{"Selected clip is too short to export."}))
                << C.StartSec << " .. " << C.EndSec;
        }
        EXPECT_FALSE(Clip->GetExportStatus().bInProgress);
    }
    // The accepted ones took a name each and left no empty file behind.
    EXPECT_TRUE(NamesIn(ClipsFolder()).empty());
}

TEST_F(clip_export_pure, ArgumentsCutTheRangeFromAbsoluteFilePaths)
{
    const auto Of = [](const std::string& Source, double StartSec, double EndSec) {
        Panel::SavedClip C;
        C.SourcePath = Source, C.StartSec = StartSec, C.EndSec = EndSec;
        return C;
    };
    // The range is passed as start and length, not start and end: 12.5 to 20.25 gives -ss 12.500
    // and -t 7.750. Standing after -i, both apply to the output. The question marks in the -map
    // values let a file without video or without audio through. Each entry is one argument, so the
    // space and quote in a path need no shell quoting.
    const auto Expected = [](const std::string& Source, const std::string& Start, const std::string& Length,
                             const std::string& Output) {
        return std::vector<std::string>{"/usr/bin/ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-i", Source,
                                        "-ss", Start, "-t", Length, "-map", "0:v:0?", "-map", "0:a?", "-c:v", "libx264",
                                        "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "copy",
                                        Output};
    };
    // Relative sources are expected as absolute paths behind "file:". Without that, ffmpeg would
    // read "concat:a|b" as its concat protocol.
    const std::string Cwd = fs::current_path().string();
    const struct
    {
        const char* What;
        Panel::SavedClip Clip;
        std::string Output;
        std::vector<std::string> Args;
    } Cases[] = {
        {"12.5 to 20.25 s", Of("/videos/a b'c.mp4", 12.5, 20.25), "/out/clip.mkv",
         Expected("file:/videos/a b'c.mp4", "12.500", "7.750", "file:/out/clip.mkv")},
        {"a negative start begins at 0 and keeps the length", Of("/v.mp4", -2.0, 3.0), "/o.mkv",
         Expected("file:/v.mp4", "0.000", "5.000", "file:/o.mkv")},
        {"a protocol-looking relative source is a file here", Of("concat:a|b", 1.0, 2.0), "/o.mkv",
         Expected("file:" + Cwd + "/concat:a|b", "1.000", "1.000", "file:/o.mkv")},
        {"a source like an option", Of("-f.mp4", 0.0, 0.5), "/o.mkv",
         Expected("file:" + Cwd + "/-f.mp4", "0.000", "0.500", "file:/o.mkv")},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Panel::BuildClipExportArguments("/usr/bin/ffmpeg", C.Clip, C.Output), C.Args) << C.What;
}
