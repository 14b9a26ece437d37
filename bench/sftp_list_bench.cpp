// Remote listings against OpenSSH's sftp client, both on one loopback sshd started here:
// one listing of a large directory, then many small listings in a row, where each of ours
// opens a session of its own and sftp keeps one. Its own main: one run prints every figure.
//   build/bench/sftp_list_bench [--quick]    (--quick: 1,000 entries and 10 repeats)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "commander/divazaduvudremote.h"
#include "sftp_peers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(const std::function<void()>& Work)
{
    const auto Start = Clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// Calls Work Runs + 1 times and returns the middle of the sorted times: index 2 of 5, or 1 of 3.
// An even count gives the upper of the two middle values. Runs must be at least 1, or there is no
// element to return.
double MedianMs(const std::function<void()>& Work, int Runs)
{
    Work(); // warm-up, not timed
    std::vector<double> Times;
    for (int Run = 0; Run < Runs; ++Run)
        Times.push_back(Milliseconds(Work));
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

// OpenSSH's sftp in batch mode with Commands on its standard input; nothing of the real
// ~/.ssh is read (-F /dev/null, the sandbox's known hosts, the fixture's key only).
bool RunSftp(const tarvik_test::SshSandbox& Sandbox, const tarvik_test::SshdFixture& Sshd,
             const std::string& Commands)
{
    // BatchMode forbids prompts, so a refused key ends in an error and not in a hang. Strict
    // checking means the server's host key must already be in the sandbox's known hosts. In batch
    // mode sftp stops at a failing ls with a non-zero status, which lets the caller notice it.
    const std::vector<std::string> Arguments = {
        "/usr/bin/sftp", "-q", "-b", "-", "-F", "/dev/null", "-P", std::to_string(Sshd.Port()), "-i", Sshd.ClientKey(),
        "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes",
        "-o", "UserKnownHostsFile=" + Sandbox.KnownHostsPath(), "-o", "GlobalKnownHostsFile=/dev/null",
        Sandbox.User() + "@127.0.0.1"};
    return tarvik_test::RunProgram(Arguments, nullptr, &Commands);
}

// Makes Count files of one byte each, named entry0.dat upwards. It writes straight to the local
// disk, as the server runs on this machine and serves the same directory.
void Populate(const std::string& Directory, int Count)
{
    fs::create_directories(Directory);
    for (int Index = 0; Index < Count; ++Index) {
        const int Descriptor =
            ::open((Directory + "/entry" + std::to_string(Index) + ".dat").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (Descriptor >= 0) {
            (void)!::write(Descriptor, "x", 1);
            ::close(Descriptor);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Entries = bQuick ? 1000 : 10000;
    const int Repeats = bQuick ? 10 : 100;

    // The sandbox is declared first because the log path lies in its home. Destruction runs in
    // reverse, so the server goes and the variable is restored before the sandbox does.
    tarvik_test::SshSandbox Sandbox;
    tarvik_test::ScopedEnv Log("TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/divazaduvud.log");
    tarvik_test::SshdFixture Sshd;
    std::string Error;
    if (!Sshd.Start(Error) || !Sandbox.InstallKey(Sshd.ClientKey(), "id_ed25519")) {
        std::fprintf(stderr, "sftp_list_bench: no sshd: %s\n", Error.c_str());
        return 1;
    }
    DIVazaduvudRemoteConnectionInfo Info;
    // Fills Info, whose RootPath every listing below is built on, so it has to succeed before
    // anything is timed.
    if (!DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "", "~", Sshd.Port(), true}, Info, Error)) {
        std::fprintf(stderr, "sftp_list_bench: connect failed: %s\n", Error.c_str());
        return 1;
    }
    // Resolved once so that Large and Small share exactly this prefix; ListOnce cuts it off again
    // by length.
    const std::string Login = fs::canonical(Sshd.LoginDirectory()).string();
    const std::string Large = Login + "/large";
    const std::string Small = Login + "/small";
    Populate(Large, Entries);
    Populate(Small, 10);

    std::size_t Listed = 0;
    bool bOk = true;
    const auto ListOnce = [&](const std::string& Directory) {
        std::vector<DIVazaduvudEntry> List;
        std::string Resolved;
        // Swaps the local login prefix for the remote root: with a Login of /a/b, the directory
        // /a/b/large leaves /large to be added to RootPath. Directory must therefore begin with
        // Login. The call comes before the && so that a listing is still made after an earlier one
        // failed.
        bOk = DIVazaduvudRemoteList(Info.RootPath + Directory.substr(Login.size()), List, Resolved, Error) && bOk;
        Listed = List.size();
    };
    const int Runs = bQuick ? 3 : 5;
    const double Ours = MedianMs([&] { ListOnce(Large); }, Runs);
    // Every listing overwrites Listed, so the large count is saved before the small directory is
    // listed.
    const std::size_t LargeListed = Listed;
    // Starting the sftp process and logging in are part of this time, just as our figure includes
    // opening its session.
    const double OpenSsh = MedianMs([&] { bOk = RunSftp(Sandbox, Sshd, "ls -l " + Large + "\n") && bOk; }, Runs);

    // All repeats go into one command text, so sftp lists the small directory 100 times (10 with
    // --quick) over a single login.
    std::string Batch;
    for (int Index = 0; Index < Repeats; ++Index)
        Batch += "ls -l " + Small + "\n";
    // One timed run is the whole series of listings, so the printed time is for all the repeats
    // together and not for one call.
    const double OursRepeat = MedianMs(
        [&] {
            for (int Index = 0; Index < Repeats; ++Index)
                ListOnce(Small);
        },
        Runs);
    const double OpenSshRepeat = MedianMs([&] { bOk = RunSftp(Sandbox, Sshd, Batch) && bOk; }, Runs);
    // bOk gathers the outcome of both sides, warm-up runs included. It is tested before any
    // output, so no ratio is printed from a run in which a listing failed.
    if (!bOk) {
        std::fprintf(stderr, "sftp_list_bench: a listing failed: %s\n", Error.c_str());
        return 1;
    }

    std::printf("%-18s %8s %8s %12s %12s\n", "case", "entries", "calls", "ours_ms", "openssh_ms");
    std::printf("%-18s %8d %8d %12.1f %12.1f\n", "one listing", Entries, 1, Ours, OpenSsh);
    std::printf("%-18s %8d %8d %12.1f %12.1f\n", "repeated listing", 10, Repeats, OursRepeat, OpenSshRepeat);
    // Both ratios divide our median by that of sftp, so below 1 ours was faster: 30 ms against 40
    // ms prints 0.75.
    std::printf("ratio sftp_list ours/openssh=%.2f (ours %.1f ms, openssh %.1f ms, %zu entries listed)\n",
                Ours / OpenSsh, Ours, OpenSsh, LargeListed);
    std::printf("ratio sftp_list_repeat ours/openssh=%.2f (ours %.1f ms for %d sessions, openssh %.1f ms for one "
                "session)\n",
                OursRepeat / OpenSshRepeat, OursRepeat, Repeats, OpenSshRepeat);
    return 0;
}
