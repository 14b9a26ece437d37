// The lobby's one-line inputs: every field's byte limit, the port's digit rules, the cleaning
// of pasted text, Tab and Shift+Tab orders, what Enter and Escape do, the top buttons draft,
// the text input's keys in every field (caret, selection, select all), the chat field's history
// keys (and that they are nobody else's), the server source edited as a
// draft, and whole UTF-8 characters for the editing keys, typed text and the limits.
#include <string>
#include <vector>

#include "lobbychat_fixture.h"
#include "platform/sdl_compat_keys.h"

namespace {

using LF = SpringLobbyWindow::LoginField;

// The key codes are kept as plain ints because the key handlers are called with ints and the step
// tables below put them beside character literals such as 'a' in the same column.
constexpr int kFieldsBackspace = int(sdl_compat::SDLK_BACKSPACE);
constexpr int kFieldsDelete = int(sdl_compat::SDLK_DELETE);
constexpr int kFieldsTab = int(sdl_compat::SDLK_TAB);
constexpr int kFieldsEnter = int(sdl_compat::SDLK_RETURN);
constexpr int kFieldsEscape = int(sdl_compat::SDLK_ESCAPE);
constexpr int kFieldsHome = int(sdl_compat::SDLK_HOME);
constexpr int kFieldsEnd = int(sdl_compat::SDLK_END);
constexpr int kFieldsLeft = int(sdl_compat::SDLK_LEFT);
constexpr int kFieldsRight = int(sdl_compat::SDLK_RIGHT);
constexpr int kFieldsUp = int(sdl_compat::SDLK_UP);
constexpr int kFieldsDown = int(sdl_compat::SDLK_DOWN);

// Adds to the shared lobby fixture a way to reach the string behind a field, so one test body can
// run over many fields. Both helpers work on the fixture's Window, and the tests call Offline()
// before using them.
class chat_fields : public lobbychat_test::LobbyChatTest
{
protected:
    // The text a field edits.
    std::string& TextOf(LF Field)
    {
        SpringLobbyWindow& W = *Window;
        switch (Field) {
        // The server source and the top buttons are edited as drafts, so the text to compare is
        // the draft and not the setting. The host, user name, password and email are edited
        // directly in Settings.
        case LF::ServerSource:
            return W.ServerSourceDraft;
        case LF::Host:
            return W.Settings.ServerHost;
        case LF::Username:
            return W.Settings.Username;
        case LF::Password:
            return W.Settings.Password;
        case LF::Email:
            return W.Settings.RegistrationEmail;
        case LF::ConfirmationCode:
            return W.RegistrationCode;
        case LF::LobbyTopButtons:
            return W.LobbyTopButtonsDraft;
        case LF::DownloadSearch:
            return W.DownloadSearch;
        // Chat lands here, but so do Port and None, which have no string of their own.
        // Put(LF::Port, "ab") therefore activates the port and writes "ab" into the chat draft,
        // leaving the port number as it was.
        default:
            return W.ChatDraft;
        }
    }
    // The field active with Text in it (the chat caret at its end).
    void Put(LF Field, const std::string& Text)
    {
        // Activation has to come before the text is set. Activating the server source reloads its
        // draft from the settings, and leaving it applies the draft to host and port, so a text
        // written earlier could be overwritten by either step.
        Window->SetActiveLoginField(Field);
        TextOf(Field) = Text;
        // The chat caret is a byte offset held as an int, hence the cast. It is set whichever
        // field is active, which matters only when the chat field is the one being edited.
        Window->ChatDraftCursor = static_cast<int>(Window->ChatDraft.size());
    }
};

// A field with the most bytes it may hold. The unit is bytes and not characters: a two-byte
// character fits into a chat line of 478 bytes but not into one of 479.
struct FieldsLimit
{
    LF Field;
    std::size_t Limit;
};
// The port is left out because it is a number with digit rules of its own, tested separately. The
// limits are written out here as expected values, and other tests build on them too (470 and 478
// for chat, 62 and 63 for the user name), so a changed limit must be followed there as well.
constexpr FieldsLimit kFieldsLimits[] = {
    {LF::ServerSource, 180}, {LF::Host, 128},  {LF::Username, 64},        {LF::Password, 256},
    {LF::Email, 160},        {LF::ConfirmationCode, 64}, {LF::LobbyTopButtons, 320}, {LF::DownloadSearch, 128},
    {LF::Chat, 480},
};

TEST_F(chat_fields, EveryFieldStopsAtItsLimit)
{
    SpringLobbyWindow& W = Offline();
    for (const FieldsLimit& C : kFieldsLimits) {
        SCOPED_TRACE(static_cast<int>(C.Field));
        Put(C.Field, std::string(C.Limit - 1, 'a'));
        // The field starts one byte short of its limit. For the user name that is 63 bytes: 'b'
        // makes it 64, and 'c' finds no room. The return value tells whether the field consumed
        // the input, not whether the text changed.
        EXPECT_TRUE(W.HandleLoginTextInputChar('b'));
        EXPECT_TRUE(W.HandleLoginTextInputChar('c')) << "refused for length, still taken";
        EXPECT_EQ(TextOf(C.Field), std::string(C.Limit - 1, 'a') + "b");
        // A control byte below 0x20 is not consumed at all, while 0x7f counts as text. The field
        // is already full here, so 0x7f is consumed without changing the length.
        EXPECT_FALSE(W.HandleLoginTextInputChar('\x1f'));
        EXPECT_TRUE(W.HandleLoginTextInputChar('\x7f'));
        EXPECT_EQ(TextOf(C.Field).size(), C.Limit);

        // Five bytes of room for a paste of ten: the first five go in and the rest is dropped,
        // rather than the whole paste being refused.
        Put(C.Field, std::string(C.Limit - 5, 'a'));
        EXPECT_TRUE(W.ApplyClipboardText("0123456789"));
        EXPECT_EQ(TextOf(C.Field), std::string(C.Limit - 5, 'a') + "01234") << "a paste is cut at the limit";
        W.ApplyClipboardText("x");
        EXPECT_EQ(TextOf(C.Field).size(), C.Limit);
    }
    // The session's copies follow the host and the user name.
    Put(LF::Host, "");
    // Put writes only to Settings, so a matching value in State must come from the edit itself.
    // The whole string is copied and not just the typed byte: State holds "bob" after a 'b' is
    // typed behind "bo".
    W.HandleLoginTextInputChar('h');
    EXPECT_EQ(W.State.ServerHost, "h");
    Put(LF::Username, "bo");
    W.HandleLoginTextInputChar('b');
    EXPECT_EQ(W.State.Username, "bob");
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    EXPECT_EQ(W.State.Username, "bo");
    W.ApplyClipboardText("nnie");
    EXPECT_EQ(W.State.Username, "bonnie");

    // With no active field each way of entering text reports false, which tells the caller that
    // the input was not consumed.
    W.SetActiveLoginField(LF::None);
    EXPECT_FALSE(W.HandleLoginTextInputChar('a'));
    EXPECT_FALSE(W.HandleLoginTextInput("a"));
    EXPECT_FALSE(W.PasteClipboardIntoActiveField());
}

TEST_F(chat_fields, PortTakesDigitsUpTo65535)
{
    SpringLobbyWindow& W = Offline();
    // The ways a port is edited: one typed byte, a typed string, Backspace and a paste. Each goes
    // through a different entry point, but they must agree on the digit rules.
    enum Kind { Type, Text, Back, Paste };
    struct Case
    {
        int Port;
        Kind Action;
        const char* Input;
        int After;
    };
    // Zero reads as an empty field, so typing "1" gives 1 and Backspace on 5 gives 0. Non-digits
    // are skipped, and at most five digits are kept: 12345 refuses a sixth, and 123 with "4567"
    // pasted becomes 12345. A five-digit result above the range is clamped: 6553 with a 9 would be
    // 65539 and becomes 65535, as does 99 with "999" pasted.
    const Case Cases[] = {
        {0, Type, "1", 1},         {0, Type, "0", 0},           {6553, Type, "9", 65535}, {12345, Type, "6", 12345},
        {65535, Type, "1", 65535}, {80, Type, "x", 80},         {80, Text, "1\xc3\xa9" "2", 8012},
        {8200, Back, "", 820},     {5, Back, "", 0},            {0, Back, "", 0},
        {0, Paste, "80 80\n", 8080}, {0, Paste, "abc", 0},      {123, Paste, "4567", 12345},
        {99, Paste, "999", 65535},
    };
    for (const Case& C : Cases) {
        W.SetActiveLoginField(LF::Port);
        // Both copies start from the same number, so the check on State measures this action and
        // not a value left by the previous case. The port is set after activation, as in Put.
        W.Settings.ServerPort = W.State.ServerPort = C.Port;
        switch (C.Action) {
        case Type:
            EXPECT_TRUE(W.HandleLoginTextInputChar(C.Input[0]));
            break;
        case Text:
            EXPECT_TRUE(W.HandleLoginTextInput(C.Input));
            break;
        case Back:
            EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsBackspace, false));
            break;
        case Paste:
            EXPECT_TRUE(W.ApplyClipboardText(C.Input));
            break;
        }
        EXPECT_EQ(W.Settings.ServerPort, C.After) << C.Port << " " << C.Input;
        EXPECT_EQ(W.State.ServerPort, C.After) << C.Port << " " << C.Input;
    }
}

TEST_F(chat_fields, PastedTextIsCleaned)
{
    SpringLobbyWindow& W = Offline();
    struct Case
    {
        const char* Raw;
        const char* Added;
    };
    // A run of tabs and line breaks becomes one space, or nothing at the start of the paste; at
    // its end the space stays. A real space is kept beside it, so "a \tb" gets two. Other bytes
    // below 0x20 vanish, while 0x7f and bytes that are not valid UTF-8, such as 0xff, pass
    // through.
    const Case Cases[] = {
        {"a\tb\r\n\nc", "a b c"}, {"\n\nx", "x"},        {"x\n\n", "x "},    {"a \tb", "a  b"},
        {"x\x01y\x7f", "xy\x7f"}, {"\n\t\r", ""},        {"", ""},           {"\x1b", ""},
        {"\xe6\x97\xa5\n\xff", "\xe6\x97\xa5 \xff"},
    };
    for (const Case& C : Cases) {
        // The field already holds "e:", which shows that a leading break is judged by the start of
        // the paste and not by the start of the field: "\n\nx" gives "e:x" without a space.
        Put(LF::Email, "e:");
        EXPECT_TRUE(W.ApplyClipboardText(C.Raw));
        EXPECT_EQ(W.Settings.RegistrationEmail, std::string("e:") + C.Added) << C.Raw;
    }
    // The chat field takes the paste at the caret, up to its limit.
    Put(LF::Chat, std::string(470, 'a'));
    // The 470 bytes leave room for ten of the sixteen pasted. They go in at offset 5, push the
    // remaining 465 bytes back and leave the caret behind them at 15. The history cursor is set to
    // 0 as if an entry were being browsed; -1 means no browsing.
    W.ChatDraftCursor = 5;
    W.ChatHistoryCursor = 0;
    W.ApplyClipboardText("0123456789ABCDEF");
    EXPECT_EQ(W.ChatDraft, std::string(5, 'a') + "0123456789" + std::string(465, 'a'));
    EXPECT_EQ(W.ChatDraftCursor, 15);
    EXPECT_EQ(W.ChatHistoryCursor, -1) << "a paste ends history browsing";
}

TEST_F(chat_fields, TabWalksTheLoginFields)
{
    SpringLobbyWindow& W = Offline();
    struct Case
    {
        LF From;
        bool Shift;
        LF To;
    };
    // Forward, Tab goes round from Host to ConfirmationCode and back to Host, passing over
    // ServerSource, which is reached by Shift+Tab from Host. Chat and the download search are
    // outside this circle and go to Host in both directions, whereas the top buttons go to
    // ConfirmationCode with Shift.
    const Case Cases[] = {
        {LF::Host, false, LF::Port},
        {LF::Port, false, LF::Username},
        {LF::Username, false, LF::Password},
        {LF::Password, false, LF::Email},
        {LF::Email, false, LF::ConfirmationCode},
        {LF::ConfirmationCode, false, LF::Host},
        {LF::Host, true, LF::ServerSource},
        {LF::ServerSource, true, LF::ConfirmationCode},
        {LF::ConfirmationCode, true, LF::Email},
        {LF::ServerSource, false, LF::Host},
        {LF::Chat, false, LF::Host},
        {LF::Chat, true, LF::Host},
        {LF::DownloadSearch, false, LF::Host},
        {LF::DownloadSearch, true, LF::Host},
        {LF::LobbyTopButtons, false, LF::Host},
        {LF::LobbyTopButtons, true, LF::ConfirmationCode},
    };
    for (const Case& C : Cases) {
        W.SetActiveLoginField(C.From);
        // The page is changed after the activation, because activating a field may itself switch
        // pages. The 0 expected below can then only come from the Tab key.
        W.ActiveTab = 5;
        EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsTab, C.Shift));
        EXPECT_EQ(W.ActiveLoginField, C.To) << int(C.From) << (C.Shift ? " shift" : "");
        EXPECT_EQ(W.ActiveTab, 0) << int(C.From);
    }
    // Activation shows the field's page: the settings page for the top buttons, the login page
    // for the login fields, none for chat and the map search.
    const std::pair<LF, int> Pages[] = {{LF::LobbyTopButtons, 7}, {LF::Email, 0}, {LF::Chat, 5},
                                        {LF::DownloadSearch, 5}, {LF::None, 5}};
    for (const auto& [Field, Page] : Pages) {
        // Here the page is set before the activation, since the activation is what is tested. An
        // expected 5 means that the page was left alone.
        W.ActiveTab = 5;
        W.SetActiveLoginField(Field);
        EXPECT_EQ(W.ActiveTab, Page) << int(Field);
    }
    W.ChatDraft = "abc";
    W.ChatDraftCursor = 9;
    W.SetActiveLoginField(LF::Chat);
    EXPECT_EQ(W.ChatDraftCursor, 3) << "the caret is clamped on activation";
}

TEST_F(chat_fields, EnterAndEscapeLeaveOrAct)
{
    struct Case
    {
        LF Field;
        int Key;
        bool Connected;
        LF After;
        // An empty string stands for an action that must write nothing to the log, which is
        // checked by comparing the log's size before and after the key.
        const char* Logged; // a line the action writes
    };
    // Enter in a login field starts a connection when there is none and queues a login when there
    // is one. Chat is the one field here that stays active after Enter, even when its line is
    // blocked; Escape leaves it like any other.
    const Case Cases[] = {
        {LF::Username, kFieldsEnter, false, LF::None, "connecting to 127.0.0.1:"},
        {LF::Password, int(sdl_compat::SDLK_KP_ENTER), false, LF::None, "connecting to 127.0.0.1:"},
        {LF::Host, kFieldsEnter, true, LF::None, "login queued until server handshake"},
        {LF::ConfirmationCode, kFieldsEnter, false, LF::None, "confirmation queued until connected"},
        {LF::Chat, kFieldsEnter, false, LF::Chat, "chat blocked: lobby is reconnecting"},
        {LF::DownloadSearch, kFieldsEnter, false, LF::None, ""},
        {LF::Email, kFieldsEscape, false, LF::None, ""},
        {LF::Chat, kFieldsEscape, true, LF::None, ""},
    };
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Offline();
        // Only the flag is set, with no server behind it. That is enough to choose between the
        // connecting and the queued branch of Enter.
        W.State.Connected = C.Connected;
        Put(C.Field, "x");
        const std::size_t LogBefore = W.State.ServerLog.size();
        EXPECT_TRUE(W.HandleLoginFieldKey(C.Key, false));
        EXPECT_EQ(W.ActiveLoginField, C.After) << int(C.Field);
        if (*C.Logged) {
            EXPECT_TRUE(LoggedPrefix(C.Logged)) << int(C.Field);
        } else {
            EXPECT_EQ(W.State.ServerLog.size(), LogBefore) << int(C.Field);
        }
        // Ends the connection attempt that some cases begin, so that it does not run on into the
        // next case.
        W.Client.Disconnect();
    }
}

TEST_F(chat_fields, TopButtonsDraftIsAppliedOnEnter)
{
    SpringLobbyWindow& W = Offline();
    // Comma, semicolon and line break all separate captions. Blank parts are dropped and the
    // others trimmed, so this text yields three captions and not four.
    Put(LF::LobbyTopButtons, "Home, ,Chat;Games\n");
    EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsEnter, false));
    const std::vector<std::string> Three = {"Home", "Chat", "Games"};
    EXPECT_EQ(W.Settings.LobbyTopButtons, Three);
    // Reading the settings afresh shows that Enter wrote them to storage and did not only change
    // the window's copy.
    EXPECT_EQ(springlobby::Settings::LoadDefaults().LobbyTopButtons, Three) << "saved";
    EXPECT_TRUE(Logged("updated lobby top buttons"));
    EXPECT_EQ(W.ActiveLoginField, LF::None);

    // Nothing but separators and blanks leaves no caption at all. The old list must survive this,
    // and the draft is filled again from that list, joined by a comma and a space whatever
    // separator was typed first.
    Put(LF::LobbyTopButtons, " ,;\r\n , ");
    EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsEnter, false));
    EXPECT_EQ(W.Settings.LobbyTopButtons, Three);
    EXPECT_EQ(W.LobbyTopButtonsDraft, "Home, Chat, Games") << "the draft shows the captions again";
    EXPECT_TRUE(Logged("lobby top buttons unchanged: field is empty"));
    EXPECT_EQ(W.ActiveLoginField, LF::None);
}

TEST_F(chat_fields, EveryFieldFollowsTheTextInputKeys)
{
    SpringLobbyWindow& W = Offline();
    // Keys as the desktop hands them over: Control through HandleGlobalKey.
    const auto Key = [&](int Sym, bool Shift = false, bool Control = false) {
        return W.HandleGlobalKey(Sym, Shift, Control, false);
    };
    for (const LF Field : {LF::ServerSource, LF::Host, LF::Username, LF::Password, LF::Email, LF::ConfirmationCode,
                           LF::LobbyTopButtons, LF::DownloadSearch, LF::Chat}) {
        SCOPED_TRACE(int(Field));
        Put(Field, "abcd");
        // Each step presses a key, types Typed and compares the text. After "xabcdy" two Lefts put
        // the caret before 'd'; Backspace takes 'c' and Delete takes 'd', leaving "xaby". One more
        // Left and Shift+Home select "xa", which 'z' replaces. Shift+Right twice selects "by",
        // which 'w' replaces. The steps depend on each other, so a new one must keep the caret and
        // selection the next one expects.
        struct Step
        {
            int Sym;
            bool Shift, Control;
            const char* Typed;
            const char* After;
        } const Steps[] = {
            {kFieldsHome, false, false, "x", "xabcd"},  {kFieldsEnd, false, false, "y", "xabcdy"},
            {kFieldsLeft, false, false, "", "xabcdy"},  {kFieldsLeft, false, false, "", "xabcdy"},
            {kFieldsBackspace, false, false, "", "xabdy"}, {kFieldsDelete, false, false, "", "xaby"},
            {kFieldsLeft, false, false, "", "xaby"},    {kFieldsHome, true, false, "z", "zby"},
            {kFieldsRight, true, false, "", "zby"},      {kFieldsRight, true, false, "w", "zw"},
            {'a', false, true, "q", "q"},                {'a', false, true, "", "q"},
            {kFieldsBackspace, false, false, "", ""},
        };
        for (const Step& S : Steps) {
            EXPECT_TRUE(Key(S.Sym, S.Shift, S.Control)) << S.Sym;
            // Typed is often empty, and typing nothing must keep the selection. Without that the
            // second Shift+Right would start anew and 'w' would replace one letter instead of two.
            W.HandleLoginTextInput(S.Typed);
            EXPECT_EQ(TextOf(Field), S.After) << S.Sym;
        }
        // A paste replaces the selection too.
        Put(Field, "old text");
        Key('a', false, true);
        W.ApplyClipboardText("new");
        EXPECT_EQ(TextOf(Field), "new");
    }
    // The port edits its digits the same way.
    W.SetActiveLoginField(LF::Port);
    W.Settings.ServerPort = W.State.ServerPort = 8200;
    // With the caret at the front the digit goes before the number, so 8200 becomes 18200 and not
    // 82001. After select all, the typed "80" replaces every digit.
    Key(kFieldsHome);
    W.HandleLoginTextInputChar('1');
    EXPECT_EQ(W.Settings.ServerPort, 18200);
    Key('a', false, true);
    W.HandleLoginTextInput("80");
    EXPECT_EQ(W.Settings.ServerPort, 80);
    EXPECT_EQ(W.State.ServerPort, 80);
    // Up and Down are the chat history's, and unknown keys belong to nobody.
    for (const LF Field : {LF::ServerSource, LF::Host, LF::Port, LF::Username, LF::Password, LF::Email,
                           LF::ConfirmationCode, LF::LobbyTopButtons, LF::DownloadSearch}) {
        // The letter is passed without Control, so it is an ordinary key press. Its text would
        // come through the text input, and the key handler leaves it alone.
        for (const int Sym : {kFieldsUp, kFieldsDown, int('a')}) {
            Put(Field, "ab");
            EXPECT_FALSE(W.HandleLoginFieldKey(Sym, false)) << int(Field) << " " << Sym;
            EXPECT_EQ(W.ActiveLoginField, Field);
        }
    }
}

TEST_F(chat_fields, CaretKeysOfTheChatField)
{
    SpringLobbyWindow& W = Offline();
    // Both flags are needed for Enter to accept the line. "old" then enters the history, where the
    // Up step below finds it.
    W.State.Connected = W.State.LoggedIn = true;
    Put(LF::Chat, "old");
    W.HandleLoginFieldKey(kFieldsEnter, false);
    Put(LF::Chat, "abcd");
    struct Step
    {
        int Key;
        int Caret;
        const char* Draft;
    };
    // Backspace at caret 2 takes 'b', then Delete at caret 1 takes 'c', leaving "ad". Up shows the
    // sent line with the caret at its end, and Down brings back the unsent "ad", so browsing must
    // not lose the draft.
    const Step Steps[] = {
        {kFieldsHome, 0, "abcd"}, {kFieldsLeft, 0, "abcd"}, {kFieldsRight, 1, "abcd"}, {kFieldsRight, 2, "abcd"},
        {kFieldsBackspace, 1, "acd"}, {kFieldsDelete, 1, "ad"}, {kFieldsEnd, 2, "ad"}, {kFieldsRight, 2, "ad"},
        {kFieldsDelete, 2, "ad"}, {kFieldsUp, 3, "old"}, {kFieldsDown, 2, "ad"}, {'a', 2, "ad"},
    };
    for (const Step& S : Steps) {
        // Keys that change nothing, such as Left at offset 0 or Delete at the end, still count as
        // handled. Only the plain letter is passed on.
        EXPECT_EQ(W.HandleLoginFieldKey(S.Key, false), S.Key != 'a') << S.Key;
        EXPECT_EQ(W.ChatDraftCursor, S.Caret) << S.Key;
        EXPECT_EQ(W.ChatDraft, S.Draft) << S.Key;
    }
    // Out-of-range carets: Backspace and Delete bring them back without erasing.
    W.ChatDraftCursor = -3;
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    EXPECT_EQ(W.ChatDraftCursor, 0);
    W.ChatDraftCursor = 9;
    W.HandleLoginFieldKey(kFieldsDelete, false);
    EXPECT_EQ(W.ChatDraftCursor, 2);
    EXPECT_EQ(W.ChatDraft, "ad");
    // Typing ends history browsing and goes in at the caret.
    W.HandleLoginFieldKey(kFieldsUp, false);
    // Up has put "old" into the draft with the caret at its end. Moving the caret to 1 shows that
    // the typed letter goes in there and edits the recalled text in place.
    W.ChatDraftCursor = 1;
    W.HandleLoginTextInputChar('X');
    EXPECT_EQ(W.ChatDraft, "oXld");
    EXPECT_EQ(W.ChatHistoryCursor, -1);
}

TEST_F(chat_fields, ServerSourceIsEditedAsADraft)
{
    SpringLobbyWindow& W = Offline();
    const std::string Before = W.GetServerSourceText();
    W.SetActiveLoginField(LF::ServerSource);
    EXPECT_EQ(W.ServerSourceDraft, Before);
    // Three presses more than the text has bytes: Backspace on an empty draft is still handled and
    // leaves it empty.
    for (std::size_t i = 0; i < Before.size() + 3; ++i)
        EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsBackspace, false));
    EXPECT_EQ(W.ServerSourceDraft, "") << "the field can be cleared";
    EXPECT_EQ(W.GetServerSourceText(), Before) << "nothing applies while editing";
    EXPECT_TRUE(W.HandleLoginTextInput("lobby.example:83"));
    W.HandleLoginTextInputChar('0');
    // The pasted line break becomes a trailing space in the draft. Applying the draft must cope
    // with it: the port is read as 8300, and the next draft has no space.
    W.ApplyClipboardText("0\n");
    EXPECT_EQ(W.ServerSourceDraft, "lobby.example:8300 ");
    EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsTab, false));
    EXPECT_EQ(W.ActiveLoginField, LF::Host);
    EXPECT_EQ(W.Settings.ServerHost, "lobby.example");
    EXPECT_EQ(W.Settings.ServerPort, 8300);
    EXPECT_EQ(W.State.ServerHost, "lobby.example");
    EXPECT_EQ(W.State.ServerPort, 8300);

    // Shift+Tab from the host takes a fresh draft; Escape drops it.
    EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsTab, true));
    EXPECT_EQ(W.ServerSourceDraft, "lobby.example:8300");
    // This makes the draft end in 83000, which would be clamped to 65535 if it were applied. The
    // unchanged 8300 after Escape therefore proves that the draft was dropped.
    W.HandleLoginTextInput("0");
    EXPECT_TRUE(W.HandleLoginFieldKey(kFieldsEscape, false));
    EXPECT_EQ(W.GetServerSourceText(), "lobby.example:8300");

    // Activating another field applies it; so does Enter, which then logs in (connected here).
    W.SetActiveLoginField(LF::ServerSource);
    W.HandleLoginTextInput("1");
    W.SetActiveLoginField(LF::Password);
    EXPECT_EQ(W.Settings.ServerPort, 65535) << "lobby.example:83001, clamped";
    W.SetActiveLoginField(LF::ServerSource);
    // The fresh draft ends in the clamped 65535, and two Backspaces leave 655. The connected flag
    // makes Enter queue a login after applying the draft instead of opening a connection to the
    // example host.
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    W.State.Connected = true;
    W.HandleLoginFieldKey(kFieldsEnter, false);
    EXPECT_EQ(W.GetServerSourceText(), "lobby.example:655");
    EXPECT_EQ(W.ActiveLoginField, LF::None);
    EXPECT_TRUE(Logged("login queued until server handshake"));
    // Shift+Tab from the draft applies it too.
    W.SetActiveLoginField(LF::ServerSource);
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    W.HandleLoginFieldKey(kFieldsTab, true);
    EXPECT_EQ(W.GetServerSourceText(), "lobby.example:65");
    EXPECT_EQ(W.ActiveLoginField, LF::ConfirmationCode);
}

TEST_F(chat_fields, WholeUtf8CharactersAtLimitsAndEdits)
{
    SpringLobbyWindow& W = Offline();
    const std::string E = "\xc3\xa9";       // é, 2 bytes
    const std::string Sun = "\xe6\x97\xa5"; // 日, 3 bytes
    struct Case
    {
        LF Field;
        std::size_t Before;
        std::string Typed;
        std::string Added;
    };
    // Typed text is taken character by character while whole ones fit. From 476 bytes, "a" and the
    // two-byte character reach 479, and the three-byte one would need 482, so it is left out. The
    // email case shows a difference from pasting: a typed tab is dropped and does not become a
    // space.
    const Case Cases[] = {
        {LF::Chat, 478, Sun, ""},          {LF::Chat, 478, E, E},         {LF::Chat, 479, E, ""},
        {LF::Chat, 477, Sun, Sun},         {LF::Chat, 476, "a" + E + Sun, "a" + E},
        {LF::Username, 62, E, E},          {LF::Username, 63, E, ""},     {LF::Email, 0, "a\tb\x01" + E, "ab" + E},
    };
    for (const Case& C : Cases) {
        Put(C.Field, std::string(C.Before, 'a'));
        EXPECT_TRUE(W.HandleLoginTextInput(C.Typed));
        EXPECT_EQ(TextOf(C.Field), std::string(C.Before, 'a') + C.Added) << int(C.Field) << " " << C.Before;
    }
    // A paste is cut before a character that does not fit whole.
    Put(LF::Chat, std::string(478, 'a'));
    W.ApplyClipboardText(E + E);
    EXPECT_EQ(W.ChatDraft, std::string(478, 'a') + E);
    Put(LF::Chat, std::string(479, 'a'));
    W.ApplyClipboardText(E);
    EXPECT_EQ(W.ChatDraft.size(), 479u);
    Put(LF::Username, std::string(62, 'a'));
    // The 'b' brings the name to 63 bytes, and the three-byte character would pass the limit of
    // 64. It is left out whole, so no part of it is stored.
    W.ApplyClipboardText("b" + Sun);
    EXPECT_EQ(W.Settings.Username, std::string(62, 'a') + "b");

    // The chat caret steps over whole characters; Backspace and Delete take whole ones.
    Put(LF::Chat, "a" + E + Sun + "b");
    // The characters start at offsets 0, 1, 3 and 6, and the text ends at 7. The caret may only
    // stop at these offsets; Right at the end stays at 7.
    const int Lefts[] = {6, 3, 1, 0};
    for (const int Caret : Lefts) {
        W.HandleLoginFieldKey(kFieldsLeft, false);
        EXPECT_EQ(W.ChatDraftCursor, Caret);
    }
    for (const int Caret : {1, 3, 6, 7, 7}) {
        W.HandleLoginFieldKey(kFieldsRight, false);
        EXPECT_EQ(W.ChatDraftCursor, Caret);
    }
    // Offset 6 lies just behind the three-byte character, so Backspace removes three bytes and the
    // caret moves to 3. Delete at offset 1 then removes the two bytes that follow it.
    W.ChatDraftCursor = 6;
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    EXPECT_EQ(W.ChatDraft, "a" + E + "b");
    EXPECT_EQ(W.ChatDraftCursor, 3);
    W.ChatDraftCursor = 1;
    W.HandleLoginFieldKey(kFieldsDelete, false);
    EXPECT_EQ(W.ChatDraft, "ab");
    // The other fields lose their last whole character.
    Put(LF::Password, "p" + Sun);
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    EXPECT_EQ(W.Settings.Password, "p");
    Put(LF::Password, "p\xff");
    W.HandleLoginFieldKey(kFieldsBackspace, false);
    EXPECT_EQ(W.Settings.Password, "p") << "a stray byte is a character of its own";
    Put(LF::Password, Sun + "p");
    W.HandleLoginFieldKey(kFieldsHome, false);
    W.HandleLoginFieldKey(kFieldsDelete, false);
    EXPECT_EQ(W.Settings.Password, "p") << "Delete takes the whole character after the caret";
}

} // namespace
