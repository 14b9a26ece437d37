// DIDuro filled as a user fills it: three playlists of 200 tracks with long artists and titles,
// 500 tracks with long names outside ASCII, the music browser in a folder of 300 files, radio
// mode with 40 stations and a long now-playing title, the equaliser set, and the
// stale-entries report; each also maximized. The radio page's field names and the equaliser's
// band labels show whole at the smallest and the largest screen, windowed and maximized.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "ui/glwindow.h"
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

// A track in the sandbox's Music folder (which is made).
DIDuroTrackEntry DeckTrack(WindowProbe& Probe, const std::string& Artist, const std::string& Title,
                           const char* Duration, std::uint64_t Size)
{
    const std::string Folder = Probe.Home() + "/Music";
    fs::create_directories(Folder);
    DIDuroTrackEntry Track;
    Track.Artist = Artist;
    Track.Title = Title;
    Track.Filename = Track.Artist + " - " + Track.Title + ".flac";
    Track.FullPath = Folder + "/" + Track.Filename;
    Track.DurationText = Duration;
    Track.FileSize = Size;
    Track.bHasFileSize = true;
    return Track;
}

// The deck's playlists replaced by Lists, the first one shown.
void SetDeckPlaylists(DIDuroPanel& Deck, std::vector<DIDuroPlaylist> Lists)
{
    Deck.PlaylistManager.Playlists = std::move(Lists);
    Deck.PlaylistManager.ActiveIndex = 0;
    Deck.RefreshTabs();
    Deck.RefreshPlaylistRows(false);
}

void FillDeckPlaylists(WindowProbe& Probe, DIDuroPanel& Deck)
{
    std::vector<DIDuroPlaylist> Lists;
    for (const char* Name : {"Late night listening with the windows open", "Dub", "Reggae classics"}) {
        DIDuroPlaylist List{Name, {}, 3};
        for (int I = 0; I < 200; ++I)
            List.Tracks.push_back(DeckTrack(Probe, DeckLong("The Orchestra of the Harbour Lights", I),
                                            DeckLong("A very long title that keeps on going", I), "12:34",
                                            48000000 + 1000 * I));
        Lists.push_back(std::move(List));
    }
    SetDeckPlaylists(Deck, std::move(Lists));
}

// One playlist of 500 tracks named in several scripts, longer than any column.
void FillDeckLongNames(WindowProbe& Probe, DIDuroPanel& Deck)
{
    DIDuroPlaylist List{"Ünïcødé ✓ 日本語 のプレイリスト", {}, 0};
    for (int I = 0; I < 500; ++I)
        List.Tracks.push_back(DeckTrack(Probe, "Ünïcødé ✓ 日本語 オーケストラ " + std::to_string(I + 1),
                                        "Ça va très bien, naïve café ✓ 夜の音楽 — édition spéciale " +
                                            std::to_string(I + 1),
                                        I % 7 ? "4:05" : "1:02:03", 31000000 + 7919 * I));
    SetDeckPlaylists(Deck, {std::move(List)});
}

// A state and its maximized twin, both filled by Fill.
bool AddDeckStates(const std::string& State, void (*Fill)(WindowProbe&, DIDuroPanel&))
{
    return layout_test::AddStateAndMaximized("DIDuro", State, [Fill](WindowProbe& Probe, GLWindow& Window) {
        if (DIDuroPanel* Deck = DeckOf(Window))
            Fill(Probe, *Deck);
    });
}

// 500 tracks alike but for their middle: the same artist, a title that differs in its number
// only, the same long end. Cut each in its middle on its own, every row would read the same.
void FillDeckAlikeNames(WindowProbe& Probe, DIDuroPanel& Deck)
{
    DIDuroPlaylist List{"Alike", {}, 0};
    for (int I = 0; I < 500; ++I)
        List.Tracks.push_back(DeckTrack(Probe, "Artist of the long evening",
                                        "Track " + std::to_string(1001 + I) + " of the record kept in the artist column",
                                        "4:05", 31000000 + 7919 * I));
    SetDeckPlaylists(Deck, {std::move(List)});
}

const bool kDeckLongNames = AddDeckStates("long-names-500-tracks", FillDeckLongNames);
const bool kDeckAlikeNames = AddDeckStates("alike-names-500-tracks", FillDeckAlikeNames);
const bool kDeckPlaylists = AddDeckStates("three-playlists", FillDeckPlaylists);

const bool kDeckBrowser = AddDeckStates("browser-300-files", [](WindowProbe& Probe, DIDuroPanel& Deck) {
    const fs::path Folder = Probe.Home() + "/Music/A folder with a rather long name for all the albums";
    fs::create_directories(Folder);
    for (int I = 0; I < 300; ++I)
        std::ofstream(Folder / (DeckLong("Track of the long playing record", I) + ".mp3")) << "x";
    Deck.NavigateBrowserTo(Folder);
});

void FillDeckRadio(DIDuroPanel& Deck)
{
    Deck.RadioStore.Stations.clear();
    for (int I = 0; I < 40; ++I) {
        DIDuroRadioStation Station;
        Station.Name = DeckLong("Radio Harbour Lights, the station of the long evenings", I);
        Station.Url = "http://127.0.0.1:9/stream/" + std::to_string(I);
        Station.Genre = "Ambient, downtempo and everything in between";
        Station.Homepage = "http://127.0.0.1:9/";
        Deck.RadioStore.Stations.push_back(std::move(Station));
    }
    Deck.SetRadioMode(true);
    Deck.RefreshRadioRows();
    Deck.UpdateNowPlayingLabel("The Orchestra of the Harbour Lights - A very long title that keeps on going and "
                               "going (extended night mix, remastered edition)");
}

void FillDeckEqualiser(DIDuroPanel& Deck)
{
    if (!Deck.pEqualizerPanel)
        return;
    std::array<double, DIDuroEqualizerPanel::BandCount> Gains{};
    for (std::size_t I = 0; I < Gains.size(); ++I)
        Gains[I] = (I % 2 ? -11.5 : 12.0);
    Deck.pEqualizerPanel->SetAllBandGains(Gains, true);
    // The gain tip follows a slider the user holds; set all at once, none is held.
    Deck.HideEqualizerValueTip();
}

const bool kDeckRadio = AddDeckStates("radio-40-stations", [](WindowProbe&, DIDuroPanel& Deck) { FillDeckRadio(Deck); });
const bool kDeckEqualiser =
    AddDeckStates("equaliser", [](WindowProbe&, DIDuroPanel& Deck) { FillDeckEqualiser(Deck); });

const bool kDeckStale = AddDeckStates("stale-report", [](WindowProbe& Probe, DIDuroPanel& Deck) {
    std::vector<DIDuroPanel::StaleRemovalReportEntry> Entries;
    for (int I = 0; I < 30; ++I)
        Entries.push_back({"Late night listening with the windows open",
                           Probe.Home() + "/Music/Gone/" + DeckLong("A track that is no longer there", I) + ".flac"});
    Deck.ShowStaleRemovalReport(Entries);
});

// The radio page's field names (scrolled through) and the equaliser's gains and band labels,
// each drawn as one whole run: no caption cut or elided, none missing.
TEST(deck_captions, RadioFieldsAndEqualiserLabelsAreWhole)
{
    const std::vector<std::string> Fields = {"State",         "Station", "URL",          "Genre",
                                             "Homepage",      "Favourite", "Last played", "Now playing",
                                             "Metadata time", "Codec",   "Sample rate",  "ICY sample rate"};
    const std::vector<std::string> Bands = {"31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz",
                                            "1 kHz", "2 kHz", "4 kHz",  "8 kHz",  "16 kHz"};
    for (const auto& [W, H] : {std::pair{1280, 800}, std::pair{1920, 1080}})
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(testing::Message() << W << " x " << H << (bMaximized ? " maximized" : " windowed"));
            WindowProbe Probe(W, H);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("DIDuro");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            DIDuroPanel* Deck = DeckOf(*Window);
            ASSERT_TRUE(Deck && Deck->pBrowserList);
            FillDeckRadio(*Deck);
            FillDeckEqualiser(*Deck);
            if (bMaximized)
                layout_test::Maximize(*Window);
            std::set<std::string> Drawn;
            for (int First = 0; First < int(Deck->pBrowserList->Rows.size()); First += 2) {
                Deck->pBrowserList->ScrollIndex = First;
                Probe.Settle(100);
                for (const tarvik_test::TextRunBox& Run : Probe.Draw().Runs) {
                    Drawn.insert(Run.Text);
                    if (!tarvik_test::EndsInElisionMark(Run.Text) || Run.Text.size() <= 3)
                        continue;
                    for (const std::string& Caption : Fields)
                        EXPECT_NE(Caption.rfind(Run.Text.substr(0, Run.Text.size() - 3), 0), 0u)
                            << "\"" << Caption << "\" is drawn as \"" << Run.Text << "\"";
                }
            }
            for (const std::vector<std::string>* Captions : {&Fields, &Bands})
                for (const std::string& Caption : *Captions)
                    EXPECT_TRUE(Drawn.count(Caption)) << "\"" << Caption << "\" is not drawn whole";
            for (const char* Gain : {"+12.0 dB", "-11.5 dB"})
                EXPECT_TRUE(Drawn.count(Gain)) << Gain;
        }
}

} // namespace
