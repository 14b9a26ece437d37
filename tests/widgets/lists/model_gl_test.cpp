// GLStringListModel: index range of ItemAt, and one model shared by two dropdowns: texts seen
// by both, a clear or a shrink through one reaching the other's selection silently at its
// next render, and SetModel(nullptr) leaving the old model alone.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widget_fixture.h"
#include "widgets/gldropdown.h"
#include "widgets/glstringlistmodel.h"

namespace {

using Items = std::vector<std::string>;

// Both dropdowns hold one model of five texts, so each test changes it through one widget, or
// directly, and watches what the other shows.
class model : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        First = Add<GLDropdown>(1, 0.05, 0.05, 0.45, 0.12);
        Second = Add<GLDropdown>(2, 0.55, 0.05, 0.95, 0.12);
        First->SetItems({"red", "green", "blue", "cyan", "magenta"});
        Second->SetModel(First->GetModel());
        // Both widgets log into the same vector, so an empty Signals proves that neither emitted,
        // though an entry would not tell which one did. Connecting after the lists are filled
        // keeps the setup itself out of the log.
        for (GLDropdown* D : {First, Second})
            D->SignalSelectionChanged.connect([this](int I) { Signals.push_back(I); });
    }
    GLDropdown* First = nullptr;
    GLDropdown* Second = nullptr;
    std::vector<int> Signals;
};

TEST_F(model, ItemAtOutsideTheRangeIsNull)
{
    GLStringListModel Model;
    EXPECT_EQ(Model.Count(), 0);
    EXPECT_TRUE(Model.Empty());
    // With no items even index 0 is out of range.
    for (int Index : {-1, 0, 1})
        EXPECT_EQ(Model.ItemAt(Index), nullptr) << Index;

    Model.SetItems({"a", "", "a"});
    Model.AddItem("\xFF\xFE not UTF-8");
    EXPECT_EQ(Model.Count(), 4);
    EXPECT_EQ(Model.ItemAt(-1), nullptr);
    EXPECT_EQ(Model.ItemAt(4), nullptr);
    // Stops the test here on null, since the next line dereferences the result.
    ASSERT_NE(Model.ItemAt(1), nullptr);
    EXPECT_EQ(*Model.ItemAt(1), "") << "empty and repeated texts are kept";
    EXPECT_EQ(*Model.ItemAt(3), "\xFF\xFE not UTF-8");

    // Its own list handed back changes nothing.
    Model.SetItems(Model.GetItems());
    EXPECT_EQ(Model.GetItems(), (Items{"a", "", "a", "\xFF\xFE not UTF-8"}));
    Model.Clear();
    EXPECT_TRUE(Model.Empty());
}

TEST_F(model, SharedModelShowsOneListToBoth)
{
    EXPECT_EQ(First->GetModel(), Second->GetModel());
    EXPECT_EQ(Second->GetItems(), First->GetItems());
    First->AddItem("yellow");
    // Five texts plus one make six, so the new one sits at index 5 and index 6 is the first past
    // the end.
    EXPECT_EQ(Second->ItemCount(), 6);
    ASSERT_NE(Second->GetItem(5), nullptr);
    EXPECT_EQ(*Second->GetItem(5), "yellow");
    EXPECT_EQ(Second->GetItem(6), nullptr);
    EXPECT_EQ(Second->GetItem(-1), nullptr);
}

TEST_F(model, ClearThroughOneDropsTheOthersSelectionAtItsNextRender)
{
    // Passing false selects without a signal; the check that Signals is empty at the end covers
    // this call too.
    Second->SetSelectedIndex(3, false);
    First->ClearItems();
    EXPECT_EQ(Second->ItemCount(), 0);
    // Until the render the index is stale: it still says 3 while the list holds no items.
    EXPECT_EQ(Second->SelectedIndex, 3) << "nothing is announced";
    Draw();
    EXPECT_EQ(Second->SelectedIndex, -1);
    EXPECT_EQ(Second->ScrollIndex, 0);
    EXPECT_TRUE(Signals.empty());
}

TEST_F(model, ShrinkBelowTheOthersSelectionMovesItToTheNewLastItem)
{
    Second->SetSelectedIndex(4, false);
    // Five items become two, so index 4 is past the end and the render brings it down to 2 - 1 =
    // 1.
    First->SetItems({"red", "green"});
    Draw();
    EXPECT_EQ(Second->SelectedIndex, 1);
    EXPECT_TRUE(Signals.empty());

    // An owner writing into the model directly reaches the widget the same way.
    First->GetModel()->SetItems({"only"});
    Draw();
    EXPECT_EQ(First->SelectedIndex, 0);
    EXPECT_EQ(Second->SelectedIndex, 0);
    EXPECT_TRUE(Signals.empty());
}

TEST_F(model, SetModelNullGivesAnEmptyListOfItsOwn)
{
    // Kept so that the old model can still be compared and counted after Second has let go of it.
    const std::shared_ptr<GLStringListModel> Shared = First->GetModel();
    Second->SetModel(nullptr);
    ASSERT_NE(Second->GetModel(), nullptr);
    EXPECT_NE(Second->GetModel(), Shared);
    EXPECT_EQ(Second->ItemCount(), 0);
    EXPECT_EQ(Second->SelectedIndex, -1);
    EXPECT_EQ(Shared->Count(), 5) << "the model held before is not touched";
    EXPECT_EQ(First->ItemCount(), 5);
    // Adding through Second shows that the lists are really separate: with a shared model First
    // would count six.
    Second->AddItem("own");
    EXPECT_EQ(First->ItemCount(), 5);
}

} // namespace
