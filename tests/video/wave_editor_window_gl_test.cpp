// The "Wave Editor" window's Save As through its file dialog in save mode, as a person uses
// it: the document's name proposed as ".ogg", a name typed with another ending refused in the
// dialog, the format following the ending typed (read back from the file), and the folder
// saved into remembered for the next Save As and in the window's state.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavformat/avformat.h>
}

#include "files/glfiledialogpanel.h"
#include "temp_dir.h"
#include "ui/glpanel.h"
#include "video/wave_editor_window.h"
#include "video_files.h"
#include "waveedit_access.h"
#include "video_host.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;

// The container libavformat finds in Path; "" when it does not open.
std::string ContainerOf(const std::string& Path)
{
    AVFormatContext* Format = nullptr;
    if (avformat_open_input(&Format, Path.c_str(), nullptr, nullptr) < 0)
        return "";
    const std::string Name = Format->iformat ? Format->iformat->name : "";
    avformat_close_input(&Format);
    return Name;
}

class wave_editor_window : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Host.Window->bVisible = false;
        Dir = fs::canonical(Files.Path()).string();
        fs::create_directories(Dir + "/out");
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                                           "-ac", "2", Dir + "/voice.wav"}));
        Window = Host.App.EmplaceWindow<WaveEditorWindow>(50, 50);
        ASSERT_NE(Window->GetEditor(), nullptr);
        Window->OpenFile(Dir + "/voice.wav", {}, 0.0);
    }

    // "Save As..." pressed; the dialog it shows.
    GLFileDialogPanel* SaveAs()
    {
        auto* Root = dynamic_cast<GLPanel*>(Window->GetChild(WaveEditorWindow::kRootKey));
        auto* Button = dynamic_cast<GLButton*>(dynamic_cast<GLPanel*>(Root->GetChild(0))->GetChild(1));
        EXPECT_EQ(Button->sText, "Save As...");
        Button->SignalButtonClick.emit();
        return Window->FindFileDialog();
    }
    // Types Name into the dialog's name field and presses its Save button.
    void SaveUnder(GLFileDialogPanel& Dialog, const std::string& Name)
    {
        auto* Input = dynamic_cast<GLTextInput*>(dynamic_cast<GLPanel*>(Dialog.GetChild(6))->GetChild(1));
        ASSERT_NE(Input, nullptr);
        Input->SetText(Name, false);
        auto* Save = dynamic_cast<GLButton*>(dynamic_cast<GLPanel*>(Dialog.GetChild(2))->GetChild(4));
        ASSERT_EQ(Save->sText, "Save");
        Save->SignalButtonClick.emit();
    }
    GLWindow* DialogWindow() { return Host.App.GetWindow(Window->DialogWindowId()); }
    // The first row's button with this caption, pressed.
    void Press(const std::string& Caption)
    {
        auto* Root = dynamic_cast<GLPanel*>(Window->GetChild(WaveEditorWindow::kRootKey));
        auto* Row = dynamic_cast<GLPanel*>(Root->GetChild(0));
        for (int Key = 0; Key < 7; ++Key)
            if (auto* Button = dynamic_cast<GLButton*>(Row->GetChild(Key)); Button && Button->sText == Caption) {
                Button->SignalButtonClick.emit();
                return;
            }
        ADD_FAILURE() << "no button " << Caption;
    }

    video_test::NoPipeWire Silent;
    tarvik_test::TempDir Files{"tarvik-wave-editor-window"};
    std::string Dir;
    video_test::VideoHost Host{900, 560};
    WaveEditorWindow* Window = nullptr;
};

} // namespace

TEST_F(wave_editor_window, SaveAsTakesANameAndItsFormatAndRemembersTheFolder)
{
    GLFileDialogPanel* Dialog = SaveAs();
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog->GetSelectionMode(), GLFileDialogPanel::SaveFile);
    EXPECT_EQ(DialogWindow()->sTitleBarText, "Save Audio As");
    EXPECT_EQ(Dialog->GetCurrentDirectory(), Dir) << "first in the document's folder";
    EXPECT_EQ(Dialog->GetSaveName(), "voice.ogg") << "voice.wav in a format it saves";

    // Another ending: refused in the dialog, which stays, and nothing is written.
    SaveUnder(*Dialog, "voice.wav.flac");
    EXPECT_EQ(Dialog->GetStatusText(), "Cannot save voice.wav.flac: use a name ending in .ogg or .mp3.");
    EXPECT_TRUE(DialogWindow()->bVisible);
    EXPECT_FALSE(fs::exists(Dir + "/voice.wav.flac"));

    // The ending typed is the format, in the folder typed.
    SaveUnder(*Dialog, "out/take.mp3");
    EXPECT_FALSE(DialogWindow()->bVisible);
    EXPECT_EQ(ContainerOf(Dir + "/out/take.mp3"), "mp3");
    EXPECT_EQ(Window->sStatusBarText, "Saved " + Dir + "/out/take.mp3.");
    EXPECT_EQ(Window->GetSaveFolder(), Dir + "/out");

    // The next Save As starts there.
    Dialog = SaveAs();
    EXPECT_EQ(Dialog->GetCurrentDirectory(), Dir + "/out");
    SaveUnder(*Dialog, "take.ogg");
    EXPECT_EQ(ContainerOf(Dir + "/out/take.ogg"), "ogg");
    EXPECT_FALSE(fs::exists(Dir + "/take.ogg"));

    // Kept with the window's state.
    nlohmann::json State = nlohmann::json::object();
    Window->SerializeExtraState(State);
    EXPECT_EQ(State["save_folder"], Dir + "/out");
    auto* Again = Host.App.EmplaceWindow<WaveEditorWindow>(51, 51);
    Again->ApplyExtraState(nlohmann::json::parse(State.dump()));
    EXPECT_EQ(Again->GetSaveFolder(), Dir + "/out");
}

// An edit of the window's buttons that would do nothing says why in the status bar, where the
// user pressed it, and changes nothing: Copy, Cut and Delete with the playhead moved but
// nothing selected, or a range shorter than a frame, say how this editor selects; Paste with
// nothing copied what to do first; a tab with no decoded audio that it has none, by the
// file's name as it is. With a selection they act and say so.
TEST_F(wave_editor_window, EditsThatWouldDoNothingSayWhyAndHowToSelect)
{
    using WA = GLWaveEditAccess;
    GLWaveEdit& Wave = *Window->GetEditor();
    Wave.SeekPlaybackTo(0.4); // where a plain drag leaves the playhead
    const std::vector<float> Before = WA::Pcm(Wave);
    const std::string HowTo = ": Shift+drag across the waveform to select.";
    struct Case
    {
        const char* Button;
        double A, B;
        std::string Want;
    };
    const Case Cases[] = {
        {"Copy", 0.0, 0.0, "Nothing selected to copy" + HowTo},
        {"Cut", 0.0, 0.0, "Nothing selected to cut" + HowTo},
        {"Delete", 0.0, 0.0, "Nothing selected to delete" + HowTo},
        {"Cut", 0.5, 0.500005, "Nothing selected to cut" + HowTo}, // within one frame
        {"Paste", 0.0, 0.0, "Nothing to paste: Copy or Cut a range first."},
    };
    for (const Case& C : Cases) {
        WA::SetSelection(Wave, C.A, C.B);
        Window->SetStatusBarText("");
        Press(C.Button);
        EXPECT_EQ(Window->sStatusBarText, C.Want) << C.Button;
        EXPECT_EQ(WA::Pcm(Wave), Before) << C.Button;
        EXPECT_FALSE(Wave.IsModified()) << C.Button;
        EXPECT_EQ(Wave.EditRefusal(GLWaveEdit::EditAction::Cut).empty(), false);
    }

    // Selected, they act: the status bar says what was done.
    Wave.SetHostedSelection(0.2, 0.4);
    EXPECT_EQ(Wave.EditRefusal(GLWaveEdit::EditAction::Cut), "");
    Press("Cut");
    EXPECT_EQ(Window->sStatusBarText, "cut 0.200 s - 0.400 s");
    EXPECT_NEAR(Wave.DurationSec, 0.8, 1e-3);
    WA::SetHover(Wave, 0.2); // paste goes where the pointer last was in the plot
    Press("Paste");
    EXPECT_EQ(Window->sStatusBarText, "paste 0.200 s - 0.400 s");
    EXPECT_NEAR(Wave.DurationSec, 1.0, 1e-3);

    // A tab whose file did not decode (its peaks over 3 s shown), selected or not.
    const std::string Garbage = Dir + "/garbage.wav";
    tarvik_test::WriteFile(Garbage, "RIFF....WAVEjunk");
    Window->OpenFile(Garbage, std::vector<float>(30, 0.5f), 3.0);
    Wave.SetHostedSelection(1.0, 2.0);
    for (const auto& [Button, Verb] : std::vector<std::pair<std::string, std::string>>{
             {"Copy", "copy"}, {"Cut", "cut"}, {"Delete", "delete"}, {"Paste", "paste into"}}) {
        Press(Button);
        EXPECT_EQ(Window->sStatusBarText, "garbage.wav has no decoded audio to " + Verb + ".");
    }
    EXPECT_DOUBLE_EQ(Wave.DurationSec, 3.0);
}
