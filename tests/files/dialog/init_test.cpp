// The dialog's widget tree, layout hints, styles, mode labels, Tab order and start directory.
#include <gtest/gtest.h>

#include <typeinfo>

#include "dialog_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"

using namespace file_dialog_test;

namespace {

constexpr int kTab = 9;

// One expected child of a panel. Key is its slot in the parent and indexes the layout maps, while
// Id is the window's own number; the two are unrelated. Type may be kept as a reference because
// type_info objects live until the program ends.
struct ChildRow
{
    int Key;
    int Id;
    const std::type_info& Type;
    double FixedPx; // 0: weighted
    double Weight;
    const char* Text; // a label's or button's text, or null
};

// Checks just the rows it is given, so a surplus child goes unnoticed unless the caller looks for
// it. A failed ASSERT leaves this helper, skipping the remaining rows, but the calling test
// carries on.
void ExpectChildren(GLPanel& Panel, const std::vector<ChildRow>& Rows)
{
    for (const ChildRow& Row : Rows) {
        SCOPED_TRACE("key " + std::to_string(Row.Key));
        GLChildWindow* Child = Panel.GetChild(Row.Key);
        ASSERT_NE(Child, nullptr);
        EXPECT_EQ(Child->ChildWindowID, static_cast<std::uint64_t>(Row.Id));
        // Applied to the object, not the pointer, typeid gives the exact dynamic type: a class
        // derived from the expected one fails here.
        EXPECT_EQ(typeid(*Child), Row.Type);
        const auto Fixed = Panel.AutoLayoutFixedPx.find(Row.Key);
        const auto Weight = Panel.AutoLayoutWeights.find(Row.Key);
        // FixedPx decides which map must hold the key: a value above 0 demands a pixel size, 0
        // demands a weight. Row {1, 16010, ..., 18, 0} is thus looked up in AutoLayoutFixedPx, and
        // {0, 16009, ..., 0, 1} in AutoLayoutWeights.
        if (Row.FixedPx > 0.0) {
            ASSERT_NE(Fixed, Panel.AutoLayoutFixedPx.end());
            EXPECT_DOUBLE_EQ(Fixed->second, Row.FixedPx);
        } else {
            ASSERT_NE(Weight, Panel.AutoLayoutWeights.end());
            EXPECT_DOUBLE_EQ(Weight->second, Row.Weight);
        }
        // Text is compared for labels and buttons only; a null leaves it unchecked, as for the
        // status and hint labels, whose texts have tests of their own.
        if (Row.Text) {
            if (auto* L = dynamic_cast<GLLabel*>(Child)) {
                EXPECT_EQ(L->sText, Row.Text);
            }
            if (auto* B = dynamic_cast<GLButton*>(Child)) {
                EXPECT_EQ(B->sText, Row.Text);
            }
        }
    }
}

} // namespace

class init : public DialogTest
{
};

TEST_F(init, WidgetTreeLayoutAndStyles)
{
    GLFileDialogPanel& D = Make();
    EXPECT_STREQ(D.GetStateType(), "file_dialog_panel");
    EXPECT_TRUE(D.bHasBackground);
    EXPECT_TRUE(D.bHasBorder);
    EXPECT_DOUBLE_EQ(D.BorderWidth, 4.0);
    EXPECT_DOUBLE_EQ(D.PaddingPx, 12.0);
    EXPECT_DOUBLE_EQ(D.GapPx, 10.0);
    EXPECT_EQ(D.Layout, GLPanel::LayoutVertical);
    EXPECT_TRUE(D.bAutoLayout);
    EXPECT_TRUE(D.HideParentOnComplete);

    // The seven slots from top to bottom: header, location row, button row, table area, status,
    // hint and name row. Only the table area has a weight, so it takes the height that the fixed
    // rows leave.
    ExpectChildren(D, {{0, 16000, typeid(GLLabel), 38, 0, "Open File"},
                       {1, 16020, typeid(GLPanel), 40, 0, nullptr},
                       {2, 16021, typeid(GLPanel), 32, 0, nullptr},
                       {3, 16022, typeid(GLPanel), 0, 1, nullptr},
                       {4, 16011, typeid(GLLabel), 38, 0, nullptr},
                       {5, 16012, typeid(GLLabel), 38, 0, nullptr},
                       {6, 16023, typeid(GLPanel), 40, 0, nullptr}});
    // ExpectChildren does not see surplus children, so the end of the list is checked separately.
    EXPECT_EQ(D.GetChild(7), nullptr);
    auto& NameRow = *static_cast<GLPanel*>(D.GetChild(6));
    ExpectChildren(NameRow, {{0, 16013, typeid(GLLabel), 132, 0, "Name"}, {1, 16014, typeid(GLTextInput), 0, 1, nullptr}});
    EXPECT_FALSE(NameRow.bVisible) << "shown in the save mode only";
    // The static casts rely on the exact type check of slots 1 to 3 in the ExpectChildren call
    // above; when the slots are reordered, these keys have to follow.
    auto& Location = *static_cast<GLPanel*>(D.GetChild(1));
    auto& Buttons = *static_cast<GLPanel*>(D.GetChild(2));
    auto& Area = *static_cast<GLPanel*>(D.GetChild(3));
    ExpectChildren(Location, {{0, 16001, typeid(GLLabel), 132, 0, "Location"}, {1, 16002, typeid(GLTextInput), 0, 1, nullptr}});
    ExpectChildren(Buttons, {{0, 16003, typeid(GLButton), 0, 0.82, "Root"},
                             {1, 16004, typeid(GLButton), 0, 0.92, "Home"},
                             {2, 16005, typeid(GLButton), 0, 0.82, "Up"},
                             {3, 16006, typeid(GLButton), 0, 1.0, "Refresh"},
                             {4, 16007, typeid(GLButton), 0, 0.9, "Open"},
                             {5, 16008, typeid(GLButton), 0, 0.9, "Cancel"}});
    ExpectChildren(Area, {{0, 16009, typeid(GLTable), 0, 1, nullptr}, {1, 16010, typeid(GLScrollBarV), 18, 0, nullptr}});
    // The name row is not part of this loop; its children and its visibility are checked above.
    for (GLPanel* Row : {&Location, &Buttons, &Area}) {
        EXPECT_EQ(Row->Layout, GLPanel::LayoutHorizontal);
        EXPECT_TRUE(Row->bAutoLayout);
        EXPECT_FALSE(Row->bHasBackground);
        EXPECT_FALSE(Row->bHasBorder);
        EXPECT_DOUBLE_EQ(Row->PaddingPx, 0.0);
    }
    EXPECT_DOUBLE_EQ(Location.GapPx, 8.0);
    EXPECT_DOUBLE_EQ(Buttons.GapPx, 8.0);
    EXPECT_DOUBLE_EQ(Area.GapPx, 0.0);


    GLTable* T = Access::Table(D);
    EXPECT_FALSE(T->bScaleFontWithControl);
    EXPECT_FALSE(T->bEditable);
    EXPECT_EQ(T->FontPx, 22);
    EXPECT_EQ(T->MouseWheelRows, 1);
    EXPECT_DOUBLE_EQ(T->MinColumnWidthPx, 72.0);
    EXPECT_DOUBLE_EQ(T->HeaderHeightPx, 36.0);
    EXPECT_DOUBLE_EQ(T->RowHeightPx, 38.0);
    EXPECT_EQ(T->GetHeaders(), (std::vector<std::string>{"Name", "Type", "Size", "Modified"}));
    // Compares addresses: the table shows the dialog's own model object, not a copy, so rows the
    // dialog writes there are the ones the table draws.
    EXPECT_EQ(T->GetModel().get(), &Access::Model(D));
    GLTextInput* L = Access::Location(D);
    EXPECT_EQ(L->Placeholder, "Directory or file path...");
    EXPECT_EQ(L->MaxLength, 4096);
    EXPECT_EQ(L->FontPx, 22);
}

TEST_F(init, ModeLabelsAndHints)
{
    GLFileDialogPanel& D = Make();
    struct Case
    {
        GLFileDialogPanel::SelectionMode Mode;
        const char *Header, *Confirm, *Hint;
    };
    // OpenFile is the mode a new dialog starts with, so it comes after the others, where setting
    // it is a real change back. The last row uses a number with no mode behind it: the stored mode
    // stays 9, while the three texts fall back to those of OpenFile.
    const Case Cases[] = {
        {GLFileDialogPanel::OpenMultipleFiles, "Open Files", "Open",
         "Use Shift-click to select a file range, then press Open."},
        {GLFileDialogPanel::SelectFolder, "Select Folder", "Select",
         "Open folders to browse, then press Select for the current folder."},
        {GLFileDialogPanel::SaveFile, "Save File", "Save", "Type a file name below, then press Save."},
        {GLFileDialogPanel::OpenFile, "Open File", "Open", "Double-click a folder to enter it, or a file to choose it."},
        {static_cast<GLFileDialogPanel::SelectionMode>(9), "Open File", "Open",
         "Double-click a folder to enter it, or a file to choose it."},
    };
    auto Label = [&](int Key) { return static_cast<GLLabel*>(D.GetChild(Key))->sText; };
    // Slot 4 of the button row is the confirm button, the one labelled "Open" at first; its text
    // follows the mode while its place stays the same.
    auto Confirm = [&] { return static_cast<GLButton*>(static_cast<GLPanel*>(D.GetChild(2))->GetChild(4))->sText; };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Header);
        DialogLog Log(D);
        D.SetSelectionMode(C.Mode);
        EXPECT_EQ(D.GetSelectionMode(), C.Mode);
        EXPECT_EQ(Label(0), C.Header);
        EXPECT_EQ(Confirm(), C.Confirm);
        EXPECT_EQ(Label(5), C.Hint);
        EXPECT_TRUE(Log.Events.empty()); // the status is not changed
    }
}

TEST_F(init, TabOrder)
{
    GLFileDialogPanel& D = Make();
    auto* Buttons = static_cast<GLPanel*>(D.GetChild(2));
    // The expected Tab order: location input, the six buttons from left to right, then the table.
    // The scroll bar and the labels take no part in it.
    const std::vector<GLChildWindow*> Ring = {Access::Location(D),  Buttons->GetChild(0), Buttons->GetChild(1),
                                              Buttons->GetChild(2), Buttons->GetChild(3), Buttons->GetChild(4),
                                              Buttons->GetChild(5), Access::Table(D)};
    // The dialog itself holds the focus and none of its children does, so the first Tab has to
    // enter the ring at the location input.
    D.bHasFocus = true;
    for (GLChildWindow* Expected : Ring) {
        EXPECT_TRUE(D.HandleGlobalKey(kTab, false, false, false));
        EXPECT_TRUE(Expected->bHasFocus);
    }
    // The loop ended on the table, so one more Tab wraps round to the location input. The call
    // after it sets the second argument, Shift, and steps backwards over the same seam to the
    // table.
    EXPECT_TRUE(D.HandleGlobalKey(kTab, false, false, false));
    EXPECT_TRUE(Ring.front()->bHasFocus);
    EXPECT_TRUE(D.HandleGlobalKey(kTab, true, false, false));
    EXPECT_TRUE(Ring.back()->bHasFocus);
}

TEST_F(init, StartsInHomeOrTheRoot)
{
    fs::create_directories(Dir / "home/docs");
    {
        // Kept in its own block because the next Make destroys this dialog, which would leave the
        // reference dangling.
        GLFileDialogPanel& D = Make();
        EXPECT_EQ(D.GetCurrentDirectory(), Home);
        EXPECT_EQ(Access::Location(D)->Text, Home);
        EXPECT_EQ(D.GetStatusText(), "Browsing " + Home);
        EXPECT_EQ(Names(), (std::vector<std::string>{"docs"}));
    }
    // The element type is spelled out because a braced list of a string literal and nullptr has no
    // common type to deduce.
    for (const char* Value : std::initializer_list<const char*>{"", nullptr}) {
        SCOPED_TRACE(Value ? "HOME empty" : "HOME unset");
        // A missing optional removes HOME instead of setting it. This has to happen before Make,
        // since Init already picks and lists the start directory, and the old value returns at the
        // end of each round.
        tarvik_test::ScopedEnv Unset("HOME", Value ? std::optional<std::string>(Value) : std::nullopt);
        EXPECT_EQ(Access::Home(), "/");
        GLFileDialogPanel& D = Make();
        EXPECT_EQ(D.GetCurrentDirectory(), "/");
        EXPECT_EQ(D.GetStatusText(), "Browsing /");
        // What "/" contains depends on the machine, so the test asks only that something is
        // listed.
        EXPECT_FALSE(D.GetEntries().empty());
    }
}
