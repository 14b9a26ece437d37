/*
 * Runs the desktop as a child process, drives its window through xdotool, judges screenshots by
 * counting pixels, and measures frames and processor time. DesktopRun sends the child's output to
 * a log file, and its waits poll that log and give up early once the child has exited. Frame
 * counts are asked for with SIGUSR1 and read from the line that then appears in the log.
 * DesktopWindow works on a window id alone, such as the one WaitForWindowId returns. Pid stays set
 * until Stop reaps the child, and the destructor kills whatever is left.
 */
#include "desktop_run.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace tarvik_test {

// Returns the first match in directory order, which is unspecified, so the answer is definite only
// with a single session file. A folder that cannot be opened sets Code, skips the loop and gives
// an empty string.
std::string SessionStateFile(const std::string& StateDir)
{
    std::error_code Code;
    for (const auto& Entry : std::filesystem::directory_iterator(StateDir, Code))
        if (Entry.path().filename().string().rfind("window-state-session-", 0) == 0)
            return Entry.path().string();
    return std::string();
}

// Moves a window that the saved state already lists; none is added. The file is written only after
// a match, so a failed call leaves it as it was.
bool PlaceSessionWindow(const std::string& StateDir, const std::string& Name, double X1, double Y1, double X2,
                        double Y2, std::string& Error)
{
    const std::string File = SessionStateFile(StateDir);
    if (File.empty()) {
        Error = "no session window-state file in " + StateDir;
        return false;
    }
    // With exceptions turned off, broken text parses to a discarded value, which is_object
    // rejects. That test must come first: indexing by key throws on a value such as an array,
    // while on an object a missing "windows" becomes null and fails is_array.
    nlohmann::json State = nlohmann::json::parse(ReadFile(File), nullptr, false);
    if (!State.is_object() || !State["windows"].is_array()) {
        Error = "no window list in " + File;
        return false;
    }
    bool bPlaced = false;
    // Every entry of that name is moved, not just the first.
    for (nlohmann::json& Entry : State["windows"])
        if (Entry.is_object() && Entry.value("name", "") == Name) {
            Entry["x1"] = X1, Entry["y1"] = Y1, Entry["x2"] = X2, Entry["y2"] = Y2;
            bPlaced = true;
        }
    if (!bPlaced) {
        Error = "no window '" + Name + "' in " + State.dump();
        return false;
    }
    WriteFile(File, State.dump(2));
    return true;
}

// One xdotool call chains the whole click, and its pauses give the program time to react to the
// hover, the press and the release separately. X and Y count from the window's corner. The focus
// is not set here, unlike in the methods that go through Xdotool.
bool ClickInWindow(const std::string& Window, int X, int Y, int Button)
{
    const std::string B = std::to_string(Button);
    return RunShell("xdotool mousemove --sync --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) +
                    " sleep 0.5 mousedown " + B + " sleep 0.5 mouseup " + B + " sleep 0.8") == 0;
}

// Extra goes before "--windows" so that Names directly follows its switch: "Keybinds" at 1280 by
// 800 without extras gives --window-size 1280x800 --windows Keybinds.
std::vector<std::string> WindowsArgs(const std::string& Names, int Width, int Height,
                                     const std::vector<std::string>& Extra)
{
    std::vector<std::string> Args = {"--window-size", std::to_string(Width) + "x" + std::to_string(Height)};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    Args.push_back("--windows");
    Args.push_back(Names);
    return Args;
}

// Maps -1..1 coordinates with y pointing up to pixels with y pointing down, which is why Top comes
// from the larger Y. The corners may come in either order. At 1280 x 800, the corners (-0.97, 0.9)
// and (0.97, -0.9) give Left 19, Right 1261, Top 40 and Bottom 760.
PixelBox NdcToPixels(double X1, double Y1, double X2, double Y2, int Width, int Height)
{
    PixelBox Out;
    Out.Left = int(std::lround((std::min(X1, X2) + 1.0) * 0.5 * Width));
    Out.Right = int(std::lround((std::max(X1, X2) + 1.0) * 0.5 * Width));
    Out.Top = int(std::lround((1.0 - std::max(Y1, Y2)) * 0.5 * Height));
    Out.Bottom = int(std::lround((1.0 - std::min(Y1, Y2)) * 0.5 * Height));
    return Out;
}

// Images of different size give -1, which keeps them apart from images without a change. Right and
// Bottom are exclusive, and the box is clipped to the image, so it may reach outside.
int ChangedPixels(const RgbImage& A, const RgbImage& B, const PixelBox& Box, int Tolerance)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, A.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, A.Width); ++X) {
            const size_t I = 3 * (size_t(Y) * size_t(A.Width) + size_t(X));
            // A pixel counts once, however many channels differ. At Tolerance 10, 100 against 110
            // is unchanged and 100 against 111 is changed.
            N += std::abs(A.Rgb[I] - B.Rgb[I]) > Tolerance || std::abs(A.Rgb[I + 1] - B.Rgb[I + 1]) > Tolerance ||
                 std::abs(A.Rgb[I + 2] - B.Rgb[I + 2]) > Tolerance;
        }
    return N;
}

// All three channels must lie within Tolerance, the limit included, for a pixel to count. The box
// is clipped as in ChangedPixels.
int ColourPixels(const RgbImage& Image, const PixelBox& Box, int R, int G, int B, int Tolerance)
{
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, Image.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, Image.Width); ++X) {
            const size_t I = 3 * (size_t(Y) * size_t(Image.Width) + size_t(X));
            N += std::abs(Image.Rgb[I] - R) <= Tolerance && std::abs(Image.Rgb[I + 1] - G) <= Tolerance &&
                 std::abs(Image.Rgb[I + 2] - B) <= Tolerance;
        }
    return N;
}

// Packs each pixel into one number, so (1, 2, 3) becomes 0x010203 and equal colours fall together
// in the set. An empty image gives 0.
std::size_t DistinctColours(const RgbImage& Image)
{
    std::unordered_set<unsigned> Colours;
    for (size_t I = 0; I + 2 < Image.Rgb.size(); I += 3)
        Colours.insert(unsigned(Image.Rgb[I]) << 16 | unsigned(Image.Rgb[I + 1]) << 8 | Image.Rgb[I + 2]);
    return Colours.size();
}

DesktopWindow::DesktopWindow(std::string Id, std::string Dir, bool bXwd)
    : WindowId(std::move(Id)), Dir(std::move(Dir)), bXwd(bXwd)
{
}

// Focus and input share one xdotool call, because keys sent without a window go to whichever
// window holds the focus. Args becomes part of a shell command, so quoting is up to the caller.
bool DesktopWindow::Xdotool(const std::string& Args) const
{
    return RunShell("xdotool windowfocus --sync " + WindowId + " " + Args) == 0;
}

// Modifiers that are held down are lifted for the key press, so they do not alter the combination.
bool DesktopWindow::Key(const std::string& Keys) const
{
    return Xdotool("key --clearmodifiers " + Keys);
}

// Text stands in single quotes for the shell and so must not contain one.
bool DesktopWindow::Type(const std::string& Text, int DelayMs) const
{
    return Xdotool("type --delay " + std::to_string(DelayMs) + " '" + Text + "'");
}

bool DesktopWindow::MoveTo(int X, int Y) const
{
    return RunShell("xdotool mousemove --sync --window " + WindowId + " " + std::to_string(X) + " " +
                    std::to_string(Y)) == 0;
}

bool DesktopWindow::Click(int X, int Y, int Button) const
{
    return ClickInWindow(WindowId, X, Y, Button);
}

// Stops at the midpoint with the button held, so the program gets motion between press and release
// instead of a single jump: (100, 100) to (300, 200) passes through (200, 150).
bool DesktopWindow::Drag(int X1, int Y1, int X2, int Y2, int Button) const
{
    const auto Move = [&](int X, int Y) {
        return "mousemove --sync --window " + WindowId + " " + std::to_string(X) + " " + std::to_string(Y);
    };
    const std::string B = std::to_string(Button);
    return Xdotool(Move(X1, Y1) + " sleep 0.5 mousedown " + B + " sleep 0.3 " + Move((X1 + X2) / 2, (Y1 + Y2) / 2) +
                   " sleep 0.3 " + Move(X2, Y2) + " sleep 0.5 mouseup " + B + " sleep 0.5");
}

std::optional<RgbImage> DesktopWindow::TryShot(const std::string& Name) const
{
    const std::string Ppm = Dir + "/" + Name + ".ppm";
    // Only this branch asks for the artifacts path, so plain screenshots work without the build
    // path file.
    if (bXwd)
        return XwdScreenshotWindow(WindowId, Ppm, std::string(BuildPath("artifacts")) + "/" + Name + ".png");
    return ScreenshotWindow(WindowId, Ppm);
}

// A missing screenshot marks the test as failed but does not end it; the caller goes on with a
// default RgbImage.
RgbImage DesktopWindow::Shot(const std::string& Name) const
{
    std::optional<RgbImage> Image = TryShot(Name);
    EXPECT_TRUE(Image.has_value()) << "no screenshot " << Name;
    return Image.value_or(RgbImage{});
}

// Sleeps before each attempt and makes at least one, even with a Limit of zero. At the time limit
// it returns the last attempt although Done refused it, so the caller has to check the picture
// itself. The result is empty if that last attempt gave no image.
std::optional<RgbImage> DesktopWindow::ShotUntil(const std::string& Name,
                                                 const std::function<bool(const RgbImage&)>& Done,
                                                 std::chrono::milliseconds Limit,
                                                 std::chrono::milliseconds Interval) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    std::optional<RgbImage> Last;
    do {
        std::this_thread::sleep_for(Interval);
        Last = TryShot(Name);
        if (Last && Done(*Last))
            break;
    } while (std::chrono::steady_clock::now() < End);
    return Last;
}

// Waits for more than Pixels changed pixels within Where. A shot of another size compares as -1
// and so does not count as a change for a Pixels of zero or more. After Limit the unchanged shot
// comes back.
RgbImage DesktopWindow::ShotOnceChanged(const std::string& Name, const RgbImage& Before, const PixelBox& Where,
                                        int Pixels, std::chrono::milliseconds Limit) const
{
    const auto Changed = [&](const RgbImage& Now) { return ChangedPixels(Before, Now, Where) > Pixels; };
    return ShotUntil(Name, Changed, Limit).value_or(RgbImage{});
}

// Needs two successive good shots without a changed pixel in Where, so the first one can never end
// the wait.
RgbImage DesktopWindow::ShotOnceStill(const std::string& Name, const PixelBox& Where, std::chrono::milliseconds Limit,
                                      std::chrono::milliseconds Interval) const
{
    std::optional<RgbImage> Last;
    // ShotUntil calls this only with a real image, so a failed attempt leaves Last alone and the
    // next good shot is compared with the last good one.
    const auto Still = [&](const RgbImage& Shot) {
        const bool bSame = Last && ChangedPixels(*Last, Shot, Where) == 0;
        Last = Shot;
        return bSame;
    };
    ShotUntil(Name, Still, Limit, Interval);
    return Last ? *Last : RgbImage{};
}

// Reads the .ppm that an earlier shot called Name left in Dir, so that shot has to come first.
bool DesktopWindow::KeepPng(const std::string& Name, const std::string& Png) const
{
    return RunShell("convert 'ppm:" + Dir + "/" + Name + ".ppm' 'png:" + std::string(BuildPath("artifacts")) + "/" +
                    Png + ".png' 2>/dev/null") == 0;
}

DesktopSandbox::DesktopSandbox(const std::string& Prefix, const std::string& ArtifactsDir)
    : Dir(Prefix), Home("HOME", Dir / "home"), Runtime("TARVIK_RUNTIME_DIR", Dir / "runtime")
{
    // Parent folders are created too, so "runtime/state" also brings the "runtime" folder that
    // TARVIK_RUNTIME_DIR names.
    std::error_code Code;
    std::filesystem::create_directories(Dir / "home", Code);
    std::filesystem::create_directories(Dir / "runtime/state", Code);
    std::filesystem::create_directories(ArtifactsDir, Code);
}

DesktopRun::DesktopRun(const std::string& Binary, const std::string& LogPath, const std::vector<std::string>& Args)
    : LogPath(LogPath)
{
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> Argv;
    // The pointers borrow from Binary and Args, which outlive the fork and exec below.
    Argv.push_back(const_cast<char*>(Binary.c_str()));
    for (const std::string& Arg : Args)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    // A failed fork leaves -1 here, which Stop and the destructor take as nothing to end. A failed
    // execv instead shows up as a child that exited with status 127.
    Pid = ::fork();
    if (Pid == 0) {
        const int Out = ::open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Out >= 0) {
            ::dup2(Out, 1);
            ::dup2(Out, 2);
        }
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
}

// Kills at once, with no grace period, then reaps the child so that no zombie remains. After a
// successful Stop there is nothing left to do.
DesktopRun::~DesktopRun()
{
    if (Pid > 0) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
}

std::string DesktopRun::Output() const
{
    return ReadFile(LogPath);
}

bool DesktopRun::WaitFor(const std::string& Text, std::chrono::milliseconds Limit) const
{
    return WaitForIn(LogPath, Text, Limit);
}

bool DesktopRun::WaitForIn(const std::string& File, const std::string& Text, std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        if (ReadFile(File).find(Text) != std::string::npos)
            return true;
        // The text may have been written between the read above and the exit, so the file is read
        // once more before giving up.
        if (Exited())
            return ReadFile(File).find(Text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The search moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t DesktopRun::CountInOutput(const std::string& Text) const
{
    const std::string Out = Output();
    std::size_t N = 0;
    for (std::size_t At = Out.find(Text); At != std::string::npos; At = Out.find(Text, At + 1))
        ++N;
    return N;
}

// Times is meant to be a count taken before the action under test, so that older occurrences of
// Text do not end the wait. On exit or timeout a last count decides.
bool DesktopRun::WaitForMore(const std::string& Text, std::size_t Times, std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (CountInOutput(Text) <= Times) {
        if (Exited() || std::chrono::steady_clock::now() >= End)
            return CountInOutput(Text) > Times;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Returns the exit status, or -1 when there is no child, a signal ended it, or it still runs after
// 15 s. In that last case Pid is kept, so the destructor can still kill and reap it.
int DesktopRun::Stop(int Signal)
{
    if (Pid <= 0)
        return -1;
    ::kill(Pid, Signal);
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < End) {
        int Status = 0;
        if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
            Pid = -1;
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

double ProcessCpuSeconds(pid_t Pid)
{
    // Fields after the command name, which sits in parentheses and may hold spaces.
    const std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
    // The last parenthesis is the right one, since the name itself may contain some.
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return -1.0;
    // Skipping the parenthesis and the space after it starts the stream at field 3, which is where
    // Index starts.
    std::istringstream Fields(Stat.substr(Close + 2));
    std::string Field;
    unsigned long long UserTicks = 0, SystemTicks = 0;
    // State is field 3 of the whole line; utime and stime are 14 and 15.
    for (int Index = 3; Index <= 15 && Fields >> Field; ++Index) {
        if (Index == 14)
            UserTicks = std::stoull(Field);
        else if (Index == 15)
            SystemTicks = std::stoull(Field);
    }
    // At 100 ticks a second, 250 user and 50 system ticks make 3.0 s.
    return double(UserTicks + SystemTicks) / double(::sysconf(_SC_CLK_TCK));
}

// Sends SIGUSR1 and waits for one more count line than the log held before. False means that no
// answer came in time, the signal could not be sent, or the newest count line is not Program's.
bool AskFrameCount(pid_t Pid, const std::string& LogPath, const std::string& Program, unsigned long long& Frames,
                   double& Ms, std::chrono::milliseconds Limit)
{
    const std::string Mark = Program + ": ";
    static const std::string kCount = " frames drawn after ";
    auto CountLines = [](const std::string& Text) {
        size_t Count = 0;
        for (size_t At = Text.find(kCount); At != std::string::npos; At = Text.find(kCount, At + 1))
            ++Count;
        return Count;
    };
    // Has to be counted before the signal: a quick answer counted here would pass for an old line,
    // and the wait would run out.
    const size_t Before = CountLines(ReadFile(LogPath));
    // kill treats 0 and negative ids as process groups or as every process, so they must not reach
    // it.
    if (Pid <= 0 || ::kill(Pid, SIGUSR1) != 0)
        return false;
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        const std::string Text = ReadFile(LogPath);
        if (CountLines(Text) > Before) {
            const size_t At = Text.rfind(kCount);
            // With no line break before the match, the count stands on the log's first line and
            // the text is taken from position 0.
            const size_t LineStart = Text.rfind('\n', At);
            const std::string Line = Text.substr(LineStart == std::string::npos ? 0 : LineStart + 1);
            return Line.rfind(Mark, 0) == 0 &&
                   std::sscanf(Line.c_str() + Mark.size(), "%llu frames drawn after %lf ms", &Frames, &Ms) == 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Count is relative to the first answer: starting at 120 frames, a Count of 5 is met at 125. Each
// question has a time limit of its own, so the whole call can outlast Limit.
bool WaitForProgramFrames(pid_t Pid, const std::string& LogPath, const std::string& Program,
                          unsigned long long Count, std::chrono::milliseconds Limit)
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    unsigned long long Start = 0, Now = 0;
    double Ms = 0.0;
    if (!AskFrameCount(Pid, LogPath, Program, Start, Ms))
        return false;
    while (std::chrono::steady_clock::now() < End) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!AskFrameCount(Pid, LogPath, Program, Now, Ms))
            return false;
        if (Now >= Start + Count)
            return true;
    }
    return false;
}

bool DesktopRun::WaitForFrames(unsigned long long Count, std::chrono::milliseconds Limit) const
{
    return WaitForProgramFrames(Pid, LogPath, "tarvik_desktop", Count, Limit);
}

// The frame questions enclose the processor readings, so asking before the span and after it stays
// outside the measured processor time. The two pairs therefore cover slightly different spans, and
// each keeps its own length: WallSeconds belongs to Frames, CpuWallSeconds to CpuSeconds.
IdleFigures MeasureIdleProgram(pid_t Pid, const std::string& LogPath, const std::string& Program,
                               std::chrono::milliseconds Settle, std::chrono::milliseconds Span)
{
    IdleFigures Figures;
    std::this_thread::sleep_for(Settle);
    unsigned long long FramesBefore = 0, FramesAfter = 0;
    double MsBefore = 0.0, MsAfter = 0.0;
    if (!AskFrameCount(Pid, LogPath, Program, FramesBefore, MsBefore)) {
        Figures.Error = "no frame count before the span";
        return Figures;
    }
    const double CpuBefore = ProcessCpuSeconds(Pid);
    const auto WallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(Span);
    const double CpuAfter = ProcessCpuSeconds(Pid);
    const auto WallAfter = std::chrono::steady_clock::now();
    if (!AskFrameCount(Pid, LogPath, Program, FramesAfter, MsAfter)) {
        Figures.Error = "no frame count after the span";
        return Figures;
    }
    // Uses the program's own clock from its answers: 5000 ms and 15050 ms give 10.05 s.
    Figures.WallSeconds = (MsAfter - MsBefore) / 1000.0;
    Figures.Frames = FramesAfter - FramesBefore;
    Figures.CpuWallSeconds = std::chrono::duration<double>(WallAfter - WallBefore).count();
    // ProcessCpuSeconds reports failure as -1. The frame figures are already filled in by then and
    // remain beside the Error.
    if (CpuBefore < 0.0 || CpuAfter < 0.0)
        Figures.Error = "no processor time in /proc";
    else
        Figures.CpuSeconds = CpuAfter - CpuBefore;
    return Figures;
}

// Settle thus counts from the first frame seen in the log, not from the start of the process.
IdleFigures DesktopRun::MeasureIdle(std::chrono::milliseconds Settle, std::chrono::milliseconds Span) const
{
    if (!WaitFor("first frame after")) {
        IdleFigures Figures;
        Figures.Error = "no first frame";
        return Figures;
    }
    return MeasureIdleProgram(Pid, LogPath, "tarvik_desktop", Settle, Span);
}

// Keeps the first id if several windows are visible; without a line break the whole output,
// possibly empty, is returned.
std::string DesktopRun::WindowId() const
{
    const std::string Ids = ShellOutput("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " 2>/dev/null");
    return Ids.substr(0, Ids.find('\n'));
}

std::string DesktopRun::WaitForWindowId(std::chrono::milliseconds Limit) const
{
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
        const std::string Id = WindowId();
        // An exited program will show no window, so its empty id is returned without waiting out
        // Limit.
        if (!Id.empty() || Exited())
            return Id;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::string();
}

// Searches for the window only once the log reports a first frame; if it never does, the result is
// empty.
std::string DesktopRun::WaitForFirstWindow() const
{
    return WaitFor("first frame after") ? WaitForWindowId() : std::string();
}

// WNOWAIT leaves the child unreaped, so Stop can still collect its exit status. With WNOHANG the
// call also returns 0 while the child runs, so only si_pid, zeroed beforehand, tells the two cases
// apart.
bool DesktopRun::Exited() const
{
    siginfo_t Info = {};
    return ::waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 && Info.si_pid == Pid;
}

} // namespace tarvik_test
