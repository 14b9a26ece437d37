// The keybind editor on the real input manager: the table and its filter, the capture state
// machine (keys, lone modifiers, mouse buttons, wheel, Super from the modifier state),
// conflicts, clearing, reset and defaults, the status texts, and a scripted click on a
// Primary cell starting the capture.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "keybind_fixture.h"

namespace keybind_test {
namespace {

// Adds nothing to KeybindTest, whose helpers the tests call directly. The type only gives these
// tests their own suite name.
class editor : public KeybindTest
{
};

// The tests compare status texts in full. Once the editor holds unsaved changes it puts "* " in
// front of the text, so the same message is expected with or without that prefix depending on what
// the test did before.
constexpr const char* kIntro =
    "Click a Primary or Secondary cell to rebind. Delete/Backspace or Clear Binding removes the selected slot.";
constexpr const char* kCapture = "Press a key, mouse button, or wheel. Escape cancels, Delete removes the binding.";
constexpr const char* kConflict = "Conflict detected. Enter replaces, K keeps both, Escape cancels.";

TEST_F(editor, InitBuildsTheTableAndButtons)
{
    KeybindEditorWindow& W = Open();
    EXPECT_EQ(W.sTitleBarText, "Keybinds");
    EXPECT_TRUE(W.bHasStatusBar);
    EXPECT_EQ(W.StatusBarHeightPx, 20.0);
    EXPECT_EQ(W.MinWidthPx, 720.0);
    EXPECT_EQ(W.MinHeightPx, 420.0);
    EXPECT_EQ(W.GLChildWindowMap.size(), 11u);
    // Child IDs run without a gap from kBaseChildID + 1 to + 11. The end-to-end test relies on the
    // same numbering, taking the table at + 2 and Save at + 11, so renumbering the children breaks
    // it as well.
    for (int Id = 1; Id <= 11; ++Id)
        ASSERT_NE(W.GetChild(KeybindEditorWindow::kBaseChildID + Id), nullptr) << Id;
    GLTable* Table = K::pTable(W);
    EXPECT_EQ(Table->GetHeaders(), (std::vector<std::string>{"Category", "Action", "Primary", "Secondary", "Status"}));
    EXPECT_FALSE(Table->bEditable);
    EXPECT_EQ(Table->FontPx, 10);
    EXPECT_EQ(Table->pScrollV, K::pScroll(W));
    EXPECT_EQ(K::pSearch(W)->Placeholder, "Search actions");
    EXPECT_EQ(K::pSave(W)->sText, "Save");
    EXPECT_EQ(K::pClearBinding(W)->sText, "Clear Binding");
    EXPECT_EQ(K::pSave(W)->FontPx, 11);
    EXPECT_EQ(Status(), kIntro);
    EXPECT_EQ(W.sStatusBarText, "Keybinds");
    EXPECT_FALSE(W.IsInputCaptureActive());

    // Every action in registration order with its first two bindings.
    ASSERT_EQ(Table->RowCount(), int(M.GetActions().size()));
    // RowRefs runs parallel to the table rows and ties a row index to its action ID.
    EXPECT_EQ(K::RowRefs(W)[0].ActionID, M.GetActions()[0].ID);
    EXPECT_EQ(Cell("CameraForward", 0), "Camera");
    EXPECT_EQ(Cell("CameraForward", 1), "Camera Forward");
    EXPECT_EQ(Cell("CameraForward", 2), Input::Manager::BindingToString(Key(SDLK_W)));
    EXPECT_EQ(Cell("CameraForward", 3), Input::Manager::BindingToString(Key(SDLK_UP)));
}

TEST_F(editor, SearchInCapitalsMatchesCategoryNameOrIdentifier)
{
    KeybindEditorWindow& W = Open();
    // Recomputes the filter independently: category, name and ID are joined with single spaces,
    // lowered, and searched for the lowered text as one substring. The unsigned char parameter
    // matters because std::tolower is undefined for negative values.
    const auto Expected = [&](const std::string& Lower) {
        std::vector<std::string> Ids;
        for (const Input::Action& A : M.GetActions()) {
            std::string Hay = A.Category + " " + A.Name + " " + A.ID;
            std::transform(Hay.begin(), Hay.end(), Hay.begin(), [](unsigned char C) { return char(std::tolower(C)); });
            if (Hay.find(Lower) != std::string::npos)
                Ids.push_back(A.ID);
        }
        return Ids;
    };
    const auto Listed = [&] {
        std::vector<std::string> Ids;
        for (const auto& Ref : K::RowRefs(W))
            Ids.push_back(Ref.ActionID);
        return Ids;
    };
    for (const char* Search : {"CAMERA", "HOLDPOSITION", "Zoom Camera IN", "nothing at all"}) {
        // The rows are read right after SetText with no Render in between, so the filter has to
        // rebuild the table at once.
        K::pSearch(W)->SetText(Search, true);
        std::string Lower = Search;
        std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return char(std::tolower(C)); });
        EXPECT_EQ(Listed(), Expected(Lower)) << Search;
        EXPECT_EQ(K::pTable(W)->RowCount(), int(Listed().size()));
    }
    K::pSearch(W)->SetText("HOLDPOSITION", true);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"HoldPosition"})) << "matched by its identifier";
    // An empty search is a substring of every text, so the full list returns.
    K::pSearch(W)->SetText("", true);
    EXPECT_EQ(Listed().size(), M.GetActions().size());
}

TEST_F(editor, OnlyTheFirstTwoBindingsShow)
{
    // CameraUp starts with Page Up alone, so slots 1 and 2 extend its list to three entries. The
    // third stays stored, though the table has no column for it.
    ASSERT_TRUE(M.SetBinding("CameraUp", 1, Key(SDLK_U)));
    ASSERT_TRUE(M.SetBinding("CameraUp", 2, Key(SDLK_I)));
    M.ClearBinding("CameraDown", 0);
    // Opened after the edits, so the table is built from the changed bindings.
    KeybindEditorWindow& W = Open();
    (void)W;
    ASSERT_EQ(Bindings("CameraUp").size(), 3u);
    EXPECT_EQ(Cell("CameraUp", 2), Input::Manager::BindingToString(Key(SDLK_PAGEUP)));
    EXPECT_EQ(Cell("CameraUp", 3), Input::Manager::BindingToString(Key(SDLK_U)));
    EXPECT_EQ(Cell("CameraDown", 2), "");
    EXPECT_EQ(Cell("CameraDown", 3), "");
    EXPECT_EQ(Cell("ToggleKeybindEditor", 2), "");
}

TEST_F(editor, ClearingThePrimaryMovesTheSecondaryUp)
{
    KeybindEditorWindow& W = Open();
    // A binding column is its slot plus 2: column 2 is slot 0 (Primary) and column 3 is slot 1
    // (Secondary).
    Select(RowOf("CameraForward"), 2);
    EXPECT_TRUE(Press(SDLK_DELETE));
    // Bindings form a list without holes. Removing slot 0 from {W, Up} leaves {Up}, and Up now
    // shows as Primary.
    EXPECT_EQ(Bindings("CameraForward"), (std::vector<Input::Binding>{Key(SDLK_UP)}));
    EXPECT_EQ(Cell("CameraForward", 2), Input::Manager::BindingToString(Key(SDLK_UP)));
    EXPECT_EQ(Cell("CameraForward", 3), "");
    EXPECT_EQ(Status(), "* Binding cleared. Save to persist.");
    EXPECT_EQ(W.sStatusBarText, "Unsaved changes");
    EXPECT_FALSE(W.IsCapturing());
}

TEST_F(editor, DeleteWithoutASelectedBindingCell)
{
    KeybindEditorWindow& W = Open();
    // Nothing is selected yet, so the key is reported as not handled and only the status text
    // changes.
    EXPECT_FALSE(Press(SDLK_DELETE));
    EXPECT_EQ(Status(), "Select a Primary or Secondary binding cell first.");
    Select(0, 1);
    EXPECT_FALSE(Press(SDLK_BACKSPACE)) << "the Action column is no binding cell";
    EXPECT_FALSE(K::bDirty(W));
    EXPECT_FALSE(Press(SDLK_RETURN)) << "Enter starts nothing there";
    EXPECT_FALSE(W.IsCapturing());
    // Column 3 is a binding cell, so keypad Enter opens a capture for slot 1.
    Select(0, 3);
    EXPECT_TRUE(Press(SDLK_KP_ENTER));
    EXPECT_TRUE(W.IsCapturing());
    EXPECT_EQ(K::CaptureSlot(W), 1);
    EXPECT_EQ(Status(), kCapture);
}

TEST_F(editor, AKeyInUseAsksAndKKeepsItOnBoth)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("CameraForward"), 2);
    EXPECT_TRUE(W.IsInputCaptureActive());
    // M already belongs to Move, so the new binding is held back until the conflict is answered.
    EXPECT_TRUE(Press(SDLK_M));
    EXPECT_TRUE(K::bPendingConflict(W));
    EXPECT_EQ(K::PendingConflictActions(W), (std::vector<std::string>{"Move"}));
    EXPECT_EQ(Status(), kConflict);
    EXPECT_EQ(Bindings("CameraForward")[0], Key(SDLK_W)) << "nothing changes before the answer";
    // Here K is an answer and not a key to bind: both actions end up with M, and both rows are
    // marked in column 4.
    EXPECT_TRUE(Press(SDLK_K));
    EXPECT_FALSE(W.IsCapturing());
    EXPECT_EQ(Bindings("CameraForward")[0], Key(SDLK_M));
    EXPECT_EQ(Bindings("Move")[0], Key(SDLK_M));
    EXPECT_EQ(Cell("CameraForward", 4), "Conflict");
    EXPECT_EQ(Cell("Move", 4), "Conflict");
    EXPECT_EQ(Status(), "* Binding updated.");
}

TEST_F(editor, EnterTakesTheKeyFromTheOtherAction)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("CameraForward"), 3);
    EXPECT_TRUE(Press(SDLK_G));
    ASSERT_TRUE(K::bPendingConflict(W));
    // Replacing removes G from Guard, which had no other binding and ends up empty. With no
    // duplicate left, the Conflict mark does not appear.
    EXPECT_TRUE(Press(SDLK_RETURN));
    EXPECT_EQ(Bindings("CameraForward"), (std::vector<Input::Binding>{Key(SDLK_W), Key(SDLK_G)}));
    EXPECT_TRUE(Bindings("Guard").empty());
    EXPECT_EQ(Cell("CameraForward", 4), "");
    EXPECT_EQ(Status(), "* Binding updated. Existing conflicting binding was replaced.");
    EXPECT_EQ(W.sStatusBarText, "Unsaved changes");
}

TEST_F(editor, APendingConflictSwallowsOtherKeysAndClicks)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("CameraForward"), 2);
    ASSERT_TRUE(Press(SDLK_P));
    ASSERT_TRUE(K::bPendingConflict(W));
    // auto makes a copy here, so the later comparison is against the state before the keys and not
    // against the live map.
    const auto Before = M.GetProfile().BindingsByAction;
    // Delete and Backspace would clear the slot in an ordinary capture; while a conflict waits
    // they are consumed without effect.
    for (int Code : {int(SDLK_DELETE), int(SDLK_BACKSPACE), int(SDLK_X), int(SDLK_LSHIFT), int(SDLK_F5)})
        EXPECT_TRUE(Press(Code)) << Code;
    EXPECT_TRUE(K::bPendingConflict(W));
    EXPECT_EQ(M.GetProfile().BindingsByAction, Before) << "swallowed keys change nothing";
    EXPECT_EQ(Status(), kConflict);
    // The flags after the key are Shift, Ctrl and Alt. K counts as the answer even with Ctrl held.
    EXPECT_TRUE(Press(SDLK_K, false, true, false));
    ASSERT_FALSE(W.IsCapturing()) << "K answers";
    EXPECT_EQ(Bindings("CameraForward")[0], Key(SDLK_P));

    // Clicks other than on Clear Binding change nothing while a conflict waits.
    M.RestoreDefaults();
    // Drawing gives the buttons their rectangles, which the clicks below are tested against.
    W.Render(0.0, 0.0);
    Capture(RowOf("CameraForward"), 2);
    ASSERT_TRUE(Press(SDLK_P));
    const auto Pending = M.GetProfile().BindingsByAction;
    // The point lies near the lower left corner, away from Clear Binding. Button 3 is a wheel step
    // up, so wheel input is covered too.
    for (int Button : {0, 1, 2, 3, 4})
        W.EventMouseClick(Button, -0.9, -0.9);
    EXPECT_TRUE(K::bPendingConflict(W));
    EXPECT_EQ(M.GetProfile().BindingsByAction, Pending);
    // The prefix comes from the K answer earlier in this test: restoring defaults on the manager
    // does not reset the editor's unsaved state.
    EXPECT_EQ(Status(), "* " + std::string(kConflict));
    EXPECT_TRUE(Press(SDLK_ESCAPE));
    EXPECT_FALSE(W.IsCapturing());
    EXPECT_EQ(M.GetProfile().BindingsByAction, Pending);
    EXPECT_EQ(Status(), "* Capture canceled.");
}

TEST_F(editor, LoneModifiersWaitForTheKeyTheyModify)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("CameraUp"), 2);
    // Each lone modifier is consumed but leaves the capture open; otherwise a combination such as
    // Shift+Q would end at the Shift press.
    for (int Modifier : {int(SDLK_LSHIFT), int(SDLK_RSHIFT), int(SDLK_LCTRL), int(SDLK_RALT)})
        EXPECT_TRUE(Press(Modifier, Modifier == int(SDLK_LSHIFT)));
    EXPECT_TRUE(W.IsCapturing()) << "a lone modifier binds nothing";
    EXPECT_TRUE(Press(SDLK_Q, true));
    EXPECT_FALSE(W.IsCapturing());
    EXPECT_EQ(Bindings("CameraUp")[0], Key(SDLK_Q, true));
    EXPECT_EQ(Cell("CameraUp", 2), "Shift+Q");
}

TEST_F(editor, SuperComesFromTheModifierState)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("CameraUp"), 2);
    // Press gets no flag for Super, so the editor has to read it from SDL's modifier state. Ctrl
    // is expected below although the state holds only the right Super key, which shows that Ctrl
    // comes from the key event.
    SDL_SetModState(SDL_KMOD_RGUI);
    EXPECT_TRUE(Press(SDLK_J, false, true, false));
    Input::Binding Expected = Key(SDLK_J);
    Expected.Mods.Ctrl = true;
    Expected.Mods.Super = true;
    EXPECT_EQ(Bindings("CameraUp")[0], Expected);

    // Mouse buttons take every modifier from the state.
    SDL_SetModState(SDL_KMOD_LSHIFT | SDL_KMOD_RALT);
    // The state set above replaces the earlier one, so Super is no longer held and the expected
    // binding has only Shift and Alt.
    Capture(RowOf("CameraDown"), 3);
    W.EventMouseClick(2, -0.9, -0.9);
    Input::Binding Right;
    Right.BindingDevice = Input::Device::MouseButton;
    Right.Code = 2;
    Right.Mods.Shift = true;
    Right.Mods.Alt = true;
    EXPECT_EQ(Bindings("CameraDown")[1], Right);
}

TEST_F(editor, WheelUpBindsTheWheelAndAClickOnClearBindingClears)
{
    KeybindEditorWindow& W = Open();
    W.Render(0.0, 0.0);
    Capture(RowOf("CameraUp"), 3);
    // Button 3 is turned into a MouseWheel binding with code 1 instead of being stored as mouse
    // button 3.
    W.EventMouseClick(3, -0.9, -0.9);
    EXPECT_EQ(K::PendingConflictActions(W), (std::vector<std::string>{"ZoomCameraIn"}));
    EXPECT_TRUE(Press(SDLK_K));
    Input::Binding Up;
    Up.BindingDevice = Input::Device::MouseWheel;
    Up.Code = 1;
    EXPECT_EQ(Bindings("CameraUp")[1], Up);
    EXPECT_EQ(Cell("CameraUp", 3), "WheelUp");

    Capture(RowOf("CameraUp"), 3);
    GLButton* Clear = K::pClearBinding(W);
    ASSERT_LT(Clear->LX1, Clear->LX2) << "drawn";
    // During a capture a left click could itself be bound, so the hit on Clear Binding has to be
    // checked first. CameraUp drops from two bindings to one.
    W.EventMouseClick(0, CentreX(*Clear), CentreY(*Clear));
    EXPECT_FALSE(W.IsCapturing());
    EXPECT_EQ(Bindings("CameraUp").size(), 1u) << "the slot is cleared, not bound to the click";
    EXPECT_EQ(Status(), "* Binding cleared. Save to persist.");

    // Delete during a capture clears too.
    Capture(RowOf("CameraForward"), 3);
    EXPECT_TRUE(Press(SDLK_BACKSPACE));
    EXPECT_EQ(Bindings("CameraForward"), (std::vector<Input::Binding>{Key(SDLK_W)}));
    // Clearing by key within a capture gives this shorter text, while the button gives the one
    // ending in "Save to persist."
    EXPECT_EQ(Status(), "* Binding cleared.");
}

TEST_F(editor, ResetDefaultsSaveAndTheStatusBar)
{
    KeybindEditorWindow& W = Open();
    Capture(RowOf("Patrol"), 2);
    Press(SDLK_F7);
    ASSERT_EQ(Bindings("Patrol")[0], Key(SDLK_F7));
    // Reset works on the selected row, so the Category column is enough; clearing needs a binding
    // cell.
    Select(RowOf("Patrol"), 0);
    K::pResetAction(W)->SignalButtonClick.emit();
    EXPECT_EQ(Bindings("Patrol")[0], Key(SDLK_P));
    EXPECT_EQ(Status(), "* Action restored to defaults.");

    // Saving ends the unsaved state, which removes the prefix and returns the status bar to the
    // title.
    K::pSave(W)->SignalButtonClick.emit();
    EXPECT_EQ(Status(), "Bindings saved.");
    EXPECT_EQ(W.sStatusBarText, "Keybinds");
    EXPECT_FALSE(K::bDirty(W));

    // Cleared on the manager and not through the editor, just after a save, so the unsaved state
    // checked below comes from the Defaults button.
    M.ClearBinding("Stop", 0);
    K::pDefaults(W)->SignalButtonClick.emit();
    EXPECT_EQ(Bindings("Stop")[0], Key(SDLK_S));
    EXPECT_EQ(Status(), "* All bindings restored to defaults. Save to persist.");
    EXPECT_EQ(W.sStatusBarText, "Unsaved changes");
}

TEST_F(editor, AClickOnAPrimaryCellStartsTheCapture)
{
    KeybindEditorWindow& W = Open();
    W.Render(0.0, 0.0);
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    ASSERT_TRUE(K::pTable(W)->GetCellRect(1, 2, X1, Y1, X2, Y2));
    const double X = 0.5 * (X1 + X2), Y = 0.5 * (Y1 + Y2);
    // Converts window coordinates (-1 to 1, Y upwards) to a pixel whose centre is nearest, hence
    // the - 0.5. With a width of 1001, X = 0 gives 500.5 - 0.5 = 500, the middle pixel.
    const auto PointerAt = [&](bool bDown) {
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)),
                     int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)), bDown);
        W.MouseProcessing();
    };
    // A frame with the button up comes first, so the next one is seen as a new press.
    PointerAt(false);
    PointerAt(true);
    ASSERT_TRUE(W.IsCapturing());
    // The application then hands the capturing window the same press: it binds nothing.
    W.EventMouseClick(0, X, Y);
    EXPECT_TRUE(W.IsCapturing());
    EXPECT_FALSE(K::bPendingConflict(W));
    PointerAt(false);
    W.EventMouseRelease(0, X, Y);
    EXPECT_TRUE(W.IsCapturing());
    EXPECT_EQ(K::CaptureActionID(W), K::RowRefs(W)[1].ActionID);
    EXPECT_EQ(K::CaptureSlot(W), 0);
    EXPECT_EQ(Status(), kCapture);
    // Starting a capture leaves the old binding in place until a new one is accepted.
    EXPECT_EQ(Bindings(K::RowRefs(W)[1].ActionID)[0], M.GetActions()[1].DefaultBindings[0]);
    // A later left click is a binding.
    W.EventMouseClick(0, X, Y);
    // The left button is already in use, so the conflict proves that this click was taken as a
    // binding, unlike the press that opened the capture.
    EXPECT_TRUE(K::bPendingConflict(W)) << "the left button selects";
    EXPECT_TRUE(Press(SDLK_ESCAPE));
    // No prefix, because nothing was changed in this test.
    EXPECT_EQ(Status(), "Capture canceled.");
}

} // namespace
} // namespace keybind_test
