#pragma once
// Named input actions. Windows never test raw keys for their shortcuts: they ask whether an
// action such as CameraForward is held, or was pressed or released this frame. This module
// holds the catalogue of the 78 actions with their default bindings, the binding profile in
// force (kept in keybindings.json), the per-frame action state fed by keyboard and mouse
// events, and the editing operations of the key-binding editor.
//
// One Manager exists per process (GetManager); the free functions below forward to it.
// Main thread only; nothing here takes a lock or throws.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"

struct KeyRouteContext;

namespace Input {

inline constexpr std::int32_t kSchema = 1; // version of keybindings.json

// Source of a binding; the meaning of Binding::Code depends on it.
enum class Device : std::int32_t
{
    Keyboard = 0,      // SDL3 keycode
    MouseButton = 1,   // SDL button number - 1: 0 left, 1 middle, 2 right, 3 and 4 the extras
    MouseWheel = 2,    // +1 wheel up, -1 wheel down
    GamepadButton = 3, // button index
    GamepadAxis = 4,   // axis index
};

// Modifiers of a binding. They always match exactly: a binding without modifiers does not
// fire while one is held, and Ctrl does not fire for Ctrl+Shift.
struct ModifierKeys
{
    bool Ctrl = false;
    bool Shift = false;
    bool Alt = false;
    bool Super = false; // the logo key

    bool Matches(bool inCtrl, bool inShift, bool inAlt, bool inSuper) const;
    // "Ctrl+", "Shift+", "Alt+", "Super+" in this order; empty without modifiers.
    std::string ToString() const;
    bool operator==(const ModifierKeys&) const = default;
};

// One trigger of an action. The default binding {Keyboard, 0} is the empty slot.
struct Binding
{
    Device BindingDevice = Device::Keyboard;
    std::int32_t Code = 0;
    ModifierKeys Mods;

    // Code is not 0; always for a mouse button (0 is the left one).
    bool IsValid() const;
    bool operator==(const Binding&) const = default;
};

struct Action
{
    std::string ID;       // stable; used in code and in the file
    std::string Name;     // display name
    std::string Category; // display group
    std::vector<Binding> DefaultBindings;
};

struct BindingProfile
{
    std::int32_t Schema = kSchema;
    std::string Name = "Default";
    // An action without an entry has no bindings until defaults are filled in; an empty
    // list means the user unbound it.
    std::map<std::string, std::vector<Binding>> BindingsByAction;
};

class Manager
{
public:
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // ---- Catalogue and profile -----------------------------------------------------------
    const std::vector<Action>& GetActions() const { return Actions; }
    const BindingProfile& GetProfile() const { return Profile; }
    // Changes made through this send no notification.
    BindingProfile& EditProfile() { return Profile; }
    const Action* FindAction(const std::string& actionID) const; // ids compare byte for byte
    bool IsActionKnown(const std::string& actionID) const;
    // Null when the profile has no entry; an existing empty list is returned as itself.
    const std::vector<Binding>* GetBindings(const std::string& actionID) const;
    std::vector<Binding> GetDefaultBindings(const std::string& actionID) const;
    void SetBindingsChangedCallback(std::function<void()> callback);

    // ---- Text form -----------------------------------------------------------------------
    // "Ctrl+Shift+A", "Shift+Mouse1", "WheelDown", "GamepadAxis2"; empty for an invalid binding.
    static std::string BindingToString(const Binding& binding);
    // Reads the text form (modifier words in any case); false when no key part resolves.
    static bool BindingFromString(const std::string& text, Binding& outBinding);
    static std::string DeviceToString(Device device);
    static bool DeviceFromString(const std::string& text, Device& outDevice);

    // ---- The key-binding file --------------------------------------------------------------
    // Builds the catalogue and loads configPath. A missing file gets the defaults written; a
    // file that exists but cannot be used is first moved aside to "<configPath>.bad" (the
    // first free "<configPath>.N.bad" when an earlier one is there); one that cannot be moved
    // is never written over (Save fails) until the next Init. Always true.
    bool Init(const std::string& configPath);
    // Re-reads the file. False (profile unchanged) when it cannot be opened, is not JSON or
    // holds a value of the wrong type.
    bool Load();
    bool Save() const;
    bool ExportToFile(const std::string& path) const;
    // Loads another file; the key-binding file's path stays. False leaves everything as it was.
    bool ImportFromFile(const std::string& path);

    // ---- Events and action state -----------------------------------------------------------
    void HandleKeyboardEvent(const sdl_compat::SDL_KeyboardEvent& event);
    void HandleMouseEvent(const sdl_compat::SDL_Event& event);
    // Once per frame before the frame's events: clears the pressed and released sets and
    // releases wheel actions, so that every notch is a new press.
    void BeginFrame();
    bool IsHeld(const std::string& actionID) const;
    bool WasPressed(const std::string& actionID) const;
    bool WasReleased(const std::string& actionID) const;
    // Whether the key event matches one of the action's keyboard bindings; changes nothing.
    bool Matches(const std::string& actionID, const KeyRouteContext& ctx) const;
    // Ends every held action; catalogue, profile, path and callback stay.
    void Shutdown();

    // ---- Binding editing (every change notifies unless noted) -------------------------------
    // Stores newBinding in slot, growing the list with empty slots; false for an unknown
    // action or an invalid binding.
    bool SetBinding(const std::string& actionID, std::size_t slot, const Binding& newBinding);
    // Removes the slot (later ones move up); nothing and no notification past the end.
    void ClearBinding(const std::string& actionID, std::size_t slot);
    // Other registered actions bound to candidate, in registration order. No notification.
    std::vector<std::string> FindConflicts(const std::string& actionID, const Binding& candidate) const;
    // Removes candidate from every other profile entry; returns those entries' ids (byte
    // order) and notifies once when any was changed.
    std::vector<std::string> RemoveBindingFromOtherActions(const std::string& actionID, const Binding& candidate);
    void RestoreDefaults();
    void RestoreActionDefaults(const std::string& actionID); // notifies even for unknown ids
    std::string GetProfileName() const;
    void SetProfileName(const std::string& name); // empty gives "Default"; no notification
    // A copy named newName (or "<name> Copy"); neither stored nor saved.
    BindingProfile DuplicateCurrentProfile(const std::string& newName) const;

private:
    Manager() = default;
    friend Manager& GetManager();

    // What pressed a held action: its release ends the action whatever the modifiers, and
    // even when the binding is gone by then.
    struct HoldSource
    {
        Device BindingDevice = Device::Keyboard;
        std::int32_t Code = 0;
    };

    void RegisterDefaultActions();
    void EnsureDefaultsForMissingActions();
    void NotifyBindingsChanged() const;
    void ApplyBindingEvent(const Binding& eventBinding, bool pressed);
    void ReleaseHeld(const std::string& actionID);
    bool LoadFrom(const std::string& path);

    std::string ConfigPath;
    // The file could not be used nor moved aside: this run never writes over it.
    bool bFileHeld = false;
    std::vector<Action> Actions;
    BindingProfile Profile;
    std::set<std::string> HeldActions;
    std::set<std::string> PressedActions;
    std::set<std::string> ReleasedActions;
    std::map<std::string, HoldSource> HeldBy; // one entry per id in HeldActions
    std::function<void()> BindingsChangedCallback;
};

// The process-wide manager.
Manager& GetManager();

// ----
// [Free functions on GetManager()]
// ----
bool Init(const std::string& configPath);
bool LoadBindings();
bool SaveBindings();
void RestoreDefaults();
void HandleKeyboardEvent(const sdl_compat::SDL_KeyboardEvent& event);
void HandleMouseEvent(const sdl_compat::SDL_Event& event);
void BeginFrame();
bool IsActionHeld(const std::string& actionID);
bool IsActionPressed(const std::string& actionID);  // same as WasActionPressed
bool WasActionPressed(const std::string& actionID);
bool IsActionReleased(const std::string& actionID); // same as WasActionReleased
bool WasActionReleased(const std::string& actionID);
bool Matches(const std::string& actionID, const KeyRouteContext& ctx);
void Shutdown();

} // namespace Input
