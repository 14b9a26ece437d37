// The ripper window, headless: Init and the frame, both key tables, typed and pasted bytes
// with their limits and whole characters, tab selection and the settings actions with their
// saves, cancel and the placeholder drive, the completion notice announced once per rip,
// closing during a rip, and the redraw a worker asks for.
#include <atomic>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "log_watch.h"
#include "platform/sdl_compat_keys.h"
#include "window_env.h"

namespace {

using namespace sdl_compat;
using TF = AudioCDRipperWindow::TextField;
using ripper_test::RipperWindowTest;
using ripper_test::WindowPtr;

// Adds nothing to the fixture and only gives the tests their group name. GoogleTest builds a fresh
// object for each test, so the temporary folder, the drive tree, the PATH entry and the write
// counter all start anew.
class window : public RipperWindowTest
{
};

// The settings file has to exist before Open, because Init reads it. Open then drains the write
// counter, so the zero saves checked at the end cover only what the checks and the one frame did.
TEST_F(window, InitBuildsTheWindowOverTheDrivesWithoutScanning)
{
    std::filesystem::create_directories(Runtime + "/state");
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before the window reads it.
    std::ofstream(SettingsPath) << R"({"codec": 2, "cddb_email": "me@example.org", "last_selected_drive": 1})";
    WindowPtr W = Open();

    EXPECT_EQ(W->sTitleBarText, "Audio CD Ripper");
    EXPECT_TRUE(W->bHasStatusBar);
    EXPECT_FALSE(W->bInsetChildContentByBorder);
    ASSERT_NE(W->pColor, nullptr);
    // Putting the channels in vectors compares them in one check and prints all of them when one
    // differs.
    EXPECT_EQ(std::vector<float>({W->pColor->R, W->pColor->G, W->pColor->B, W->pColor->Alpha}),
              std::vector<float>({kBack.R, kBack.G, kBack.B, 1.0f}));
    ASSERT_NE(W->pStatusBarTextColor, nullptr);
    EXPECT_EQ(std::vector<float>({W->pStatusBarTextColor->R, W->pStatusBarTextColor->G, W->pStatusBarTextColor->B}),
              std::vector<float>({kText.R, kText.G, kText.B}));

    // The file's settings, and the tab it remembered.
    EXPECT_EQ(W->Settings.Codec, CDRipCodec::MP3);
    EXPECT_EQ(W->Settings.CddbEmail, "me@example.org");
    ASSERT_EQ(W->Drives.size(), 2u);
    EXPECT_EQ(W->SelectedTab, 1);

    ASSERT_NE(W->View, nullptr);
    EXPECT_EQ(W->GetChild(1), W->View);
    EXPECT_EQ(W->View->ChildWindowID, 43001u);
    EXPECT_EQ(W->View->Window, W.get());
    EXPECT_EQ(W->View->pParentGLWindow, W.get());
    EXPECT_EQ(std::vector<double>({W->View->SX1, W->View->SY1, W->View->SX2, W->View->SY2}),
              std::vector<double>({0.0, 0.0, 1.0, 1.0}));
    EXPECT_TRUE(W->View->bHasFocus);

    // Discovery only: no worker, no cdparanoia call.
    for (const auto& State : W->Drives) {
        EXPECT_FALSE(State->WorkerRunning);
        EXPECT_EQ(State->Phase, CDRipPhase::Idle);
    }
    // Lines returns an empty list for a file that does not exist, so a log that was never created
    // passes as "never called".
    EXPECT_TRUE(Lines(Dir / "cdparanoia.log").empty());

    // A frame puts the tools in the status bar and the view back over the whole content.
    W->View->SX2 = 0.5;
    // The view's right edge was just moved to 0.5. Only a frame that lays the view out again
    // brings it back to the 1.0 checked below.
    W->Render(0.0, 0.0);
    EXPECT_EQ(W->sStatusBarText, W->ToolSummary());
    EXPECT_NE(W->sStatusBarText.find("cdparanoia: " + tarvik_test::RipperStandinDir() + "/cdparanoia"),
              std::string::npos);
    EXPECT_EQ(W->View->SX2, 1.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Saves.Take(), 0);
}

// What a key did, in words: the drive actions, the field, its text and the saves.
struct KeyCase
{
    const char* Name;
    int Key;
    bool Shift, Control, Alt;
    // With TF::None the result holds no "left" or "text=" part; with a field the text is always
    // reported, even when the key changed nothing.
    TF Field;             // active before the key
    bool Consumed;
    // The parts are joined by one space in the order the test collects them: eject, rescan, scan,
    // rip, cancel, left, text=, saves=. An expected string has to keep that order, and an empty
    // one means that nothing happened.
    std::string Effect;   // see Describe
};

TEST_F(window, KeyTables)
{
    // With a field active, a printable key such as s is consumed but leaves "ab" as it was. The
    // key handler only keeps it from starting a drive action; the character itself comes in
    // through HandleTextInputChar.
    const KeyCase Cases[] = {
        // No field.
        {"e ejects", SDLK_E, false, false, false, TF::None, true, "eject"},
        {"r rescans", SDLK_R, false, false, false, TF::None, true, "rescan"},
        {"s scans", SDLK_S, false, false, false, TF::None, true, "scan"},
        {"Space rips", SDLK_SPACE, false, false, false, TF::None, true, "rip saves=1"},
        {"Return rips", SDLK_RETURN, false, false, false, TF::None, true, "rip saves=1"},
        {"c cancels", SDLK_C, false, false, false, TF::None, true, "cancel"},
        {"Shift+c still cancels", SDLK_C, true, false, false, TF::None, true, "cancel"},
        {"Shift+s still scans", SDLK_S, true, false, false, TF::None, true, "scan"},
        {"Control+s is not ours", SDLK_S, false, true, false, TF::None, false, ""},
        {"Alt+e is not ours", SDLK_E, false, false, true, TF::None, false, ""},
        {"x is not ours", SDLK_X, false, false, false, TF::None, false, ""},
        // With a field (the naming template, "ab" before the key).
        {"Control+V pastes", SDLK_V, false, true, false, TF::NamingTemplate, true, "text=abpasted saves=1"},
        {"Shift+Insert pastes", SDLK_INSERT, true, false, false, TF::NamingTemplate, true, "text=abpasted saves=1"},
        {"Alt+V is not ours", SDLK_V, false, false, true, TF::NamingTemplate, false, "text=ab"},
        {"Control+A is not ours", SDLK_A, false, true, false, TF::NamingTemplate, false, "text=ab"},
        {"Escape leaves unsaved", SDLK_ESCAPE, false, false, false, TF::NamingTemplate, true, "left text=ab"},
        {"Return leaves and saves", SDLK_RETURN, false, false, false, TF::NamingTemplate, true, "left text=ab saves=1"},
        {"keypad Enter leaves and saves", SDLK_KP_ENTER, false, false, false, TF::NamingTemplate, true,
         "left text=ab saves=1"},
        {"Backspace removes and saves", SDLK_BACKSPACE, false, false, false, TF::NamingTemplate, true, "text=a saves=1"},
        {"Delete removes and saves", SDLK_DELETE, false, false, false, TF::NamingTemplate, true, "text=a saves=1"},
        {"s is typed, not a scan", SDLK_S, false, false, false, TF::NamingTemplate, true, "text=ab"},
        {"Space is typed, not a rip", SDLK_SPACE, false, false, false, TF::NamingTemplate, true, "text=ab"},
    };
    DesktopClipboard::SetReadTextProvider([](const std::atomic<bool>&, std::string& Text) {
        Text = "pasted";
        return true;
    });
    for (const KeyCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The logs outlive a window, so calls made in the previous case would otherwise count for
        // this one. The settings write of the previous window's closing is dropped by the drain in
        // Open.
        std::filesystem::remove(Dir / "eject.log");
        std::filesystem::remove(Dir / "cdparanoia.log");
        WindowPtr W = Open();
        // Set directly, because SelectTab saves the settings and would add one to the case's
        // count.
        W->SelectedTab = 0;
        W->Settings.NamingTemplate = "ab";
        W->SetActiveField(Case.Field);
        // A marker for the rescan: new drive states do not carry this title, so a changed title
        // below means that the drives were looked up again.
        W->Drives.at(0)->AlbumTitle = "before the key";

        EXPECT_EQ(W->HandleGlobalKey(Case.Key, Case.Shift, Case.Control, Case.Alt), Case.Consumed);
        // A paste arrives in a later frame.
        if (Case.Effect.find("pasted") != std::string::npos) {
            // The condition is the text moving away from "ab", so only the cases that expect
            // "pasted" may wait here; in the others it would never come true.
            ASSERT_TRUE(tarvik_test::WaitUntil([&] {
                W->ApplyClipboardRequest();
                return W->Settings.NamingTemplate != "ab";
            }));
        }
        // A scan runs on a worker, so its call is sure to be in the log only after the worker has
        // ended.
        ASSERT_TRUE(WaitForWorkers(*W));

        std::vector<std::string> Effect;
        if (!Lines(Dir / "eject.log").empty())
            Effect.push_back("eject");
        if (W->Drives.at(0)->AlbumTitle != "before the key")
            Effect.push_back("rescan");
        const std::vector<std::string> Scans = Lines(Dir / "cdparanoia.log");
        // Only a call with -Q counts as a scan; other cdparanoia calls in the log are ignored.
        if (std::any_of(Scans.begin(), Scans.end(), [](const std::string& L) { return L.find("-Q") != std::string::npos; }))
            Effect.push_back("scan");
        // No disc was scanned in this case, so a rip gets no further than this refusal. The line
        // in the log is the proof that the rip was asked for, and the settings are saved all the
        // same.
        if (LogHas(*W->Drives.at(0), "No tracks are selected."))
            Effect.push_back("rip");
        if (LogHas(*W->Drives.at(0), "Cancel requested."))
            Effect.push_back("cancel");
        if (Case.Field != TF::None) {
            if (W->ActiveField == TF::None)
                Effect.push_back("left");
            Effect.push_back("text=" + W->Settings.NamingTemplate);
        }
        // A count of zero adds no part, so the cases without a save simply leave "saves=" out.
        if (const int Saved = Saves.Take())
            Effect.push_back("saves=" + std::to_string(Saved));
        std::string Joined;
        for (const std::string& Part : Effect)
            Joined += (Joined.empty() ? "" : " ") + Part;
        EXPECT_EQ(Joined, Case.Effect);
    }
}

// The return value says whether the byte was taken by a field, not whether it was stored: a byte
// over the limit gives true, a refused one gives false.
TEST_F(window, TypedBytesRespectTheFieldsAndTheirLimits)
{
    WindowPtr W = Open();

    // No field: nothing is typed.
    EXPECT_FALSE(W->HandleTextInputChar('a'));

    // The e-mail takes 160 bytes; the 161st is dropped, but the settings are saved anyway.
    W->SelectTab(static_cast<int>(W->Drives.size()));
    // The settings tab comes after the drives, so its index equals the number of drives, here 2.
    W->SetActiveField(TF::CddbEmail);
    W->Settings.CddbEmail.clear();
    Saves.Take();
    for (int I = 0; I < 160; ++I)
        ASSERT_TRUE(W->HandleTextInputChar('m'));
    // Each typed byte saves once. The 160 renames wait as separate events in the kernel's queue,
    // and one Take reads them all.
    EXPECT_EQ(Saves.Take(), 160);
    EXPECT_TRUE(W->HandleTextInputChar('x'));
    EXPECT_EQ(W->Settings.CddbEmail, std::string(160, 'm'));
    EXPECT_EQ(Saves.Take(), 1);
    EXPECT_EQ(SettingsFile()["cddb_email"], std::string(160, 'm'));

    // Control bytes, tab and line ends are refused; bytes from 128 up are taken.
    W->SetActiveField(TF::NamingTemplate);
    W->Settings.NamingTemplate.clear();
    // These give false, unlike the byte over the limit above, and the next check shows that none
    // of them entered the text.
    for (const char C : {'\t', '\n', '\r', '\x01', '\x1f'})
        EXPECT_FALSE(W->HandleTextInputChar(C));
    EXPECT_TRUE(W->HandleTextInputChar(' '));
    EXPECT_EQ(W->Settings.NamingTemplate, " ");

    // The output folder is edited as text and stored back as a path.
    W->Settings.OutputDirectory = "/music";
    W->SetActiveField(TF::OutputDirectory);
    EXPECT_TRUE(W->HandleTextInputChar('2'));
    EXPECT_EQ(W->Settings.OutputDirectory, std::filesystem::path("/music2"));
    // Traced: "/music" and '2' give "/music2"; the first Backspace leaves "/music" and the second
    // "/musi".
    EXPECT_TRUE(W->HandleGlobalKey(SDLK_BACKSPACE, false, false, false));
    EXPECT_TRUE(W->HandleGlobalKey(SDLK_BACKSPACE, false, false, false));
    EXPECT_EQ(W->Settings.OutputDirectory, std::filesystem::path("/musi"));

    // An album field on the settings tab (no drive): typing is refused, a deletion still saves.
    W->SetActiveField(TF::AlbumArtist);
    // Drops the saves of the path edits and of the tab change, so the next two counts belong to
    // one key each.
    Saves.Take();
    EXPECT_FALSE(W->HandleTextInputChar('a'));
    EXPECT_EQ(Saves.Take(), 0);
    EXPECT_TRUE(W->HandleGlobalKey(SDLK_BACKSPACE, false, false, false));
    EXPECT_EQ(Saves.Take(), 1);

    // With a drive: the album fields take bytes up to their limits and never save.
    W->SelectTab(0);
    CDRipDriveState& Drive = *W->Drives.at(0);
    // Member pointers let one loop run over four fields of the drive state, each with its own
    // limit in bytes.
    const struct
    {
        TF Field;
        std::string CDRipDriveState::*Text;
        std::size_t Limit;
    } Albums[] = {{TF::AlbumArtist, &CDRipDriveState::AlbumArtist, 160},
                  {TF::AlbumTitle, &CDRipDriveState::AlbumTitle, 160},
                  {TF::Year, &CDRipDriveState::Year, 16},
                  {TF::Genre, &CDRipDriveState::Genre, 64}};
    Saves.Take();
    for (const auto& Album : Albums) {
        W->SetActiveField(Album.Field);
        Drive.*Album.Text = "";
        // Five bytes more than fit. For Year, 21 are typed and 16 stay, and the five extra ones
        // are still consumed.
        for (std::size_t I = 0; I < Album.Limit + 5; ++I)
            EXPECT_TRUE(W->HandleTextInputChar('y'));
        EXPECT_EQ(Drive.*Album.Text, std::string(Album.Limit, 'y'));
    }
    // All 420 bytes typed in the loop wrote nothing: album data belongs to the drive state, not to
    // the settings file.
    EXPECT_EQ(Saves.Take(), 0);
}

// Text arrives byte by byte, while the limits count bytes and a deletion counts characters. The
// test covers the places where these can disagree: deletion, stray bytes and the end of a field.
TEST_F(window, FieldsHoldOnlyWholeCharacters)
{
    WindowPtr W = Open();
    W->SelectTab(0);
    CDRipDriveState& Drive = *W->Drives.at(0);
    // Feeds the bytes one at a time and ignores the answers, since only the resulting text matters
    // here.
    const auto Type = [&](const std::string& Bytes) {
        for (const char C : Bytes)
            W->HandleTextInputChar(C);
    };

    // "é" arrives as two bytes and leaves with one Backspace.
    W->SetActiveField(TF::Genre);
    Drive.Genre = "Pop";
    Type("\xC3\xA9");
    EXPECT_EQ(Drive.Genre, "Pop\xC3\xA9");
    W->HandleGlobalKey(SDLK_BACKSPACE, false, false, false);
    EXPECT_EQ(Drive.Genre, "Pop");
    // Typed on the desktop: ASCII reaches the field through the view, and text with a
    // character of several bytes through the window; keys through the view too.
    EXPECT_TRUE(W->DispatchTextInput("s"));
    // Two é around a t make five bytes. The Backspace after it has to take the last two of them
    // and leave "Pops", é and t.
    EXPECT_TRUE(W->DispatchTextInput("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(Drive.Genre, "Pops\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(W->View->DispatchGlobalKey(SDLK_BACKSPACE, false, false, false));
    EXPECT_EQ(Drive.Genre, "Pops\xC3\xA9t");
    W->SetActiveField(TF::None);
    // Without an active field neither route takes text: not the window's for several bytes, nor
    // the view's for one.
    EXPECT_FALSE(W->DispatchTextInput("\xC3\xA9"));
    EXPECT_FALSE(W->View->HandleTextInputChar('x'));
    W->SetActiveField(TF::Genre);
    Drive.Genre = "Pop";
    // A stray byte counts as one character.
    Drive.Genre = "ab\xA9\xC3";
    // The text ends in a continuation byte without a lead, then a lead byte without a
    // continuation. Each deletion takes one of them alone; the second must not take the b along
    // with \xA9.
    W->HandleGlobalKey(SDLK_DELETE, false, false, false);
    EXPECT_EQ(Drive.Genre, "ab\xA9");
    W->HandleGlobalKey(SDLK_DELETE, false, false, false);
    EXPECT_EQ(Drive.Genre, "ab");

    // At the last free byte a two-byte character is refused whole, and its second byte with
    // it; the next ASCII byte still fits. Same for three- and four-byte characters.
    const struct
    {
        std::string Character;
        // Counted from the limit of 16 in the Year field, so 2 means that 14 bytes are already
        // there.
        std::size_t FreeBytes;
    } Cases[] = {{"\xC3\xA9", 1}, {"\xE2\x82\xAC", 2}, {"\xF0\x9F\x8E\xB5", 3}, {"\xE2\x82\xAC", 3}};
    W->SetActiveField(TF::Year);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Character);
        // For the three-byte character with 2 bytes free this is 14 ones: it does not fit, and the
        // x typed afterwards makes 15. With 3 free it starts at 13 and ends at exactly 16.
        const std::string Start(16 - Case.FreeBytes, '1');
        Drive.Year = Start;
        Type(Case.Character);
        if (Case.Character.size() <= Case.FreeBytes) {
            EXPECT_EQ(Drive.Year, Start + Case.Character);
        } else {
            EXPECT_EQ(Drive.Year, Start);
            // Shows that the refusal ends with its character: no remaining byte is still expected,
            // and none was stored, so the x goes right behind the old text.
            Type("x");
            EXPECT_EQ(Drive.Year, Start + "x");
        }
    }

    // The same rule in a settings field, and the file never holds a cut character.
    W->SelectTab(static_cast<int>(W->Drives.size()));
    W->SetActiveField(TF::CddbEmail);
    // Two more bytes would make 161, one over the limit of 160.
    W->Settings.CddbEmail = std::string(159, 'm');
    Type("\xC3\xA9");
    EXPECT_EQ(W->Settings.CddbEmail, std::string(159, 'm'));
    // The assignment above writes nothing by itself. The file can show the 159 bytes only because
    // typing the refused character still saved the settings.
    EXPECT_EQ(SettingsFile()["cddb_email"], std::string(159, 'm'));
}

TEST_F(window, PastedTextIsFilteredLimitedAndSavedOnce)
{
    // A megabyte of everything: control bytes, tabs, line ends, invalid UTF-8.
    std::string Clip;
    // Each round adds 13 bytes, the last of them running through all 256 values, until the text
    // reaches 1,048,576 bytes.
    for (int I = 0; Clip.size() < (1u << 20); ++I)
        Clip += std::string("a\tb\nc\r\x01\x7f\xff\xC3\xA9 ") + static_cast<char>(I & 0xFF);
    // The provider holds Clip by reference, so Clip is declared before the window and lives longer
    // than it.
    DesktopClipboard::SetReadTextProvider([&](const std::atomic<bool>&, std::string& Text) {
        Text = Clip;
        return true;
    });
    WindowPtr W = Open();
    W->SelectTab(static_cast<int>(W->Drives.size()));
    W->SetActiveField(TF::NamingTemplate);
    W->Settings.NamingTemplate.clear();
    Saves.Take();
    // True means only that the paste was accepted. The text shows up in one of the frames drawn
    // below, since Render also picks up a finished clipboard read.
    EXPECT_TRUE(W->PasteClipboard());
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        W->Render(0.0, 0.0);
        return !W->Settings.NamingTemplate.empty();
    }));
    const std::string& T = W->Settings.NamingTemplate;
    EXPECT_LE(T.size(), 512u);
    // A character that does not fit into the last free bytes is left out whole, so the text may
    // end a little short of 512.
    EXPECT_GE(T.size(), 510u);
    // The clipboard begins with a, tab, b, line feed, c. The unwanted bytes are dropped and not
    // turned into spaces, which leaves "abc" at the front.
    EXPECT_EQ(T.rfind("abc", 0), 0u);
    // The cast matters where char is signed: the bytes of é would be negative and look like
    // control bytes.
    EXPECT_TRUE(std::none_of(T.begin(), T.end(), [](char C) { return static_cast<unsigned char>(C) < 32; }));
    // A paste is saved as a whole, while typed text is saved once per byte.
    EXPECT_EQ(Saves.Take(), 1);
    // SettingsFile gives null for a file that does not parse, so an object shows that the filtered
    // text still made valid JSON.
    EXPECT_TRUE(SettingsFile().is_object());
}

TEST_F(window, TabsAndSettingsActionsSaveEachChange)
{
    WindowPtr W = Open();
    ASSERT_EQ(W->Drives.size(), 2u);
    W->SetActiveField(TF::NamingTemplate);
    // Indices out of range are clamped: -3 becomes the first drive, and 99 becomes 2, the settings
    // tab behind two drives. A change of tab also ends editing.
    W->SelectTab(-3);
    EXPECT_EQ(W->SelectedTab, 0);
    EXPECT_EQ(W->ActiveField, TF::None);
    W->SelectTab(99);
    EXPECT_EQ(W->SelectedTab, 2);
    EXPECT_EQ(Saves.Take(), 2);
    EXPECT_EQ(SettingsFile()["last_selected_drive"], 2);

    CDRipSettings& S = W->Settings;
    const struct
    {
        const char* Name;
        // Before sets the starting value directly and so saves nothing; the one save counted per
        // case comes from Act.
        std::function<void()> Before, Act;
        // Values are compared as text, so enums, numbers and switches fit into one table.
        std::function<std::string()> Read;
        std::string Expected;
        const char* Key;
    } Cases[] = {
        {"codec Ogg -> FLAC", [&] { S.Codec = CDRipCodec::OggVorbis; }, [&] { W->CycleCodec(); },
         [&] { return std::to_string(int(S.Codec)); }, "1", "codec"},
        {"codec MP3 -> Ogg", [&] { S.Codec = CDRipCodec::MP3; }, [&] { W->CycleCodec(); },
         [&] { return std::to_string(int(S.Codec)); }, "0", "codec"},
        {"overwrite Skip -> Overwrite", [&] { S.OverwriteMode = CDRipOverwriteMode::Skip; }, [&] { W->CycleOverwriteMode(); },
         [&] { return std::to_string(int(S.OverwriteMode)); }, std::to_string(int(CDRipOverwriteMode::Overwrite)), "overwrite"},
        {"overwrite AutoNumber -> Skip", [&] { S.OverwriteMode = CDRipOverwriteMode::AutoNumber; },
         [&] { W->CycleOverwriteMode(); }, [&] { return std::to_string(int(S.OverwriteMode)); },
         std::to_string(int(CDRipOverwriteMode::Skip)), "overwrite"},
        {"quality 10 + 1", [&] { S.OggQuality = 10; }, [&] { W->AdjustOggQuality(1); },
         [&] { return std::to_string(S.OggQuality); }, "10", "ogg_quality"},
        {"quality 4 - 1", [&] { S.OggQuality = 4; }, [&] { W->AdjustOggQuality(-1); },
         [&] { return std::to_string(S.OggQuality); }, "3", "ogg_quality"},
        {"MP3 320 -> 128", [&] { S.Mp3BitrateKbps = 320; }, [&] { W->CycleMp3Bitrate(); },
         [&] { return std::to_string(S.Mp3BitrateKbps); }, "128", "mp3_bitrate"},
        {"MP3 100 -> 128", [&] { S.Mp3BitrateKbps = 100; }, [&] { W->CycleMp3Bitrate(); },
         [&] { return std::to_string(S.Mp3BitrateKbps); }, "128", "mp3_bitrate"},
        {"MP3 192 -> 256", [&] { S.Mp3BitrateKbps = 192; }, [&] { W->CycleMp3Bitrate(); },
         [&] { return std::to_string(S.Mp3BitrateKbps); }, "256", "mp3_bitrate"},
        {"level 0 - 1", [&] { S.FlacCompressionLevel = 0; }, [&] { W->AdjustFlacCompression(-1); },
         [&] { return std::to_string(S.FlacCompressionLevel); }, "0", "flac_compression"},
        {"level 7 + 1", [&] { S.FlacCompressionLevel = 7; }, [&] { W->AdjustFlacCompression(1); },
         [&] { return std::to_string(S.FlacCompressionLevel); }, "8", "flac_compression"},
        {"lookup", [&] { S.MetadataLookupEnabled = true; }, [&] { W->ToggleMetadataLookup(); },
         [&] { return std::to_string(S.MetadataLookupEnabled); }, "0", "metadata_lookup"},
        {"eject after rip", [&] { S.EjectAfterRip = false; }, [&] { W->ToggleEjectAfterRip(); },
         [&] { return std::to_string(S.EjectAfterRip); }, "1", "eject_after_rip"},
        {"verify", [&] { S.VerifyAfterRip = false; }, [&] { W->ToggleVerifyAfterRip(); },
         [&] { return std::to_string(S.VerifyAfterRip); }, "1", "verify_after_rip"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Case.Before();
        Case.Act();
        EXPECT_EQ(Case.Read(), Case.Expected);
        // Holds at the ends of a range too: quality 10 + 1 stays at 10 and is written all the
        // same.
        EXPECT_EQ(Saves.Take(), 1);
        const nlohmann::json Value = SettingsFile()[Case.Key];
        // JSON prints a boolean as true or false, while the table holds "1" and "0", so booleans
        // are converted first. A missing key reads as null, which matches no expected text.
        EXPECT_EQ(Value.is_boolean() ? std::to_string(Value.get<bool>()) : Value.dump(), Case.Expected);
    }
}

TEST_F(window, CancelAndThePlaceholderDrive)
{
    WindowPtr W = Open();
    W->SelectTab(1);
    // No worker is running on this drive, yet the request still sets the flag and writes the log
    // line. Only the selected drive is touched.
    W->CancelSelectedDrive();
    EXPECT_TRUE(W->Drives.at(1)->CancelRequested);
    EXPECT_EQ(LogOf(*W->Drives.at(1)).back(), "Cancel requested.");
    EXPECT_FALSE(W->Drives.at(0)->CancelRequested);

    // The settings tab has no drive: nothing to rip or cancel.
    W->SelectTab(2);
    Saves.Take();
    W->RipSelectedDrive();
    W->CancelSelectedDrive();
    EXPECT_EQ(Saves.Take(), 0);

    // No drive at all: the placeholder neither rips nor cancels.
    for (const char* Node : {"sr0", "sr1", "cdrom", "dvd"})
        Tree.Remove(Node);
    // With no device left, the list is not empty: it holds a single entry without a device path,
    // and that entry marks the placeholder.
    W->RescanDrives();
    ASSERT_EQ(W->Drives.size(), 1u);
    ASSERT_TRUE(W->Drives[0]->Drive.DevicePath.empty());
    W->SelectTab(0);
    Saves.Take();
    const std::vector<std::string> Before = LogOf(*W->Drives[0]);
    W->RipSelectedDrive();
    W->CancelSelectedDrive();
    EXPECT_FALSE(W->Drives[0]->WorkerRunning);
    EXPECT_FALSE(W->Drives[0]->CancelRequested);
    // An unchanged log rules out both "No tracks are selected." and "Cancel requested.", so the
    // two calls stopped before doing anything.
    EXPECT_EQ(LogOf(*W->Drives[0]), Before);
    EXPECT_EQ(Saves.Take(), 0);
}

TEST_F(window, CompletionTextsForTheToast)
{
    WindowPtr W = Open();
    const struct
    {
        std::string Name;
        int Count;
        // An empty name drops the "from" part, a count of zero drops the second sentence, and a
        // count of one uses the singular.
        std::string Text;
    } Cases[] = {{"D", 12, "Disc rip completed from D. 12 tracks saved."},
                 {"D", 1, "Disc rip completed from D. 1 track saved."},
                 {"D", 0, "Disc rip completed from D."},
                 {"", 3, "Disc rip completed. 3 tracks saved."},
                 {"", 0, "Disc rip completed."}};
    App.TakeNotifications();
    for (const auto& Case : Cases) {
        W->NotifyRipComplete(Case.Name, Case.Count);
        const std::vector<Tarvik::Notification> Toasts = App.TakeNotifications();
        ASSERT_EQ(Toasts.size(), 1u);
        EXPECT_EQ(Toasts[0].Type, Tarvik::NotificationSuccess);
        EXPECT_EQ(Toasts[0].Title, "CD Rip Complete");
        EXPECT_EQ(Toasts[0].Text, Case.Text);
        EXPECT_EQ(Toasts[0].DurationMs, 7000);
    }
    // Without an application object the sound still plays and nothing breaks.
    Root.pTarvik = nullptr;
    // Has to be set up before the call, because the log line is the only trace the sound leaves
    // here.
    tarvik_test::LogWatch Log;
    W->NotifyRipComplete("D", 1);
    Root.pTarvik = &App;
    EXPECT_TRUE(App.TakeNotifications().empty());
    const std::vector<std::string> Lines = Log.Lines();
    // The assets folder of the test is empty. The complaint about the missing file shows that the
    // sound step was reached although there was nobody to take the toast.
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "[CDRipper] completion sound: asset not found: sounds/cd-rip-complete.wav"),
              Lines.end());
}

TEST_F(window, EachCompletedRipIsAnnouncedOnce)
{
    // Two entries make a disc of two tracks, which is the count the expected text names.
    tarvik_test::ScopedEnv Lengths{"FAKE_CDPARANOIA_LENGTHS", "75 75"};
    WindowPtr W = Open();
    W->Settings.OutputDirectory = Dir / "music";
    // The second rip writes to the same folder as the first, so the mode has to let it save both
    // tracks again.
    W->Settings.OverwriteMode = CDRipOverwriteMode::AutoNumber;
    W->SelectTab(0);
    CDRipDriveState& Drive = *W->Drives.at(0);
    W->ScanSelectedDrive();
    // The tracks come from the scan, so toggling and ripping have to wait until its worker has
    // ended.
    ASSERT_TRUE(WaitForWorkers(*W));
    ASSERT_EQ(Drive.Phase, CDRipPhase::Ready);
    // A scan selects every track; a toggle flips one, invalid indices do nothing.
    W->ToggleTrack(0, 1);
    EXPECT_FALSE(Drive.Tracks.at(1).Selected);
    W->ToggleTrack(0, 1);
    W->ToggleTrack(0, 5);
    W->ToggleTrack(7, 0);
    W->ToggleTrack(-1, 0);
    EXPECT_TRUE(Drive.Tracks.at(0).Selected && Drive.Tracks.at(1).Selected);
    App.TakeNotifications();

    std::vector<Tarvik::Notification> Toasts;
    // TakeNotifications empties the application's queue, so every frame's toasts are gathered in
    // one list that the counts below rely on.
    const auto Frame = [&] {
        W->Render(0.0, 0.0);
        for (Tarvik::Notification& N : App.TakeNotifications())
            Toasts.push_back(std::move(N));
    };
    const std::string Expected = "Disc rip completed from " + Drive.Drive.DisplayName + ". 2 tracks saved.";

    // The first rip, with frames drawn while it runs.
    W->RipSelectedDrive();
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        Frame();
        return !Drive.WorkerRunning;
    }));
    ASSERT_EQ(Drive.Phase, CDRipPhase::Complete) << Drive.ErrorText;
    // The worker may end after the last Render of the loop but before the check, so one more frame
    // is needed to announce the rip.
    Frame();
    ASSERT_EQ(Toasts.size(), 1u);
    EXPECT_EQ(Toasts[0].Text, Expected);

    // A new rip clears the flag while the phase still reads Complete: never announced again.
    {
        // The fields are changed from outside the window's own code, so the drive's mutex is held
        // as for any shared state.
        std::lock_guard<std::mutex> Lock(Drive.Mutex);
        Drive.CompletionNotified = false;
        ++Drive.RipCount;
    }
    // A frame that looked only at the cleared flag and the phase would announce the old rip again
    // here.
    for (int I = 0; I < 5; ++I)
        Frame();
    EXPECT_EQ(Toasts.size(), 1u);

    // The second rip for real, started in the next frame, announces itself once.
    W->RipSelectedDrive();
    ASSERT_TRUE(tarvik_test::WaitUntil([&] {
        Frame();
        return !Drive.WorkerRunning;
    }));
    ASSERT_EQ(Drive.Phase, CDRipPhase::Complete) << Drive.ErrorText;
    // Many frames after the end show that the finished state is not announced a second time.
    for (int I = 0; I < 100; ++I)
        Frame();
    ASSERT_EQ(Toasts.size(), 2u);
    EXPECT_EQ(Toasts[1].Text, Expected);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(window, ClosingDuringARipCancelsItAndWaitsForTheWorker)
{
    tarvik_test::ScopedEnv Lengths{"FAKE_CDPARANOIA_LENGTHS", "75"};
    tarvik_test::ScopedEnv Slow{"FAKE_CDPARANOIA_READ_DELAY", "600"};
    // A plain pointer, because the checks need the object between Destroy and delete, which
    // WindowPtr does in one go. Open is not used for the same reason, so the metadata lookup is
    // switched off by hand.
    AudioCDRipperWindow* W = new AudioCDRipperWindow(7);
    ASSERT_TRUE(W->Init());
    W->Settings.OutputDirectory = Dir / "music";
    W->Settings.MetadataLookupEnabled = false;
    W->Settings.CddbEmail = "closing@example.org";
    CDRipDriveState& Drive = *W->Drives.at(0);
    W->SelectTab(0);
    W->ScanSelectedDrive();
    ASSERT_TRUE(WaitForWorkers(*W));
    W->RipSelectedDrive();
    // The stand-in is reading (and would for ten minutes).
    ASSERT_TRUE(tarvik_test::WaitUntil([] {
        // Waiting for the child process makes sure that the window closes in the middle of a read,
        // not before the rip has started its tool. The scan's own process is gone by then, as its
        // worker has ended.
        const std::vector<std::string> Names = tarvik_test::ChildProcessNames();
        return std::find(Names.begin(), Names.end(), "cdparanoia") != Names.end();
    }));
    // Earlier steps have already saved the settings. Without the file, its presence after Destroy
    // proves that closing wrote it.
    std::filesystem::remove(SettingsPath);

    W->Destroy();
    // Drive still refers to a state owned by the window: Destroy ends the worker but keeps the
    // drive states until the delete.
    EXPECT_FALSE(Drive.WorkerRunning);
    EXPECT_FALSE(Drive.Worker.joinable());
    EXPECT_EQ(Drive.Phase, CDRipPhase::Cancelled);
    EXPECT_EQ(W->View, nullptr);
    EXPECT_EQ(W->GetChild(1), nullptr);
    EXPECT_EQ(SettingsFile()["cddb_email"], "closing@example.org");
    const std::vector<std::string> Names = tarvik_test::ChildProcessNames();
    EXPECT_EQ(std::find(Names.begin(), Names.end(), "cdparanoia"), Names.end());
    delete W;
}

TEST_F(window, AWorkersProgressAsksForARedraw)
{
    WindowPtr W = Open();
    W->SelectTab(0);
    // Drops the calls made while opening the window and choosing the tab, so the damage found
    // below comes from the scan.
    Rend.Clear();
    W->ScanSelectedDrive();
    ASSERT_TRUE(WaitForWorkers(*W));
    // No input and no frame: the worker's own stores reported the damage.
    const std::vector<tarvik_test::RendCall> Damage = Rend.CallsNamed("invalidateFullFrame");
    ASSERT_FALSE(Damage.empty());
    for (const tarvik_test::RendCall& Call : Damage)
        EXPECT_EQ(Call.Reason, RenderDamageReason::Animation);
    // No frame was drawn in this time: the scan only asked for a redraw and did no drawing itself.
    EXPECT_EQ(Rend.Count("drawRect"), 0u);
}

} // namespace
