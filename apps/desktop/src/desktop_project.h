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
// JSON object is moved aside to "<file>.bad" (the first free "<file>.N.bad" when an earlier
// one is there) with one log line, so the next save starts anew without losing it. A file
// that exists but cannot be read, or a damaged one that cannot be moved, is never written
// over: the run then keeps the project in memory (said once in the log) until it ends.
nlohmann::json LoadDesktopProject();
// Why this run keeps the project in memory, as a sentence for a status bar; empty when the
// file is used.
std::string DesktopProjectNotice();
// What opens the file for reading, with ::open's contract (a descriptor, or -1 and errno);
// null: ::open. Tests give one that fails as a file its user may not read.
void SetDesktopProjectFileOpener(int (*Open)(const char* Path));
// A new run: a project kept in memory by the last one is forgotten and the file read again.
void StartDesktopProjectRun();
// Writes the project state of App's open windows over their entries in the file (entries of
// windows not open stay); a Clip List or Media Bin only where the project has no entry yet or
// its list changed in this run. False with a sentence in Reason when the file cannot be
// written.
bool SaveDesktopProject(const Tarvik& App, std::string* Reason);
// Writes State as Name's entry, the others as they are; false with a sentence in Reason when
// the file cannot be written. An empty list of the Clip List or the Media Bin written over a
// non-empty or emptied one carries the "emptied" mark: a person emptied it, and no older
// list fills it again.
bool SaveDesktopProjectEntry(const std::string& Name, const nlohmann::json& State, std::string* Reason);

// Older runs kept the clips and the bin only in those windows' saved state. The first entry
// of the window's name in Saved whose list is non-empty is copied into the project where the
// project lacks that list: no entry, or an empty list without the "emptied" mark (as runs
// before the mark wrote an untouched one). A non-empty or emptied list of the project wins.
// The file is written only when something was copied; false with a sentence in Reason when
// it could not be.
bool AdoptWindowStateLists(const std::vector<SavedWindow>& Saved, std::string* Reason);
// The same at start-up, from Saved (the starting set's windows, from StateFile) and then the
// other window-state files beside StateFile, newest first; those are only read, and only
// while the project lacks a list.
bool AdoptOlderWindowStateLists(const std::string& StateFile, const std::vector<SavedWindow>& Saved,
                                std::string* Reason);

// The window's part of the project applied as it opens, and each later change of its list
// written back into the file.
void KeepInDesktopProject(ClipListWindow& Window);
void KeepInDesktopProject(MediaBinWindow& Window);
