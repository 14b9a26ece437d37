#pragma once
// The lobby window under a temporary HOME whose settings file points at the scripted lobby
// server (or at nothing), with the lobby's environment variables cleared, a stepped lobby
// clock, a core object whose log sink is watched and an application object that keeps the
// notifications it is given.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "fake_lobby_server.h"
#include "held_audio_start.h"
#include "log_watch.h"
#include "platform/sdl_compat_audio.h"
#include "platform/sdl_compat_keys.h"
#include "spring/localcontentscanner.h"
#include "spring/springlobbywindow.h"
#include "temp_dir.h"
#include "ui/window_events.h"

namespace lobbywin_test {

// Atomic: the test steps it while the lobby's worker reads it through SDL_GetTicks.
inline std::atomic<std::uint64_t> gLobbyWinTicks{100000};
inline std::uint64_t LobbyWinTicks()
{
    return gLobbyWinTicks;
}

// Keeps what is queued; answers nothing else.
class NoteTarvik : public Tarvik
{
public:
    GLWindow* GetWindow(std::uint64_t) const override { return nullptr; }
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override { return {}; }
    std::vector<std::uint64_t> GetWindowIds() const override { return {}; }
    void FocusChildWindow(std::uint64_t, GLChildWindow*) override {}
    void ClearWindowFocus() override {}
    GLWindow* GetFocusedWindow() const override { return nullptr; }
    bool ActivateWindow(std::uint64_t, bool, bool, bool) override { return false; }
    bool IsAWindowAboveCoordinate(std::uint64_t) const override { return false; }
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t, double, double, double, double, bool) const override
    {
        return false;
    }
    void EmitWindowEvent(WindowEvent) override {}

protected:
    void AdoptWindow(std::uint64_t, GLWindow*) override {}
};

using tarvik_test::HeldAudioStart;

class LobbyWindowTest : public ::testing::Test
{
protected:
    using Step = tarvik_test::FakeLobbyServer::Step;

    void SetUp() override
    {
        gLobbyWinTicks = 100000;
        sdl_compat::SetTickSource(&LobbyWinTicks);
        // The machine's engine package is not the fixture's content.
        springlobby::SetSystemEngineLocations({std::filesystem::path(Home.Path()) / "system", false});
        Root.pTarvik = &App;
        SavedCore = p;
        p = &Root;
        // No map mirror unless a test names one: the window refreshes it when it opens.
        std::filesystem::create_directories(SettingsPath().parent_path());
        std::ofstream(SettingsPath()) << R"({"map_mirror_url": ""})";
    }
    void TearDown() override
    {
        Window.reset();
        p = SavedCore;
        sdl_compat::SetTickSource(nullptr);
        springlobby::SetSystemEngineLocations({});
    }

    std::filesystem::path SettingsPath() const
    {
        return std::filesystem::path(Home.Path()) / ".config" / "tarvik" / "vantrel.json";
    }
    void WriteSettings(int Port, const std::string& User, const std::string& Password,
                       const std::string& Email = {})
    {
        std::filesystem::create_directories(SettingsPath().parent_path());
        nlohmann::json Root;
        Root["server_host"] = "127.0.0.1";
        Root["server_port"] = Port;
        Root["username"] = User;
        Root["password"] = Password;
        Root["registration_email"] = Email;
        Root["map_mirror_url"] = "";
        std::ofstream(SettingsPath()) << Root.dump();
    }
    // A port nothing listens on: bound, never listened to, then released.
    static int ClosedPort()
    {
        const int Probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof Address;
        int Port = 1;
        if (::bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0
            && ::getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
            Port = ntohs(Address.sin_port);
        ::close(Probe);
        return Port;
    }

    void StartServer(const std::string& Transcript)
    {
        std::vector<Step> Script;
        std::string Error;
        ASSERT_TRUE(tarvik_test::FakeLobbyServer::ParseTranscript(Transcript, Script, &Error)) << Error;
        ASSERT_TRUE(Server.Start(Script, &Error)) << Error;
    }
    void ExpectScriptPassed()
    {
        std::string Failure;
        EXPECT_TRUE(Server.Finish(&Failure)) << Failure;
    }
    SpringLobbyWindow& Make()
    {
        Window = std::make_unique<SpringLobbyWindow>(41);
        return *Window;
    }
    // Ticks the window until Done says so; 10 s of real time at most.
    bool TickUntil(const std::function<bool()>& Done)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < Deadline) {
            Window->BackgroundTick();
            if (Done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> Texts;
        for (const springlobby::ChatMessage& M : Window->State.ServerLog)
            Texts.push_back(M.Text);
        return Texts;
    }
    int LogCount(const std::string& Text) const
    {
        int Count = 0;
        for (const std::string& Line : LogTexts())
            Count += Line == Text;
        return Count;
    }
    bool Logged(const std::string& Text) const { return LogCount(Text) > 0; }
    bool LoggedPrefix(const std::string& Prefix) const
    {
        for (const std::string& Line : LogTexts())
            if (Line.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
    // A tone that failed for a reason of its own. A device that took longer than the ring
    // waits for is the machine's load (the ring gives up so the window keeps drawing), not a
    // fault of the line that rang.
    bool ToneFailedBeyondItsWait() const
    {
        const std::string Unavailable = "private message sound unavailable: ";
        for (const std::string& Line : LogTexts())
            if (Line.rfind(Unavailable, 0) == 0 && Line != Unavailable + "the audio device did not open in time")
                return true;
        return false;
    }

    tarvik_test::TempDir Home{"tarvik-lobbywin"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Home.Path()};
    tarvik_test::ScopedEnv NoHost{"SPRING_LOBBY_HOST", std::nullopt};
    tarvik_test::ScopedEnv NoPort{"SPRING_LOBBY_PORT", std::nullopt};
    tarvik_test::ScopedEnv NoUser{"SPRING_LOBBY_USER", std::nullopt};
    tarvik_test::ScopedEnv NoPassword{"SPRING_LOBBY_PASSWORD", std::nullopt};
    tarvik_test::ScopedEnv NoEmail{"SPRING_LOBBY_EMAIL", std::nullopt};
    tarvik_test::ScopedEnv NoWorkDir{"SPRING_LOBBY_WORKDIR", std::nullopt};
    tarvik_test::ScopedEnv NoScriptDir{"SPRING_LOBBY_SCRIPTDIR", std::nullopt};
    tarvik_test::ScopedEnv NoMirror{"SPRING_MAP_MIRROR_URL", std::nullopt};
    tarvik_test::ScopedEnv NoContent{"SPRING_CONTENT_PATH", std::nullopt};
    tarvik_test::ScopedEnv NoAppData{"APPDATA", std::nullopt};
    NoteTarvik App;
    Core Root;
    Core* SavedCore = nullptr;
    tarvik_test::LogWatch CoreLog;
    tarvik_test::FakeLobbyServer Server;
    std::unique_ptr<SpringLobbyWindow> Window;
};

} // namespace lobbywin_test
