// SpringLobbyWindow: the lobby's one-line inputs. Their text lives in the window and its
// settings; here is which field has the keyboard, what typed text, editing keys, Tab and Enter
// do to it, the server source draft, and the asynchronous paste with its cleaning.
//
// Lengths are bytes. Whole text (HandleLoginTextInput, paste) and the editing keys work on
// whole UTF-8 characters, so no limit or erase leaves half of one; HandleLoginTextInputChar
// takes single bytes, one per call.
#include <algorithm>
#include <cstddef>

#include "core/core.h"
#include "platform/sdl_compat_keys.h"
#include "spring/springlobby_paths.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "ui/glutf8.h"

namespace {

using LobbyField = SpringLobbyWindow::LoginField;

constexpr std::size_t kLobbyChatLimit = 480;
constexpr std::size_t kLobbyPortDigits = 5;
constexpr int kLobbyPortMax = 65535;

int LobbyKey(sdl_compat::SDL_Keycode Key)
{
    return static_cast<int>(Key);
}

// The text a plain field edits and its byte limit; null for None, Port and Chat.
std::string* LobbyFieldText(SpringLobbyWindow& W, LobbyField Field, std::size_t& Limit)
{
    switch (Field) {
    case LobbyField::ServerSource:
        Limit = 180;
        return &W.ServerSourceDraft;
    case LobbyField::Host:
        Limit = 128;
        return &W.Settings.ServerHost;
    case LobbyField::Username:
        Limit = 64;
        return &W.Settings.Username;
    case LobbyField::Password:
        Limit = 256;
        return &W.Settings.Password;
    case LobbyField::Email:
        Limit = 160;
        return &W.Settings.RegistrationEmail;
    case LobbyField::ConfirmationCode:
        Limit = 64;
        return &W.RegistrationCode;
    case LobbyField::LobbyTopButtons:
        Limit = 320;
        return &W.LobbyTopButtonsDraft;
    case LobbyField::DownloadSearch:
        Limit = 128;
        return &W.DownloadSearch;
    default:
        Limit = 0;
        return nullptr;
    }
}

// The session keeps its own copy of the host and the user name.
void LobbyFieldChanged(SpringLobbyWindow& W, LobbyField Field)
{
    if (Field == LobbyField::Host)
        W.State.ServerHost = W.Settings.ServerHost;
    else if (Field == LobbyField::Username)
        W.State.Username = W.Settings.Username;
}

// The port as the field edits it: its decimal digits, 0 counting as none.
std::string LobbyPortDigits(int Port)
{
    return Port > 0 ? std::to_string(Port) : std::string();
}

void LobbySetPort(SpringLobbyWindow& W, const std::string& Digits)
{
    int Port = 0;
    for (const char c : Digits)
        Port = Port * 10 + (c - '0'); // at most 5 digits: no overflow
    Port = Port > kLobbyPortMax ? kLobbyPortMax : Port;
    W.Settings.ServerPort = Port;
    W.State.ServerPort = Port;
}

// Bytes of Text that fit in Room without cutting a character.
std::size_t LobbyFittingBytes(const std::string& Text, std::size_t Room)
{
    if (Room >= Text.size())
        return Text.size();
    return static_cast<std::size_t>(GLUtf8::CharStart(Text, static_cast<int>(Room)));
}

// The chat caret within the draft and on a character's start.
int LobbyChatCaret(const std::string& Draft, int Cursor)
{
    const int Length = static_cast<int>(Draft.size());
    Cursor = Cursor < 0 ? 0 : (Cursor > Length ? Length : Cursor);
    return GLUtf8::CharStart(Draft, Cursor);
}

// Tabs and line ends become one blank (runs collapse, none leads); other control bytes go.
std::string LobbyCleanPaste(const std::string& Raw)
{
    std::string Clean;
    bool bLastWasBreak = false;
    for (const char c : Raw) {
        const unsigned char Byte = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\r') {
            if (!Clean.empty() && !bLastWasBreak) {
                Clean += ' ';
                bLastWasBreak = true;
            }
        } else if (Byte >= 32) {
            Clean += c;
            bLastWasBreak = false;
        }
    }
    return Clean;
}

// The active field as the editing keys see it: its text (the port as its digits), its limit
// and its caret. A caret of -1 outside the chat stays at the end; the chat's caret is
// ChatDraftCursor, whose negative values mean its start.
class LobbyFieldEditor
{
public:
    explicit LobbyFieldEditor(SpringLobbyWindow& Owner) : W(Owner), Field(Owner.ActiveLoginField)
    {
        bChat = Field == LobbyField::Chat;
        bPort = Field == LobbyField::Port;
        if (bPort) {
            Digits = LobbyPortDigits(W.Settings.ServerPort);
            Text = &Digits;
            Limit = kLobbyPortDigits;
        } else if (bChat) {
            Text = &W.ChatDraft;
            Limit = kLobbyChatLimit;
        } else {
            Text = LobbyFieldText(W, Field, Limit);
        }
    }
    bool Valid() const { return Text != nullptr; }
    bool IsChat() const { return bChat; }
    bool IsPort() const { return bPort; }
    const std::string& Value() const { return *Text; }
    int Length() const { return static_cast<int>(Text->size()); }
    std::size_t Room() const { return Text->size() < Limit ? Limit - Text->size() : 0; }
    int Caret() const
    {
        const int C = bChat ? W.ChatDraftCursor : W.FieldCaret;
        return C < 0 ? (bChat ? 0 : Length()) : std::min(C, Length());
    }
    void SetCaret(int At)
    {
        if (bChat)
            W.ChatDraftCursor = At;
        else
            W.FieldCaret = At >= Length() ? -1 : At;
    }
    bool Selection(int& Start, int& End) const
    {
        if (W.FieldAnchor < 0)
            return false;
        const int Anchor = std::min(W.FieldAnchor, Length()), At = Caret();
        Start = std::min(Anchor, At);
        End = std::max(Anchor, At);
        return Start < End;
    }
    // Moves the caret; with Extend the selection grows from where the caret was.
    void MoveCaret(int At, bool Extend)
    {
        if (Extend && W.FieldAnchor < 0)
            W.FieldAnchor = Caret();
        else if (!Extend)
            W.FieldAnchor = -1;
        SetCaret(std::clamp(At, 0, Length()));
    }
    bool EraseSelection()
    {
        int Start = 0, End = 0;
        const bool bAny = Selection(Start, End);
        W.FieldAnchor = -1;
        if (!bAny)
            return false;
        Text->erase(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start));
        SetCaret(Start);
        return true;
    }
    // Piece goes in at the caret as it is: the caller has fitted it to Room.
    void Insert(const std::string& Piece)
    {
        if (Piece.empty())
            return;
        const int At = bChat ? std::clamp(W.ChatDraftCursor, 0, Length()) : Caret();
        Text->insert(static_cast<std::size_t>(At), Piece);
        SetCaret(At + static_cast<int>(Piece.size()));
    }
    void Erase(int Start, int End)
    {
        Text->erase(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start));
        SetCaret(Start);
    }
    // The edited text back where it lives, and the session's copies.
    void Commit()
    {
        if (bPort)
            LobbySetPort(W, Digits);
        else
            LobbyFieldChanged(W, Field);
    }

private:
    SpringLobbyWindow& W;
    LobbyField Field;
    bool bChat = false, bPort = false;
    std::string Digits;
    std::string* Text = nullptr;
    std::size_t Limit = 0;
};

} // namespace

// [SECTION] Active field

void SpringLobbyWindow::SetActiveLoginField(LoginField Field)
{
    SwitchLoginField(Field, Field != LoginField::None);
    switch (Field) {
    case LoginField::LobbyTopButtons:
        ActiveTab = 7;
        break;
    case LoginField::Chat:
        ChatDraftCursor = ChatDraftCursor < 0 ? 0 : std::min(ChatDraftCursor, static_cast<int>(ChatDraft.size()));
        break;
    case LoginField::None:
    case LoginField::DownloadSearch:
        break;
    default:
        ActiveTab = 0;
        break;
    }
}

void SpringLobbyWindow::SwitchLoginField(LoginField Field, bool ApplyServerSourceDraft)
{
    if (ActiveLoginField == Field)
        return;
    if (ActiveLoginField == LoginField::ServerSource && ApplyServerSourceDraft)
        SetServerSourceText(ServerSourceDraft);
    if (Field == LoginField::ServerSource)
        ServerSourceDraft = GetServerSourceText();
    ActiveLoginField = Field;
    // A field is entered with its caret at the end and nothing selected.
    FieldCaret = -1;
    FieldAnchor = -1;
}

void SpringLobbyWindow::NoteFieldInput()
{
    FieldInputAtMs = sdl_compat::SDL_GetTicks();
    bFieldInputSeen = true;
}

bool SpringLobbyWindow::FieldCaretBlinks() const
{
    return bFieldInputSeen && sdl_compat::SDL_GetTicks() - FieldInputAtMs < kFieldCaretBlinkMs;
}

bool SpringLobbyWindow::ActiveFieldSelection(int& Start, int& End) const
{
    LobbyFieldEditor Edit(const_cast<SpringLobbyWindow&>(*this));
    return Edit.Valid() && Edit.Selection(Start, End);
}

int SpringLobbyWindow::ActiveFieldCaret() const
{
    LobbyFieldEditor Edit(const_cast<SpringLobbyWindow&>(*this));
    return Edit.Valid() ? Edit.Caret() : 0;
}

// [SECTION] Typing

bool SpringLobbyWindow::HandleLoginTextInputChar(char c)
{
    NoteFieldInput();
    if (ActiveLoginField == LoginField::None || static_cast<unsigned char>(c) < 32)
        return false;
    LobbyFieldEditor Edit(*this);
    if (!Edit.Valid())
        return true;
    if (Edit.IsPort() && (c < '0' || c > '9'))
        return true;
    if (Edit.IsChat())
        ResetChatHistoryBrowse();
    // Typing replaces the selection; single bytes build a character a byte at a time.
    Edit.EraseSelection();
    if (Edit.Room() > 0)
        Edit.Insert(std::string(1, c));
    Edit.Commit();
    return true;
}

bool SpringLobbyWindow::HandleLoginTextInput(const std::string& Typed)
{
    NoteFieldInput();
    if (ActiveLoginField == LoginField::None)
        return false;
    if (ActiveLoginField == LoginField::Chat)
        ResetChatHistoryBrowse();
    LobbyFieldEditor Edit(*this);
    if (!Edit.Valid())
        return true;
    bool bReplaced = false;
    const int End = static_cast<int>(Typed.size());
    for (int At = 0; At < End;) {
        const int Next = GLUtf8::NextCharIndex(Typed, At);
        const std::string Char = Typed.substr(static_cast<std::size_t>(At), static_cast<std::size_t>(Next - At));
        At = Next;
        if (static_cast<unsigned char>(Char[0]) < 32)
            continue;
        if (Edit.IsPort() && (Char.size() != 1 || Char[0] < '0' || Char[0] > '9'))
            continue;
        if (!bReplaced) {
            Edit.EraseSelection();
            bReplaced = true;
        }
        if (Char.size() <= Edit.Room()) {
            if (Edit.IsChat())
                ChatDraftCursor = LobbyChatCaret(ChatDraft, ChatDraftCursor);
            Edit.Insert(Char);
        }
    }
    Edit.Commit();
    return true;
}

// [SECTION] Keys

bool SpringLobbyWindow::HandleLoginFieldKey(int KeySym, bool ShiftMod)
{
    NoteFieldInput();
    using namespace sdl_compat;
    const LoginField Field = ActiveLoginField;
    const bool bChat = Field == LoginField::Chat;

    if (KeySym == LobbyKey(SDLK_BACKSPACE) || KeySym == LobbyKey(SDLK_DELETE)) {
        LobbyFieldEditor Edit(*this);
        if (!Edit.Valid())
            return true;
        if (bChat)
            ResetChatHistoryBrowse();
        if (Edit.EraseSelection()) {
            Edit.Commit();
            return true;
        }
        if (bChat) {
            const int Length = static_cast<int>(ChatDraft.size());
            if (ChatDraftCursor < 0) {
                ChatDraftCursor = 0;
            } else if (KeySym == LobbyKey(SDLK_BACKSPACE)) {
                const int Caret = LobbyChatCaret(ChatDraft, ChatDraftCursor);
                Edit.Erase(GLUtf8::PrevCharIndex(ChatDraft, Caret), Caret);
            } else if (ChatDraftCursor > Length) {
                ChatDraftCursor = Length;
            } else {
                const int Caret = LobbyChatCaret(ChatDraft, ChatDraftCursor);
                Edit.Erase(Caret, GLUtf8::NextCharIndex(ChatDraft, Caret));
            }
        } else {
            const int Caret = GLUtf8::CharStart(Edit.Value(), Edit.Caret());
            if (KeySym == LobbyKey(SDLK_BACKSPACE))
                Edit.Erase(GLUtf8::PrevCharIndex(Edit.Value(), Caret), Caret);
            else
                Edit.Erase(Caret, GLUtf8::NextCharIndex(Edit.Value(), Caret));
            Edit.Commit();
        }
        return true;
    }
    if (KeySym == LobbyKey(SDLK_TAB)) {
        int Next = static_cast<int>(Field) + (ShiftMod ? -1 : 1);
        if (Next <= 0)
            Next = static_cast<int>(LoginField::ConfirmationCode);
        else if (Next >= 8)
            Next = static_cast<int>(LoginField::Host);
        SwitchLoginField(static_cast<LoginField>(Next), true);
        ActiveTab = 0;
        return true;
    }
    if (KeySym == LobbyKey(SDLK_RETURN) || KeySym == LobbyKey(SDLK_KP_ENTER)) {
        if (bChat) {
            const PageActionScope Scope(*this, PageAction::Send);
            SendChatMessage();
        } else if (Field == LoginField::DownloadSearch) {
            SwitchLoginField(LoginField::None, false);
        } else if (Field == LoginField::LobbyTopButtons) {
            std::vector<std::string> Captions;
            std::string Piece;
            for (const char c : LobbyTopButtonsDraft + "\n") {
                if (c == '\n' || c == '\r' || c == ',' || c == ';') {
                    if (std::string Caption = springlobby::TrimCopy(Piece); !Caption.empty())
                        Captions.push_back(std::move(Caption));
                    Piece.clear();
                } else {
                    Piece += c;
                }
            }
            if (Captions.empty()) {
                LobbyTopButtonsDraft = springlobby::JoinStrings(Settings.LobbyTopButtons, ", ");
                AddLog("lobby top buttons unchanged: field is empty", false);
            } else {
                Settings.LobbyTopButtons = std::move(Captions);
                Settings.Save();
                AddLog("updated lobby top buttons", false);
            }
            SwitchLoginField(LoginField::None, false);
        } else {
            if (Field == LoginField::ServerSource)
                SetServerSourceText(ServerSourceDraft);
            SwitchLoginField(LoginField::None, false);
            const PageActionScope Scope(*this, PageAction::Connect);
            if (Field == LoginField::ConfirmationCode)
                ConfirmRegistration();
            else if (State.Connected)
                Login();
            else
                ConnectToServer();
        }
        return true;
    }
    if (KeySym == LobbyKey(SDLK_ESCAPE)) {
        SwitchLoginField(LoginField::None, false);
        return true;
    }
    // The caret keys of the toolkit's text input, Shift extending the selection.
    LobbyFieldEditor Edit(*this);
    if (!Edit.Valid())
        return false;
    const int Caret = GLUtf8::CharStart(Edit.Value(), Edit.Caret());
    if (KeySym == LobbyKey(SDLK_HOME)) {
        Edit.MoveCaret(0, ShiftMod);
    } else if (KeySym == LobbyKey(SDLK_END)) {
        Edit.MoveCaret(Edit.Length(), ShiftMod);
    } else if (KeySym == LobbyKey(SDLK_RIGHT)) {
        Edit.MoveCaret(GLUtf8::NextCharIndex(Edit.Value(), Caret), ShiftMod);
    } else if (KeySym == LobbyKey(SDLK_LEFT)) {
        Edit.MoveCaret(GLUtf8::PrevCharIndex(Edit.Value(), Caret), ShiftMod);
    } else if (bChat && KeySym == LobbyKey(SDLK_DOWN)) {
        return NavigateChatHistory(1);
    } else if (bChat && KeySym == LobbyKey(SDLK_UP)) {
        return NavigateChatHistory(-1);
    } else {
        return false;
    }
    return true;
}

bool SpringLobbyWindow::HandleLoginFieldControlKey(int KeySym)
{
    NoteFieldInput();
    LobbyFieldEditor Edit(*this);
    if (!Edit.Valid())
        return false;
    const bool bPassword = ActiveLoginField == LoginField::Password;
    const auto Copy = [&] {
        int Start = 0, End = 0;
        const std::string Copied = Edit.Selection(Start, End)
                                       ? Edit.Value().substr(static_cast<std::size_t>(Start),
                                                             static_cast<std::size_t>(End - Start))
                                       : Edit.Value();
        if (!Copied.empty())
            DesktopClipboard::WriteText(Copied);
    };
    switch (KeySym) {
    case 'a':
        FieldAnchor = 0;
        Edit.SetCaret(Edit.Length());
        return true;
    case 'c':
        // A password never leaves its field.
        if (!bPassword)
            Copy();
        return true;
    case 'x':
        if (bPassword)
            return true;
        Copy();
        if (!Edit.EraseSelection())
            Edit.Erase(0, Edit.Length());
        Edit.Commit();
        return true;
    default:
        return false;
    }
}

// [SECTION] Paste

bool SpringLobbyWindow::PasteClipboardIntoActiveField()
{
    NoteFieldInput();
    if (ActiveLoginField == LoginField::None)
        return false;
    ApplyClipboardRequest();
    ClipboardRequest.Start(); // does nothing while a read runs
    return true;
}

void SpringLobbyWindow::ApplyClipboardRequest()
{
    std::string Text;
    if (!ClipboardRequest.Take(Text) || Text.empty() || ActiveLoginField == LoginField::None)
        return;
    ApplyClipboardText(Text);
    // The text arrives frames after the key, without input of its own.
    InvalidateChatDamage();
}

bool SpringLobbyWindow::ApplyClipboardText(const std::string& Raw)
{
    std::string Clean = LobbyCleanPaste(Raw);
    LobbyFieldEditor Edit(*this);
    if (Edit.IsPort())
        Clean.erase(std::remove_if(Clean.begin(), Clean.end(), [](char c) { return c < '0' || c > '9'; }), Clean.end());
    if (Clean.empty() || !Edit.Valid())
        return true;
    if (Edit.IsChat()) {
        ResetChatHistoryBrowse();
        ChatDraftCursor = LobbyChatCaret(ChatDraft, ChatDraftCursor);
    }
    // A paste replaces the selection, as typing does.
    Edit.EraseSelection();
    Edit.Insert(Clean.substr(0, LobbyFittingBytes(Clean, Edit.Room())));
    Edit.Commit();
    return true;
}
