// SpringLobbyWindow: the chat half. Which channel the Chat page shows, private conversations
// and their alerts, where a sent line goes and what an own battle line sets off, the history
// the chat field browses, rings, and the start-box preview of a split command.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "spring/battle_rejoin.h"
#include "spring/lobbyprotocol.h"
#include "spring/lobbystate.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"

namespace {

// One gap serves both ring paths: NotifyRingIfNeeded and HandleRingRequest compare against the
// same LastRingSoundSeconds, so a ring spoken in chat and a RING command that arrive close
// together give one tone.
constexpr double kLobbyRingGapSeconds = 2.0;
constexpr double kLobbyPrivateFlashSeconds = 4.0;
constexpr int kLobbyNotificationMs = 7000;
// Limits only the quoted message text. The sender name and the ": " in front of it come on top of
// the 96 bytes.
constexpr std::size_t kLobbyNotifiedTextBytes = 96;

double LobbyChatNowSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

// Leading blanks are left alone, so a draft that starts with spaces is sent with them. A draft of
// blanks only comes back empty, which SendChatMessage uses as its "nothing to send" test.
std::string LobbyChatTrimTrailingBlanks(std::string Text)
{
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.pop_back();
    return Text;
}

std::string LobbyChatTrimBlanks(const std::string& Text)
{
    const std::size_t Begin = Text.find_first_not_of(" \t");
    // The npos case has to be taken out first: substr with npos as its start would throw on an
    // empty or all-blank text.
    return Begin == std::string::npos ? std::string() : LobbyChatTrimTrailingBlanks(Text.substr(Begin));
}

// At least 2 s since the last tone; 0 is "never played".
bool LobbyRingGapPassed(double LastSeconds, double Now)
{
    // With a last tone at 10.0 s, a ring at 11.5 s is refused and one at 12.0 s passes.
    return LastSeconds <= 0.0 || Now - LastSeconds >= kLobbyRingGapSeconds;
}

bool LobbyChatStartsWith(const std::string& Text, const char* Prefix)
{
    // Searching backwards from position 0 can only match at the start, so the rest of a long line
    // is not scanned.
    return Text.rfind(Prefix, 0) == 0;
}

// Words of a ring test: runs of ASCII letters, digits and "!", lowered.
std::vector<std::string> LobbyChatRingWords(const std::string& Text)
{
    std::vector<std::string> Words;
    std::string Word;
    for (const char c : Text) {
        // The ctype functions are undefined for negative values, which plain char can hold for
        // bytes of non-ASCII text.
        const unsigned char Byte = static_cast<unsigned char>(c);
        // Keeping "!" inside words leaves "!ring" as one word, while "[clan]bob" splits into
        // "clan" and "bob".
        if (std::isalnum(Byte) || c == '!') {
            Word += static_cast<char>(std::tolower(Byte));
        } else if (!Word.empty()) {
            Words.push_back(std::move(Word));
            // A moved-from string has an unspecified value, so it is emptied explicitly before the
            // next word is collected.
            Word.clear();
        }
    }
    // A text that ends in a word has no separator after it to push that word, so "ring bob" would
    // lose "bob" without this.
    if (!Word.empty())
        Words.push_back(std::move(Word));
    return Words;
}

} // namespace

// [SECTION] Received user, channel and chat lines

bool SpringLobbyWindow::ApplyUserLine(const springlobby::LobbyMessage& Msg, const std::string& Line)
{
    // Returns false, with nothing changed, when the command is not one of these. Arguments are
    // indexed directly, so the caller has to deliver lines whose argument counts are already
    // checked: USERINFO reads up to A[3], CLIENTSTATUS up to A[1].
    const std::string& Cmd = Msg.Command;
    const std::vector<std::string>& A = Msg.Args;
    using springlobby::NormalizeLobbyIdentity;
    // Rank to every battle record of the user (by identity, or by exact name).
    const auto SetBattleRanks = [&](const std::string& Name, int Rank, bool bByIdentity) {
        const std::string Key = NormalizeLobbyIdentity(Name);
        const auto Matches = [&](const std::string& Other) {
            // A name that normalizes to an empty key matches nobody in identity mode; otherwise
            // every name with an empty key could be given this rank.
            return bByIdentity ? !Key.empty() && springlobby::LobbyIdentityEquals(Other, Key) : Other == Name;
        };
        for (springlobby::BattleParticipant& P : State.BattleParticipants)
            if (Matches(P.Name))
                P.Rank = Rank;
        for (auto& [Name2, Status] : KnownBattleStatuses)
            if (Matches(Name2))
                Status.Rank = Rank;
    };

    if (Cmd == "ADDUSER") {
        springlobby::UserInfo User;
        User.Name = A[0];
        // Puts the description back together from its split words with single spaces and none in
        // front: the arguments "bob", "X", "8" give "X 8".
        for (std::size_t i = 1; i < A.size(); ++i)
            User.ClientDescription += (i > 1 ? " " : "") + A[i];
        // -1 stands for a rank not yet known. Once the server has refused rank queries, new users
        // start at 0 instead, in line with the ranks the FAILED branch rewrites.
        User.Rank = ServerUsesTechServerRankZeroFallback ? 0 : -1;
        springlobby::UpsertUser(State, User);
        // One rank query per identity for the window's lifetime.
        if (const std::string Key = NormalizeLobbyIdentity(A[0]); !Key.empty() && RequestedUserInfo.insert(Key).second)
            Client.SendCommand("GETUSERINFO " + A[0]);
    } else if (Cmd == "USERINFO") {
        int Rank = -1;
        if (!springlobby::ParseLobbyInt(A[3], Rank))
            Rank = -1;
        // An unreadable or negative rank is dropped here, so it cannot overwrite a rank learned
        // earlier.
        if (Rank >= 0) {
            springlobby::UserInfo User;
            User.Name = A[0];
            User.Rank = Rank;
            springlobby::UpsertUser(State, User);
            SetBattleRanks(A[0], Rank, true);
        }
    } else if (Cmd == "FAILED") {
        const std::string Lower = springlobby::LowerText(Line);
        // Both halves are needed: the failure must name getuserinfo and give one of the three
        // refusals. Any other FAILED line still counts as handled but changes nothing here.
        if (Lower.find("getuserinfo") != std::string::npos
            && (Lower.find("unsupported by techserver") != std::string::npos
                || Lower.find("permission denied") != std::string::npos
                || Lower.find("not authorized") != std::string::npos)) {
            ServerUsesTechServerRankZeroFallback = true;
            // Only unknown (negative) ranks are raised to 0, in the user list, the room's
            // participants and the remembered battle statuses alike. Ranks already learned stay as
            // they are.
            for (springlobby::UserInfo& User : State.Users)
                User.Rank = User.Rank < 0 ? 0 : User.Rank;
            for (springlobby::BattleParticipant& P : State.BattleParticipants)
                P.Rank = P.Rank < 0 ? 0 : P.Rank;
            for (auto& Entry : KnownBattleStatuses)
                Entry.second.Rank = Entry.second.Rank < 0 ? 0 : Entry.second.Rank;
            AddLog("TechServer does not expose user ranks; showing its default rank 0");
        }
    } else if (Cmd == "REMOVEUSER") {
        const std::vector<int> Affected = removeTrackedUser(A[0], -1);
        springlobby::RemoveUser(State, A[0]);
        for (const int Id : Affected)
            RefreshBattleCounts(Id);
        // The current battle is refreshed even when the tracking did not list it for this user,
        // and skipped when the loop above has just done it.
        if (CurrentBattleID >= 0 && std::find(Affected.begin(), Affected.end(), CurrentBattleID) == Affected.end())
            RefreshCurrentBattleCounts();
    } else if (Cmd == "CLIENTSTATUS") {
        int Status = 0;
        if (!springlobby::ParseLobbyInt(A[1], Status))
            Status = 0;
        springlobby::UserInfo User;
        User.Name = A[0];
        // The status is a bit field: bit 0 is in game, bit 1 away, bits 2 to 4 the rank. A status
        // of 13 (binary 1101) means in game, not away, rank 3. An unreadable status counts as 0.
        User.InGame = (Status & 1) != 0;
        User.Away = (Status & 2) != 0;
        User.Rank = (Status >> 2) & 7;
        // This line carries no client description, so the one from ADDUSER is copied into the new
        // record before the upsert.
        if (const springlobby::UserInfo* Known = springlobby::FindUserByIdentity(State, NormalizeLobbyIdentity(A[0])))
            User.ClientDescription = Known->ClientDescription;
        springlobby::UpsertUser(State, User);
        SetBattleRanks(A[0], User.Rank, false);
        // Runs for each in-game status of any user, not just on the change into the game; the
        // callee has to decide whether this user is the host being waited for.
        if (User.InGame)
            TryAutoLaunchWhenHostStarts(A[0]);
    } else {
        return false;
    }
    return true;
}

bool SpringLobbyWindow::ApplyChannelLine(const springlobby::LobbyMessage& Msg)
{
    const std::string& Cmd = Msg.Command;
    const std::vector<std::string>& A = Msg.Args;
    if (Cmd == "JOIN" || Cmd == "CHANNEL") {
        springlobby::EnsureChannel(State, A[0]);
        // The first channel joined becomes the selected one. Later joins do not pull the user away
        // from what is being read, and the active page stays as it is.
        if (State.SelectedChannel.empty())
            State.SelectedChannel = A[0];
    } else if (Cmd == "CHANNELS") {
        for (const std::string& Name : A)
            springlobby::EnsureChannel(State, Name);
    } else if (Cmd == "CLIENTS") {
        // The line is taken as the full member list, so the old names go first; otherwise users
        // who had left would stay listed.
        springlobby::EnsureChannel(State, A[0]).Users.clear();
        for (std::size_t i = 1; i < A.size(); ++i)
            springlobby::AddChannelUser(State, A[0], A[i]);
    } else if (Cmd == "JOINED") {
        springlobby::AddChannelUser(State, A[0], A[1]);
    } else if (Cmd == "LEFT") {
        springlobby::RemoveChannelUser(State, A[0], A[1]);
    } else {
        return false;
    }
    return true;
}

bool SpringLobbyWindow::ApplyChatLine(const springlobby::LobbyMessage& Msg, const std::string& Line)
{
    const std::string& Cmd = Msg.Command;
    const std::vector<std::string>& A = Msg.Args;
    // The text after the first Words arguments: one separator after the word and each argument.
    const auto TextAfter = [&](std::size_t Words) {
        // Cuts the text out of the raw line, which keeps its inner spacing. For "SAID main bob hi"
        // the offset is 5, then 10 after the channel and 14 after the sender, leaving "hi". A line
        // that ends before the offset gives an empty text.
        std::size_t Offset = Cmd.size() + 1;
        for (std::size_t i = 0; i < Words; ++i)
            Offset += A[i].size() + 1;
        return Offset < Line.size() ? Line.substr(Offset) : std::string();
    };
    // The EX forms of the chat commands are actions; their text gets a "* " in front, and that
    // prefixed text is also what the ring and battle checks read.
    const bool bAction = Cmd.size() > 2 && Cmd.compare(Cmd.size() - 2, 2, "EX") == 0;
    const auto Message = [&](std::string Channel, const std::string& Sender, std::size_t Words) {
        springlobby::ChatMessage M;
        M.Channel = std::move(Channel);
        M.Sender = Sender;
        M.Text = (bAction ? "* " : "") + TextAfter(Words);
        M.Timestamp = springlobby::CurrentChatTimestamp();
        return M;
    };

    if (Cmd == "SAID" || Cmd == "SAIDEX") {
        const springlobby::ChatMessage M = Message(A[0], A[1], 2);
        Chat.AddMessage(M);
        springlobby::AddChannelMessage(State, M);
        NotifyRingIfNeeded(M);
        // The prefix "__battle__" is 10 characters long, so a channel such as "__battle__42"
        // counts as room chat and is mirrored into the local "battle" channel.
        const bool bBattleChannel = A[0] == "battle" || (A[0].size() >= 10 && A[0].rfind("__battle__", 0) == 0);
        if (bBattleChannel) {
            springlobby::ChatMessage Copy = M;
            Copy.Channel = "battle";
            // A channel named "battle" holds the line already; a second copy would show it twice.
            if (A[0] != "battle")
                springlobby::AddChannelMessage(State, Copy);
            HandleBattleChat(Copy);
        }
        InvalidateChatDamage();
    } else if (Cmd == "SAIDPRIVATE" || Cmd == "SAIDPRIVATEEX") {
        // The conversation is named after the sender. A line under our own name is passed as not
        // incoming, so it raises no tone, flash or notification.
        AddPrivateMessage(Message("pm:" + A[0], A[0], 1), A[0] != springlobby::LocalUserName(State, Settings));
    } else if (Cmd == "SAIDBATTLE" || Cmd == "SAIDBATTLEEX") {
        const springlobby::ChatMessage M = Message("battle", A[0], 1);
        Chat.AddMessage(M);
        springlobby::AddChannelMessage(State, M);
        NotifyRingIfNeeded(M);
        HandleBattleChat(M);
    } else if (Cmd == "RING") {
        HandleRingRequest(A[0]);
    } else {
        return false;
    }
    return true;
}

// [SECTION] Channels and private conversations

void SpringLobbyWindow::SelectChannel(const std::string& Channel)
{
    // Refuses a private conversation with ourselves, as OpenPrivateChat does. Tab 2 is the Chat
    // page, so selecting a channel also brings that page forward.
    if (Channel.empty())
        return;
    if (springlobby::IsPrivateChannelName(Channel)
        && springlobby::PrivatePeerName(Channel) == springlobby::LocalUserName(State, Settings))
        return;
    State.SelectedChannel = Channel;
    springlobby::EnsureChannel(State, Channel);
    ActiveTab = 2;
}

void SpringLobbyWindow::OpenPrivateChat(const std::string& User)
{
    if (User.empty() || User == springlobby::LocalUserName(State, Settings))
        return;
    // Must be built the same way as in ApplyChatLine: the peer's replies are filed under "pm:"
    // plus their name and would otherwise open a second conversation.
    const std::string Channel = "pm:" + User;
    springlobby::EnsureChannel(State, Channel);
    State.SelectedChannel = Channel;
    ActiveTab = 2;
}

void SpringLobbyWindow::AddPrivateMessage(const springlobby::ChatMessage& Message, bool Incoming)
{
    if (!springlobby::IsPrivateChannelName(Message.Channel))
        return;
    // Both conditions count. A conversation that is selected while another page is open is unseen,
    // and so still gets the tone and the flash.
    const bool bLookingAtIt = ActiveTab == 2 && State.SelectedChannel == Message.Channel;
    springlobby::AddChannelMessage(State, Message);
    Chat.AddMessage(Message);
    // Our own line brings its conversation to the front and ends here, before any of the alerts.
    if (!Incoming) {
        State.SelectedChannel = Message.Channel;
        ActiveTab = 2;
        InvalidateChatDamage();
        return;
    }
    if (bLookingAtIt) {
        State.SelectedChannel = Message.Channel;
        ActiveTab = 2;
    } else {
        // No gap between these tones: each unseen message asks for attention.
        PrivateChatFlashUntilSeconds = LobbyChatNowSeconds() + kLobbyPrivateFlashSeconds;
        PlayPrivateMessageSound();
    }
    // Queued for each incoming message, including one in the conversation on screen; only the tone
    // and the flash are held back there.
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationInfo, "Private message",
                                      Message.Sender + ": " + Message.Text.substr(0, kLobbyNotifiedTextBytes),
                                      kLobbyNotificationMs);
    InvalidateChatDamage();
}

// [SECTION] Sending

void SpringLobbyWindow::SendChatMessage()
{
    const std::string Line = LobbyChatTrimTrailingBlanks(ChatDraft);
    if (Line.empty())
        return;
    // Both refusals return before the history and the draft are touched, so the typed line stays
    // in the field and can be sent later.
    if (!State.Connected || !State.LoggedIn) {
        SayRefusal(PageAction::Send, "chat blocked: lobby is reconnecting", NoticeHolds::WhileNotReady);
        return;
    }
    // Tab 4 is the battle room. From any other tab the line goes to the selected channel.
    const bool bRoom = ActiveTab == 4;
    if (bRoom && CurrentBattleID < 0) {
        SayRefusal(PageAction::Send, "room chat blocked: not joined to a battle room yet", NoticeHolds::WhileNoRoom);
        return;
    }
    // Only a direct repeat is skipped: sending a, a, b, a leaves a, b, a. The oldest lines are
    // dropped once the list exceeds kChatHistoryKept.
    if (ChatHistory.empty() || ChatHistory.back() != Line) {
        ChatHistory.push_back(Line);
        if (ChatHistory.size() > kChatHistoryKept)
            ChatHistory.erase(ChatHistory.begin(),
                              ChatHistory.begin() + static_cast<std::ptrdiff_t>(ChatHistory.size() - kChatHistoryKept));
    }
    ResetChatHistoryBrowse();

    using springlobby::LobbyProtocol;
    if (bRoom) {
        springlobby::EnsureChannel(State, "battle");
        Client.SendCommand(LobbyProtocol::SerializeSayBattle(Line));
        // Follows the send, so the autohost's command is already handed to the client when this
        // may launch the game locally.
        FollowUpOwnBattleLine(Line);
    } else {
        const std::string Channel = State.SelectedChannel.empty() ? std::string("main") : State.SelectedChannel;
        springlobby::EnsureChannel(State, Channel);
        if (springlobby::IsPrivateChannelName(Channel)) {
            Client.SendCommand(LobbyProtocol::SerializeSayPrivate(springlobby::PrivatePeerName(Channel), Line));
            springlobby::ChatMessage Echo;
            Echo.Channel = Channel;
            Echo.Sender = springlobby::LocalUserName(State, Settings);
            Echo.Text = Line;
            Echo.Timestamp = springlobby::CurrentChatTimestamp();
            // The private line is shown by adding this local copy, marked as not incoming so that
            // it raises no alert.
            AddPrivateMessage(Echo, false);
        } else {
            // Not echoed: the server repeats channel lines to their sender.
            Client.SendCommand(LobbyProtocol::SerializeSay(Channel, Line));
        }
    }
    ChatDraft.clear();
    ChatDraftCursor = 0;
}

void SpringLobbyWindow::SendChatPlaceholder()
{
    SendChatMessage();
}

void SpringLobbyWindow::FollowUpOwnBattleLine(const std::string& Line)
{
    // The autohost's start and forcestart, with or without "!", in any case, with anything after.
    const std::string Compact = springlobby::NormalizeLobbyIdentity(LobbyChatTrimBlanks(Line));
    if (LobbyChatStartsWith(Compact, "start") || LobbyChatStartsWith(Compact, "forcestart")) {
        // With the battle already running there is no start to wait for, so the launch happens at
        // once unless a local game is up. Otherwise only PendingStartLaunch is set, and the launch
        // waits for the confirmation.
        if (BattleAlreadyRunning()) {
            AddLog("start command sent while battle is running; launching locally");
            if (!LocalGameRunning())
                LaunchSelectedBattle();
        } else {
            PendingStartLaunch = true;
            AddLog("start command sent; waiting for SPADS start confirmation before launching");
        }
    }
    if (springlobby::LooksLikeAutobalanceEnabled(Line)) {
        BattleAutoBalanceEnabled = true;
        AddLog("autobalance marked enabled; team/ally editing disabled");
    } else if (springlobby::LooksLikeAutobalanceDisabled(Line)) {
        BattleAutoBalanceEnabled = false;
        AddLog("autobalance marked disabled; team/ally editing enabled");
    }
    ApplyBattleOptionUpdateFromChat(Line);
    // Both calls get the raw line. The split parser ignores text that is not a split command, so
    // no test is needed here.
    ApplySplitCommandFromChat(Line);
}

// [SECTION] History

bool SpringLobbyWindow::NavigateChatHistory(int Direction)
{
    // A negative Direction goes to older lines, and a cursor of -1 means not browsing. With
    // history a, b, c and draft x, the steps -1, -1, +1, +1 show c, b, c and then x again.
    if (ChatHistory.empty())
        return true;
    int Index = 0;
    if (ChatHistoryCursor < 0) {
        // Saved on leaving the draft, because the field is about to be overwritten by a history
        // line.
        ChatHistoryDraftBeforeBrowse = ChatDraft;
        if (Direction >= 0)
            return true;
        Index = static_cast<int>(ChatHistory.size()) - 1;
    } else {
        Index = ChatHistoryCursor + Direction;
        if (Index < 0)
            Index = 0;
        // Stepping past the newest line ends the browsing and gives back the draft. At the other
        // end the index stays at 0, so the oldest line remains shown.
        if (Index >= static_cast<int>(ChatHistory.size())) {
            ChatHistoryCursor = -1;
            ChatDraft = ChatHistoryDraftBeforeBrowse;
            ChatHistoryDraftBeforeBrowse.clear();
            ChatDraftCursor = static_cast<int>(ChatDraft.size());
            return true;
        }
    }
    ChatHistoryCursor = Index;
    ChatDraft = ChatHistory[static_cast<std::size_t>(Index)];
    ChatDraftCursor = static_cast<int>(ChatDraft.size());
    return true;
}

void SpringLobbyWindow::ResetChatHistoryBrowse()
{
    // ChatDraft is left alone: whatever is in the field stays there and counts as the user's own
    // draft from now on.
    ChatHistoryCursor = -1;
    ChatHistoryDraftBeforeBrowse.clear();
}

// [SECTION] Redraw, flash and tone

void SpringLobbyWindow::InvalidateChatDamage()
{
    // Damages the window's whole rectangle, not just the chat area. Without a renderer it does
    // nothing.
    if (Rend* R = p ? p->pRend : nullptr)
        R->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::Telemetry);
}

bool SpringLobbyWindow::ShouldFlashChatButton() const
{
    return LobbyChatNowSeconds() < PrivateChatFlashUntilSeconds;
}

bool SpringLobbyWindow::PlayPrivateMessageSound()
{
    std::string Error;
    // The result matters to the ring handlers, which start the gap only after a tone that really
    // played.
    const bool bPlayed = RingAudio.Play(Error);
    if (!bPlayed)
        AddLog("private message sound unavailable: " + Error);
    return bPlayed;
}

// [SECTION] Rings

void SpringLobbyWindow::NotifyRingIfNeeded(const springlobby::ChatMessage& Message)
{
    const std::string& Local = springlobby::LocalUserName(State, Settings);
    if (Local.empty() || Message.Sender == Local)
        return;
    const std::string LocalKey = springlobby::NormalizeLobbyIdentity(Local);
    if (LocalKey.empty())
        return;
    bool bRingWord = false;
    bool bNamesUs = false;
    // Whole words are compared, so "boring" is not a ring. The ring word and our name may stand
    // anywhere in the line and in either order, as in "bob, someone rang".
    for (const std::string& Word : LobbyChatRingWords(Message.Text)) {
        bRingWord = bRingWord || Word == "!ring" || Word == "ring" || Word == "rings" || Word == "ringing"
                    || Word == "rang" || Word == "rung";
        bNamesUs = bNamesUs || springlobby::NormalizeLobbyIdentity(Word) == LocalKey;
    }
    if (!bRingWord || !bNamesUs)
        return;
    const double Now = LobbyChatNowSeconds();
    // A ring inside the gap is dropped completely: no tone, no log line and no notification.
    if (!LobbyRingGapPassed(LastRingSoundSeconds, Now))
        return;
    if (PlayPrivateMessageSound())
        LastRingSoundSeconds = Now;
    const std::string Text = Message.Sender + ": " + Message.Text.substr(0, kLobbyNotifiedTextBytes);
    AddLog("ring notification from " + Text);
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationInfo, "Ring", Text, kLobbyNotificationMs);
}

void SpringLobbyWindow::HandleRingRequest(const std::string& Sender)
{
    if (Sender.empty() || Sender == springlobby::LocalUserName(State, Settings))
        return;
    const double Now = LobbyChatNowSeconds();
    if (!LobbyRingGapPassed(LastRingSoundSeconds, Now))
        return;
    // When the tone fails the gap does not start, so the next ring is still logged and notified.
    if (PlayPrivateMessageSound())
        LastRingSoundSeconds = Now;
    AddLog("ring notification from " + Sender);
    if (p && p->pTarvik)
        p->pTarvik->QueueNotification(Tarvik::NotificationInfo, "Ring", Sender + " rang you", kLobbyNotificationMs);
}

// [SECTION] Split preview

void SpringLobbyWindow::ApplySplitCommandFromChat(const std::string& Text)
{
    // Changes only the local preview and sends nothing. Lines without a command word, a "split"
    // word or a mode leave the boxes as they are.
    std::istringstream In(Text);
    std::string Command, Mode, Amount;
    if (!(In >> Command))
        return;
    if (!Command.empty() && Command.front() == '!')
        Command.erase(0, 1);
    if (springlobby::LowerText(Command) != "split" || !(In >> Mode))
        return;
    Mode = springlobby::LowerText(Mode);
    int Percent = 20;
    // A missing amount keeps the 20 percent default, while an unreadable one becomes 0 and is then
    // raised to 1. So "split h" gives 20, "split h 80" gives 50 and "split h abc" gives 1.
    if (In >> Amount && !springlobby::ParseLobbyInt(Amount, Percent))
        Percent = 0;
    Percent = Percent < 1 ? 1 : (Percent > 50 ? 50 : Percent);
    const int S = 2 * Percent; // each box's depth in the 0..200 start-rectangle units
    // For 20 percent S is 40 and F is 160, so opposite boxes cover 0 to 40 and 160 to 200. At the
    // limit of 50 percent both are 100 and the boxes just meet without overlapping.
    const int F = 200 - S;

    std::vector<StartBox> Boxes;
    if (Mode == "h" || Mode == "horizontal")
        Boxes = {{0, 0, 0, 200, S}, {1, 0, F, 200, 200}};
    else if (Mode == "v" || Mode == "vertical")
        Boxes = {{0, 0, 0, S, 200}, {1, F, 0, 200, 200}};
    else if (Mode == "c" || Mode == "corner" || Mode == "corners")
        Boxes = {{0, 0, 0, S, S}, {1, F, F, 200, 200}, {2, F, 0, 200, S}, {3, 0, F, S, 200}};
    else
        return;
    // An unknown mode has returned by now, so the previous preview survives a mistyped command.
    StartBoxes = std::move(Boxes);
    AddLog("start boxes preview updated from split command: " + Mode + " " + std::to_string(Percent));
}
