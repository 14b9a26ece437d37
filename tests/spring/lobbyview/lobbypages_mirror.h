#pragma once
// A map mirror for the page tests: the files served from a loopback file server and listed
// through the window's own mirror refresh, with a PATH holding only the stand-in curl.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "http_file_server.h"
#include "spring/springlobbywindow.h"
#include "temp_dir.h"

namespace lobbyview_test {

class LobbyPagesMirror
{
public:
    // False when the server did not start or the list did not arrive.
    bool Serve(SpringLobbyWindow& Window, const std::vector<std::string>& Files,
               const std::function<bool(const std::function<bool()>&)>& TickUntil)
    {
        namespace fs = std::filesystem;
        fs::create_directories(Served / "maps");
        fs::create_directories(Tools);
        if (!fs::exists(Tools / "curl"))
            fs::create_symlink(tarvik_test::SourcePath("tests/support/fake_curl.sh"), Tools / "curl");
        for (const std::string& Name : Files)
            tarvik_test::WriteFile((Served / "maps" / Name).string(), "x");
        Server = std::make_unique<tarvik_test::HttpFileServer>(Served.string());
        if (!Server->Error().empty())
            return false;
        Window.Settings.MapMirrorUrl = Server->BaseUrl() + "/maps";
        Window.RefreshMapMirror();
        return TickUntil([&] { return Window.Downloader.GetMapMirrorEntries().size() == Files.size(); });
    }

    tarvik_test::TempDir Work{"lobby-pages-mirror"};
    std::filesystem::path Served = std::filesystem::path(Work.Path()) / "served";
    std::filesystem::path Tools = std::filesystem::path(Work.Path()) / "tools";
    tarvik_test::ScopedEnv ToolPath{"PATH", Tools.string()};
    tarvik_test::ScopedEnv NoCurlBar{"FAKE_CURL_PROGRESS", std::nullopt};
    std::unique_ptr<tarvik_test::HttpFileServer> Server;
};

} // namespace lobbyview_test
