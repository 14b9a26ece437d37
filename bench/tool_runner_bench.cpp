// The tool runner and the ripper's progress parsing:
//   - capture throughput: a file of 100 MB read back through RunCommandWithProgress against
//     `cat FILE > /dev/null` started without a shell (the cost of the pipe, not of the tool);
//   - cancel latency: from setting the cancel flag to the run's return, median of 20 runs;
//   - 200 KB of cdparanoia-style progress fed in 256-byte chunks to the incremental parser
//     against re-parsing the whole accumulated text at every chunk.
//   build/bench/tool_runner_bench [--quick]     (--quick: 20 MB)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "ripper/audio_cd_ripper_internal.h"
#include "services/tool_runner.h"

// Times three things in turn, each against a yardstick or a known starting moment, and prints
// medians and ratios. main writes one scratch file, then alternates a captured run with a bare
// spawn of cat over it, and removes the file before the later stages begin. The cancel stage sets
// an atomic flag from a second thread while the main thread is blocked in the run. The parsing
// stage needs no child process and feeds generated text to both parsers. The environment declared
// here is handed on to the spawned cat.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty. An
// even count gives the upper of the two middle values: 20 runs yield index 10, the eleventh
// smallest.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

bool MakeFile(const std::string& Path, std::size_t Size)
{
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0)
        return false;
    std::string Block(1 << 20, '\0');
    for (std::size_t I = 0; I < Block.size(); ++I)
        Block[I] = static_cast<char>('a' + I % 26);
    // Writes whole 1 MiB blocks and then the rest: 100,000,000 bytes are 95 full blocks and a last
    // part of 385,280. A short write counts as a failure, just like an error.
    for (std::size_t Done = 0; Done < Size;) {
        const std::size_t Part = std::min(Block.size(), Size - Done);
        if (::write(Fd, Block.data(), Part) != static_cast<ssize_t>(Part)) {
            ::close(Fd);
            return false;
        }
        Done += Part;
    }
    ::close(Fd);
    return true;
}

// cat FILE with its output on /dev/null, no shell.
double CatToNull(const std::string& Path)
{
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string Cat = "cat";
    std::string File = Path;
    // posix_spawnp wants writable char pointers, hence the local strings, which have to outlive
    // the call.
    char* Argv[] = {Cat.data(), File.data(), nullptr};
    // The clock covers starting the process as well as its reading, as the timing of the captured
    // run does.
    const auto Start = Clock::now();
    pid_t Child = -1;
    // A failed spawn returns an error number instead of setting errno; it is reported as -1.0,
    // which no real timing can be.
    if (posix_spawnp(&Child, "cat", &Actions, nullptr, Argv, environ) != 0) {
        posix_spawn_file_actions_destroy(&Actions);
        return -1.0;
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    const double Elapsed = Seconds(Start);
    posix_spawn_file_actions_destroy(&Actions);
    return Elapsed;
}

std::string CdparanoiaProgress(std::size_t Bytes)
{
    std::string Text = "cdparanoia III release 10.2 (September 11, 2008)\n\nRipping from sector       0 (track  1 [0:00.00])\n";
    // Each step adds a line ended by a newline and a progress line ended by a carriage return.
    // Step 45 gives position 52920, five arrows and 45%; the percentage starts again at 0 after
    // 100.
    for (int Step = 0; Text.size() < Bytes; ++Step) {
        Text += "##: 0 [read] @ " + std::to_string(Step * 1176) + "\n (== PROGRESS == [" +
                std::string(static_cast<std::size_t>(Step % 40), '>') + "| 0" + std::to_string(Step * 13) +
                " 00 ] == :^D * ==)   " + std::to_string(Step % 101) + "%\r";
    }
    // The last step overshoots the size and is cut here, so the text may end in the middle of a
    // line.
    Text.resize(Bytes);
    return Text;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const std::size_t Size = (bQuick ? 20u : 100u) * 1000u * 1000u;
    const char* Base = std::getenv("TMPDIR");
    // The process id keeps benches running at the same time from sharing a file. An empty TMPDIR
    // counts as unset.
    const std::string Path = std::string(Base && *Base ? Base : "/tmp") + "/tarvik-tool-runner-bench-" + std::to_string(::getpid());
    if (!MakeFile(Path, Size)) {
        std::fprintf(stderr, "tool_runner_bench: cannot write %s\n", Path.c_str());
        return 1;
    }

    // Capture throughput.
    const std::atomic<bool> NoCancel{false};
    std::vector<double> Ours;
    std::vector<double> Cat;
    for (int Run = 0; Run < 5; ++Run) {
        std::size_t Seen = 0;
        const auto Start = Clock::now();
        const CommandResult R =
            RunCommandWithProgress({"cat", Path}, NoCancel, [&](std::string_view Chunk, bool) { Seen += Chunk.size(); });
        Ours.push_back(Seconds(Start));
        // The bytes passed to the callback and those kept in the result must both add up to the
        // file's size, or the timing would describe an incomplete capture.
        if (R.ExitCode != 0 || R.Output.size() != Size || Seen != Size) {
            std::fprintf(stderr, "tool_runner_bench: the run captured %zu of %zu bytes\n", R.Output.size(), Size);
            ::unlink(Path.c_str());
            return 1;
        }
        Cat.push_back(CatToNull(Path));
    }
    ::unlink(Path.c_str());
    const double OursS = Median(Ours);
    const double CatS = Median(Cat);
    std::printf("capture %zu MB: tool_runner %.3f s (%.0f MB/s), cat > /dev/null %.3f s\n", Size / 1000000, OursS,
                Size / 1e6 / OursS, CatS);
    std::printf("ratio tool_runner capture ours/cat=%.2f\n", OursS / CatS);

    // Cancel latency.
    std::vector<double> Latency;
    for (int Run = 0; Run < 20; ++Run) {
        std::atomic<bool> Cancel{false};
        Clock::time_point CancelAt;
        std::thread Canceller([&] {
            // The pause lets the run get under way, so that the flag interrupts a running command.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The time is taken before the flag is set, so the latency includes the whole
            // reaction. It is a plain variable, and the main thread reads it only after the join.
            CancelAt = Clock::now();
            Cancel = true;
        });
        const CommandResult R = RunCommand({"sleep", "600"}, Cancel);
        // Taken before the join, so that waiting for the thread isn't counted.
        const auto Returned = Clock::now();
        Canceller.join();
        // 143 is 128 + 15, the shell convention for a process ended by SIGTERM.
        if (!R.Cancelled || R.ExitCode != 143)
            std::fprintf(stderr, "tool_runner_bench: cancel gave %d\n", R.ExitCode);
        Latency.push_back(std::chrono::duration<double, std::milli>(Returned - CancelAt).count());
    }
    std::printf("cancel latency median over 20 runs: %.1f ms (max %.1f ms)\n", Median(Latency),
                *std::max_element(Latency.begin(), Latency.end()));

    // Progress parsing.
    const std::string Text = CdparanoiaProgress(200 * 1000);
    // 200,000 bytes make 782 chunks, the last of 64 bytes, since substr stops at the end of the
    // text. A boundary can fall inside a number, so the incremental parser has to carry state from
    // one chunk to the next.
    const std::size_t Chunk = 256;
    double IncrementalValue = -1.0;
    double WholeValue = -1.0;
    std::vector<double> Incremental;
    std::vector<double> Whole;
    for (int Run = 0; Run < 5; ++Run) {
        auto Start = Clock::now();
        // A new parser for each run, built inside the timing, as the accumulated string below is.
        IncrementalPercentParser Parser;
        for (std::size_t At = 0; At < Text.size(); At += Chunk) {
            Parser.Feed(std::string_view(Text).substr(At, Chunk));
            Parser.Last(IncrementalValue);
        }
        Incremental.push_back(Seconds(Start));

        Start = Clock::now();
        std::string Accumulated;
        for (std::size_t At = 0; At < Text.size(); At += Chunk) {
            Accumulated.append(std::string_view(Text).substr(At, Chunk));
            // Gets the whole text so far at every chunk: 256 bytes, then 512, and so on, about 78
            // MB in total for 200 KB of input.
            ExtractLastPercent(Accumulated, WholeValue);
        }
        Whole.push_back(Seconds(Start));
    }
    if (IncrementalValue != WholeValue)
        std::fprintf(stderr, "tool_runner_bench: the parsers disagree (%g, %g)\n", IncrementalValue, WholeValue);
    std::printf("progress_parse 200 KB in 256-byte chunks: incremental %.3f ms, whole-text re-parse %.3f ms\n",
                Median(Incremental) * 1e3, Median(Whole) * 1e3);
    std::printf("ratio progress_parse incremental/whole=%.4f\n", Median(Incremental) / Median(Whole));
    return 0;
}
