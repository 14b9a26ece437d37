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

    // False, changing nothing, when Name is empty, already taken in any case, or Make is empty.
    bool Register(const std::string& Name, Factory Make);
    template <typename T>
    bool Register(const std::string& Name)
    {
        return Register(Name, [](Tarvik& App, std::uint64_t WindowId) -> GLWindow* {
            return App.EmplaceWindow<T>(WindowId);
        });
    }

    // In registration order.
    const std::vector<std::string>& Names() const { return Ordered; }
    // The registered spelling of Name; empty when unknown.
    std::string Find(const std::string& Name) const;
    // Null for an unknown name.
    GLWindow* Create(const std::string& Name, Tarvik& App, std::uint64_t WindowId) const;

private:
    std::vector<std::string> Ordered;
    std::vector<Factory> Factories;
};

// The names of a --windows value: separated by commas, white space around each trimmed
// (names may hold spaces), empty items dropped, in the order given.
std::vector<std::string> SplitWindowList(const std::string& Spec);
