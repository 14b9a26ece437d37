// Input actions: the catalogue of actions with their default bindings, the text form of a
// binding, the keybindings.json file, the per-frame state fed by keyboard and mouse events,
// the editing operations of the key-binding editor and the free functions on the
// process-wide manager.
//
// Sections, in order: [Catalogue helpers], [Text form helpers], [File helpers],
// [Events helpers], [Catalogue], [Text form], [File], [Events], [Editing], [Forwarders]
#include "services/input_actions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"
#include "services/keyboard_internal.h"

namespace Input {
namespace {

using namespace sdl_compat;
using Json = nlohmann::json;

// ----
// [Catalogue helpers]
// ----

constexpr ModifierKeys kNoMods{};
// The modifier sets used by the default bindings. Flags left out are false, and false means "must
// not be held", not "does not matter": see ModifierKeys::Matches.
constexpr ModifierKeys kCtrl{.Ctrl = true};
constexpr ModifierKeys kShift{.Shift = true};
constexpr ModifierKeys kAlt{.Alt = true};
constexpr ModifierKeys kSuper{.Super = true};
constexpr ModifierKeys kCtrlShift{.Ctrl = true, .Shift = true};
constexpr ModifierKeys kCtrlAlt{.Ctrl = true, .Alt = true};
constexpr ModifierKeys kShiftAlt{.Shift = true, .Alt = true};

// The cast to a signed 32-bit code is the same one HandleKeyboardEvent and Matches apply to SDL's
// key, so a default and an incoming key compare equal.
Binding Key(SDL_Keycode Code, ModifierKeys Mods = kNoMods)
{
    return {Device::Keyboard, static_cast<std::int32_t>(Code), Mods};
}

// Button is SDL's number minus 1: 0 left, 1 middle, 2 right.
Binding Button(std::int32_t Button, ModifierKeys Mods = kNoMods)
{
    return {Device::MouseButton, Button, Mods};
}

// Direction is +1 for up and -1 for down, the only two codes HandleMouseEvent produces for the
// wheel.
Binding Wheel(std::int32_t Direction)
{
    return {Device::MouseWheel, Direction, kNoMods};
}

// Each row starts with the ID, which is also the action's key in keybindings.json. After an ID is
// renamed, the entry under the old name in a user's file is unknown and skipped, and the action
// returns to its defaults. An empty list means the action starts unbound. Several actions may
// share a binding: plain A is both CameraLeft and Attack, and Shift with the left button serves
// PanCamera, AddSelection and BoxSelect; one event then presses them all.
std::vector<Action> BuildCatalogue()
{
    return {
        {"CameraForward", "Camera Forward", "Camera", {Key(SDLK_W), Key(SDLK_UP)}},
        {"CameraBackward", "Camera Backward", "Camera", {Key(SDLK_S), Key(SDLK_DOWN)}},
        {"CameraLeft", "Camera Left", "Camera", {Key(SDLK_A), Key(SDLK_LEFT)}},
        {"CameraRight", "Camera Right", "Camera", {Key(SDLK_D), Key(SDLK_RIGHT)}},
        {"CameraUp", "Camera Up", "Camera", {Key(SDLK_PAGEUP)}},
        {"CameraDown", "Camera Down", "Camera", {Key(SDLK_PAGEDOWN)}},
        {"RotateCamera", "Rotate Camera", "Camera", {Button(2)}},
        {"OrbitCamera", "Orbit Camera", "Camera", {Button(1)}},
        {"PanCamera", "Pan Camera", "Camera", {Button(0, kShift)}},
        {"ZoomCameraIn", "Zoom Camera In", "Camera", {Wheel(+1)}},
        {"ZoomCameraOut", "Zoom Camera Out", "Camera", {Wheel(-1)}},

        {"Select", "Select", "Selection", {Button(0)}},
        {"AddSelection", "Add Selection", "Selection", {Button(0, kShift)}},
        {"RemoveSelection", "Remove Selection", "Selection", {Button(0, kCtrl)}},
        {"BoxSelect", "Box Select", "Selection", {Button(0, kShift)}},

        {"Attack", "Attack", "Orders", {Key(SDLK_A)}},
        {"Move", "Move", "Orders", {Key(SDLK_M)}},
        {"Patrol", "Patrol", "Orders", {Key(SDLK_P)}},
        {"Guard", "Guard", "Orders", {Key(SDLK_G)}},
        {"Stop", "Stop", "Orders", {Key(SDLK_S)}},
        {"HoldPosition", "Hold Position", "Orders", {Key(SDLK_H)}},

        {"TakeScreenshot", "Take Screenshot", "Interface", {Key(SDLK_PRINTSCREEN), Key(SDLK_F12, kAlt)}},
        {"QuitApplication", "Quit Application", "Interface", {Key(SDLK_F10, kSuper)}},
        {"ToggleHelp", "Toggle Help", "Interface", {Key(SDLK_F1)}},
        {"SaveWindowState", "Save Window State", "Interface", {Key(SDLK_F2, kAlt)}},
        {"LoadWindowState", "Load Window State", "Interface", {Key(SDLK_F3, kAlt)}},
        {"ResetGlobalPan", "Reset Global Pan", "Interface", {Key(SDLK_0, kCtrl)}},
        {"CycleFocusForward", "Cycle Focus Forward", "Interface", {Key(SDLK_TAB, kCtrl)}},
        {"CycleFocusReverse", "Cycle Focus Reverse", "Interface", {Key(SDLK_TAB, kCtrlShift)}},
        {"ToggleKeybindEditor", "Toggle Keybind Editor", "Interface", {}},

        {"ToggleDropDownTerminal", "Toggle Drop-down Terminal", "Desktop", {Key(SDLK_GRAVE, kCtrl)}},
        {"ToggleDeveloperConsole", "Toggle Developer Console", "Desktop", {Key(SDLK_GRAVE, kAlt)}},
        {"ToggleStartMenu", "Start Menu", "Desktop", {Key(SDLK_SPACE, kSuper)}},
        {"OpenDIVazaduvud", "DIVazaduvud", "Desktop", {Key(SDLK_E, kSuper)}},
        {"WindowSwitcher", "Window Switcher", "Desktop", {Key(SDLK_TAB, kAlt), Key(SDLK_TAB, kShiftAlt)}},
        {"ToggleDesktopStatusBar", "Toggle Desktop Status Bar", "Desktop", {Key(SDLK_GRAVE, kCtrlAlt)}},
        {"OverviewMode", "Toggle Window Overview", "Desktop", {Key(SDLK_TAB, kCtrlAlt)}},
        {"VorirIduradedMode", "Vorir Iduraded", "Desktop", {Key(SDLK_A, kCtrlShift)}},
        {"RivurozarivuMode", "Rederuvadiza Mode", "Desktop", {Key(SDLK_S, kCtrlShift)}},
        {"RozuvaZurivMode", "Zadedi Rodov", "Desktop", {Key(SDLK_R, kCtrlShift)}},
        {"LockScreen", "Lock Screen / Screensaver", "Desktop", {Key(SDLK_L, kSuper)}},
        {"VolumeUp", "Volume Up", "Desktop", {Key(SDLK_VOLUMEUP)}},
        {"VolumeDown", "Volume Down", "Desktop", {Key(SDLK_VOLUMEDOWN)}},
        {"VolumeMute", "Mute", "Desktop", {Key(SDLK_MUTE)}},
        // The media play key, not SDLK_MEDIA_PLAY_PAUSE.
        {"MediaPlayPause", "Play / Pause", "Desktop", {Key(SDLK_MEDIA_PLAY)}},
        {"MediaStop", "Stop Track", "Desktop", {Key(SDLK_MEDIA_STOP)}},
        {"MediaNext", "Next Track", "Desktop", {Key(SDLK_MEDIA_NEXT_TRACK)}},
        {"MediaPrevious", "Previous Track", "Desktop", {Key(SDLK_MEDIA_PREVIOUS_TRACK)}},
        {"MediaRewind", "Rewind", "Desktop", {Key(SDLK_MEDIA_REWIND)}},
        {"MediaFastForward", "Fast Forward", "Desktop", {Key(SDLK_MEDIA_FAST_FORWARD)}},

        {"ToggleWireframe", "Toggle Wireframe", "Debug", {}},
        {"ToggleDebugDraw", "Toggle Debug Draw Overlay", "Debug", {Key(SDLK_F4)}},
        {"ToggleProfiler", "Toggle Profiler", "Debug", {}},
        {"ToggleConsole", "Toggle Console", "Debug", {}},
        {"ToggleDebugDrawPanel", "Toggle DebugDraw Panel", "Debug", {Key(SDLK_0, kAlt)}},
        {"ToggleRendererActive", "Toggle Renderer Active", "Debug", {Key(SDLK_R, kAlt)}},
        {"ToggleKeyboardInfo", "Toggle Keyboard Info", "Debug", {Key(SDLK_K, kAlt)}},
        {"ToggleMouseInfo", "Toggle Mouse Info", "Debug", {Key(SDLK_M, kAlt)}},
        {"ToggleJoystickInfo", "Toggle Joystick Info", "Debug", {Key(SDLK_J, kAlt)}},
        {"ToggleBlend", "Toggle Blend", "Debug", {Key(SDLK_B, kAlt)}},
        {"ToggleDepthTest", "Toggle Depth Test", "Debug", {Key(SDLK_D, kAlt)}},
        {"ToggleDebugDrawGeneral", "DebugDraw General", "Debug", {Key(SDLK_1, kAlt)}},
        {"ToggleDebugDrawGameplay", "DebugDraw Gameplay", "Debug", {Key(SDLK_2, kAlt)}},
        {"ToggleDebugDrawRendering", "DebugDraw Rendering", "Debug", {Key(SDLK_3, kAlt)}},
        {"ToggleDebugDrawAI", "DebugDraw AI", "Debug", {Key(SDLK_4, kAlt)}},
        {"ToggleDebugDrawPathfinding", "DebugDraw Pathfinding", "Debug", {Key(SDLK_5, kAlt)}},
        {"ToggleDebugDrawSelection", "DebugDraw Selection", "Debug", {Key(SDLK_6, kAlt)}},
        {"ToggleDebugDrawTerrain", "DebugDraw Terrain", "Debug", {Key(SDLK_7, kAlt)}},
        {"ToggleDebugDrawNetworking", "DebugDraw Networking", "Debug", {Key(SDLK_8, kAlt)}},
        {"ToggleDebugDrawAircraft", "DebugDraw Aircraft", "Debug", {Key(SDLK_9, kAlt)}},

        {"Pause", "Pause", "Gameplay", {Key(SDLK_SPACE)}},
        {"IncreaseGameSpeed", "Increase Game Speed", "Gameplay", {Key(SDLK_EQUALS, kAlt), Key(SDLK_PLUS, kAlt)}},
        {"DecreaseGameSpeed", "Decrease Game Speed", "Gameplay", {Key(SDLK_MINUS, kAlt)}},
        {"IncreaseCaptureRate", "Increase Capture FPS", "Gameplay", {Key(SDLK_PERIOD, kAlt), Key(SDLK_PAGEUP, kAlt)}},
        {"DecreaseCaptureRate", "Decrease Capture FPS", "Gameplay", {Key(SDLK_COMMA, kAlt), Key(SDLK_PAGEDOWN, kAlt)}},
        {"IncreasePerfUpdateModulo", "Increase Perf Update Modulo", "Gameplay", {Key(SDLK_END, kAlt)}},
        {"DecreasePerfUpdateModulo", "Decrease Perf Update Modulo", "Gameplay", {Key(SDLK_HOME, kAlt)}},

        {"ToggleMiniViewport", "Toggle Mini Viewport", "Misc", {Key(SDLK_F, kCtrl)}},
    };
}

// ----
// [Text form helpers]
// ----

std::string Lower(std::string Text)
{
    // Only ASCII letters change, independent of the locale; bytes of UTF-8 sequences pass through
    // untouched.
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string Trim(const std::string& Text)
{
    constexpr const char* kBlanks = " \t\r\n";
    const auto First = Text.find_first_not_of(kBlanks);
    // Empty or all-blank text has to leave here, since First would be npos and no start for
    // substr.
    if (First == std::string::npos)
        return {};
    // The count includes both ends: for " Ctrl " First is 1 and the last non-blank is at 4, so 4 -
    // 1 + 1 = 4 characters are kept.
    return Text.substr(First, Text.find_last_not_of(kBlanks) - First + 1);
}

// One table serves both directions, DeviceToString when a file is written and DeviceFromString
// when it is read. The names are part of the file format: entries that carry a name no longer
// listed here are skipped on load.
struct DeviceName
{
    Device Value;
    const char* Name;
};
constexpr DeviceName kDeviceNames[] = {
    {Device::Keyboard, "keyboard"},          {Device::MouseButton, "mouse_button"},
    {Device::MouseWheel, "mouse_wheel"},     {Device::GamepadButton, "gamepad_button"},
    {Device::GamepadAxis, "gamepad_axis"},
};

// strtol-style decimal (leading blanks and sign allowed, no digits reads 0), clamped to 32 bits.
std::int64_t ReadClampedDecimal(const std::string& Text)
{
    // strtoll itself stops at the ends of long long on overflow, so the clamp below sees a defined
    // value however many digits there are.
    const long long Value = std::strtoll(Text.c_str(), nullptr, 10);
    return std::clamp<long long>(Value, INT32_MIN, INT32_MAX);
}

// ----
// [File helpers]
// ----

// Integers of the file that must fit a 32-bit field.
bool ReadInt32(const Json& Value, std::int32_t& Out)
{
    // True for signed and unsigned integers; a number written with a fraction, such as 4.0, is
    // refused.
    if (!Value.is_number_integer())
        return false;
    // The library stores a non-negative literal as unsigned. It is checked in that form, because a
    // value above the signed 64-bit range would turn negative if it were fetched as int64_t:
    // 4294967295 is refused here, while -1 takes the signed path below.
    if (Value.is_number_unsigned()) {
        const auto Unsigned = Value.get<std::uint64_t>();
        if (Unsigned > static_cast<std::uint64_t>(INT32_MAX))
            return false;
        Out = static_cast<std::int32_t>(Unsigned);
        return true;
    }
    const auto Signed = Value.get<std::int64_t>();
    if (Signed < INT32_MIN || Signed > INT32_MAX)
        return false;
    Out = static_cast<std::int32_t>(Signed);
    return true;
}

// An absent flag is fine and leaves Out as it was; false is returned only when the member exists
// and is not a boolean.
bool ReadFlag(const Json& Entry, const char* Key, bool& Out)
{
    const auto It = Entry.find(Key);
    if (It == Entry.end())
        return true;
    if (!It->is_boolean())
        return false;
    Out = It->get<bool>();
    return true;
}

// Keeps two kinds of bad entry apart: one that merely cannot be used costs only itself, while a
// malformed one makes ReadProfile give up the whole file.
enum class EntryRead
{
    Use,    // a valid binding
    Skip,   // unknown device or not a valid binding: left out
    Reject, // a member of the wrong JSON type: the whole file is refused
};

EntryRead ReadEntryObject(const Json& Entry, Binding& Out)
{
    // Reset first, since absent members keep these values: no modifiers, and a code of 0 that
    // IsValid then judges.
    Out = {};
    std::string DeviceText = "keyboard";
    if (const auto It = Entry.find("device"); It != Entry.end()) {
        if (!It->is_string())
            return EntryRead::Reject;
        DeviceText = It->get<std::string>();
    }
    // A missing code is not an error by itself. An entry with only "device": "mouse_button" keeps
    // code 0 and is the left button, whereas a keyboard entry without a code is skipped as
    // invalid.
    if (const auto It = Entry.find("code"); It != Entry.end() && !ReadInt32(*It, Out.Code))
        return EntryRead::Reject;
    if (!ReadFlag(Entry, "ctrl", Out.Mods.Ctrl) || !ReadFlag(Entry, "shift", Out.Mods.Shift) ||
        !ReadFlag(Entry, "alt", Out.Mods.Alt) || !ReadFlag(Entry, "super", Out.Mods.Super))
        return EntryRead::Reject;
    // Looked at after the type checks, so a member of the wrong type refuses the file even in an
    // entry whose device is unknown.
    if (!Manager::DeviceFromString(DeviceText, Out.BindingDevice))
        return EntryRead::Skip;
    return Out.IsValid() ? EntryRead::Use : EntryRead::Skip;
}

// Builds a profile from the file's JSON apart from the one in force. False when the file
// cannot be used at all (see the header); skipped members and entries are no failure.
bool ReadProfile(const Json& Root, const Manager& Owner, BindingProfile& Out)
{
    if (!Root.is_object())
        return false;
    // Everything is gathered in a local profile and handed to Out only at the end, so a refusal
    // halfway leaves Out unchanged.
    BindingProfile Profile;
    if (const auto It = Root.find("schema"); It != Root.end()) {
        if (!It->is_number_integer())
            return false;
        // Stored only, never compared; a value past 32 bits is kept at the nearest end.
        Profile.Schema = It->is_number_unsigned()
                             ? static_cast<std::int32_t>(std::min<std::uint64_t>(It->get<std::uint64_t>(), INT32_MAX))
                             : static_cast<std::int32_t>(std::clamp<std::int64_t>(It->get<std::int64_t>(), INT32_MIN, INT32_MAX));
    }
    if (const auto It = Root.find("profile"); It != Root.end()) {
        if (!It->is_string())
            return false;
        Profile.Name = It->get<std::string>();
    }
    // An "actions" member that is missing or no object is passed over; the caller then fills in
    // defaults for every action.
    if (const auto Actions = Root.find("actions"); Actions != Root.end() && Actions->is_object()) {
        for (const auto& [Id, Entries] : Actions->items()) {
            // Needs the catalogue to be registered already: with an empty one every ID is unknown
            // and all the bindings of the file would be dropped.
            if (!Owner.IsActionKnown(Id) || !Entries.is_array())
                continue;
            std::vector<Binding> List;
            for (const Json& Element : Entries) {
                Binding Parsed;
                // Two spellings are accepted, a text such as "Ctrl+S" or an object as ExportToFile
                // writes it. Text that does not parse is left out without refusing the file, and
                // so are elements of other types.
                if (Element.is_string()) {
                    if (Manager::BindingFromString(Element.get<std::string>(), Parsed))
                        List.push_back(Parsed);
                } else if (Element.is_object()) {
                    const EntryRead Result = ReadEntryObject(Element, Parsed);
                    if (Result == EntryRead::Reject)
                        return false;
                    if (Result == EntryRead::Use)
                        List.push_back(Parsed);
                }
            }
            // Stored even when the list is empty. An action the file lists with no usable binding
            // therefore stays unbound and does not get its defaults back.
            Profile.BindingsByAction[Id] = std::move(List);
        }
    }
    Out = std::move(Profile);
    return true;
}

// Before the defaults are written over a key-binding file that exists but could not be
// used, it is moved to "<path>.bad" (the first free "<path>.N.bad" when an earlier one is
// there) so the user's bindings survive. False when it exists and could not be moved: then
// it must not be overwritten.
bool MoveAsideUnusableFile(const std::string& Path)
{
    std::error_code Error;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file and is moved aside, not written over.
    const auto Status = std::filesystem::symlink_status(Path, Error);
    if (Error || Status.type() == std::filesystem::file_type::not_found)
        return true;
    std::string Reason;
    const std::string BadPath = tarvik_io::MoveFileAside(Path, Reason);
    if (BadPath.empty()) {
        std::fprintf(stderr, "input: cannot use %s and cannot move it aside (%s); it stays, the default bindings are used\n",
                     Path.c_str(), Reason.c_str());
        return false;
    }
    std::fprintf(stderr, "input: cannot use %s; moved it to %s and wrote the default bindings\n", Path.c_str(),
                 BadPath.c_str());
    return true;
}

// ----
// [Events helpers]
// ----

// Caps Lock, Num Lock and the other SDL modifier bits do not count.
ModifierKeys FlagsFromMod(SDL_Keymod Mod)
{
    // Each of SDL's combined masks holds the left and the right key, so either side sets the flag.
    return {.Ctrl = (Mod & SDL_KMOD_CTRL) != 0,
            .Shift = (Mod & SDL_KMOD_SHIFT) != 0,
            .Alt = (Mod & SDL_KMOD_ALT) != 0,
            .Super = (Mod & SDL_KMOD_GUI) != 0};
}

bool ListHolds(const std::vector<Binding>& List, const Binding& Wanted)
{
    // Invalid entries are passed over, because SetBinding may leave empty slots in a list.
    return std::any_of(List.begin(), List.end(),
                       [&](const Binding& Bound) { return Bound.IsValid() && Bound == Wanted; });
}

} // namespace

// ----
// [Catalogue]
// ----
// The 78 actions and their default bindings; lookups.

bool ModifierKeys::Matches(bool inCtrl, bool inShift, bool inAlt, bool inSuper) const
{
    // All four must agree exactly: a binding on Ctrl alone does not match while Ctrl and Shift are
    // held. This is what lets Ctrl+Tab and Ctrl+Shift+Tab be two different actions.
    return Ctrl == inCtrl && Shift == inShift && Alt == inAlt && Super == inSuper;
}

// The order is fixed, and each word carries its '+', so BindingToString can append the key name
// directly: Ctrl and Shift give "Ctrl+Shift+", and no modifiers give an empty string.
std::string ModifierKeys::ToString() const
{
    std::string Text;
    if (Ctrl)
        Text += "Ctrl+";
    if (Shift)
        Text += "Shift+";
    if (Alt)
        Text += "Alt+";
    if (Super)
        Text += "Super+";
    return Text;
}

bool Binding::IsValid() const
{
    // Code 0 is the left button for a mouse binding, so it cannot mean "empty" there; for the
    // other devices it does.
    return BindingDevice == Device::MouseButton || Code != 0;
}

Manager& GetManager()
{
    // Built on the first call, so code that runs during static initialization in another source
    // file also gets a constructed manager.
    static Manager Instance;
    return Instance;
}

namespace {
// Makes the one manager exist before main, whatever calls GetManager first.
[[maybe_unused]] Manager& gManager = GetManager();
} // namespace

void Manager::RegisterDefaultActions()
{
    // Replaces the whole vector, so pointers obtained from FindAction before this call must not be
    // used after it.
    Actions = BuildCatalogue();
}

void Manager::EnsureDefaultsForMissingActions()
{
    // try_emplace leaves an existing entry alone, even one with an empty list. An action the user
    // has unbound thus stays unbound, and only actions absent from the profile receive their
    // defaults.
    for (const Action& Each : Actions)
        Profile.BindingsByAction.try_emplace(Each.ID, Each.DefaultBindings);
}

const Action* Manager::FindAction(const std::string& actionID) const
{
    const auto It = std::find_if(Actions.begin(), Actions.end(), [&](const Action& Each) { return Each.ID == actionID; });
    return It == Actions.end() ? nullptr : &*It;
}

bool Manager::IsActionKnown(const std::string& actionID) const
{
    return FindAction(actionID) != nullptr;
}

// Null when the profile has no entry for the ID, an empty list when the action is known but
// unbound. The pointer leads into the profile: do not keep it across a load, a restore or an edit.
const std::vector<Binding>* Manager::GetBindings(const std::string& actionID) const
{
    const auto It = Profile.BindingsByAction.find(actionID);
    return It == Profile.BindingsByAction.end() ? nullptr : &It->second;
}

std::vector<Binding> Manager::GetDefaultBindings(const std::string& actionID) const
{
    const Action* Found = FindAction(actionID);
    return Found ? Found->DefaultBindings : std::vector<Binding>{};
}

void Manager::SetBindingsChangedCallback(std::function<void()> callback)
{
    BindingsChangedCallback = std::move(callback);
}

void Manager::NotifyBindingsChanged() const
{
    // Runs on the caller's stack, before the change that triggered it returns. Save reports here
    // too, so a callback that calls Save would recurse without end.
    if (BindingsChangedCallback)
        BindingsChangedCallback();
}

// ----
// [Text form]
// ----
// BindingToString / BindingFromString and the device names.

std::string Manager::BindingToString(const Binding& binding)
{
    if (!binding.IsValid())
        return {};
    std::string Text = binding.Mods.ToString();
    switch (binding.BindingDevice) {
    case Device::Keyboard: {
        const std::string Name = SDL_GetKeyName(static_cast<SDL_Keycode>(binding.Code));
        // SDL gives an empty name for a code it cannot name; "Unknown" keeps the text from ending
        // in a bare '+'.
        Text += Name.empty() ? "Unknown" : Name;
        break;
    }
    case Device::MouseButton:
        // Shown with SDL's numbering, so code 0 becomes "Mouse1". The sum is done in 64 bits
        // because a code read from a file may be INT32_MAX.
        Text += "Mouse" + std::to_string(static_cast<std::int64_t>(binding.Code) + 1);
        break;
    case Device::MouseWheel:
        Text += binding.Code > 0 ? "WheelUp" : "WheelDown";
        break;
    case Device::GamepadButton:
        Text += "GamepadButton" + std::to_string(binding.Code);
        break;
    case Device::GamepadAxis:
        Text += "GamepadAxis" + std::to_string(binding.Code);
        break;
    }
    return Text;
}

bool Manager::BindingFromString(const std::string& text, Binding& outBinding)
{
    // Modifiers are set while the text is being read, so after a false return outBinding may be
    // half filled; the caller must ignore it then.
    outBinding = {};
    // Pieces as successive getline reads up to '+' give them: "+W" starts with an empty
    // piece, a single trailing '+' adds none.
    std::istringstream Stream(text);
    std::string Piece;
    std::string KeyPart;
    bool HaveKeyPart = false;
    while (std::getline(Stream, Piece, '+')) {
        // Blanks around each piece are dropped, so "Ctrl + S" reads like "Ctrl+S".
        Piece = Trim(Piece);
        const std::string Word = Lower(Piece);
        if (Word == "ctrl" || Word == "control")
            outBinding.Mods.Ctrl = true;
        else if (Word == "shift")
            outBinding.Mods.Shift = true;
        else if (Word == "alt")
            outBinding.Mods.Alt = true;
        else if (Word == "super" || Word == "gui" || Word == "meta" || Word == "win")
            outBinding.Mods.Super = true;
        else {
            // The last piece that is no modifier wins: "A+B" binds B. KeyPart keeps its original
            // case because SDL receives it as the name, while the comparisons use a lowered copy.
            KeyPart = Piece;
            HaveKeyPart = true;
        }
    }
    // Refuses empty text, modifiers alone such as "Ctrl+Shift", and text whose last key piece is
    // empty.
    if (!HaveKeyPart || KeyPart.empty())
        return false;

    const std::string Word = Lower(KeyPart);
    if (Word == "wheelup" || Word == "wheeldown") {
        outBinding.BindingDevice = Device::MouseWheel;
        outBinding.Code = Word == "wheelup" ? 1 : -1;
        return true;
    }
    // The length check requires something after "mouse". For "Ctrl+Mouse3" the digits give 3,
    // minus 1 is code 2, the right button.
    if (Word.size() > 5 && Word.compare(0, 5, "mouse") == 0) {
        // Clamped before the subtraction so that a huge number cannot overflow.
        const std::int64_t Number = ReadClampedDecimal(KeyPart.substr(5)) - 1;
        outBinding.BindingDevice = Device::MouseButton;
        // "Mouse0" gives -1 and is raised to 0; button codes never go negative.
        outBinding.Code = static_cast<std::int32_t>(std::max<std::int64_t>(Number, 0));
        return true;
    }
    // Whatever is neither wheel nor mouse button goes to SDL as a key name; a name it does not
    // know gives 0, and the text is refused.
    outBinding.Code = static_cast<std::int32_t>(SDL_GetKeyFromName(KeyPart));
    return outBinding.Code != 0;
}

std::string Manager::DeviceToString(Device device)
{
    for (const DeviceName& Each : kDeviceNames)
        if (Each.Value == device)
            return Each.Name;
    // Reached only for a value that is not in the table. It is the same name ReadEntryObject
    // assumes when "device" is absent.
    return "keyboard";
}

// Ignores case, and leaves outDevice untouched when the name is unknown.
bool Manager::DeviceFromString(const std::string& text, Device& outDevice)
{
    const std::string Word = Lower(text);
    for (const DeviceName& Each : kDeviceNames) {
        if (Word == Each.Name) {
            outDevice = Each.Value;
            return true;
        }
    }
    return false;
}

// ----
// [File]
// ----
// keybindings.json: Init, Load, Save, export and import.

bool Manager::Init(const std::string& configPath)
{
    ConfigPath = configPath;
    // The catalogue has to stand before Load, which skips action IDs it does not know. The profile
    // is then reset and filled with defaults, so complete bindings are in force even when the load
    // fails.
    RegisterDefaultActions();
    Profile = BindingProfile{};
    EnsureDefaultsForMissingActions();
    bFileHeld = false;
    // Load also fails when there is no file yet. MoveAsideUnusableFile returns true in that case,
    // and Save creates the file with the defaults.
    if (!Load()) {
        if (MoveAsideUnusableFile(ConfigPath))
            Save(); // a failed write leaves the defaults in force all the same
        else
            bFileHeld = true;
    }
    // True whatever became of the file, so the result does not tell whether the user's bindings
    // were loaded.
    return true;
}

bool Manager::Load()
{
    return LoadFrom(ConfigPath);
}

// All or nothing: a file that cannot be opened, parsed or accepted leaves the current bindings as
// they are, and no callback runs.
bool Manager::LoadFrom(const std::string& path)
{
    std::ifstream Stream(path, std::ios::binary);
    if (!Stream)
        return false;
    Json Root;
    try {
        // The stream reader stops after the first complete value; what follows is not read.
        Stream >> Root;
    } catch (const Json::exception&) {
        return false;
    }
    BindingProfile Loaded;
    if (!ReadProfile(Root, *this, Loaded))
        return false;
    Profile = std::move(Loaded);
    // The file may lack actions, for instance ones added to the catalogue after it was written;
    // they get their defaults here, before the callback can look at the profile.
    EnsureDefaultsForMissingActions();
    NotifyBindingsChanged();
    return true;
}

bool Manager::Save() const
{
    // While bFileHeld is set, the path still holds a user file that could be neither read nor
    // moved, so nothing is written there. ExportToFile to another path is unaffected.
    if (bFileHeld || !ExportToFile(ConfigPath))
        return false;
    NotifyBindingsChanged();
    return true;
}

bool Manager::ExportToFile(const std::string& path) const
{
    Json Root = Json::object();
    // Writes the schema of this code, not the number that came with a loaded file.
    Root["schema"] = kSchema;
    Root["profile"] = Profile.Name;
    Json ActionsJson = Json::object();
    // Walks the catalogue, not the profile, so every action appears in the file. One without
    // bindings is written as an empty array, which is what keeps it unbound at the next load.
    for (const Action& Each : Actions) {
        Json Entries = Json::array();
        if (const std::vector<Binding>* List = GetBindings(Each.ID)) {
            for (const Binding& Bound : *List) {
                // Empty slots are left out, so a gap made by SetBinding closes after a save and
                // load, and later bindings move to lower slots.
                if (!Bound.IsValid())
                    continue;
                // "display" is only for people reading the file; ReadEntryObject works from the
                // device, the code and the four flags.
                Entries.push_back({{"device", DeviceToString(Bound.BindingDevice)},
                                   {"code", Bound.Code},
                                   {"display", BindingToString(Bound)},
                                   {"ctrl", Bound.Mods.Ctrl},
                                   {"shift", Bound.Mods.Shift},
                                   {"alt", Bound.Mods.Alt},
                                   {"super", Bound.Mods.Super}});
            }
        }
        ActionsJson[Each.ID] = std::move(Entries);
    }
    Root["actions"] = std::move(ActionsJson);
    return tarvik_io::WriteJsonAtomically(path, Root);
}

// Puts the imported bindings in force but leaves ConfigPath alone. They reach the configuration
// file only with a later Save.
bool Manager::ImportFromFile(const std::string& path)
{
    return LoadFrom(path);
}

// ----
// [Events]
// ----
// Keyboard and mouse events, the held / pressed / released sets, Matches.

void Manager::HandleKeyboardEvent(const SDL_KeyboardEvent& event)
{
    if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP)
        return;
    // A repeat is applied like any key down; the action is held already, so it is no press.
    ApplyBindingEvent({Device::Keyboard, static_cast<std::int32_t>(event.key), FlagsFromMod(event.mod)},
                      event.type == SDL_EVENT_KEY_DOWN);
}

void Manager::HandleMouseEvent(const sdl_compat::SDL_Event& event)
{
    // Mouse events carry no modifiers of their own.
    const ModifierKeys Mods = FlagsFromMod(SDL_GetModState());
    switch (event.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        // SDL counts buttons from 1; those up to 5 become codes 0 to 4, the rest are ignored.
        if (event.button.button == 0 || event.button.button > 5)
            return;
        // The release passes through the same call, even though the modifiers held now may differ
        // from those at the press; ApplyBindingEvent copes with that.
        ApplyBindingEvent({Device::MouseButton, event.button.button - 1, Mods},
                          event.type == SDL_EVENT_MOUSE_BUTTON_DOWN);
        return;
    case SDL_EVENT_MOUSE_WHEEL:
        // Only the vertical amount counts; 0 (and NaN) is no notch.
        if (event.wheel.y > 0)
            ApplyBindingEvent({Device::MouseWheel, 1, Mods}, true);
        else if (event.wheel.y < 0)
            ApplyBindingEvent({Device::MouseWheel, -1, Mods}, true);
        return;
    default:
        return;
    }
}

void Manager::ApplyBindingEvent(const Binding& eventBinding, bool pressed)
{
    // Every action is checked, with no stop at the first hit, because one binding may belong to
    // several.
    for (const Action& Each : Actions) {
        const std::vector<Binding>* List = GetBindings(Each.ID);
        const bool Bound = List && ListHolds(*List, eventBinding);
        if (pressed) {
            // insert reports whether the action was new to the held set. Key repeats, a second key
            // bound to the same action and further wheel notches in one frame find it there, so
            // they cause no second press and do not replace the recorded source.
            if (Bound && HeldActions.insert(Each.ID).second) {
                PressedActions.insert(Each.ID);
                HeldBy[Each.ID] = {eventBinding.BindingDevice, eventBinding.Code};
            }
            continue;
        }
        // The key or button that pressed the action releases it, whatever modifiers the
        // release carries and whether or not the binding still exists; otherwise a held
        // action would stay held for good.
        const auto Source = HeldBy.find(Each.ID);
        // Compares the device and code only. Example: Ctrl+Tab presses CycleFocusForward, Ctrl is
        // let go first, and Tab comes up without modifiers; the binding no longer matches, but the
        // source does, and the action is released.
        const bool FromSource = Source != HeldBy.end() && Source->second.BindingDevice == eventBinding.BindingDevice &&
                                Source->second.Code == eventBinding.Code;
        if (Bound || FromSource)
            ReleaseHeld(Each.ID);
    }
}

void Manager::ReleaseHeld(const std::string& actionID)
{
    HeldBy.erase(actionID);
    // Reports a release only if the action was really held, so a stray key-up leaves no trace in
    // ReleasedActions.
    if (HeldActions.erase(actionID))
        ReleasedActions.insert(actionID);
}

// Must run once a frame before that frame's events are handed in: it wipes the pressed and
// released marks, which would be lost unread if it came after them. Held actions carry over.
void Manager::BeginFrame()
{
    PressedActions.clear();
    ReleasedActions.clear();
    // The wheel sends no release: a wheel action ends with the frame after its notch.
    std::vector<std::string> WheelHeld;
    // The IDs are copied first because ReleaseHeld erases from HeldBy, which must not happen while
    // the loop walks it; its argument must not refer to a key it erases either.
    for (const auto& [Id, Source] : HeldBy)
        if (Source.BindingDevice == Device::MouseWheel)
            WheelHeld.push_back(Id);
    // Done after the clearing above, so the release stays visible throughout the new frame. A
    // notch in frame 5 gives pressed and held in frame 5, and released but no longer held in frame
    // 6.
    for (const std::string& Id : WheelHeld)
        ReleaseHeld(Id);
}

bool Manager::IsHeld(const std::string& actionID) const
{
    return HeldActions.count(actionID) != 0;
}

// True from the event that started the hold until the next BeginFrame, even if the key has come up
// again in between. A quick tap within one frame therefore shows as both pressed and released.
bool Manager::WasPressed(const std::string& actionID) const
{
    return PressedActions.count(actionID) != 0;
}

bool Manager::WasReleased(const std::string& actionID) const
{
    return ReleasedActions.count(actionID) != 0;
}

// Tests one key event against the action's current bindings without using the held, pressed or
// released sets, so it works independently of BeginFrame. Mouse and wheel bindings cannot match
// here, and the modifiers have to agree exactly.
bool Manager::Matches(const std::string& actionID, const KeyRouteContext& ctx) const
{
    const std::vector<Binding>* List = GetBindings(actionID);
    if (!List)
        return false;
    const auto Code = static_cast<std::int32_t>(ctx.key);
    return std::any_of(List->begin(), List->end(), [&](const Binding& Bound) {
        return Bound.IsValid() && Bound.BindingDevice == Device::Keyboard && Bound.Code == Code &&
               Bound.Mods.Matches(ctx.ctrl, ctx.shift, ctx.alt, ctx.super);
    });
}

// Forgets the input state without reporting releases. The catalogue, the profile and the callback
// remain, and nothing is saved.
void Manager::Shutdown()
{
    HeldActions.clear();
    PressedActions.clear();
    ReleasedActions.clear();
    HeldBy.clear();
}

// ----
// [Editing]
// ----
// Binding slots, conflicts, defaults, profile name.

bool Manager::SetBinding(const std::string& actionID, std::size_t slot, const Binding& newBinding)
{
    // An invalid binding is refused here; removing one is the job of ClearBinding.
    if (!IsActionKnown(actionID) || !newBinding.IsValid())
        return false;
    std::vector<Binding>& List = Profile.BindingsByAction[actionID];
    // Setting slot 2 of a list with one binding makes it three long, with slot 1 left empty.
    // Lookups and the file skip such an empty slot.
    if (slot >= List.size())
        List.resize(slot + 1); // the added slots are empty bindings
    List[slot] = newBinding;
    NotifyBindingsChanged();
    return true;
}

void Manager::ClearBinding(const std::string& actionID, std::size_t slot)
{
    const auto It = Profile.BindingsByAction.find(actionID);
    if (It == Profile.BindingsByAction.end() || slot >= It->second.size())
        return;
    // The later bindings move down by one, so slot numbers a caller remembered from before the
    // call are out of date.
    It->second.erase(It->second.begin() + static_cast<std::ptrdiff_t>(slot));
    NotifyBindingsChanged();
}

std::vector<std::string> Manager::FindConflicts(const std::string& actionID, const Binding& candidate) const
{
    std::vector<std::string> Result;
    // Without this check an empty candidate would equal the empty slots of other actions and
    // report conflicts that do not exist.
    if (!candidate.IsValid())
        return Result;
    // The result follows the order of the catalogue. The action being edited is left out, so its
    // own binding is no conflict.
    for (const Action& Each : Actions) {
        if (Each.ID == actionID)
            continue;
        const std::vector<Binding>* List = GetBindings(Each.ID);
        if (List && std::find(List->begin(), List->end(), candidate) != List->end())
            Result.push_back(Each.ID);
    }
    return Result;
}

std::vector<std::string> Manager::RemoveBindingFromOtherActions(const std::string& actionID, const Binding& candidate)
{
    std::vector<std::string> Result;
    // Also protects empty slots: an empty candidate would otherwise erase them and shift the
    // bindings behind them.
    if (!candidate.IsValid())
        return Result;
    for (auto& [Id, List] : Profile.BindingsByAction) {
        if (Id == actionID)
            continue;
        // Removes every equal entry of the list, and names the action once even if it held the
        // binding twice.
        if (std::erase(List, candidate) > 0)
            Result.push_back(Id);
    }
    // One notification after all lists are done, and none when nothing was removed.
    if (!Result.empty())
        NotifyBindingsChanged();
    return Result;
}

void Manager::RestoreDefaults()
{
    // The clearing is needed because EnsureDefaultsForMissingActions fills in only what is absent.
    // The profile's name stays, and the file changes only with a later Save.
    Profile.BindingsByAction.clear();
    EnsureDefaultsForMissingActions();
    NotifyBindingsChanged();
}

void Manager::RestoreActionDefaults(const std::string& actionID)
{
    if (const Action* Found = FindAction(actionID))
        Profile.BindingsByAction[actionID] = Found->DefaultBindings;
    NotifyBindingsChanged();
}

std::string Manager::GetProfileName() const
{
    return Profile.Name;
}

void Manager::SetProfileName(const std::string& name)
{
    // An empty name becomes "Default". Neither the callback nor the file is involved.
    Profile.Name = name.empty() ? "Default" : name;
}

BindingProfile Manager::DuplicateCurrentProfile(const std::string& newName) const
{
    // A separate copy for the caller; the profile in force is unchanged. With an empty newName,
    // "Default" yields "Default Copy".
    BindingProfile Copy = Profile;
    Copy.Name = newName.empty() ? Profile.Name + " Copy" : newName;
    return Copy;
}

// ----
// [Forwarders]
// ----
// The free functions on the process-wide manager.

bool Init(const std::string& configPath) { return GetManager().Init(configPath); }
// Needs an earlier Init, which supplies both the path and the catalogue.
bool LoadBindings() { return GetManager().Load(); }
bool SaveBindings() { return GetManager().Save(); }
void RestoreDefaults() { GetManager().RestoreDefaults(); }
void HandleKeyboardEvent(const SDL_KeyboardEvent& event) { GetManager().HandleKeyboardEvent(event); }
void HandleMouseEvent(const sdl_compat::SDL_Event& event) { GetManager().HandleMouseEvent(event); }
void BeginFrame() { GetManager().BeginFrame(); }
bool IsActionHeld(const std::string& actionID) { return GetManager().IsHeld(actionID); }
// This and WasActionPressed give the same answer, as do IsActionReleased and WasActionReleased;
// the answers hold until the next BeginFrame.
bool IsActionPressed(const std::string& actionID) { return GetManager().WasPressed(actionID); }
bool WasActionPressed(const std::string& actionID) { return GetManager().WasPressed(actionID); }
bool IsActionReleased(const std::string& actionID) { return GetManager().WasReleased(actionID); }
bool WasActionReleased(const std::string& actionID) { return GetManager().WasReleased(actionID); }
bool Matches(const std::string& actionID, const KeyRouteContext& ctx) { return GetManager().Matches(actionID, ctx); }
void Shutdown() { GetManager().Shutdown(); }

} // namespace Input
