// SpringLobbyWindow: the background content scan (one task at a time, requests made while it
// runs folded into one follow-up), the battles' sync states against the scanned content, and
// the battle sync with its progress modal, progress fields and error modal.
#include <chrono>
#include <exception>
#include <utility>

#include "core/core.h"
#include "core/tarvik.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow.h"

namespace {

using LobbyContentState = springlobby::DownloadManager::State;

// The manager's answer to a sync asked for while another job runs; it comes with that job's
// state, which is not an answer about the battle asked for.
constexpr const char* kLobbyContentSyncBusy = "sync already running";

// A progress field of the room page: -1 when the battle has the item, else Missing.
int LobbyContentProgress(bool Has, int Missing)
{
    return Has ? -1 : Missing;
}

} // namespace

// [SECTION] Background scan

void SpringLobbyWindow::QueueLocalContentScan()
{
    std::lock_guard<std::mutex> Lock(LocalScanMutex);
    if (LocalScanQueued) {
        LocalScanRescanPending = true;
        AddLog("local scan already queued");
        return;
    }
    springlobby::Settings Copy = Settings;
    auto Body = LocalScanBody;
    LocalScanQueued = true;
    LocalScanRescanPending = false;
    AddLog("local scan queued");
    try {
        LocalScanFuture = std::async(std::launch::async, [Copy = std::move(Copy), Body = std::move(Body)] {
            if (Body)
                return Body(Copy);
            return springlobby::LocalContentScanner().Scan(Copy);
        });
    } catch (const std::exception& Error) {
        // No thread to run it on: nothing is queued, so a later request may try again.
        LocalScanQueued = false;
        AddLog(std::string("local scan failed: ") + Error.what());
    }
}

void SpringLobbyWindow::PollLocalContentScan()
{
    std::future<springlobby::LocalContentDatabase> Finished;
    {
        std::lock_guard<std::mutex> Lock(LocalScanMutex);
        if (!LocalScanFuture.valid()
            || LocalScanFuture.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        LocalScanQueued = false;
        Finished = std::move(LocalScanFuture);
    }

    try {
        ContentDb = Finished.get();
        FillLocalMapChecksums();
        CachedBattleSideNamesValid = false;
        CachedBattleSideGameName.clear();
        CachedBattleSideNames.clear();
        ReevaluateBattles();
        ++LocalScanGeneration;
        AddLog("local scan: engines=" + std::to_string(ContentDb.Engines.size()) + " maps="
               + std::to_string(ContentDb.Maps.size()) + " games=" + std::to_string(ContentDb.Games.size()));
    } catch (const std::exception& Error) {
        // The previous content stays; a scan that failed once is not retried unasked.
        AddLog(std::string("local scan failed: ") + Error.what());
    } catch (...) {
        AddLog("local scan failed: unknown error");
    }

    bool FollowUp = false;
    {
        std::lock_guard<std::mutex> Lock(LocalScanMutex);
        FollowUp = LocalScanRescanPending;
        LocalScanRescanPending = false;
    }
    if (FollowUp) {
        AddLog("local scan follow-up queued");
        QueueLocalContentScan();
    }
}

void SpringLobbyWindow::ScanLocalContent()
{
    ContentDb = Scanner.Scan(Settings);
    FillLocalMapChecksums();
    ReevaluateBattles();
    AddLog("local scan: engines=" + std::to_string(ContentDb.Engines.size()) + " maps="
           + std::to_string(ContentDb.Maps.size()) + " games=" + std::to_string(ContentDb.Games.size()));
}

void SpringLobbyWindow::FillLocalMapChecksums()
{
    // The scan reads no checksum; without one the map viewer could tell two versions of a
    // map apart only by name.
    if (ContentDb.Maps.empty())
        return;
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    if (Reader->Load(Settings, ContentDb))
        Reader->FillMapChecksums(ContentDb.Maps);
}

// [SECTION] Sync states

void SpringLobbyWindow::ReevaluateBattles()
{
    for (springlobby::BattleInfo& Battle : State.Battles)
        Battle = SyncManager.EvaluateBattle(Battle, ContentDb);
    Battles.SetBattles(State.Battles);
}

void SpringLobbyWindow::RefreshBattleSyncStatuses()
{
    ReevaluateBattles();
}

// [SECTION] Battle sync

void SpringLobbyWindow::SyncSelectedBattle()
{
    RefreshBattleSyncStatuses();

    const bool bRoomPage = ActiveTab == 4;
    const springlobby::BattleInfo* Selected = SelectedBattle();
    const springlobby::BattleInfo* Current = GetCurrentBattle();
    const springlobby::BattleInfo* Chosen =
        bRoomPage ? (Current ? Current : Selected) : (Selected ? Selected : Current);
    if (!Chosen) {
        SayRefusal(PageAction::Download, "sync blocked: no current or selected battle", NoticeHolds::WhileNoBattle);
        return;
    }
    const springlobby::BattleInfo& Battle = *Chosen;
    if (!bRoomPage && Battle.BattleID == CurrentBattleID && !Selected)
        AddLog("sync using current room battle; select a battle row to sync a battle-list item");

    std::string Message;
    const LobbyContentState Answer = Downloader.QueueMissingContent(Battle, Settings, Message);
    ApplyBattleSyncAnswer(Battle, Answer, Message);
}

void SpringLobbyWindow::ApplyBattleSyncAnswer(const springlobby::BattleInfo& Battle,
                                              springlobby::DownloadManager::State Answer, const std::string& Message)
{
    SayDownloadAnswer(Message, Answer);

    // A refusal because another job runs carries that job's Queued state: nothing was queued
    // for this battle, so neither the modal nor the progress fields may claim it was.
    if (Message == kLobbyContentSyncBusy) {
        // a refusal: logged and stored above, nothing else changes
    } else if (Answer == LobbyContentState::Queued) {
        ModalVisible = true;
        ModalProgress = true;
        ModalConfirmation = false;
        ModalRapidCleanupConfirm = false;
        ModalTitle = "Battle sync in progress";
        ModalMessage = Battle.HasEngine ? "Syncing game/mod and map content..."
                                        : "Syncing the engine first, then game/mod and map content...";
        EngineDownloadProgress = LobbyContentProgress(Battle.HasEngine, 0);
        GameDownloadProgress = LobbyContentProgress(Battle.HasGame, 0);
        MapDownloadProgress = LobbyContentProgress(Battle.HasMap, 0);
        AddLog("sync progress will appear here; content will rescan automatically when complete");
    } else if (Answer == LobbyContentState::Complete) {
        EngineDownloadProgress = LobbyContentProgress(Battle.HasEngine, 100);
        GameDownloadProgress = LobbyContentProgress(Battle.HasGame, 100);
        MapDownloadProgress = LobbyContentProgress(Battle.HasMap, 0);
        AddLog("sync complete: required content already appears local");
        ModalProgress = false;
    } else if (Answer == LobbyContentState::Failed) {
        EngineDownloadProgress = -1;
        GameDownloadProgress = -1;
        MapDownloadProgress = -1;
        SayRefusal(PageAction::Download, "sync did not start because the previous sync failed or is still being reported");
        ModalProgress = false;
    }

    for (const std::string& Hint : SyncManager.BuildExternalDownloadHints(Battle))
        AddLog(Hint);
}

void SpringLobbyWindow::DownloadBattleEngine()
{
    const springlobby::BattleInfo* Chosen = GetCurrentBattle();
    if (!Chosen || Chosen->EngineVersion.empty()) {
        SayRefusal(PageAction::Download, "engine download blocked: no selected battle engine");
        return;
    }
    springlobby::BattleInfo EngineOnly = *Chosen;
    EngineOnly.HasEngine = false;
    EngineOnly.HasMap = true;
    EngineOnly.HasGame = true;
    EngineOnly.MissingItems = {"engine: " + EngineOnly.EngineVersion};
    std::string Message;
    const LobbyContentState Answer = Downloader.QueueMissingContent(EngineOnly, Settings, Message);
    if (SayDownloadAnswer(Message, Answer) && Answer == LobbyContentState::Queued)
        AddLog("engine sync queued for " + EngineOnly.EngineVersion);
}

void SpringLobbyWindow::ShowSyncErrorModal(const std::string& Message)
{
    ModalVisible = true;
    ModalConfirmation = false;
    ModalRapidCleanupConfirm = false;
    ModalProgress = false;
    ModalTitle = "Sync failed";
    ModalMessage = Message.empty() ? "Unable to sync missing content." : Message;
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationError, ModalTitle, ModalMessage, 8000);
}
