#pragma once
// Shared set-up of the file dialog tests: the widget test core, HOME in a temporary
// directory, a dialog hosted by the test window, a recorder of its signals, and access to its
// private operations.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../ui/widget_env.h"
#include "files/glfiledialogpanel.h"
#include "temp_dir.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

struct GLFileDialogPanelTestAccess
{
    using D = GLFileDialogPanel;
    static GLTable* Table(D& d) { return d.pTable; }
    static GLTextInput* Location(D& d) { return d.pLocationInput; }
    static GLTextInput* Name(D& d) { return d.pNameInput; }
    static GLPanel* NameRow(D& d) { return d.pNameRow; }
    static GLTableModel& Model(D& d) { return *d.pTableModel; }
    static void Ensure(D& d) { d.EnsureUiUpToDate(); }
    static void Open(D& d) { d.OpenSelectedPath(); }
    static void Enter(D& d) { d.EnterSelectedEntry(); }
    static void Navigate(D& d, const std::string& Path) { d.NavigateToPath(Path, true); }
    static void Parent(D& d) { d.NavigateToParent(); }
    static void Status(D& d, const std::string& Text) { d.SetStatusTextInternal(Text, true); }
    static std::string FormatFileSize(std::uint64_t Size) { return D::FormatFileSize(Size); }
    static std::string Home() { return D::HomeDirectoryPath(); }
};
using Access = GLFileDialogPanelTestAccess;

namespace file_dialog_test {

namespace fs = std::filesystem;

inline void Touch(const std::string& Path, std::size_t Bytes = 0)
{
    std::ofstream(Path, std::ios::binary) << std::string(Bytes, 'x');
}

// What a dialog emitted, in order: statuses as "status <text>", choices as "file <path>" and
// "files <n>", and "cancelled".
struct DialogLog
{
    explicit DialogLog(GLFileDialogPanel& D)
    {
        D.SignalStatusChanged.connect([this](const std::string& S) { Events.push_back("status " + S); });
        D.SignalFileChosen.connect([this](const std::string& P) { Events.push_back("file " + P); });
        D.SignalFilesChosen.connect([this](const std::vector<std::string>& P) {
            Events.push_back("files " + std::to_string(P.size()));
            Chosen = P;
        });
        D.SignalCancelled.connect([this] { Events.push_back("cancelled"); });
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Events);
        return Out;
    }
    std::vector<std::string> Events;
    std::vector<std::string> Chosen;
};

class DialogTest : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Screen.Width = 1600;
        Screen.Height = 1000;
        Host.X1 = -1.0, Host.Y1 = 1.0, Host.X2 = 1.0, Host.Y2 = -1.0;
        Host.bVisible = true;
        fs::create_directories(Dir / "home");
        Home = fs::canonical(Dir / "home").string();
    }
    void TearDown() override
    {
        if (Dialog)
            Dialog->Destroy();
        Dialog.reset();
        WidgetTest::TearDown();
    }
    // A dialog in the host window, Init run (it lists HOME).
    GLFileDialogPanel& Make(bool bInHost = true)
    {
        if (Dialog)
            Dialog->Destroy(); // a second dialog in one test: the first one's children go
        Dialog = std::make_unique<GLFileDialogPanel>(7);
        if (bInHost)
            Dialog->pParentGLWindow = &Host;
        EXPECT_TRUE(Dialog->Init());
        return *Dialog;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Out;
        for (const auto& E : Dialog->GetEntries())
            Out.push_back(E.Name);
        return Out;
    }
    int Row(const std::string& Name) const
    {
        const auto& E = Dialog->GetEntries();
        for (std::size_t i = 0; i < E.size(); ++i)
            if (E[i].Name == Name)
                return static_cast<int>(i);
        ADD_FAILURE() << Name << " is not listed";
        return -1;
    }
    // A plain click on a row, as the table reports it.
    void ClickRow(int Row)
    {
        GLTable* T = Access::Table(*Dialog);
        T->SetSelectionSingle(Row, 0);
        T->SignalRowSelected.emit(Row);
    }
    // A Shift-click from the active row to Row.
    void ShiftClickRow(int Row)
    {
        GLTable* T = Access::Table(*Dialog);
        T->SetSelectionRange(T->ActiveRow, 0, Row, 0);
        T->SignalRowSelected.emit(Row);
    }
    void Type(const std::string& Text)
    {
        Access::Location(*Dialog)->SetText(Text, true);
        Access::Location(*Dialog)->SignalSubmitted.emit(Text);
    }

    tarvik_test::TempDir Dir{"file-dialog"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Dir / "home"};
    std::string Home;
    std::unique_ptr<GLFileDialogPanel> Dialog;
};

} // namespace file_dialog_test
