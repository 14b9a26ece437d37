// Placeholder bodies of the window operations the view calls and of the view's pages, until
// the battle, chat, text field, sync, download, launch and page work gives them theirs. Each
// does nothing; ShouldFlashChatButton already answers from PrivateChatFlashUntilSeconds.
#include "platform/sdl_compat_keys.h"
#include "spring/springlobbywindow.h"

const int SpringLobbyWindow::kBattleColorPalette[16] = {
    0xE53935, 0xFB8C00, 0xFDD835, 0x43A047, 0x00ACC1, 0x1E88E5, 0x3949AB, 0x8E24AA,
    0xD81B60, 0x6D4C41, 0x546E7A, 0xFFFFFF, 0x8BC34A, 0xFF7043, 0x7E57C2, 0x26A69A,
};

bool SpringLobbyWindow::ShouldFlashChatButton() const
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001 < PrivateChatFlashUntilSeconds;
}

bool SpringLobbyWindow::HandleLoginTextInputChar(char c)
{
    (void)c;
    return false;
}

bool SpringLobbyWindow::HandleLoginTextInput(const char* Text)
{
    (void)Text;
    return false;
}

void SpringLobbyWindow::SelectBattle(int Index)
{
    (void)Index;
}
void SpringLobbyWindow::LeaveBattle() {}
void SpringLobbyWindow::HostBattlePlaceholder() {}
void SpringLobbyWindow::SendReadyStatus(bool Ready, bool Spectator)
{
    (void)Ready, (void)Spectator;
}
void SpringLobbyWindow::ToggleLocalReady() {}
void SpringLobbyWindow::ToggleLocalSpectator() {}
void SpringLobbyWindow::SetLocalSpectator(bool Spectator)
{
    (void)Spectator;
}
void SpringLobbyWindow::SetLocalTeam(int Team)
{
    (void)Team;
}
void SpringLobbyWindow::SetLocalAllyTeam(int Ally)
{
    (void)Ally;
}
void SpringLobbyWindow::SetLocalColor(int Color)
{
    (void)Color;
}
void SpringLobbyWindow::SetLocalSide(int Index)
{
    (void)Index;
}
void SpringLobbyWindow::CycleLocalSide(bool Forward)
{
    (void)Forward;
}
void SpringLobbyWindow::SendVote(bool Yes)
{
    (void)Yes;
}
void SpringLobbyWindow::SelectChannel(const std::string& Channel)
{
    (void)Channel;
}
void SpringLobbyWindow::SendChatPlaceholder() {}
void SpringLobbyWindow::StartOrLaunchBattle() {}
void SpringLobbyWindow::ReconnectRunningBattle(bool AsSpectator)
{
    (void)AsSpectator;
}
void SpringLobbyWindow::ToggleAutoLaunchOnStart() {}
void SpringLobbyWindow::ToggleUnreadyOnGameEnd() {}
void SpringLobbyWindow::SetDefaultEngineExecutable(int EngineIndex)
{
    (void)EngineIndex;
}
void SpringLobbyWindow::ConfirmModalYes() {}
void SpringLobbyWindow::ShowRapidCleanupConfirm() {}
void SpringLobbyWindow::DownloadSelectedMap() {}
void SpringLobbyWindow::DownloadBattleMap() {}
void SpringLobbyWindow::DownloadBattleEngine() {}
void SpringLobbyWindow::SelectDownloadMap(int Index, bool Toggle, bool Range)
{
    (void)Index, (void)Toggle, (void)Range;
}
void SpringLobbyWindow::FindBattleMapInDownloads() {}

// [SECTION] Pages

void SpringLobbyView::DrawLogin(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawLog(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawChat(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawBattles(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawSync(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawDownloads(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawSettings(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
