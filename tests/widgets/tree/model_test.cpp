// GLTreeView model: visible rows, expander rules, selection and expansion with their
// signals, keys and paths, capacity and the scroll bar, and removing nodes under the
// selection.
#include <cmath>

#include "tree_fixture.h"
#include "widgets/glscrollbarv.h"

namespace {

using namespace tree_test;

class model : public TreeFixture
{
};

TEST_F(model, EmptyTreeAndItsBar)
{
    GLTreeView* V = MakeView();
    GLScrollBarV Bar(9);
    Bar.bVisible = true;
    Bar.Value = 0.2;
    V->AttachScrollBar(&Bar);
    EXPECT_EQ(A::RowCount(*V), 0);
    EXPECT_EQ(V->MaxScrollIndex(), 0);
    EXPECT_FALSE(Bar.bVisible);
    EXPECT_EQ(Bar.ThumbRatio, 1.0);
    EXPECT_EQ(Bar.PageStep, 0.9);
    EXPECT_EQ(Bar.Value, 1.0);
    V->AttachScrollBar(nullptr); // the bar goes before the view
}

TEST_F(model, ChildrenAreListedWhileTheirParentIsExpanded)
{
    GLTreeView* V = MakeView();
    Build(*V);
    EXPECT_EQ(A::Labels(*V), (Strings{"a", ".b", "..c", "..d", ".e", "f", ".g", "h"}));
    // Collapsed before its child came: not listed until expanded (with its signal).
    h->bExpanded = false;
    Node* i = V->AddChild(h, "i", "", "");
    EXPECT_TRUE(h->bExpandable);
    EXPECT_EQ(A::RowCount(*V), 8);
    V->SetNodeExpanded(h, true, true);
    EXPECT_EQ(A::Labels(*V).back(), ".i");
    EXPECT_EQ(Take(), (Strings{"expand:h"}));
    EXPECT_EQ(i->Depth(), 1);
    EXPECT_EQ(c->Depth(), 2);
    // A null parent adds a root.
    EXPECT_EQ(V->AddChild(nullptr, "root", "", "")->pParent, nullptr);
    EXPECT_EQ(V->GetRoots().size(), 4u);
}

TEST_F(model, ExpanderRules)
{
    GLTreeView* V = MakeView();
    Node* Leaf = V->AddRoot("leaf", "", "");
    V->SetNodeExpanded(Leaf, false, true);
    EXPECT_TRUE(Leaf->bExpanded);
    V->ToggleNodeExpanded(Leaf, true);
    EXPECT_TRUE(Leaf->bExpanded);
    EXPECT_TRUE(Take().empty());
    // Expandable without children: it toggles, and lists no extra row.
    V->SetNodeExpandable(Leaf, true);
    EXPECT_EQ(A::RowCount(*V), 1);
    V->ToggleNodeExpanded(Leaf, true);
    EXPECT_FALSE(Leaf->bExpanded);
    V->SetNodeExpanded(Leaf, false, true); // already so
    V->ToggleNodeExpanded(nullptr, true);
    V->SetNodeExpanded(nullptr, true, true);
    EXPECT_EQ(Take(), (Strings{"collapse:leaf"}));
    // Without the signal nothing is reported.
    V->SetNodeExpanded(Leaf, true, false);
    EXPECT_TRUE(Leaf->bExpanded);
    EXPECT_TRUE(Take().empty());
}

TEST_F(model, CollapsingAnAncestorSelectsItBeforeReportingTheCollapse)
{
    GLTreeView* V = MakeView();
    Build(*V);
    V->SetSelectedNode(c, true);
    V->SetNodeExpanded(a, false, true);
    EXPECT_EQ(V->GetSelectedNode(), a);
    EXPECT_EQ(Take(), (Strings{"select:c", "select:a", "collapse:a"}));
    // Without signals the selection still moves.
    V->SetNodeExpanded(a, true, false);
    V->SetSelectedNode(g, false);
    V->SetNodeExpanded(f, false, false);
    EXPECT_EQ(V->GetSelectedNode(), f);
    EXPECT_TRUE(Take().empty());
    // Collapsing something that does not hold the selection leaves it.
    V->SetNodeExpanded(b, false, true);
    EXPECT_EQ(V->GetSelectedNode(), f);
    EXPECT_EQ(Take(), (Strings{"collapse:b"}));
}

TEST_F(model, NullRepeatedAndForeignSelection)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 3);
    V->SetSelectedNode(h, true);
    EXPECT_EQ(V->ScrollIndex, 5); // scrolled into view
    EXPECT_EQ(Take(), (Strings{"select:h"}));
    V->ScrollIndex = 0;
    V->SetSelectedNode(h, true); // already selected: no signal, no scrolling
    EXPECT_EQ(V->ScrollIndex, 0);
    EXPECT_TRUE(Take().empty());
    V->SetSelectedNode(nullptr, true);
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    EXPECT_TRUE(Take().empty());

    GLTreeView Other;
    Node* Foreign = Other.AddRoot("x", "", "");
    V->SetSelectedNode(b, true);
    V->SetSelectedNode(Foreign, true);
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    EXPECT_EQ(Take(), (Strings{"select:b"}));

    // A slot that reselects is seen by the slots after it.
    V->SignalSelectionChanged.connect([&](Node* N) {
        if (N == d)
            V->SetSelectedNode(e, false);
    });
    Strings Late;
    V->SignalSelectionChanged.connect([&](Node* N) { Late.push_back(N->Text); });
    V->SetSelectedNode(d, true);
    EXPECT_EQ(Late, (Strings{"e"}));
    EXPECT_EQ(V->GetSelectedNode(), e);
}

TEST_F(model, KeysAndPaths)
{
    GLTreeView* V = MakeView();
    Node* Home = V->AddRoot("Home", "/home", "");
    Node* Docs1 = V->AddChild(Home, "docs", "", "");
    Node* Docs2 = V->AddChild(Home, "docs", "", "");
    Node* Id = V->AddChild(Home, "shown", "payload", "stable");
    V->AddChild(Docs2, "inner", "", "");
    struct Case
    {
        const Node* N;
        std::string Key;
    };
    for (const Case& C : {Case{Home, "/home"}, Case{Docs1, "docs"}, Case{Id, "stable"}, Case{nullptr, ""}})
        EXPECT_EQ(A::Key(C.N), C.Key);
    // Duplicate keys: the first in display order wins, also for the path below it.
    EXPECT_EQ(A::Find(*V, {"/home", "docs"}), Docs1);
    EXPECT_EQ(A::Find(*V, {"/home", "docs", "inner"}), nullptr);
    EXPECT_EQ(A::Find(*V, {"/home", "stable"}), Id);
    EXPECT_EQ(A::Find(*V, {"/home", "payload"}), nullptr);
    EXPECT_EQ(A::Find(*V, {}), nullptr);
    // A later state id changes the key; Text alone keys a node without id and value.
    V->SetNodeStateID(Docs1, "docs-1");
    EXPECT_EQ(A::Find(*V, {"/home", "docs"}), Docs2);
    EXPECT_EQ(A::Find(*V, {"/home", "docs", "inner"}), Docs2->Children[0].get());
    EXPECT_EQ(A::Find(*V, {"/home", "docs-1"}), Docs1);
}

TEST_F(model, CapacityFollowsTheRowHeight)
{
    GLTreeView* V = MakeView();
    struct Case
    {
        double RowPx;
        double WidgetPx;
        int Capacity;
    };
    for (const Case& C : {Case{32, 100, 3}, Case{10, 100, 7}, Case{32, 10, 1}, Case{200, 300, 3}}) {
        V->RowHeightPx = C.RowPx;
        DrawAt(*V, -0.5, 0.5, 0.5, 0.5 - C.WidgetPx * PY);
        EXPECT_EQ(V->VisibleRowCapacity(), C.Capacity) << C.RowPx << " " << C.WidgetPx;
    }
    // An empty rectangle counts as eight rows.
    V->LX1 = V->LX2 = 0.0;
    EXPECT_EQ(V->VisibleRowCapacity(), 8);
}

TEST_F(model, BarOfALongListAndScrolling)
{
    GLTreeView* V = MakeView();
    GLScrollBarV Bar(9);
    V->AttachScrollBar(&Bar);
    for (int i = 0; i < 1000; ++i)
        V->AddRoot("n" + std::to_string(i), "", "");
    Place(*V, 10);
    ASSERT_EQ(V->VisibleRowCapacity(), 10);
    EXPECT_EQ(Bar.ThumbRatio, 0.03);
    EXPECT_EQ(Bar.PageStep, 0.01);
    EXPECT_TRUE(Bar.bVisible);
    EXPECT_EQ(V->MaxScrollIndex(), 990);
    V->ScrollIndex = 495;
    Place(*V, 10);
    EXPECT_NEAR(Bar.Value, 0.5, 1e-12);
    // A held bar drives the view.
    Bar.bDragging = true;
    Bar.Value = 0.0;
    Place(*V, 10);
    EXPECT_EQ(V->ScrollIndex, 990);
    EXPECT_EQ(Bar.Value, 0.0);
    V->AttachScrollBar(nullptr);
}

TEST_F(model, HiddenNodesAreNotScrolledTo)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 2);
    V->SetNodeExpanded(b, false, false);
    V->EnsureNodeVisible(d);
    EXPECT_EQ(V->ScrollIndex, 0);
    V->EnsureNodeVisible(h);
    EXPECT_EQ(V->ScrollIndex, 4); // rows a b e f g h: h is row 5
    V->EnsureNodeVisible(a);
    EXPECT_EQ(V->ScrollIndex, 0);
}

TEST_F(model, RemovingNodesMovesTheSelectionOffThem)
{
    struct Case
    {
        const char* Name;
        Node* TreeFixture::*Selected;
        Node* TreeFixture::*Removed;
        bool bWholeNode;
        Node* TreeFixture::*Expected; // null member: no selection
        Strings Rows;
    };
    const std::vector<Case> Cases = {
        {"children, selection inside", &model::c, &model::a, false, &model::a, {"a", "f", ".g", "h"}},
        {"children, selection outside", &model::g, &model::b, false, &model::g,
         {"a", ".b", ".e", "f", ".g", "h"}},
        {"children, selection on the node", &model::b, &model::b, false, &model::b,
         {"a", ".b", ".e", "f", ".g", "h"}},
        {"node, selection inside", &model::d, &model::b, true, &model::a, {"a", ".e", "f", ".g", "h"}},
        {"node, selection on it", &model::e, &model::e, true, &model::a, {"a", ".b", "..c", "..d", "f", ".g", "h"}},
        {"node, selection outside", &model::h, &model::b, true, &model::h, {"a", ".e", "f", ".g", "h"}},
        {"root, selection inside", &model::g, &model::f, true, nullptr, {"a", ".b", "..c", "..d", ".e", "h"}},
    };
    for (const Case& C : Cases) {
        GLTreeView* V = MakeView();
        Build(*V);
        Place(*V, 4);
        V->SetSelectedNode(this->*C.Selected, false);
        Take();
        if (C.bWholeNode)
            V->RemoveNode(this->*C.Removed);
        else
            V->RemoveChildren(this->*C.Removed);
        EXPECT_EQ(V->GetSelectedNode(), C.Expected ? this->*C.Expected : nullptr) << C.Name;
        EXPECT_EQ(A::Labels(*V), C.Rows) << C.Name;
        EXPECT_TRUE(Take().empty()) << C.Name;
        EXPECT_LE(V->ScrollIndex, V->MaxScrollIndex()) << C.Name;
    }
    // Nodes of another tree and null are left alone.
    GLTreeView* V = MakeView();
    GLTreeView Other;
    Node* Foreign = Other.AddRoot("x", "", "");
    Other.AddChild(Foreign, "y", "", "");
    V->RemoveChildren(Foreign);
    V->RemoveNode(nullptr);
    EXPECT_EQ(Foreign->Children.size(), 1u);
}

} // namespace
