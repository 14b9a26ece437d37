// The ripper window's input: keys, typed and pasted text, tab and track selection, the
// settings actions and the rip start and cancel.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/sdl_compat_keys.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "ui/glutf8.h"

namespace {

using namespace sdl_compat;

// Turns keys, typed bytes and clipboard text into changes of the settings or of the selected
// drive's texts. Without an active field keys act as commands; with one they edit it. Typed and
// pasted bytes meet in AppendTypedByte, which applies the limit below but does not save, so its
// callers decide when the settings are written. Drive texts are touched under that drive's Mutex,
// while Settings is used without a lock and handed to the rip worker as a copy. Fields are
// switched through SetActiveField, which also clears a half-received UTF-8 character.
constexpr std::size_t FieldLimit(AudioCDRipperWindow::TextField Field)
{
    using TF = AudioCDRipperWindow::TextField;
    switch (Field) {
    case TF::OutputDirectory:
    case TF::NamingTemplate:
        return 512;
    case TF::CddbEmail:
    case TF::AlbumArtist:
    case TF::AlbumTitle:
        return 160;
    case TF::Year:
        return 16;
    case TF::Genre:
        return 64;
    case TF::None:
        break;
    }
    return 0;
}

// Settings fields live in Settings and are saved while typing; the other fields belong to the
// selected drive and need its lock. A new settings field must be listed here, or typing in it
// would look for a drive.
constexpr bool IsSettingsField(AudioCDRipperWindow::TextField Field)
{
    using TF = AudioCDRipperWindow::TextField;
    return Field == TF::OutputDirectory || Field == TF::NamingTemplate || Field == TF::CddbEmail;
}

// The text of a drive field; the caller holds the drive's lock.
std::string* DriveFieldText(CDRipDriveState& State, AudioCDRipperWindow::TextField Field)
{
    using TF = AudioCDRipperWindow::TextField;
    switch (Field) {
    case TF::AlbumArtist:
        return &State.AlbumArtist;
    case TF::AlbumTitle:
        return &State.AlbumTitle;
    case TF::Year:
        return &State.Year;
    case TF::Genre:
        return &State.Genre;
    // None and the settings fields end here, so callers test the result before using it.
    default:
        return nullptr;
    }
}

// Removes the last whole character (a stray byte counts as one).
void RemoveLastCharacter(std::string& Text)
{
    // Erasing from the start of the last character drops all its bytes: "café" is 5 bytes long,
    // the é begins at index 3, and "caf" remains.
    if (!Text.empty())
        Text.erase(static_cast<std::size_t>(GLUtf8::PrevCharIndex(Text, static_cast<int>(Text.size()))));
}

} // namespace

bool AudioCDRipperWindow::HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
{
    const SDL_Keycode Key = static_cast<SDL_Keycode>(KeySym);
    if (ActiveField == TextField::None) {
        // Tested before the command keys, so that Ctrl+C does not cancel a rip.
        if (Control || Alt)
            return false;
        switch (Key) {
        case SDLK_E:
            EjectSelectedDrive();
            return true;
        case SDLK_R:
            // This also ends running workers, since a rescan rebuilds the drive states.
            RescanDrives();
            return true;
        case SDLK_S:
            ScanSelectedDrive();
            return true;
        case SDLK_SPACE:
        case SDLK_RETURN:
            RipSelectedDrive();
            return true;
        case SDLK_C:
            CancelSelectedDrive();
            return true;
        default:
            return false;
        }
    }

    if (Alt)
        return false;
    // Must precede the Control test below, which would otherwise hand Ctrl+V back unconsumed.
    if ((Control && Key == SDLK_V) || (Shift && Key == SDLK_INSERT))
        return PasteClipboard();
    if (Control)
        return false;
    switch (Key) {
    // Nothing is rolled back: the edited text stays in memory, and typed settings bytes were
    // already saved one by one.
    case SDLK_ESCAPE:
        SetActiveField(TextField::None);
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        SetActiveField(TextField::None);
        SaveSettings();
        return true;
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
        // The lead byte of an unfinished character may be erased here, so its remaining bytes are
        // no longer expected. The dropping flag can stay, because the next byte counts as a new
        // character and sets it afresh.
        TypedContinuationBytes = 0;
        if (ActiveField == TextField::OutputDirectory) {
            std::string Text = Settings.OutputDirectory.string();
            RemoveLastCharacter(Text);
            Settings.OutputDirectory = std::filesystem::path(Text);
        } else if (ActiveField == TextField::NamingTemplate) {
            RemoveLastCharacter(Settings.NamingTemplate);
        } else if (ActiveField == TextField::CddbEmail) {
            RemoveLastCharacter(Settings.CddbEmail);
        } else if (CDRipDriveState* State = SelectedDriveState()) {
            std::lock_guard<std::mutex> Lock(State->Mutex);
            if (std::string* Text = DriveFieldText(*State, ActiveField))
                RemoveLastCharacter(*Text);
        }
        SaveSettings();
        return true;
    default:
        return true; // characters arrive through HandleTextInputChar
    }
}

// True means that a field dealt with the byte, even if the limit dropped it. False means no field,
// a control character or no selected drive.
bool AudioCDRipperWindow::AppendTypedByte(char c)
{
    // Compared unsigned, because UTF-8 bytes from 128 up would be negative in a signed char and
    // fail the control character test.
    const unsigned char Byte = static_cast<unsigned char>(c);
    if (ActiveField == TextField::None || Byte < 32)
        return false;

    CDRipDriveState* State = nullptr;
    // Settles State before the switch: its default branch dereferences it and is reached by drive
    // fields only.
    if (!IsSettingsField(ActiveField)) {
        State = SelectedDriveState();
        if (!State)
            return false;
    }

    // UTF-8 comes a byte at a time: a lead byte is taken only when its whole sequence fits,
    // and the continuation bytes follow the fate of their lead, so no field holds a cut
    // character. A stray byte counts as a character of its own.
    const std::size_t Limit = FieldLimit(ActiveField);
    // Must run once per byte, since it advances the count of continuation bytes still due.
    const auto Append = [&](std::string& Text) {
        if (GLUtf8::detail::IsContinuation(Byte) && TypedContinuationBytes > 0) {
            --TypedContinuationBytes;
            if (!bDroppingTypedCharacter && Text.size() < Limit)
                Text.push_back(c);
            return;
        }
        // At least 1, so a byte without a valid sequence length cannot make the due count
        // negative.
        const int SequenceBytes = std::max(GLUtf8::detail::SequenceLength(Byte), 1);
        TypedContinuationBytes = SequenceBytes - 1;
        // With 159 of 160 bytes used, a two-byte é would give 161 and is refused whole; a
        // following "a" gives 160 and still fits.
        bDroppingTypedCharacter = Text.size() + static_cast<std::size_t>(SequenceBytes) > Limit;
        if (!bDroppingTypedCharacter)
            Text.push_back(c);
    };

    switch (ActiveField) {
    case TextField::OutputDirectory: {
        std::string Text = Settings.OutputDirectory.string();
        Append(Text);
        Settings.OutputDirectory = std::filesystem::path(Text);
        break;
    }
    case TextField::NamingTemplate:
        Append(Settings.NamingTemplate);
        break;
    case TextField::CddbEmail:
        Append(Settings.CddbEmail);
        break;
    default: {
        std::lock_guard<std::mutex> Lock(State->Mutex);
        if (std::string* Text = DriveFieldText(*State, ActiveField))
            Append(*Text);
        break;
    }
    }
    return true;
}

bool AudioCDRipperWindow::HandleTextInputChar(char c)
{
    const TextField Field = ActiveField;
    if (!AppendTypedByte(c))
        return false;
    if (IsSettingsField(Field))
        SaveSettings();
    return true;
}

bool AudioCDRipperWindow::HandleTextInput(const char* Text)
{
    if (ActiveField == TextField::None || !Text)
        return false;
    const std::string Bytes(Text);
    // One multi-byte character is enough to take the whole text here, its ASCII letters included.
    if (std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    bool bTaken = false;
    // The call stands left of the "or", so it runs for every byte even after one was taken.
    for (const char c : Bytes)
        bTaken = HandleTextInputChar(c) || bTaken;
    return bTaken;
}

void AudioCDRipperWindow::SetActiveField(TextField Field)
{
    ActiveField = Field;
    TypedContinuationBytes = 0;
    bDroppingTypedCharacter = false;
    if (View)
        View->bHasFocus = true;
}

// The text goes to whichever field is active when it arrives, not to the one active now. The
// result is true at once, so the key counts as consumed.
bool AudioCDRipperWindow::PasteClipboard()
{
    ApplyClipboardRequest();
    ClipboardRequest.Start();
    return true;
}

void AudioCDRipperWindow::ApplyClipboardRequest()
{
    std::string Text;
    // Take comes first, so finished text is fetched and discarded even when no field is active.
    if (!ClipboardRequest.Take(Text) || Text.empty() || ActiveField == TextField::None)
        return;
    // One save for the whole paste, not one per byte.
    const TextField Field = ActiveField;
    bool bAccepted = false;
    for (const char c : Text) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        bAccepted = AppendTypedByte(c) || bAccepted;
    }
    if (bAccepted && IsSettingsField(Field))
        SaveSettings();
}

void AudioCDRipperWindow::SelectTab(int Index)
{
    // The field is left before the tab changes, or typing would go on into the same field of
    // another drive.
    SetActiveField(TextField::None);
    const int Last = static_cast<int>(Drives.size());
    // With two drives, -1 gives 0 and 5 gives 2, the settings tab.
    SelectedTab = Index < 0 ? 0 : Index > Last ? Last : Index;
    SaveSettings();
}

void AudioCDRipperWindow::ToggleTrack(int DriveIndex, int TrackIndex)
{
    if (DriveIndex < 0 || DriveIndex >= static_cast<int>(Drives.size()))
        return;
    CDRipDriveState& State = *Drives[static_cast<std::size_t>(DriveIndex)];
    // The bounds test and the flip share one lock, so the track list cannot change between them.
    std::lock_guard<std::mutex> Lock(State.Mutex);
    if (TrackIndex >= 0 && TrackIndex < static_cast<int>(State.Tracks.size()))
        State.Tracks[static_cast<std::size_t>(TrackIndex)].Selected = !State.Tracks[static_cast<std::size_t>(TrackIndex)].Selected;
}

void AudioCDRipperWindow::CycleCodec()
{
    // Relies on the codecs being numbered 0 to 2; 2 wraps to 0.
    Settings.Codec = static_cast<CDRipCodec>((static_cast<int>(Settings.Codec) + 1) % 3);
    SaveSettings();
}

void AudioCDRipperWindow::CycleOverwriteMode()
{
    Settings.OverwriteMode = static_cast<CDRipOverwriteMode>((static_cast<int>(Settings.OverwriteMode) + 1) % 3);
    SaveSettings();
}

void AudioCDRipperWindow::AdjustOggQuality(int Step)
{
    // The step is limited before the addition, so a huge one cannot overflow: quality 8 with step
    // 5 gives 13, stored as 10.
    Settings.OggQuality = std::clamp(Settings.OggQuality + std::clamp(Step, -10, 10), 0, 10);
    SaveSettings();
}

void AudioCDRipperWindow::CycleMp3Bitrate()
{
    static constexpr int kRates[] = {128, 160, 192, 256, 320};
    int Next = kRates[0];
    // Stops before the last rate, so 320 finds no match and keeps the preset 128, while 160 moves
    // on to 192.
    for (std::size_t I = 0; I + 1 < std::size(kRates); ++I)
        if (Settings.Mp3BitrateKbps == kRates[I])
            Next = kRates[I + 1];
    Settings.Mp3BitrateKbps = Next;
    SaveSettings();
}

void AudioCDRipperWindow::AdjustFlacCompression(int Step)
{
    Settings.FlacCompressionLevel = std::clamp(Settings.FlacCompressionLevel + std::clamp(Step, -8, 8), 0, 8);
    SaveSettings();
}

void AudioCDRipperWindow::ToggleMetadataLookup()
{
    Settings.MetadataLookupEnabled = !Settings.MetadataLookupEnabled;
    SaveSettings();
}

void AudioCDRipperWindow::ToggleEjectAfterRip()
{
    Settings.EjectAfterRip = !Settings.EjectAfterRip;
    SaveSettings();
}

void AudioCDRipperWindow::ToggleVerifyAfterRip()
{
    Settings.VerifyAfterRip = !Settings.VerifyAfterRip;
    SaveSettings();
}

// An empty device path marks the placeholder. The lock covers only this test; the returned pointer
// holds until the drive states are rebuilt.
CDRipDriveState* AudioCDRipperWindow::SelectedRealDrive()
{
    CDRipDriveState* State = SelectedDriveState();
    if (!State)
        return nullptr;
    std::lock_guard<std::mutex> Lock(State->Mutex);
    return State->Drive.DevicePath.empty() ? nullptr : State;
}

void AudioCDRipperWindow::RipSelectedDrive()
{
    CDRipDriveState* State = SelectedRealDrive();
    if (!State)
        return;
    SaveSettings();
    StartRipWorker(*State, Settings);
}

void AudioCDRipperWindow::CancelSelectedDrive()
{
    // The placeholder of a machine without drives has nothing to cancel.
    CDRipDriveState* State = SelectedRealDrive();
    if (!State)
        return;
    // Only a request: this returns without waiting for the worker to stop.
    State->CancelRequested = true;
    AppendLog(*State, "Cancel requested.");
}
