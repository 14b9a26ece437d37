// The "Wave Editor" window never drops an edit without an answer. A 2 s file with a range
// deleted is closed by its tab, by the window's close (the desktop's RequestUserClose) and by
// the desktop's quit (RequestUserQuit); the question over the window answers Save, Discard
// and Cancel by its buttons and its keys. Cancel keeps the window, the tab and the edit;
// Discard closes; Save writes the tab's own Ogg file, or goes through Save As for a WAV file
// (the tab then carrying the name saved under) and closes after. The question is read back
// (test-artifacts/wave_editor_question.png), and the edited tab's title gains its mark.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/glfiledialogpanel.h"
#include "platform/sdl_compat_keys.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "ui/glpanel.h"
#include "video/glwaveedit.h"
#include "video/wave_editor_window.h"
#include "video_files.h"
#include "video_host.h"
#include "widgets/glbutton.h"
#include "widgets/glquestion_overlay.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using video_test::Shot;

enum class Answer
{
    SaveButton,
    DiscardButton,
    CancelButton,
    EscapeKey,
    DiscardKey,
    SaveKey,
};

class wave_editor_unsaved : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Host.Window->bVisible = false;
        Dir = fs::canonical(Files.Path()).string();
        for (const char* Name : {"noise.wav", "noise.ogg"})
            ASSERT_TRUE(video_test::RunFfmpeg(
                {"-f", "lavfi", "-i", "anoisesrc=duration=2:sample_rate=48000", "-ac", "2", Dir + "/" + Name}));
    }

    // A window with File open and [0.5, 1.0] s deleted from it.
    WaveEditorWindow* OpenEdited(const std::string& File)
    {
        auto* Window = App->EmplaceWindow<WaveEditorWindow>(NextId, NextId);
        ++NextId;
        Window->OpenFile(Dir + "/" + File, {}, 0.0);
        GLWaveEdit* Editor = Window->GetEditor();
        Editor->SetHostedSelection(0.5, 1.0);
        Editor->RequestDeleteSelection();
        EXPECT_TRUE(Editor->IsModified());
        return Window;
    }
    void Give(WaveEditorWindow& Window, Answer A)
    {
        GLQuestionOverlay& Q = *Window.GetQuestion();
        ASSERT_TRUE(Q.IsAsking());
        ASSERT_EQ(Q.GetAnswers(), (std::vector<std::string>{"Save", "Discard", "Cancel"}));
        const auto Key = [&Window](int Sym) { EXPECT_TRUE(Window.DispatchGlobalKey(Sym, false, false, false)); };
        switch (A) {
        case Answer::SaveButton: Q.AnswerButton(0)->SignalButtonClick.emit(); break;
        case Answer::DiscardButton: Q.AnswerButton(1)->SignalButtonClick.emit(); break;
        case Answer::CancelButton: Q.AnswerButton(2)->SignalButtonClick.emit(); break;
        case Answer::EscapeKey: Key(sdl_compat::SDLK_ESCAPE); break;
        case Answer::DiscardKey: Key('d'); break;
        case Answer::SaveKey: Key(sdl_compat::SDLK_RETURN); break;
        }
    }
    // The desktop's next turn, which acts on the answers given.
    void Turn() { App->Frame({}); }
    bool Alive(std::uint64_t Id) const { return App->GetWindow(Id) != nullptr; }
    // The windows opened from here on live on Desktop.
    void UseDesktop(DesktopTarvik& Desktop)
    {
        App = &Desktop;
        Host.Scope.Root.pTarvik = &Desktop;
    }
    // Types Name into the open Save As dialog and presses Save.
    void SaveUnder(WaveEditorWindow& Window, const std::string& Name)
    {
        GLFileDialogPanel* Dialog = Window.FindFileDialog();
        ASSERT_NE(Dialog, nullptr);
        auto* Input = dynamic_cast<GLTextInput*>(dynamic_cast<GLPanel*>(Dialog->GetChild(6))->GetChild(1));
        ASSERT_NE(Input, nullptr);
        Input->SetText(Name, false);
        dynamic_cast<GLButton*>(dynamic_cast<GLPanel*>(Dialog->GetChild(2))->GetChild(4))->SignalButtonClick.emit();
    }
    // The window alone drawn into the target.
    Shot DrawWindow(WaveEditorWindow& Window, const std::string& Name)
    {
        Host.Window->bVisible = false;
        Window.SetGeometry(-1.0, 1.0, 1.0, -1.0);
        GLWindow* Saved = Host.Window;
        Host.Window = &Window;
        Shot Out = Host.Draw(Name);
        Host.Window = Saved;
        return Out;
    }
    static int CountNear(const Shot& S, const GLColor& C, int X0, int Y0, int X1, int Y1)
    {
        int Count = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X)
                Count += bool(video_test::Near(S.Pixels[size_t(Y) * S.W + X], C));
        return Count;
    }

    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Files{"tarvik-wave-editor-unsaved"};
    std::string Dir;
    video_test::VideoHost Host{1000, 560};
    std::uint64_t NextId = 50;
    DesktopTarvik* App = &Host.App;
};

} // namespace

TEST_F(wave_editor_unsaved, WindowCloseAndQuitWaitForTheAnswer)
{
    struct Case
    {
        const char* Name;
        const char* File;
        bool bQuit;
        Answer Given;
        bool bClosed; // the window gone, or the quit agreed
    };
    const Case Cases[] = {
        {"close, Escape", "noise.wav", false, Answer::EscapeKey, false},
        {"close, Cancel", "noise.wav", false, Answer::CancelButton, false},
        {"close, Discard", "noise.wav", false, Answer::DiscardButton, true},
        {"quit, Escape", "noise.wav", true, Answer::EscapeKey, false},
        {"quit, Cancel", "noise.ogg", true, Answer::CancelButton, false},
        {"quit, d", "noise.wav", true, Answer::DiscardKey, true},
        {"close, Save into its Ogg file", "noise.ogg", false, Answer::SaveButton, true},
        {"quit, Return saves into its Ogg file", "noise.ogg", true, Answer::SaveKey, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A desktop of its own: an agreed quit stays agreed.
        DesktopTarvik Desktop;
        UseDesktop(Desktop);
        ASSERT_TRUE(video_test::RunFfmpeg(
            {"-f", "lavfi", "-i", "anoisesrc=duration=2:sample_rate=48000", "-ac", "2", Dir + "/noise.ogg"}));
        WaveEditorWindow* Window = OpenEdited(C.File);
        const std::uint64_t Id = Window->WindowID;
        const double Edited = Window->GetEditor()->DurationSec;
        if (C.bQuit)
            App->RequestUserQuit();
        else
            App->RequestUserClose(Id);
        Turn();
        ASSERT_TRUE(Alive(Id)) << "nothing goes before the answer";
        EXPECT_FALSE(App->IsUserQuitAgreed());
        EXPECT_EQ(App->IsUserQuitPending(), C.bQuit);
        EXPECT_NE(Window->GetQuestion()->GetText().find("noise."), std::string::npos)
            << Window->GetQuestion()->GetText();
        // No key or text reaches the editor meanwhile.
        EXPECT_TRUE(Window->DispatchGlobalKey('x', false, false, false));
        EXPECT_TRUE(Window->DispatchTextInput("x"));

        Give(*Window, C.Given);
        Turn();
        if (C.bQuit) {
            EXPECT_EQ(App->IsUserQuitAgreed(), C.bClosed);
            EXPECT_FALSE(App->IsUserQuitPending());
            EXPECT_TRUE(Alive(Id)) << "the quit itself closes the windows";
        } else {
            EXPECT_EQ(Alive(Id), !C.bClosed);
        }
        if (Alive(Id)) {
            EXPECT_FALSE(Window->GetQuestion()->IsAsking());
            if (!C.bClosed) {
                EXPECT_TRUE(Window->GetEditor()->IsModified()) << "Cancel keeps the edit";
                EXPECT_NEAR(Window->GetEditor()->DurationSec, Edited, 1e-9);
            }
        }
        if (C.Given == Answer::SaveButton || C.Given == Answer::SaveKey) {
            GLWaveEdit Again;
            Again.SetExternalPeakWaveform(Dir + "/noise.ogg", {}, 0.0);
            EXPECT_NEAR(Again.DurationSec, Edited, 0.05) << "the file holds the edit";
        }
        Desktop.DestroyAllWindows();
        UseDesktop(Host.App);
    }
}

TEST_F(wave_editor_unsaved, SaveGoesThroughSaveAsForAWavFileAndRenamesTheTab)
{
    WaveEditorWindow* Window = OpenEdited("noise.wav");
    const std::uint64_t Id = Window->WindowID;
    const double Edited = Window->GetEditor()->DurationSec;

    // The dialog closed without a name: nothing closes.
    App->RequestUserClose(Id);
    Give(*Window, Answer::SaveButton);
    GLWindow* Dialog = App->GetWindow(Window->DialogWindowId());
    ASSERT_NE(Dialog, nullptr);
    EXPECT_TRUE(Dialog->bVisible);
    EXPECT_EQ(Window->GetQuestion()->GetAnswers(), std::vector<std::string>{"Cancel"}) << "the window waits";
    Dialog->SetVisible(false);
    Turn();
    EXPECT_TRUE(Alive(Id));
    EXPECT_FALSE(Window->GetQuestion()->IsAsking());
    EXPECT_TRUE(Window->GetEditor()->IsModified());

    // A name given: saved, the tab renamed, then the window closes.
    App->RequestUserClose(Id);
    Give(*Window, Answer::SaveKey);
    SaveUnder(*Window, "noise_edited.ogg");
    EXPECT_EQ(Window->GetEditor()->SourcePath(), Dir + "/noise_edited.ogg");
    EXPECT_FALSE(Window->GetEditor()->IsModified());
    Turn();
    EXPECT_FALSE(Alive(Id));
    GLWaveEdit Again;
    Again.SetExternalPeakWaveform(Dir + "/noise_edited.ogg", {}, 0.0);
    EXPECT_NEAR(Again.DurationSec, Edited, 0.05);
}

TEST_F(wave_editor_unsaved, EveryEditedTabIsAskedAboutInTurn)
{
    WaveEditorWindow* Window = OpenEdited("noise.wav");
    GLWaveEdit& Editor = *Window->GetEditor();
    Window->OpenFile(Dir + "/noise.ogg", {}, 0.0); // clean
    Window->OpenFile(Dir + "/noise.wav", {}, 0.0);
    Editor.ApplyGainPercent(50.0, nullptr);
    ASSERT_EQ(Editor.DocumentCount(), 4); // the window's own untitled tab first
    const std::uint64_t Id = Window->WindowID;

    // Discard for the first, Cancel for the second: the window stays with both edits.
    App->RequestUserClose(Id);
    EXPECT_EQ(Editor.ActiveDocument(), 1) << "the tab asked about is shown";
    Give(*Window, Answer::DiscardButton);
    ASSERT_TRUE(Window->GetQuestion()->IsAsking());
    EXPECT_EQ(Editor.ActiveDocument(), 3);
    Give(*Window, Answer::EscapeKey);
    Turn();
    EXPECT_TRUE(Alive(Id));
    EXPECT_TRUE(Editor.IsDocumentModified(1));
    EXPECT_TRUE(Editor.IsDocumentModified(3));

    // Discard for both: closed.
    App->RequestUserClose(Id);
    Give(*Window, Answer::DiscardKey);
    Give(*Window, Answer::DiscardKey);
    Turn();
    EXPECT_FALSE(Alive(Id));
}

TEST_F(wave_editor_unsaved, ClosingAnEditedTabAsksAndTheQuestionCoversTheWindow)
{
    WaveEditorWindow* Window = OpenEdited("noise.wav");
    GLWaveEdit& Editor = *Window->GetEditor();
    ASSERT_EQ(Editor.DocumentCount(), 2);

    // The edited tab's title gains its mark: more text in the tab bar than the same title
    // without it (saved under a name as long, then edited again).
    const auto TabText = [&](const Shot& S) {
        // Rows are read bottom up: the strip under the editor's top edge.
        const int Top = int((Editor.LY1 + 1.0) / 2.0 * S.H), Left = int((Editor.LX1 + 1.0) / 2.0 * S.W);
        const int Right = int((Editor.LX2 + 1.0) / 2.0 * S.W);
        int Bright = 0;
        for (int Y = Top - 34; Y < Top; ++Y)
            for (int X = Left; X < Right; ++X) {
                const auto& Px = S.Pixels[size_t(Y) * S.W + X];
                Bright += Px.R + Px.G + Px.B > 420;
            }
        return Bright;
    };
    Window->SaveTo(Dir + "/noise_edited.ogg");
    ASSERT_FALSE(Editor.IsModified());
    const Shot Clean = DrawWindow(*Window, "wave_editor_clean_tab");
    Editor.SetHostedSelection(0.1, 0.2);
    Editor.RequestDeleteSelection();
    const Shot MarkedAgain = DrawWindow(*Window, "wave_editor_marked_tab");
    EXPECT_TRUE(Editor.IsModified());
    EXPECT_GT(TabText(MarkedAgain), TabText(Clean) + 10);

    // The tab's close asks; the box covers the middle of the window in its border colour.
    Editor.AskBeforeClosingModified(1);
    ASSERT_TRUE(Window->GetQuestion()->IsAsking());
    const Shot Asked = DrawWindow(*Window, "wave_editor_question");
    const GLColor Gold(0.86f, 0.74f, 0.28f, 1.0f), Fill(0.08f, 0.11f, 0.17f, 1.0f);
    EXPECT_GT(CountNear(Asked, Gold, 0, 0, Asked.W, Asked.H), 400) << "the box's border";
    EXPECT_GT(CountNear(Asked, Fill, Asked.W / 3, Asked.H / 3, 2 * Asked.W / 3, 2 * Asked.H / 3), 2000)
        << "the box's opaque fill";
    EXPECT_EQ(CountNear(Clean, Gold, 0, 0, Clean.W, Clean.H), 0);

    struct Case
    {
        const char* Name;
        Answer Given;
        int CountAfter;
    };
    const Case Cases[] = {
        {"Escape keeps the tab", Answer::EscapeKey, 2},
        {"Cancel keeps the tab", Answer::CancelButton, 2},
        {"Discard closes it", Answer::DiscardButton, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (!Window->GetQuestion()->IsAsking())
            Editor.AskBeforeClosingModified(1);
        Give(*Window, C.Given);
        EXPECT_EQ(Editor.DocumentCount(), C.CountAfter);
        EXPECT_FALSE(Window->GetQuestion()->IsAsking());
        EXPECT_TRUE(Alive(Window->WindowID)) << "a tab's close never closes the window";
    }
}
