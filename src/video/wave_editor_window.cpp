/*
 * Builds the wave editor window, carries out its buttons' actions through the editor widget, and
 * runs the question asked before unsaved edits are given up. Buttons act on the editor's active
 * document, and outcomes reach the user through Report. The file dialog lives in a second window
 * found by id, and its choice comes back through a handler that looks this window up again. A
 * close starts in BeginCloseFlow, goes tab by tab through AskNext, AnswerQuestion and
 * FinishAskedTab, and ends with the tab closed or the application told the outcome. Flow,
 * FlowTabs, AskedTab and bFlowAwaitsSaveAs hold that state between events.
 */
#include "video/wave_editor_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/core.h"
#include "core/tarvik.h"
#include "files/glfiledialogpanel.h"
#include "text/glcolor.h"
#include "ui/glpanel.h"
#include "ui/glpanel_layout_utils.h"
#include "ui/glwindow_placement.h"
#include "video/glwaveedit.h"
#include "widgets/glbutton.h"
#include "widgets/glquestion_overlay.h"
#include "widgets/gltextinput.h"
#include "widgets/gltheme_styles.h"

namespace {

constexpr double kWaveWindowWidthPx = 1000.0, kWaveWindowHeightPx = 560.0;
constexpr double kWaveDialogWidthPx = 1040.0, kWaveDialogHeightPx = 700.0;
// Keys of the root panel's three children; the layout calls in Init name the children by them, so
// each must stay unique within that panel.
constexpr int kWaveRowOpenKey = 0, kWaveRowGainKey = 1, kWaveEditorKey = 2;

// The part after the last slash, or the whole text when there is none. A path that ends in a slash
// gives an empty name, which SaveNameFor has to handle.
std::string WaveFileName(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool WaveEndsWith(const std::string& Text, const std::string& Tail)
{
    // The size is compared first because the subtraction would wrap for a text shorter than the
    // tail. The match is case-sensitive: "A.OGG" does not end with ".ogg".
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// The name Save As proposes: the document's own, in a format it saves (".ogg" for another
// extension: "voice.wav" becomes "voice.ogg", not "voice.wav.ogg").
std::string SaveNameFor(const std::string& SourcePath)
{
    std::string Name = WaveFileName(SourcePath);
    if (Name.empty())
        return "untitled.ogg";
    if (WaveEndsWith(Name, ".ogg") || WaveEndsWith(Name, ".mp3"))
        return Name;
    // Only the last extension is replaced: "take.1.wav" becomes "take.1.ogg". A dot in first place
    // starts a hidden name, not an extension, so ".wav" becomes ".wav.ogg".
    const std::size_t Dot = Name.rfind('.');
    return (Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot)) + ".ogg";
}

// Save writes into the tab's own file when that is an Ogg or MP3 file by a full path that can
// be written (or made); any other tab (an untitled one, a WAV file) goes through Save As.
bool HasWritableAudioFile(const std::string& Path)
{
    namespace fs = std::filesystem;
    if (Path.empty() || Path.front() != '/' || !(WaveEndsWith(Path, ".ogg") || WaveEndsWith(Path, ".mp3")))
        return false;
    // With an error code given, the filesystem calls report a failure by returning false instead
    // of throwing, so a path that cannot be examined ends as "not writable" and goes to Save As.
    std::error_code Error;
    if (fs::exists(Path, Error))
        return fs::is_regular_file(Path, Error) && ::access(Path.c_str(), W_OK) == 0;
    // The file does not exist yet, so what counts is whether its folder can take a new one.
    const std::string Folder = fs::path(Path).parent_path().string();
    return fs::is_directory(Folder, Error) && ::access(Folder.c_str(), W_OK) == 0;
}

// The question's answers, in this order.
constexpr int kWaveAnswerSave = 0, kWaveAnswerDiscard = 1, kWaveAnswerCancel = 2;

} // namespace

bool WaveEditorWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle(kTitle);
    *pColor = GLColor(0.03f, 0.05f, 0.10f, 1.0f);
    bHasStatusBar = true;
    PlaceWindowCentredPx(*this, kWaveWindowWidthPx, kWaveWindowHeightPx);

    pRoot = EmplaceChild<GLPanel>(kRootKey, 8300);
    pRoot->SX1 = 0.0, pRoot->SY1 = 0.0, pRoot->SX2 = 1.0, pRoot->SY2 = 1.0;
    GLPanelLayout::ConfigureRootColumn(pRoot, 8.0, 10.0);
    GLThemeStyles::ApplyEditorPanelSurface(pRoot);
    GLPanel* OpenRow = GLPanelLayout::EmplaceRow(pRoot, kWaveRowOpenKey, 8301, 8.0, 0.0);
    GLPanel* GainRow = GLPanelLayout::EmplaceRow(pRoot, kWaveRowGainKey, 8302, 8.0, 0.0);
    pEditor = pRoot->EmplaceChild<GLWaveEdit>(kWaveEditorKey, 8303);
    // Both button rows keep 32 px; the editor, the only weighted child, takes the height that is
    // left.
    pRoot->SetChildLayoutFixedPx(kWaveRowOpenKey, 32.0);
    pRoot->SetChildLayoutFixedPx(kWaveRowGainKey, 32.0);
    pRoot->SetChildLayoutWeight(kWaveEditorKey, 1.0);

    // One button: its row, its label and what it runs. Run is a plain function pointer, so the
    // lambdas in the table capture nothing and get the window as an argument.
    struct Action
    {
        GLPanel* Row;
        const char* Text;
        void (*Run)(WaveEditorWindow&);
    };
    const Action Actions[] = {
        {OpenRow, "Open...", [](WaveEditorWindow& W) { W.OpenFileDialog(false); }},
        {OpenRow, "Save As...", [](WaveEditorWindow& W) { W.OpenFileDialog(true); }},
        {OpenRow, "New",
         [](WaveEditorWindow& W) {
             W.pEditor->NewUntitledDocument();
             W.Report("New document " + W.pEditor->SourcePath() + ".");
         }},
        {OpenRow, "Copy", [](WaveEditorWindow& W) { W.RunEdit(GLWaveEdit::EditAction::Copy); }},
        {OpenRow, "Cut", [](WaveEditorWindow& W) { W.RunEdit(GLWaveEdit::EditAction::Cut); }},
        {OpenRow, "Paste", [](WaveEditorWindow& W) { W.RunEdit(GLWaveEdit::EditAction::Paste); }},
        {OpenRow, "Delete", [](WaveEditorWindow& W) { W.RunEdit(GLWaveEdit::EditAction::Delete); }},
        {GainRow, "Gain", [](WaveEditorWindow& W) { W.ApplyGainFromInput(); }},
        {GainRow, "Play/Pause",
         [](WaveEditorWindow& W) {
             std::string Error;
             W.pEditor->TogglePlayback(&Error);
             if (!Error.empty())
                 W.Report(Error);
         }},
        {GainRow, "Stop", [](WaveEditorWindow& W) { W.pEditor->StopPlayback(); }},
    };
    // The input takes key 0 of the gain row, which is why that row's buttons are numbered from 1
    // below.
    pGainInput = GainRow->EmplaceChild<GLTextInput>(0, 8310);
    pGainInput->Placeholder = "Gain %";
    pGainInput->SetText("100", false);
    GLThemeStyles::ApplyEditorTextInputStyle(pGainInput);
    GainRow->SetChildLayoutFixedPx(0, 110.0);
    pGainInput->SignalSubmitted.connect([this](const std::string&) { ApplyGainFromInput(); });
    // Next free child key per row, open row first. Keys restart in each row while ids run on
    // through both: "Open..." gets key 0 and id 8320, "Gain" key 1 and id 8327.
    int Keys[2] = {0, 1};
    int Id = 8320;
    for (const Action& A : Actions) {
        const int Key = A.Row == OpenRow ? Keys[0]++ : Keys[1]++;
        GLButton* Button = A.Row->EmplaceChild<GLButton>(Key, Id++);
        Button->sText = A.Text;
        GLThemeStyles::ApplyEditorButtonStyle(Button);
        A.Row->SetChildLayoutWeight(Key, 1.0);
        // Run is copied into the handler because the Actions table is gone once Init returns. The
        // editor is tested here since Destroy clears the pointer, and the actions themselves
        // mostly use it unchecked.
        Button->SignalButtonClick.connect([this, Run = A.Run] {
            if (pEditor)
                Run(*this);
        });
    }

    pEditor->SignalEditActionRequested.connect([this](const std::string& Name, double A, double B) {
        char Text[128];
        std::snprintf(Text, sizeof Text, "%s %.3f s - %.3f s", Name.c_str(), A, B);
        Report(Text);
    });
    pEditor->SignalActiveDocumentChanged.connect(
        [this](const std::string& Path) { SetStatusBarText("Active document: " + WaveFileName(Path)); });
    // The editor hands over the close of a modified tab instead of closing it; the flow started
    // here calls CloseDocumentAt once the user has answered.
    pEditor->AskBeforeClosingModified = [this](int Index) { BeginCloseFlow(CloseFlow::Tab, Index); };
    pEditor->NewUntitledDocument();

    pQuestion = EmplaceChild<GLQuestionOverlay>(kQuestionKey, 8350);
    pQuestion->SignalAnswered.connect([this](int Answer) { AnswerQuestion(Answer); });
    SetStatusBarText("Open a file, or paste into the new document.");
    return true;
}

void WaveEditorWindow::Destroy()
{
    // A dialog left open would choose for a window that is gone.
    if (p && p->pTarvik)
        if (GLWindow* Dialog = p->pTarvik->GetWindow(DialogWindowId()))
            Dialog->bVisible = false;
    // The pointers are cleared before the base class tears the children down, so a handler or
    // public call that tests them returns early instead of reaching a destroyed widget. A running
    // flow is dropped without an answer to the application.
    pEditor = nullptr;
    pGainInput = nullptr;
    pRoot = nullptr;
    pQuestion = nullptr;
    Flow = CloseFlow::None;
    GLWindow::Destroy();
}

void WaveEditorWindow::Report(const std::string& Text)
{
    SetStatusBarText(Text);
    Core::Info("Wave Editor: %s\n", Text.c_str());
}

// Uses pEditor without a test; the button handler in Init has made it.
void WaveEditorWindow::RunEdit(GLWaveEdit::EditAction Action)
{
    // An edit that would do nothing says why where the button was pressed; one that acts
    // reports through the editor's signal.
    if (const std::string Refusal = pEditor->EditRefusal(Action); !Refusal.empty()) {
        Report(Refusal);
        return;
    }
    switch (Action) {
    case GLWaveEdit::EditAction::Copy: pEditor->RequestCopySelection(); break;
    case GLWaveEdit::EditAction::Cut: pEditor->RequestCutSelection(); break;
    case GLWaveEdit::EditAction::Paste: pEditor->RequestPasteAtSelection(); break;
    case GLWaveEdit::EditAction::Delete: pEditor->RequestDeleteSelection(); break;
    }
}

// Reached from the "Gain" button and from submitting the input. Only a refusal is reported here.
void WaveEditorWindow::ApplyGainFromInput()
{
    if (!pEditor || !pGainInput)
        return;
    char* End = nullptr;
    const double Percent = std::strtod(pGainInput->Text.c_str(), &End);
    // strtod leaves End at the start when it finds no number at all. Text after a number is
    // ignored, so "150%" is read as 150.
    if (End == pGainInput->Text.c_str()) {
        Report("Gain needs a percent value.");
        return;
    }
    std::string Error;
    if (!pEditor->ApplyGainPercent(Percent, &Error))
        Report(Error);
}

void WaveEditorWindow::OpenFile(const std::string& Path, const std::vector<float>& Peaks, double DurationSec)
{
    if (!pEditor || Path.empty())
        return;
    // The dialog passes no peaks and a duration of 0, so a file chosen there that fails to decode
    // is reported without the "showing its peaks only" ending.
    pEditor->SetExternalPeakWaveform(Path, Peaks, DurationSec);
    // Said once the file is read, with what went wrong reading it.
    const std::string& Problem = pEditor->OpenProblem();
    if (pEditor->OpenFailed())
        Report(Problem + (Peaks.empty() ? "." : "; showing its peaks only."));
    else if (!Problem.empty())
        Report("Opened " + WaveFileName(Path) + ", " + Problem + ".");
    else
        Report("Opened " + WaveFileName(Path) + ".");
}

bool WaveEditorWindow::SaveTo(const std::string& Path)
{
    if (!pEditor)
        return false;
    std::string Error;
    if (!pEditor->SaveActiveDocumentAs(Path, kSaveBitrateKbps, &Error)) {
        // The editor's own reason is preferred; the general sentence covers a failure that came
        // without one.
        Report(Error.empty() ? "Could not save " + Path + "." : Error);
        return false;
    }
    Report("Saved " + Path + ".");
    return true;
}

// Looked up afresh on each call rather than kept in a member, because the dialog's window can be
// destroyed independently of this one. Null when that window, or a panel of the right type in it,
// is not there.
GLFileDialogPanel* WaveEditorWindow::FindFileDialog() const
{
    GLWindow* Host = p && p->pTarvik ? p->pTarvik->GetWindow(DialogWindowId()) : nullptr;
    return Host ? dynamic_cast<GLFileDialogPanel*>(Host->GetChild(kDialogKey)) : nullptr;
}

void WaveEditorWindow::OpenFileDialog(bool bForSaving)
{
    if (!p || !p->pTarvik)
        return;
    Tarvik& App = *p->pTarvik;
    // One dialog serves both purposes, so its handler reads this member when a file is chosen; the
    // latest call decides whether the choice is opened or saved to.
    bDialogSaves = bForSaving;
    GLFileDialogPanel* Dialog = FindFileDialog();
    if (!Dialog) {
        // Created on first use and reused afterwards. The id is the base plus this window's own,
        // so two editors have separate dialogs: window 5 gets 0x7fd00005.
        GLWindow* Host = App.EmplaceWindow<GLWindow>(DialogWindowId(), DialogWindowId());
        PlaceWindowCentredPx(*Host, kWaveDialogWidthPx, kWaveDialogHeightPx);
        Dialog = Host->EmplaceChild<GLFileDialogPanel>(kDialogKey, 8400);
        Dialog->SX1 = 0.0, Dialog->SY1 = 0.0, Dialog->SX2 = 1.0, Dialog->SY2 = 1.0;
        // The handler holds the id, not this window's pointer: it belongs to another window and
        // may run after the editor is gone, in which case the lookup gives null and the choice is
        // dropped.
        const std::uint64_t OwnerId = WindowID;
        Dialog->SignalFileChosen.connect([OwnerId](const std::string& Path) {
            auto* Owner = p && p->pTarvik ? p->pTarvik->GetWindowAs<WaveEditorWindow>(OwnerId) : nullptr;
            if (!Owner || !Owner->GetEditor())
                return;
            if (Owner->bDialogSaves) {
                // The next Save As starts in the folder saved into.
                const bool bSaved = Owner->SaveTo(Path);
                if (bSaved)
                    Owner->SaveFolder = std::filesystem::path(Path).parent_path().string();
                // A close waiting on this Save As goes on after a successful save and is given up
                // after a failed one.
                if (Owner->bFlowAwaitsSaveAs)
                    Owner->AfterCloseSaveAs(bSaved);
            } else {
                Owner->OpenFile(Path, {}, 0.0);
            }
            // Goes by the id and not through Owner, since AfterCloseSaveAs may just have let the
            // window close.
            p->pTarvik->PresentForAnswer(OwnerId);
        });
    }
    // Title, mode and folder are set on each call, because a reused dialog still has those of its
    // last use.
    if (GLWindow* Host = App.GetWindow(DialogWindowId()))
        Host->SetTitle(bForSaving ? "Save Audio As" : "Open Audio File");
    Dialog->SaveExtensions = {".ogg", ".mp3"};
    Dialog->SetSelectionMode(bForSaving ? GLFileDialogPanel::SaveFile : GLFileDialogPanel::OpenFile);
    const std::string Source = pEditor ? pEditor->SourcePath() : std::string();
    const std::size_t Slash = Source.rfind('/');
    const char* Home = std::getenv("HOME");
    // The document's folder, or the home folder for a name without a slash: "/music/a.wav" gives
    // "/music". For saving, the folder last saved into comes before both.
    const std::string SourceFolder = Slash != std::string::npos ? Source.substr(0, Slash) : std::string(Home ? Home : "/");
    Dialog->OpenAtPath(bForSaving && !SaveFolder.empty() ? SaveFolder : SourceFolder);
    if (bForSaving)
        Dialog->SetSaveName(SaveNameFor(Source));
    if (GLWindow* Host = App.GetWindow(DialogWindowId())) {
        Host->SetVisible(true);
        App.PresentForAnswer(Host->WindowID);
    }
}

WaveEditorWindow* WaveEditorWindow::OpenOrRaise(Tarvik& App, std::uint64_t NewWindowId)
{
    WaveEditorWindow* Found = nullptr;
    // The assignment inside the condition leaves Found null after a window of another type, so it
    // is null after the loop exactly when no wave editor exists.
    for (const std::uint64_t Id : App.GetWindowIds())
        if ((Found = App.GetWindowAs<WaveEditorWindow>(Id)))
            break;
    if (!Found)
        Found = App.EmplaceWindow<WaveEditorWindow>(NewWindowId);
    Found->SetVisible(true);
    App.ActivateWindow(Found->WindowID, true, true, false);
    return Found;
}

void WaveEditorWindow::SerializeExtraState(nlohmann::json& State) const
{
    // The base class writes its part first; the folder is added only when there is one, so a
    // missing entry means nothing has been saved yet.
    GLWindow::SerializeExtraState(State);
    if (!SaveFolder.empty())
        State["save_folder"] = SaveFolder;
}

void WaveEditorWindow::ApplyExtraState(const nlohmann::json& State)
{
    GLWindow::ApplyExtraState(State);
    if (!State.is_object())
        return;
    // An absent entry or one that is not a string leaves SaveFolder as it is; get would throw on
    // another type.
    if (const auto It = State.find("save_folder"); It != State.end() && It->is_string())
        SaveFolder = It->get<std::string>();
}

// ----
// Unsaved edits: the question before a close or a quit
// ----

bool WaveEditorWindow::ConfirmUserClose(bool bQuit)
{
    if (!pEditor || !pQuestion)
        return true;
    bool bModified = false;
    for (int I = 0; I < pEditor->DocumentCount(); ++I)
        bModified = bModified || pEditor->IsDocumentModified(I);
    if (!bModified)
        return true;
    BeginCloseFlow(bQuit ? CloseFlow::Quit : CloseFlow::Window, -1);
    return false;
}

// Starts a flow when none runs, otherwise widens the running one or only brings its question
// forward. At most one question is open at a time, whatever number of closes is requested.
void WaveEditorWindow::BeginCloseFlow(CloseFlow Wanted, int TabIndex)
{
    if (!pEditor || !pQuestion)
        return;
    std::vector<int> Modified;
    for (int I = 0; I < pEditor->DocumentCount(); ++I) {
        // A discarded tab still counts as modified in the editor, as discarding only notes its
        // index. Without this test a widened close would ask about it a second time.
        const bool bDiscarded = std::find(DiscardedTabs.begin(), DiscardedTabs.end(), I) != DiscardedTabs.end();
        if (pEditor->IsDocumentModified(I) && !bDiscarded)
            Modified.push_back(I);
    }
    if (Flow == CloseFlow::None) {
        Flow = Wanted;
        DiscardedTabs.clear();
        // A tab's close concerns that tab alone; a window close or quit takes each modified tab in
        // index order.
        FlowTabs = Wanted == CloseFlow::Tab ? std::vector<int>{TabIndex} : Modified;
        FlowTabIndex = TabIndex;
        AskedTab = -1;
        AskNext();
        return;
    }
    // Already asking: a wider close takes over (a tab's question becomes the window's, the
    // window's the quit's) and asks about every tab left; a narrower one is covered, and the
    // question asked already comes forward again (above it the Save As it waits on).
    if (Wanted == CloseFlow::Tab || Wanted == Flow || (Wanted == CloseFlow::Window && Flow == CloseFlow::Quit)) {
        BringQuestionForward();
        return;
    }
    Flow = Wanted;
    FlowTabs.clear();
    // The asked tab is left out here and dealt with below. With tabs 0, 1 and 2 modified and 1
    // being asked, the list becomes 0, 2, then 1 goes in front and is asked again in the new
    // words.
    for (const int I : Modified)
        if (I != AskedTab)
            FlowTabs.push_back(I);
    // While Save As is open the tab is not asked again: the dialog's outcome reaches
    // FinishAskedTab, which sees the widened Flow and goes on to the remaining tabs.
    if (AskedTab >= 0 && !bFlowAwaitsSaveAs) {
        // The same tab, asked in the words of the wider close.
        FlowTabs.insert(FlowTabs.begin(), AskedTab);
        AskNext();
    }
}

void WaveEditorWindow::BringQuestionForward()
{
    if (Flow == CloseFlow::None || !p || !p->pTarvik)
        return;
    // The editor window is presented first and the dialog second, so the dialog ends up on top.
    p->pTarvik->PresentForAnswer(WindowID);
    GLWindow* Dialog = p->pTarvik->GetWindow(DialogWindowId());
    if (bFlowAwaitsSaveAs && Dialog && Dialog->bVisible)
        p->pTarvik->PresentForAnswer(Dialog->WindowID);
}

// Takes tabs off the front of FlowTabs until one still has unsaved edits, asks about it and
// returns; the answer arrives later in AnswerQuestion. The indices stay valid because a window or
// quit flow closes no tab while it is asking.
void WaveEditorWindow::AskNext()
{
    AskedTab = -1;
    while (!FlowTabs.empty()) {
        const int Index = FlowTabs.front();
        FlowTabs.erase(FlowTabs.begin());
        if (!pEditor->IsDocumentModified(Index))
            continue; // saved meanwhile
        AskedTab = Index;
        // Needed for more than showing the tab: SaveTo saves the active document, so the asked tab
        // must be the active one before "Save" is answered.
        if (pEditor->ActiveDocument() != Index)
            pEditor->ActivateDocument(Index);
        const char* Ending = Flow == CloseFlow::Quit     ? "before the desktop quits"
                             : Flow == CloseFlow::Window ? "before the window closes"
                                                         : "before its tab closes";
        const std::string Name = WaveFileName(pEditor->DocumentPath(Index));
        // The window comes to the front, restored, with the keys, and no widget of it keeps them.
        if (p && p->pTarvik) {
            p->pTarvik->PresentForAnswer(WindowID);
            p->pTarvik->FocusChildWindow(WindowID, nullptr);
        }
        // Both text-taking widgets give up the focus, so typing meant for the question does not
        // land in the editor or the gain input.
        pEditor->bHasFocus = false;
        if (pGainInput)
            pGainInput->bHasFocus = false;
        Core::Info("Wave Editor: asking whether to save %s %s\n", Name.c_str(), Ending);
        // The answers must stand in the order of the kWaveAnswer constants, since AnswerQuestion
        // gets only the index of the one picked.
        pQuestion->Ask("Unsaved edits in " + Name,
                       "\"" + Name + "\" holds edits that no file has. Save them " + Ending + "?",
                       {"Save", "Discard", "Cancel"}, kWaveAnswerCancel);
        return;
    }
    // No tab is left to ask about, so the close goes ahead.
    EndCloseFlow(true);
}

// Turns the picked index into the next step of the flow. An index outside the answers is logged as
// "?".
void WaveEditorWindow::AnswerQuestion(int Answer)
{
    if (Flow == CloseFlow::None || !pEditor)
        return;
    const std::vector<std::string>& Answers = pQuestion->GetAnswers();
    Core::Info("Wave Editor: %s for %s\n",
               Answer >= 0 && Answer < static_cast<int>(Answers.size()) ? Answers[std::size_t(Answer)].c_str() : "?",
               WaveFileName(pEditor->DocumentPath(AskedTab)).c_str());
    // Must come before the index is compared: the Save As question has "Cancel" as its only
    // answer, at index 0, which is also kWaveAnswerSave.
    if (bFlowAwaitsSaveAs) {
        // The only answer while Save As is open: give up the close.
        bFlowAwaitsSaveAs = false;
        if (GLWindow* Dialog = p && p->pTarvik ? p->pTarvik->GetWindow(DialogWindowId()) : nullptr)
            Dialog->SetVisible(false);
        EndCloseFlow(false);
        return;
    }
    // One cancel ends the whole flow, also for tabs not asked about yet. Tabs saved earlier in it
    // stay saved.
    if (Answer == kWaveAnswerCancel) {
        EndCloseFlow(false);
        return;
    }
    if (Answer == kWaveAnswerDiscard) {
        DiscardedTabs.push_back(AskedTab);
        FinishAskedTab();
        return;
    }
    // Any index other than Cancel or Discard counts as Save. On false there is nothing to do here:
    // either Save As is open or SaveAskedTab has already ended the flow.
    if (SaveAskedTab())
        FinishAskedTab();
}

// False has two meanings: the flow now waits for the dialog, or the save failed and the flow is
// over. Only true lets the caller move on to FinishAskedTab.
bool WaveEditorWindow::SaveAskedTab()
{
    const std::string Path = pEditor->DocumentPath(AskedTab);
    if (!HasWritableAudioFile(Path)) {
        // From here BackgroundTick watches the dialog. If it could not be opened, the next tick
        // finds no visible dialog and gives the close up.
        bFlowAwaitsSaveAs = true;
        OpenFileDialog(true);
        pQuestion->Ask("Saving " + WaveFileName(Path),
                       "Choose a name for \"" + WaveFileName(Path) + "\" in the \"Save Audio As\" window.", {"Cancel"},
                       0);
        return false;
    }
    if (!SaveTo(Path)) {
        // The reason stays in the status bar; nothing closes.
        EndCloseFlow(false);
        return false;
    }
    return true;
}

// Called by the dialog's handler after a save attempt and by BackgroundTick when the dialog went
// away. Clearing the flag first keeps the tick from reporting the same dialog again.
void WaveEditorWindow::AfterCloseSaveAs(bool bSaved)
{
    bFlowAwaitsSaveAs = false;
    // Dismissed before the flow goes on, because FinishAskedTab may put the next tab's question
    // into the same overlay.
    pQuestion->Dismiss();
    if (!bSaved) {
        EndCloseFlow(false);
        return;
    }
    FinishAskedTab();
}

void WaveEditorWindow::FinishAskedTab()
{
    // Flow is read now, not as it was when the question was asked: a tab's close that was widened
    // meanwhile goes on to AskNext and leaves the tab open.
    if (Flow == CloseFlow::Tab) {
        const int Index = FlowTabIndex;
        // The flow is reset before the tab is closed, so whatever the closing sets off in this
        // window finds no flow running.
        Flow = CloseFlow::None;
        AskedTab = -1;
        FlowTabs.clear();
        DiscardedTabs.clear();
        pEditor->CloseDocumentAt(Index);
        return;
    }
    AskNext();
}

// The one way out for a window or quit flow, and for a tab flow that was cancelled, failed to save
// or found its tab no longer modified. bProceed says whether the close happens.
void WaveEditorWindow::EndCloseFlow(bool bProceed)
{
    // Kept aside because the state is cleared before anyone is told; AnswerUserClose may take the
    // window down, so nothing is touched after it.
    const CloseFlow Ended = Flow;
    Flow = CloseFlow::None;
    FlowTabs.clear();
    DiscardedTabs.clear();
    AskedTab = -1;
    bFlowAwaitsSaveAs = false;
    if (pQuestion)
        pQuestion->Dismiss();
    if (Ended == CloseFlow::Tab) {
        if (bProceed && pEditor)
            pEditor->CloseDocumentAt(FlowTabIndex);
        return;
    }
    // A refusal is passed on as well: ConfirmUserClose returned false earlier, and this call is
    // the answer it left open.
    if (Ended != CloseFlow::None && p && p->pTarvik)
        p->pTarvik->AnswerUserClose(WindowID, bProceed);
}

void WaveEditorWindow::BackgroundTick()
{
    GLWindow::BackgroundTick();
    if (!bFlowAwaitsSaveAs)
        return;
    // The dialog's only connected signal is that of a chosen file. One closed without a choice is
    // therefore noticed by its window being gone or hidden, and counts as not saved.
    const GLWindow* Dialog = p && p->pTarvik ? p->pTarvik->GetWindow(DialogWindowId()) : nullptr;
    if (!Dialog || !Dialog->bVisible)
        AfterCloseSaveAs(false);
}

bool WaveEditorWindow::HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt)
{
    // False while no question is open, which leaves the key to others.
    return pQuestion && pQuestion->IsAsking() && pQuestion->HandleGlobalKey(KeySym, Shift, Control, Alt);
}

bool WaveEditorWindow::HandleTextInput(const char* Text)
{
    return pQuestion && pQuestion->HandleTextInput(Text);
}
