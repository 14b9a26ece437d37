#pragma once
// The project the desktop keeps between runs: "desktop-project.json" in the runtime folder,
// one object holding, under each window's registry name, the project state of the windows
// that keep one (the Video Tiling window). The running app's save writes it; the registry
// hands a window its part when it opens.
#include <string>

#include <nlohmann/json_fwd.hpp>

class Tarvik;

std::string DesktopProjectFilePath();
// The file's object; an empty object when the file is missing. A file that does not hold a
// JSON object is moved aside to "<file>.bad" with one log line, so the next save starts anew
// without losing it.
nlohmann::json LoadDesktopProject();
// Writes the project state of App's open windows over their entries in the file (entries of
// windows not open stay). False with a sentence in Reason when the file cannot be written.
bool SaveDesktopProject(const Tarvik& App, std::string* Reason);
