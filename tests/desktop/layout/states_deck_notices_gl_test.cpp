// DIDuro's notices as a user meets them: a folder enqueued with files a playlist cannot hold
// (a line break in the name) beside ones it can, the refused name short or 200 characters
// long, outside ASCII, with "#" and "%"; each also maximized. The status bar shows the
// refused name and the cause whole at the smallest screen, windowed and maximized, however
// the line has to be laid out. A start the media service refuses, of a track with such a long
// name: the bar names it and reads the reason whole, also at the window's narrowest.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "fake_media_service.h"
#include "services/printable_text.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "window_states.h"

namespace {

namespace fs = std::filesystem;
using tarvik_test::WindowProbe;

// Files a playlist holds, and the cause the deck gives for one it does not.
const std::vector<std::string> kNoticeStorable = {"one.mp3", "two #2.mp3", "Ünïcødé ✓.mp3", "100% pure.mp3",
                                            "zz last.flac"};
constexpr const char* kNoticeCause = "a playlist cannot hold a line break";

std::string NoticeLongName()
{
    // 200 characters (not bytes) before the extension, with a line break in its middle.
    std::string Name = "Ünïcødé ✓ #3 100% ";
    while (Name.size() < 110)
        Name += "long-";
    Name += "\n";
    std::string Tail = "after the break ";
    while (Tail.size() < 60)
        Tail += "more ";
    Name += Tail;
    // Pad with ASCII to 200 characters as the display counts them.
    std::size_t Chars = 0;
    for (unsigned char C : Name)
        Chars += (C & 0xC0) != 0x80;
    Name.append(Chars < 200 ? 200 - Chars : 0, 'x');
    return Name + ".mp3";
}

// A folder in the sandbox's Music folder with the storable files and Refused, enqueued from
// the browser as its Enqueue button does.
void EnqueueNoticeFolder(WindowProbe& Probe, DIDuroPanel& Deck, const std::vector<std::string>& Refused)
{
    const fs::path Music = Probe.Home() + "/Music";
    const fs::path Folder = Music / "Fresh";
    fs::create_directories(Folder);
    for (const std::string& Name : kNoticeStorable)
        std::ofstream(Folder / Name) << "x";
    for (const std::string& Name : Refused)
        std::ofstream(Folder / Name) << "x";
    Deck.NavigateBrowserTo(Music);
    const auto Row = std::find(Deck.BrowserEntries.begin(), Deck.BrowserEntries.end(), Folder);
    ASSERT_NE(Row, Deck.BrowserEntries.end());
    ASSERT_NE(Deck.pBrowserList, nullptr);
    Deck.pBrowserList->SetSelectedIndex(int(Row - Deck.BrowserEntries.begin()), false);
    Deck.EnqueueSelectedBrowserEntry();
}

DIDuroPanel* NoticeDeckOf(GLWindow& Window)
{
    auto* Deck = dynamic_cast<DIDuroWindow&>(Window).Panel();
    EXPECT_NE(Deck, nullptr);
    return Deck;
}

bool AddNoticeStates(const std::string& State, std::vector<std::string> Refused)
{
    return layout_test::AddStateAndMaximized("DIDuro", State, [Refused](WindowProbe& Probe, GLWindow& Window) {
        if (DIDuroPanel* Deck = NoticeDeckOf(Window))
            EnqueueNoticeFolder(Probe, *Deck, Refused);
    });
}

const bool kRefused = AddNoticeStates("refused-enqueue", {"new\nline.mp3", "second\nbreak.mp3"});
const bool kRefusedLong = AddNoticeStates("refused-enqueue-long-name", {NoticeLongName()});

// The status bar's runs read top to bottom, left to right, joined without white space: a
// text wrapped over lines reads as one.
std::string NoticeStatusReading(const tarvik_test::FrameText& Frame, GLWindow& Window, const WindowProbe& Probe)
{
    double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
    if (!Window.GetStatusBarRect(X1, Top, X2, Bottom))
        return {};
    const float TopPx = float((1.0 - Top) * 0.5 * Probe.Height());
    const float BottomPx = float((1.0 - Bottom) * 0.5 * Probe.Height());
    std::vector<const tarvik_test::TextRunBox*> Runs;
    for (const tarvik_test::TextRunBox& Run : Frame.Runs)
        if (Run.Top >= TopPx - 1.0f && Run.Bottom <= BottomPx + 1.0f)
            Runs.push_back(&Run);
    std::sort(Runs.begin(), Runs.end(), [](const auto* A, const auto* B) {
        return A->Baseline != B->Baseline ? A->Baseline < B->Baseline : A->Left < B->Left;
    });
    std::string Out;
    for (const auto* Run : Runs)
        for (char C : Run->Text)
            if (C != ' ')
                Out += C;
    return Out;
}

std::string NoticeWithoutSpaces(const std::string& Text)
{
    std::string Out;
    for (char C : Text)
        if (C != ' ')
            Out += C;
    return Out;
}

// ---- A start that fails ----

// A track whose name is 200 characters, outside ASCII, with "#" and "%", that the media service
// refuses to open: the bar names it (cut in its middle) and reads the reason whole, at the
// window's default size, maximized and at its narrowest.
std::string FailedStartName()
{
    std::string Name = "Ünïcødé ✓ #3 100% ";
    while (GLUtf8::DisplayWidth(Name) < 180)
        Name += "Nachtmix für Zoë ";
    return Name.substr(0, std::size_t(GLUtf8::PrefixEnd(Name, 180))) + " the end #9 100%.mp3";
}
constexpr const char* kFailedStartReason = "Invalid data found when processing input";

void FailStart(WindowProbe& Probe, GLWindow& Window)
{
    DIDuroPanel* Deck = NoticeDeckOf(Window);
    if (!Deck)
        return;
    auto& Media = layout_test::HoldUntilTestEnds(std::make_unique<tarvik_test::FakeMediaService>());
    Deck->MediaService = &Media;
    DIDuroTrackEntry Track;
    Track.Filename = FailedStartName();
    Track.FullPath = Probe.Home() + "/Music/" + Track.Filename;
    DIDuroPlaylist& List = Deck->PlaylistManager.ActivePlaylist();
    List.Tracks = {Track};
    Deck->RefreshPlaylistRows(true);
    Deck->pPlaylistList->SetSelectedIndex(0, false);
    Media.FailNextPlay(std::string("Failed to open audio file: ") + kFailedStartReason);
    Deck->PlaySelectedTrack();
    Probe.Settle(200);
    const std::string Read = NoticeStatusReading(Probe.Draw(), Window, Probe);
    EXPECT_EQ(Read.rfind(NoticeWithoutSpaces("Failed to open audio file Ünïcødé ✓ #3 100%"), 0), 0u)
        << "the bar reads: " << Read;
    const std::string Tail = NoticeWithoutSpaces(std::string("100%.mp3: ") + kFailedStartReason);
    EXPECT_TRUE(Read.size() > Tail.size() && Read.compare(Read.size() - Tail.size(), Tail.size(), Tail) == 0)
        << "the name's end and the reason whole; the bar reads: " << Read;
}

const bool kFailedStart = [] {
    layout_test::AddStateAndMaximized("DIDuro", "failed-start-long-name", FailStart);
    return layout_test::AddState("DIDuro", "failed-start-long-name-narrowest", [](WindowProbe& Probe, GLWindow& Window) {
        layout_test::Narrowest(Window);
        Probe.Settle(100);
        FailStart(Probe, Window);
    });
}();

// The refused name (its line break shown as "\x0A") and the cause are read on the bar.
TEST(deck_notices, RefusedNameAndCauseShowOnTheStatusBar)
{
    const std::vector<std::vector<std::string>> Cases = {
        {"new\nline.mp3"}, {"Ünïcødé ✓ #1 100%\nbreak.mp3", "Ünïcødé ✓ #9\nbreak.mp3"}, {NoticeLongName()}};
    for (const std::vector<std::string>& Refused : Cases)
        for (const bool bMaximized : {false, true}) {
            SCOPED_TRACE(testing::Message() << tarvik_text::VisibleControls(Refused.front())
                                            << (bMaximized ? " maximized" : " windowed"));
            WindowProbe Probe(1280, 800);
            ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
            GLWindow* Window = Probe.Open("DIDuro");
            ASSERT_NE(Window, nullptr);
            Probe.Settle();
            DIDuroPanel* Deck = NoticeDeckOf(*Window);
            ASSERT_NE(Deck, nullptr);
            if (bMaximized)
                layout_test::Maximize(*Window);
            EnqueueNoticeFolder(Probe, *Deck, Refused);
            Probe.Settle(200);
            const std::string Read = NoticeStatusReading(Probe.Draw(), *Window, Probe);
            const std::string Name = NoticeWithoutSpaces(tarvik_text::VisibleControls(Refused.front()));
            EXPECT_NE(Read.find(Name), std::string::npos) << "the bar reads: " << Read;
            EXPECT_NE(Read.find(NoticeWithoutSpaces(kNoticeCause)), std::string::npos) << "the bar reads: " << Read;
            if (Refused.size() > 1)
                EXPECT_NE(Read.find("and1more"), std::string::npos) << "the bar reads: " << Read;
            EXPECT_NE(Read.find("Enqueued5track(s)"), std::string::npos) << "the bar reads: " << Read;
        }
}

} // namespace
