// DIDuro filled as a user fills it: three playlists of 200 tracks with long artists and titles,
// the music browser in a folder of 300 files, radio mode with 40 stations and a long
// now-playing title, the equaliser set, and the stale-entries report; the playlists also
// maximized.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "window_states.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::WindowProbe;

DIDuroPanel* DeckOf(GLWindow& Window)
{
    auto* Deck = dynamic_cast<DIDuroWindow&>(Window).Panel();
    EXPECT_NE(Deck, nullptr);
    return Deck;
}

std::string DeckLong(const char* Stem, int Index)
{
    return std::string(Stem) + " " + std::to_string(Index + 1) + " (extended night mix, remastered edition)";
}

void FillDeckPlaylists(WindowProbe& Probe, DIDuroPanel& Deck)
{
    const std::string Folder = Probe.Home() + "/Music";
    fs::create_directories(Folder);
    Deck.PlaylistManager.Playlists.clear();
    for (const char* Name : {"Late night listening with the windows open", "Dub", "Reggae classics"}) {
        DIDuroPlaylist List{Name, {}, 3};
        for (int I = 0; I < 200; ++I) {
            DIDuroTrackEntry Track;
            Track.Artist = DeckLong("The Orchestra of the Harbour Lights", I);
            Track.Title = DeckLong("A very long title that keeps on going", I);
            Track.Filename = Track.Artist + " - " + Track.Title + ".flac";
            Track.FullPath = Folder + "/" + Track.Filename;
            Track.DurationText = "12:34";
            Track.FileSize = 48000000 + 1000 * I;
            Track.bHasFileSize = true;
            List.Tracks.push_back(std::move(Track));
        }
        Deck.PlaylistManager.Playlists.push_back(std::move(List));
    }
    Deck.PlaylistManager.ActiveIndex = 0;
    Deck.RefreshTabs();
    Deck.RefreshPlaylistRows(false);
}

const bool kDeckPlaylists = layout_test::AddState("DIDuro", "three-playlists", [](WindowProbe& Probe, GLWindow& Window) {
    if (DIDuroPanel* Deck = DeckOf(Window))
        FillDeckPlaylists(Probe, *Deck);
});

const bool kDeckPlaylistsMax =
    layout_test::AddState("DIDuro", "three-playlists-maximized", [](WindowProbe& Probe, GLWindow& Window) {
        if (DIDuroPanel* Deck = DeckOf(Window))
            FillDeckPlaylists(Probe, *Deck);
        Window.SetMaximized(true, GLWindow::MaximizeViewScreen, false);
    });

const bool kDeckBrowser = layout_test::AddState("DIDuro", "browser-300-files", [](WindowProbe& Probe, GLWindow& Window) {
    DIDuroPanel* Deck = DeckOf(Window);
    if (!Deck)
        return;
    const fs::path Folder = Probe.Home() + "/Music/A folder with a rather long name for all the albums";
    fs::create_directories(Folder);
    for (int I = 0; I < 300; ++I)
        std::ofstream(Folder / (DeckLong("Track of the long playing record", I) + ".mp3")) << "x";
    Deck->NavigateBrowserTo(Folder);
});

const bool kDeckRadio = layout_test::AddState("DIDuro", "radio-40-stations", [](WindowProbe& Probe, GLWindow& Window) {
    (void)Probe;
    DIDuroPanel* Deck = DeckOf(Window);
    if (!Deck)
        return;
    Deck->RadioStore.Stations.clear();
    for (int I = 0; I < 40; ++I) {
        DIDuroRadioStation Station;
        Station.Name = DeckLong("Radio Harbour Lights, the station of the long evenings", I);
        Station.Url = "http://127.0.0.1:9/stream/" + std::to_string(I);
        Station.Genre = "Ambient, downtempo and everything in between";
        Station.Homepage = "http://127.0.0.1:9/";
        Deck->RadioStore.Stations.push_back(std::move(Station));
    }
    Deck->SetRadioMode(true);
    Deck->RefreshRadioRows();
    Deck->UpdateNowPlayingLabel("The Orchestra of the Harbour Lights - A very long title that keeps on going and "
                                "going (extended night mix, remastered edition)");
});

const bool kDeckEqualiser = layout_test::AddState("DIDuro", "equaliser", [](WindowProbe& Probe, GLWindow& Window) {
    (void)Probe;
    DIDuroPanel* Deck = DeckOf(Window);
    if (!Deck || !Deck->pEqualizerPanel)
        return;
    std::array<double, DIDuroEqualizerPanel::BandCount> Gains{};
    for (std::size_t I = 0; I < Gains.size(); ++I)
        Gains[I] = (I % 2 ? -11.5 : 12.0);
    Deck->pEqualizerPanel->SetAllBandGains(Gains, true);
});

const bool kDeckStale = layout_test::AddState("DIDuro", "stale-report", [](WindowProbe& Probe, GLWindow& Window) {
    DIDuroPanel* Deck = DeckOf(Window);
    if (!Deck)
        return;
    std::vector<DIDuroPanel::StaleRemovalReportEntry> Entries;
    for (int I = 0; I < 30; ++I)
        Entries.push_back({"Late night listening with the windows open",
                           Probe.Home() + "/Music/Gone/" + DeckLong("A track that is no longer there", I) + ".flac"});
    Deck->ShowStaleRemovalReport(Entries);
});

} // namespace
