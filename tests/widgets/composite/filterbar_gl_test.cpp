// GLFilterBar: children, placement of the chip row, the effective value of a chip, the sort
// button's cycle and SetSortOptions, the reset, the saved state (every shape of the sort
// index, mixed value arrays), state that comes before the options and chips, more chips than
// the reserved keys hold, and an owner that rebuilds the chips from a chip's own signal,
// watched by probe chips that fail on any call once retired.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "probe_toggle.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glfilterbar.h"
#include "widgets/glsearchbox.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using json = nlohmann::json;
using Chip = GLFilterBar::Chip;
using Texts = std::vector<std::string>;

// Each test builds a bar with Make, drives it with clicks or direct calls, and compares the
// strings Take returns. Every signal is logged as one string, so a single comparison checks which
// signals came, their arguments and their order.
class filterbar : public widgets_test::WidgetFixture
{
protected:
    // The bar type is a parameter so that a subclass such as ProbeBar gets the same placement and
    // listeners. Listen runs before the first Draw, so a signal sent during that frame would be
    // logged too.
    template <typename Bar = GLFilterBar>
    Bar* Make()
    {
        auto* B = Add<Bar>(1, 0.02, 0.05, 0.98, 0.2);
        Listen(*B);
        Draw();
        return B;
    }
    void Listen(GLFilterBar& B)
    {
        B.SignalSearchChanged.connect([this](std::string T) { Heard.push_back("search:" + T); });
        B.SignalSearchSubmitted.connect([this](std::string T) { Heard.push_back("submit:" + T); });
        B.SignalChipToggled.connect(
            [this](std::string V, bool bOn) { Heard.push_back("chip:" + V + (bOn ? ":on" : ":off")); });
        B.SignalSortChanged.connect([this](std::string S) { Heard.push_back("sort:" + S); });
        B.SignalFiltersCleared.connect([this] { Heard.push_back("cleared"); });
    }
    // Chip i sits under child key 100 + i. The result is null when that key is empty or holds
    // something other than a toggle, so callers that are unsure must check it first.
    static GLToggleButton* ChipButton(GLFilterBar& B, int i)
    {
        return dynamic_cast<GLToggleButton*>(B.GetChild(100 + i));
    }
    // Swapping leaves Heard empty, so each call returns only what was logged since the call
    // before. Tests also call it with the result dropped, to discard the noise of their setup.
    Texts Take()
    {
        Texts Out;
        Out.swap(Heard);
        return Out;
    }
    Texts Heard;
};

// The first and last chips have an empty value and so report their label. The middle one has a
// value that differs from its label and starts checked, which lets a test tell the two apart.
const std::vector<Chip> Three = {{"Images", "", false}, {"Videos", "video/*", true}, {"Music", "", false}};

TEST_F(filterbar, ChildrenAndStyle)
{
    GLFilterBar* B = Make();
    ASSERT_NE(B->pSearch, nullptr);
    ASSERT_NE(B->pSortButton, nullptr);
    ASSERT_NE(B->pClearButton, nullptr);
    EXPECT_EQ(B->pSearch->ChildWindowID, 30000u);
    EXPECT_EQ(B->pSortButton->ChildWindowID, 30001u);
    EXPECT_EQ(B->pClearButton->ChildWindowID, 30002u);
    EXPECT_EQ(B->pSortButton->sText, "Sort");
    EXPECT_EQ(B->pClearButton->sText, "Reset");
    EXPECT_EQ(B->pSearch->Placeholder, "Filter...");
    // The expected numbers are float literals widened to double. 0.34f widened is not equal to the
    // double 0.34, so an exact comparison needs the cast from float.
    EXPECT_EQ(B->pSearch->SX2, double(0.34f));
    EXPECT_EQ(B->pSortButton->SX1, double(0.36f));
    EXPECT_EQ(B->pClearButton->SX2, double(0.66f));
    EXPECT_EQ(B->PaddingPx, 6.0);
    EXPECT_NEAR(B->pBackgroundColor->Alpha, 0.96f, 1e-6);
    EXPECT_EQ(B->GetStatePersistenceFlags(), 16u);
    // The text is set on the bar alone; the search box is expected to have it once a Draw has run.
    B->Placeholder = "Find files";
    Draw();
    EXPECT_EQ(B->pSearch->Placeholder, "Find files");
    // The search box's signals come through under the bar's.
    B->SetSearchText("png", true);
    // Focus is set by hand and Enter (13) goes straight to the inner input, so the submit path is
    // tested without a click. "submit:png" then carries the text that SetSearchText put there.
    B->pSearch->GetInput()->bHasFocus = true;
    B->pSearch->GetInput()->HandleGlobalKey(13, false, false, false);
    EXPECT_EQ(Take(), (Texts{"search:png", "submit:png"}));
    EXPECT_EQ(B->GetSearchText(), "png");
}

// The row spans 0.68 to 1.0, a width of 0.32, with gaps of 0.008. Four chips share 0.32 - 3 *
// 0.008 = 0.296, which is 0.074 each.
TEST_F(filterbar, ChipRowPlacement)
{
    struct Case
    {
        int Count, Index;
        double X1, X2;
    };
    // 39 chips would leave 0.32 - 38 * 0.008 = 0.016, so the expected width comes from a floor of
    // 0.02 shared by all chips. With 38 chips 0.024 is left, which makes 39 the smallest count
    // that reaches the floor.
    const double W39 = 0.02 / 39.0;
    const Case Cases[] = {
        {1, 0, 0.68, 1.0},
        {4, 0, 0.68, 0.68 + 0.074},
        {4, 3, 0.68 + 3 * (0.074 + 0.008), 0.68 + 3 * (0.074 + 0.008) + 0.074},
        {39, 1, 0.68 + (W39 + 0.008), 0.68 + (W39 + 0.008) + W39},
        {39, 38, 0.68 + 38 * (W39 + 0.008), 1.0}, // starts past the right edge, held at 1.0
    };
    GLFilterBar* B = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Count << " chips, chip " << C.Index);
        // All chips of a case are identical, so buttons can be told apart by their index only and
        // equal values must not merge them.
        B->SetChips(std::vector<Chip>(size_t(C.Count), Chip{"c", "", false}));
        Draw();
        GLToggleButton* T = ChipButton(*B, C.Index);
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->ChildWindowID, 30100u + C.Index);
        EXPECT_NEAR(T->SX1, C.X1, 1e-12);
        EXPECT_NEAR(T->SX2, C.X2, 1e-12);
        EXPECT_EQ(T->SY1, 0.0);
        EXPECT_EQ(T->SY2, 1.0);
    }
    // The last case leaves 39 chips in place, so chip 38 still exists. Its left edge is about
    // 1.0035: the limit of 1.0 applies to the right edge and not to the left one.
    EXPECT_GT(ChipButton(*B, 38)->SX1, 1.0);
}

TEST_F(filterbar, EffectiveValuesAndUserToggles)
{
    GLFilterBar* B = Make();
    B->SetChips(Three);
    // Setting the chips is silent even though one of them arrives checked; only later changes are
    // reported.
    EXPECT_TRUE(Take().empty());
    Draw();
    GLToggleButton* Videos = ChipButton(*B, 1);
    EXPECT_EQ(Videos->sText, "Videos");
    EXPECT_TRUE(Videos->bChecked);
    EXPECT_EQ(Videos->IndicatorRatio, 0.14);
    EXPECT_NEAR(Videos->pButtonColorOn->G, 0.42f, 1e-6);
    EXPECT_EQ(B->GetActiveChipValues(), (Texts{"video/*"}));
    Click(*ChipButton(*B, 0));
    EXPECT_EQ(Take(), (Texts{"chip:Images:on"}));
    Click(*Videos);
    EXPECT_EQ(Take(), (Texts{"chip:video/*:off"}));
    EXPECT_EQ(B->GetActiveChipValues(), (Texts{"Images"}));
    // The state names the checked chips by effective value. The toggle buttons add no "children"
    // entry of their own, so the value array is the one record of what is checked.
    json Saved;
    B->SerializeExtraState(Saved);
    EXPECT_EQ(Saved["checked_chip_values"], json({"Images"}));
    EXPECT_FALSE(Saved.contains("children"));
}

TEST_F(filterbar, SortButtonAndSetSortOptions)
{
    GLFilterBar* B = Make();
    Click(*B->pSortButton); // no options: nothing
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(B->pSortButton->sText, "Sort");
    struct Case
    {
        std::vector<std::string> Options;
        int Index;
        bool bEmit;
        int Want;
        Texts Heard;
    };
    // The index is clamped to the options: -5 becomes 0 and 99 becomes 2 of three. With no options
    // it becomes 0, and nothing is emitted although bEmit is true, since there is no name to
    // report.
    const Case Cases[] = {
        {{"name", "size", "date"}, -5, true, 0, {"sort:name"}},
        {{"name", "size", "date"}, 99, true, 2, {"sort:date"}},
        {{"name", "size", "date"}, 2, true, 2, {"sort:date"}}, // unchanged, still emitted
        {{"name", "size", "date"}, 1, false, 1, {}},
        {{}, 3, true, 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Index);
        B->SetSortOptions(C.Options, C.Index, C.bEmit);
        EXPECT_EQ(B->ActiveSortIndex, C.Want);
        EXPECT_EQ(Take(), C.Heard);
        EXPECT_EQ(B->pSortButton->sText, C.Options.empty() ? "Sort" : "Sort: " + C.Options[size_t(C.Want)]);
    }
    // The last case left the option list empty, so the active sort is an empty string even though
    // the index is 0.
    EXPECT_EQ(B->GetActiveSort(), "");
    // Starting on the last of three options makes the first click wrap from 2 to 0, and the second
    // go on to 1.
    B->SetSortOptions({"name", "size", "date"}, 2, false);
    Draw();
    Click(*B->pSortButton);
    EXPECT_EQ(Take(), (Texts{"sort:name"}));
    EXPECT_EQ(B->pSortButton->sText, "Sort: name");
    Click(*B->pSortButton);
    EXPECT_EQ(Take(), (Texts{"sort:size"}));
}

TEST_F(filterbar, ResetEmitsOncePerChipThenCleared)
{
    GLFilterBar* B = Make();
    B->SetChips(Three);
    B->SetSortOptions({"name", "size"}, 1, false);
    B->SetSearchText("cat", false);
    Draw();
    Click(*B->pClearButton);
    // The search is cleared first, then every chip reports off in list order, and "cleared" comes
    // last. Images and Music were not checked and still report, so a listener gets one signal per
    // chip, not one per change.
    EXPECT_EQ(Take(), (Texts{"search:", "chip:Images:off", "chip:video/*:off", "chip:Music:off", "cleared"}));
    EXPECT_EQ(B->GetSearchText(), "");
    EXPECT_TRUE(B->GetActiveChipValues().empty());
    EXPECT_FALSE(ChipButton(*B, 1)->bChecked);
    // The sort choice is not a filter, so a reset leaves it alone.
    EXPECT_EQ(B->GetActiveSort(), "size");
}

TEST_F(filterbar, SavedStateTable)
{
    GLFilterBar* B = Make();
    B->SetSortOptions({"a", "b", "c"}, 1, false);
    B->SetChips({{"One", "", false}, {"Two", "2", false}, {"Three", "", true}});
    Take();
    // With nothing checked the key is still written, as an empty array, rather than left out.
    json Empty;
    B->SetChips({{"One", "", false}});
    B->SerializeExtraState(Empty);
    EXPECT_EQ(Empty["checked_chip_values"], json::array());
    EXPECT_EQ(Empty["active_sort_index"], 1);
    B->SetChips({{"One", "", false}, {"Two", "2", false}, {"Three", "", true}});
    struct Case
    {
        const char* State;
        int Sort;
        Texts Checked;
    };
    // The rows share one bar and run in order, so a row whose index is ignored keeps the one
    // before it: the float 1.0, the string and the bool all leave 0. Rows that set 1 move the
    // index off a value the next row must reach. -4294967295 would wrap to 1 in 32 bits and must
    // give 0; 18446744073709551615 would be -1 if read as signed and must give 2.
    const Case Cases[] = {
        {R"({"active_sort_index": 2, "checked_chip_values": ["One", 5, null, "2", ["Three"]]})", 2, {"One", "2"}},
        {R"({"active_sort_index": 7})", 2, {}},             // clamped; no array: all unchecked
        {R"({"active_sort_index": -3, "checked_chip_values": ["Three"]})", 0, {"Three"}},
        {R"({"active_sort_index": 1.0, "checked_chip_values": "One"})", 0, {}}, // float: stays
        {R"({"active_sort_index": "1", "checked_chip_values": ["Two"]})", 0, {}}, // by value, not label
        {R"({"active_sort_index": true, "checked_chip_values": ["one", "zz"]})", 0, {}}, // case-sensitive
        {R"({"active_sort_index": 1})", 1, {}},
        // 64-bit reads clamp: 2^32 + 1 would wrap to 1 as a 32-bit read.
        {R"({"active_sort_index": 4294967297, "checked_chip_values": ["2"]})", 2, {"2"}},
        {R"({"active_sort_index": -4294967295})", 0, {}},
        {R"({"active_sort_index": 1})", 1, {}},
        {R"({"active_sort_index": 18446744073709551615})", 2, {}},
        {R"([1, 2])", 2, {}},
        {R"(null)", 2, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.State);
        B->ApplyExtraState(json::parse(C.State));
        EXPECT_EQ(B->ActiveSortIndex, C.Sort);
        EXPECT_EQ(B->GetActiveChipValues(), C.Checked);
        // The model and the buttons each hold a checked flag, and applying state must change both.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ChipButton(*B, i)->bChecked, B->Chips[size_t(i)].bChecked);
        EXPECT_EQ(B->pSortButton->sText, "Sort: " + B->SortOptions[size_t(C.Sort)]);
    }
    EXPECT_TRUE(Take().empty()); // applying state is silent
    // Through the versioned protocol, as a window restores it.
    json Round;
    B->ApplyExtraState(json::parse(R"({"active_sort_index": 1, "checked_chip_values": ["Three"]})"));
    B->SerializeState(Round, [](const GLChildWindow*) { return json(); });
    // This moves the bar to sort 0 with no chip checked, so the checks below pass only if
    // ApplyState really brings back 1 and "Three".
    B->ApplyExtraState(json::parse(R"({"active_sort_index": 0})"));
    B->ApplyState(Round, [](GLChildWindow*, const json&) {});
    EXPECT_EQ(B->ActiveSortIndex, 1);
    EXPECT_EQ(B->GetActiveChipValues(), (Texts{"Three"}));
    EXPECT_TRUE(Take().empty());
}

// Saved state applied before the options and chips exist waits for them.
TEST_F(filterbar, StateBeforeOptionsAndChipsIsKept)
{
    struct Case
    {
        bool bOptionsFirst;
        int Passed;
        bool bEmit;
        Texts Heard;
    };
    const Case Cases[] = {
        {true, 0, false, {}},
        {false, 0, false, {}},
        {false, 0, true, {"sort:date"}}, // the owner's own emit names the saved option
    };
    for (const Case& C : Cases) {
        // Saved state that waits is used up once, so every case needs a new bar.
        GLFilterBar* B = Make();
        B->ApplyExtraState(json::parse(R"({"active_sort_index": 2, "checked_chip_values": ["video/*", "Music"]})"));
        // Without options the index cannot be 2 yet. It reads 0 while the saved 2 waits for
        // SetSortOptions.
        EXPECT_EQ(B->ActiveSortIndex, 0);
        if (C.bOptionsFirst)
            B->SetSortOptions({"name", "size", "date"}, C.Passed, C.bEmit);
        // The owner's flags are the opposite of the saved ones for Images and Videos, so the
        // result shows that the saved values win over those passed in, both for checking and for
        // unchecking.
        std::vector<Chip> Fresh = Three;
        Fresh[1].bChecked = false;
        Fresh[0].bChecked = true;
        B->SetChips(Fresh);
        if (!C.bOptionsFirst)
            B->SetSortOptions({"name", "size", "date"}, C.Passed, C.bEmit);
        EXPECT_EQ(B->ActiveSortIndex, 2);
        EXPECT_EQ(B->GetActiveChipValues(), (Texts{"video/*", "Music"}));
        EXPECT_TRUE(ChipButton(*B, 2)->bChecked);
        EXPECT_FALSE(ChipButton(*B, 0)->bChecked);
        EXPECT_EQ(Take(), C.Heard);
        // Used once: later options and chips are the owner's.
        B->SetSortOptions({"x", "y", "z"}, 0, false);
        B->SetChips(Three);
        EXPECT_EQ(B->ActiveSortIndex, 0);
        EXPECT_EQ(B->GetActiveChipValues(), (Texts{"video/*"}));
    }
}

TEST_F(filterbar, MoreChipsThanKeys)
{
    GLFilterBar* B = Make();
    std::vector<Chip> Many;
    for (int i = 0; i < 250; ++i)
        Many.push_back({"c" + std::to_string(i), "", i == 220 || i == 5});
    B->SetChips(Many);
    // Buttons stop at 200, which fills keys 100 to 299, while the model keeps all 250 chips. Chip
    // 220 has no button and still counts as active, is saved and can be restored.
    EXPECT_EQ(B->ChipButtons.size(), 200u);
    EXPECT_NE(B->GetChild(299), nullptr);
    EXPECT_EQ(B->GetChild(300), nullptr);
    EXPECT_EQ(B->GetChild(299)->ChildWindowID, 30299u);
    int Lines = 0;
    for (const std::string& Line : LogLines())
        if (Line.find("GLFilterBar::SetChips") != std::string::npos && Line.find("250") != std::string::npos)
            ++Lines;
    // One call with too many chips logs one line naming the count, not one line for each chip left
    // out.
    EXPECT_EQ(Lines, 1);
    EXPECT_EQ(B->GetActiveChipValues(), (Texts{"c5", "c220"}));
    json Saved;
    B->SerializeExtraState(Saved);
    EXPECT_EQ(Saved["checked_chip_values"], json({"c5", "c220"}));
    B->ApplyExtraState(json::parse(R"({"checked_chip_values": ["c249"]})"));
    EXPECT_EQ(B->GetActiveChipValues(), (Texts{"c249"}));
    Draw();
    Take();
    Click(*B->pClearButton);
    const Texts Reset = Take();
    // 252 is the search signal, 250 chips and "cleared". The search signal takes index 0, so chip
    // 249 is at index 250, and chips without a button are reported as well.
    ASSERT_EQ(Reset.size(), 252u);
    EXPECT_EQ(Reset[250], "chip:c249:off");
    // A smaller set leaves no stale button behind.
    B->SetChips({{"a", "", false}});
    Draw();
    EXPECT_EQ(B->RetiredChildCount(), 0u);
    // Key 100 is skipped because the one new chip uses it.
    for (int Key = 101; Key <= 299; ++Key)
        ASSERT_EQ(B->GetChild(Key), nullptr) << Key;
}

// Replaces the chip buttons with probes that write into Faults, and counts in Made how many were
// built. Each SetChips call builds its buttons anew, so Made shows how often the row was rebuilt
// and at what size.
class ProbeBar : public GLFilterBar
{
public:
    explicit ProbeBar(int ID) : GLFilterBar(ID) {}
    Texts Faults;
    int Made = 0;

protected:
    std::unique_ptr<GLToggleButton> MakeChipButton(int ID) override
    {
        ++Made;
        // Chip i: id 30100 + i under key 100 + i.
        return std::make_unique<widgets_test::ProbeToggle>(ID, this, ID - 30100 + 100, &Faults);
    }
};

TEST_F(filterbar, ChipsRebuiltFromTheirOwnSignal)
{
    ProbeBar* B = Make<ProbeBar>();
    B->SetChips(Three);
    int Rebuilds = 0;
    // The owner's "refresh on change": a new chip set from the toggled chip's own signal.
    // Checking adds a chip, unchecking keeps the first two.
    B->SignalChipToggled.connect([&](std::string, bool bOn) {
        ++Rebuilds;
        // A copy, because SetChips replaces the list it is taken from. The toggled chip already
        // has its new state here, which is how Images stays checked through the rebuild.
        std::vector<Chip> Next = B->Chips;
        if (bOn)
            Next.push_back({"Extra " + std::to_string(Rebuilds), "", false});
        else
            Next.resize(std::min<size_t>(Next.size(), 2));
        // This runs inside the signal of a button that the call replaces. The old button must
        // outlive its own signal, so it is retired first and released later.
        B->SetChips(Next);
    });
    Draw();
    GLToggleButton* Old = ChipButton(*B, 0);
    Click(*Old);
    EXPECT_EQ(Rebuilds, 1);
    EXPECT_EQ(Take(), (Texts{"chip:Images:on"}));
    ASSERT_EQ(B->Chips.size(), 4u);
    EXPECT_TRUE(B->Chips[0].bChecked);
    // Old is only compared after the rebuild, not dereferenced, since the button it points to may
    // be gone.
    EXPECT_NE(ChipButton(*B, 0), Old);
    EXPECT_TRUE(ChipButton(*B, 0)->bChecked);
    // More frames, keys and drawing: the retired chips get nothing more.
    for (int i = 0; i < 3; ++i)
        Frame(CentreX(*ChipButton(*B, 0)), CentreY(*ChipButton(*B, 0)), false);
    B->DispatchGlobalKey(' ', false, false, false);
    Draw();
    EXPECT_EQ(B->RetiredChildCount(), 0u);
    EXPECT_TRUE(B->Faults.empty()) << testing::PrintToString(B->Faults);
    // The new chips work; a reset whose slot rebuilds as it goes stops at the new end.
    Click(*ChipButton(*B, 3));
    EXPECT_EQ(Take(), (Texts{"chip:Extra 1:on"}));
    ASSERT_EQ(B->Chips.size(), 5u);
    Draw();
    Click(*B->pClearButton);
    // The slot cuts five chips to two at the first "off", and the second "off" rebuilds those two.
    // The reset must read the size again at each step: index 2 is now past the end, so it goes on
    // to "cleared".
    EXPECT_EQ(Take(), (Texts{"search:", "chip:Images:off", "chip:video/*:off", "cleared"}));
    EXPECT_EQ(B->Chips.size(), 2u);
    EXPECT_EQ(B->ChipButtons.size(), 2u);
    Draw();
    for (int i = 0; i < 3; ++i)
        Frame(0.0, 0.0, false);
    EXPECT_EQ(B->RetiredChildCount(), 0u);
    EXPECT_TRUE(B->Faults.empty()) << testing::PrintToString(B->Faults);
    // One term per SetChips call: the first three chips, four after Images, five after Extra 1,
    // then two for each of the two signals of the reset.
    EXPECT_EQ(B->Made, 3 + 4 + 5 + 2 + 2);
}

// Destroy drops the child pointers and the button list but keeps the chips and the sort index. The
// search text lives in the search box, so it reads as empty afterwards, and setting it emits
// nothing even when asked to.
TEST_F(filterbar, DestroyKeepsTheModel)
{
    GLFilterBar* B = Make();
    B->SetChips(Three);
    B->SetSortOptions({"a", "b"}, 1, false);
    B->Destroy();
    EXPECT_TRUE(B->ChipButtons.empty());
    EXPECT_EQ(B->pSearch, nullptr);
    EXPECT_EQ(B->pSortButton, nullptr);
    EXPECT_EQ(B->Chips.size(), 3u);
    EXPECT_EQ(B->ActiveSortIndex, 1);
    EXPECT_EQ(B->GetSearchText(), "");
    B->SetSearchText("x", true);
    EXPECT_TRUE(Take().empty());
}

} // namespace
