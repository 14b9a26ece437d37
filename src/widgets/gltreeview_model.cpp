// GLTreeView: nodes, keys and paths, visible rows, selection and expansion, and the scroll
// model shared with an attached bar.
//
// Sections, in order: [Keys, paths, walks], [Building], [Selection and expansion],
// [View and scroll bar]
#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/core.h"
#include "text/gltheme.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltreeview.h"
#include "widgets/glwidget_draw.h"

namespace {

// Calls the slots present at the start in order, each with arguments read afresh just
// before it runs, so a slot that changes the view is seen by the later ones.
template <typename... Args, typename Fn>
void EmitFresh(const Signal<Args...>& S, Fn&& CurrentArgs)
{
    const size_t Count = S.slots.size();
    for (size_t i = 0; i < Count; ++i) {
        const typename Signal<Args...>::Slot Current = S.slots[i];
        std::apply(Current, CurrentArgs());
    }
}

} // namespace

int GLTreeView::Node::Depth() const
{
    int Depth = 0;
    for (const Node* P = pParent; P; P = P->pParent)
        ++Depth;
    return Depth;
}

// ----
// [Keys, paths, walks]
// ----

std::string GLTreeView::NodeStateKey(const Node* pNode)
{
    if (!pNode)
        return std::string();
    // The state ID wins over the value, and the value over the text: Text "Docs" with Value "d1"
    // and no StateID gives the key "d1". Editing the text therefore changes the key only when the
    // other two are empty.
    if (!pNode->StateID.empty())
        return pNode->StateID;
    return pNode->Value.empty() ? pNode->Text : pNode->Value;
}

// Climbs from the node to its root, then reverses, because FindNodeByPathRecursive matches root
// first. A null node gives an empty path, which FindNodeByPath resolves to null.
void GLTreeView::BuildNodePath(const Node* pNode, std::vector<std::string>& OutPath)
{
    OutPath.clear();
    for (const Node* N = pNode; N; N = N->pParent)
        OutPath.push_back(NodeStateKey(N));
    std::reverse(OutPath.begin(), OutPath.end());
}

bool GLTreeView::HasExpander(const Node* pNode)
{
    return pNode && (pNode->bExpandable || !pNode->Children.empty());
}

// Parents come before their children in OutPaths. Paths are appended and OutPaths is not cleared,
// since the recursion shares it; a caller that wants a fresh list must pass an empty one.
void GLTreeView::CollectExpandedNodePaths(const std::vector<std::unique_ptr<Node>>& Nodes,
                                          std::vector<std::vector<std::string>>& OutPaths)
{
    std::vector<std::string> Path;
    for (const std::unique_ptr<Node>& N : Nodes)
    {
        if (!N)
            continue;
        if (HasExpander(N.get()) && N->bExpanded)
        {
            BuildNodePath(N.get(), Path);
            if (!Path.empty())
                OutPaths.push_back(Path);
        }
        CollectExpandedNodePaths(N->Children, OutPaths);
    }
}

GLTreeView::Node* GLTreeView::FindNodeByPathRecursive(const std::vector<std::unique_ptr<Node>>& Nodes,
                                                      const std::vector<std::string>& Path, std::size_t Depth)
{
    // Level by level, without recursion: paths from state files may be long.
    const std::vector<std::unique_ptr<Node>>* Level = &Nodes;
    Node* Found = nullptr;
    for (std::size_t i = Depth; i < Path.size(); ++i)
    {
        Found = nullptr;
        for (const std::unique_ptr<Node>& N : *Level)
            if (N && NodeStateKey(N.get()) == Path[i])
            {
                // The first sibling with the key is taken and later ones are not tried: with two
                // siblings keyed "A" where only the second has a child "B", the path A, B gives
                // null.
                Found = N.get();
                break;
            }
        if (!Found)
            return nullptr;
        Level = &Found->Children;
    }
    return Found;
}

GLTreeView::Node* GLTreeView::FindNodeByPath(const std::vector<std::string>& Path) const
{
    return Path.empty() ? nullptr : FindNodeByPathRecursive(Roots, Path, 0);
}

void GLTreeView::BuildVisibleRowsRecursive(const std::vector<std::unique_ptr<Node>>& Nodes, int Depth,
                                           std::vector<VisibleRow>& OutRows)
{
    for (const std::unique_ptr<Node>& N : Nodes)
    {
        if (!N)
            continue;
        OutRows.push_back({N.get(), Depth});
        if (N->bExpanded && !N->Children.empty())
            BuildVisibleRowsRecursive(N->Children, Depth + 1, OutRows);
    }
}

void GLTreeView::BuildVisibleRows(std::vector<VisibleRow>& OutRows) const
{
    OutRows.clear();
    BuildVisibleRowsRecursive(Roots, 0, OutRows);
}

// Rebuilds the kept list only when it is stale. The reference is to that list itself, so a later
// rebuild changes it under the caller: copy out node pointers before calling anything that may
// alter the tree.
const std::vector<GLTreeView::VisibleRow>& GLTreeView::ListedRows() const
{
    if (bRowsStale)
    {
        BuildVisibleRows(KeptRows);
        for (size_t i = 0; i < KeptRows.size(); ++i)
            KeptRows[i].pNode->ListedRow = int(i);
        KeptRowCount = int(KeptRows.size());
        bRowsStale = bCountStale = false;
    }
    return KeptRows;
}

// Only marks the caches; KeptRows may go on holding pointers to removed nodes, so rows are to be
// read through ListedRows.
void GLTreeView::ForgetRows()
{
    bRowsStale = bCountStale = true;
}

bool GLTreeView::IsListedWhenAdded(const Node* pNode) const
{
    const Node* Top = pNode;
    for (; Top->pParent; Top = Top->pParent)
        if (!Top->pParent->bExpanded)
            return false;
    return std::any_of(Roots.begin(), Roots.end(), [Top](const std::unique_ptr<Node>& R) { return R.get() == Top; });
}

int GLTreeView::VisibleRowCount() const
{
    // Answers from the count when it is current, even if the list is stale, so the clamping after
    // each AddChild does not rebuild the list.
    return bCountStale ? int(ListedRows().size()) : KeptRowCount;
}

int GLTreeView::VisibleRowIndex(const Node* pNode) const
{
    if (!pNode)
        return -1;
    // O(1): the node remembers its row; a hidden, moved or foreign node fails the check.
    const std::vector<VisibleRow>& Listed = ListedRows();
    const int Row = pNode->ListedRow;
    return Row >= 0 && size_t(Row) < Listed.size() && Listed[size_t(Row)].pNode == pNode ? Row : -1;
}

bool GLTreeView::IsDescendantOf(const Node* pNode, const Node* pAncestor)
{
    if (!pNode || !pAncestor)
        return false;
    for (const Node* P = pNode->pParent; P; P = P->pParent)
        if (P == pAncestor)
            return true;
    return false;
}

// Compares addresses and does not read through pNode, so it can be asked about a node that a slot
// may have removed. It searches collapsed branches too, at a cost that can reach the whole tree.
bool GLTreeView::BelongsToTree(const std::vector<std::unique_ptr<Node>>& Nodes, const Node* pNode)
{
    if (!pNode)
        return false;
    for (const std::unique_ptr<Node>& N : Nodes)
        if (N && (N.get() == pNode || BelongsToTree(N->Children, pNode)))
            return true;
    return false;
}

GLTreeView::Node* GLTreeView::FirstChild(const Node* pNode)
{
    return pNode && !pNode->Children.empty() ? pNode->Children.front().get() : nullptr;
}

// ----
// [Building]
// ----

void GLTreeView::Clear()
{
    Roots.clear();
    // An empty list is the exact listing of an empty tree, so the caches are marked current here,
    // not stale. The selection is dropped without a signal.
    KeptRows.clear();
    KeptRowCount = 0;
    bRowsStale = bCountStale = false;
    pSelectedNode = nullptr;
    pLastClickNode = nullptr;
    LastClickMs = 0;
    ScrollIndex = 0;
    HoverIndex = -1;
    SyncScrollBarFromView();
}

GLTreeView::Node* GLTreeView::AddRoot(const std::string& Text, const std::string& Value, const std::string& StateID)
{
    Roots.push_back(std::make_unique<Node>(Text, Value, StateID));
    Node* Added = Roots.back().get();
    // A new root is the last row.
    if (!bRowsStale)
    {
        Added->ListedRow = int(KeptRows.size());
        KeptRows.push_back({Added, 0});
    }
    // List and count go stale separately: after AddChild has added a listed child the list is
    // stale but the count is right, and a new root then only raises the count.
    if (!bCountStale)
        ++KeptRowCount;
    ClampView();
    SyncScrollBarFromView();
    return Added;
}

GLTreeView::Node* GLTreeView::AddChild(Node* pParent, const std::string& Text, const std::string& Value,
                                       const std::string& StateID)
{
    if (!pParent)
        return AddRoot(Text, Value, StateID);
    pParent->Children.push_back(std::make_unique<Node>(Text, Value, StateID));
    Node* Added = pParent->Children.back().get();
    Added->pParent = pParent;
    // The flag stays set when the children are removed later, so the node keeps its expander until
    // SetNodeExpandable clears it.
    pParent->bExpandable = true;
    // A child under a collapsed ancestor moves no row; a listed one is counted at once and
    // placed at the next listing, so a run of additions lists the tree once.
    if (!bCountStale && IsListedWhenAdded(Added))
    {
        ++KeptRowCount;
        bRowsStale = true;
    }
    ClampView();
    SyncScrollBarFromView();
    return Added;
}

void GLTreeView::AfterRemoval()
{
    if (pLastClickNode && !BelongsToTree(Roots, pLastClickNode))
    {
        pLastClickNode = nullptr;
        LastClickMs = 0;
    }
    ClampView();
    SyncScrollBarFromView();
}

void GLTreeView::RemoveChildren(Node* pNode)
{
    if (!pNode || !BelongsToTree(Roots, pNode))
        return;
    // The selection moves up to the surviving node without a signal. This has to come before the
    // clear, because IsDescendantOf climbs through the selected node's parent links.
    if (IsDescendantOf(pSelectedNode, pNode))
        pSelectedNode = pNode;
    // The click memory is checked before the nodes go, so no freed pointer is compared.
    if (IsDescendantOf(pLastClickNode, pNode))
        pLastClickNode = nullptr, LastClickMs = 0;
    ForgetRows();
    pNode->Children.clear();
    AfterRemoval();
}

void GLTreeView::RemoveNode(Node* pNode)
{
    if (!pNode || !BelongsToTree(Roots, pNode))
        return;
    // Read before the erase frees the node. For a root it is null, so removing a selected root
    // leaves nothing selected.
    Node* Parent = pNode->pParent;
    if (pSelectedNode == pNode || IsDescendantOf(pSelectedNode, pNode))
        pSelectedNode = Parent;
    if (pLastClickNode == pNode || IsDescendantOf(pLastClickNode, pNode))
        pLastClickNode = nullptr, LastClickMs = 0;
    std::vector<std::unique_ptr<Node>>& Siblings = Parent ? Parent->Children : Roots;
    const auto It = std::find_if(Siblings.begin(), Siblings.end(),
                                 [pNode](const std::unique_ptr<Node>& N) { return N.get() == pNode; });
    ForgetRows();
    if (It != Siblings.end())
        Siblings.erase(It);
    AfterRemoval();
}

void GLTreeView::NodesChanged()
{
    ForgetRows();
    AfterRemoval();
}

// ----
// [Selection and expansion]
// ----

void GLTreeView::EmitSelectionChanged()
{
    // Each callback sees the selection as the ones before it left it; a cleared one is not
    // reported.
    const size_t Count = SignalSelectionChanged.slots.size();
    // If the first of three slots selects another node, the other two receive that node, not the
    // one that began the emission.
    for (size_t i = 0; i < Count && pSelectedNode; ++i) {
        const Signal<Node*>::Slot Current = SignalSelectionChanged.slots[i];
        Current(pSelectedNode);
    }
}

void GLTreeView::SetSelectedNode(Node* pNode, bool bEmitSignal)
{
    // Null or a node of another tree falls through and clears the selection, without a signal.
    if (pNode && BelongsToTree(Roots, pNode))
    {
        if (pNode == pSelectedNode)
            return;
        pSelectedNode = pNode;
        if (bEmitSignal)
            EmitSelectionChanged();
        // Uses the member, not pNode, since a slot may have changed the selection; if it was
        // cleared, EnsureNodeVisible finds no row and does nothing.
        EnsureNodeVisible(pSelectedNode);
        return;
    }
    pSelectedNode = nullptr;
}

void GLTreeView::SetNodeExpanded(Node* pNode, bool bExpanded, bool bEmitSignal)
{
    if (!HasExpander(pNode) || pNode->bExpanded == bExpanded)
        return;
    pNode->bExpanded = bExpanded;
    // Without children only the sign changes.
    if (!pNode->Children.empty())
        ForgetRows();
    // A selection inside the closing branch would have no row, so it moves to the closed node. The
    // rows are forgotten first because SetSelectedNode looks the node up in them. Its signal goes
    // out before the expansion signal.
    if (!bExpanded && IsDescendantOf(pSelectedNode, pNode))
        SetSelectedNode(pNode, bEmitSignal);
    ClampView();
    SyncScrollBarFromView();
    if (bEmitSignal)
        EmitFresh(SignalNodeExpandedChanged, [pNode] { return std::make_tuple(pNode, pNode->bExpanded); });
}

void GLTreeView::ToggleNodeExpanded(Node* pNode, bool bEmitSignal)
{
    if (pNode)
        SetNodeExpanded(pNode, !pNode->bExpanded, bEmitSignal);
}

void GLTreeView::SetNodeExpandable(Node* pNode, bool bExpandable)
{
    if (!pNode)
        return;
    pNode->bExpandable = bExpandable;
    ClampView();
    SyncScrollBarFromView();
}

void GLTreeView::SetNodeStateID(Node* pNode, const std::string& StateID)
{
    if (pNode)
        pNode->StateID = StateID;
}

// ----
// [View and scroll bar]
// ----

int GLTreeView::VisibleRowCapacity() const
{
    if (!p || !p->pCoreSDL)
        return 8;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double RowPx = std::max(GLTheme::ScalePx(RowHeightPx, 14.0, 96.0), 14.0);
    double Available = 8.0 * RowPx;
    // Coordinates span 2 over the screen height, hence H * 0.5: a height of 1.0 on 900 pixels is
    // 450 pixels, or 22 whole rows of 20 pixels. The floor of one row height keeps the capacity at
    // 1 or more.
    if (LX2 > LX1 && LY1 > LY2)
        Available = std::max((LY1 - LY2) * H * 0.5, RowPx);
    const double Capacity = std::floor(Available / RowPx);
    return int(std::clamp(std::isfinite(Capacity) ? Capacity : 1.0, 1.0, 1e9));
}

int GLTreeView::MaxScrollIndex() const
{
    // With 30 rows and room for 22 the last scroll index is 8; when all rows fit it is 0, so
    // ClampView has a valid range.
    return std::max(VisibleRowCount() - VisibleRowCapacity(), 0);
}

void GLTreeView::ClampView()
{
    MouseWheelRows = std::max(MouseWheelRows, 1);
    ScrollIndex = std::min(std::max(ScrollIndex, 0), MaxScrollIndex());
    if (HoverIndex >= 0 && HoverIndex >= VisibleRowCount())
        HoverIndex = -1;
}

void GLTreeView::EnsureNodeVisible(Node* pNode)
{
    const int Row = VisibleRowIndex(pNode);
    if (Row < 0)
        return;
    const int Capacity = VisibleRowCapacity();
    // Scrolls by the least amount: row 30 with room for 22 gives 30 - 22 + 1 = 9, so rows 9 to 30
    // show.
    if (Row < ScrollIndex)
        ScrollIndex = Row;
    else if (Row >= ScrollIndex + Capacity)
        ScrollIndex = std::max(Row - Capacity + 1, 0);
    ClampView();
    SyncScrollBarFromView();
}

void GLTreeView::AttachScrollBar(GLScrollBarV* pScrollBar)
{
    // The bar is not owned, so it must outlive the attachment; null detaches it, and syncing then
    // does nothing.
    pScrollV = pScrollBar;
    SyncScrollBarFromView();
}

void GLTreeView::SyncScrollBarFromView()
{
    if (!pScrollV)
        return;
    const int N = VisibleRowCount();
    const int C = VisibleRowCapacity();
    const double Ratio = N > 0 ? double(C) / double(N) : 1.0;
    if (Ratio > 1.0)
    {
        pScrollV->ThumbRatio = 1.0;
        pScrollV->PageStep = 0.9;
    }
    else
    {
        pScrollV->ThumbRatio = std::max(Ratio, 0.03);
        pScrollV->PageStep = std::max(0.9 * Ratio, 0.01);
    }
    pScrollV->bVisible = N > C;
    // A bar being held keeps its own value; otherwise each sync would pull it back to a whole row.
    if (!pScrollV->bDragging && !pScrollV->bLeftDown)
    {
        // The value is 1 at the top and 0 at the end: with N 30, C 22 and ScrollIndex 2 it is 1 -
        // 2/8 = 0.75.
        pScrollV->Value = N > C ? 1.0 - double(ScrollIndex) / double(N - C) : 1.0;
        pScrollV->ClampValue();
    }
}

void GLTreeView::SyncViewFromScrollBar()
{
    if (!pScrollV || (!pScrollV->bDragging && !pScrollV->bLeftDown))
        return;
    const int M = MaxScrollIndex();
    if (M <= 0)
    {
        ScrollIndex = 0;
        return;
    }
    const double V = std::isnan(pScrollV->Value) ? 0.0 : std::clamp(pScrollV->Value, 0.0, 1.0);
    // With M 8 a value of 0.7 gives 2.4, rounded to index 2. A NaN value counts as 0 and lands on
    // the last index.
    ScrollIndex = std::clamp(int(std::round((1.0 - V) * M)), 0, M);
}
