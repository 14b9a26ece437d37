// The process table of the statistics sampler: one row per /proc/<pid>, with its display
// name, state, CPU and memory share and owner.
#include "monitor/systemstatssampler_internal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

#include "monitor/kernel_text.h"
#include "services/system_roots.h"

namespace fs = std::filesystem;

namespace {

// Longer command lines are cut here, so a "--type=" argument that starts past this point does not
// reach the displayed name.
constexpr std::size_t kMaxCommandLineBytes = 4096;
// Applied after the whole directory walk: it bounds the rows handed out, not the processes read.
constexpr std::size_t kMaxProcessRows = 2048;
// /proc/<pid>/stat is one line of a few hundred bytes; a longer one is not the kernel's.
constexpr std::size_t kMaxStatBytes = 64 * 1024;

// Gives an empty string when the path ends in a slash; DisplayName then falls back to the stat
// name.
std::string LastPathComponent(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Files under /proc report no useful size, so the buffer is allocated at Limit and shrunk to what
// arrived. Longer content is cut silently. bOpened tells a file that could not be opened from one
// that was empty.
std::string ReadAtMost(const std::string& Path, std::size_t Limit, bool& bOpened)
{
    std::ifstream File(Path, std::ios::binary);
    bOpened = static_cast<bool>(File);
    std::string Text(Limit, '\0');
    if (bOpened) {
        File.read(Text.data(), static_cast<std::streamsize>(Limit));
        Text.resize(static_cast<std::size_t>(File.gcount()));
    } else {
        Text.clear();
    }
    return Text;
}

// The name shown for a process: the program's file name from its command line, with the
// role of multi-process programs ("--type=renderer") added; kernel threads have no command
// line and keep their stat name.
std::string DisplayName(const std::string& ProcessDirectory, const std::string& CommandName)
{
    bool bOpened = false;
    const std::string Line = ReadAtMost(ProcessDirectory + "/cmdline", kMaxCommandLineBytes, bOpened);
    if (!bOpened || Line.empty())
        return CommandName;
    std::vector<std::string> Arguments;
    std::size_t Start = 0;
    // Arguments are separated by NUL. The bound is inclusive, so even a line without NUL yields
    // one argument and front() is valid; a trailing NUL just adds an empty last one.
    while (Start <= Line.size()) {
        std::size_t End = Line.find('\0', Start);
        if (End == std::string::npos)
            End = Line.size();
        Arguments.push_back(Line.substr(Start, End - Start));
        Start = End + 1;
    }
    const std::string Program = LastPathComponent(Arguments.front());
    if (Program.empty())
        return CommandName;
    // The first "--type=" with a value wins; 7 is the length of that prefix. "/opt/app/viewer"
    // with "--type=renderer" becomes "viewer (renderer)".
    for (std::size_t Index = 1; Index < Arguments.size(); ++Index)
        if (Arguments[Index].rfind("--type=", 0) == 0 && Arguments[Index].size() > 7)
            return Program + " (" + Arguments[Index].substr(7) + ")";
    return Program;
}

} // namespace

namespace system_stats {

// Fills Out step by step, so a false return may leave it partly changed; pass a fresh record and
// drop it on failure. Pid is left to the caller, and Uid and RssKb keep their incoming values when
// the status file does not supply them.
bool ReadProcessRaw(int Pid, ProcessRaw& Out)
{
    const std::string Directory = CurrentSystemRoots().Proc + "/" + std::to_string(Pid);
    bool bOpened = false;
    const std::string Stat = ReadAtMost(Directory + "/stat", kMaxStatBytes, bOpened);
    if (!bOpened || Stat.empty())
        return false;
    // The command name may hold spaces and parentheses: it ends at the last ')'.
    const std::size_t Open = Stat.find('(');
    const std::size_t Close = Stat.rfind(')');
    if (Open == std::string::npos || Close == std::string::npos || Close <= Open)
        return false;
    const std::string CommandName = Stat.substr(Open + 1, Close - Open - 1);
    Out.Name = DisplayName(Directory, CommandName);

    // Skips the parenthesis and the space after it. A text that ends at the parenthesis gives an
    // empty view, where substr would throw.
    const std::string_view Rest =
        Close + 2 <= Stat.size() ? std::string_view(Stat).substr(Close + 2) : std::string_view();
    // Words[N] is field N + 3 of the stat line, as pid and name are already gone: 0 is the state,
    // 6 the flags, 11 and 12 user and system time, 19 the start time. The views point into Stat.
    const std::vector<std::string_view> Words = kernel_text::Words(Rest);
    // Index 12 is the highest one required; the start time further on is optional.
    if (Words.size() < 13)
        return false;
    Out.State = Words[0].empty() ? '?' : Words[0][0];
    if (const auto Flags = kernel_text::ParseWhole<std::uint64_t>(Words[6]))
        Out.KernelFlags = *Flags;
    const auto UserTicks = kernel_text::ParseWhole<std::uint64_t>(Words[11]);
    const auto SystemTicks = kernel_text::ParseWhole<std::uint64_t>(Words[12]);
    if (!UserTicks || !SystemTicks)
        return false;
    Out.CpuTicks = kernel_text::SaturatingAdd(*UserTicks, *SystemTicks);
    Out.StartTime = 0;
    if (Words.size() > 19)
        if (const auto Start = kernel_text::ParseWhole<std::uint64_t>(Words[19]))
            Out.StartTime = *Start;

    std::ifstream Status(Directory + "/status");
    std::string Line;
    while (Status && kernel_text::ReadBoundedLine(Status, Line)) {
        if (Line.rfind("Uid:", 0) == 0) {
            // The line lists real, effective, saved and filesystem uid; the first, the real one,
            // is taken as the owner.
            const std::vector<std::string_view> Ids = kernel_text::Words(std::string_view(Line).substr(4));
            if (!Ids.empty())
                if (const auto Uid = kernel_text::ParseWhole<std::uint32_t>(Ids[0]))
                    Out.Uid = *Uid;
        } else if (Line.rfind("VmRSS:", 0) == 0) {
            Out.RssKb = ParseKbValue(Line);
        }
    }
    return true;
}

// With 4 CPUs, 50 process ticks out of 200 aggregate ticks give 50 * 100 * 4 / 200 = 100. The
// fallback agrees: 50 ticks in 0.5 s at 100 ticks per second is also 100. With neither delta
// usable the result is 0.
double ProcessCpuPercent(std::uint64_t DeltaTicks, std::uint64_t DeltaTotalCpuTicks, double DeltaSeconds, int CpuCount,
                         long TicksPerSecond)
{
    double Percent = 0.0;
    if (DeltaTotalCpuTicks != 0)
        // The aggregate line counts the ticks of every CPU: 100 is one CPU fully used.
        Percent = static_cast<double>(DeltaTicks) * 100.0 * CpuCount / static_cast<double>(DeltaTotalCpuTicks);
    else if (DeltaSeconds > 0.0 && TicksPerSecond > 0)
        Percent = static_cast<double>(DeltaTicks) * 100.0 / (static_cast<double>(TicksPerSecond) * DeltaSeconds);
    return std::clamp(Percent, 0.0, 999.0);
}

bool ProcessesByCpuOrder(const SystemProcessStats& A, const SystemProcessStats& B)
{
    // Hundredths of a percent, compared as integers: a transitive "same load" (a tolerance
    // of 0.01 is not, which leaves std::sort undefined).
    const long long LoadA = std::llround(A.CpuPercent * 100.0);
    const long long LoadB = std::llround(B.CpuPercent * 100.0);
    if (LoadA != LoadB)
        return LoadA > LoadB;
    // Loads of 12.341 and 12.344 both round to 1234, so memory decides between them.
    if (A.RssKb != B.RssKb)
        return A.RssKb > B.RssKb;
    return A.Pid < B.Pid;
}

bool ProcessesByMemoryOrder(const SystemProcessStats& A, const SystemProcessStats& B)
{
    if (A.RssKb != B.RssKb)
        return A.RssKb > B.RssKb;
    if (A.CpuPercent != B.CpuPercent)
        return A.CpuPercent > B.CpuPercent;
    return A.Pid < B.Pid;
}

bool ProcessesByPidOrder(const SystemProcessStats& A, const SystemProcessStats& B)
{
    // Pids are unique within one table, which is why the other orders end with this comparison.
    return A.Pid < B.Pid;
}

bool ProcessesByNameOrder(const SystemProcessStats& A, const SystemProcessStats& B)
{
    // Compares bytes, not letters of a locale: "Xorg" sorts before "bash".
    if (A.Name != B.Name)
        return A.Name < B.Name;
    return A.Pid < B.Pid;
}

bool ProcessesByVramOrder(const SystemProcessStats& A, const SystemProcessStats& B,
                          const std::unordered_map<int, std::uint64_t>& VramBytes)
{
    // Uses find because the map is const; a missing pid ranks equal to one stored with 0.
    const auto Vram = [&VramBytes](int Pid) {
        const auto Found = VramBytes.find(Pid);
        return Found == VramBytes.end() ? std::uint64_t{0} : Found->second;
    };
    const std::uint64_t VramA = Vram(A.Pid);
    const std::uint64_t VramB = Vram(B.Pid);
    if (VramA != VramB)
        return VramA > VramB;
    return ProcessesByCpuOrder(A, B);
}

} // namespace system_stats

std::string SystemStatsSampler::UserNameForUid(std::uint32_t Uid)
{
    if (const auto Known = UserNameCache.find(Uid); Known != UserNameCache.end())
        return Known->second;
    std::string Name = std::to_string(Uid);
    // getpwuid is not re-entrant; only the statistics worker thread calls it.
    if (const passwd* Entry = ::getpwuid(Uid); Entry && Entry->pw_name && *Entry->pw_name)
        Name = Entry->pw_name;
    // The numeric fallback is cached too, so a uid without an account is not looked up again for
    // every row.
    UserNameCache.emplace(Uid, Name);
    return Name;
}

std::vector<SystemProcessStats> SystemStatsSampler::ReadProcesses(double DeltaSeconds, std::uint64_t DeltaTotalCpuTicks,
                                                                  std::uint64_t MemTotalKb)
{
    std::vector<SystemProcessStats> Rows;
    std::error_code Error;
    fs::directory_iterator It(CurrentSystemRoots().Proc, Error);
    if (Error)
        return Rows;
    // sysconf returns -1 on failure; at least 1 keeps the CPU shares from turning negative and
    // being clamped to 0.
    const int CpuCount = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const long TicksPerSecond = ::sysconf(_SC_CLK_TCK);
    std::unordered_map<int, std::uint64_t> Ticks;
    // The error_code form of increment does not throw on a failed read; the walk ends and the rows
    // gathered so far are kept.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        const std::optional<int> Pid = kernel_text::ParseWhole<int>(Name);
        // Rejects entries such as "self" or "meminfo", and also a signed number, which is no
        // process directory.
        if (!Pid || Name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcessRaw Raw;
        Raw.Pid = *Pid;
        if (!system_stats::ReadProcessRaw(*Pid, Raw))
            continue; // ended meanwhile, or unreadable
        Ticks[*Pid] = Raw.CpuTicks;
        SystemProcessStats Row;
        Row.Pid = Raw.Pid;
        Row.Name = Raw.Name;
        Row.User = UserNameForUid(Raw.Uid);
        Row.State = Raw.State;
        Row.RssKb = Raw.RssKb;
        Row.StartTime = Raw.StartTime;
        Row.MemPercent = MemTotalKb != 0 ? static_cast<double>(Raw.RssKb) * 100.0 / static_cast<double>(MemTotalKb) : 0.0;
        // A pid not seen before keeps 0 percent, so the first read shows no load at all. A count
        // that fell, say from 900 to 20, means the pid was reused; the unsigned subtraction would
        // wrap to a huge value.
        if (const auto Previous = PreviousProcessTicks.find(*Pid);
            Previous != PreviousProcessTicks.end() && Previous->second <= Raw.CpuTicks)
            Row.CpuPercent = system_stats::ProcessCpuPercent(Raw.CpuTicks - Previous->second, DeltaTotalCpuTicks,
                                                             DeltaSeconds, CpuCount, TicksPerSecond);
        Rows.push_back(std::move(Row));
    }
    // Replaced as a whole, so ended processes drop out and the map does not grow. It holds every
    // process read, including those cut from the rows below.
    PreviousProcessTicks = std::move(Ticks);
    if (Rows.size() > kMaxProcessRows)
        Rows.resize(kMaxProcessRows);
    return Rows;
}
