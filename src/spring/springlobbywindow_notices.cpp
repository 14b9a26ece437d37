// SpringLobbyWindow: the page notices. A page action that is refused or fails says why on the
// notice line of the page the user acted on, at once, as well as in the log; the page's older
// notice gives way to it, and a notice whose reason has gone (the lobby is ready again, a
// battle is chosen, the battle's content came) is dropped.
#include <string>

#include "spring/springlobbywindow.h"

SpringLobbyWindow::PageActionScope::PageActionScope(SpringLobbyWindow& Window, PageAction What)
    : Window(Window), Outer(Window.OpenPageAction)
{
    // An action inside another (Start that launches) says its refusals as the outer one.
    if (Outer != PageAction::None || What == PageAction::None)
        return;
    Window.OpenPageAction = What;
    // Taken again: its older notices, on whatever page, are answered by this try.
    for (PageNotice& Notice : Window.PageNotices)
        if (Notice.What == What)
            Notice = {};
    Window.ActionPage[static_cast<int>(What)] = Window.ActiveTab;
}

SpringLobbyWindow::PageActionScope::~PageActionScope()
{
    if (Outer != PageAction::None)
        return;
    const PageAction What = Window.OpenPageAction;
    Window.OpenPageAction = PageAction::None;
    // Later answers (the server's, a download's) go where the action left the user.
    if (What != PageAction::None)
        Window.ActionPage[static_cast<int>(What)] = Window.ActiveTab;
}

void SpringLobbyWindow::SayRefusal(PageAction What, const std::string& Line, NoticeHolds Holds, int BattleID,
                                   int SyncStatus)
{
    AddLog(Line);
    if (OpenPageAction != PageAction::None)
        What = OpenPageAction;
    else if (What == PageAction::None)
        return;
    const int Tab = OpenPageAction != PageAction::None ? ActiveTab : ActionPage[static_cast<int>(What)];
    if (Tab < 0 || Tab >= kPageCount)
        return;
    PageNotices[Tab] = {Line, What, Holds, BattleID, SyncStatus, LogSerial};
}

bool SpringLobbyWindow::SayDownloadAnswer(const std::string& Message, springlobby::DownloadManager::State Answer)
{
    using State = springlobby::DownloadManager::State;
    const bool bRefused = Message == "sync already running" || Message == "download manager busy"
                          || Answer == State::Failed || Answer == State::Unavailable;
    if (bRefused)
        SayRefusal(PageAction::Download, Message);
    else
        AddLog(Message);
    LastSyncMessage = Message;
    return !bRefused;
}

bool SpringLobbyWindow::NoticeStillHolds(const PageNotice& Notice) const
{
    if (Notice.Text.empty())
        return false;
    switch (Notice.Holds) {
    case NoticeHolds::UntilRetried: return true;
    case NoticeHolds::WhileNotReady: return !(State.Connected && State.LoggedIn);
    case NoticeHolds::WhileNoBattle: return GetCurrentBattle() == nullptr;
    case NoticeHolds::WhileNoSelection: return SelectedBattle() == nullptr;
    case NoticeHolds::WhileNoRoom: return CurrentBattleID < 0;
    case NoticeHolds::WhileUnsynced: {
        const springlobby::BattleInfo* Battle = GetCurrentBattle();
        return Battle && Battle->BattleID == Notice.BattleID && static_cast<int>(Battle->SyncStatus) == Notice.SyncStatus;
    }
    }
    return false;
}

bool SpringLobbyWindow::ExpireStaleNotices()
{
    bool bExpired = false;
    for (PageNotice& Notice : PageNotices)
        if (!Notice.Text.empty() && !NoticeStillHolds(Notice)) {
            Notice = {};
            bExpired = true;
        }
    return bExpired;
}

std::string SpringLobbyWindow::PageNoticeText(int Tab) const
{
    std::uint64_t ConnectionSerial = 0;
    std::string Connection = pView ? pView->ConnectionNotice(&ConnectionSerial) : std::string();
    if (Tab < 0 || Tab >= kPageCount)
        return Connection;
    const PageNotice& Own = PageNotices[Tab];
    if (!NoticeStillHolds(Own) || (!Connection.empty() && ConnectionSerial > Own.LogSerial))
        return Connection;
    return Own.Text;
}
