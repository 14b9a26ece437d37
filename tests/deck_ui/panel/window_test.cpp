// The deck window: its look, the one panel it attaches, the panel kept at the content area,
// focus on a primary click, and the window the desktop's registry makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "deck_ui/gldeckwindow.h"
#include "desktop_windows.h"
#include "shell/window_registry.h"

namespace {

using deck_panel_test::DeckCoreTest;

// Fixture for two ways of getting a deck window. MakeWindow builds one by hand that Deck owns; the
// registry tests create theirs into App and leave Deck null.
class window : public DeckCoreTest
{
protected:
    void TearDown() override
    {
        // Deck is null in the tests that go through the registry, so the check is needed. Both
        // kinds of window are gone before the base fixture's TearDown runs.
        if (Deck) {
            Deck->Destroy();
            Deck.reset();
        }
        App.DestroyAllWindows();
        DeckCoreTest::TearDown();
    }
    // Gives a window over the whole screen in NDC, top edge at 1 and bottom at -1, with the
    // corners set before Init. The reference lasts until TearDown. Call it once per test: a second
    // call would replace the first window without its Destroy.
    DIDuroWindow& MakeWindow()
    {
        Deck = std::make_unique<DIDuroWindow>(31);
        Deck->X1 = -1.0, Deck->Y1 = 1.0, Deck->X2 = 1.0, Deck->Y2 = -1.0;
        EXPECT_TRUE(Deck->Init());
        return *Deck;
    }
    std::unique_ptr<DIDuroWindow> Deck;
};

// Compares exactly, without a tolerance, so a colour that is only close counts as wrong.
bool WindowColourIsTheDecks(const GLColor& C)
{
    return C.R == 0.045f && C.G == 0.06f && C.B == 0.085f && C.Alpha == 0.98f;
}

} // namespace

TEST_F(window, InitGivesTitleColourAndNoInset)
{
    DIDuroWindow& W = MakeWindow();
    EXPECT_EQ(W.sTitleBarText, "DIDuro");
    ASSERT_NE(W.pColor, nullptr);
    EXPECT_TRUE(WindowColourIsTheDecks(*W.pColor));
    EXPECT_FALSE(W.bInsetChildContentByBorder);
    // Init alone makes no panel; that waits for AttachPanel.
    EXPECT_EQ(W.Panel(), nullptr);
}

TEST_F(window, AttachPanelMakesOnePanelAndKeepsItInPlace)
{
    DIDuroWindow& W = MakeWindow();
    // A second service, to show that a later AttachPanel ignores its argument: the first panel
    // comes back, still tied to Media, and Other never sees a handler registered.
    tarvik_test::FakeMediaService Other;
    DIDuroPanel* First = W.AttachPanel(&Media);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(W.AttachPanel(&Other), First);
    EXPECT_EQ(W.Panel(), First);
    EXPECT_EQ(First->MediaService, &Media);
    // The panel's ChildWindowID is 0, while its parent finds it under kPanelKey. The two numbers
    // are separate.
    EXPECT_EQ(First->ChildWindowID, 0u);
    EXPECT_EQ(W.GetChild(DIDuroWindow::kPanelKey), First);
    EXPECT_EQ(Other.CountCalls("RegisterExternalActionHandler"), 0);

    // Restored state moved the panel and recoloured the window: the next frame undoes both.
    First->SX1 = 0.3, First->SY1 = 0.2, First->SX2 = 0.6, First->SY2 = 0.9;
    *W.pColor = GLColor(1.0f, 0.0f, 0.0f, 1.0f);
    W.Render(0.0, 0.0);
    EXPECT_EQ(First->SX1, 0.0);
    EXPECT_EQ(First->SY1, 0.0);
    EXPECT_EQ(First->SX2, 1.0);
    EXPECT_EQ(First->SY2, 1.0);
    EXPECT_TRUE(WindowColourIsTheDecks(*W.pColor));
}

TEST_F(window, OnlyAPrimaryClickMovesFocusIntoTheLists)
{
    DIDuroWindow& W = MakeWindow();
    W.EventMouseClick(0, 0.0, 0.0); // no panel yet: the base handling only
    DIDuroPanel* Attached = W.AttachPanel(&Media);
    ASSERT_NE(Attached, nullptr);
    // Clears the flag of each list and the panel's own bBrowserHasFocus, so that focus seen
    // afterwards can only come from the next click.
    const auto ClearFocus = [Attached] {
        Attached->pBrowserList->bHasFocus = false;
        Attached->pPlaylistList->bHasFocus = false;
        Attached->bBrowserHasFocus = false;
    };
    for (int Button : {1, 2}) {
        ClearFocus();
        W.EventMouseClick(Button, 0.0, 0.0);
        EXPECT_FALSE(Attached->pBrowserList->bHasFocus) << Button;
        EXPECT_FALSE(Attached->pPlaylistList->bHasFocus) << Button;
    }
    ClearFocus();
    // Y = 0.99 is 0.01 below the top edge in a window 2.0 high, far above the lists.
    W.EventMouseClick(0, 0.0, 0.99); // the title bar counts too
    EXPECT_TRUE(Attached->pBrowserList->bHasFocus);
    EXPECT_TRUE(Attached->bBrowserHasFocus);
    // With one list focused already, a click leaves it there.
    Attached->pBrowserList->bHasFocus = false;
    // bBrowserHasFocus is still true from the click before, and even so the focus must not jump
    // back to the browser list.
    Attached->pPlaylistList->bHasFocus = true;
    W.EventMouseClick(0, 0.0, 0.0);
    EXPECT_FALSE(Attached->pBrowserList->bHasFocus);
    EXPECT_TRUE(Attached->pPlaylistList->bHasFocus);
}

TEST_F(window, DesktopRegistrationShowsTheDeckStatusAndHandsOnEdits)
{
    struct Edit
    {
        std::string Path;
        std::vector<float> Peaks;
        double Duration;
    };
    // The handler below holds Edits by reference, so the edit signal may be emitted only while
    // this body runs. The window itself stays in App until TearDown.
    std::vector<Edit> Edits;
    DesktopWindowHosts Hosts;
    Hosts.DeckMedia = &Media;
    Hosts.EditAudioFile = [&Edits](const std::string& Path, const std::vector<float>& Peaks, double Duration) {
        Edits.push_back({Path, Peaks, Duration});
    };
    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {}, Hosts);
    // The lookup takes the name in lower case and gives back the registered spelling.
    ASSERT_EQ(Registry.Find("diduro"), "DIDuro");

    // The cast gives null both for a failed Create and for a window of another type; the ASSERT
    // stops the test before either is used.
    auto* W = dynamic_cast<DIDuroWindow*>(Registry.Create("DIDuro", App, 77));
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->bHasStatusBar);
    EXPECT_EQ(W->sStatusBarText, "DIDuro ready. Add audio files from the source browser.");
    ASSERT_NE(W->Panel(), nullptr);
    EXPECT_EQ(W->Panel()->MediaService, &Media);

    // The text reaches the status bar within the call, with no frame rendered in between.
    W->Panel()->SetStatus("Shuffle on.");
    EXPECT_EQ(W->sStatusBarText, "Shuffle on.");
    W->Panel()->SignalEditFileRequested.emit("/music/a.ogg", std::vector<float>{0.5f, 0.25f}, 12.5);
    ASSERT_EQ(Edits.size(), 1u);
    EXPECT_EQ(Edits[0].Path, "/music/a.ogg");
    EXPECT_EQ(Edits[0].Peaks, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(Edits[0].Duration, 12.5);
}

// A radio stream's refusal goes to the deck window's status bar whole, for the bar to wrap (how
// it wraps is the window's, drawn with fonts in the window's own tests): the detail table's
// row cut it in its middle.
TEST_F(window, ARadioRefusalReachesTheStatusBarWhole)
{
    DesktopWindowHosts Hosts;
    Hosts.DeckMedia = &Media;
    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {}, Hosts);
    auto* W = dynamic_cast<DIDuroWindow*>(Registry.Create("DIDuro", App, 78));
    ASSERT_NE(W, nullptr);
    // This local Deck is the panel and hides the fixture's member of the same name, which stays
    // null here.
    DIDuroPanel& Deck = *W->Panel();
    const std::string Url = "http://127.0.0.1:8000/stream.wav";
    Deck.RadioStore.Stations = {{Url, Url, "", "", false, ""}};
    Deck.SelectedRadioStationIndex = 0;
    Deck.SetRadioMode(true);
    // The station is stored, selected and played in radio mode before the error is set, so the
    // report meets a deck that has asked for a stream.
    Deck.PlaySelectedRadioStation();
    DesktopMediaService::RadioStreamSnapshot Refused;
    Refused.State = DesktopMediaService::RadioStreamState::Error;
    Refused.MaxReconnectAttempts = 300;
    Refused.Error = "Audio sample rate 2 Hz is not supported (1000 Hz to 768 kHz).";
    Media.SetRadioStream(Refused);
    // SetRadioStream only changes what the service reports; the panel picks it up during a frame.
    // The retry limit of 300 has no place in the expected sentence.
    W->Render(0.0, 0.0); // the deck takes the report over
    const std::string Sentence = "Radio error: " + Refused.Error;
    EXPECT_EQ(W->sStatusBarText, Sentence);
    W->Render(0.0, 0.0);
    const auto Field = W->StatusBarFields.find("__wrap_left");
    ASSERT_NE(Field, W->StatusBarFields.end());
    std::vector<std::string> Lines;
    std::string Joined;
    // Splits the text at its line breaks. With "ab\ncd", Start 0 and End 2 give "ab", Start 3 and
    // End 5 give "cd", and Start 6 ends the loop. At the last line find returns npos, which min
    // turns into the text's length. An empty text counts as one empty line.
    for (std::size_t Start = 0; Start <= Field->second.Text.size();) {
        const std::size_t End = std::min(Field->second.Text.find('\n', Start), Field->second.Text.size());
        Lines.push_back(Field->second.Text.substr(Start, End - Start));
        Joined += (Joined.empty() ? "" : " ") + Lines.back();
        Start = End + 1;
    }
    EXPECT_LE(Lines.size(), 3u);
    EXPECT_EQ(W->StatusBarTextLines, static_cast<int>(Lines.size()));
    // Joining with one space undoes a wrap made at a space. A dropped word, an ellipsis or a break
    // inside a word would make the two differ.
    EXPECT_EQ(Joined, Sentence);
}
