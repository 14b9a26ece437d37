#pragma once
// What the download tests share: a served "maps" folder behind the loopback file server, a
// content folder to download into, a PATH folder holding only the tools a case allows (the
// stand-in curl, the real wget), and the wait for a job's end.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "http_file_server.h"
#include "spring/contentsyncmanager.h"
#include "spring/runtime_platform.h"
#include "temp_dir.h"

namespace lobbybe_test {

namespace fs = std::filesystem;
using Manager = springlobby::DownloadManager;

class DownloadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        springlobby::SetForceWindowsRulesOverride(false);
        fs::create_directories(Dir / "served/maps");
        fs::create_directories(Dir / "tools");
        fs::create_directories(Dir / "content");
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("PATH", Dir / "tools"));
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("FAKE_CURL_PROGRESS", std::nullopt));
    }
    void TearDown() override { springlobby::SetForceWindowsRulesOverride(std::nullopt); }

    // A served map archive of a few KiB whose bytes depend on its name.
    std::string Serve(const std::string& Name, std::size_t Size = 48 * 1024) const
    {
        std::string Bytes;
        for (std::size_t I = 0; I < Size; ++I)
            Bytes += static_cast<char>((I * 131 + Name.size() * 7 + static_cast<unsigned char>(Name[I % Name.size()])) & 0xFF);
        tarvik_test::WriteFile(Dir / ("served/maps/" + Name), Bytes);
        return Bytes;
    }
    void Start(tarvik_test::HttpFileServer::Options Behaviour = {})
    {
        Server = std::make_unique<tarvik_test::HttpFileServer>(Dir / "served", std::move(Behaviour));
        ASSERT_EQ(Server->Error(), "");
    }
    // Tools on PATH: "curl" is the stand-in, "pr-downloader" the scripted one; any other name
    // links the system's program ("curl!" the real curl).
    void Allow(const std::vector<std::string>& Tools) const
    {
        for (std::string Tool : Tools) {
            std::string Target = "/usr/bin/" + Tool;
            if (Tool == "curl")
                Target = tarvik_test::SourcePath("tests/support/fake_curl.sh");
            else if (Tool == "pr-downloader")
                Target = tarvik_test::SourcePath("tests/support/fake_pr_downloader");
            else if (Tool == "curl!")
                Target = "/usr/bin/curl", Tool = "curl";
            fs::create_symlink(Target, Dir / ("tools/" + Tool));
        }
    }
    springlobby::Settings LobbySettings(const std::string& MirrorSuffix = "/maps") const
    {
        springlobby::Settings S;
        S.MapMirrorUrl = Server ? Server->BaseUrl() + MirrorSuffix : "http://127.0.0.1:9/maps";
        S.ContentPaths = {Dir / "content"};
        return S;
    }
    std::string MapsDir() const { return Dir / "content/maps"; }
    std::vector<std::string> MapsListing() const
    {
        std::vector<std::string> Names;
        if (fs::exists(MapsDir()))
            for (const auto& Entry : fs::directory_iterator(MapsDir()))
                Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    tarvik_test::TempDir Dir{"tarvik-lobby-downloads"};
    std::unique_ptr<tarvik_test::HttpFileServer> Server;
    std::vector<std::unique_ptr<tarvik_test::ScopedEnv>> Env;
};

inline bool IsFinalStatus(Manager::State Status)
{
    return Status == Manager::State::Complete || Status == Manager::State::Failed;
}

// Events until the job has ended: the state left Queued and its final event arrived (the
// refresh pushes it after the state changes, the batch before). Bounded by two minutes.
inline std::vector<Manager::Event> WaitForJobEnd(Manager& M)
{
    std::vector<Manager::Event> All;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < Deadline) {
        for (Manager::Event& E : M.PollEvents())
            All.push_back(std::move(E));
        if (M.GetState() != Manager::State::Queued && !All.empty() && IsFinalStatus(All.back().Status))
            return All;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the job did not end";
    return All;
}

inline std::vector<std::string> Messages(const std::vector<Manager::Event>& Events)
{
    std::vector<std::string> Out;
    for (const Manager::Event& E : Events)
        Out.push_back(E.Message);
    return Out;
}

} // namespace lobbybe_test
