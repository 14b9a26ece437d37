#pragma once
// DesktopSession: the application windows the desktop has open, by registry name. Opens
// them on request (top panel), at start (from --windows, else from the saved state, else a
// default window) and captures them for the window-state file on exit. One window per name:
// opening a name that is open raises and focuses that window. The saved state of a window
// that was not opened is kept as it was read: the next capture writes it back unchanged, and
// the window opens from it when it opens later, so a run that never showed a window never
// writes an empty state over the one saved. A window closed while the desktop runs leaves
// its state kept the same way: its place, maximized or not, and its own keys. A type
// registered with a fixed window id opens under it; every other window is numbered from 1
// around the reserved ids. A window hidden (a toggle key's Terminal or Debug Console) is
// captured as not open: a start leaves it hidden, and it opens from its entry, where it stood,
// when it is shown.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/window_state_file.h"

class DesktopTarvik;
class GLWindow;
class WindowRegistry;

class DesktopSession
{
public:
    // Keeps the state of each of its windows that closes while the desktop runs, as a quit
    // would save it, for when the window opens again in this run or after a restart.
    DesktopSession(DesktopTarvik& App, const WindowRegistry& Registry);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Opens Name (any case) from its kept state, else at its default place, or raises and
    // focuses it when open. Null, with a log line, for an unknown name or a window that could
    // not be made.
    GLWindow* Open(const std::string& Name);
    // The open window of that name, else null.
    GLWindow* Find(const std::string& Name) const;
    bool IsOpen(const std::string& Name) const { return Find(Name) != nullptr; }

    // Start-up. With a non-empty WindowsSpec: the windows it names, in its order, each
    // restored from its Saved entry when there is one (open or not). Otherwise every Saved
    // entry with bOpen, bottom to top. Unknown names and repeated names are skipped with a
    // log line. When nothing is open afterwards, DefaultName opens. The entries of windows
    // left closed are kept.
    void Start(const std::string& WindowsSpec, const std::vector<SavedWindow>& Saved, const std::string& DefaultName);

    // A running desktop taking a saved session back: every Saved entry's window, opened
    // when it is not, shown and given its saved place and state, bottom to top. Windows the
    // entries do not name stay as they are (closing them could lose work). The number of
    // entries restored. Entries without bOpen replace the kept state of windows that are not
    // open and open nothing.
    size_t Restore(const std::vector<SavedWindow>& Saved);

    // Every open window that came from the registry, bottom to top (a hidden one with bOpen
    // false), then the kept entries of the windows that are not open (bOpen false).
    std::vector<SavedWindow> Capture() const;
    // Writes Capture() to StateFile: the application's project saver, so that what windows
    // keep in their own keys (the Commander's directories) survives a crash, not only an exit.
    // False with a sentence in Reason when the file cannot be written.
    bool SaveTo(const std::string& StateFile, std::string* Reason) const;
    // Registry name of a window id; empty when the session did not open it or it is gone.
    std::string NameOf(std::uint64_t WindowId) const;

private:
    // Creates Name's window (no raise or placement); null when unknown or failed.
    GLWindow* Create(const std::string& RegisteredName);
    // The type's fixed id, else the next id that is neither reserved nor taken.
    std::uint64_t TakeWindowId(const std::string& RegisteredName);
    // A new window's default rectangle: centred, cascading by the number already open.
    void PlaceNew(GLWindow& Window) const;
    // Drops names of windows that were closed.
    void Prune() const;
    // Keeps Entry for its window (by registry name), replacing an older one; false for an
    // unknown name.
    bool Keep(const SavedWindow& Entry);
    // Takes the kept entry of a registered name out; false when there is none.
    bool TakeKept(const std::string& RegisteredName, SavedWindow& Out);
    // A window of the session closing: its state is kept as a capture would write it.
    void KeepLeaving(const GLWindow& Window);
    // The session's DesktopTarvik::OnWindowLeaving; a session that goes removes only its own.
    struct LeavingHook
    {
        DesktopSession* Session = nullptr;
        void operator()(const GLWindow& Window) const { Session->KeepLeaving(Window); }
    };

    DesktopTarvik& App;
    const WindowRegistry& Registry;
    mutable std::map<std::uint64_t, std::string> Names;
    // Saved state of windows not open, by registry name, in the order first kept.
    std::vector<std::pair<std::string, SavedWindow>> Kept;
    std::uint64_t NextWindowId = 1;
};
