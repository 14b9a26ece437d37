// SFTP throughput against OpenSSH's sftp client, both on one loopback sshd started here, with
// the same key, cipher and MAC: one large file and a tree of small files, each uploaded and
// downloaded through our transfer job and through `sftp -b`; best of three, the order
// alternating, every run's result checked by SHA-256 (a broken run gives no figure but FAILED
// with the transfer's own message, or with both digests when the data differs). Then our
// upload and download again with forced stream counts and buffer sizes. Loopback has no
// latency: there parallel streams gain only by spreading the cipher work over cores. Each case
// ends with a throughput ratio, our rate over OpenSSH's: above 1 is faster.
//   build/bench/sftp_throughput_bench [--quick] [--only <upload|download>-<file|tree>|forced]
//   (--quick: 64 MiB and 1,000 files; --only: that case or the forced runs alone, for profiling;
//   the exit status is 1 when a case failed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench_args.h"
#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudremote_transfer.h"
#include "sftp_peers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figure
{
    double Seconds = 1e300;
    double CpuSeconds = 0;
    bool bOk = true;
    // Why the first failed run failed: the job's own message, or both digests.
    std::string Failure;
};

// What one run did: whether the transfer reported success, and its message either way.
struct RunResult
{
    bool bDone = false;
    std::string Message;
};

double CpuSeconds(int Who)
{
    rusage Usage{};
    ::getrusage(Who, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Digest of a file, or of every file of a tree with its relative name.
std::string Digest(const std::string& Path)
{
    std::string Output;
    const std::string Script = fs::is_directory(Path)
                                   ? "cd '" + Path + "' && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum"
                                   : "sha256sum < '" + Path + "'";
    if (!tarvik_test::RunProgram({"/bin/sh", "-c", Script}, &Output))
        return "failed";
    return Output.substr(0, 64);
}

void WriteRandom(const std::string& Path, std::uint64_t Size, std::mt19937_64& Random)
{
    std::ofstream Out(Path, std::ios::binary);
    std::vector<std::uint64_t> Block(1 << 17);
    for (std::uint64_t Done = 0; Done < Size;) {
        for (auto& Word : Block)
            Word = Random();
        const std::uint64_t Chunk = std::min<std::uint64_t>(Size - Done, Block.size() * 8);
        Out.write(reinterpret_cast<const char*>(Block.data()), static_cast<std::streamsize>(Chunk));
        Done += Chunk;
    }
}

class Bench
{
public:
    bool Start(std::string& Error)
    {
        if (!Sshd.Start(Error) || !Sandbox.InstallKey(Sshd.ClientKey(), "id_ed25519"))
            return false;
        DIVazaduvudRemoteConnectionInfo Info;
        if (!DIVazaduvudRemoteConnect({"127.0.0.1", Sandbox.User(), "", "~", Sshd.Port(), true}, Info, Error))
            return false;
        // The names the library agreed on, so sftp runs with the same ones.
        divazaduvudremote_internal::StoredConnection Stored;
        divazaduvudremote_internal::ParsedRemotePath Parsed;
        divazaduvudremote_internal::RemoteSession Session;
        if (!divazaduvudremote_internal::LookupConnection(Uri("/"), Parsed, Stored, Error) ||
            !Session.Open(Stored, Error))
            return false;
        const char* Crypt = libssh2_session_methods(Session.SessionHandle(), LIBSSH2_METHOD_CRYPT_CS);
        const char* Mac = libssh2_session_methods(Session.SessionHandle(), LIBSSH2_METHOD_MAC_CS);
        Cipher = Crypt ? Crypt : "aes128-ctr";
        MacName = Mac ? Mac : "hmac-sha2-256";
        Login = fs::canonical(Sshd.LoginDirectory()).string();
        return true;
    }
    std::string Uri(const std::string& Path) const
    {
        return "sftp://" + Sandbox.User() + "@127.0.0.1:" + std::to_string(Sshd.Port()) + Path;
    }
    RunResult Ours(const std::string& Source, bool bSourceRemote, const std::string& TargetDirectory,
                   bool bTargetRemote)
    {
        auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "bench");
        const std::string Path = bSourceRemote ? Uri(Source) : Source;
        RunDIVazaduvudRemoteTransferJob(Job, {{fs::path(Source).filename().string(), Path, fs::is_directory(Source)}},
                                        bTargetRemote ? Uri(TargetDirectory) : TargetDirectory, false,
                                        DIVazaduvudTransferConflictPolicy::Overwrite);
        const DIVazaduvudTransferUiSnapshot Snapshot = Job->MakeUiSnapshot();
        return {Snapshot.bSucceeded, Snapshot.MessageText};
    }
    RunResult OpenSsh(const std::string& Commands)
    {
        const std::vector<std::string> Arguments = {
            "/usr/bin/sftp", "-q", "-b", "-", "-F", "/dev/null", "-P", std::to_string(Sshd.Port()), "-i",
            Sshd.ClientKey(), "-c", Cipher, "-o", "MACs=" + MacName, "-o", "IdentitiesOnly=yes", "-o",
            "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-o",
            "UserKnownHostsFile=" + Sandbox.KnownHostsPath(), "-o", "GlobalKnownHostsFile=/dev/null",
            Sandbox.User() + "@127.0.0.1"};
        // Its errors as it printed them, standard error with the rest.
        const std::vector<std::string> Shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
        std::vector<std::string> Command = Shell;
        Command.insert(Command.end(), Arguments.begin(), Arguments.end());
        RunResult Run;
        Run.bDone = tarvik_test::RunProgram(Command, &Run.Message, &Commands);
        while (!Run.Message.empty() && (Run.Message.back() == '\n' || Run.Message.back() == '\r'))
            Run.Message.pop_back();
        if (!Run.bDone && Run.Message.empty())
            Run.Message = "sftp failed without a word";
        return Run;
    }
    // Clears the destination, runs, checks the result's digest. The first failure's reason
    // stays in Into.Failure.
    void Measure(Figure& Into, const std::string& Result, const std::string& Expected,
                 const std::function<RunResult()>& Work)
    {
        fs::remove_all(Result);
        // The run before left up to a GiB of dirty pages: written back now, they do not slow
        // whichever side runs next.
        ::sync();
        const double CpuBefore = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
        const auto Start = Clock::now();
        const RunResult Run = Work();
        const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
        const double Cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - CpuBefore;
        const std::string Got = Run.bDone ? Digest(Result) : std::string();
        if (!Run.bDone || Got != Expected) {
            if (Into.Failure.empty())
                Into.Failure = !Run.bDone ? "\"" + Run.Message + "\""
                                          : "sha256 expected " + Expected + ", got " + Got + " (\"" + Run.Message + "\")";
            Into.bOk = false;
            return;
        }
        if (Seconds < Into.Seconds) {
            Into.Seconds = Seconds;
            Into.CpuSeconds = Cpu;
        }
    }

    tarvik_test::SshSandbox Sandbox;
    tarvik_test::ScopedEnv Log{"TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/divazaduvud.log"};
    tarvik_test::SshdFixture Sshd;
    tarvik_test::TempDir Local{"tarvik-sftp-bench"};
    std::string Cipher, MacName, Login;
};

std::string Rate(const Figure& Each, double Amount, const char* Unit)
{
    if (!Each.bOk)
        return "FAILED: " + Each.Failure;
    char Text[96];
    std::snprintf(Text, sizeof(Text), "%.1f %s (cpu %.2f s)", Amount / Each.Seconds, Unit, Each.CpuSeconds);
    return Text;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Args Args(argc, argv,
                           {{"--quick", nullptr, "64 MiB and 1,000 files"},
                            {"--only", "CASE", "upload-file, download-file, upload-tree, download-tree or forced alone"}});
    const bool bQuick = Args.Has("--quick");
    const std::string Only = Args.Value("--only");
    // A failed case still lets the others run; the exit status tells of it.
    bool bFailed = false;
    if (Args.Has("--only") && Only != "forced" && Only != "upload-file" && Only != "download-file" &&
        Only != "upload-tree" && Only != "download-tree")
        Args.Refuse("no case " + Only + " to run alone");
    const std::uint64_t FileBytes = bQuick ? 64ull << 20 : 1ull << 30;
    const int TreeFiles = bQuick ? 1000 : 10000;
    constexpr int kRuns = 3;

    Bench B;
    std::string Error;
    if (!B.Start(Error)) {
        std::fprintf(stderr, "sftp_throughput_bench: no sshd: %s\n", Error.c_str());
        return 1;
    }
    std::mt19937_64 Random(42);
    const std::string Source = B.Local / "source";
    fs::create_directories(Source + "/tree");
    WriteRandom(Source + "/file", FileBytes, Random);
    for (int Index = 0; Index < TreeFiles; ++Index)
        WriteRandom(Source + "/tree/f" + std::to_string(Index), 4096, Random);
    // The download sources are server-side copies of the same data.
    fs::copy(Source, B.Login + "/served", fs::copy_options::recursive);
    const std::string FileDigest = Digest(Source + "/file");
    const std::string TreeDigest = Digest(Source + "/tree");
    const std::string Up = B.Login + "/up";
    const std::string Down = B.Local / "down";
    fs::create_directories(Up);
    fs::create_directories(Down);

    std::printf("cipher %s mac %s, file %llu MiB, tree %d files of 4 KiB, best of %d; ratio = our rate over "
                "OpenSSH's (above 1 is faster)\n",
                B.Cipher.c_str(), B.MacName.c_str(), static_cast<unsigned long long>(FileBytes >> 20), TreeFiles,
                kRuns);
    std::fflush(stdout);
    const struct
    {
        const char* Direction;
        const char* Data;
        bool bUpload;
        bool bTree;
    } Cases[] = {{"upload", "file", true, false},
                 {"download", "file", false, false},
                 {"upload", "tree", true, true},
                 {"download", "tree", false, true}};
    for (const auto& Case : Cases) {
        if (!Only.empty() && Only != std::string(Case.Direction) + "-" + Case.Data)
            continue;
        const std::string Name = Case.bTree ? "tree" : "file";
        const std::string From = (Case.bUpload ? Source : B.Login + "/served") + "/" + Name;
        const std::string Result = (Case.bUpload ? Up : Down) + "/" + Name;
        const std::string Expected = Case.bTree ? TreeDigest : FileDigest;
        const std::string Command = std::string(Case.bUpload ? "put" : "get") + (Case.bTree ? " -r " : " ") + From +
                                    " " + Result + "\n";
        Figure Ours, OpenSsh;
        for (int Run = 0; Run < kRuns; ++Run) {
            const auto MeasureOurs = [&] {
                B.Measure(Ours, Result, Expected,
                          [&] { return B.Ours(From, !Case.bUpload, Case.bUpload ? Up : Down, Case.bUpload); });
            };
            const auto MeasureOpenSsh = [&] { B.Measure(OpenSsh, Result, Expected, [&] { return B.OpenSsh(Command); }); };
            if (Run % 2 == 0) {
                MeasureOurs();
                MeasureOpenSsh();
            } else {
                MeasureOpenSsh();
                MeasureOurs();
            }
        }
        const double Amount = Case.bTree ? TreeFiles : static_cast<double>(FileBytes) / 1e6;
        const char* Unit = Case.bTree ? "files/s" : "MB/s";
        std::printf("ratio sftp_%s %s ours/openssh=%s ours %s, openssh %s\n", Case.Direction, Case.Data,
                    Ours.bOk && OpenSsh.bOk ? std::to_string(OpenSsh.Seconds / Ours.Seconds).substr(0, 4).c_str()
                                            : "FAILED",
                    Rate(Ours, Amount, Unit).c_str(), Rate(OpenSsh, Amount, Unit).c_str());
        bFailed = bFailed || !Ours.bOk || !OpenSsh.bOk;
        std::fflush(stdout);
    }
    if (!Only.empty() && Only != "forced")
        return bFailed ? 1 : 0;

    const struct
    {
        const char* Variable;
        const char* Value;
    } Forced[] = {{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "1"},
                  {"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "2"},
                  {"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"},
                  {"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "64"},
                  {"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "960"}};
    for (const bool bUpload : {true, false}) {
        const std::string Result = (bUpload ? Up : Down) + "/file";
        const std::string From = bUpload ? Source + "/file" : B.Login + "/served/file";
        for (const auto& Each : Forced) {
            tarvik_test::ScopedEnv Variable{Each.Variable, std::string(Each.Value)};
            Figure Ours;
            for (int Run = 0; Run < kRuns; ++Run)
                B.Measure(Ours, Result, FileDigest, [&] { return B.Ours(From, !bUpload, bUpload ? Up : Down, bUpload); });
            std::printf("sftp_%s file %s=%s ours %s\n", bUpload ? "upload" : "download", Each.Variable, Each.Value,
                        Rate(Ours, static_cast<double>(FileBytes) / 1e6, "MB/s").c_str());
            bFailed = bFailed || !Ours.bOk;
            std::fflush(stdout);
        }
    }
    return bFailed ? 1 : 0;
}
