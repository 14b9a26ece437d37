#pragma once
// SpringLobbyWindow: the "Vantrel" lobby window. It owns the whole lobby session (settings,
// lobby client, state, models, content scan, downloads, engine start and every session flag)
// and one child, SpringLobbyView, which draws the pages and calls back into the window.
//
// Files: springlobbywindow.cpp (fields, life cycle, frame tick, keys, the view shell),
// springlobbywindow_connection.cpp (connect, login, registration, the event pump, the
// status text), springlobbywindow_protocol.cpp (received lines), springlobbywindow_battle.cpp
// (battle selection, membership, the local battle status and sides),
// springlobbywindow_battle_lines.cpp (the battle list and room lines),
// springlobbywindow_autohost.cpp (the autohost's replies, votes and options),
// springlobbywindow_launch.cpp (the engine launch and process watch), springlobbywindow_text.*
// (text helpers the lobby files share).
//
// Nothing here runs a timer thread: every deadline is seconds on the lobby clock
// (sdl_compat::SDL_GetTicks times 0.001), 0 meaning not armed, checked in BackgroundTick.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/desktop_clipboard.h"
#include "spring/battle_rejoin.h"
#include "spring/contentsyncmanager.h"
#include "spring/enginelauncher.h"
#include "spring/localcontentscanner.h"
#include "spring/lobby_user_battles.h"
#include "spring/lobbyclient.h"
#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"
#include "spring/vantrel_ring_audio.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"

class SpringLobbyWindow;

// The lobby's one widget; it draws every page from the window's members.
class SpringLobbyView : public GLChildWindow
{
public:
    static constexpr unsigned long kWidgetId = 52000;

    explicit SpringLobbyView(SpringLobbyWindow* Owner);

    // Copies the selected chat text; false when nothing is selected.
    bool CopySelectedChatToClipboard();

    SpringLobbyWindow* Window = nullptr; // not owned
    double LayoutScaleX = 1.0;
    double LayoutScaleY = 1.0;
};

class SpringLobbyWindow : public GLWindow
{
public:
    static constexpr const char* kRegistryName = "Vantrel";
    static constexpr int kViewChildKey = 0;

    enum class LoginField : std::int32_t
    {
        None = 0,
        ServerSource = 1,
        Host = 2,
        Port = 3,
        Username = 4,
        Password = 5,
        Email = 6,
        ConfirmationCode = 7,
        LobbyTopButtons = 8,
        Chat = 9,
        DownloadSearch = 10,
    };

    // One start area of the battle's map, in the protocol's 0..200 units.
    struct StartBox
    {
        int AllyTeam = 0;
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
    };

    SpringLobbyWindow();
    explicit SpringLobbyWindow(std::uint64_t WindowId);
    ~SpringLobbyWindow() override;

    // [SECTION] Life cycle and frame (springlobbywindow.cpp)
    bool Init() override;
    // Only the first call acts.
    void Destroy() override;
    void BackgroundTick() override;
    void Render(double DeltaX, double DeltaY) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // Clamped to 0 (Login) .. 7 (Settings).
    void SetActiveTab(int Tab);
    void SetStandaloneShellMode(bool Enabled);
    void AddLog(const std::string& Line, bool Server = false);
    void AdjustRate(int Delta);
    void CloseModal();
    void SetActiveLoginField(LoginField Field);
    // 8 lowercase hex digits from the kernel's random source.
    static std::string GenerateScriptPassword();

    // [SECTION] Connection, login and registration (springlobbywindow_connection.cpp)
    void ConnectToServer();
    void Login();
    void RegisterAccount();
    void ConfirmRegistration();
    void Logout();
    void HandleLobbyDisconnected(const std::string& Reason);
    void ShutdownNetworkSession();
    std::string GetConnectionStatusText() const;
    bool RequireLobbyReady(const std::string& ActionName);
    std::string GetServerSourceText() const;
    void SetServerSourceText(const std::string& Text);
    void SetLobbySourcePreset(int Preset);
    void SetRapidRepoSource(const std::string& Source);
    void PollLobbyEvents();
    // The log form of a line the client sent: passwords and script passwords masked.
    std::string MaskSentLine(const std::string& Line) const;
    // The log form of a received line: the script password of "JOINEDBATTLE" masked.
    static std::string MaskReceivedLine(const std::string& Line);

    // [SECTION] Received lines (springlobbywindow_protocol.cpp)
    void ApplyProtocolLine(const std::string& Line);
    // Battles.SetBattles(State.Battles); while PollLobbyEvents applies a batch of lines, once
    // after the batch instead (a burst of room lines would copy every row for each line).
    void RepublishBattleList();
    bool bBattleListDeferred = false;
    bool bBattleListPending = false;

    // [SECTION] Operations whose bodies come with the content, sync, battle, engine, text
    // field and chat work; until then they do nothing.
    void QueueLocalContentScan();
    void PollLocalContentScan();
    void RefreshMapMirror();
    void TryResumePendingBattleMapDownload();
    void RefreshBattleSyncStatuses();
    void ShowSyncErrorModal(const std::string& Message);
    void ApplyClipboardRequest();
    bool PasteClipboardIntoActiveField();
    bool HandleLoginFieldKey(int KeySym, bool ShiftMod);
    void JoinSelectedBattle();
    void SyncSelectedBattle();
    // The battle the server put us in, else the selected one, or null.
    const springlobby::BattleInfo* GetCurrentBattle() const;
    // The percentage after Keyword in a download message; -1 when there is none.
    static int ParseDownloadPercent(const std::string& Message, const std::string& Keyword);

    // [SECTION] Battle selection and membership (springlobbywindow_battle.cpp)
    // Shows the battle list; Index is clamped to the listed battles, -1 for none.
    void SelectBattle(int Index);
    // The battle of Battles.SelectedIndex in State.Battles, or null.
    springlobby::BattleInfo* SelectedBattle();
    const springlobby::BattleInfo* SelectedBattle() const;
    // Leaves the current battle first; the script password is kept per battle id. No gate.
    void JoinBattle(springlobby::BattleInfo& Battle, bool AutoJoin);
    void LeaveBattle();
    // Opens a battle of the first scanned engine, map and game.
    void HostBattlePlaceholder();
    // The rejoin target and the settings' last battle follow a confirmed join.
    void RememberJoinedBattle(int BattleID);
    // The room's participants again, in UserBattleIDs order; picks a free colour when none.
    void RebuildCurrentBattleParticipants();
    // Player and spectator counts of one battle, each identity once; republishes the list.
    void RefreshBattleCounts(int BattleID);
    void RefreshCurrentBattleCounts();

    // [SECTION] Local battle status (springlobbywindow_battle.cpp). Teams and ally teams are
    // 0..15, shown 1-based in log lines; colours 0xRRGGBB.
    static constexpr int kBattleColorPalette[16] = {
        0xE53935, 0xFB8C00, 0xFDD835, 0x43A047, 0x00ACC1, 0x1E88E5, 0x3949AB, 0x8E24AA,
        0xD81B60, 0x6D4C41, 0x546E7A, 0xFFFFFF, 0x8BC34A, 0xFF7043, 0x7E57C2, 0x26A69A,
    };
    // The lowest team (ally team) no other player holds; the local one clamped when all are.
    int GetFreeTeam(bool ExcludeLocal) const;
    int GetFreeAllyTeam(bool ExcludeLocal) const;
    // Moves the local player off a taken (or, with Force, any) team and ally team; sends nothing.
    void AssignFreePlayerTeamAlly(bool Force);
    // Requests only: the local team changes when the host reports it.
    void SetLocalTeam(int Team);
    void SetLocalAllyTeam(int AllyTeam);
    void CycleLocalTeam();
    void CycleLocalAllyTeam();
    void SetLocalTeamFromServer(int Team);
    void SetLocalAllyTeamFromServer(int AllyTeam);
    void SetLocalColor(int Color);
    void SendReadyStatus(bool Ready, bool Spectator);
    void ToggleLocalReady();
    void ToggleLocalSpectator();
    void SetLocalSpectator(bool Spectator);
    void ApplyLocalBattleStatus(const springlobby::BattleParticipant& Participant, bool Log);
    void SyncLocalBattleStatusFromParticipants();
    // "MYBATTLESTATUS" with the local fields, Team and AllyTeam in place of the local ones;
    // the sync bits say synced when the current battle's content is all here, else unsynced.
    void SendLocalBattleStatus(int Team, int AllyTeam);
    void SendLocalBattleStatus();

    // [SECTION] Side names and the local side (springlobbywindow_battle.cpp)
    // The current battle's game's sides: scanned, else a built-in list; never empty. Cached
    // per game name.
    std::vector<std::string> GetBattleSideNames() const;
    std::string GetLocalSideName() const;
    void SetLocalSide(int Index);
    void CycleLocalSide(bool Forward);
    void SetLocalSideFromServer(const std::string& SideName);
    // Wanted names a local game when the identity forms of one of its name, archive name and
    // version (those not empty) and of Wanted contain one another.
    static bool GameNameMatches(const springlobby::LocalGame& Game, const std::string& Wanted);

    // [SECTION] Battle list and room lines (springlobbywindow_battle_lines.cpp), dispatched by
    // ApplyProtocolLine.
    void HandleBattleOpenedLine(const springlobby::LobbyMessage& Msg);
    void HandleBattleClosedLine(const springlobby::LobbyMessage& Msg);
    void HandleUpdateBattleInfoLine(const springlobby::LobbyMessage& Msg);
    void HandleJoinBattleLine(const springlobby::LobbyMessage& Msg);
    void HandleJoinedBattleLine(const springlobby::LobbyMessage& Msg);
    void HandleLeftBattleLine(const springlobby::LobbyMessage& Msg);
    void HandleJoinBattleFailedLine(const std::string& Reason);
    void HandleClientBattleStatusLine(const springlobby::LobbyMessage& Msg);
    void HandleRequestBattleStatusLine();
    void HandleForceTeamLine(const springlobby::LobbyMessage& Msg, bool AllyTeam);
    void HandleAddStartRectLine(const springlobby::LobbyMessage& Msg);
    void HandleRemoveStartRectLine(const springlobby::LobbyMessage& Msg);
    void HandleSetScriptTagsLine(const springlobby::LobbyMessage& Msg);
    // Drops a user's battle entries (of ExpectedBattleID, or all for -1) and, once the user
    // is in no battle, its known statuses; returns the battle ids left, each once.
    std::vector<int> removeTrackedUser(const std::string& UserName, int ExpectedBattleID);
    void applyPlayerSkill(const std::string& PlayerName, double Skill);
    // [END SECTION] Battle selection and membership
    // [SECTION] Chat channels, private conversations and sending (springlobbywindow_chat.cpp)
    // The newest sent lines the chat field's Up and Down browse.
    static constexpr std::size_t kChatHistoryKept = 1000;
    void SelectChannel(const std::string& Channel);
    void OpenPrivateChat(const std::string& User);
    // Incoming: from the peer; false for the local echo of one's own line.
    void AddPrivateMessage(const springlobby::ChatMessage& Message, bool Incoming);
    void SendChatMessage();
    void SendChatPlaceholder();
    // -1 older (Up), +1 newer (Down); always true.
    bool NavigateChatHistory(int Direction);
    void ResetChatHistoryBrowse();
    void InvalidateChatDamage();
    bool ShouldFlashChatButton() const;
    // The ring tone; false (and one log line) when it could not play.
    bool PlayPrivateMessageSound();
    void ApplySplitCommandFromChat(const std::string& Text);

    // [SECTION] Text fields and clipboard (springlobbywindow_fields.cpp)
    // True when a field took the byte, also when its limit or kind refused it.
    bool HandleLoginTextInputChar(char c);
    // Whole typed text: each UTF-8 character goes in whole or not at all.
    bool HandleLoginTextInput(const std::string& Text);
    // Always true.
    bool ApplyClipboardText(const std::string& Raw);
    // Edited while the server source field is active; applied on Enter, Tab and when another
    // field is activated, dropped by Escape (editing the composed "host:port" in place would
    // re-parse it on every key).
    std::string ServerSourceDraft;

    // [SECTION] Autohost replies, votes and options (springlobbywindow_autohost.cpp)
    // One battle-room line. The autohost's replies count only from the room's host: any player
    // could otherwise start every lobby's engine, cancel a start or rewrite the options.
    void HandleBattleChat(const springlobby::ChatMessage& Message);
    // True when the line reads as a vote being opened (also while a new vote is suppressed).
    bool HandleBattleVoteState(const springlobby::ChatMessage& Message, bool IsLocalSender);
    bool IsVoteInProgress() const;
    void SendVote(bool Yes);
    // Option values the host announces, into the current battle's script tags.
    void ApplyBattleOptionUpdateFromChat(const std::string& Text);
    // The host's answer to "!start": confirms (and launches) or cancels.
    void HandleBattleChatLaunchFeedback(const springlobby::ChatMessage& Message);

    // [SECTION] Engine launch and process watch (springlobbywindow_launch.cpp)
    // "!start" in a room that is not running, else a reconnect or a local launch.
    void StartOrLaunchBattle();
    // One engine at a time: refused while one is tracked.
    void LaunchSelectedBattle();
    void ReconnectRunningBattle(bool AsSpectator);
    // From a client status saying UserName is in game.
    void TryAutoLaunchWhenHostStarts(const std::string& UserName);
    // Never blocks; reaps the engine, removes its start script, may set us unready.
    void PollEngineProcess();
    // SIGTERM to the engine's group, 1 s, SIGKILL, 1 s; blocks at most about 2 s.
    void StopRunningEngine();
    bool LocalGameRunning() const;
    bool BattleAlreadyRunning() const;
    void ToggleUnreadyOnGameEnd();
    void ToggleAutoLaunchOnStart();
    void SetDefaultEngineExecutable(int EngineIndex);
    // The start script of the tracked engine; removed once the engine is gone.
    std::filesystem::path RunningEngineScript;

    // [SECTION] Owned components
    std::function<void(const std::string&)> OnOpenUrlInBrowser;
    springlobby::Settings Settings;
    springlobby::LobbyClient Client;
    springlobby::LobbyState State;
    springlobby::BattleListModel Battles;
    springlobby::ChatModel Chat;
    springlobby::LocalContentScanner Scanner;
    springlobby::ContentSyncManager SyncManager;
    springlobby::DownloadManager Downloader;
    springlobby::ScriptTxtWriter ScriptWriter;
    springlobby::EngineLauncher Launcher;
    springlobby::LocalContentDatabase ContentDb;
    springlobby::VantrelRingAudio RingAudio;
    SpringLobbyView* pView = nullptr; // owned by the child table

    // [SECTION] Content scan and side names
    mutable std::string CachedBattleSideGameName;
    mutable std::vector<std::string> CachedBattleSideNames;
    mutable bool CachedBattleSideNamesValid = false;
    std::future<springlobby::LocalContentDatabase> LocalScanFuture;
    std::mutex LocalScanMutex;
    bool LocalScanQueued = false;
    bool LocalScanRescanPending = false;

    // [SECTION] Pages and battle membership
    int ActiveTab = 0;
    int CurrentBattleID = -1;
    int DesiredBattleID = -1;
    int LegacyRestoreBattleID = -1;
    springlobby::BattleRejoinTarget RejoinTarget;
    int LocalTeam = 0;
    int LocalAllyTeam = 0;
    int LocalSide = 0;
    int LocalColor = -1;
    bool PendingLocalSide = false;
    int PendingLocalSideValue = -1;
    std::string PendingLocalSideName;
    bool ServerHelloReceived = false;
    bool LocalReady = false;
    bool LocalSpectator = false;
    bool PendingPreferredBattleStatus = false;
    bool RoomStateStale = false;
    bool StandaloneShellMode = false;
    bool BattleAutoBalanceEnabled = false;
    bool PendingTeamAllyEdit = false;
    int PendingTeamAllyPreviousTeam = 0;
    int PendingTeamAllyPreviousAlly = 0;

    // [SECTION] Engine launch
    bool AutoLaunchOnStart = true;
    int RunningEnginePid = -1;
    bool PendingStartLaunch = false;
    bool PendingReconnectLaunch = false;
    bool PendingReconnectAsSpectator = false;
    bool ReconnectLaunchAuthorized = false;
    double PendingReconnectLaunchAtSeconds = 0.0;

    // [SECTION] Connection and registration
    bool PendingRegistrationAfterConnect = false;
    bool PendingConfirmAfterConnect = false;
    bool AutoReloginAfterReconnect = false;
    double AutoReconnectAtSeconds = 0.0;
    bool NetworkSessionShutdown = false;

    // [SECTION] Text input
    LoginField ActiveLoginField = LoginField::None;
    DesktopClipboard::TextRequest ClipboardRequest;
    std::string ChatDraft;
    int ChatDraftCursor = 0;
    std::vector<std::string> ChatHistory;
    std::string ChatHistoryDraftBeforeBrowse;
    int ChatHistoryCursor = -1;
    std::string DownloadSearch;
    std::string RegistrationCode;
    std::string LobbyTopButtonsDraft;

    // [SECTION] Downloads and sync progress (percentages, -1 while none was seen)
    int SelectedDownloadMapIndex = -1;
    int DownloadSelectionAnchorIndex = -1;
    std::set<int> SelectedDownloadMapIndices;
    std::string LastSyncMessage;
    int EngineDownloadProgress = -1;
    int GameDownloadProgress = -1;
    int MapDownloadProgress = -1;
    bool PendingBattleMapDownloadAfterRefresh = false;
    std::string PendingBattleMapName;

    // [SECTION] Content scan, battle sync, map mirror and rapid cleanup
    // (springlobbywindow_content.cpp: the scan and the battle sync; springlobbywindow_downloads.cpp:
    // the mirror, the Downloads selection, the modal answers and the cleanup)
    void ScanLocalContent();
    void ReevaluateBattles();
    // Steps after the download manager answered a battle sync: log, modal, progress fields, hints.
    void ApplyBattleSyncAnswer(const springlobby::BattleInfo& Battle, springlobby::DownloadManager::State Answer,
                               const std::string& Message);
    void DownloadBattleEngine();
    void DownloadBattleMap();
    void FindBattleMapInDownloads();
    // Toggle: Ctrl held; Range: Shift held (tested first).
    void SelectDownloadMap(int Index, bool Toggle, bool Range);
    void DownloadSelectedMap();
    void ShowMapDownloadNotFound(const std::string& MapName);
    void ShowRapidCleanupConfirm();
    void ConfirmRapidCleanup();
    void ConfirmModalYes();
    // The folder whose "rapid", "pool" and "cache" the cleanup empties: where downloads go.
    std::filesystem::path RapidCleanupFolder() const;
    // Raised once for every background scan whose result was installed; caches built from the
    // scanned content key on it.
    std::uint64_t LocalScanGeneration = 0;
    // What the background scan runs on its copy of the settings; empty runs a fresh scanner.
    std::function<springlobby::LocalContentDatabase(const springlobby::Settings&)> LocalScanBody;

    // [SECTION] Chat notifications
    double PrivateChatFlashUntilSeconds = 0.0;
    double LastRingSoundSeconds = 0.0;

    // [SECTION] Modal dialog
    bool ModalVisible = false;
    bool ModalConfirmation = false;
    bool ModalRapidCleanupConfirm = false;
    bool ModalProgress = false;
    std::string ModalTitle;
    std::string ModalMessage;

    // [SECTION] Votes, start areas and server bookkeeping
    bool VoteInProgress = false;
    double VoteVisibleUntilSeconds = 0.0;
    double VoteSuppressedUntilSeconds = 0.0;
    std::vector<StartBox> StartBoxes;
    springlobby::LobbyUserBattles UserBattleIDs;
    std::unordered_map<std::string, springlobby::BattleParticipant> KnownBattleStatuses;
    std::unordered_set<std::string> RequestedUserInfo;
    bool ServerUsesTechServerRankZeroFallback = false;

    // [SECTION] Life cycle
    double LastStatusSeconds = 0.0;
    bool bDestroyed = false;

private:
    // [SECTION] Chat steps of ApplyProtocolLine (springlobbywindow_chat.cpp)
    // The user, channel and chat words; each true when it took the line's word.
    bool ApplyUserLine(const springlobby::LobbyMessage& Msg, const std::string& Line);
    bool ApplyChannelLine(const springlobby::LobbyMessage& Msg);
    bool ApplyChatLine(const springlobby::LobbyMessage& Msg, const std::string& Line);
    // Rings the local user for a chat line that names them and asks to ring.
    void NotifyRingIfNeeded(const springlobby::ChatMessage& Message);
    // The "RING" word: another user rings the local one.
    void HandleRingRequest(const std::string& Sender);
    // What a line the local user sent to the battle room sets off.
    void FollowUpOwnBattleLine(const std::string& Line);
    // Field switching that applies or takes the server source draft.
    void SwitchLoginField(LoginField Field, bool ApplyServerSourceDraft);
};
