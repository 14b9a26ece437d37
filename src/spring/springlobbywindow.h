#pragma once
// SpringLobbyWindow: the "Vantrel" lobby window. It owns the whole lobby session (settings,
// lobby client, state, models, content scan, downloads, engine start and every session flag)
// and one child, SpringLobbyView, which draws the pages and calls back into the window.
//
// Files: springlobbywindow.cpp (fields, life cycle, frame tick, keys),
// springlobbywindow_connection.cpp (connect, login, registration, the event pump, the
// status text), springlobbywindow_protocol.cpp (received lines), springlobbywindow_battle.cpp
// (battle selection, membership, the local battle status and sides),
// springlobbywindow_battle_lines.cpp (the battle list and room lines),
// springlobbywindow_autohost.cpp (the autohost's replies, votes and options),
// springlobbywindow_launch.cpp (the engine launch and process watch),
// springlobbywindow_notices.cpp (the pages' notice lines), springlobbywindow_text.*
// (text helpers the lobby files share).
//
// Nothing here runs a timer thread: every deadline is seconds on the lobby clock
// (sdl_compat::SDL_GetTicks times 0.001), 0 meaning not armed, checked in BackgroundTick.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/random.h>

#include "services/desktop_clipboard.h"
#include "spring/battle_rejoin.h"
#include "spring/contentsyncmanager.h"
#include "spring/enginelauncher.h"
#include "spring/localcontentscanner.h"
#include "spring/lobby_user_battles.h"
#include "spring/lobbyclient.h"
#include "spring/springlobby_models.h"
#include "spring/springlobby_settings.h"
#include "spring/springlobbywindow_view_mapviewer.h"
#include "spring/springmap_renderer.h"
#include "spring/vantrel_ring_audio.h"
#include "ui/glchildwindow.h"
#include "ui/glwindow.h"

class GLColor;
class SpringLobbyView;
enum class RenderDamageReason : int;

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
    // 8 lowercase hex digits from the kernel's random source (getrandom, retried when
    // interrupted, else the Device file); empty when neither gives the bytes.
    using RandomFill = ssize_t (*)(void* Buffer, std::size_t Length, unsigned int Flags);
    static std::string GenerateScriptPassword();
    static std::string GenerateScriptPassword(RandomFill Fill, const char* Device);
    // The password of a join from the window's random sources; empty, with a log line, when
    // they gave nothing.
    std::string NewBattleScriptPassword();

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
    // A connection whose server has not greeted it within kLobbyHandshakeSeconds is closed as
    // lost; the first such loss is reconnected once like a lost session. Called by the tick.
    void CheckLoginHandshakeDeadline(double Now);
    static constexpr double kLobbyHandshakeSeconds = 30.0;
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
    // Control+A (select all), Control+C (copy the selection, else the whole text; a password
    // never), Control+X (cut) in the active field; false for any other key or without a field.
    bool HandleLoginFieldControlKey(int KeySym);
    // The active field's selection in bytes of its text (its port digits); false without one.
    bool ActiveFieldSelection(int& Start, int& End) const;
    // The active field's caret in bytes of the text it edits.
    int ActiveFieldCaret() const;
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
    // Another player (not a spectator) holds Team.
    bool IsTeamTakenByOther(int Team) const;
    // Requests only: the local team changes when the host reports it. A taken team is refused
    // with TeamRefusal, which the room page shows until the next request or another room.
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
    // The current battle's game's sides: unitsync's, else scanned, else a built-in list; never
    // empty. Cached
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

    // [SECTION] Page notices (springlobbywindow_notices.cpp)
    // A page's own actions: what one of them is refused or fails for is said on the notice
    // line of the page it was taken on, beside its log line, replacing the page's older notice.
    enum class PageAction : std::int32_t
    {
        None = 0,
        Connect,
        Join,
        Leave,
        Launch,
        Download,
        Send,
    };
    static constexpr int kPageActionCount = 7;
    static constexpr int kPageCount = 8;
    // How long a notice holds: until the same action is taken again, or while its reason stands.
    enum class NoticeHolds : std::int32_t
    {
        UntilRetried = 0,
        WhileNotReady, // the lobby is not connected and logged in
        WhileNoBattle, // there is no current or selected battle
        WhileNoSelection, // no battle is selected in the list
        WhileUnsynced, // the battle of BattleID keeps SyncStatus
        WhileNoRoom,   // not in a battle room
    };
    struct PageNotice
    {
        std::string Text; // empty: none
        PageAction What = PageAction::None;
        NoticeHolds Holds = NoticeHolds::UntilRetried;
        int BattleID = -1;
        int SyncStatus = 0;
        std::uint64_t LogSerial = 0; // the log line said with it
    };
    // While one user action of a page runs (a click, a key), refusals are said on that page;
    // answers that come later go to the page the action left the user on.
    class PageActionScope
    {
    public:
        PageActionScope(SpringLobbyWindow& Window, PageAction What);
        ~PageActionScope();
        PageActionScope(const PageActionScope&) = delete;
        PageActionScope& operator=(const PageActionScope&) = delete;

    private:
        SpringLobbyWindow& Window;
        PageAction Outer;
    };
    // Logs Line and says it on the page of the action (the open one, else where What was last
    // taken); only logs when no page took that action.
    void SayRefusal(PageAction What, const std::string& Line, NoticeHolds Holds = NoticeHolds::UntilRetried,
                    int BattleID = -1, int SyncStatus = 0);
    // The download manager's answer to a request, logged and kept as the sync message; said as
    // a refusal when nothing was queued for it (a busy manager answers with its running job's
    // state). True when the request was taken or had nothing to do.
    bool SayDownloadAnswer(const std::string& Message, springlobby::DownloadManager::State Answer);
    bool NoticeStillHolds(const PageNotice& Notice) const;
    // What the page's notice line says now: the newer of its own notice (while it holds) and the
    // connection's failure; empty for none.
    std::string PageNoticeText(int Tab) const;
    // Drops the notices whose reason no longer stands; true when one went. Called by the tick.
    bool ExpireStaleNotices();
    PageNotice PageNotices[kPageCount];
    int ActionPage[kPageActionCount] = {-1, -1, -1, -1, -1, -1, -1};
    PageAction OpenPageAction = PageAction::None;
    // Raised by every AddLog: orders a page's notice against the connection's.
    std::uint64_t LogSerial = 0;

    // [SECTION] Owned components
    std::function<void(const std::string&)> OnOpenUrlInBrowser;
    springlobby::Settings Settings;
    // Why this run keeps Settings in memory (the file is not written); shown in the status line.
    std::string SettingsNotice;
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
    // The last team refused as taken, said on the room page while that battle is the room and
    // the team still taken.
    struct RefusedTeam
    {
        std::string Text; // empty: none
        int BattleID = -1;
        int Team = -1;
    } TeamRefusal;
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
    // The joined room has no script password: the random sources gave nothing.
    bool ScriptPasswordMissing = false;

    // [SECTION] Connection and registration
    bool PendingRegistrationAfterConnect = false;
    bool PendingConfirmAfterConnect = false;
    bool AutoReloginAfterReconnect = false;
    double AutoReconnectAtSeconds = 0.0;
    bool NetworkSessionShutdown = false;
    // When the current connection's greeting is due (lobby clock); 0 = none awaited.
    double LoginHandshakeDeadlineSeconds = 0.0;
    // The last connection ended because its server never greeted it.
    bool LoginHandshakeTimedOut = false;
    // The current connection is the automatic reconnect: its time-out arms no other.
    bool AutoReconnectInFlight = false;

    // [SECTION] Text input
    LoginField ActiveLoginField = LoginField::None;
    DesktopClipboard::TextRequest ClipboardRequest;
    std::string ChatDraft;
    int ChatDraftCursor = 0;
    // The caret of the active field other than the chat (whose caret is ChatDraftCursor), in
    // bytes; -1 keeps it at the end, however the text changes. FieldAnchor is where the
    // selection started (-1: none), in any field; Ctrl+A sets it to 0 with the caret at the end.
    int FieldCaret = -1;
    int FieldAnchor = -1;
    // When the user last typed, pressed an editing key or clicked into a field (lobby clock,
    // ms); the caret blinks for kFieldCaretBlinkMs after it, then stays on, so that a field left
    // alone (the room's chat, entered by the server's line) costs no frames.
    std::uint64_t FieldInputAtMs = 0;
    bool bFieldInputSeen = false;
    static constexpr std::uint64_t kFieldCaretBlinkMs = 10000;
    void NoteFieldInput();
    bool FieldCaretBlinks() const;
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
    // Fills the scanned maps' checksums through unitsync when its library loads.
    void FillLocalMapChecksums();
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
    // The random sources of NewBattleScriptPassword; tests put failing ones here.
    RandomFill ScriptPasswordRandom = &::getrandom;
    const char* ScriptPasswordDevice = "/dev/urandom";

    // [SECTION] Faction icons (springlobbywindow_view_icons.cpp)
    // Deletes the view's faction icon textures and empties its cache; rank icons stay.
    void InvalidateFactionIcons();
    // [END SECTION] Faction icons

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

// The lobby's one widget: an immediate-mode view that draws every page from the window's
// members each frame, records the frame's clickable rectangles as Hits and turns pointer
// input on them into calls on the window (MouseProcessing). It owns only drawing state.
//
// Geometry is NDC of the whole drawable (y up), rectangles (x1, yTop, x2, yBottom), hit tests
// with all four edges included. Text is measured as bytes times the font's cell width.
//
// Files: springlobbywindow_view.cpp (frame, primitives, controls, modal, rate strip),
// springlobbywindow_view_input.cpp (pointer input and the action dispatch),
// springlobbywindow_view_text.cpp (wrapped text, chat selection and copy),
// springlobby_chat_scroll.* (the scroll thumb mapping). Main thread only.
class SpringLobbyView : public GLChildWindow
{
public:
    static constexpr unsigned long kWidgetId = 52000;

    // What a click on a hit does (the dispatch of MouseProcessing). Values are fixed.
    enum class Action : std::int32_t
    {
        None = 0,
        Tab = 1,
        Connect = 2,
        Login = 3,
        Register = 4,
        ConfirmRegistration = 5,
        Logout = 6,
        SelectLobbySource = 7,
        Scan = 8,
        Join = 9,
        Leave = 10,
        Ready = 11,
        Spectate = 12,
        Sync = 13,
        Launch = 14,
        LaunchStart = 15,
        ReconnectBattle = 16,
        ReconnectSpec = 17,
        CloseModal = 18,
        ConfirmModalYes = 19,
        AutoLaunch = 20,
        UnreadyOnGameEnd = 21,
        SelectRapidRepo = 22,
        Host = 23,
        Chat = 24,
        SelectBattle = 25,
        SelectChannel = 26,
        ToggleChatChannels = 27,
        LoginField = 28,
        OpenUrl = 29,
        LocalTeam = 30,
        LocalAlly = 31,
        SelectTeam = 32,
        SelectAlly = 33,
        LocalSide = 34,
        SelectSide = 35,
        LocalColor = 36,
        SelectColor = 37,
        LocalReady = 38,
        LocalSpectator = 39,
        SelectSpectatorMode = 40,
        RateDown = 41,
        RateUp = 42,
        RefreshDownloads = 43,
        DeleteRapidPoolCache = 44,
        DownloadMap = 45,
        DownloadBattleMap = 46,
        DownloadBattleEngine = 47,
        ToggleDownloadMissing = 48,
        SelectDownloadMap = 49,
        SelectEngine = 50,
        FindBattleMap = 51,
        CopyChatSelection = 52,
        CopyChatLink = 53,
        ToggleBattleSyncedFilter = 54,
        ToggleBattleJoinableFilter = 55,
        SortBattles = 56,
        VoteYes = 57,
        VoteNo = 58,
    };
    static constexpr int kActionCount = 59;

    // One clickable rectangle of the current frame.
    struct Hit
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
        Action What = Action::None;
        int Value = 0;    // tab, row, preset or palette index
        std::string Text; // channel name, link, copied text
    };

    // One cached faction or rank icon.
    struct FactionIcon
    {
        unsigned TextureID = 0; // 0: none was made
        int Width = 0, Height = 0;
        bool Loaded = false;
        std::string Source; // where the picture came from, for the log
    };

    // One chat line drawn this frame; ids run in reading order from 0 each frame.
    struct SelectableChatLine
    {
        int Id = 0;
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
        double TextX = 0.0;
        std::string Text;
    };

    // The whole address every piece of a cut address opens: one copy however many lines
    // share it, so a long address cut into many lines costs its length once.
    class ChatLinkText
    {
    public:
        ChatLinkText() = default;
        ChatLinkText(const char* Text) : ChatLinkText(std::string(Text)) {}
        ChatLinkText(std::string Text)
            : Shared(Text.empty() ? nullptr : std::make_shared<const std::string>(std::move(Text)))
        {
        }
        bool empty() const { return !Shared; }
        const std::string& str() const;
        operator const std::string&() const { return str(); }
        friend bool operator==(const ChatLinkText& A, const ChatLinkText& B) { return A.str() == B.str(); }
        friend bool operator==(const ChatLinkText& A, const std::string& B) { return A.str() == B; }
        friend std::ostream& operator<<(std::ostream& Out, const ChatLinkText& Link);

    private:
        std::shared_ptr<const std::string> Shared;
    };

    // One wrapped line of one battle room message.
    struct RoomChatDrawLine
    {
        std::string Prefix;
        std::string Timestamp;
        std::string Sender;
        std::string Text;
        ChatLinkText LinkOverride;
        bool FromHost = false;
        bool System = false;
    };

    // File-wide colours every page draws with.
    static const GLColor kBack, kPanel, kBorder, kText, kDim, kHot, kRed, kBlue, kLinkPurple, kButton,
        kButtonHover;

    explicit SpringLobbyView(SpringLobbyWindow* Owner, unsigned long Id = kWidgetId);
    // Drops pending map results, frees the map renderer and the icon textures (GL thread).
    ~SpringLobbyView() override;

    // [SECTION] Widget hooks
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    bool HandleTextInputChar(char c) override;
    // Whole UTF-8 text, so multi-byte characters reach the active field in one piece.
    bool HandleTextInput(const char* Text) override;
    void MouseProcessing() override;

    // [SECTION] Primitives (no-ops without the core, its renderer or, for text, a font)
    static bool PointIn(double x, double y, double x1, double yTop, double x2, double yBottom);
    // Text sizes below 20 draw at 20 before the theme scales them.
    static int TextPx(int px);
    void DrawText(const std::string& text, double x, double y, int px, const GLColor& colour) const;
    void DrawLine(double x1, double y1, double x2, double y2, const GLColor& colour, double width) const;
    void DrawRect(double x1, double yTop, double x2, double yBottom, const GLColor& colour) const;
    // Bytes times the cell advance at px.
    double MeasureTextAdvance(const std::string& text, int px) const;
    // Text as it fits Width at px: whole, or cut to whole characters ending in "…".
    std::string FitText(const std::string& text, double Width, int px) const;
    // As FitText, with the middle left out instead of the end: for names that differ at their
    // ends.
    std::string FitTextMiddle(const std::string& text, double Width, int px) const;
    // As FitTextMiddle for the texts of one column in sight, except that two that would read
    // alike while they differ keep the part where they differ.
    std::vector<std::string> FitTextsMiddleApart(const std::vector<std::string>& Texts, double Width, int px) const;
    // How many cells of px fit Width.
    int FitColumns(double Width, int px) const;
    // The width a toggle button needs for its indicator, gaps and the whole caption at 13.
    double ToggleButtonWidth(const std::string& label) const;
    double WrappedTextLineHeight(int px) const;
    // Half the font's cell at px (NDC, y): how far a line's text reaches above and below the
    // y it is drawn at. 0 without a font.
    double HalfCellHeight(int px) const;
    // Exactly Size pixels (no floor of 20, no theme scale): the rows that shrink to fit.
    void DrawTextAtSize(const std::string& text, double x, double y, int Size, const GLColor& colour) const;
    double MeasureTextAtSize(const std::string& text, int Size) const;
    // The largest size from TextPx(px) down to 9 at which text fits Width; 8 when none does.
    int FitTextSize(const std::string& text, double Width, int px) const;
    // One control of a row laid out by LayoutRow: its caption, its least width and the room
    // beside its caption (NDC at the row's full text size; ScaledPad shrinks with the text,
    // Pad, an indicator's room, does not).
    struct RowItem
    {
        std::string Caption;
        double MinWidth = 0.0;
        double Pad = 0.0;
        double ScaledPad = 0.0;
    };
    struct RowBox
    {
        double X1 = 0.0, X2 = 0.0;
    };
    // Boxes left to right from x1, Gap apart, each max(MinWidth, caption + Pad) wide at
    // TextPx(px). When they would pass x2, the largest smaller text size (down to 9 px) at
    // which they fit, least widths and gaps shrunk with it; at 9 px the last boxes are held to
    // x2. Size gets the text size the captions are drawn at.
    std::vector<RowBox> LayoutRow(const std::vector<RowItem>& Items, double x1, double x2, double Gap, int px,
                                  int& Size) const;
    // Set while a laid-out row is drawn: its buttons' captions go at this size (0: their own).
    int RowTextSize = 0;
    void DrawPane(double x1, double yTop, double x2, double yBottom, const std::string& title) const;
    // Tells the renderer a control drawn here shows caption (a layout check holds its text to it).
    void NoteCaption(const std::string& caption, double x1, double yTop, double x2, double yBottom) const;
    // Tells the renderer a text field drawn here shows text (an editable one scrolls it under
    // the caret), or that a list or table is drawn here: a layout check judges the text inside.
    void NoteField(const std::string& text, bool editable, double x1, double yTop, double x2, double yBottom) const;
    // A list's texts are those of its rows in sight, whole.
    void NoteList(double x1, double yTop, double x2, double yBottom, const std::vector<std::string>& Texts = {}) const;
    // Grows the box evenly (never shrinks it) to hold a caption's ink at Size pixels with a
    // pixel to spare; returns the y to draw the caption at so its ink is centred in the box.
    double FitCaptionBox(int Size, double& yTop, double& yBottom) const;
    // How far the ink of a line of text at Size pixels reaches above (Up) and below (Down) the
    // y it is drawn at, NDC; false without a font or a drawable.
    bool CaptionInk(int Size, double& Up, double& Down) const;
    // How far below a line's y a link's underline goes: just under the baseline at px.
    double LinkUnderlineDepth(int px) const;
    // As FitText at exactly Size pixels.
    std::string FitTextAtSize(const std::string& text, double Width, int Size) const;

    // [SECTION] Controls (each appends its hits)
    void DrawButton(const std::string& label, double x1, double yTop, double x2, double yBottom, Action action,
                    int value);
    void DrawButtonText(const std::string& label, double x1, double yTop, double x2, double yBottom, Action action,
                        const std::string& text);
    void DrawToggleButton(const std::string& label, bool checked, double x1, double yTop, double x2, double yBottom,
                          Action action, bool centerContent);
    // Equal segments, or with bShareByCaption each as wide as its caption needs (of the whole).
    void DrawMultiToggleButton(const std::vector<std::string>& labels, int selected, double x1, double yTop, double x2,
                               double yBottom, Action action, bool bShareByCaption = false);
    // The box starts labelW right of the label (0.13 unless a page's labels need more) and is
    // boxH high (0.042 when 0 or less), its text in the middle.
    void DrawInput(const std::string& label, const std::string& value, bool password,
                   SpringLobbyWindow::LoginField field, double x1, double yTop, double x2, double labelW = 0.13,
                   double boxH = 0.0);
    // The height of an input box whose text, at the font's own height, stays inside its lines.
    double InputBoxHeight() const;
    void DrawChatContextMenu();
    void DrawStandaloneRateStrip(double x2, double yBottom);
    void DrawModal(double x1, double yTop, double x2, double yBottom);

    // [SECTION] Wrapped text and chat selection
    // The lines DrawWrappedText draws: words joined while they fit maxWidth at px, a word
    // wider than the line cut (after a path or query separator when that keeps most of the
    // part, always on a character boundary), at most maxLines, the last ending in "..." when
    // text was left over. Empty for empty text, a width of 0 or less or maxLines below 1.
    std::vector<std::string> WrapTextLines(const std::string& text, double maxWidth, int px, int maxLines) const;
    // Draws downward from y; returns the y below the last line drawn.
    double DrawWrappedText(const std::string& text, double x, double y, double maxWidth, int px, const GLColor& c,
                           int maxLines) const;
    bool IsChatLineSelected(int Id) const;
    int ChatLineAt(double x, double y) const;
    int ChatCharAt(int Id, double x) const;
    void BeginChatSelection(int Id, int CharIndex = 0);
    void UpdateChatSelection(int Id, int CharIndex);
    void ClearChatSelection();
    void DrawChatSelectionHighlight(const SelectableChatLine& Line) const;
    std::string SelectedChatText() const;
    // False when nothing is selected.
    bool CopySelectedChatToClipboard();
    void InvalidateChatViewport() const;

    // [SECTION] Map viewer
    void InvalidateMapViewer(RenderDamageReason Reason) const;

    // [SECTION] Window link and scale
    SpringLobbyWindow* Window = nullptr; // not owned
    double LayoutScaleX = 1.0;
    double LayoutScaleY = 1.0;

    // [SECTION] Hits of the last frame
    std::vector<Hit> Hits;

    // [SECTION] Icon caches
    std::unordered_map<std::string, FactionIcon> FactionIconCache;
    std::unordered_map<int, FactionIcon> RankIconCache;
    bool UnitsyncIconErrorLogged = false;

    // [SECTION] Faction and rank icons (springlobbywindow_view_icons.cpp)
    // The faction's picture for the current battle's game, searched once per game and faction
    // until the next content scan; the reference lives until the cache is cleared.
    const FactionIcon& EnsureFactionIcon(const std::string& Faction);
    // Fitted into the rectangle keeping its aspect, centred; a badge with the initial when no
    // texture could be made.
    void DrawFactionIcon(const std::string& Faction, double x1, double yTop, double x2, double yBottom);
    // Ranks 0..7 each, every other rank shares one entry; loaded once per view.
    const FactionIcon& EnsureRankIcon(int Rank);
    // At most 24 pixels square, centred; the rank number as text without a picture. Records
    // the hover for the tooltip.
    void DrawRankIcon(int Rank, double x1, double yTop, double x2, double yBottom);
    void DrawRankTooltip(int Rank, double x, double y);
    // The window's LocalScanGeneration the faction icons were searched under.
    std::uint64_t FactionIconScanGeneration = 0;
    // [END SECTION] Faction and rank icons

    // [SECTION] Room chat cache (invalid while count and revision are at their maximum)
    std::vector<RoomChatDrawLine> RoomChatLineCache;
    std::size_t RoomChatCachedMessageCount = static_cast<std::size_t>(-1);
    std::uint64_t RoomChatCachedMessageRevision = static_cast<std::uint64_t>(-1);
    std::size_t RoomChatCachedBodyLimit = 0;
    std::string RoomChatCachedHost;

    // [SECTION] Rank tooltip
    bool PendingRankTooltip = false;
    int PendingRankTooltipRank = -1;
    double PendingRankTooltipX = 0.0, PendingRankTooltipY = 0.0;

    // [SECTION] Room dropdowns
    Action OpenDropdown = Action::None;
    bool DropdownOpen = false;
    double DropdownX1 = 0.0, DropdownTop = 0.0, DropdownX2 = 0.0;
    // The open picker as last drawn (all 0 when none was): where the wheel scrolls it and a
    // press reaches nothing below it. DropdownFirst is its first entry in sight (-1: bring the
    // selected one into sight when drawn), DropdownShown how many show, DropdownKeyEntry the
    // entry the arrow keys moved to (-1: none yet, the selected one).
    double DropdownListX1 = 0.0, DropdownListYTop = 0.0, DropdownListX2 = 0.0, DropdownListYBottom = 0.0;
    int DropdownFirst = -1, DropdownShown = 0, DropdownKeyEntry = -1;
    // The room page's rectangle when it last drew (a picker closes when it changes).
    double RoomPickerPage[4] = {};
    bool RoomPickerPageSet = false;
    // An opening list's place on a page from Floor to Ceiling: at WantedTop where its Count
    // entries of EntryH fit below it, else as much higher as it must to fit, else over the
    // whole height with Shown entries from First (kept in range; a negative First brings Keep
    // into sight).
    struct OpenListPlace
    {
        double Top = 0.0;
        int First = 0;
        int Shown = 0;
    };
    static OpenListPlace PlaceOpenList(double WantedTop, double EntryH, int Count, double Floor, double Ceiling,
                                       int First, int Keep);
    // The open picker's entry count and its selected entry (-1 for a colour not in the palette).
    int PickerEntryCount() const;
    int PickerSelectedEntry() const;
    // Arrow keys, Page Up and Down, Home and End move through the open picker (scrolling it
    // to keep the entry in sight), Enter picks the entry; false for other keys.
    bool HandlePickerKey(int KeySym);

    // [SECTION] Double-click memory (seconds on the lobby clock)
    int LastClickedBattle = -1;
    double LastBattleClickSeconds = 0.0;
    int LastClickedDownloadMap = -1;
    double LastDownloadMapClickSeconds = 0.0;

    // [SECTION] Battle table (column widths are fractions of the table width, sum 1)
    double BattleColumnWidths[7] = {0.045, 0.16, 0.22, 0.24, 0.145, 0.095, 0.095};
    double BattleColumnSplitX[6] = {};
    bool BattleColumnDragging = false;
    int BattleColumnDragIndex = -1;
    // Once a divider is dragged the widths are the user's; until then they follow the texts.
    bool BattleColumnsSetByHand = false;
    double BattleTableX1 = 0.0, BattleTableX2 = 0.0, BattleTableYTop = 0.0, BattleTableYBottom = 0.0;
    double BattleHeaderYTop = 0.0, BattleHeaderYBottom = 0.0;

    // [SECTION] Battle list filters
    bool BattleFilterSyncedOnly = false;
    bool BattleFilterJoinableOnly = false;
    int BattleSortMode = 0; // 0..4

    // [SECTION] Frame-rate hold and strip cache
    Action RateHoldAction = Action::None;
    double RateHoldNextSeconds = 0.0;
    bool StandaloneFpsCacheValid = false;
    std::uint64_t StandaloneFpsLastUpdatedMs = 0;
    double StandaloneFpsValue = 0.0;

    // [SECTION] Room split
    double RoomChatSplitRatio = 0.48;
    bool RoomSplitDragging = false;
    double RoomSplitX1 = 0.0, RoomSplitYTop = 0.0, RoomSplitX2 = 0.0, RoomSplitYBottom = 0.0;
    double RoomSplitLayoutTop = 0.0, RoomSplitLayoutBottom = 0.0;

    // [SECTION] Scroll areas. Each bar: left and right edge, track top and bottom, thumb top and
    // bottom. Row lists count rows from the top, chat areas wrapped lines back from the newest.
    double RoomChatX1 = 0.0, RoomChatYTop = 0.0, RoomChatX2 = 0.0, RoomChatYBottom = 0.0;
    double RoomChatScrollX1 = 0.0, RoomChatScrollX2 = 0.0, RoomChatScrollTrackTop = 0.0,
           RoomChatScrollTrackBottom = 0.0, RoomChatScrollThumbTop = 0.0, RoomChatScrollThumbBottom = 0.0;
    bool RoomChatScrollDragging = false;
    double RoomChatScrollDragOffset = 0.0;
    int RoomChatScrollLines = 0, RoomChatMaxScrollLines = 0;

    double RoomPlayerListX1 = 0.0, RoomPlayerListYTop = 0.0, RoomPlayerListX2 = 0.0, RoomPlayerListYBottom = 0.0;
    double RoomPlayerScrollX1 = 0.0, RoomPlayerScrollX2 = 0.0, RoomPlayerScrollTrackTop = 0.0,
           RoomPlayerScrollTrackBottom = 0.0, RoomPlayerScrollThumbTop = 0.0, RoomPlayerScrollThumbBottom = 0.0;
    bool RoomPlayerScrollDragging = false;
    double RoomPlayerScrollDragOffset = 0.0;
    int RoomPlayerScrollRows = 0, RoomPlayerMaxScrollRows = 0;

    double DownloadListX1 = 0.0, DownloadListYTop = 0.0, DownloadListX2 = 0.0, DownloadListYBottom = 0.0;
    double DownloadScrollX1 = 0.0, DownloadScrollX2 = 0.0, DownloadScrollTrackTop = 0.0,
           DownloadScrollTrackBottom = 0.0, DownloadScrollThumbTop = 0.0, DownloadScrollThumbBottom = 0.0;
    bool DownloadScrollDragging = false;
    double DownloadScrollDragOffset = 0.0;
    int DownloadScrollRows = 0, DownloadMaxScrollRows = 0;
    bool DownloadMissingOnly = false;

    bool ChatChannelsCollapsed = true;
    double MainChatX1 = 0.0, MainChatYTop = 0.0, MainChatX2 = 0.0, MainChatYBottom = 0.0;
    double MainChatScrollX1 = 0.0, MainChatScrollX2 = 0.0, MainChatScrollTrackTop = 0.0,
           MainChatScrollTrackBottom = 0.0, MainChatScrollThumbTop = 0.0, MainChatScrollThumbBottom = 0.0;
    bool MainChatScrollDragging = false;
    double MainChatScrollDragOffset = 0.0;
    int MainChatScrollLines = 0, MainChatMaxScrollLines = 0;

    double ChatChannelListX1 = 0.0, ChatChannelListX2 = 0.0, ChatChannelListYTop = 0.0, ChatChannelListYBottom = 0.0;
    double ChatChannelScrollX1 = 0.0, ChatChannelScrollX2 = 0.0, ChatChannelScrollTrackTop = 0.0,
           ChatChannelScrollTrackBottom = 0.0, ChatChannelScrollThumbTop = 0.0, ChatChannelScrollThumbBottom = 0.0;
    bool ChatChannelScrollDragging = false;
    double ChatChannelScrollDragOffset = 0.0;
    int ChatChannelScrollRows = 0, ChatChannelMaxScrollRows = 0;

    // [SECTION] Chat selection and menu (-1: no selection; offsets are bytes)
    std::vector<SelectableChatLine> SelectableChatLines;
    bool ChatSelecting = false;
    bool ChatContextMenuOpen = false;
    double ChatContextMenuX = 0.0, ChatContextMenuY = 0.0;
    std::string ChatContextLink;
    int ChatSelectionAnchor = -1, ChatSelectionCursor = -1;
    int ChatSelectionAnchorChar = 0, ChatSelectionCursorChar = 0;
    int NextSelectableChatLineId = 0;

    // [SECTION] Map viewer (pointer pixels are whole pixels, y up)
    SpringMapRenderer MapViewer;
    std::string MapViewerKey, MapViewerLoadingKey, MapViewerMissingLoggedKey, MapViewerError;
    std::uint64_t MapViewerRequestSerial = 0;
    bool MapViewerLoading = false;
    // A preparation job holds a copy; false once the view is gone.
    std::shared_ptr<bool> MapViewerLifetimeToken = std::make_shared<bool>(true);
    double MapViewerYawDeg = 35.0, MapViewerPitchDeg = 52.0, MapViewerDistance = 1000.0;
    double MapViewerMinDistance = 20.0, MapViewerMaxDistance = 5000.0, MapViewerZoomStep = 40.0;
    double MapViewerPanX = 0.0, MapViewerPanY = 0.0, MapViewerPanZ = 0.0;
    bool MapViewerDragging = false, MapViewerPanning = false;
    int MapViewerLastMouseX = 0, MapViewerLastMouseY = 0;
    double MapViewerX1 = 0.0, MapViewerYTop = 0.0, MapViewerX2 = 0.0, MapViewerYBottom = 0.0;
    bool MapViewerHover = false;

    // [SECTION] Map viewer preparation, drawing and camera (springlobbywindow_view_mapviewer.cpp)
    // Every room-page frame: true when the renderer holds this battle's map and can draw;
    // otherwise false with MapViewerError set (a preparation started or running, or none
    // possible). The preparation runs as the job "vantrel map prepare".
    bool EnsureMapViewer(const springlobby::BattleInfo& Battle);
    // Draws the prepared map into the rectangle (NDC), skipped while a window above covers it.
    void RenderMapViewer(double x1, double yTop, double x2, double yBottom, const springlobby::BattleInfo& Battle);
    // Fits the camera to the loaded map; nothing without one.
    void ResetMapViewerCamera();
    // Loads the perspective into this view's immediate batcher.
    void SetPerspective(double FovYDeg, double Aspect, double NearClip, double FarClip) const;
    // The main-thread end of the preparation whose serial and key are still the latest.
    void CompleteMapViewerPreparation(const std::string& Key, const std::string& Error,
                                      SpringMapRenderer::PreparedMap&& Prepared);
    // The last failed preparation: its key is not prepared again (every frame asks) until the
    // key changes or a content scan completes, which may bring a repaired archive.
    std::string MapViewerFailedKey, MapViewerFailedError;
    std::uint64_t MapViewerFailedScanGeneration = 0;
    // The archive choice mounts archives in unitsync: made once per battle map name, map hash
    // and the window's LocalScanGeneration (whatever replaces ContentDb raises it).
    bool MapViewerChoiceValid = false;
    std::string MapViewerChoiceMapName, MapViewerChoiceMapHash;
    std::uint64_t MapViewerChoiceScanGeneration = 0;
    MapViewerChoice MapViewerChosen;
    // [END SECTION] Map viewer preparation, drawing and camera

    // [SECTION] Pages (each draws into the rectangle)
    void DrawLogin(double x1, double yTop, double x2, double yBottom);
    void DrawLog(double x1, double yTop, double x2, double yBottom);
    void DrawChat(double x1, double yTop, double x2, double yBottom);
    void DrawBattles(double x1, double yTop, double x2, double yBottom);
    void DrawRoom(double x1, double yTop, double x2, double yBottom);
    void DrawSync(double x1, double yTop, double x2, double yBottom);
    void DrawDownloads(double x1, double yTop, double x2, double yBottom);
    void DrawSettings(double x1, double yTop, double x2, double yBottom);

    // [SECTION] Login, settings, chat and log pages (springlobbywindow_view_login.cpp,
    // springlobbywindow_view_chat.cpp)
    // One wrapped chat line: its text and its link override, the whole address on the pieces
    // of an address too long for one line, else empty.
    using ChatWrapLine = std::pair<std::string, ChatLinkText>;
    // A message under a prefix that repeats on every line; maxLines 0 means no limit. Long
    // words are cut on UTF-8 character boundaries, at least one whole character a piece. The
    // prefix stands as ChatWrapShownPrefix gives it, so that every line keeps at least a third
    // of its room for the message and the lines grow with the message alone, not with the
    // message times the prefix.
    // The prefix as every wrapped line starts: whole while it takes at most two thirds of the
    // line, else cut in its middle to that.
    std::string ChatWrapShownPrefix(const std::string& prefix, double maxWidth, int px) const;
    std::vector<ChatWrapLine> WrapChatMessageToWidth(const std::string& prefix, const std::string& message,
                                                     double maxWidth, int px, std::size_t maxLines) const;
    // One line at baseline y: addresses in the link colour with an OpenUrl hit each, ownName
    // (lower case; empty for none) in red wherever it occurs.
    void DrawTextWithLinks(double x, double y, const std::string& text, int px, const GLColor& baseColor,
                           const std::string& ownName);
    // The pieces DrawTextWithLinks draws, in order; Link pieces start "http://" or "https://".
    struct ChatTextPiece
    {
        std::string Text;
        bool Link = false;
    };
    static std::vector<ChatTextPiece> SplitChatLinkPieces(const std::string& text);
    // The pr-downloader the Settings page shows: configured, beside the engine, on PATH, else
    // "(PATH)". Looks at the file system on every call.
    static std::string ShownPrDownloaderPath(const springlobby::Settings& S,
                                             const springlobby::LocalContentDatabase& Content);
    // The Settings page's "Rapid env:" value.
    static std::string RapidEnvText(const springlobby::Settings& S);
    // The Chat page's wrapped lines, kept while channel, revision, count and widths match
    // (and the newest message, since a channel list rebuilt after a reconnect starts its
    // revisions again).
    std::vector<ChatWrapLine> MainChatWrapCache;
    std::string MainChatWrapChannel, MainChatWrapNewest;
    std::uint64_t MainChatWrapRevision = 0;
    std::size_t MainChatWrapCount = 0;
    double MainChatWrapWidth = -1.0, MainChatWrapCell = -1.0;
    bool MainChatWrapValid = false;
    // Off: every frame wraps anew (the bench's baseline).
    bool MainChatWrapCacheEnabled = true;
    // [END SECTION] Login, settings, chat and log pages

    // [SECTION] Battle list, sync and downloads pages (springlobbywindow_view_battles.cpp,
    // springlobbywindow_view_sync.cpp)
    // Text cut to maxWidth at size 13 with "..." (never inside a character); empty when not
    // even "..." fits.
    std::string FitBattleText(const std::string& text, double maxWidth) const;
    // "3/8", "?/16+2": players (unknown while only spectators are counted) of the maximum.
    static std::string BattlePlayersText(const springlobby::BattleInfo& Battle);
    // The table's widths from the headings' and texts' widths in sight (Need: what a column
    // needs whole at least, Fill: a name column's widest text), as fractions of the table:
    // Share until a divider is dragged, Keep after.
    void ShareBattleColumns(const double (&Need)[7], const double (&Fill)[7]);
    void KeepBattleColumnsNeeds(const double (&Need)[7], const double (&Fill)[7]);
    bool BattlePassesFilters(const springlobby::BattleInfo& Battle) const;
    // Indices into Battles.Rows that pass the filters, in BattleSortMode's order.
    std::vector<int> SortedBattleRows() const;
    // A mirror file counts as local when a scanned map's archive or name is it (identity
    // form) or holds its stem.
    static bool IsMirrorMapLocal(const std::string& FileName, const springlobby::LocalContentDatabase& Content);
    // The Downloads page's "local" answers per mirror position, kept while the mirror list
    // and the content scan stay the same.
    std::vector<char> DownloadLocalCache;
    std::vector<springlobby::DownloadManager::MapMirrorEntry> DownloadLocalCacheEntries;
    std::uint64_t DownloadLocalCacheScan = 0;
    std::size_t DownloadLocalCacheMaps = 0;
    bool DownloadLocalCacheValid = false;
    // Off: every row asks IsMirrorMapLocal anew (the bench's baseline).
    bool DownloadLocalCacheEnabled = true;
    // [END SECTION] Battle list, sync and downloads pages

    // [SECTION] Battle room page (springlobbywindow_view_room.cpp, springlobbywindow_view_roomchat.cpp,
    // springlobbywindow_view_roomside.cpp)
    // The page's geometry, recomputed every frame from its rectangle.
    struct RoomLayout
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
        double Sx = 1.0, Sy = 1.0;  // LayoutScaleX, LayoutScaleY
        double R = 0.0;             // right column width
        double Xr = 0.0;            // right column left edge
        double Xl = 0.0;            // left column right edge
        double Xi = 0.0;            // player table inner right edge
        double W = 0.0;             // player table width
        double H = 0.0;             // page height, at least 0.001
        double S = 0.0;             // split line between the player table and the chat
        double TableBottom = 0.0;   // the player table's lower edge
        double Ct = 0.0, Cb = 0.0;  // local controls row top and bottom
        double Labels = 0.0;        // the controls row's labels' text line
        double Heading = 0.0;       // the "Battle chat" heading's text line
        double ChatTop = 0.0;       // the chat area's top
        double P = 0.02;            // ten-pixel step
    };
    // ScreenWidthPx below 1 (no drawable) gives the fallback step 0.02. TextCell is the height
    // of a line of the page's text (2 * HalfCellHeight(13), 0 without a font): the controls
    // row, the heading and the chat area below it are each at least a line apart.
    // The open team, ally, faction or colour picker over the page, a layer of its own.
    void DrawRoomPicker(double PageX1, double PageTop, double PageX2, double PageBottom);
    static RoomLayout ComputeRoomLayout(double x1, double yTop, double x2, double yBottom, double Sx, double Sy,
                                        double SplitRatio, int ScreenWidthPx, double TextCell);
    // The battle chat of the left column, below the split line (springlobbywindow_view_roomchat.cpp).
    void DrawRoomChat(const RoomLayout& L, const springlobby::BattleInfo& Battle);
    // The right column: divider, map preview, content, downloads, missing content, map options,
    // vote and battle buttons (springlobbywindow_view_roomside.cpp).
    void DrawRoomSideColumn(const RoomLayout& L, const springlobby::BattleInfo& Battle);

    // [SECTION] Room page internals (springlobbywindow_view_room.cpp)
    // The header's receive age counts up without traffic or input, so the window's tick asks
    // for a frame over its cell once the age it would show is not the one drawn.
    bool RoomReceiveAgeOutdated() const;
    long long RoomShownReceiveAge = -1; // whole seconds drawn; -1 while no age is shown
    double RoomNetX1 = 0.0, RoomNetYTop = 0.0, RoomNetX2 = 0.0, RoomNetYBottom = 0.0;
    // [END SECTION] Room page internals


    // [SECTION] Room chat internals (springlobbywindow_view_roomchat.cpp)
    // The scissor box (left, bottom, width, height in pixels) of an NDC rectangle on a
    // drawable of WidthPx x HeightPx (each taken as at least 1); false when the rectangle is
    // empty once held to the screen, which clips nothing.
    static bool RoomChatClipPixels(double x1, double yTop, double x2, double yBottom, int WidthPx, int HeightPx,
                                   int Box[4]);
    // [END SECTION] Room chat internals


    // [SECTION] Room side column internals (springlobbywindow_view_roomside.cpp)
    // [END SECTION] Room side column internals

    // [END SECTION] Battle room page

    // Why the last connection attempt failed or the connection dropped, from the log's newest
    // lines since the last "CONNECTED" or the last attempt begun; empty while connected or
    // when nothing failed. Every page shows it, not only the Log page; Serial gets its log
    // line's LogSerial.
    std::string ConnectionNotice(std::uint64_t* Serial = nullptr) const;

private:
    void DrawCenterPane(double x1, double yTop, double x2, double yBottom);
    void DrawTabs(double x1, double yTop, double x2);
    // The last hit under the point whose action passes Accept (all when null).
    const Hit* TopmostHit(double x, double y, bool (*Accept)(Action) = nullptr) const;
    void OpenLink(const std::string& Url) const;
    void Dispatch(const Hit& Target, bool bRightPress);
    void ToggleDropdown(const Hit& Target, double RightEdge);
};
