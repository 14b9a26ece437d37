#pragma once
// Shared set-up of the ripper window's tests: a core with the recording renderer and the
// shell's application object, runtime paths in a temporary folder, the fake drive tree with
// the stand-in cdparanoia and eject on PATH, a silent SDL audio driver and no sound player,
// and a counter of settings-file writes (inotify on the state folder).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "platform/sdl_compat_audio.h"
#include "recording_rend.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_internal.h"
#include "ripper/audiocdripperwindow_view.h"
#include "ripper/fake_drives.h"
#include "services/app_paths.h"
#include "services/desktop_clipboard.h"
#include "shell/desktop_tarvik.h"
#include "temp_dir.h"

namespace ripper_test {

namespace fs = std::filesystem;

// Counts the complete writes of one file in a folder: an atomic save ends in a rename onto it.
class WriteCounter
{
public:
    WriteCounter(const std::string& Folder, std::string Name) : Name(std::move(Name))
    {
        fs::create_directories(Folder);
        Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Fd >= 0)
            inotify_add_watch(Fd, Folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~WriteCounter()
    {
        if (Fd >= 0)
            close(Fd);
    }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    // Writes since the last call; the kernel queues the events before the rename returns.
    int Take()
    {
        int Count = 0;
        alignas(inotify_event) char Buffer[8192];
        for (;;) {
            const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
            if (Got <= 0)
                break;
            for (ssize_t At = 0; At < Got;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
                if (Event->len > 0 && Name == Event->name)
                    ++Count;
                At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
            }
        }
        return Count;
    }

private:
    std::string Name;
    int Fd = -1;
};

// Destroys a window before deleting it, as the desktop does.
struct WindowCloser
{
    void operator()(AudioCDRipperWindow* Window) const
    {
        Window->Destroy();
        delete Window;
    }
};
using WindowPtr = std::unique_ptr<AudioCDRipperWindow, WindowCloser>;

class RipperWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 1200;
        Screen.Height = 800;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pTarvik = &App;
        p = &Root;
        App.bTopPanelVisible = false;
        App.bGlobalStatusBarVisible = false;
        AppPaths::SetCreateRuntimeSkeleton(false);
        fs::create_directories(Assets);
        AppPaths::SetDefaultRoots(Dir.Path(), Assets, Runtime);
        SetRipCompletePlayers({});
    }
    void TearDown() override
    {
        App.DestroyAllWindows();
        DesktopClipboard::SetReadTextProvider({});
        SetRipCompletePlayers(DefaultRipCompletePlayers());
        p = nullptr;
    }

    // A window as the desktop opens it: constructed, then Init.
    WindowPtr Open()
    {
        WindowPtr Window(new AudioCDRipperWindow(7));
        Window->X1 = -0.9, Window->Y1 = 0.9, Window->X2 = 0.9, Window->Y2 = -0.9;
        EXPECT_TRUE(Window->Init());
        // Scans never reach a CDDB server from here.
        Window->Settings.MetadataLookupEnabled = false;
        Saves.Take();
        return Window;
    }

    // The settings file as JSON (null when missing or unreadable).
    nlohmann::json SettingsFile() const
    {
        std::ifstream In(SettingsPath);
        nlohmann::json Root = nullptr;
        if (In) {
            try {
                In >> Root;
            } catch (const nlohmann::json::exception&) {
                Root = nullptr;
            }
        }
        return Root;
    }

    static std::vector<std::string> LogOf(CDRipDriveState& State)
    {
        std::lock_guard<std::mutex> Lock(State.Mutex);
        return State.Log;
    }
    static bool LogHas(CDRipDriveState& State, const std::string& Line)
    {
        for (const std::string& L : LogOf(State))
            if (L == Line)
                return true;
        return false;
    }
    // Every drive's worker has ended.
    static bool WaitForWorkers(AudioCDRipperWindow& Window)
    {
        return tarvik_test::WaitUntil([&] {
            for (const auto& State : Window.Drives)
                if (State->WorkerRunning)
                    return false;
            return true;
        });
    }
    // Lines of a stand-in's call log (empty when it was never called).
    static std::vector<std::string> Lines(const std::string& Path)
    {
        std::vector<std::string> Result;
        std::ifstream In(Path);
        for (std::string Line; std::getline(In, Line);)
            Result.push_back(Line);
        return Result;
    }

    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    DesktopTarvik App;
    Core Root;
    tarvik_test::TempDir Dir{"ripper-window"};
    const std::string Assets = Dir / "assets";
    const std::string Runtime = Dir / "runtime";
    const std::string SettingsPath = Runtime + "/state/diduro_cd_ripper.json";
    WriteCounter Saves{Runtime + "/state", "diduro_cd_ripper.json"};
    tarvik_test::FakeDriveTree Tree;
    tarvik_test::ScopedEnv Path{"PATH", tarvik_test::PathWithRipperStandins()};
    tarvik_test::ScopedEnv ScanLog{"FAKE_CDPARANOIA_LOG", Dir / "cdparanoia.log"};
    tarvik_test::ScopedEnv EjectLog{"FAKE_EJECT_LOG", Dir / "eject.log"};
    tarvik_test::ScopedEnv Tmp{"TMPDIR", Dir.Path()};
    // The chime of a completed rip goes nowhere.
    tarvik_test::ScopedEnv Audio{"SDL_AUDIODRIVER", "dummy"};
};

} // namespace ripper_test
