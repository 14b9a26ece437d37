// Every benchmark, program or script, takes its command line as the programs do: --help
// answers with the usage and status 0; an unknown option, or a stray word where none is
// taken, is refused with the usage line, the reason and status 2, before anything is
// measured (a benchmark that went on would run into the time limit here).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built benchmarks and their scripts through the shell and checks how they answer good
// and bad command lines. Benchmarks derives the list from the source directory, so a new benchmark
// is covered without an edit here. RunBench sends both output streams to files in the test's
// temporary directory and returns them with the exit status. Both tests skip when the build has no
// bench directory.
struct Ran
{
    int Status = -1;
    std::string Out, Err;
};

Ran RunBench(const std::string& Command, const tarvik_test::TempDir& Dir)
{
    // The files are overwritten by the next run, so one directory serves a whole test as long as
    // runs follow one another.
    const fs::path Out = Dir / "out", Err = Dir / "err";
    // A run cut off by timeout ends with status 124, which matches neither 0 nor 2, and the empty
    // standard input keeps a program from waiting for typing.
    const int Raw = std::system(("timeout 60 " + Command + " >'" + Out.string() + "' 2>'" + Err.string() + "' </dev/null").c_str());
    Ran Result;
    // A shell ended by a signal gives -1, a status that no test expects.
    Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    Result.Out = tarvik_test::ReadFile(Out);
    Result.Err = tarvik_test::ReadFile(Err);
    return Result;
}

// Each bench/*_bench.cpp is built as build/bench/<name>; idle_cpu and the scripts beside them.
std::vector<std::string> Benchmarks()
{
    const fs::path Source = tarvik_test::SourcePath("bench");
    const fs::path Built = fs::path(tarvik_test::BuildPath("build")) / "bench";
    std::vector<std::string> Commands;
    for (const auto& Entry : fs::directory_iterator(Source)) {
        const std::string Name = Entry.path().stem().string();
        if (Entry.path().extension() == ".cpp" && (Name.ends_with("_bench") || Name == "idle_cpu"))
            Commands.push_back("'" + (Built / Name).string() + "'");
        else if (Entry.path().extension() == ".sh" && Name != "bench_args")
            Commands.push_back("bash '" + Entry.path().string() + "'");
    }
    return Commands;
}

TEST(bench_args, EveryBenchmarkAnswersHelpAndRefusesAnUnknownOption)
{
    if (!fs::is_directory(fs::path(tarvik_test::BuildPath("build")) / "bench"))
        GTEST_SKIP() << "this build has no benchmarks";
    tarvik_test::TempDir Dir("tarvik-bench-args");
    const std::vector<std::string> Commands = Benchmarks();
    // Guards against a list that came out short or empty, with which the loop would pass without
    // testing much.
    ASSERT_GT(Commands.size(), 60u);
    for (const std::string& Command : Commands) {
        SCOPED_TRACE(Command);
        const Ran Help = RunBench(Command + " --help", Dir);
        EXPECT_EQ(Help.Status, 0) << Help.Err;
        // rfind with position 0 can match at the start alone, so this is a prefix check.
        EXPECT_EQ(Help.Out.rfind("Usage: ", 0), 0u) << Help.Out;
        const Ran Bogus = RunBench(Command + " --bogus", Dir);
        EXPECT_EQ(Bogus.Status, 2) << Bogus.Out << Bogus.Err;
        EXPECT_EQ(Bogus.Err.rfind("Usage: ", 0), 0u) << Bogus.Err;
        EXPECT_NE(Bogus.Err.find("unknown option --bogus (--help lists the options)"), std::string::npos) << Bogus.Err;
    }
}

TEST(bench_args, ValuesAndWordsAreChecked)
{
    if (!fs::is_directory(fs::path(tarvik_test::BuildPath("build")) / "bench"))
        GTEST_SKIP() << "this build has no benchmarks";
    tarvik_test::TempDir Dir("tarvik-bench-args");
    const std::string Bench = fs::path(tarvik_test::BuildPath("build")) / "bench";
    const struct
    {
        const char* Arguments;
        const char* Reason;
    } Cases[] = {
        {"sftp_throughput_bench --only", "--only needs a value (CASE)"},
        {"sftp_throughput_bench --only sideways", "no case sideways to run alone"},
        {"sftp_throughput_bench --quick=yes", "--quick takes no value"},
        {"sysmon_sample_bench --procs many", "--procs wants a whole number of at least 1, not 'many'"},
        {"plant_query_bench --plants=0", "--plants wants a whole number of at least 1, not '0'"},
        {"deck_state_bench stray", "unexpected argument stray"},
        {"file_listing_bench 10 20", "one COUNT at most"},
        {"obj_parse_bench --benchmark_filtr=Grid", "unknown option --benchmark_filtr=Grid"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments);
        // The quote closes before the slash, so the shell still splits the rest:
        // '.../bench'/file_listing_bench 10 20 has two arguments.
        const Ran Result = RunBench("'" + Bench + "'/" + Case.Arguments, Dir);
        EXPECT_EQ(Result.Status, 2) << Result.Out << Result.Err;
        // The hint must follow the reason directly, so extra words after the expected reason fail
        // the case.
        EXPECT_NE(Result.Err.find(std::string(Case.Reason) + " (--help lists the options)"), std::string::npos)
            << Result.Err;
    }
}

} // namespace
