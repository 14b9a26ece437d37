// The Commander's prompts: the builders' texts and refusals, opening, reopening and closing a
// prompt with its focus rules, Cancel and Skip per mode, and the action row's buttons.
#include <tuple>

#include <gtest/gtest.h>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudprompt.h"
#include "commander/divazaduvudremote.h"
#include "panel_env.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using M = DIVazaduvudPromptMode;
using Entries = std::vector<DIVazaduvudOperationEntry>;

namespace {

// The lists hold one, two and three entries because the count appears in the prompt texts and
// decides the suggestion: a single entry has its name added to the target folder, several entries
// get the folder alone.
const Entries kOne = {{"x.txt", "/a/x.txt", false}};
const Entries kTwo = {{"x.txt", "/a/x.txt", false}, {"y", "/a/y", true}};
const Entries kThree = {{"x", "/a/x", false}, {"y", "/a/y", false}, {"z", "/a/z", true}};

// Three passes: a table of ordinary local cases, then awkward names taken through copy, move and
// rename in both directions, then the suggestions for a new directory.
TEST(prompt, BuildersFillModeTextsAndSuggestions)
{
    struct Case
    {
        const char* Name;
        DIVazaduvudPromptSpec Spec;
        M Mode;
        std::string Prompt, Initial, Confirm;
    };
    // Runs one builder and hands back the spec it filled. It is called while the table is being
    // initialised, so a builder that refuses is reported before the loop's trace names the case.
    // EXPECT is used because ASSERT returns without a value, which a lambda that returns a spec
    // cannot do.
    auto Build = [](auto Fn) {
        DIVazaduvudPromptSpec Spec;
        std::string Error;
        EXPECT_TRUE(Fn(Spec, Error)) << Error;
        return Spec;
    };
    // The edge cases are about slashes. A target of "/" gives "/x.txt" and not "//x.txt", several
    // items leave "/b/" exactly as passed, and renaming "/a/d/" suggests an empty text although
    // the entry's name is "d".
    const Case Cases[] = {
        {"copy one", Build([](auto& S, auto& E) { return DIVazaduvudBuildCopyPrompt(kOne, "/b", S, E); }), M::Copy,
         "Copy 1 item(s) to a target path or directory.", "/b/x.txt", "Copy"},
        {"copy two", Build([](auto& S, auto& E) { return DIVazaduvudBuildCopyPrompt(kTwo, "/b", S, E); }), M::Copy,
         "Copy 2 item(s) to a target path or directory.", "/b", "Copy"},
        {"copy into the root", Build([](auto& S, auto& E) { return DIVazaduvudBuildCopyPrompt(kOne, "/", S, E); }),
         M::Copy, "Copy 1 item(s) to a target path or directory.", "/x.txt", "Copy"},
        {"move one", Build([](auto& S, auto& E) { return DIVazaduvudBuildMovePrompt(kOne, "/b", S, E); }), M::Move,
         "Move or rename 1 item(s). Relative paths stay in the active pane.", "/b/x.txt", "Move"},
        {"move three", Build([](auto& S, auto& E) { return DIVazaduvudBuildMovePrompt(kThree, "/b/", S, E); }),
         M::Move, "Move or rename 3 item(s). Relative paths stay in the active pane.", "/b/", "Move"},
        {"rename", Build([](auto& S, auto& E) { return DIVazaduvudBuildRenamePrompt(kOne, S, E); }), M::Rename,
         "Rename selected item. Relative paths stay in the active directory.", "x.txt", "Rename"},
        {"rename a path ending in /",
         Build([](auto& S, auto& E) { return DIVazaduvudBuildRenamePrompt({{"d", "/a/d/", true}}, S, E); }),
         M::Rename, "Rename selected item. Relative paths stay in the active directory.", "", "Rename"},
        {"trash three", Build([](auto& S, auto& E) { return DIVazaduvudBuildDeletePrompt(kThree, S, E); }),
         M::DeleteConfirm, "Move 3 item(s) to trash? Use Shift+F8 for permanent delete.", "", "Trash"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(C.Spec.Mode, C.Mode);
        EXPECT_EQ(C.Spec.PromptText, C.Prompt);
        EXPECT_EQ(C.Spec.InitialText, C.Initial);
        EXPECT_EQ(C.Spec.ConfirmText, C.Confirm);
    }
    const std::string MkdirText =
        "Create a directory in the active pane. Relative paths are based on the active directory.";
    // A server's entries hold their names encoded in their locations; every suggestion shows
    // the name as it is, a server's folder as prompts read it back.
    for (const char* Name : {"remote file \xC3\x9Cn\xC3\xAF \xE2\x9C\x93.txt", "hash#1.txt", "lit%20name.txt",
                             "pct 100%.txt", "q?.txt", "-dash", "   ", "trail  ", " lead"}) {
        SCOPED_TRACE(Name);
        // The folder is passed encoded and the name raw. The result is the location that the round
        // trip further down has to give back.
        const std::string Location = DIVazaduvudRemoteChildLocation("sftp://u@h:2222/srv/dir%20x", Name);
        const Entries Remote = {{Name, Location, false}};
        const Entries Local = {{Name, std::string("/a/") + Name, false}};
        DIVazaduvudPromptSpec Spec;
        std::string Error;
        ASSERT_TRUE(DIVazaduvudBuildCopyPrompt(Remote, "/b", Spec, Error));
        // Copy is given "/b" and move "/b/", yet both must arrive at "/b/" plus the name: one
        // separator, and the name decoded from its location with its spaces untouched.
        EXPECT_EQ(Spec.InitialText, std::string("/b/") + Name);
        ASSERT_TRUE(DIVazaduvudBuildMovePrompt(Remote, "/b/", Spec, Error));
        EXPECT_EQ(Spec.InitialText, std::string("/b/") + Name);
        ASSERT_TRUE(DIVazaduvudBuildRenamePrompt(Remote, Spec, Error));
        EXPECT_EQ(Spec.InitialText, Name);
        // Up: the server's folder and the name, both as they are, read back to their location.
        ASSERT_TRUE(DIVazaduvudBuildCopyPrompt(Local, "sftp://u@h:2222/srv/dir%20x", Spec, Error));
        // "dir%20x" is shown as "dir x", while the name "lit%20name.txt" keeps its "%20". The
        // folder is decoded exactly once and a local name not at all.
        EXPECT_EQ(Spec.InitialText, std::string("sftp://u@h:2222/srv/dir x/") + Name);
        std::string Read;
        // Closes the circle: the text the user sees, confirmed without a change, has to name the
        // same location the panel would build for that child. If showing and reading disagreed, a
        // name with "%", "#" or "?" would end up under another name.
        ASSERT_TRUE(DIVazaduvudReadPromptLocation(Spec.InitialText, Read, Error));
        EXPECT_EQ(Read, Location);
        // With two items no single name can be suggested, so the text ends at the decoded folder
        // and gets no trailing slash.
        ASSERT_TRUE(DIVazaduvudBuildMovePrompt(kTwo, "sftp://u@h:2222/srv/dir%20x", Spec, Error));
        EXPECT_EQ(Spec.InitialText, "sftp://u@h:2222/srv/dir x");
    }
    // This builder returns its spec directly and has no error to pass back, unlike the others.
    const DIVazaduvudPromptSpec Remote = DIVazaduvudBuildMakeDirectoryPrompt("sftp://u@h:22/new%20folder%20x");
    EXPECT_EQ(Remote.InitialText, "sftp://u@h:22/new folder x/new-directory");
    // SelectBegin and SelectEnd are offsets into InitialText, the end exclusive. Here the folder
    // and its slash take 27 characters and "new-directory" 13, so the selection runs from 27 to
    // 40. The offsets must be counted in the decoded text; counted in the encoded one they would
    // be off by four, two for each "%20".
    EXPECT_EQ(Remote.InitialText.substr(Remote.SelectBegin, Remote.SelectEnd - Remote.SelectBegin), "new-directory");
    // The root must not yield a double slash, and an empty directory yields the bare relative name
    // without a leading slash, which would turn it into a path below the root.
    for (auto [Directory, Suggestion] : {std::pair{"/home/u", "/home/u/new-directory"},
                                         std::pair{"/", "/new-directory"}, std::pair{"", "new-directory"}}) {
        const DIVazaduvudPromptSpec Spec = DIVazaduvudBuildMakeDirectoryPrompt(Directory);
        EXPECT_EQ(Spec.Mode, M::MakeDirectory);
        EXPECT_EQ(Spec.InitialText, Suggestion);
        EXPECT_EQ(Spec.PromptText, MkdirText);
        EXPECT_EQ(Spec.ConfirmText, "Mkdir");
    }
}

TEST(prompt, RefusalsLeaveADefaultSpecAndOneSentence)
{
    const std::string SelectFirst = "Select or mark at least one file or directory first.";
    struct Case
    {
        const char* Name;
        // Stored as a function and called in the loop, not while the table is built as in the test
        // above, because each builder has to start from a spec that already holds old values.
        std::function<bool(DIVazaduvudPromptSpec&, std::string&)> Build;
        std::string Error;
    };
    const Case Cases[] = {
        {"copy", [](auto& S, auto& E) { return DIVazaduvudBuildCopyPrompt({}, "/b", S, E); }, SelectFirst},
        {"move", [](auto& S, auto& E) { return DIVazaduvudBuildMovePrompt({}, "/b", S, E); }, SelectFirst},
        {"delete", [](auto& S, auto& E) { return DIVazaduvudBuildDeletePrompt({}, S, E); }, SelectFirst},
        {"rename none", [](auto& S, auto& E) { return DIVazaduvudBuildRenamePrompt({}, S, E); },
         "Select one file or directory to rename."},
        {"rename two", [](auto& S, auto& E) { return DIVazaduvudBuildRenamePrompt(kTwo, S, E); },
         "Rename works on one selected item at a time."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Filled with leftovers on purpose: a builder that refused without resetting the spec
        // would leave "old" and the Copy mode behind, and the checks below would catch it.
        DIVazaduvudPromptSpec Spec{M::Copy, "old", "old", "old"};
        std::string Error;
        EXPECT_FALSE(C.Build(Spec, Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_EQ(Spec.Mode, M::None);
        EXPECT_TRUE(Spec.PromptText.empty() && Spec.InitialText.empty() && Spec.ConfirmText.empty());
    }
}

TEST(prompt, ModesThatTakeTextAndTheDeleteMode)
{
    // The modes are checked by their numbers: 1 to 4 and 9 take text, 5 is the delete
    // confirmation, and the rest of this range are neither. Inserting an enumerator in the middle
    // of the enum shifts these numbers and fails here.
    for (int Value = 0; Value <= 9; ++Value) {
        const M Mode = M(Value);
        EXPECT_EQ(DIVazaduvudPromptNeedsTextInput(Mode), (Value >= 1 && Value <= 4) || Value == 9) << Value;
        EXPECT_EQ(DIVazaduvudPromptIsDelete(Mode), Value == 5) << Value;
    }
}

class promptPanel : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The files are written before MakeListed() so that they exist when the panes are listed.
        // Each stream is a temporary, closed at the end of its statement, so its bytes are written
        // by then.
        for (const char* Name : {"one.txt", "two.txt", "three.txt"})
            std::ofstream(Dir / ("root/" + std::string(Name))) << Name;
        MakeListed();
    }
    // The canonical path of something below the test's root folder. Marks and expected texts are
    // compared as strings, so they need one spelling; R(".") is the root folder itself, without
    // the dot.
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    // Adds to the pane's marks and never clears them, so marks from several calls in one test pile
    // up. The set is changed behind the panel's back, which is why the table is rebuilt
    // afterwards.
    void Mark(DIVazaduvudPanel::PaneID ID, std::initializer_list<const char*> Names)
    {
        for (const char* Name : Names)
            Panel->Pane(ID).MarkedPaths.insert(R(Name));
        Panel->RebuildPaneTable(ID);
    }
    std::string PromptText() const { return Panel->pPromptLabel->sText; }
    std::string InputText() const { return Panel->pPromptInput->Text; }
    std::string Confirm() const { return Panel->pPromptConfirmButton->sText; }
};

// The prompts are opened one over another without closing, so each check also shows that the new
// prompt replaced the texts and the input's visibility left by the one before.
TEST_F(promptPanel, BeginOperationsOpenThePromptForTheActiveSelection)
{
    Mark(DIVazaduvudPanel::PaneLeft, {"beta.txt"});
    Panel->BeginCopyPrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::Copy);
    // The left pane is the active one, so the suggested target is the right pane's folder plus the
    // single marked name.
    EXPECT_EQ(InputText(), Panel->RightPane.CurrentDirectory + "/beta.txt");
    EXPECT_EQ(PromptText(), "Copy 1 item(s) to a target path or directory.");
    EXPECT_EQ(Confirm(), "Copy");
    EXPECT_TRUE(Panel->pPromptLabel->bVisible && Panel->pPromptInput->bVisible);

    // Added to the mark on beta.txt from above, which makes the three items the delete prompt
    // counts.
    Mark(DIVazaduvudPanel::PaneLeft, {"one.txt", "two.txt"});
    Panel->BeginDeletePrompt(false);
    EXPECT_EQ(Panel->ActivePrompt, M::DeleteConfirm);
    EXPECT_EQ(PromptText(), "Permanently delete 3 item(s)? This cannot be undone.");
    EXPECT_EQ(Confirm(), "Delete");
    EXPECT_FALSE(Panel->bActiveDeleteUsesTrash);
    EXPECT_FALSE(Panel->pPromptInput->bVisible);
    // The mode stays DeleteConfirm, but the question, the button and the trash flag must all
    // switch together. Otherwise the user would confirm one kind of delete and the flag would say
    // another.
    Panel->BeginDeletePrompt(true);
    EXPECT_EQ(PromptText(), "Move 3 item(s) to trash? Use Shift+F8 for permanent delete.");
    EXPECT_EQ(Confirm(), "Trash");
    EXPECT_TRUE(Panel->bActiveDeleteUsesTrash);

    Panel->BeginMakeDirectoryPrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::MakeDirectory);
    EXPECT_EQ(InputText(), R(".") + "/new-directory");
    // The cursor stands at the end of the suggestion, counted in bytes, even though the name in it
    // is selected.
    EXPECT_EQ(Panel->pPromptInput->CursorPos, int(InputText().size()));
}

TEST_F(promptPanel, RefusedBeginOperationsReportAndOpenNothing)
{
    // An empty directory: only the parent link, which is never collected.
    fs::create_directories(Dir / "root/empty");
    Panel->NavigateToPath(DIVazaduvudPanel::PaneLeft, R("empty"), false,
                          DIVazaduvudPanel::DirectoryNavigation::Default);
    // Guards the test's premise: one row means just the parent link, so the refusals below come
    // from having nothing to collect.
    ASSERT_EQ(Panel->LeftPane.VisibleEntries.size(), 1u);
    Panel->LeftPane.pListView->SetSelectedIndex(0, false);
    for (auto Begin : {&DIVazaduvudPanel::BeginCopyPrompt, &DIVazaduvudPanel::BeginMovePrompt}) {
        (Panel.get()->*Begin)();
        EXPECT_EQ(Panel->ActivePrompt, M::None);
        // The newest status line is the last one in Statuses.
        EXPECT_EQ(Statuses.back(), "Select or mark at least one file or directory first.");
    }
    Panel->BeginDeletePrompt(true);
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Statuses.back(), "Select or mark at least one file or directory first.");
    // Rename words its refusal differently from copy, move and delete, because it takes exactly
    // one item.
    Panel->BeginRenamePrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Statuses.back(), "Select one file or directory to rename.");
    EXPECT_FALSE(Panel->pPromptLabel->bVisible);
}

TEST_F(promptPanel, AnAudioCdTrackIsNotRenamed)
{
    // The track is written straight into the pane's entries and marks, so the test needs neither a
    // drive nor a disc.
    DIVazaduvudPanel::PaneState& P = Panel->LeftPane;
    DIVazaduvudEntry Track;
    Track.Name = "Track 01.wav";
    Track.Path = DIVazaduvudMakeCddaPath("/dev/sr0") + "/Track 01.wav";
    // Without this the refusal below could have some other cause than the path being an audio CD
    // path.
    ASSERT_TRUE(DIVazaduvudIsCddaPath(Track.Path));
    P.VisibleEntries = {Track};
    P.MarkedPaths = {Track.Path};
    Panel->BeginRenamePrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Statuses.back(), "Audio CD tracks cannot be renamed. Copy them to disk first.");
    // PerformRename() refuses by itself as well, so a caller that never went through the prompt is
    // stopped with the same sentence.
    EXPECT_FALSE(Panel->PerformRename({{Track.Name, Track.Path, false}}, "x.wav"));
    EXPECT_EQ(Statuses.back(), "Audio CD tracks cannot be renamed. Copy them to disk first.");
}

TEST_F(promptPanel, ReopeningTheSameModeKeepsTheTypedText)
{
    Mark(DIVazaduvudPanel::PaneLeft, {"beta.txt"});
    Panel->pCopyButton->SignalButtonClick.emit();
    // Stands for what the user typed. Pressing Copy again must not overwrite it with the
    // suggestion, while Move is another mode and starts from its own.
    Panel->pPromptInput->SetText("/somewhere/else", false);
    Panel->pCopyButton->SignalButtonClick.emit();
    EXPECT_EQ(InputText(), "/somewhere/else");
    Panel->pMoveButton->SignalButtonClick.emit();
    EXPECT_EQ(Panel->ActivePrompt, M::Move);
    EXPECT_EQ(InputText(), Panel->RightPane.CurrentDirectory + "/beta.txt");
}

TEST_F(promptPanel, FocusGoesToTheInputOrForADeleteToTheConfirmButton)
{
    Mark(DIVazaduvudPanel::PaneLeft, {"beta.txt"});
    // The focus is put on the list by hand so that the prompt has something to take away; two
    // focused widgets would both claim the keys.
    Panel->LeftPane.pListView->bHasFocus = true;
    Panel->BeginRenamePrompt();
    EXPECT_TRUE(Panel->pPromptInput->bHasFocus);
    EXPECT_FALSE(Panel->LeftPane.pListView->bHasFocus);
    for (GLButton* B : {Panel->pPromptConfirmButton, Panel->pPromptSkipButton, Panel->pPromptCancelButton})
        EXPECT_FALSE(B->bHasFocus);

    Panel->BeginDeletePrompt(true);
    EXPECT_TRUE(Panel->pPromptConfirmButton->bHasFocus);
    EXPECT_FALSE(Panel->pPromptInput->bHasFocus);
    EXPECT_FALSE(Panel->pPromptCancelButton->bHasFocus);

    // Built by hand in the order mode, question, initial text, confirm button. A conflict takes no
    // typed text, so the confirm button gets the focus as for a delete, and Skip is shown but not
    // focused.
    DIVazaduvudPromptSpec Overwrite{M::TransferConflict, "Destination exists: /x  Overwrite existing files?", "",
                                    "Overwrite All"};
    Panel->OpenPrompt(Overwrite);
    EXPECT_TRUE(Panel->pPromptConfirmButton->bHasFocus);
    EXPECT_TRUE(Panel->pPromptSkipButton->bVisible);
    EXPECT_FALSE(Panel->pPromptSkipButton->bHasFocus);
    EXPECT_EQ(Confirm(), "Overwrite All");
}

TEST_F(promptPanel, CancelClosesAndSkipDoesNothingInOrdinaryPrompts)
{
    Mark(DIVazaduvudPanel::PaneLeft, {"beta.txt"});
    // The unary plus turns each lambda into a plain function pointer. They then share one type,
    // which the braced list needs.
    for (auto Begin : {+[](DIVazaduvudPanel& P) { P.BeginCopyPrompt(); },
                       +[](DIVazaduvudPanel& P) { P.BeginRenamePrompt(); },
                       +[](DIVazaduvudPanel& P) { P.BeginDeletePrompt(true); },
                       +[](DIVazaduvudPanel& P) { P.BeginMakeDirectoryPrompt(); }}) {
        Begin(*Panel);
        const M Mode = Panel->ActivePrompt;
        // Compared for the delete prompt too, where the input is hidden: Skip must leave its text
        // alone there as well.
        const std::string Typed = Panel->pPromptInput->Text;
        const size_t StatusCount = Statuses.size();
        Panel->HandlePromptSkip();
        EXPECT_EQ(Panel->ActivePrompt, Mode);
        EXPECT_EQ(Panel->pPromptInput->Text, Typed);
        // Skip must not even report anything, so the number of status lines is compared and not
        // just the last one.
        EXPECT_EQ(Statuses.size(), StatusCount);
        EXPECT_TRUE(fs::exists(Dir / "root/beta.txt"));

        Panel->pPromptCancelButton->SignalButtonClick.emit();
        EXPECT_EQ(Panel->ActivePrompt, M::None);
        EXPECT_FALSE(Panel->pPromptLabel->bVisible);
        // Cancel hands the keyboard back to the active pane's list, so the arrow keys work there
        // again.
        EXPECT_TRUE(Panel->LeftPane.pListView->bHasFocus);
        // Matters in the delete round: entries left behind after a cancel could be picked up by a
        // later confirmation.
        EXPECT_TRUE(Panel->ActiveDeleteEntries.empty());
    }
    // Cancel without a prompt is harmless.
    Panel->HandlePromptCancel();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
}

TEST_F(promptPanel, ActionRowButtonsOpenTheirPrompts)
{
    Mark(DIVazaduvudPanel::PaneLeft, {"beta.txt"});
    // Delete stands last because the two checks after the loop read the state its prompt leaves
    // behind.
    const std::pair<GLButton*, M> Buttons[] = {
        {Panel->pRenameButton, M::Rename},       {Panel->pCopyButton, M::Copy},
        {Panel->pMoveButton, M::Move},           {Panel->pMkdirButton, M::MakeDirectory},
        {Panel->pDeleteButton, M::DeleteConfirm},
    };
    for (auto [Button, Mode] : Buttons) {
        // Each button starts with no prompt open, so the mode found afterwards is its own doing.
        // In the first round there is nothing to close.
        Panel->ClosePrompt(false);
        Button->SignalButtonClick.emit();
        EXPECT_EQ(Panel->ActivePrompt, Mode) << Button->sText;
    }
    EXPECT_TRUE(Panel->bActiveDeleteUsesTrash); // F8 Delete moves to the trash
    EXPECT_EQ(Panel->ActiveDeleteEntries.size(), 1u);
}

} // namespace

// What a prompt suggests in place of a name is selected, so the first key typed replaces it:
// F7's "new-directory" once became "new-directorybrand new folder". An arrow key keeps the text.
TEST_F(promptPanel, TypingReplacesTheSuggestedNameAndAnArrowKeepsIt)
{
    Host.bVisible = Host.bActive = Host.bHasFocus = true;
    // One input widget serves all the prompts, so this reference holds through the whole test.
    GLTextInput& Input = *Panel->pPromptInput;
    Panel->BeginMakeDirectoryPrompt();
    ASSERT_TRUE(Input.bHasFocus);
    ASSERT_TRUE(Input.HandleTextInput("brand new folder"));
    // The selection covers just the suggested name, so the folder in front of it survives the
    // typing.
    EXPECT_EQ(InputText(), R(".") + "/brand new folder");
    Panel->ConfirmPrompt();
    EXPECT_TRUE(fs::is_directory(Dir / "root/brand new folder"));
    EXPECT_FALSE(fs::exists(Dir / "root/new-directorybrand new folder"));

    // The old name without its extension, and a name that is all "extension" whole.
    for (const auto& [Name, Typed, Wanted] : {std::tuple{"beta.txt", "gamma", "gamma.txt"},
                                              std::tuple{".hidden", "shown", "shown"}}) {
        SCOPED_TRACE(Name);
        // Needed for ".hidden": an entry that is not listed cannot be collected for the rename.
        // The refresh that follows also picks up the rename done by the round before.
        Panel->bShowHiddenEntries = true;
        Panel->RefreshAllPanes();
        // Assigned, not added as Mark() does, because rename refuses more than one item.
        Panel->LeftPane.MarkedPaths = {R(Name)};
        Panel->RebuildPaneTable(DIVazaduvudPanel::PaneLeft);
        Panel->BeginRenamePrompt();
        ASSERT_TRUE(Input.HandleTextInput(Typed));
        // In "beta.txt" the selection is "beta", so typing "gamma" leaves ".txt" in place and
        // gives "gamma.txt".
        EXPECT_EQ(InputText(), Wanted);
        Panel->ConfirmPrompt();
        EXPECT_TRUE(fs::exists(Dir / ("root/" + std::string(Wanted))));
    }

    // An arrow key or a click leaves the suggestion as it stands and types after it.
    Panel->BeginMakeDirectoryPrompt();
    // The arrow drops the selection and leaves the cursor at the end, so "-2" is appended and the
    // result is "new-directory-2".
    EXPECT_TRUE(Input.HandleGlobalKey(sdl_compat::SDLK_RIGHT, false, false, false));
    ASSERT_TRUE(Input.HandleTextInput("-2"));
    EXPECT_EQ(InputText(), R(".") + "/new-directory-2");
    Panel->ClosePrompt(true);

    // F11: the host of the suggested location; with none ("sftp://<user>@", the first F11) the
    // whole text, which a location typed as usually written replaces.
    Panel->ConnectSuggestion = "sftp://alice@files.example:2222/srv/data";
    Panel->BeginConnectPrompt();
    ASSERT_EQ(Panel->ActivePrompt, M::Connect);
    ASSERT_TRUE(Input.HandleTextInput("127.0.0.1"));
    // "files.example" was selected, so typing an address swaps the host and keeps the user, the
    // port 2222 and the path.
    EXPECT_EQ(InputText(), "sftp://alice@127.0.0.1:2222/srv/data");
    // Cancelled, not confirmed: the test is about the text and must not start a connection.
    Panel->CancelConnectPrompt();
    Panel->ConnectSuggestion.clear();
    // Typed with the scheme and without it, the text must stand alone in the field, with nothing
    // of the default left before or after it.
    for (const char* Typed : {"sftp://127.0.0.1:2222/srv", "127.0.0.1:2222/srv"}) {
        Panel->BeginConnectPrompt();
        ASSERT_EQ(Panel->ActivePrompt, M::Connect);
        ASSERT_TRUE(Input.HandleTextInput(Typed));
        EXPECT_EQ(InputText(), Typed);
        Panel->CancelConnectPrompt();
    }
    // Without a host the whole text is selected. The brackets of an IPv6 address stay outside the
    // selection, so they remain around whatever is typed, and with two "@" the host begins after
    // the last one.
    for (const auto& [Location, Host] :
         {std::pair{"sftp://bob@", "sftp://bob@"}, std::pair{"sftp://", "sftp://"},
          std::pair{"sftp://[fe80::1]:22/x", "fe80::1"}, std::pair{"sftp://h", "h"},
          std::pair{"sftp://a@b@host.example/x", "host.example"}}) {
        const DIVazaduvudPromptSpec Spec = DIVazaduvudBuildConnectPrompt(Location);
        EXPECT_EQ(Spec.InitialText.substr(Spec.SelectBegin, Spec.SelectEnd - Spec.SelectBegin), Host) << Location;
    }
}
