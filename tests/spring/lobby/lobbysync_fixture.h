#pragma once
// The lobby window beside a loopback map mirror: a served "maps" folder (and an "empty" one)
// behind the file server, a content folder to download into, and a PATH holding only the
// stand-in curl, which draws its bar at 10% and 55% before the real curl fetches; so no
// pr-downloader and no outside host takes part.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "http_file_server.h"
#include "lobbywindow_fixture.h"

namespace lobbysync_test {

namespace fs = std::filesystem;

inline const char* const kMirrorFiles[] = {"alpha_isle.sd7", "comet_a.sd7", "comet_b.sd7",
                                           "comet_c.sd7",    "comet_d.sd7", "comet_e.sd7",
                                           "comet_f.sd7",    "red_comet_remake_1.8.sd7", "throne_2.sd7"};

class LobbySyncTest : public lobbywin_test::LobbyWindowTest
{
protected:
    void SetUp() override
    {
        LobbyWindowTest::SetUp();
        fs::create_directories(Served / "maps");
        fs::create_directories(Served / "empty");
        fs::create_directories(Tools);
        fs::create_symlink(tarvik_test::SourcePath("tests/support/fake_curl.sh"), Tools / "curl");
        for (const char* Name : kMirrorFiles)
            tarvik_test::WriteFile((Served / "maps" / Name).string(), std::string(4096, Name[0]));
    }
    void StartMirror(tarvik_test::HttpFileServer::Options Behaviour = {})
    {
        Server = std::make_unique<tarvik_test::HttpFileServer>(Served.string(), std::move(Behaviour));
        ASSERT_EQ(Server->Error(), "");
    }
    // No engine mirror: an engine download fails at once instead of reaching out.
    SpringLobbyWindow& MakeMirrored(const std::string& Folder = "/maps")
    {
        SpringLobbyWindow& W = Make();
        W.Settings.MapMirrorUrl = Server ? Server->BaseUrl() + Folder : std::string();
        W.Settings.EngineMirrorUrl.clear();
        W.Settings.ContentPaths = {Content};
        W.LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
        return W;
    }
    void RefreshIndex()
    {
        Window->RefreshMapMirror();
        ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("map mirror refresh complete: "); }));
        ASSERT_EQ(Window->Downloader.GetMapMirrorEntries().size(), std::size(kMirrorFiles));
    }
    // Ticks until the newest job has ended and its final event was taken.
    bool JobEnded()
    {
        using State = springlobby::DownloadManager::State;
        const bool bEnded = TickUntil([&] {
            const auto Records = Window->Downloader.GetJobRecords();
            return Window->Downloader.GetState() != State::Queued && !Records.empty()
                   && (Records.front().Status == State::Complete || Records.front().Status == State::Failed);
        });
        Window->BackgroundTick();
        return bEnded;
    }
    int MapRequests(const std::string& Name) const
    {
        const std::vector<std::string> All = Server->Requests();
        return static_cast<int>(std::count(All.begin(), All.end(), "/maps/" + Name));
    }

    tarvik_test::TempDir Work{"tarvik-lobby-sync"};
    fs::path Served = fs::path(Work.Path()) / "served";
    fs::path Tools = fs::path(Work.Path()) / "tools";
    fs::path Content = fs::path(Work.Path()) / "content";
    tarvik_test::ScopedEnv ToolPath{"PATH", Tools.string()};
    tarvik_test::ScopedEnv NoCurlBar{"FAKE_CURL_PROGRESS", std::nullopt};
    std::unique_ptr<tarvik_test::HttpFileServer> Server;
};

} // namespace lobbysync_test
