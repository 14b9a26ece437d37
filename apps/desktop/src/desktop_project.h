#pragma once
// The project the desktop keeps between runs: "desktop-project.json" in the runtime folder,
// one object holding, under each window's registry name, the project state of the windows
// that keep one (Video Tiling's arrangement, the Clip List's clips, the Media Bin's assets).
// It is one file for every window set and window session, so closing a window or starting
// another set loses none of it. The running app's save writes it, and so does each change of
// the clips or the bin; the registry hands a window its part when it opens.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ClipListWindow;
class MediaBinWindow;
class Tarvik;
struct SavedWindow;

std::string DesktopProjectFilePath();
// The file's object; an empty object when the file is missing. A file that does not hold a
// JSON object is moved aside to "<file>.bad" with one log line, so the next save starts anew
// without losing it.
nlohmann::json LoadDesktopProject();
// Writes the project state of App's open windows over their entries in the file (entries of
// windows not open stay). False with a sentence in Reason when the file cannot be written.
bool SaveDesktopProject(const Tarvik& App, std::string* Reason);
// Writes State as Name's entry, the others as they are; false with a sentence in Reason when
// the file cannot be written.
bool SaveDesktopProjectEntry(const std::string& Name, const nlohmann::json& State, std::string* Reason);

// Older runs kept the clips and the bin only in those windows' saved state. A list found
// there (non-empty, in the first entry of the window's name) is copied into the project
// where the project holds no entry of that window yet; an entry the project has wins. The
// file is written only when something was copied; false with a sentence in Reason when it
// could not be.
bool AdoptWindowStateLists(const std::vector<SavedWindow>& Saved, std::string* Reason);

// The window's part of the project applied as it opens, and each later change of its list
// written back into the file.
void KeepInDesktopProject(ClipListWindow& Window);
void KeepInDesktopProject(MediaBinWindow& Window);
