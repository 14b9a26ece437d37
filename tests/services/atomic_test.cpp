// Atomic replacement: the target holds the old or the complete new content, never a part,
// and no temporary file outlives a call.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ReadFile;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Matches ".tmp." anywhere in a name and looks at this one folder only, so temporaries of every
// target in it are found, and so would a folder with such a name. The names come back without
// their path; a caller joins them to the folder again before touching the files.
std::vector<std::string> TempFilesIn(const std::string& Dir)
{
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Dir))
        if (Entry.path().filename().string().find(".tmp.") != std::string::npos)
            Names.push_back(Entry.path().filename().string());
    return Names;
}

// Counts by walking the iterator to its end. A subfolder counts as one entry whatever it holds,
// and "." and ".." are not listed, so an untouched folder gives 0.
std::size_t EntriesIn(const std::string& Dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
}

TEST(atomic, RejectsEmptyPathAndNullDataWithSize)
{
    TempDir Dir;
    const std::string Target = Dir / "file.bin";
    EXPECT_FALSE(tarvik_io::WriteFileAtomically("", "abc", 3));
    EXPECT_FALSE(tarvik_io::WriteFileAtomically(Target, nullptr, 5));
    // The parents do not exist here, so a check made only after creating them would leave "new"
    // behind and the count below would be 1.
    EXPECT_FALSE(tarvik_io::WriteFileAtomically(Dir / "new/sub/file.bin", nullptr, 5));
    EXPECT_EQ(EntriesIn(Dir.Path()), 0u) << "a rejected call must create nothing, not even parents";
}

TEST(atomic, NullDataWithSizeZeroWritesEmptyFile)
{
    TempDir Dir;
    const std::string Target = Dir / "file.bin";
    // The old content makes the size check mean something: 0 bytes afterwards shows that the file
    // was replaced, not merely created.
    WriteFile(Target, "old content");
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Target, nullptr, 0));
    EXPECT_TRUE(fs::exists(Target));
    EXPECT_EQ(fs::file_size(Target), 0u);
    EXPECT_TRUE(TempFilesIn(Dir.Path()).empty());
}

TEST(atomic, ReplacesContentAndLeavesNoTemporary)
{
    TempDir Dir;
    const std::string Target = Dir / "file.bin";
    // The explicit length keeps what follows the embedded NUL: a, NUL, b, CR, LF and 0xFF make 6
    // bytes, where a plain C string would end after the first.
    const std::string Binary("a\0b\r\n\xff", 6);
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Target, Binary.data(), Binary.size()));
    EXPECT_EQ(ReadFile(Target), Binary);
    // Two bytes over six: overwriting in place without truncating would leave the old tail behind
    // them.
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Target, "xy", 2));
    EXPECT_EQ(ReadFile(Target), "xy");
    // The one entry is the target itself, so this also catches a leftover whose name lacks
    // ".tmp.".
    EXPECT_EQ(EntriesIn(Dir.Path()), 1u);
}

TEST(atomic, CreatesMissingNestedParents)
{
    TempDir Dir;
    const std::string Target = Dir / "one/two/three/file.txt";
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Target, "deep", 4));
    EXPECT_EQ(ReadFile(Target), "deep");
    EXPECT_TRUE(TempFilesIn(Dir / "one/two/three").empty());
}

TEST(atomic, BareFileNameWritesIntoWorkingDirectory)
{
    TempDir Dir;
    const fs::path Previous = fs::current_path();
    fs::current_path(Dir.Path());
    const bool Ok = tarvik_io::WriteFileAtomically("bare.txt", "here", 4);
    // The working directory belongs to the whole process. It is put back before the assertion,
    // because a failing ASSERT leaves the test at once and later tests would run from the wrong
    // folder.
    fs::current_path(Previous);
    ASSERT_TRUE(Ok);
    EXPECT_EQ(ReadFile(Dir / "bare.txt"), "here");
}

TEST(atomic, DirectoryTargetFailsAndStaysUnchanged)
{
    TempDir Dir;
    const std::string Target = Dir / "folder";
    fs::create_directory(Target);
    WriteFile(Target + "/inside.txt", "keep");
    EXPECT_FALSE(tarvik_io::WriteFileAtomically(Target, "data", 4));
    EXPECT_TRUE(fs::is_directory(Target));
    EXPECT_EQ(ReadFile(Target + "/inside.txt"), "keep");
    // Temporaries are made beside the target, so a leftover would lie in the outer folder, not
    // inside the folder that was the target.
    EXPECT_TRUE(TempFilesIn(Dir.Path()).empty());
}

TEST(atomic, ParentThatIsAFileFails)
{
    TempDir Dir;
    WriteFile(Dir / "plain", "x");
    EXPECT_FALSE(tarvik_io::WriteFileAtomically(Dir / "plain/child.txt", "data", 4));
    EXPECT_EQ(ReadFile(Dir / "plain"), "x");
}

// Root ignores directory permissions, so the write runs as an unprivileged user there.
TEST(atomic, UnwritableDirectoryFailsWithoutLeftovers)
{
    TempDir Dir;
    // The target file stays writable by its owner while its folder refuses new names. When the
    // test does not run as root, writing in place would therefore succeed, and the content check
    // at the end would show it.
    const std::string Locked = Dir / "locked";
    fs::create_directory(Locked);
    WriteFile(Locked + "/target.txt", "original");
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(Locked.c_str(), 0555);
    ::chmod((Locked + "/target.txt").c_str(), 0644);

    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights. The child reports through its exit status and leaves by _exit, which keeps the
    // copied test runner and its exit handlers from running a second time.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The group goes first: once setuid has given up root, setgid would no longer be allowed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const bool Ok = tarvik_io::WriteFileAtomically(Locked + "/target.txt", "new", 3);
        ::_exit(Ok ? 1 : 0);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // WEXITSTATUS means something only after a normal exit, so a child ended by a signal has to
    // fail here first.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: reported success, 3: could not drop privileges";
    EXPECT_EQ(ReadFile(Locked + "/target.txt"), "original");
    EXPECT_TRUE(TempFilesIn(Locked).empty());
}

// The temporary names, seen as the kernel creates them: target + ".tmp.<pid>.<thread>.<n>",
// and two calls in a row differ only in n, by one.
TEST(atomic, TemporaryNamesCountUpBesideTheTarget)
{
    TempDir Dir;
    // The watch must exist before the writes, since inotify reports only later events.
    // Non-blocking mode lets the read loop below end with -1 once the queue is empty instead of
    // waiting forever.
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    // A rename into place is reported as a move, not a creation, so the target's own name does not
    // appear and two writes give exactly two names.
    ASSERT_GE(::inotify_add_watch(Watch, Dir.Path().c_str(), IN_CREATE), 0);

    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Dir / "t.json", "1", 1));
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Dir / "t.json", "2", 1));

    std::vector<std::string> Created;
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
    alignas(inotify_event) char Buffer[4096];
    ssize_t Got;
    while ((Got = ::read(Watch, Buffer, sizeof Buffer)) > 0) {
        for (char* At = Buffer; At < Buffer + Got;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(At);
            if (Event->len)
                Created.emplace_back(Event->name);
            // Records vary in length: a fixed header, then len bytes of name including its NUL
            // padding. Stepping by the header size alone would land inside the name.
            At += sizeof(inotify_event) + Event->len;
        }
    }
    ::close(Watch);

    ASSERT_EQ(Created.size(), 2u);
    const std::string Prefix = "t.json.tmp." + std::to_string(::getpid()) + ".";
    for (const std::string& Name : Created)
        ASSERT_EQ(Name.rfind(Prefix, 0), 0u) << Name;
    // The last dot separates the counter. For "t.json.tmp.4120.77.5" the cut is at 18, leaving
    // "t.json.tmp.4120.77" to compare and "5" as the number.
    const std::size_t Cut0 = Created[0].rfind('.'), Cut1 = Created[1].rfind('.');
    EXPECT_EQ(Created[0].substr(0, Cut0), Created[1].substr(0, Cut1));
    // The prefix ends with a dot, so in that example it is 16 characters long and substr(16, 2)
    // gives "77".
    const std::string Thread = Created[0].substr(Prefix.size(), Cut0 - Prefix.size());
    ASSERT_FALSE(Thread.empty());
    EXPECT_TRUE(std::all_of(Thread.begin(), Thread.end(), ::isdigit)) << Thread;
    // Compared as numbers, so a step from 9 to 10 counts as one, which comparing text would not
    // show.
    EXPECT_EQ(std::stoull(Created[1].substr(Cut1 + 1)), std::stoull(Created[0].substr(Cut0 + 1)) + 1);
}

TEST(atomic, ConcurrentWritersOfOnePathEachReplaceWhole)
{
    TempDir Dir;
    const std::string Target = Dir / "shared.txt";
    std::vector<std::thread> Writers;
    // Index is captured by value because the loop goes on changing it while the threads run.
    for (int Index = 0; Index < 8; ++Index)
        Writers.emplace_back([&, Index] {
            // Length and letter belong together: writer 3 writes 1003 times 'd'. A file mixed from
            // two writers then fails the one-letter check, and a truncated or overlong one fails
            // the length check.
            const std::string Content(1000 + Index, char('a' + Index));
            for (int Round = 0; Round < 20; ++Round)
                EXPECT_TRUE(tarvik_io::WriteFileAtomically(Target, Content.data(), Content.size()));
        });
    for (auto& Writer : Writers)
        Writer.join();
    const std::string Final = ReadFile(Target);
    ASSERT_GE(Final.size(), 1000u);
    EXPECT_EQ(Final, std::string(Final.size(), Final[0]));
    EXPECT_EQ(Final.size(), 1000u + (Final[0] - 'a'));
    EXPECT_TRUE(TempFilesIn(Dir.Path()).empty());
}

TEST(atomic, JsonSortedKeysTwoSpaceIndentOneTrailingNewline)
{
    TempDir Dir;
    nlohmann::json Root = nlohmann::json::object();
    Root["b"] = 1;
    // Keys are inserted out of order at both levels, b before a and y before x, so the expected
    // text can only come from sorting.
    Root["a"] = {{"y", {1, 2}}, {"x", "é"}};
    ASSERT_TRUE(tarvik_io::WriteJsonAtomically(Dir / "out.json", Root));
    EXPECT_EQ(ReadFile(Dir / "out.json"), "{\n"
                                          "  \"a\": {\n"
                                          "    \"x\": \"é\",\n"
                                          "    \"y\": [\n"
                                          "      1,\n"
                                          "      2\n"
                                          "    ]\n"
                                          "  },\n"
                                          "  \"b\": 1\n"
                                          "}\n");
}

TEST(atomic, JsonInvalidUtf8BecomesReplacementCharacter)
{
    TempDir Dir;
    // Neither 0xFF nor 0xFE can occur in UTF-8. The library's default strict dump throws on such
    // bytes, but this write has to succeed.
    nlohmann::json Root = {{"name", std::string("ok\xff\xfe!")}};
    ASSERT_TRUE(tarvik_io::WriteJsonAtomically(Dir / "bad.json", Root));
    const std::string Text = ReadFile(Dir / "bad.json");
    // EF BF BD is U+FFFD in UTF-8. Only the first replacement is looked for, so the test does not
    // fix whether two bad bytes become one mark or two.
    EXPECT_NE(Text.find("ok\xEF\xBF\xBD"), std::string::npos) << Text;
    EXPECT_EQ(Text.back(), '\n');
    // With exceptions turned off, a parse failure yields a discarded value, which the next line
    // can assert on.
    const auto Parsed = nlohmann::json::parse(Text, nullptr, false);
    ASSERT_FALSE(Parsed.is_discarded());
    EXPECT_EQ(Parsed["name"].get<std::string>().substr(0, 2), "ok");
}

TEST(atomic, JsonScalarAndEmptyContainers)
{
    TempDir Dir;
    struct Case { nlohmann::json Value; const char* Expected; };
    const Case Cases[] = {
        {nlohmann::json::object(), "{}\n"},
        {nlohmann::json::array(), "[]\n"},
        {nlohmann::json(42), "42\n"},
        {nlohmann::json(nullptr), "null\n"},
    };
    // Each value goes to the same file, so every round after the first also replaces a different
    // text. Empty containers stay on one line despite the indent.
    for (const Case& C : Cases) {
        ASSERT_TRUE(tarvik_io::WriteJsonAtomically(Dir / "v.json", C.Value));
        EXPECT_EQ(ReadFile(Dir / "v.json"), C.Expected);
    }
}

// A writer killed at any moment leaves the target holding one complete content and at most
// the one temporary of the interrupted write.
TEST(atomic, LeftoverTemporariesOfDeadWritersGoAndLiveOnesStay)
{
    TempDir Dir;
    const std::string Dead = std::to_string(tarvik_test::DeadProcessId());
    // This child only sleeps, which gives the names below a process id that is alive during the
    // first write.
    const pid_t LiveChild = ::fork();
    ASSERT_GE(LiveChild, 0);
    if (LiveChild == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string Live = std::to_string(LiveChild);
    const std::string Self = std::to_string(::getpid());
    const auto TwoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);

    // Old moves the file's time back two hours, and Stays is what is expected after the first
    // write. Together the rows say that a dead writer's temporary goes at any age, a live one's
    // only when old, and our own process's not even then.
    struct Case
    {
        std::string Name;
        bool Old;
        bool Stays;
    };
    // The rows with a foreign or malformed name are all old, so being recent cannot be what saves
    // them.
    const std::vector<Case> Cases = {
        {"state.json.tmp." + Dead + ".140234.3", false, false},
        {"state.json.tmp." + Dead + ".1.0", true, false},
        {"state.json.tmp." + Live + ".99.7", true, false}, // the id may have been reused
        {"state.json.tmp." + Live + ".99.8", false, true},  // a write in progress
        {"state.json.tmp." + Self + ".5.1", true, true},    // another thread of ours
        {"other.json.tmp." + Dead + ".1.2", true, true},    // another target's
        {"state.json.tmp." + Dead + ".1", true, true},      // not the writer's pattern
        {"state.json.tmp." + Dead + ".1.x", true, true},
        {"state.json.tmp." + Dead + ".1.2.3", true, true},
        {"state.json.tmp.0.1.2", true, true},
        {"xstate.json.tmp." + Dead + ".1.2", true, true},
    };
    for (const Case& C : Cases) {
        WriteFile(Dir / C.Name, "partial");
        if (C.Old)
            fs::last_write_time(Dir / C.Name, TwoHoursAgo);
    }
    // Only regular files are the writer's: a folder of that name stays.
    const std::string Folder = "state.json.tmp." + Dead + ".7.7";
    // The name fits the pattern and its writer is dead, so only its being a folder keeps it.
    fs::create_directory(Dir / Folder);

    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Dir / "state.json", "{}", 2));
    EXPECT_EQ(ReadFile(Dir / "state.json"), "{}");
    for (const Case& C : Cases)
        EXPECT_EQ(fs::exists(Dir / C.Name), C.Stays) << C.Name;
    EXPECT_TRUE(fs::is_directory(Dir / Folder));

    ::kill(LiveChild, SIGKILL);
    // A killed child keeps its process id until it is waited for, so without this step the id
    // would still be in use during the next write.
    int Status = 0;
    ::waitpid(LiveChild, &Status, 0);
    // Once its writer is gone, the live writer's temporary is a leftover too.
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Dir / "state.json", "{}", 2));
    // The file is as recent as when it survived the first write; only the end of its writer has
    // changed.
    EXPECT_FALSE(fs::exists(Dir / ("state.json.tmp." + Live + ".99.8")));
}

TEST(atomic, SigkillAtAnyMomentNeverLeavesPartialTarget)
{
    TempDir Dir;
    const std::string Target = Dir / "state.bin";
    const std::string ContentA(3 << 20, 'a');
    // Megabytes make a write long enough for a kill to land inside it. B differs from A in letter
    // and is 4099 bytes longer, so neither a mixture nor a cut-off copy can equal one of them.
    const std::string ContentB((3 << 20) + 4099, 'b');
    ASSERT_TRUE(tarvik_io::WriteFileAtomically(Target, ContentA.data(), ContentA.size()));

    // A fixed seed repeats the sequence of random draws from run to run; where each kill lands
    // still depends on the machine.
    std::mt19937 Random(20261217);
    int MostDelayUs = 30000;
    int SeenA = 0, SeenB = 0;
    // At least this many kills; more until both contents have been seen, since a slow
    // machine may need longer to finish its first rename: then the kills come later too.
    constexpr int Rounds = 60;
    constexpr int MostRounds = 3000;
    for (int Round = 0; Round < MostRounds && (Round < Rounds || SeenA == 0 || SeenB == 0); ++Round) {
        // After round 60 the longest delay doubles every 60 rounds: 60000 at round 60, 120000 at
        // 120, and so on, until round 420 reaches the cap of 2000000 microseconds.
        if (Round >= Rounds && Round % Rounds == 0)
            MostDelayUs = std::min(MostDelayUs * 2, 2000000);
        std::uniform_int_distribution<int> DelayUs(0, MostDelayUs);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // The loop has no exit, so the child never gets back into the test code and ends only
            // by the kill. It starts with B because the target first holds A, which makes the
            // first finished rename visible.
            for (unsigned Turn = 0;; ++Turn) {
                const std::string& Content = (Turn % 2) ? ContentA : ContentB;
                tarvik_io::WriteFileAtomically(Target, Content.data(), Content.size());
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(DelayUs(Random)));
        ::kill(Child, SIGKILL);
        int Status = 0;
        // Waiting comes before reading: once the child is reaped, no rename or new temporary can
        // slip in between the checks below.
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);

        const std::string Now = ReadFile(Target);
        if (Now == ContentA)
            ++SeenA;
        else if (Now == ContentB)
            ++SeenB;
        else
            FAIL() << "round " << Round << ": target holds " << Now.size() << " bytes of neither content";

        const auto Leftovers = TempFilesIn(Dir.Path());
        // Leftovers are removed at the end of each round, so this limit applies to a single
        // interrupted write and not to a sum over rounds.
        ASSERT_LE(Leftovers.size(), 1u) << "round " << Round;
        for (const auto& Name : Leftovers)
            fs::remove(Dir / Name);
    }
    // Both contents were seen as the target, so kills landed on both sides of renames.
    EXPECT_GT(SeenA, 0);
    EXPECT_GT(SeenB, 0);
    RecordProperty("SeenA", SeenA);
    RecordProperty("SeenB", SeenB);
}

} // namespace

namespace {

int AtomicModeOf(const std::string& Path)
{
    struct stat Status{};
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
    // gives -1, which equals no expected mode, so a file that was not written fails the
    // comparison.
    return ::stat(Path.c_str(), &Status) == 0 ? int(Status.st_mode & 07777) : -1;
}

} // namespace

// A file holding secrets is owner-only whatever the umask, and even when its temporary name
// was taken by an older file readable by all.
TEST(atomic, ModeIsSetOnTheNewFile)
{
    TempDir Dir("tarvik-atomic-mode");
    // With a umask of 0 nothing is filtered: 0666 arrives whole, where 022 would make it 0644, and
    // 0600 can only come from the requested mode. The umask is process-wide, so the checks below
    // are EXPECTs, which let the test reach the line that restores it.
    const mode_t OldMask = ::umask(0);
    struct ModeCase
    {
        const char* Name;
        bool bJson;
        mode_t Mode;
        int Expected;
    };
    const ModeCase Cases[] = {
        {"default", false, 0666, 0666},
        {"owner only", false, 0600, 0600},
        {"json owner only", true, 0600, 0600},
        {"json default", true, 0666, 0666},
    };
    for (const ModeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Path = Dir / (std::string(Case.Name) + ".txt");
        const bool bWritten = Case.bJson ? tarvik_io::WriteJsonAtomically(Path, nlohmann::json{{"k", 1}}, Case.Mode)
                                         : tarvik_io::WriteFileAtomically(Path, "abc", 3, Case.Mode);
        EXPECT_TRUE(bWritten);
        EXPECT_EQ(AtomicModeOf(Path), Case.Expected);
    }
    const std::string Target = Dir / "secret.txt";
    const std::string Temporary = Dir / "secret.txt.tmp.old";
    // A mode given to open applies only when the file is created. Reusing this existing 0644 file
    // as it is would carry its mode over to the target, which the 0600 check below rules out.
    WriteFile(Temporary, "older");
    ::chmod(Temporary.c_str(), 0644);
    EXPECT_TRUE(tarvik_io::ReplaceFileThroughTemporary(Target, Temporary, "abc", 3, 0600));
    EXPECT_EQ(AtomicModeOf(Target), 0600);
    EXPECT_EQ(ReadFile(Target), "abc");
    ::umask(OldMask);
}
