// The Battles and Downloads pages with fixture data through the desktop's GL renderer and
// its text renderer in a 960 x 540 headless context: a ready battle's row (its fill and its
// sync square in the text colour) and the selected download row's fill read back from the
// pixels; the frames saved as test-artifacts/lobby-battles.png and lobby-downloads.png.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "build_paths.h"
#include "lobbypages_mirror.h"
#include "lobbyview_rend_fixture.h"
#include "png_file.h"
#include "shell/gl_rend.h"

namespace {

using namespace lobbyview_test;
using tarvik_test::RGBA8;

class pages_gl : public LobbyViewRendTest
{
protected:
    static bool Near(const RGBA8& P, double R, double G, double B, int Tolerance = 3)
    {
        return std::abs(P.R - int(std::lround(R * 255))) <= Tolerance && std::abs(P.G - int(std::lround(G * 255))) <= Tolerance
               && std::abs(P.B - int(std::lround(B * 255))) <= Tolerance;
    }

    LobbyPagesMirror Mirror;
};

TEST_F(pages_gl, BattlesPageShowsAReadyBattlesRow)
{
    const char* const Hosts[] = {"alice", "bob", "carol"};
    for (const char* Host : Hosts) {
        springlobby::BattleInfo B;
        B.Host = Host;
        B.MapName = "Dune Sea";
        B.GameName = "TechA 1.0";
        B.EngineVersion = "105.1.1";
        B.MaxPlayers = 8;
        B.PlayerCount = 2;
        Window->Battles.Rows.push_back(B);
    }
    Window->Battles.Rows[0].SyncStatus = springlobby::BattleSyncStatus::Ready;
    Window->Battles.Rows[0].HasMap = Window->Battles.Rows[0].HasGame = Window->Battles.Rows[0].HasEngine = true;
    Window->ActiveTab = 3;
    const std::vector<RGBA8> Pixels = DrawFrame();
    Save(Pixels, "lobby-battles.png");

    std::vector<Hit> Rows = HitsOf(Action::SelectBattle);
    ASSERT_EQ(Rows.size(), 3u);
    const Hit& Ready = Rows[0]; // "alice" sorts first
    ASSERT_EQ(Ready.Value, 0);
    const double SquareX = View->BattleTableX1 + 0.017, SquareY = Ready.YTop - 0.022;
    EXPECT_TRUE(Near(At(Pixels, SquareX, SquareY), 0.1, 1.0, 0.24, 6)) << "the ready square in the text colour";
    const RGBA8 Other = At(Pixels, View->BattleTableX1 + 0.017, Rows[1].YTop - 0.022);
    EXPECT_TRUE(Near(Other, 1.0, 0.95, 0.05, 6)) << "an unknown battle's square in the accent colour";
    // The first row's fill, right of the last cell's text.
    EXPECT_TRUE(Near(At(Pixels, View->BattleTableX2 - 0.004, Ready.YTop - 0.04), 0.018, 0.03, 0.04));
    EXPECT_TRUE(Near(At(Pixels, View->BattleTableX2 - 0.004, Rows[1].YTop - 0.04), 0.012, 0.022, 0.032));
}

TEST_F(pages_gl, DownloadsPageShowsTheSelectedRow)
{
    ASSERT_TRUE(Mirror.Serve(*Window, {"alpha_isle.sd7", "comet_a.sd7", "red_comet_remake_1.8.sd7", "throne_2.sd7"},
                             [this](const std::function<bool()>& Done) { return TickUntil(Done); }));
    Window->ContentDb.Maps.push_back({"Red Comet Remake 1.8", "rcr.sd7", "", {}});
    Window->SelectedDownloadMapIndices = {1};
    Window->ActiveTab = 6;
    const std::vector<RGBA8> Pixels = DrawFrame();
    Save(Pixels, "lobby-downloads.png");

    const std::vector<Hit> Rows = HitsOf(Action::SelectDownloadMap);
    ASSERT_EQ(Rows.size(), 4u);
    const double X = Rows[1].X2 - 0.004;
    EXPECT_TRUE(Near(At(Pixels, X, (Rows[1].YTop + Rows[1].YBottom) / 2), 0.06, 0.15, 0.12)) << "the selected row";
    EXPECT_TRUE(Near(At(Pixels, X, (Rows[0].YTop + Rows[0].YBottom) / 2), 0.018, 0.03, 0.04)) << "an even row";
    EXPECT_TRUE(Near(At(Pixels, X, (Rows[3].YTop + Rows[3].YBottom) / 2), 0.012, 0.022, 0.032)) << "an odd row";
}

} // namespace
