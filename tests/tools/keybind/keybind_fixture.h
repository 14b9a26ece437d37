#pragma once
// The keybind editor in a host application: the widget tests' core (recording renderer,
// the shell's application object and Mouse, headless GL with the real text renderer), the
// process-wide input manager started afresh on a key-binding file in a private runtime
// folder, and the editor window initialised. KeybindEditorAccess reaches its private state.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "services/app_paths.h"
#include "services/input_actions.h"
#include "temp_dir.h"
#include "tools/keybind_editor_window.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltable.h"

#define KEYBIND_FIELD(Name)                                                                                            \
    static auto& Name(KeybindEditorWindow& W) { return W.Name; }

struct KeybindEditorAccess
{
    KEYBIND_FIELD(pSearch)
    KEYBIND_FIELD(pTable)
    KEYBIND_FIELD(pScroll)
    KEYBIND_FIELD(pStatus)
    KEYBIND_FIELD(pResetAction)
    KEYBIND_FIELD(pClearBinding)
    KEYBIND_FIELD(pDefaults)
    KEYBIND_FIELD(pSave)
    KEYBIND_FIELD(pCancel)
    KEYBIND_FIELD(pImport)
    KEYBIND_FIELD(pExport)
    KEYBIND_FIELD(RowRefs)
    KEYBIND_FIELD(bDirty)
    KEYBIND_FIELD(bPendingConflict)
    KEYBIND_FIELD(CaptureActionID)
    KEYBIND_FIELD(CaptureSlot)
    KEYBIND_FIELD(PendingConflictActions)
    static void Rebuild(KeybindEditorWindow& W) { W.RebuildTable(); }
};

#undef KEYBIND_FIELD

namespace keybind_test {

using K = KeybindEditorAccess;
using namespace sdl_compat;

inline Input::Binding Key(int Code, bool bShift = false)
{
    Input::Binding B;
    B.BindingDevice = Input::Device::Keyboard;
    B.Code = Code;
    B.Mods.Shift = bShift;
    return B;
}

class KeybindTest : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Project = AppPaths::ProjectRoot();
        Assets = AppPaths::AssetsDir();
        Runtime = AppPaths::RuntimeDir();
        AppPaths::SetDefaultRoots(Project, Assets, Dir / "runtime");
        AppPaths::ConfigureFromCLI(0, nullptr);
        M.SetBindingsChangedCallback(nullptr);
        M.Shutdown();
        SDL_SetModState(SDL_KMOD_NONE);
        ASSERT_TRUE(Input::Init(AppPaths::KeybindingsFile()));
    }
    void TearDown() override
    {
        if (Editor)
            App.DestroyWindow(Editor->WindowID);
        Editor = nullptr;
        SDL_SetModState(SDL_KMOD_NONE);
        AppPaths::SetDefaultRoots(Project, Assets, Runtime);
        WidgetFixture::TearDown();
    }

    KeybindEditorWindow& Open()
    {
        Editor = App.EmplaceWindow<KeybindEditorWindow>(9, 9);
        Editor->SetGeometry(-0.95, 0.95, 0.95, -0.95);
        return *Editor;
    }
    // Selects a cell as the table's keyboard and mouse do, without its signal.
    void Select(int Row, int Col)
    {
        K::pTable(*Editor)->ActiveRow = Row;
        K::pTable(*Editor)->ActiveCol = Col;
    }
    // Selects a binding cell and starts the capture as a click on it does.
    void Capture(int Row, int Col)
    {
        Select(Row, Col);
        K::pTable(*Editor)->SignalCellSelected.emit(Row, Col);
        ASSERT_TRUE(Editor->IsCapturing());
    }
    bool Press(int KeySym, bool bShift = false, bool bCtrl = false, bool bAlt = false)
    {
        return Editor->HandleGlobalKey(KeySym, bShift, bCtrl, bAlt);
    }
    int RowOf(const std::string& ActionID)
    {
        const auto& Refs = K::RowRefs(*Editor);
        for (size_t i = 0; i < Refs.size(); ++i)
            if (Refs[i].ActionID == ActionID)
                return int(i);
        return -1;
    }
    std::string Cell(const std::string& ActionID, int Col)
    {
        const std::string* Text = K::pTable(*Editor)->GetCell(RowOf(ActionID), Col);
        return Text ? *Text : "<none>";
    }
    std::vector<Input::Binding> Bindings(const std::string& ActionID)
    {
        const auto* List = M.GetBindings(ActionID);
        return List ? *List : std::vector<Input::Binding>();
    }
    std::string Status() { return K::pStatus(*Editor)->sText; }

    Input::Manager& M = Input::GetManager();
    tarvik_test::TempDir Dir{"keybind"};
    KeybindEditorWindow* Editor = nullptr;

private:
    std::string Project, Assets, Runtime;
};

} // namespace keybind_test
