#pragma once
// The application windows tarvik_desktop opens, registered under their stable names. The
// program and the layout tests register the same list, so a new window is audited as soon as
// it can be opened.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DesktopMediaService;
class GLWindow;
class DesktopSession;
class WindowRegistry;

// What the desktop hands the windows that play or pass on files.
struct DesktopWindowHosts
{
    // The desktop's one deck back end; null lets the deck make its own.
    DesktopMediaService* DeckMedia = nullptr;
    // The deck's "Edit" of an audio file: path, waveform peaks, duration in seconds.
    std::function<void(const std::string&, const std::vector<float>&, double)> EditAudioFile;
    // Opens a registered window by name, or raises and focuses it when open (the session's
    // Open); the Media Bin opens the video window with it.
    std::function<GLWindow*(const std::string&)> OpenWindow;
};

// CloseWindow destroys the window of an id (the terminal asks for it once its shell ends).
void RegisterDesktopWindows(WindowRegistry& Registry, std::function<void(std::uint64_t)> CloseWindow,
                            DesktopWindowHosts Hosts = {});

// The deck's hand-off to the wave editor: opens (or raises) the session's "Wave Editor"
// window and opens the file there as the active tab.
void OpenAudioFileInWaveEditor(DesktopSession& Session, const std::string& Path, const std::vector<float>& Peaks,
                               double DurationSec);
