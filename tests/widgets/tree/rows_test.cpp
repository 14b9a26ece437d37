// GLTreeView's kept rows: the view lists its visible rows once and keeps them until the tree
// changes. After every kind of change, between frames, the row count, the scroll range, the
// bar, the hover row, each node's row and the kept rows themselves must be what a fresh
// listing of the tree gives.
#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>

#include "tree_fixture.h"
#include "widgets/glscrollbarv.h"

namespace {

using namespace tree_test;
using json = nlohmann::json;
using Row = GLTreeView::VisibleRow;

// Checks the rows a tree view keeps against a listing built afresh from its nodes. One test
// applies a fixed list of changes and the other 600 random ones, and both call ExpectAsFresh after
// every change. That helper first reads what the change left behind, then draws a frame, moves the
// pointer and compares row by row. The fixed changes build on one another through shared node
// pointers and expansion state, so their order matters. The bar belongs to the fixture while the
// view points to it, so both tests detach it before they end.
class rows : public TreeFixture
{
protected:
    // A focused view three rows high with a bar, over the small tree.
    GLTreeView* MakeTree()
    {
        GLTreeView* V = MakeView();
        Build(*V);
        V->AttachScrollBar(&Bar);
        // Three rows of the eight fit, so the scroll range starts as 0 to 5 and the bar has
        // something to show.
        Place(*V, 3);
        return V;
    }
    // Every node, hidden ones too, in pre-order.
    static std::vector<Node*> AllNodes(const GLTreeView& V)
    {
        std::vector<Node*> Out;
        // Roots and children are pushed in reverse so that the first one is popped first: for a
        // with b and e, e goes on before b, and b's whole subtree comes out before e.
        std::vector<Node*> Stack;
        for (auto It = V.GetRoots().rbegin(); It != V.GetRoots().rend(); ++It)
            Stack.push_back(It->get());
        while (!Stack.empty()) {
            Node* N = Stack.back();
            Stack.pop_back();
            Out.push_back(N);
            for (auto It = N->Children.rbegin(); It != N->Children.rend(); ++It)
                Stack.push_back(It->get());
        }
        return Out;
    }
    // A click on a shown row's label or expander.
    void ClickShownRow(GLTreeView& V, int Row, bool bExpander)
    {
        // The row number is used unchecked, so it must be a listed row. RowOf gives -1 for a
        // hidden node, which would index far outside the vector.
        const int Depth = A::FreshRows(V)[size_t(Row)].Depth;
        V.EventMouseClick(0, bExpander ? ExpanderX(V, Depth) : LabelX(V), RowY(V, Row));
    }
    void ExpectAsFresh(GLTreeView& V, const std::string& After)
    {
        SCOPED_TRACE("after " + After);
        // Built into a vector of its own straight from the nodes, so it does not depend on the
        // rows the view keeps.
        const std::vector<Row> Fresh = A::FreshRows(V);
        const int N = int(Fresh.size());
        const int C = V.VisibleRowCapacity();
        const int Max = std::max(N - C, 0);
        // First what the change itself left, before anything lists the rows again.
        EXPECT_EQ(A::RowCount(V), N);
        EXPECT_EQ(V.MaxScrollIndex(), Max);
        EXPECT_GE(V.ScrollIndex, 0);
        EXPECT_LE(V.ScrollIndex, Max);
        // Only the upper bound is checked, as -1 stands for no hovered row. A stale index past the
        // end after a removal fails here.
        EXPECT_LT(V.HoverIndex, N);
        EXPECT_EQ(Bar.bVisible, N > C);
        // The bar runs from 1 at the top to 0 at the bottom: with 8 rows, 3 shown and index 2 it
        // is 1 - 2/5 = 0.6. When all rows fit, the value is 1 and the division by N - C, which
        // could be zero, is not reached.
        EXPECT_DOUBLE_EQ(Bar.Value, N > C ? 1.0 - double(V.ScrollIndex) / double(N - C) : 1.0);

        // Then a frame: drawn, and the pointer over the second shown row.
        Place(V, 3);
        Step(V, LabelX(V), RowY(V, V.ScrollIndex + 1), false);
        // With a single row there is no second one under the pointer, so the hover must be -1 and
        // not 1.
        EXPECT_EQ(V.HoverIndex, V.ScrollIndex + 1 < N ? V.ScrollIndex + 1 : -1);
        const std::vector<Row>& Kept = A::KeptRows(V);
        // An assertion, since the loop below indexes Kept by the size of Fresh. It leaves this
        // helper only; the calling test goes on.
        ASSERT_EQ(Kept.size(), Fresh.size());
        for (size_t i = 0; i < Fresh.size(); ++i) {
            EXPECT_EQ(Kept[i].pNode, Fresh[i].pNode) << "row " << i;
            EXPECT_EQ(Kept[i].Depth, Fresh[i].Depth) << "row " << i;
        }
        // Nodes under a collapsed ancestor are included, and for them the lookup must give -1 and
        // not a row they had earlier.
        for (const Node* Each : AllNodes(V)) {
            const auto It = std::find_if(Fresh.begin(), Fresh.end(), [Each](const Row& R) { return R.pNode == Each; });
            EXPECT_EQ(A::RowOf(V, Each), It == Fresh.end() ? -1 : int(It - Fresh.begin())) << Each->Text;
        }
    }

    GLScrollBarV Bar{9};
};

TEST_F(rows, KeptRowsMatchAFreshListingAfterEveryKindOfChange)
{
    GLTreeView* V = MakeTree();
    // Declared outside the table because one change creates these nodes and later ones use them.
    Node *r = nullptr, *x = nullptr;
    bool bReloadOnExpand = false;
    // The file browser's pattern: a node's children loaded again whenever it expands.
    V->SignalNodeExpandedChanged.connect([&](Node* N, bool bExpanded) {
        // Off until the reload change near the end, so the earlier expansions of f, a and b keep
        // their children.
        if (!bReloadOnExpand || !bExpanded)
            return;
        // The tree changes here while SetNodeExpanded is still reporting. Clearing bExpanded on
        // the new nodes needs no NodesChanged, as a node without children lists no further rows
        // either way.
        V->RemoveChildren(N);
        for (const char* Name : {"x1", "x2", "x3"})
            V->AddChild(N, Name, "", "")->bExpanded = false;
    });
    struct Change
    {
        const char* Name;
        std::function<void()> Apply;
    };
    const Change Changes[] = {
        {"a root added", [&] { r = V->AddRoot("r", "", ""); }},
        {"a child of an expanded parent", [&] { V->AddChild(b, "b3", "", ""); }},
        {"a run of additions at several depths",
         [&] {
             // The additions jump between depths: e1a has to land between e1 and e2, and s after
             // all the other rows.
             Node* e1 = V->AddChild(e, "e1", "", "");
             V->AddChild(e1, "e1a", "", "");
             V->AddChild(e, "e2", "", "");
             V->AddChild(nullptr, "s", "", "");
         }},
        {"a root added while the rows wait to be listed",
         [&] {
             // Nothing reads the rows between the two calls, so the root arrives while the first
             // addition is still pending.
             V->AddChild(a, "a9", "", "");
             V->AddRoot("t", "", "");
         }},
        {"a child of a node outside the tree",
         [&] {
             // Loose and its child are destroyed when the lambda returns, so a row kept for either
             // would hold a dangling pointer. The expected listing is the same as before.
             Node Loose("loose", "", "");
             V->AddChild(&Loose, "child", "", "");
         }},
        {"the wheel", [&] { V->EventMouseClick(4, LabelX(*V), RowY(*V, V->ScrollIndex)); }},
        {"a parent collapsed", [&] { V->SetNodeExpanded(f, false, true); }},
        {"a child of the collapsed parent", [&] { V->AddChild(f, "g2", "", ""); }},
        {"a grandchild below the collapsed parent", [&] { V->AddChild(g, "g1", "", ""); }},
        {"the parent expanded again", [&] { V->ToggleNodeExpanded(f, true); }},
        {"an ancestor of the selection collapsed",
         [&] {
             V->SetSelectedNode(c, false);
             V->SetNodeExpanded(a, false, true);
         }},
        {"keys: Right expands, Down moves, Left collapses",
         [&] {
             // The previous change left a collapsed. Right opens it, Down goes to b and Left
             // closes b, which the expander click in the next change opens again.
             V->SetSelectedNode(a, false);
             Key(*V, keys::SDLK_RIGHT);
             Key(*V, keys::SDLK_DOWN);
             Key(*V, keys::SDLK_LEFT);
         }},
        {"a click on an expander",
         [&] {
             // A click is aimed by the row's offset from ScrollIndex, so a row outside the three
             // shown would be missed without this scroll.
             V->EnsureNodeVisible(b);
             ClickShownRow(*V, A::RowOf(*V, b), true);
         }},
        {"a double click on a label",
         [&] {
             V->EnsureNodeVisible(f);
             ClickShownRow(*V, A::RowOf(*V, f), false);
             // The two clicks are 100 ticks apart, while the loop below puts 1000 between changes,
             // so that clicks of different changes do not pair up.
             gTicks += 100;
             ClickShownRow(*V, A::RowOf(*V, f), false);
         }},
        {"an expander without children toggled",
         [&] {
             V->SetNodeExpandable(r, true);
             V->ToggleNodeExpanded(r, true);
         }},
        {"labels and keys changed",
         [&] {
             b->Text = "renamed";
             V->SetNodeStateID(c, "key");
         }},
        {"children of a listed node removed", [&] { V->RemoveChildren(b); }},
        {"a subtree removed",
         [&] {
             V->RemoveNode(f);
             // RemoveNode destroyed f and g with it, so the pointers are cleared until Build sets
             // them again.
             f = g = nullptr;
         }},
        {"a root removed", [&] { V->RemoveNode(h); }},
        {"a state that collapses every expander",
         [&] { V->ApplyExtraState({{"expanded_paths", json::array()}, {"selected_path", {"a"}}}); }},
        {"a state that expands again", [&] { V->ApplyExtraState({{"expanded_paths", {{"a"}, {"a", "e"}}}}); }},
        {"children and expansion edited directly, then told",
         [&] {
             // AddChild is bypassed, so the parent link has to be set by hand and NodesChanged
             // called after the last edit; until then the view cannot know of the new node.
             e->Children.push_back(std::make_unique<Node>("direct", "", ""));
             e->Children.back()->pParent = e;
             x = e->Children.back().get();
             a->bExpanded = true;
             V->NodesChanged();
         }},
        {"children reloaded by a slot as their node expands",
         [&] {
             bReloadOnExpand = true;
             // Without children x needs the expander flag, or the calls below would do nothing. It
             // is collapsed first because a new node starts expanded, and expanding it again would
             // send no signal to the slot.
             V->SetNodeExpandable(x, true);
             V->SetNodeExpanded(x, false, true);
             V->SetNodeExpanded(x, true, true);
         }},
        {"the tree cleared", [&] { V->Clear(); }},
        {"the tree built again", [&] { Build(*V); }},
    };
    ExpectAsFresh(*V, "building");
    for (const Change& C : Changes) {
        gTicks += 1000;
        C.Apply();
        ExpectAsFresh(*V, C.Name);
    }
    V->AttachScrollBar(nullptr);
}

// Random changes of every kind on random nodes, checked after each one.
TEST_F(rows, KeptRowsMatchAFreshListingThroughARandomRunOfChanges)
{
    GLTreeView* V = MakeTree();
    // The fixed seed repeats the same run, so a failing step can be reached again.
    std::mt19937 Random(145);
    // Count must be above zero, as the remainder by zero is undefined; the callers check for an
    // empty tree or no shown rows first.
    const auto Pick = [&Random](int Count) { return int(Random() % unsigned(Count)); };
    json Saved = json::object();
    const keys::SDL_Keycode Keys[] = {keys::SDLK_DOWN,  keys::SDLK_UP,   keys::SDLK_LEFT,   keys::SDLK_RIGHT,
                                      keys::SDLK_RETURN, keys::SDLK_MINUS, keys::SDLK_PAGEDOWN, keys::SDLK_END};
    // Stops at the first failing step, since later ones would only repeat its damage.
    for (int Step = 0; Step < 600 && !HasFailure(); ++Step) {
        // Listed again at every step because the previous one may have destroyed nodes.
        const std::vector<Node*> Nodes = AllNodes(*V);
        // Null for an empty tree, which the calls below then receive; AddChild turns it into a new
        // root.
        Node* N = Nodes.empty() ? nullptr : Nodes[size_t(Pick(int(Nodes.size())))];
        // A tree that grew large shrinks again.
        int Kind = Pick(12);
        // Kinds 0 to 2 add nodes. With 61 nodes a drawn 1 becomes 3 and removes a subtree instead.
        if (Nodes.size() > 60 && Kind <= 2)
            Kind = 3;
        gTicks += std::uint64_t(Pick(500));
        std::string What;
        switch (Kind) {
        case 0:
            What = "AddRoot";
            V->AddRoot("n" + std::to_string(Step), "", "");
            break;
        case 1:
        case 2:
            What = "AddChild";
            V->AddChild(N, "n" + std::to_string(Step), "", "");
            break;
        case 3:
            What = "RemoveNode";
            V->RemoveNode(N);
            break;
        case 4:
            What = "RemoveChildren";
            V->RemoveChildren(N);
            break;
        case 5:
            What = "SetNodeExpanded";
            V->SetNodeExpanded(N, Pick(2) == 0, Pick(2) == 0);
            break;
        case 6:
            What = "key";
            Key(*V, Keys[Pick(int(std::size(Keys)))]);
            break;
        case 7:
            What = "click";
            // Rows left from the scroll position, at most the capacity: 2 rows in a view of 3 give
            // 2. An empty tree gives 0 and no click.
            if (const int Shown = std::min(A::RowCount(*V) - V->ScrollIndex, V->VisibleRowCapacity()); Shown > 0)
                ClickShownRow(*V, V->ScrollIndex + Pick(Shown), Pick(2) == 0);
            break;
        case 8:
            What = "state saved or applied";
            if (Pick(2) == 0)
                V->SerializeExtraState(Saved);
            else
                V->ApplyExtraState(Saved);
            break;
        case 9:
            What = "direct edit";
            if (N) {
                N->bExpanded = !N->bExpanded;
                N->Children.push_back(std::make_unique<Node>("d" + std::to_string(Step), "", ""));
                N->Children.back()->pParent = N;
            }
            // Called after the edit, and with an empty tree too, where it reports a change that
            // did not happen.
            V->NodesChanged();
            break;
        case 10:
            What = "wheel";
            V->EventMouseClick(3 + Pick(2), LabelX(*V), RowY(*V, V->ScrollIndex));
            break;
        default:
            What = "SetSelectedNode";
            V->SetSelectedNode(N, Pick(2) == 0);
            break;
        }
        ExpectAsFresh(*V, "step " + std::to_string(Step) + ", " + What);
    }
    V->AttachScrollBar(nullptr);
}

} // namespace
