// GLTreeView pointer and keys: row and expander clicks with the 350 ms double click on the
// settable tick, the wheel, hover, the key table, and the file browser's reload of a
// directory under the selection.
#include "tree_fixture.h"
#include "widgets/glscrollbarv.h"
#include <nlohmann/json.hpp>

namespace {

using namespace tree_test;

class input : public TreeFixture
{
protected:
    void ClickRow(GLTreeView& V, int Row, bool bExpander = false)
    {
        std::vector<std::string> Labels = A::Labels(V);
        const int Depth = int(Labels[size_t(Row)].find_first_not_of('.'));
        V.EventMouseClick(0, bExpander ? ExpanderX(V, Depth) : LabelX(V), RowY(V, Row));
    }
};

TEST_F(input, KeysMoveTheSelectionFromRowZero)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 4);
    EXPECT_TRUE(Key(*V, keys::SDLK_DOWN));
    EXPECT_EQ(V->GetSelectedNode(), b);
    V->SetSelectedNode(nullptr, false);
    EXPECT_TRUE(Key(*V, keys::SDLK_UP));
    EXPECT_EQ(V->GetSelectedNode(), a);
    EXPECT_EQ(Take(), (Strings{"select:b", "select:a"}));

    struct Case
    {
        keys::SDL_Keycode Key;
        const char* Selected;
    };
    // Rows a b c d e f g h, capacity 4: pages move by 3.
    for (const Case& C : {Case{keys::SDLK_END, "h"}, Case{keys::SDLK_PAGEUP, "e"}, Case{keys::SDLK_PAGEUP, "b"},
                          Case{keys::SDLK_PAGEUP, "a"}, Case{keys::SDLK_PAGEDOWN, "d"}, Case{keys::SDLK_HOME, "a"},
                          Case{keys::SDLK_UP, "a"}}) {
        EXPECT_TRUE(Key(*V, C.Key));
        EXPECT_EQ(V->GetSelectedNode()->Text, C.Selected);
    }
    EXPECT_EQ(V->ScrollIndex, 0);
}

TEST_F(input, ExpansionAndActivationKeys)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 8);
    V->SetSelectedNode(b, false);
    EXPECT_FALSE(Key(*V, keys::SDLK_EQUALS)); // Equals needs Shift
    EXPECT_TRUE(Key(*V, keys::SDLK_MINUS));
    EXPECT_FALSE(b->bExpanded);
    EXPECT_TRUE(Key(*V, keys::SDLK_MINUS)); // already collapsed, still consumed
    EXPECT_TRUE(Key(*V, keys::SDLK_EQUALS, true));
    EXPECT_TRUE(b->bExpanded);
    EXPECT_TRUE(Key(*V, keys::SDLK_KP_MINUS));
    EXPECT_TRUE(Key(*V, keys::SDLK_KP_PLUS));
    EXPECT_TRUE(Key(*V, keys::SDLK_RETURN)); // toggles a node with an expander
    EXPECT_FALSE(b->bExpanded);
    EXPECT_TRUE(Key(*V, keys::SDLK_RIGHT)); // expands
    EXPECT_TRUE(Key(*V, keys::SDLK_RIGHT)); // then goes to the first child
    EXPECT_EQ(V->GetSelectedNode(), c);
    EXPECT_FALSE(Key(*V, keys::SDLK_RIGHT)); // a leaf
    EXPECT_FALSE(Key(*V, keys::SDLK_PLUS));
    EXPECT_FALSE(Key(*V, keys::SDLK_MINUS));
    EXPECT_TRUE(Key(*V, keys::SDLK_SPACE)); // a leaf activates
    EXPECT_TRUE(Key(*V, keys::SDLK_LEFT)); // to the parent
    EXPECT_TRUE(Key(*V, keys::SDLK_LEFT)); // collapses it
    EXPECT_TRUE(Key(*V, keys::SDLK_LEFT)); // to the root
    EXPECT_TRUE(Key(*V, keys::SDLK_LEFT)); // collapses the root
    EXPECT_FALSE(Key(*V, keys::SDLK_LEFT)); // a collapsed root cannot go further
    EXPECT_EQ(Take(), (Strings{"collapse:b", "expand:b", "collapse:b", "expand:b", "collapse:b", "expand:b",
                               "select:c", "activate:c", "select:b", "collapse:b", "select:a", "collapse:a"}));

    // Control or Alt, no focus, unknown keys: nothing.
    EXPECT_FALSE(Key(*V, keys::SDLK_DOWN, false, true));
    EXPECT_FALSE(V->HandleGlobalKey(int(keys::SDLK_DOWN), false, false, true));
    EXPECT_FALSE(Key(*V, keys::SDLK_Q));
    V->bHasFocus = false;
    EXPECT_FALSE(Key(*V, keys::SDLK_DOWN));
    EXPECT_EQ(V->GetSelectedNode(), a);
    EXPECT_TRUE(Take().empty());

    // Return on a leaf is consumed even when nobody listens.
    GLTreeView* Quiet = Add<GLTreeView>(2, 0.1, 0.1, 0.5, 0.5);
    Quiet->bHasFocus = true;
    Quiet->AddRoot("leaf", "", "");
    EXPECT_TRUE(Key(*Quiet, keys::SDLK_RETURN));
    EXPECT_TRUE(Key(*Quiet, keys::SDLK_KP_ENTER));
    Quiet->Clear();
    EXPECT_FALSE(Key(*Quiet, keys::SDLK_RETURN));
}

TEST_F(input, ClicksSelectToggleAndActivate)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 10);
    V->bHasFocus = false;

    // Below the last row: nothing at all, not even the focus.
    V->EventMouseClick(0, LabelX(*V), RowY(*V, 9));
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    EXPECT_FALSE(V->bHasFocus);
    EXPECT_TRUE(Take().empty());

    // The expander of an unselected row selects and toggles it; its label within 350 ms
    // toggles it back.
    ClickRow(*V, 1, true);
    EXPECT_TRUE(V->bHasFocus);
    EXPECT_FALSE(b->bExpanded);
    gTicks += 200;
    ClickRow(*V, 1);
    EXPECT_TRUE(b->bExpanded);
    EXPECT_EQ(Take(), (Strings{"select:b", "collapse:b", "expand:b"}));

    // Three clicks on a leaf, each within 350 ms of the one before: two activations.
    gTicks += 1000;
    ClickRow(*V, 2);
    gTicks += 350;
    ClickRow(*V, 2);
    gTicks += 300;
    ClickRow(*V, 2);
    EXPECT_EQ(Take(), (Strings{"select:c", "activate:c", "activate:c"}));
    // Slower, or on another row: single clicks.
    gTicks += 351;
    ClickRow(*V, 2);
    ClickRow(*V, 3);
    gTicks += 100;
    ClickRow(*V, 2);
    EXPECT_EQ(Take(), (Strings{"select:d", "select:c"}));
}

TEST_F(input, WheelHoverAndPointer)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 3);
    V->EventMouseClick(4, 0, 0);
    EXPECT_EQ(V->ScrollIndex, 2);
    V->EventMouseClick(4, 0, 0);
    V->EventMouseClick(4, 0, 0);
    EXPECT_EQ(V->ScrollIndex, 5); // the last page
    V->EventMouseClick(4, 0, 0);
    EXPECT_EQ(V->ScrollIndex, 5);
    V->EventMouseClick(3, 0, 0);
    EXPECT_EQ(V->ScrollIndex, 3);
    V->MouseWheelRows = 0;
    V->EventMouseClick(3, 0, 0);
    EXPECT_EQ(V->ScrollIndex, 2);

    Step(*V, LabelX(*V), RowY(*V, 3), false);
    EXPECT_EQ(V->HoverIndex, 3);
    EXPECT_TRUE(V->bHasMouseOver);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    Step(*V, 0.95, -0.95, false);
    EXPECT_EQ(V->HoverIndex, -1);
    V->EventMouseOut();
    EXPECT_FALSE(V->bHasMouseOver);
    // A press inside claims the frame's pointer event.
    Step(*V, LabelX(*V), RowY(*V, 3), true);
    EXPECT_TRUE(App.IsChildWindowProcessed());
}

// The file browser reopens a directory while a file below it is selected: the children go
// away and come back as new nodes. The selection and the click memory must not point at the
// deleted ones (run under AddressSanitizer too).
TEST_F(input, ReloadingADirectoryUnderTheSelection)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 10);
    ClickRow(*V, 2); // c, a grandchild of a
    ASSERT_EQ(V->GetSelectedNode(), c);
    gTicks += 100;
    V->RemoveChildren(a);
    EXPECT_EQ(V->GetSelectedNode(), a);
    EXPECT_EQ(A::LastClick(*V), nullptr);
    EXPECT_EQ(A::LastClickMs(*V), 0u);
    Node* NewB = V->AddChild(a, "b", "", "");
    V->AddChild(NewB, "c", "", "");
    nlohmann::json State = nlohmann::json::object();
    V->SerializeState(State, nullptr);
    EXPECT_EQ(State["selected_path"], nlohmann::json::array({"a"}));
    Take();
    gTicks += 100;
    ClickRow(*V, 2); // the new c: selected once, not a double click
    EXPECT_EQ(V->GetSelectedNode()->Text, "c");
    EXPECT_EQ(Take(), (Strings{"select:c"}));

    // The same for the node itself.
    gTicks += 100;
    ClickRow(*V, 2);
    EXPECT_EQ(Take(), (Strings{"activate:c"}));
    gTicks += 100;
    V->RemoveNode(NewB);
    EXPECT_EQ(V->GetSelectedNode(), a);
    EXPECT_EQ(A::LastClick(*V), nullptr);
}

} // namespace
