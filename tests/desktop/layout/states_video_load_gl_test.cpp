// A load the Video window cannot open, as a user meets it: an audio file loaded after a video
// that plays, a second such file after that failure (a name of non-ASCII letters, "#" and
// "%"), one named by 200 characters, the same with nothing loaded before; and the Media Bin
// whose Load of the audio file followed the video's. Each also maximized, and those with a
// 200-character name at the narrowest width the window allows, where the name loses its
// middle so that the reason shows. Besides the audit, each state checks that the window says
// the reason where the user looks.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../video/media_bin_env.h"
#include "../../video/video_files.h"
#include "../drawn_text.h"
#include "ui/glutf8.h"
#include "video/glmediabinpanel.h"
#include "video/glvideowindow.h"
#include "video/media_bin_window.h"
#include "window_states.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::WindowProbe;

constexpr const char* kReason = "it holds no video stream.";

// A 200-character file name, words of 16 letters.
std::string LongAudioName()
{
    std::string Name = "Interview take";
    while (Name.size() < 196)
        Name += Name.size() % 17 == 16 ? " " : "x";
    return Name + ".wav";
}

// 200 characters of words with non-ASCII letters, "#" and "%".
std::string LongMixedAudioName()
{
    std::string Name = "Kör Übung Nº1 #2";
    while (GLUtf8::DisplayWidth(Name) < 196)
        Name += " für Zoë #7 mit 100% Lautstärke";
    return Name.substr(0, std::size_t(GLUtf8::PrefixEnd(Name, 196))) + ".wav";
}

// A video that plays and an audio file of Name, in the probe's home.
std::string PlayableClip(WindowProbe& Probe)
{
    const std::string Path = Probe.Home() + "/clip.mp4";
    if (!fs::exists(Path)) {
        EXPECT_TRUE(video_test::MakeQuadrants(Path, 4.0, true));
    }
    return Path;
}
std::string AudioFile(WindowProbe& Probe, const std::string& Name)
{
    const std::string Path = Probe.Home() + "/" + Name;
    if (!fs::exists(Path)) {
        EXPECT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", Path}));
    }
    return Path;
}

// The reason, and the sentence's end, drawn in the window.
void ExpectSaid(WindowProbe& Probe, GLWindow& Window, const std::string& Ending)
{
    Probe.Settle(200);
    const std::string Drawn = desktop_test::DrawnTextIn(Probe.Draw(), Probe.WindowRect(Window));
    EXPECT_NE(Drawn.find(kReason), std::string::npos) << Drawn;
    EXPECT_NE(Drawn.find(Ending), std::string::npos) << Drawn;
}

using layout_test::AddStateAndMaximized;

// The window as narrow as it allows, its left edge and height kept.
void Narrowest(GLWindow& Window)
{
    Window.SetGeometry(Window.X1, Window.Y1, Window.X1 + Window.GetMinWidthNDC(), Window.Y2);
}

// The Video window: Files loaded in turn, the first after Loaded (none when empty).
void LoadInTurn(WindowProbe& Probe, GLWindow& Window, bool bLoaded, const std::vector<std::string>& Names)
{
    auto& Video = dynamic_cast<GLVideoWindow&>(Window);
    if (bLoaded) {
        ASSERT_TRUE(Video.LoadVideoFile(PlayableClip(Probe), false));
    }
    for (const std::string& Name : Names)
        EXPECT_FALSE(Video.LoadVideoFile(AudioFile(Probe, Name), false));
}

const bool kAfterLoaded =
    AddStateAndMaximized("Video", "load-failed-after-loaded", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, true, {"tone.wav"});
        EXPECT_EQ(Window.sTitleBarText, "Video Analysis: clip.mp4");
        ExpectSaid(Probe, Window, "Still showing clip.mp4.");
    });

const bool kAfterFailed =
    AddStateAndMaximized("Video", "load-failed-twice", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, true, {"tone.wav", "Kör Übung Nº1 #2 100% fertig.wav"});
        ExpectSaid(Probe, Window, "Übung Nº1 #2 100% fertig.wav\": it holds no video stream. Still showing clip.mp4.");
    });

const bool kLongName =
    AddStateAndMaximized("Video", "load-failed-long-name", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, true, {LongAudioName()});
        ExpectSaid(Probe, Window, "Still showing clip.mp4.");
    });

// As narrow as the window goes: the names lose their middle, the reason stays.
const bool kLongNameNarrowest =
    layout_test::AddState("Video", "load-failed-long-name-narrowest", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, true, {LongMixedAudioName()});
        Narrowest(Window);
        ExpectSaid(Probe, Window, kReason);
    });

const bool kNothingLoadedNarrowest =
    layout_test::AddState("Video", "load-failed-nothing-loaded-narrowest", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, false, {LongAudioName()});
        Narrowest(Window);
        ExpectSaid(Probe, Window, "in the Media Bin.");
    });

const bool kNothingLoaded =
    AddStateAndMaximized("Video", "load-failed-nothing-loaded", [](WindowProbe& Probe, GLWindow& Window) {
        LoadInTurn(Probe, Window, false, {"tone.wav", "Kör Übung Nº1 #2 100% fertig.wav"});
        ExpectSaid(Probe, Window, "fertig.wav\": it holds no video stream.");
    });

// The bin lists the video and the audio file; Load on the video, then on the audio file.
void BinLoadsVideoThenAudio(WindowProbe& Probe, GLWindow& Window, const std::string& AudioName)
{
    GLMediaBinPanel* Bin = dynamic_cast<MediaBinWindow&>(Window).GetPanel();
    ASSERT_NE(Bin, nullptr);
    ASSERT_NE(Probe.Open(GLVideoWindow::kRegistryName), nullptr);
    Bin->ApplyProjectState({{"assets", {PlayableClip(Probe), AudioFile(Probe, AudioName)}}, {"selected_row", 0}});
    GLMediaBinPanelTestAccess::Load(*Bin);
    ASSERT_EQ(Bin->GetStatusText(), "Loaded clip.mp4 into the main video window.");
    GLMediaBinPanelTestAccess::Table(*Bin)->SelectRow(1);
    GLMediaBinPanelTestAccess::Table(*Bin)->SignalRowSelected.emit(1);
    GLMediaBinPanelTestAccess::Load(*Bin);
    EXPECT_EQ(Bin->GetStatusText(),
              "Failed to load selected media asset. Cannot play \"" + AudioName + "\": " + kReason);
    // The bin alone is judged here: the Video window's own states judge its text.
    if (GLWindow* Video = Probe.Desktop().GetWindow(GLVideoWindow::kMainWindowId))
        Video->bVisible = false;
    Probe.Desktop().ActivateWindow(Window.WindowID, true, true, true);
}

const bool kBinFailed =
    AddStateAndMaximized("Media Bin", "load-failed-after-loaded", [](WindowProbe& Probe, GLWindow& Window) {
        BinLoadsVideoThenAudio(Probe, Window, "tone.wav");
        ExpectSaid(Probe, Window, "Cannot play \"tone.wav\": it holds no video stream.");
    });

const bool kBinLongName =
    AddStateAndMaximized("Media Bin", "load-failed-long-name", [](WindowProbe& Probe, GLWindow& Window) {
        BinLoadsVideoThenAudio(Probe, Window, LongAudioName());
        ExpectSaid(Probe, Window, ".wav\": it holds no video stream.");
    });

// The bin as narrow as it allows, its status on at most four lines: the audio file's name
// loses its middle and the reason is drawn whole; no line of the status is left out.
const bool kBinLongNameNarrowest =
    layout_test::AddState("Media Bin", "load-failed-long-name-narrowest", [](WindowProbe& Probe, GLWindow& Window) {
        BinLoadsVideoThenAudio(Probe, Window, LongMixedAudioName());
        Narrowest(Window);
        ExpectSaid(Probe, Window, "\": it holds no video stream.");
        GLLabel* Status = GLMediaBinPanelTestAccess::Status(*dynamic_cast<MediaBinWindow&>(Window).GetPanel());
        ASSERT_NE(Status, nullptr);
        EXPECT_LE(Status->MaxVisibleLines, 4);
        EXPECT_EQ(Status->sText.rfind("Failed to load selected media asset. Cannot play \"Kör", 0), 0u)
            << Status->sText;
    });

} // namespace
