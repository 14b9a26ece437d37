#pragma once
// The window-state file: which application windows were open and shown (bottom to top),
// where they stood, and the keys each window adds through SerializeExtraState; beside them,
// the saved state of windows that were not open or were hidden, kept for when they open or
// show again. Written atomically on exit, read once at start.
//
//   {
//     "format": "tarvik-window-state",
//     "version": 1,
//     "windows": [
//       { "name": "About", "x1": -0.4, "y1": 0.5, "x2": 0.4, "y2": -0.3,
//         "maximized": false, "maximize_target": 0,
//         "windowed": [-0.4, 0.5, 0.4, -0.3],      (only when the window has windowed bounds)
//         "extra": { ... } }                       (only when the window wrote keys)
//     ],
//     "closed": [ ... ]                            (entries of the same form; only when any)
//   }
//
// Rectangles are NDC, left, top, right, bottom. The file is outside data: anything that is
// not such a document is refused as a whole, an entry that cannot be used is left out with
// its reason, and no value is trusted beyond being a finite number.
//
// Sections, in order: [Text form], [File], [Between a window and its entry]

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/json_box.h"

class GLWindow;

struct SavedWindow
{
    // The window registry's name.
    std::string Name;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    bool bMaximized = false;
    // GLWindow::MaximizeTarget: 0 view screen, 1 whole drawable.
    int MaximizeTarget = 0;
    bool bHasWindowedBounds = false;
    double WindowedX1 = 0.0, WindowedY1 = 0.0, WindowedX2 = 0.0, WindowedY2 = 0.0;
    // The window's own keys; null when it wrote none.
    tarvik_io::JsonBox Extra;
    // False: the window was not open, or was hidden; its entry only keeps its state (the
    // "closed" list).
    bool bOpen = true;
};

inline constexpr const char* kWindowStateFormat = "tarvik-window-state";
inline constexpr int kWindowStateVersion = 1;

// ----
// [Text form]
// ----
// False with the reason when Text is not a window-state document (not JSON, another format
// or version, no "windows" array). Usable entries go to Out in file order; each entry left
// out adds "entry N: reason" to Skipped (when given). The "closed" list's usable entries go
// to Closed (when given) with bOpen false; "closed entry N: reason" for those left out.
bool ParseWindowState(std::string_view Text, std::vector<SavedWindow>& Out, std::vector<std::string>* Skipped,
                      std::string* Error, std::vector<SavedWindow>* Closed = nullptr);
// Entries with bOpen go to "windows" in their order, the others to "closed".
nlohmann::json WindowStateToJson(const std::vector<SavedWindow>& Windows);

// ----
// [File]
// ----
enum class WindowStateLoadStatus
{
    Loaded,
    // No file: the first start, or a new session.
    Missing,
    // Unreadable or not a window-state document; it was moved to KeptAs.
    Damaged,
};

struct WindowStateLoadResult
{
    WindowStateLoadStatus Status = WindowStateLoadStatus::Missing;
    std::vector<SavedWindow> Windows;
    // Saved state of windows that were not open (bOpen false).
    std::vector<SavedWindow> Closed;
    std::vector<std::string> Skipped;
    // Why the file was refused.
    std::string Error;
    // Where a damaged file went: Path + ".bad", or the first free Path + ".N.bad" when an
    // earlier one is there (never replaced); empty when it could not be moved, MoveError then
    // saying why.
    std::string KeptAs;
    std::string MoveError;
};

// Reads Path; a damaged file is moved aside so that the next save cannot overwrite what a
// person may want to look at. One that cannot be moved is never written over while this
// process runs: SaveWindowStateFile then fails for Path.
WindowStateLoadResult LoadWindowStateFile(const std::string& Path);
// Through tarvik_io::WriteJsonAtomically.
bool SaveWindowStateFile(const std::string& Path, const std::vector<SavedWindow>& Windows);

// ----
// [Between a window and its entry]
// ----
SavedWindow CaptureWindowState(const GLWindow& Window, const std::string& Name);
// Geometry, then maximize (the windowed bounds become the restore rectangle and the
// maximized rectangle is recomputed for the current screens), then the extra keys when they
// form an object.
void ApplyWindowState(GLWindow& Window, const SavedWindow& Saved);
