// GLTagEditor: trimming, uniqueness and case, the signals of AddTag, RemoveTag and SetTags,
// submitting by Enter and by "Add" with the focus kept in the input, chip texts, ids and the
// flowing layout with byte-counted widths, chips past the third row, and a chip removing its
// own tag while it still delivers its click: the old chips are watched through their signals
// and must hear nothing once retired, and none of them is drawn again.
#include <map>
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltageditor.h"
#include "widgets/gltextinput.h"

namespace {

using Tags = std::vector<std::string>;

class tageditor : public widgets_test::WidgetFixture
{
protected:
    GLTagEditor* Make()
    {
        auto* E = Add<GLTagEditor>(1, 0.02, 0.02, 0.98, 0.98);
        E->SignalTagAdded.connect([this](std::string T) { Heard.push_back("added:" + T); });
        E->SignalTagRemoved.connect([this](std::string T) { Heard.push_back("removed:" + T); });
        E->SignalTagsChanged.connect([this] { Heard.push_back("changed"); });
        return E;
    }
    static GLButton* Chip(GLTagEditor& E, int i) { return dynamic_cast<GLButton*>(E.GetChild(1000 + i)); }
    static GLTextInput* Input(GLTagEditor& E) { return dynamic_cast<GLTextInput*>(E.GetChild(1)); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> Out;
        Out.swap(Heard);
        return Out;
    }
    std::vector<std::string> Heard;
};

TEST_F(tageditor, ChildrenAndDefaults)
{
    GLTagEditor* E = Make();
    ASSERT_NE(Input(*E), nullptr);
    EXPECT_EQ(E->GetChild(1)->ChildWindowID, 38000u);
    EXPECT_EQ(E->GetChild(2)->ChildWindowID, 38001u);
    EXPECT_EQ(E->GetChild(3)->ChildWindowID, 38002u);
    EXPECT_EQ(Input(*E)->Placeholder, "Add tag");
    EXPECT_EQ(dynamic_cast<GLButton*>(E->GetChild(2))->sText, "Add");
    EXPECT_EQ(dynamic_cast<GLLabel*>(E->GetChild(3))->sText, "Click a tag chip to remove.");
    EXPECT_FALSE(E->bClipChildren);
    EXPECT_EQ(E->BorderWidth, 4.0);
}

TEST_F(tageditor, AddAndRemoveRules)
{
    GLTagEditor* E = Make();
    struct Step
    {
        bool bAdd;
        const char* Text;
        bool bResult;
        std::vector<std::string> Heard;
    };
    const Step Steps[] = {
        {true, " \t red\n", true, {"added:red", "changed"}},
        {true, "red ", false, {}},                       // same after trimming
        {true, "Red", true, {"added:Red", "changed"}},   // case matters
        {true, "", false, {}},
        {true, " \t\r\n\v\f", false, {}},
        {true, "dark  blue", true, {"added:dark  blue", "changed"}}, // inner blanks kept
        {true, "\xff\xfe", true, {"added:\xff\xfe", "changed"}},     // any bytes
        {false, "  red\t", true, {"removed:red", "changed"}},
        {false, "green", false, {}},
        {false, "RED", false, {}},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Text);
        EXPECT_EQ(S.bAdd ? E->AddTag(S.Text, true) : E->RemoveTag(S.Text, true), S.bResult);
        EXPECT_EQ(Take(), S.Heard);
    }
    EXPECT_EQ(E->GetTags(), (Tags{"Red", "dark  blue", "\xff\xfe"}));
    EXPECT_TRUE(E->AddTag("quiet", false));
    EXPECT_TRUE(E->RemoveTag("quiet", false));
    EXPECT_TRUE(Take().empty());
    // Chips read the stored tag and " -", ids and keys by position.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Chip(*E, i), nullptr);
        EXPECT_EQ(Chip(*E, i)->sText, E->GetTags()[size_t(i)] + " -");
        EXPECT_EQ(Chip(*E, i)->ChildWindowID, 39100u + unsigned(i));
    }
    EXPECT_EQ(Chip(*E, 3), nullptr);
}

TEST_F(tageditor, SetTagsKeepsFirstOccurrencesAndEmitsOnce)
{
    GLTagEditor* E = Make();
    E->SetTags({"b", " a ", "", "b", "  ", "A", "a"}, true);
    EXPECT_EQ(E->GetTags(), (Tags{"b", "a", "A"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed"}));
    E->SetTags(E->GetTags(), true); // unchanged, still reported
    EXPECT_EQ(Take(), (std::vector<std::string>{"changed"}));
    E->SetTags({}, false);
    EXPECT_TRUE(E->GetTags().empty());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Chip(*E, 0), nullptr);
}

TEST_F(tageditor, TagsBeforeInitGetChipsAtInit)
{
    GLTagEditor E(5);
    EXPECT_TRUE(E.AddTag("early", true));
    E.SetTags({"one", "two"}, false);
    EXPECT_TRUE(E.ChildMap.empty());
    E.pParentGLWindow = Host;
    ASSERT_TRUE(E.Init());
    ASSERT_NE(Chip(E, 1), nullptr);
    EXPECT_EQ(Chip(E, 1)->sText, "two -");
    E.Destroy();
    EXPECT_TRUE(E.GetTags().empty());
}

TEST_F(tageditor, SubmitByEnterAndByAddKeepsFocus)
{
    GLTagEditor* E = Make();
    Draw();
    GLTextInput* In = Input(*E);
    In->SetText("  alpha ", false);
    In->bHasFocus = true;
    EXPECT_TRUE(In->HandleGlobalKey(int(sdl_compat::SDLK_RETURN), false, false, false));
    EXPECT_EQ(E->GetTags(), (Tags{"alpha"}));
    EXPECT_EQ(In->Text, "");
    EXPECT_TRUE(In->bHasFocus);
    EXPECT_EQ(Take(), (std::vector<std::string>{"added:alpha", "changed"}));

    // A duplicate stays in the input and nothing is heard.
    In->SetText("alpha", false);
    In->HandleGlobalKey(int(sdl_compat::SDLK_RETURN), false, false, false);
    EXPECT_EQ(In->Text, "alpha");
    EXPECT_TRUE(Take().empty());

    // The button: the input gets the focus back from the click.
    In->SetText("beta", false);
    Draw();
    Click(*E->GetChild(2));
    EXPECT_EQ(E->GetTags(), (Tags{"alpha", "beta"}));
    EXPECT_EQ(In->Text, "");
    EXPECT_TRUE(In->bHasFocus);
    EXPECT_EQ(Take(), (std::vector<std::string>{"added:beta", "changed"}));
}

TEST_F(tageditor, ChipWidthsCountBytes)
{
    struct Case
    {
        std::string Tag;
        double Width;
    };
    const Case Cases[] = {
        {"abc", 0.134},
        {"abcdefghijkl", 0.08 + 0.018 * 12},
        {"abcdefghijklm", 0.30},
        {std::string(200, 'x'), 0.30},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", 0.08 + 0.018 * 6}, // three letters, six bytes
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(GLTagEditor::ChipWidth(C.Tag), C.Width, 1e-12) << C.Tag;
}

TEST_F(tageditor, ChipsFlowInRowsAndOverflowPastTheThird)
{
    GLTagEditor* E = Make();
    Tags Long;
    for (int i = 0; i < 8; ++i)
        Long.push_back("tag-number-" + std::to_string(10 + i)); // 13 bytes: width 0.30
    E->SetTags(Long, false);
    struct Want
    {
        double X1, Y1, X2, Y2;
    };
    const Want Places[] = {
        {0.04, 0.10, 0.34, 0.23}, {0.36, 0.10, 0.66, 0.23}, {0.04, 0.26, 0.34, 0.39}, {0.36, 0.26, 0.66, 0.39},
        {0.04, 0.42, 0.34, 0.55}, {0.36, 0.42, 0.66, 0.55},
        {0.04, 0.58, 0.34, 0.58}, // fourth row: no height
        {0.36, 0.58, 0.66, 0.58},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const GLButton* C = Chip(*E, i);
        ASSERT_NE(C, nullptr);
        EXPECT_NEAR(C->SX1, Places[i].X1, 1e-9);
        EXPECT_NEAR(C->SY1, Places[i].Y1, 1e-9);
        EXPECT_NEAR(C->SX2, Places[i].X2, 1e-9);
        EXPECT_NEAR(C->SY2, Places[i].Y2, 1e-9);
    }
    EXPECT_EQ(E->GetTags().size(), 8u); // overflowing tags stay
    // A fifth row gets an inverted rectangle.
    for (int i = 0; i < 2; ++i)
        E->AddTag("overflow-tag-" + std::to_string(i), false);
    EXPECT_GT(Chip(*E, 8)->SY1, Chip(*E, 8)->SY2);
    // Short chips share a row; the fixed children keep their places.
    E->SetTags({"a", "bb", "ccc"}, false);
    EXPECT_NEAR(Chip(*E, 1)->SX1, 0.04 + 0.098 + 0.02, 1e-9);
    EXPECT_NEAR(E->GetChild(3)->SY1, 0.62, 1e-12);
    EXPECT_NEAR(E->GetChild(1)->SX2, 0.74, 1e-12);
    EXPECT_NEAR(E->GetChild(2)->SX1, 0.78, 1e-12);
    Draw();
}

// A chip's click removes its tag and rebuilds every chip while the chip is still inside its
// click. Every old chip is watched: once retired it must hear nothing more, and the next
// frame neither draws nor keeps it.
TEST_F(tageditor, ChipRemovingItsOwnTag)
{
    GLTagEditor* E = Make();
    E->SetTags({"one", "two", "three"}, false);
    Draw();
    std::vector<std::string> Late;
    std::map<GLButton*, int> Watched;
    auto Watch = [&](GLButton* C, int Key) {
        Watched[C] = Key;
        auto Check = [&, C, Key](const char* What) {
            if (E->GetChild(Key) != C)
                Late.push_back(std::string(What) + " on retired chip " + std::to_string(Key));
        };
        C->SignalButtonRelease.connect([Check] { Check("release"); });
        C->SignalButtonMouseOver.connect([Check] { Check("over"); });
        C->SignalButtonMouseOut.connect([Check] { Check("out"); });
        C->SignalButtonRightClick.connect([Check] { Check("right click"); });
        C->SignalButtonDoubleClick.connect([Check] { Check("double click"); });
    };
    for (int i = 0; i < 3; ++i)
        Watch(Chip(*E, i), 1000 + i);
    GLButton* Clicked = Chip(*E, 1);
    std::string SeenInSlot;
    // Connected after the chip's own slot: it runs after the rebuild, over the retired chip.
    Clicked->SignalButtonClick.connect([&] { SeenInSlot = Chip(*E, 1) ? Chip(*E, 1)->sText : "none"; });
    Click(*Clicked);
    EXPECT_EQ(E->GetTags(), (Tags{"one", "three"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"removed:two", "changed"}));
    EXPECT_EQ(SeenInSlot, "three -");
    EXPECT_EQ(Chip(*E, 1)->ChildWindowID, 39101u);
    EXPECT_EQ(Chip(*E, 2), nullptr);
    // The chips are drawn from the new set only: two chip bodies, none of the old ones.
    Draw();
    EXPECT_EQ(E->RetiredChildCount(), 0u);
    const auto Bodies = CallsIn("drawRect", *Chip(*E, 0)->pButtonColor);
    EXPECT_EQ(Bodies.size(), 2u);
    for (int i = 0; i < 3; ++i)
        Frame(0.0, 0.0, false);
    EXPECT_TRUE(Late.empty()) << testing::PrintToString(Late);
    // The next chip works as well.
    Click(*Chip(*E, 1));
    EXPECT_EQ(E->GetTags(), (Tags{"one"}));
    Draw();
    EXPECT_TRUE(Late.empty()) << testing::PrintToString(Late);
}

TEST_F(tageditor, StylingKeepsAlpha)
{
    GLTagEditor* E = Make();
    E->AddButtonText = "Plus";
    E->Placeholder = "New tag";
    Input(*E)->pBackColor->Alpha = 0.5f;
    E->Render(0.0, 0.0); // the two-argument render restyles
    EXPECT_EQ(dynamic_cast<GLButton*>(E->GetChild(2))->sText, "Plus");
    EXPECT_EQ(Input(*E)->Placeholder, "New tag");
    EXPECT_TRUE(widgets_test::SameColour(*Input(*E)->pBackColor, GLColor(0.08f, 0.11f, 0.18f, 0.5f)));
    E->AddTag("x", false);
    EXPECT_TRUE(widgets_test::SameColour(*Chip(*E, 0)->pButtonColor,
                                         GLColor(0.16f, 0.34f, 0.28f, Chip(*E, 0)->pButtonColor->Alpha)));
}

} // namespace
