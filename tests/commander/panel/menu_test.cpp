// The row menu: opening on valid rows, its geometry and hover row, presses on and off it,
// the six items' texts through the clipboard's write door, and the transfer dialog's buttons
// hit-tested on this frame's rectangles with the overlay swallowing the pointer.
#include <gtest/gtest.h>

#include "core/mouse.h"
#include "services/desktop_clipboard.h"
#include "transfer_env.h"
#include "widgets/glbutton.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;

namespace {

// Drives the panel with a simulated mouse and collects what it writes to the clipboard. The
// panel's root and the clipboard provider both refer to this object, so TearDown must detach them.
class MenuTest : public commander_test::TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        Root.pMouse = &Pointer;
        // Takes the place of the desktop clipboard: the text is kept in order of writing and
        // success is reported.
        DesktopClipboard::SetWriteTextProvider([this](const std::string& Text) {
            Clipboard.push_back(Text);
            return true;
        });
        // The names cover the extension rules: two dots with capitals, a capital image extension,
        // and a name that starts with a dot.
        WriteFile(Dir / "src/report.final.TXT", std::string(2048, 'r'));
        WriteFile(Dir / "src/logo.SVG", "<svg/>");
        WriteFile(Dir / "src/.bashrc", "b");
        fs::create_directories(Dir / "src/folder");
        MakeOverTrees();
    }
    void TearDown() override
    {
        // The provider captures this, so it has to go before the fixture does; the same holds for
        // the pointer to Pointer below.
        DesktopClipboard::SetWriteTextProvider({});
        Root.pMouse = nullptr;
        TransferTest::TearDown();
    }
    // Row index of an entry in the left pane, or -1. Callers that cast the result to size_t rely
    // on the entry being listed.
    int Row(const std::string& Name) const
    {
        const auto& V = Panel->LeftPane.VisibleEntries;
        for (size_t i = 0; i < V.size(); ++i)
            if (V[i].Name == Name || (Name == ".." && V[i].bParentLink))
                return int(i);
        return -1;
    }
    // One pointer frame: position and buttons, then the panel's pointer handling.
    void PointerFrame(double X, double Y, bool bLeft, bool bRight)
    {
        // The mouse starts its frame before the new position and buttons are stored, and the panel
        // looks at them last.
        Pointer.BeginFrame();
        Pointer.X3D = X, Pointer.Y3D = Y;
        Pointer.pButton[0] = bLeft;
        Pointer.pButton[2] = bRight;
        App.BeginPointerFrame();
        Panel->MouseProcessing();
    }
    Mouse Pointer;
    std::vector<std::string> Clipboard;
};

using menu = MenuTest;
using mouse = MenuTest;

TEST_F(mouse, MenuGeometryAndHover)
{
    // Column 7 lies past the last one and is brought down to 4. Opening the menu also makes its
    // pane the active one.
    Panel->OpenRowContextMenu(Pane::PaneRight, 0, 7, 0.2, 0.5);
    EXPECT_TRUE(Panel->bRowContextMenuOpen);
    EXPECT_EQ(Panel->ContextMenuColumn, 4);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
    double X1, Top, X2, Bottom, RowH;
    Panel->RowContextMenuRect(X1, Top, X2, Bottom, RowH);
    // The width is 0.275 and six rows of 0.06 make a height of 0.36.
    EXPECT_DOUBLE_EQ(X2 - X1, 440.0 / 1600.0); // no font on the recording renderer
    EXPECT_DOUBLE_EQ(RowH, 60.0 / 1000.0);
    EXPECT_DOUBLE_EQ(Top - Bottom, 6 * RowH);
    EXPECT_DOUBLE_EQ(X1, 0.2);
    // Near the right and bottom edges the menu shifts inside 0.98.
    Panel->OpenRowContextMenu(Pane::PaneLeft, 0, 0, 0.95, -0.9);
    Panel->RowContextMenuRect(X1, Top, X2, Bottom, RowH);
    // Opened at 0.95, the menu would reach 1.225, so it moves left until X1 is 0.705. Downwards it
    // would reach -1.26, so its top rises to -0.62.
    EXPECT_DOUBLE_EQ(X2, 0.98);
    EXPECT_DOUBLE_EQ(Bottom, -0.98);
    EXPECT_DOUBLE_EQ(Top, -0.98 + 6 * RowH);
    // The hover row under the pointer, -1 outside.
    PointerFrame(X1 + 0.01, Top - 2.5 * RowH, false, false);
    // 2.5 rows below the top is the middle of the third row, which has index 2.
    EXPECT_EQ(Panel->ContextMenuHoverIndex, 2);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    PointerFrame(X1 - 0.2, Top - 2.5 * RowH, false, false);
    EXPECT_EQ(Panel->ContextMenuHoverIndex, -1);
    // Moving off the menu clears the hover row but does not close it; that takes a press.
    EXPECT_TRUE(Panel->bRowContextMenuOpen);
    // A right press outside closes it; rows that do not exist open nothing.
    PointerFrame(X1 - 0.2, Top, false, true);
    EXPECT_FALSE(Panel->bRowContextMenuOpen);
    // The press that closes the menu is used up and does not reach the rows below.
    EXPECT_TRUE(App.IsChildWindowProcessed());
    // The row count is one past the last valid index, and -1 is what Row() gives for an unknown
    // name.
    Panel->OpenRowContextMenu(Pane::PaneLeft, int(Panel->LeftPane.VisibleEntries.size()), 0, 0, 0);
    Panel->OpenRowContextMenu(Pane::PaneLeft, -1, 0, 0, 0);
    EXPECT_FALSE(Panel->bRowContextMenuOpen);
}

TEST_F(mouse, ALeftPressOnTheFourthRowRunsItemFour)
{
    Panel->OpenRowContextMenu(Pane::PaneLeft, Row("logo.SVG"), 0, -0.5, 0.5);
    double X1, Top, X2, Bottom, RowH;
    Panel->RowContextMenuRect(X1, Top, X2, Bottom, RowH);
    // A frame with the button up comes first, so the next one is a fresh press. At 3.5 rows down
    // the hover index is 3, and items count from 1, which makes it item 4.
    PointerFrame(X1 + 0.02, Top - 3.5 * RowH, false, false);
    PointerFrame(X1 + 0.02, Top - 3.5 * RowH, true, false);
    ASSERT_EQ(Clipboard.size(), 1u);
    EXPECT_EQ(Clipboard[0], Canonical(Dir / "src/logo.SVG")); // "Copy Full Path"
    EXPECT_FALSE(Panel->bRowContextMenuOpen);
    // A right press on the menu closes it without an item.
    Panel->OpenRowContextMenu(Pane::PaneLeft, Row("logo.SVG"), 0, -0.5, 0.5);
    // The rectangle from the first opening is still right, because the menu is opened with the
    // same arguments.
    PointerFrame(X1 + 0.02, Top - 0.5 * RowH, false, true);
    EXPECT_FALSE(Panel->bRowContextMenuOpen);
    EXPECT_EQ(Clipboard.size(), 1u);
}

TEST_F(mouse, TheDialogButtonsAndTheOverlay)
{
    auto Job = HoldJob(false, 100, 10);
    // Lays out the dialog; the hit tests below use the rectangles of this frame.
    Frame();
    ASSERT_TRUE(Panel->pTransferOverlay->bVisible);
    // Aiming at the middle of the laid-out rectangle keeps the test free of fixed button
    // positions.
    auto Centre = [](const GLChildWindow* W) {
        return std::pair{(W->LX1 + W->LX2) * 0.5, (W->LY1 + W->LY2) * 0.5};
    };
    // Elsewhere on the overlay: swallowed, nothing below reacts.
    const std::string Before = Panel->LeftPane.CurrentDirectory;
    PointerFrame(-0.95, -0.95, true, false);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_TRUE(Panel->HasActiveTransfer());
    // Releases the button, so that the later press on Cancel counts as a new one.
    PointerFrame(-0.95, -0.95, false, false);

    auto [CX, CY] = Centre(Panel->pTransferCancelButton);
    PointerFrame(CX, CY, false, false);
    EXPECT_TRUE(Panel->pTransferCancelButton->bHasMouseOver);
    EXPECT_FALSE(Panel->pTransferBackgroundButton->bHasMouseOver);
    PointerFrame(CX, CY, true, false);
    EXPECT_TRUE(Job->IsCancelRequested());
    EXPECT_TRUE(App.IsChildWindowProcessed());
    PointerFrame(CX, CY, false, false);

    auto [BX, BY] = Centre(Panel->pTransferBackgroundButton);
    // The dialog still reacts after a cancel was requested, because the held job has not ended.
    PointerFrame(BX, BY, true, false);
    EXPECT_FALSE(Panel->bTransferDialogForeground);
    EXPECT_EQ(Statuses.back(), "Transfer running in background.");
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Before);
    Job->FinishCanceled("Canceled");
}

TEST_F(menu, TheSixItems)
{
    std::vector<std::string> Opened;
    Panel->SignalOpenImageRequested.connect([&](const std::string& Path) { Opened.push_back(Path); });
    // A copy, so the expected labels do not depend on the pane's entries staying in place.
    const DIVazaduvudEntry Report = Panel->LeftPane.VisibleEntries[size_t(Row("report.final.TXT"))];
    // Makes sure that the file has a real size label before item 2 is compared with it.
    ASSERT_NE(Report.SizeLabel, "-");
    // Opens the menu on a row and runs an item by its number, without the pointer. The menu has to
    // be closed afterwards whichever item ran.
    auto Item = [&](const std::string& Name, int Id) {
        Panel->OpenRowContextMenu(Pane::PaneLeft, Row(Name), 1, 0, 0);
        Panel->HandleRowContextMenuItem(Id);
        EXPECT_FALSE(Panel->bRowContextMenuOpen);
    };
    Item("report.final.TXT", 1);
    Item("report.final.TXT", 2);
    Item("report.final.TXT", 3);
    Item("report.final.TXT", 4);
    Item("report.final.TXT", 5);
    ASSERT_EQ(Clipboard.size(), 5u);
    EXPECT_EQ(Clipboard[0], "report.final.TXT");
    EXPECT_EQ(Clipboard[1], Report.SizeLabel);
    EXPECT_EQ(Clipboard[2], Report.ModifiedLabel);
    EXPECT_EQ(Clipboard[3], Canonical(Dir / "src/report.final.TXT"));
    // Item 5 joins name, extension, size and modification time with tabs.
    EXPECT_EQ(Clipboard[4], "report.final.TXT\tTXT\t" + Report.SizeLabel + "\t" + Report.ModifiedLabel);
    EXPECT_EQ(Statuses.back(), "Copied to clipboard: " + Clipboard[4]);

    Clipboard.clear();
    Item("folder", 2);
    Item("folder", 5);
    const DIVazaduvudEntry Folder = Panel->LeftPane.VisibleEntries[size_t(Row("folder"))];
    // A folder has neither extension nor size, so three tabs stand in a row and the columns keep
    // their places. Item 2 still writes, with an empty text.
    EXPECT_EQ(Clipboard, (std::vector<std::string>{"", "folder\t\t\t" + Folder.ModifiedLabel}));
    Item("folder", 2);
    EXPECT_EQ(Statuses.back(), "Copied to clipboard: ");

    // The viewer takes SVG from the menu; Return on the same file only reports it.
    Item("logo.SVG", 6);
    EXPECT_EQ(Opened, std::vector<std::string>{Canonical(Dir / "src/logo.SVG")});
    EXPECT_EQ(Statuses.back(), "Opening image viewer: " + Canonical(Dir / "src/logo.SVG"));
    // Item 6 on a text file or a folder sends no request, so the count stays at 1.
    Item("report.final.TXT", 6);
    Item("folder", 6);
    EXPECT_EQ(Opened.size(), 1u);
    Panel->LeftPane.pListView->SetSelectedIndex(Row("logo.SVG"), false);
    Panel->ActivateSelectedEntry(Pane::PaneLeft);
    EXPECT_EQ(Statuses.back(), "Selected file: " + Canonical(Dir / "src/logo.SVG"));
    EXPECT_EQ(Opened.size(), 1u);

    // A row that vanished in a refresh closes the menu and does nothing.
    Panel->OpenRowContextMenu(Pane::PaneLeft, Row("report.final.TXT"), 0, 0, 0);
    // Leaves a single entry, so the row remembered by the open menu is past the end. The item
    // handler must check the index again before it reads the entry.
    Panel->LeftPane.VisibleEntries.resize(1);
    Clipboard.clear();
    Panel->HandleRowContextMenuItem(1);
    EXPECT_TRUE(Clipboard.empty());
    EXPECT_FALSE(Panel->bRowContextMenuOpen);
}

// The extension is what follows the last dot, with its case kept. A leading dot, a trailing dot or
// the directory flag gives an empty text.
TEST_F(menu, Extensions)
{
    auto Ext = [](const std::string& Name, bool bDirectory = false) {
        DIVazaduvudEntry E;
        E.Name = Name;
        E.bDirectory = bDirectory;
        return Pane::EntryExtension(E);
    };
    EXPECT_EQ(Ext("report.final.TXT"), "TXT");
    EXPECT_EQ(Ext(".bashrc"), "");
    EXPECT_EQ(Ext("name."), "");
    EXPECT_EQ(Ext("plain"), "");
    EXPECT_EQ(Ext("dir.d", true), "");
}

TEST_F(menu, F4OnTheParentLink)
{
    Panel->SetActivePane(Pane::PaneLeft, false);
    Panel->LeftPane.pListView->SetSelectedIndex(Row(".."), false);
    Panel->EditSelectedEntry();
    EXPECT_EQ(Statuses.back(), "Select a regular file to edit.");
    // The button takes the same route as the key and meets the same refusal on the parent link.
    Panel->pEditButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses.back(), "Select a regular file to edit.");
}

} // namespace
