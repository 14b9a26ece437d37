// The deck's state file: its exact bytes, the first start without a file, older versions and
// changed playlist lists rewritten at once, every clamp of the loader, a damaged file kept
// aside without touching the playlists' files, bytes that are not UTF-8, the migration of the
// panel's saved widget state, and the debounced save with the project hand-over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_base.h"
#include "deck_panel_core.h"
#include "locked_folder.h"

namespace {

namespace fs = std::filesystem;
using deck_panel_test::DeckCoreTest;
using deck_panel_test::gDeckNowMs;

// Reads in binary, so that comparisons see the exact bytes. A file that is missing gives an empty
// string, not an error.
std::string StateReadFile(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Creates the folder first, since tests write files before a deck has made it. The unnamed stream
// closes at the end of the statement, so the text is complete before a deck reads it.
void StateWriteFile(const fs::path& Path, const std::string& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Records project saves and answers as scripted.
class StateRecordingApp : public AppBase
{
public:
    // Reason is handed over whatever bOk says, so a test can script a failure with a text or one
    // without.
    bool SaveProjectState(std::string* Error) override
    {
        ++Saves;
        if (Error)
            *Error = Reason;
        return bOk;
    }
    int Saves = 0;
    bool bOk = true;
    std::string Reason;
};

class state : public DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        // Project saves made by the deck now land in Recorder, where they can be counted and made
        // to fail.
        Root.pApp = &Recorder;
    }
    fs::path DeckDir() const { return fs::path(Dir / "runtime") / "diduro"; }
    fs::path StatePath() const { return DeckDir() / "diduro-state.json"; }
    fs::path ListPath(const std::string& Name) const { return DeckDir() / "playlists" / (Name + ".m3u8"); }
    // Puts a playlist file where the deck looks for its lists. Another Ext gives the older .m3u
    // name.
    void WriteList(const std::string& Name, const std::vector<std::string>& Tracks, const char* Ext = ".m3u8")
    {
        std::string Text = "#EXTM3U\n";
        for (const std::string& T : Tracks)
            Text += T + "\n";
        StateWriteFile(DeckDir() / "playlists" / (Name + Ext), Text);
    }
    void WriteState(const nlohmann::json& J) { StateWriteFile(StatePath(), J.dump()); }
    // Making the panel is what reads the state file, so a test writes its files before calling
    // this. The status slot is connected afterwards, so lines said during loading are not in
    // Status.
    DIDuroPanel& Load()
    {
        DIDuroPanel& Deck = MakePanel();
        Deck.SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        return Deck;
    }
    // The four default lists with one track each, written by the deck itself.
    bool SaveDefaultListsOneTrackEach()
    {
        DIDuroPanel& Writer = Load();
        // The track paths need not exist; each list only gets one entry of its own, such as
        // /m/House.ogg, so that an emptied or swapped list shows up later.
        for (DIDuroPlaylist& List : Writer.PlaylistManager.Playlists)
            List.Tracks = {Writer.BuildTrackEntry("/m/" + List.Name + ".ogg")};
        const bool bSaved = Writer.SaveRuntimeState(nullptr);
        // With the pending flag cleared there is no delayed save left to run while the deck goes
        // away, so the files stay as the save above left them. Tests that load several decks in
        // turn do the same.
        Panel->bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
        return bSaved;
    }
    std::vector<std::string> Names(const DIDuroPanel& Deck) const
    {
        std::vector<std::string> Out;
        for (const DIDuroPlaylist& P : Deck.PlaylistManager.Playlists)
            Out.push_back(P.Name);
        return Out;
    }
    std::vector<std::string> Status;
    StateRecordingApp Recorder;
};

} // namespace

TEST_F(state, SavedFileHasSortedKeysTwoSpaceIndentAndOneNewline)
{
    DIDuroPanel& Deck = Load();
    Deck.PlaylistManager.Playlists = {{"Solo", {}, -1}};
    Deck.PlaylistManager.ActiveIndex = 0;
    // The second favourite is unset. It must be written as an empty string so that the two places
    // keep their positions.
    Deck.FavouritePaths = {"/fav", ""};
    Deck.BrowserDirectory = "/music";
    Deck.EqualizerBandGainsDb = {1.5, 0, 0, 0, 0, 0, 0, 0, 0, -2};
    ASSERT_TRUE(Deck.SaveRuntimeState(nullptr));
    const std::string Text = StateReadFile(StatePath());
    const std::string M3u = ListPath("Solo").string();
    // The keys come in alphabetical order. The expected text stops after "0." because the column
    // fractions are not set by this test.
    const std::string Expected = "{\n"
                                 "  \"active_playlist\": 0,\n"
                                 "  \"browser_column_fractions\": [\n"
                                 "    0.";
    EXPECT_EQ(Text.substr(0, Expected.size()), Expected) << Text;
    // Each piece includes its indentation and line end, so a change of format fails here as well
    // as a change of value. The last piece ends with the closing brace, which makes
    // volume_before_mute the final key.
    for (const std::string& Line :
         {std::string("  \"current_playlist\": 0,\n"), std::string("  \"current_track\": -1,\n"),
          std::string("  \"delete_confirmation\": true,\n"), std::string("  \"equalizer_bands_db\": [\n    1.5,\n"),
          std::string("  \"favourites\": [\n    \"/fav\",\n    \"\"\n  ],\n"),
          std::string("  \"playlists\": [\n    {\n      \"m3u8\": \"" + M3u +
                      "\",\n      \"name\": \"Solo\",\n      \"selected_index\": -1\n    }\n  ],\n"),
          std::string("  \"project_state_version\": 7,\n"), std::string("  \"volume_before_mute\": 1.0\n}\n")})
        EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
    EXPECT_EQ(Text.find("current_track_path"), std::string::npos); // no valid track
    EXPECT_EQ(Text.back(), '\n');
    // Together with the line above: the file ends with one line break, not with none or two.
    EXPECT_NE(Text[Text.size() - 2], '\n');
    EXPECT_TRUE(fs::exists(ListPath("Solo")));
}

TEST_F(state, FirstStartReadsTheListsAdoptsOthersAndWritesOnlyWhenSomeWereAdded)
{
    WriteList("House", {"/m/a.ogg"});
    WriteList("Dub", {"/m/b.mp3"}, ".m3u"); // legacy name
    {
        DIDuroPanel& Deck = Load();
        // Reggae and Metal have no file and are still there, empty: the four default names always
        // stand first when no state file exists.
        EXPECT_EQ(Names(Deck), (std::vector<std::string>{"House", "Dub", "Reggae", "Metal"}));
        EXPECT_EQ(Deck.PlaylistManager.Playlists[0].Tracks.size(), 1u);
        EXPECT_EQ(Deck.PlaylistManager.Playlists[1].Tracks.size(), 1u);
        EXPECT_FALSE(fs::exists(StatePath())); // nothing adopted, nothing written
        Deck.bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
    }
    // Jazz is not one of the defaults. It is taken in after them, and that change to the set of
    // lists is what makes the deck write the state file during loading.
    WriteList("Jazz", {"/m/c.flac", "/m/d.ogg"});
    DIDuroPanel& Deck = Load();
    EXPECT_EQ(Names(Deck), (std::vector<std::string>{"House", "Dub", "Reggae", "Metal", "Jazz"}));
    EXPECT_TRUE(fs::exists(StatePath()));
}

TEST_F(state, OlderOrChangedFilesAreRewrittenAtOnce)
{
    struct Case
    {
        const char* Name;
        nlohmann::json State;
        bool bFullPath;
    };
    const nlohmann::json Four = nlohmann::json::array(
        {{{"name", "House"}}, {{"name", "Dub"}}, {{"name", "Reggae"}}, {{"name", "Metal"}}});
    nlohmann::json Five = Four;
    // An entry without a name is dropped on loading, so the lists in memory differ from those in
    // the file, which calls for a rewrite.
    Five.push_back({{"name", ""}});
    // The expected flag depends on the version: version 5 says true but loads as false, while
    // version 7 with the same key loads as true. The last case has no such key and gets false; its
    // missing fourth list, Metal, is put back.
    const Case Cases[] = {
        {"version 5", {{"project_state_version", 5}, {"playlist_full_path", true}, {"playlists", Four}}, false},
        {"empty name", {{"project_state_version", 7}, {"playlist_full_path", true}, {"playlists", Five}}, true},
        {"default deleted",
         {{"project_state_version", 7},
          {"playlists", nlohmann::json::array({{{"name", "House"}}, {{"name", "Dub"}}, {{"name", "Reggae"}}})}},
         false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteState(C.State);
        DIDuroPanel& Deck = Load();
        EXPECT_EQ(Deck.bPlaylistShowFullPath, C.bFullPath);
        EXPECT_EQ(Names(Deck), (std::vector<std::string>{"House", "Dub", "Reggae", "Metal"}));
        // No save was asked for here, so version 7 and the four lists in the file can only come
        // from the rewrite during loading.
        const nlohmann::json Saved = nlohmann::json::parse(StateReadFile(StatePath()));
        EXPECT_EQ(Saved["project_state_version"], 7);
        EXPECT_EQ(Saved["playlists"].size(), 4u);
        Panel->bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
    }
    // A current file naming the same lists is not rewritten.
    WriteState({{"project_state_version", 7}, {"playlists", Four}, {"shuffle_play", true}});
    Load();
    // The file still has just the three keys written above; a rewrite would have added all the
    // others.
    EXPECT_EQ(nlohmann::json::parse(StateReadFile(StatePath())).size(), 3u);
}

TEST_F(state, LoaderClampsEveryValue)
{
    WriteList("House", {"/m/a.ogg", "/m/b.ogg", "/m/c.ogg"});
    WriteList("Dub", {"/m/d.ogg"});
    const fs::path Gone = fs::path(Dir / "gone");
    struct Case
    {
        const char* Name;
        nlohmann::json Extra;
    };
    // House has three tracks, so 50 is cut to the last index, 2. The -7 for Dub becomes -1, which
    // means nothing is selected.
    const nlohmann::json Lists = nlohmann::json::array({{{"name", "House"}, {"selected_index", 50}},
                                                        {{"name", "Dub"}, {"selected_index", -7}},
                                                        {{"name", "Reggae"}},
                                                        {{"name", "Metal"}}});
    // Each value here is out of range, of the wrong type or one too many. Loading must bring each
    // into range on its own, without refusing the file.
    nlohmann::json State = {{"project_state_version", 7},
                            {"playlists", Lists},
                            {"equalizer_bands_db", {3.3, "x", 40}},
                            {"playlist_button_theme", 12},
                            {"favourites", {"/a", "/b", "/c"}},
                            {"volume", 2.0},
                            {"browser_directory", Gone.string()}};
    WriteState(State);
    {
        DIDuroPanel& Deck = Load();
        EXPECT_EQ(Deck.PlaylistManager.Playlists[0].SelectedIndex, 2);
        EXPECT_EQ(Deck.PlaylistManager.Playlists[1].SelectedIndex, -1);
        // 3.3 goes to the nearest half step, 3.5. The text "x" counts as 0 and 40 is cut to 18.
        // The seven bands the file does not give stay at 0.
        EXPECT_EQ(Deck.EqualizerBandGainsDb,
                  (DesktopMediaService::EqualizerGains{3.5, 0, 18, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Deck.GetPlaylistButtonTheme(), DIDuroPanel::PlaylistButtonThemeClassic);
        // There are two places for favourites: a third is dropped here, and below a single one is
        // filled up with an empty path.
        EXPECT_EQ(Deck.FavouritePaths, (std::vector<fs::path>{"/a", "/b"}));
        EXPECT_DOUBLE_EQ(Deck.pVolumeSlider->Value, 1.5);
        // The stored folder does not exist, so the browser falls back to the home folder, in its
        // canonical form.
        EXPECT_EQ(Deck.BrowserDirectory.string(), DIVazaduvudCanonicalizePath((Dir / "home").c_str()));
        Panel->bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
    }
    struct Volume
    {
        nlohmann::json Keys;
        bool bMuted;
        double Before;
    };
    // Muting follows the volume, not the "muted" key. Volume 0 loads as muted and keeps 0.8 for
    // unmuting; 0.5 with muted set to true loads as not muted, and the level to return to is 0.5.
    for (const Volume& V : {Volume{{{"volume", 0}, {"volume_before_mute", 0.8}}, true, 0.8},
                            Volume{{{"volume", 0.5}, {"muted", true}}, false, 0.5}}) {
        nlohmann::json S = {{"project_state_version", 7}, {"playlists", Lists}, {"favourites", {"/only"}},
                            {"playlist_button_theme", -1}};
        S.update(V.Keys);
        WriteState(S);
        DIDuroPanel& Deck = Load();
        EXPECT_EQ(Deck.bMuted, V.bMuted);
        EXPECT_DOUBLE_EQ(Deck.VolumeBeforeMute, V.Before);
        EXPECT_EQ(Deck.FavouritePaths, (std::vector<fs::path>{"/only", ""}));
        EXPECT_EQ(Deck.GetPlaylistButtonTheme(), DIDuroPanel::PlaylistButtonThemeClassic);
        Panel->bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
    }
}

TEST_F(state, DamagedFileIsKeptAsideAndThePlaylistsStayWhole)
{
    ASSERT_TRUE(SaveDefaultListsOneTrackEach());
    // The playlist files are noted byte for byte before the damage, to be compared after the deck
    // has loaded and saved again.
    std::vector<std::string> Before;
    for (const char* Name : {"House", "Dub", "Reggae", "Metal"})
        Before.push_back(StateReadFile(ListPath(Name)));
    // Two damaged files in a row: each is kept under a name of its own.
    const char* DamagedFiles[] = {"{\"project_state_version\": 7, \"playl", "[1, 2, 3]"};
    // The second damaged file finds ".bad" taken and gets ".1.bad", so the first one is not
    // overwritten.
    const std::string KeptAs[] = {StatePath().string() + ".bad", StatePath().string() + ".1.bad"};
    for (int Run = 0; Run < 2; ++Run) {
        // The first text is cut off in the middle. The second is valid JSON but an array, not an
        // object, and is treated as damaged too.
        const char* Damaged = DamagedFiles[Run];
        SCOPED_TRACE(Damaged);
        StateWriteFile(StatePath(), Damaged);
        DIDuroPanel& Deck = Load();
        // Left set, this flag would keep later changes from being saved automatically, so a failed
        // load has to clear it as well.
        EXPECT_FALSE(Deck.bSuppressAutoSave);
        for (int Kept = 0; Kept <= Run; ++Kept)
            EXPECT_EQ(StateReadFile(KeptAs[Kept]), DamagedFiles[Kept]);
        // The tracks come from the playlist files, which the deck reads even when the state file
        // tells it nothing.
        EXPECT_EQ(Deck.PlaylistManager.Playlists[0].Tracks.size(), 1u);
        // The save is the dangerous step: a deck that had loaded empty lists would now write them
        // over the good files.
        ASSERT_TRUE(Deck.SaveRuntimeState(nullptr));
        int i = 0;
        for (const char* Name : {"House", "Dub", "Reggae", "Metal"})
            EXPECT_EQ(StateReadFile(ListPath(Name)), Before[i++]) << Name;
        Panel->bDeckStateSavePending = false;
        Panel->Destroy();
        Panel.reset();
        fs::remove(StatePath());
    }

    // A wrong-typed scalar takes its default and leaves the deck out of the applying state.
    WriteState({{"project_state_version", "seven"}, {"shuffle_play", "yes"}, {"volume", "loud"},
                {"playlists", "none"}, {"favourites", 3}});
    DIDuroPanel& Deck = Load();
    EXPECT_FALSE(Deck.bSuppressAutoSave);
    EXPECT_FALSE(Deck.bShufflePlay);
    // A version that is not a number counts as 1, the oldest, so the file goes through the
    // handling for old files.
    EXPECT_EQ(Deck.LoadedProjectStateVersion, 1);

    // A path with a byte that is not UTF-8 saves, as U+FFFD.
    Deck.BrowserDirectory = std::string("/music/bad\xFFname");
    ASSERT_TRUE(Deck.SaveRuntimeState(nullptr));
    const nlohmann::json Saved = nlohmann::json::parse(StateReadFile(StatePath()));
    // The JSON library throws on invalid UTF-8 when writing by default, which would lose the whole
    // save. Here the single byte FF becomes the three bytes EF BF BD.
    EXPECT_EQ(Saved["browser_directory"], "/music/bad\xEF\xBF\xBDname");
}

// A damaged file that cannot be moved aside (its folder takes no new names) stays as it is
// through the saves of that run, which say why.
TEST_F(state, DamagedFileThatCannotBeMovedAsideStaysThroughTheSaves)
{
    ASSERT_TRUE(SaveDefaultListsOneTrackEach());
    const std::string Damaged = "{\"project_state_version\": 7, \"playlists\": [";
    StateWriteFile(StatePath(), Damaged);
    // Held in an optional so that the lock can be lifted in the middle of the test, between
    // loading and saving.
    std::optional<tarvik_test::LockedFolder> Lock(std::in_place, DeckDir().string());
    if (!Lock->Locked())
        GTEST_SKIP() << "this file system cannot lock a folder";
    DIDuroPanel& Deck = Load();
    // The folder takes new files again before the save. The refusal below therefore comes from the
    // deck remembering the failed move, not from the lock.
    Lock.reset();
    std::string Error;
    EXPECT_FALSE(Deck.SaveRuntimeState(&Error));
    EXPECT_NE(Error.find("could not be moved aside"), std::string::npos) << Error;
    Panel->bDeckStateSavePending = false;
    Panel->Destroy();
    Panel.reset();
    // The damaged text is the only copy of the user's state, so the refused save must leave each
    // byte of it in place.
    EXPECT_EQ(StateReadFile(StatePath()), Damaged);
    EXPECT_FALSE(fs::exists(StatePath().string() + ".bad"));
}

TEST_F(state, WidgetStateOfVersionSixIsMigrated)
{
    // A bare deck is enough, as the migration is const and works on the JSON it is given.
    const DIDuroPanel Deck;
    nlohmann::json Old = {
        {"id", 18001},
        {"children",
         {{{"key", 3},
           {"state",
            {{"id", 18002},
             {"auto_layout_fixed_px", {{"1", 400.0}, {"2", 300.0}, {"197", 0.0}}},
             {"children", {{{"key", 1}, {"state", {{"sx1", 0.1}, {"sx2", 0.4}}}},
                           {{"key", 2}, {"state", {{"sx1", 0.4}, {"sx2", 0.9}}}}}}}}},
          {{"key", 9}, {"state", {{"id", 18011}, {"auto_layout_fixed_px", "junk"}}}}}}};
    nlohmann::json Migrated = Old;
    EXPECT_TRUE(Deck.MigrateExtraState(Migrated, 6));
    EXPECT_EQ(Migrated["state_version"], 7);
    const nlohmann::json& Main = Migrated["children"][0]["state"];
    // The new weights are not the ratio of the old pixels: 400 to 300 would be about 0.57 and
    // 0.43. Entries 1 and 2 move from pixels to weights, while entry 197 stays in pixels.
    EXPECT_EQ(Main["auto_layout_weights"], (nlohmann::json{{"1", 0.53}, {"2", 0.47}}));
    EXPECT_EQ(Main["auto_layout_fixed_px"], (nlohmann::json{{"197", 0.0}}));
    // The children's edges are set to match the weights: the first ends at 0.53, where the second
    // begins, and together they fill 0 to 1. The old edges, 0.1 to 0.9, are not kept.
    EXPECT_EQ(Main["children"][0]["state"], (nlohmann::json{{"sx1", 0.0}, {"sx2", 0.53}}));
    EXPECT_EQ(Main["children"][1]["state"], (nlohmann::json{{"sx1", 0.53}, {"sx2", 1.0}}));
    // The old value was a string, not an object. The migration has to replace it and not try to
    // index into it.
    EXPECT_EQ(Migrated["children"][1]["state"]["auto_layout_fixed_px"], (nlohmann::json{{"3", 160.0}}));

    // A current state keeps its layout: only the panel base's own migration runs.
    nlohmann::json Current = Old;
    Deck.MigrateExtraState(Current, 7);
    // The version stamp is taken out again so that the rest can be compared with the state as it
    // was, pixel widths and "junk" included.
    Current.erase("state_version");
    EXPECT_EQ(Current, Old);
}

TEST_F(state, DebouncedSaveWritesOnceAndHandsOverToTheProject)
{
    DIDuroPanel& Deck = Load();
    // Removes a file that may exist from loading, so that its presence later proves the delayed
    // save ran.
    fs::remove(StatePath());
    Deck.MarkDeckStateChanged();
    gDeckNowMs += 1500;
    Deck.MarkDeckStateChanged();
    // The second mark started the wait anew. Now 3499 ms have passed since the first mark but only
    // 1999 since the last, so nothing may be written; one more millisecond reaches the 2000 that
    // are needed.
    gDeckNowMs += 1999;
    Deck.FlushDeckStateSave(false);
    EXPECT_FALSE(fs::exists(StatePath()));
    EXPECT_EQ(Recorder.Saves, 0);
    gDeckNowMs += 1;
    Deck.FlushDeckStateSave(false);
    // The first flush used up the pending mark, so this one does nothing and the project is saved
    // once, not twice.
    Deck.FlushDeckStateSave(false);
    EXPECT_TRUE(fs::exists(StatePath()));
    EXPECT_EQ(Recorder.Saves, 1);

    // A state file that cannot be written: the status says so and the project still saves.
    fs::remove(StatePath());
    // A folder of that name cannot be opened for writing, which makes the save fail even for a
    // user whom file permissions do not stop.
    fs::create_directories(StatePath()); // a folder where the file goes
    Deck.MarkDeckStateChanged();
    // true saves at once, without the 2000 ms wait; the clock has not moved since the mark.
    Deck.FlushDeckStateSave(true);
    ASSERT_FALSE(Status.empty());
    EXPECT_EQ(Status.back(), "DIDuro runtime save failed: Failed to open DIDuro runtime state file.");
    EXPECT_EQ(Recorder.Saves, 2);
    fs::remove(StatePath());

    Recorder.bOk = false;
    Recorder.Reason = "disk full";
    Deck.AutoSaveProjectState();
    EXPECT_EQ(Status.back(), "DIDuro autosave failed: disk full");
    // A failed project save that gives no reason is passed over in silence: the number of status
    // lines stays the same.
    Recorder.Reason.clear();
    const std::size_t Lines = Status.size();
    Deck.AutoSaveProjectState();
    EXPECT_EQ(Status.size(), Lines);
    // Set back so that a save made while the fixture is taken down is answered as a success.
    Recorder.bOk = true;
}

TEST_F(state, ListsTheFileDoesNotFindKeepTheirOwnFiles)
{
    ASSERT_TRUE(SaveDefaultListsOneTrackEach());
    const std::string House = StateReadFile(ListPath("House")), Dub = StateReadFile(ListPath("Dub"));
    // An old file naming only Reggae, whose file it places on another machine: the rewrite
    // that follows must not empty House, Dub or Reggae.
    WriteState({{"project_state_version", 5},
                {"playlists", nlohmann::json::array({{{"name", "Reggae"}, {"m3u8", "/elsewhere/Reggae.m3u8"}}})}});
    DIDuroPanel& Deck = Load();
    // Reggae's stored path does not exist here, so its track comes from the file in the deck's own
    // folder. House and Dub are not named in the state at all and are still read from theirs.
    for (const DIDuroPlaylist& List : Deck.PlaylistManager.Playlists)
        EXPECT_EQ(List.Tracks.size(), 1u) << List.Name;
    // Version 5 forces a rewrite during loading. Had the lists been empty at that moment, it would
    // have wiped these files.
    EXPECT_EQ(StateReadFile(ListPath("House")), House);
    EXPECT_EQ(StateReadFile(ListPath("Dub")), Dub);
    EXPECT_EQ(nlohmann::json::parse(StateReadFile(StatePath()))["project_state_version"], 7);
}

// A restart over the saved state brings the last track back selected; unless the deck was
// told to resume, nothing plays, and the now-playing line says so instead of naming it.
TEST_F(state, RestartWithoutResumeSelectsTheTrackAndTheLineSaysStopped)
{
    DIDuroPanel& Writer = Load();
    DIDuroPlaylist& List = Writer.PlaylistManager.ActivePlaylist();
    List.Tracks = {Writer.BuildTrackEntry("/m/a.ogg"), Writer.BuildTrackEntry("/m/b.ogg")};
    // The list widget needs its two rows before row 1 can be selected, and PlaySelectedTrack()
    // goes by that selection.
    Writer.RefreshPlaylistRows(false);
    Writer.pPlaylistList->SetSelectedIndex(1, false);
    Writer.PlaySelectedTrack();
    ASSERT_EQ(Media.CountCalls("PlayFile"), 1);
    EXPECT_EQ(Writer.pNowPlayingLabel->sText, "Now playing:");
    EXPECT_EQ(Writer.pNowPlayingTrackLabel->sText, "b.ogg");
    EXPECT_FALSE(Writer.PlaybackSession.ResumeOnStartup);
    ASSERT_TRUE(Writer.SaveRuntimeState(nullptr));
    Panel->bDeckStateSavePending = false;

    // A new process: its media service plays nothing.
    Media.SetPlayback({});
    Media.ClearCalls();
    DIDuroPanel& Again = Load();
    // One frame is drawn before the checks, so that a playback start or label change made while
    // drawing would be seen.
    RenderFrame();
    EXPECT_EQ(Again.PlaylistManager.ActivePlaylist().SelectedIndex, 1);
    EXPECT_EQ(Media.CountCalls("PlayFile"), 0);
    EXPECT_EQ(Again.pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Again.pNowPlayingTrackLabel->sText, "");

    // Shows that the restored selection is a real one: playing it names b.ogg again without a new
    // choice in the list.
    Again.PlaySelectedTrack();
    EXPECT_EQ(Again.pNowPlayingLabel->sText, "Now playing:");
    EXPECT_EQ(Again.pNowPlayingTrackLabel->sText, "b.ogg");
    Again.StopPlayback();
    EXPECT_EQ(Again.pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Again.pNowPlayingTrackLabel->sText, "");
}
