// The deck panel's keys: media and volume keys from anywhere, the confirmation dialog and the
// rename input first while they are open, a focused radio field before every shortcut, then
// undo, redo and the resume switch, and the key table. Key codes are SDL3's.
#include "deck_ui/gldeckpanel.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

// SDL key codes for letters are the lowercase characters; Shift arrives as a separate flag, so
// Ctrl+Shift+Z is also 'z'.
constexpr int kDeckKeyZ = 'z';
constexpr int kDeckKeyR = 'r';

// Keys that reach the deck whatever has the keyboard focus.
bool DeckIsMediaOrVolumeKey(int Key)
{
    switch (Key) {
    case sdl_compat::SDLK_MEDIA_PLAY:
    case sdl_compat::SDLK_MEDIA_FAST_FORWARD:
    case sdl_compat::SDLK_MEDIA_REWIND:
    case sdl_compat::SDLK_MEDIA_NEXT_TRACK:
    case sdl_compat::SDLK_MEDIA_PREVIOUS_TRACK:
    case sdl_compat::SDLK_MEDIA_STOP:
    case sdl_compat::SDLK_MUTE:
    case sdl_compat::SDLK_VOLUMEUP:
    case sdl_compat::SDLK_VOLUMEDOWN: return true;
    default: return false;
    }
}

bool DeckShown(const GLChildWindow* W)
{
    return W && W->bVisible && W->bActive;
}

bool DeckFocused(const GLChildWindow* W)
{
    return W && W->bHasFocus;
}

} // namespace

// Runs the key through a chain of takers, where the first one that handles it returns true. The
// order is the priority: moving the shortcuts above the inputs would make typed letters skip
// tracks.
bool DIDuroPanel::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    const bool bMediaKey = DeckIsMediaOrVolumeKey(KeySym);
    const bool bBrowserFocused = bBrowserHasFocus || DeckFocused(pBrowserList);
    if (!bMediaKey) {
        // With a parent window, that window's focus alone decides. Without one, the focus of the
        // panel, its lists, the rename input or the confirmation dialog will do. Media keys skip
        // this test.
        if (pParentGLWindow) {
            if (!pParentGLWindow->bHasFocus)
                return false;
        } else if (!bHasFocus && !bBrowserFocused && !DeckFocused(pPlaylistList) && !DeckFocused(pPlaylistRenameInput) &&
                   !DeckFocused(pDeleteConfirmDialog)) {
            return false;
        }
    }

    // The confirmation dialog takes every key while it is open.
    if (DeckShown(pDeleteConfirmDialog)) {
        if (KeySym == sdl_compat::SDLK_ESCAPE) {
            CancelDeleteConfirmation();
        } else if (KeySym == sdl_compat::SDLK_TAB && !ControlMod) {
            // Alt+Tab is swallowed without moving the focus. Ctrl+Tab matches none of the branches
            // and is swallowed as well.
            if (!AltMod) {
                GLPanel::HandleGlobalKey(sdl_compat::SDLK_TAB, ShiftMod, false, false);
                UpdateDeleteConfirmButtonStyles();
            }
        } else if (KeySym == sdl_compat::SDLK_RIGHT || KeySym == sdl_compat::SDLK_LEFT) {
            if (pDeleteConfirmYesButton && pDeleteConfirmNoButton) {
                // Left and right do the same, as there are two buttons. If neither had the focus,
                // Yes gets it; afterwards exactly one of them has it.
                const bool bYesHad = pDeleteConfirmYesButton->bHasFocus;
                pDeleteConfirmYesButton->bHasFocus = !bYesHad;
                pDeleteConfirmNoButton->bHasFocus = bYesHad;
            }
            UpdateDeleteConfirmButtonStyles();
        } else if (KeySym == sdl_compat::SDLK_RETURN || KeySym == sdl_compat::SDLK_KP_ENTER || KeySym == sdl_compat::SDLK_SPACE) {
            // Cancels only when No is shown and focused. In every other case, also when neither
            // button has the focus, Enter and Space confirm.
            if (DeckShown(pDeleteConfirmNoButton) && pDeleteConfirmNoButton->bHasFocus)
                CancelDeleteConfirmation();
            else
                ConfirmActiveConfirmationDialog();
        }
        // Unhandled keys end here too, media and volume keys included, so nothing behind the
        // dialog reacts while it is open.
        return true;
    }

    if (DeckShown(pPlaylistRenameInput)) {
        if (KeySym == sdl_compat::SDLK_ESCAPE) {
            // One input serves both kinds of renaming, so the mode decides which of them Escape
            // abandons.
            if (ActiveRenameDialogMode == RenameDialogMode::Item)
                CancelRenameSelectedItem();
            else
                CancelRenamePlaylist();
            return true;
        }
        // A key the input does not take goes on to the shortcuts below.
        if (pPlaylistRenameInput->HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
            return true;
    }
    // A focused radio field gets its keys before any shortcut, so typing a URL or a search
    // term does not play, seek or delete; the media keys still act on the deck.
    if (!bMediaKey && DeckShown(pRadioUrlInput) && pRadioUrlInput->bHasFocus &&
        pRadioUrlInput->HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;

    // Must come before the pane is read for the key table. That is why the table tests the
    // browser's focus afresh and does not reuse bBrowserFocused from the top.
    EnsureKeyboardPaneFocus();

    // Ctrl+Z and Ctrl+R are tested ahead of the table because the table ignores modifiers: Ctrl+N,
    // for example, still means next track there.
    if (ControlMod && KeySym == kDeckKeyZ) {
        if (ShiftMod)
            RedoLastAction();
        else
            UndoLastAction();
        return true;
    }
    if (ControlMod && KeySym == kDeckKeyR) {
        PlaybackSession.ResumeOnStartup = !PlaybackSession.ResumeOnStartup;
        SetStatus(std::string("Resume playback on startup: ") + (PlaybackSession.ResumeOnStartup ? "on" : "off"));
        MarkDeckStateChanged();
        return true;
    }

    const bool bBrowserPane = bBrowserHasFocus || DeckFocused(pBrowserList);
    // A case that returns true uses the key up; one that breaks hands it to GLPanel at the end.
    switch (KeySym) {
    case sdl_compat::SDLK_RETURN:
    case sdl_compat::SDLK_KP_ENTER:
        if (bBrowserPane)
            ActivateSelectedBrowserEntry();
        else if (bRadioMode)
            PlaySelectedRadioStation();
        else
            PlaySelectedTrack();
        return true;
    case sdl_compat::SDLK_SPACE:
    case sdl_compat::SDLK_MEDIA_PLAY: PlayPause(); return true;
    case sdl_compat::SDLK_PLUS:
    case sdl_compat::SDLK_INSERT:
    case sdl_compat::SDLK_KP_PLUS:
        // Adding needs a selected browser entry, so outside the browser pane the key goes on to
        // GLPanel. Minus does the same outside the playlist list, and F2 outside both.
        if (!bBrowserPane)
            break;
        EnqueueSelectedBrowserEntry();
        return true;
    case sdl_compat::SDLK_MINUS:
    case sdl_compat::SDLK_KP_MINUS:
        if (!DeckFocused(pPlaylistList))
            break;
        RemoveSelectedPlaylistEntry();
        return true;
    case sdl_compat::SDLK_LEFTBRACKET:
    case sdl_compat::SDLK_MEDIA_REWIND: SeekPlaybackBy(-5.0); return true;
    case sdl_compat::SDLK_RIGHTBRACKET:
    case sdl_compat::SDLK_MEDIA_FAST_FORWARD: SeekPlaybackBy(+5.0); return true;
    case sdl_compat::SDLK_N:
    case sdl_compat::SDLK_MEDIA_NEXT_TRACK: NextTrack(); return true;
    case sdl_compat::SDLK_P:
    case sdl_compat::SDLK_MEDIA_PREVIOUS_TRACK: PreviousTrack(); return true;
    case sdl_compat::SDLK_DELETE: DeleteSelectedItem(false); return true;
    case sdl_compat::SDLK_F2:
        if (!bBrowserPane && !DeckFocused(pPlaylistList))
            break;
        BeginRenameSelectedItem();
        return true;
    case sdl_compat::SDLK_MUTE: ToggleMute(); return true;
    case sdl_compat::SDLK_VOLUMEUP: AdjustVolume(+1); return true;
    case sdl_compat::SDLK_VOLUMEDOWN: AdjustVolume(-1); return true;
    case sdl_compat::SDLK_MEDIA_STOP: StopPlayback(); return true;
    default: break;
    }
    return GLPanel::HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}
