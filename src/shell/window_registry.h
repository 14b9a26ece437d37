#pragma once
// WindowRegistry: the application window types the desktop can open, each under a stable
// name. The top panel lists the names, --windows picks from them and the window-state file
// stores them, so a name must not change once released. Names are matched without regard to
// ASCII case; the registered spelling is the one shown and saved.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tarvik.h"

class GLWindow;

class WindowRegistry
{
public:
    // Builds the window in App under WindowId (normally through Tarvik::EmplaceWindow, which
    // also runs its Init) and returns it; null when it could not be made.
    using Factory = std::function<GLWindow*(Tarvik& App, std::uint64_t WindowId)>;

    // False, changing nothing, when Name is empty, already taken in any case, or Make is
    // empty, or when FixedWindowId (0: none) is already another type's. A type with a fixed
    // id always opens under it, where other parts of the desktop look it up; no other window
    // is given that id.
    bool Register(const std::string& Name, Factory Make, std::uint64_t FixedWindowId = 0);
    template <typename T>
    bool Register(const std::string& Name, std::uint64_t FixedWindowId = 0)
    {
        return Register(
            Name, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* { return App.EmplaceWindow<T>(WindowId); },
            FixedWindowId);
    }

    // In registration order.
    const std::vector<std::string>& Names() const { return Ordered; }
    // The registered spelling of Name; empty when unknown.
    std::string Find(const std::string& Name) const;
    // Null for an unknown name.
    GLWindow* Create(const std::string& Name, Tarvik& App, std::uint64_t WindowId) const;
    // The fixed id of Name's type; 0 for none or an unknown name.
    std::uint64_t FixedWindowId(const std::string& Name) const;
    // Some registered type's fixed id.
    bool IsReservedWindowId(std::uint64_t WindowId) const;

private:
    std::vector<std::string> Ordered;
    std::vector<Factory> Factories;
    std::vector<std::uint64_t> FixedIds;
};

// The names of a --windows value: separated by commas, white space around each trimmed
// (names may hold spaces), empty items dropped, in the order given.
std::vector<std::string> SplitWindowList(const std::string& Spec);
