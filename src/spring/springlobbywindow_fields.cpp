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

// Appends the digits of Text that fit in the port's five.
void LobbyAppendPortDigits(SpringLobbyWindow& W, const std::string& Text)
{
    std::string Digits = LobbyPortDigits(W.Settings.ServerPort);
    if (Digits.size() >= kLobbyPortDigits)
        return;
    for (const char c : Text)
        if (c >= '0' && c <= '9' && Digits.size() < kLobbyPortDigits)
            Digits += c;
    LobbySetPort(W, Digits);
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
}

// [SECTION] Typing

bool SpringLobbyWindow::HandleLoginTextInputChar(char c)
{
    if (ActiveLoginField == LoginField::None || static_cast<unsigned char>(c) < 32)
        return false;
    const std::string One(1, c);
    if (ActiveLoginField == LoginField::Port) {
        if (c >= '0' && c <= '9')
            LobbyAppendPortDigits(*this, One);
        return true;
    }
    if (ActiveLoginField == LoginField::Chat) {
        ResetChatHistoryBrowse();
        if (ChatDraft.size() < kLobbyChatLimit) {
            const int Length = static_cast<int>(ChatDraft.size());
            ChatDraftCursor = ChatDraftCursor < 0 ? 0 : (ChatDraftCursor > Length ? Length : ChatDraftCursor);
            ChatDraft.insert(static_cast<std::size_t>(ChatDraftCursor), One);
            ++ChatDraftCursor;
        }
        return true;
    }
    std::size_t Limit = 0;
    if (std::string* Text = LobbyFieldText(*this, ActiveLoginField, Limit)) {
        if (Text->size() < Limit)
            *Text += c;
        LobbyFieldChanged(*this, ActiveLoginField);
    }
    return true;
}

bool SpringLobbyWindow::HandleLoginTextInput(const std::string& Typed)
{
    if (ActiveLoginField == LoginField::None)
        return false;
    if (ActiveLoginField == LoginField::Chat)
        ResetChatHistoryBrowse();
    std::size_t Limit = 0;
    std::string* Text = LobbyFieldText(*this, ActiveLoginField, Limit);
    const int End = static_cast<int>(Typed.size());
    for (int At = 0; At < End;) {
        const int Next = GLUtf8::NextCharIndex(Typed, At);
        const std::string Char = Typed.substr(static_cast<std::size_t>(At), static_cast<std::size_t>(Next - At));
        At = Next;
        if (static_cast<unsigned char>(Char[0]) < 32)
            continue;
        if (ActiveLoginField == LoginField::Port) {
            if (Char.size() == 1 && Char[0] >= '0' && Char[0] <= '9')
                LobbyAppendPortDigits(*this, Char);
        } else if (ActiveLoginField == LoginField::Chat) {
            if (ChatDraft.size() + Char.size() <= kLobbyChatLimit) {
                ChatDraftCursor = LobbyChatCaret(ChatDraft, ChatDraftCursor);
                ChatDraft.insert(static_cast<std::size_t>(ChatDraftCursor), Char);
                ChatDraftCursor += static_cast<int>(Char.size());
            }
        } else if (Text && Text->size() + Char.size() <= Limit) {
            *Text += Char;
        }
    }
    LobbyFieldChanged(*this, ActiveLoginField);
    return true;
}

// [SECTION] Keys

bool SpringLobbyWindow::HandleLoginFieldKey(int KeySym, bool ShiftMod)
{
    using namespace sdl_compat;
    const LoginField Field = ActiveLoginField;
    const bool bChat = Field == LoginField::Chat;

    if (KeySym == LobbyKey(SDLK_BACKSPACE) || KeySym == LobbyKey(SDLK_DELETE)) {
        if (bChat) {
            ResetChatHistoryBrowse();
            const int Length = static_cast<int>(ChatDraft.size());
            if (ChatDraftCursor < 0) {
                ChatDraftCursor = 0;
            } else if (KeySym == LobbyKey(SDLK_BACKSPACE)) {
                const int Caret = LobbyChatCaret(ChatDraft, ChatDraftCursor);
                const int Before = GLUtf8::PrevCharIndex(ChatDraft, Caret);
                ChatDraft.erase(static_cast<std::size_t>(Before), static_cast<std::size_t>(Caret - Before));
                ChatDraftCursor = Before;
            } else if (ChatDraftCursor > Length) {
                ChatDraftCursor = Length;
            } else {
                const int Caret = LobbyChatCaret(ChatDraft, ChatDraftCursor);
                const int After = GLUtf8::NextCharIndex(ChatDraft, Caret);
                ChatDraft.erase(static_cast<std::size_t>(Caret), static_cast<std::size_t>(After - Caret));
                ChatDraftCursor = Caret;
            }
        } else if (Field == LoginField::Port) {
            std::string Digits = LobbyPortDigits(Settings.ServerPort);
            if (!Digits.empty())
                Digits.pop_back();
            LobbySetPort(*this, Digits);
        } else {
            std::size_t Limit = 0;
            if (std::string* Text = LobbyFieldText(*this, Field, Limit)) {
                Text->resize(static_cast<std::size_t>(GLUtf8::PrevCharIndex(*Text, static_cast<int>(Text->size()))));
                LobbyFieldChanged(*this, Field);
            }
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
    if (!bChat)
        return false;
    const int Length = static_cast<int>(ChatDraft.size());
    if (KeySym == LobbyKey(SDLK_HOME)) {
        ChatDraftCursor = 0;
    } else if (KeySym == LobbyKey(SDLK_END)) {
        ChatDraftCursor = Length;
    } else if (KeySym == LobbyKey(SDLK_RIGHT)) {
        ChatDraftCursor = GLUtf8::NextCharIndex(ChatDraft, LobbyChatCaret(ChatDraft, ChatDraftCursor));
    } else if (KeySym == LobbyKey(SDLK_LEFT)) {
        ChatDraftCursor = GLUtf8::PrevCharIndex(ChatDraft, LobbyChatCaret(ChatDraft, ChatDraftCursor));
    } else if (KeySym == LobbyKey(SDLK_DOWN)) {
        return NavigateChatHistory(1);
    } else if (KeySym == LobbyKey(SDLK_UP)) {
        return NavigateChatHistory(-1);
    } else {
        return false;
    }
    return true;
}

// [SECTION] Paste

bool SpringLobbyWindow::PasteClipboardIntoActiveField()
{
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
    const std::string Clean = LobbyCleanPaste(Raw);
    if (Clean.empty())
        return true;
    if (ActiveLoginField == LoginField::Port) {
        LobbyAppendPortDigits(*this, Clean);
        return true;
    }
    if (ActiveLoginField == LoginField::Chat) {
        ResetChatHistoryBrowse();
        if (ChatDraft.size() < kLobbyChatLimit) {
            const std::size_t Bytes = LobbyFittingBytes(Clean, kLobbyChatLimit - ChatDraft.size());
            ChatDraftCursor = LobbyChatCaret(ChatDraft, ChatDraftCursor);
            ChatDraft.insert(static_cast<std::size_t>(ChatDraftCursor), Clean, 0, Bytes);
            ChatDraftCursor += static_cast<int>(Bytes);
        }
        return true;
    }
    std::size_t Limit = 0;
    if (std::string* Text = LobbyFieldText(*this, ActiveLoginField, Limit); Text && Text->size() < Limit) {
        Text->append(Clean, 0, LobbyFittingBytes(Clean, Limit - Text->size()));
        LobbyFieldChanged(*this, ActiveLoginField);
    }
    return true;
}
