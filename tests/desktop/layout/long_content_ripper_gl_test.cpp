// Long content for the CD ripper: eight drives with long vendor and model names (two rows of
// tabs), the last one scanned by the stand-in cdparanoia (24 tracks), then a 60-character
// artist and album, long track titles, two CDDB candidates, a rip under way to a long output
// path, long log lines, and a long output folder and naming template in the settings.
#include <mutex>
#include <string>

#include "long_content.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/fake_drives.h"
#include "temp_dir.h"

namespace {

using tarvik_test::WindowProbe;

std::string RipperLongName(const std::string& Stem, std::size_t Length)
{
    std::string Text = Stem;
    while (Text.size() < Length)
        Text += " " + Stem;
    return Text.substr(0, Length);
}

void FillRipper(WindowProbe& Probe, GLWindow& Window)
{
    auto& Ripper = static_cast<AudioCDRipperWindow&>(Window);
    Ripper.Settings.MetadataLookupEnabled = false;
    Ripper.Settings.OutputDirectory = Probe.Home() + "/" + RipperLongName("Music Library Archive", 90);
    Ripper.Settings.NamingTemplate = "{album_artist}/{album} ({year})/{track:02} - {artist} - {title} [{genre}]";
    {
        const tarvik_test::FakeDriveTree Tree;
        for (int N = 0; N < 8; ++N) {
            if (N >= 2)
                Tree.AddNode("sr" + std::to_string(N));
            Tree.SetVendorModel(N, "PLEXTOR CORPORATION", "PX-891SAF PLUS ULTRA SLIM EXTERNAL " + std::to_string(N));
        }
        const tarvik_test::ScopedEnv Path("PATH", tarvik_test::PathWithRipperStandins());
        const tarvik_test::ScopedEnv Lengths("FAKE_CDPARANOIA_LENGTHS",
                                             "16727 15073 13401 20212 9876 18000 17342 12001 22499 14444 16666 "
                                             "19999 16727 15073 13401 20212 9876 18000 17342 12001 22499 14444 "
                                             "16666 19999");
        Ripper.RescanDrives();
        Ripper.SelectTab(static_cast<int>(Ripper.Drives.size()) - 1);
        Ripper.ScanSelectedDrive();
        tarvik_test::WaitUntil([&] { return !Ripper.Drives.back()->WorkerRunning; }, 30.0);
    }
    CDRipDriveState& State = *Ripper.Drives.back();
    std::lock_guard<std::mutex> Lock(State.Mutex);
    State.AlbumArtist = RipperLongName("The Extraordinarily Long Named Orchestra", 60);
    State.AlbumTitle = RipperLongName("Symphonies and Variations for Strings", 60);
    State.Year = "1998";
    State.Genre = RipperLongName("Contemporary Classical", 60);
    for (std::size_t Index = 0; Index < State.Tracks.size(); ++Index)
        State.Tracks[Index].Title =
            RipperLongName("Movement " + std::to_string(Index + 1) + " Allegro ma non troppo e molto vivace", 90);
    for (int N = 1; N <= 2; ++N) {
        CDRipCddbEntry Entry;
        Entry.Category = "classical";
        Entry.DiscId = "a70d4f1" + std::to_string(N);
        Entry.AlbumArtist = State.AlbumArtist;
        Entry.AlbumTitle = State.AlbumTitle;
        Entry.Year = "1998";
        Entry.Genre = State.Genre;
        State.CddbEntries.push_back(Entry);
    }
    State.SelectedCddbEntry = 0;
    State.Phase = CDRipPhase::Encoding;
    State.Drive.Status = RipperLongName("Encoding track 7 of 24 to OGG Vorbis quality 5", 80);
    State.CurrentTrackNumber = 7;
    State.TrackProgress = 0.45;
    State.DiscProgress = 0.27;
    State.SpeedX = 1.2345;
    State.EtaSeconds = 754.0;
    State.CurrentOutputPath = Ripper.Settings.OutputDirectory.string() + "/" + State.AlbumArtist + "/" +
                              State.AlbumTitle + "/07 - " + State.Tracks[6].Title + ".ogg";
    for (int N = 0; N < 40; ++N)
        State.Log.push_back("$ ffmpeg -hide_banner -y -i /tmp/tarvik-rip-" + std::to_string(N) +
                            "/track07.wav -c:a libvorbis -q:a 5 -metadata title=" + State.Tracks[6].Title);
}

const bool kRipperLongContent = layout_test::AddLongContent("cd_ripper", FillRipper);

// The settings tab after the drives, with the long output folder and naming template; windowed
// and maximized, as the long content.
const bool kRipperSettingsState =
    layout_test::AddStateAndMaximized("cd_ripper", "settings", [](WindowProbe& Probe, GLWindow& Window) {
        FillRipper(Probe, Window);
        auto& Ripper = static_cast<AudioCDRipperWindow&>(Window);
        Ripper.SelectTab(static_cast<int>(Ripper.Drives.size()));
    });

} // namespace
