#include "spring/enginelauncher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/core.h"
#include "services/tool_runner.h"
#include "spring/contentsyncmanager.h"
#include "spring/runtime_platform.h"

namespace fs = std::filesystem;

namespace springlobby {

namespace {

// A value that would end, open or split a script key, or carry a control byte.
bool LauncherSafeScriptValue(std::string_view Value)
{
    for (const char C : Value) {
        const auto Byte = static_cast<unsigned char>(C);
        if (C == ';' || C == '{' || C == '}' || C == '=' || Byte < 0x20 || Byte == 0x7f)
            return false;
    }
    return true;
}

bool LauncherNumericIp(const std::string& Ip)
{
    unsigned char Address[16];
    return inet_pton(AF_INET, Ip.c_str(), Address) == 1 || inet_pton(AF_INET6, Ip.c_str(), Address) == 1;
}

// A directory (not a link) of ours that nobody else may enter.
bool LauncherPrivateDirectory(const fs::path& Dir)
{
    struct stat Info{};
    if (lstat(Dir.c_str(), &Info) != 0)
        return false;
    return S_ISDIR(Info.st_mode) && Info.st_uid == geteuid() && (Info.st_mode & 077) == 0;
}

std::mutex LauncherFallbackLock;
fs::path LauncherFallbackDir;
pid_t LauncherFallbackOwner = 0;

void LauncherRemoveEmptyFallback()
{
    std::lock_guard<std::mutex> Guard(LauncherFallbackLock);
    if (LauncherFallbackOwner == getpid() && !LauncherFallbackDir.empty())
        rmdir(LauncherFallbackDir.c_str()); // kept when the engine left files there
}

// One private folder per process under the runtime folder, else the temporary one.
fs::path LauncherFallbackScriptDir()
{
    std::lock_guard<std::mutex> Guard(LauncherFallbackLock);
    if (LauncherFallbackOwner == getpid() && LauncherPrivateDirectory(LauncherFallbackDir))
        return LauncherFallbackDir;
    fs::path Base;
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime && *Runtime && LauncherPrivateDirectory(Runtime))
        Base = Runtime;
    if (Base.empty()) {
        std::error_code Error;
        Base = fs::temp_directory_path(Error);
        if (Error)
            Base = "/tmp";
    }
    std::string Template = (Base / "tarvik-spring-script-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr)
        return {};
    static const bool bExitHook = std::atexit(LauncherRemoveEmptyFallback) == 0;
    (void)bExitHook;
    LauncherFallbackDir = Template;
    LauncherFallbackOwner = getpid();
    return LauncherFallbackDir;
}

fs::path LauncherScriptDir(const Settings& S)
{
    const fs::path& Wanted = S.ScriptDirectory;
    if (!Wanted.empty()) {
        struct stat Info{};
        if (lstat(Wanted.c_str(), &Info) != 0 && errno == ENOENT && mkdir(Wanted.c_str(), 0700) == 0)
            return Wanted;
        if (LauncherPrivateDirectory(Wanted))
            return Wanted;
    }
    const fs::path Fallback = LauncherFallbackScriptDir();
    if (!Wanted.empty() && !Fallback.empty())
        Core::Info("[Vantrel] script folder %s is not private; using %s\n", Wanted.c_str(), Fallback.c_str());
    return Fallback;
}

bool LauncherWriteAll(int Fd, const std::string& Text)
{
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Wrote = write(Fd, Text.data() + Done, Text.size() - Done);
        if (Wrote < 0 && errno == EINTR)
            continue;
        if (Wrote <= 0)
            return false;
        Done += static_cast<std::size_t>(Wrote);
    }
    return true;
}

bool LauncherPlatformAllowed(EnginePlatform Platform)
{
    if (ForceWindowsRules())
        return Platform == EnginePlatform::Windows;
    return Platform == EnginePlatform::Linux;
}

} // namespace

std::string ScriptTxtWriter::ScriptText(const BattleInfo& Battle, const Settings& S, std::string& Error)
{
    Error.clear();
    if (!LauncherNumericIp(Battle.Ip)) {
        Error = "start script refused: host address is not numeric";
        return {};
    }
    if (Battle.Port < 1 || Battle.Port > 65535) {
        Error = "start script refused: host port " + std::to_string(Battle.Port) + " is out of range";
        return {};
    }
    const std::string& Name = S.Username;
    if (Name.empty() || !LauncherSafeScriptValue(Name)) {
        Error = "start script refused: player name holds a reserved character";
        return {};
    }
    if (!LauncherSafeScriptValue(Battle.ScriptPassword)) {
        Error = "start script refused: script password holds a reserved character";
        return {};
    }
    return "[GAME]\n{\n\tHostIP=" + Battle.Ip + ";\n\tHostPort=" + std::to_string(Battle.Port) +
           ";\n\tIsHost=0;\n\tMyPlayerName=" + Name + ";\n\tMyPasswd=" + Battle.ScriptPassword + ";\n}\n";
}

fs::path ScriptTxtWriter::WriteScript(const BattleInfo& Battle, const Settings& S, std::string& Error) const
{
    const std::string Text = ScriptText(Battle, S, Error);
    if (Text.empty())
        return {};
    const fs::path Dir = LauncherScriptDir(S);
    if (Dir.empty()) {
        Error = "start script: no private folder could be made";
        return {};
    }
    const fs::path Final = Dir / "script.txt";
    std::string Temp = (Dir / ("script.txt.tmp" + std::to_string(getpid()))).string();
    unlink(Temp.c_str());
    const int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) {
        Error = "start script: cannot create " + Final.string() + ": " + std::strerror(errno);
        return {};
    }
    const bool bWritten = LauncherWriteAll(Fd, Text) && fsync(Fd) == 0;
    const bool bClosed = close(Fd) == 0;
    if (!bWritten || !bClosed || rename(Temp.c_str(), Final.c_str()) != 0) {
        Error = "start script: cannot write " + Final.string() + ": " + std::strerror(errno);
        unlink(Temp.c_str());
        return {};
    }
    return Final;
}

void ScriptTxtWriter::RemoveScript(const fs::path& ScriptPath)
{
    if (!ScriptPath.empty())
        unlink(ScriptPath.c_str());
}

fs::path EngineLauncher::ChooseEngine(const BattleInfo& Battle, const LocalContentDatabase& Content, const Settings& S)
{
    const std::string Wanted = StripTrailingDotZeroVersion(Battle.EngineVersion);
    const auto Fits = [&](const LocalEngine& Engine) {
        return !Wanted.empty() && StripTrailingDotZeroVersion(Engine.version) == Wanted &&
               LauncherPlatformAllowed(Engine.platform);
    };
    if (!S.EngineExecutable.empty()) {
        // A configured engine the scan knows has a version, and serves only battles of it;
        // one the scan does not know is taken on the user's word.
        std::error_code Error;
        const fs::path Configured = fs::weakly_canonical(S.EngineExecutable, Error);
        const LocalEngine* Scanned = nullptr;
        for (const LocalEngine& Engine : Content.Engines) {
            std::error_code Ignored;
            if (Engine.path == S.EngineExecutable || (!Error && fs::weakly_canonical(Engine.path, Ignored) == Configured))
                Scanned = &Engine;
            if (Scanned)
                break;
        }
        if (!Scanned || Fits(*Scanned))
            return S.EngineExecutable;
    }
    for (const LocalEngine& Engine : Content.Engines)
        if (Fits(Engine))
            return Engine.path;
    return {};
}

LaunchResult EngineLauncher::Launch(const BattleInfo& Battle, const LocalContentDatabase& Content, const Settings& S,
                                    const fs::path& ScriptPath) const
{
    LaunchResult Result;
    const fs::path Engine = ChooseEngine(Battle, Content, S);
    if (Engine.empty()) {
        Result.Message = "launch failed: no local engine for version " +
                         (Battle.EngineVersion.empty() ? std::string("(none)") : Battle.EngineVersion);
        return Result;
    }
    const DetachedStartResult Started = StartDetached({Engine.string(), ScriptPath.string()}, S.WorkingDirectory.string());
    if (Started.Pid <= 0) {
        Result.Message = "launch failed: " + Started.Error;
        return Result;
    }
    Result.Success = true;
    Result.Pid = Started.Pid;
    Result.Message = "engine started: pid " + std::to_string(Started.Pid) + " with " + ScriptPath.string();
    return Result;
}

} // namespace springlobby
