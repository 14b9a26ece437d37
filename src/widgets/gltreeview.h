#pragma once
// GLTreeView: a forest of labelled nodes shown as rows, indented by depth, with expanders,
// guide lines, a selection, a hover row and an optional external vertical scroll bar.
//
// Nodes are owned by the view (Roots) or by their parent (Children). A node is identified
// across sessions by its key (StateID, else Value, else Text) and its path, the keys from
// its root down; keys need not be unique (the first match wins). A node "has an expander"
// when bExpandable is set or it has children; expanding, collapsing and drawing test that,
// never bExpandable alone.
//
// Removing nodes: owners call RemoveChildren or RemoveNode. Both keep the view's raw
// pointers (the selection and the last clicked node) off deleted nodes. An owner that edits
// Children directly must move the selection off every node it removes first.
//
// The visible rows are listed once and kept until the tree changes through the view's own
// calls, so a frame costs the rows on screen, not the rows in the tree. An owner that edits
// a node's Children or bExpanded directly calls NodesChanged before the view is used again.
//
// Split over gltreeview.cpp (life cycle, saved state), gltreeview_model.cpp (nodes, keys,
// paths, visible rows, selection and expansion, scroll bar) and gltreeview_view.cpp
// (drawing, pointer and keys). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLScrollBarV;

class GLTreeView : public GLChildWindow
{
public:
    struct Node
    {
        Node(std::string InText, std::string InValue, std::string InStateID)
            : Text(std::move(InText)), Value(std::move(InValue)), StateID(std::move(InStateID))
        {
        }
        // Ancestors above the node: 0 for a root.
        int Depth() const;

        std::string Text;
        // The owner's payload.
        std::string Value;
        // Stable identity; may be empty.
        std::string StateID;
        bool bExpanded = true;
        // False draws the row dimmed.
        bool bEnabled = true;
        bool bUseTextColor = false;
        GLColor TextColor{1.0f, 1.0f, 1.0f, 1.0f};
        // An expander even without children (children loaded on demand).
        bool bExpandable = false;
        Node* pParent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;

    private:
        friend class GLTreeView;
        // The node's index in the view's last listing; trusted only while that row holds it.
        mutable int ListedRow = -1;
        // The label as last drawn: Text as it stood then (CutSource), cut to CutRoom cells;
        // CutText is kept only while the label does not show whole.
        mutable int CutRoom = -1;
        mutable bool bCutWhole = true;
        mutable std::string CutSource;
        mutable std::string CutText;
    };

    struct VisibleRow
    {
        Node* pNode = nullptr;
        int Depth = 0;
    };

    GLTreeView();
    explicit GLTreeView(int iChildWindowID);
    ~GLTreeView() override;

    // ---- Life cycle and drawing (gltreeview.cpp, gltreeview_view.cpp) ---------------------
    // Creates the palette and the minimum size.
    bool Init() override;
    // Deletes every node and the palette.
    void Destroy() override;
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override;
    // Places the view in its host window and draws it.
    void Render(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    // Button 0 selects, toggles expanders and activates on a double click; 3 and 4 scroll.
    void EventMouseClick(int ButtonID, double X, double Y) override;
    // Navigation, expansion and activation keys; true when consumed.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    void MouseProcessing() override;

    // ---- Saved state: "treeview" version 2 (gltreeview.cpp) ------------------------------
    const char* GetStateType() const override { return "treeview"; }
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    int GetStateVersion() const override { return 2; }
    bool CanApplyStateVersion(int SavedVersion) const override
    {
        return SavedVersion == 1 || SavedVersion == GetStateVersion();
    }
    bool MigrateExtraState(json& j, int SavedVersion) const override;
    // Scroll position, selected path and expanded paths. Keys are raw bytes (file names);
    // the state file's writer replaces invalid UTF-8.
    void SerializeExtraState(json& j) const override;
    // The owner builds the tree first: paths of nodes that do not exist yet are lost.
    void ApplyExtraState(const json& j) override;

    // ---- Nodes (gltreeview_model.cpp) ----------------------------------------------------
    // Deletes every node; no signal.
    void Clear();
    Node* AddRoot(const std::string& Text, const std::string& Value, const std::string& StateID);
    // A null parent adds a root; the parent becomes expandable.
    Node* AddChild(Node* pParent, const std::string& Text, const std::string& Value, const std::string& StateID);
    // Deletes the node's children. A selection among them moves to pNode without a signal;
    // a last click on one of them is forgotten.
    void RemoveChildren(Node* pNode);
    // Deletes the node and its subtree. A selection inside moves to its parent (none for a
    // root) without a signal; a last click inside is forgotten.
    void RemoveNode(Node* pNode);
    // After direct edits of Children or bExpanded: the rows are listed again, a last click on
    // a node that is gone is forgotten and the view clamped.
    void NodesChanged();
    const std::vector<std::unique_ptr<Node>>& GetRoots() const { return Roots; }
    Node* GetSelectedNode() const { return pSelectedNode; }
    // A node of this tree becomes the selection (scrolled into view); null or a foreign
    // node clears it without a signal.
    void SetSelectedNode(Node* pNode, bool bEmitSignal);
    // Collapsing over the selection moves it up to the node.
    void SetNodeExpanded(Node* pNode, bool bExpanded, bool bEmitSignal);
    void ToggleNodeExpanded(Node* pNode, bool bEmitSignal);
    void SetNodeExpandable(Node* pNode, bool bExpandable);
    void SetNodeStateID(Node* pNode, const std::string& StateID);
    // Not owned; null detaches.
    void AttachScrollBar(GLScrollBarV* pScrollBar);

    // ---- View ----------------------------------------------------------------------------
    int VisibleRowCapacity() const;
    int MaxScrollIndex() const;
    void ClampView();
    void EnsureNodeVisible(Node* pNode);

    // ---- Fields --------------------------------------------------------------------------
    int ScrollIndex = 0;
    int HoverIndex = -1;
    int MouseWheelRows = 2;
    double BorderWidth = 5.0;
    double RowHeightPx = 32.0;
    double RowPaddingPx = 6.0;
    double IndentPx = 24.0;
    double ExpanderWidthPx = 22.0;
    double ExpanderGapPx = 10.0;
    int FontPx = 0;
    bool bHasBorder = true;
    bool bScaleFontWithControl = true;
    // Palette: owned, from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pRowHoverColor = nullptr;
    GLColor* pRowSelectedColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pTextSelectedColor = nullptr;
    GLColor* pGlyphColor = nullptr;
    GLColor* pGuideColor = nullptr;
    // Not owned.
    GLScrollBarV* pScrollV = nullptr;

    Signal<Node*> SignalSelectionChanged;
    Signal<Node*> SignalItemActivated;
    Signal<Node*, bool> SignalNodeExpandedChanged;

private:
    friend struct GLTreeViewTestAccess;

    // The node's label cut to Room cells, kept with the node and cut again only when its text
    // or its room (the view's width, the node's indent) changed.
    static const std::string& ShownLabel(const Node& N, int Room);
    // A fresh listing of the tree, kept by nothing.
    void BuildVisibleRows(std::vector<VisibleRow>& OutRows) const;
    // The kept listing, made again first when the tree changed since.
    const std::vector<VisibleRow>& ListedRows() const;
    // The tree changed in a way that may move rows.
    void ForgetRows();
    // Whether a node just added lies under expanded ancestors only, up to one of the roots.
    bool IsListedWhenAdded(const Node* pNode) const;
    int VisibleRowCount() const;
    void SyncScrollBarFromView();
    void SyncViewFromScrollBar();
    int VisibleRowIndex(const Node* pNode) const;
    Node* FindNodeByPath(const std::vector<std::string>& Path) const;
    // Emits the selection signal to each callback with the selection of that moment.
    void EmitSelectionChanged();
    // After nodes under pKept went away: the click memory forgotten, the view clamped.
    void AfterRemoval();
    void DeletePalette();
    int RowIndexFromMouse(double X, double Y) const;
    bool PointInExpander(int RowIndex, double X, double Y) const;
    int ResolvedFontPx(double RowHeight) const;
    // Selects a visible row by index, with the signal.
    void SelectRow(const std::vector<VisibleRow>& Rows, int Index);

    static std::string NodeStateKey(const Node* pNode);
    static void BuildNodePath(const Node* pNode, std::vector<std::string>& OutPath);
    static void CollectExpandedNodePaths(const std::vector<std::unique_ptr<Node>>& Nodes,
                                         std::vector<std::vector<std::string>>& OutPaths);
    static Node* FindNodeByPathRecursive(const std::vector<std::unique_ptr<Node>>& Nodes,
                                         const std::vector<std::string>& Path, std::size_t Depth);
    static void BuildVisibleRowsRecursive(const std::vector<std::unique_ptr<Node>>& Nodes, int Depth,
                                          std::vector<VisibleRow>& OutRows);
    static bool IsDescendantOf(const Node* pNode, const Node* pAncestor);
    static bool BelongsToTree(const std::vector<std::unique_ptr<Node>>& Nodes, const Node* pNode);
    static Node* FirstChild(const Node* pNode);
    static bool HasExpander(const Node* pNode);

    std::vector<std::unique_ptr<Node>> Roots;
    Node* pSelectedNode = nullptr;
    std::uint64_t LastClickMs = 0;
    Node* pLastClickNode = nullptr;
    std::uint64_t DoubleClickMs = 350;
    // The visible rows: valid unless bRowsStale. The count is kept apart, so that a run of
    // AddChild calls keeps it without listing the tree again; bCountStale implies bRowsStale.
    mutable std::vector<VisibleRow> KeptRows;
    mutable int KeptRowCount = 0;
    mutable bool bRowsStale = false;
    mutable bool bCountStale = false;
};
