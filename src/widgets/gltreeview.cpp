// GLTreeView: life cycle and the saved state ("treeview", version 2).
#include "widgets/gltreeview.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

GLTreeView::GLTreeView() = default;

GLTreeView::GLTreeView(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLTreeView::~GLTreeView()
{
    // Covers a view deleted without Destroy. After Destroy the pointers are null and this does
    // nothing; the nodes go with their unique_ptrs.
    DeletePalette();
}

bool GLTreeView::Init()
{
    GLChildWindow::Init();
    // Lets Init run again without leaking the previous palette.
    DeletePalette();
    pBackColor = new GLColor(0.08f, 0.10f, 0.15f, 1.0f);
    pBorderColor = new GLColor(0.72f, 0.78f, 0.90f, 1.0f);
    pRowHoverColor = new GLColor(0.16f, 0.22f, 0.34f, 1.0f);
    pRowSelectedColor = new GLColor(0.22f, 0.36f, 0.60f, 1.0f);
    pTextColor = new GLColor(0.94f, 0.95f, 0.98f, 1.0f);
    pTextSelectedColor = new GLColor(1.0f, 1.0f, 1.0f, 1.0f);
    pGlyphColor = new GLColor(0.98f, 0.86f, 0.24f, 1.0f);
    pGuideColor = new GLColor(0.48f, 0.58f, 0.74f, 0.9f);
    MinWidthPx = 180.0;
    MinHeightPx = 120.0;
    ClampView();
    return true;
}

void GLTreeView::Destroy()
{
    Clear();
    GLChildWindow::Destroy();
    DeletePalette();
}

void GLTreeView::DeletePalette()
{
    for (GLColor** C : {&pBackColor, &pBorderColor, &pRowHoverColor, &pRowSelectedColor, &pTextColor,
                        &pTextSelectedColor, &pGlyphColor, &pGuideColor})
    {
        delete *C;
        *C = nullptr;
    }
}

// ----
// [Saved state]
// ----

namespace {

using json = nlohmann::json;

json PathJson(const std::vector<std::string>& Path)
{
    // Starts as an array, not the default null, so an empty path is saved as [] and still passes
    // the is_array tests on loading.
    json Out = json::array();
    for (const std::string& Key : Path)
        Out.push_back(Key);
    return Out;
}

// The string elements of an array, in order.
std::vector<std::string> PathOf(const json& Array)
{
    std::vector<std::string> Out;
    for (const json& Element : Array)
        if (Element.is_string())
            Out.push_back(Element.get<std::string>());
    return Out;
}

} // namespace

void GLTreeView::SerializeExtraState(json& j) const
{
    j["scroll_index"] = ScrollIndex;
    std::vector<std::string> Selected;
    BuildNodePath(pSelectedNode, Selected);
    j["selected_path"] = PathJson(Selected);
    std::vector<std::vector<std::string>> Expanded;
    // Only expanded nodes are listed; ApplyExtraState takes absence from the list as collapsed.
    CollectExpandedNodePaths(Roots, Expanded);
    json Paths = json::array();
    for (const std::vector<std::string>& Path : Expanded)
        Paths.push_back(PathJson(Path));
    j["expanded_paths"] = Paths;
}

bool GLTreeView::MigrateExtraState(json& j, int SavedVersion) const
{
    // Version 1 is the one format converted here: it may hold a plain string where version 2
    // expects an array of keys. Other versions go to the base.
    if (SavedVersion != 1)
        return GLChildWindow::MigrateExtraState(j, SavedVersion);
    if (!j.is_object())
        return false;
    // Wraps the old string as a path of one key: "src" becomes ["src"]. A value that is already an
    // array stays as it is.
    if (const auto It = j.find("selected_path"); It != j.end() && It->is_string())
        *It = json::array({*It});
    if (const auto It = j.find("expanded_paths"); It != j.end() && It->is_array())
    {
        // Converts element by element: ["src", "docs"] becomes [["src"], ["docs"]], and elements
        // that are not strings are copied unchanged.
        json Rebuilt = json::array();
        for (const json& Element : *It)
            Rebuilt.push_back(Element.is_string() ? json::array({Element}) : Element);
        *It = Rebuilt;
    }
    j["state_version"] = GetStateVersion();
    return true;
}

void GLTreeView::ApplyExtraState(const json& j)
{
    // Kept to tell at the end whether the restored selection is really a different node.
    Node* const Before = pSelectedNode;
    if (!j.is_object())
        pSelectedNode = nullptr;
    else
    {
        // Clamped in 64 bits before it narrows: huge values read as the bounds.
        if (const auto It = j.find("scroll_index"); It != j.end())
        {
            // Unsigned is tested first because is_number_integer is true for unsigned values too,
            // and a huge one read as signed could turn negative. 5000000000 becomes 2147483647; a
            // fractional number leaves ScrollIndex unchanged.
            if (It->is_number_unsigned())
                ScrollIndex = int(std::min<std::uint64_t>(It->get<std::uint64_t>(), std::numeric_limits<int>::max()));
            else if (It->is_number_integer())
                ScrollIndex = int(std::clamp<std::int64_t>(It->get<std::int64_t>(), std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max()));
        }
        if (const auto It = j.find("expanded_paths"); It != j.end() && It->is_array())
        {
            // Empty paths and elements that are not arrays are dropped here, so the lookup below
            // gets at least one key.
            std::vector<std::vector<std::string>> Paths;
            for (const json& Element : *It)
                if (Element.is_array())
                    if (std::vector<std::string> Path = PathOf(Element); !Path.empty())
                        Paths.push_back(std::move(Path));
            // Visits the whole tree with its own stack, including nodes under collapsed parents,
            // so depth costs no recursion. The visiting order does not matter.
            std::vector<Node*> Stack;
            for (const std::unique_ptr<Node>& R : Roots)
                Stack.push_back(R.get());
            while (!Stack.empty())
            {
                Node* N = Stack.back();
                Stack.pop_back();
                if (!N)
                    continue;
                // Nodes without an expander keep their flag, which starts as true.
                if (HasExpander(N))
                    N->bExpanded = false;
                for (const std::unique_ptr<Node>& Child : N->Children)
                    Stack.push_back(Child.get());
            }
            // Runs after the collapse pass, which would otherwise undo it. A path that matches no
            // node is skipped.
            for (const std::vector<std::string>& Path : Paths)
                if (Node* N = FindNodeByPath(Path))
                    N->bExpanded = true;
            // The flags were written directly, with no expansion signals, so the kept row listing
            // must be dropped before the view is clamped below.
            ForgetRows();
        }
        const auto Selected = j.find("selected_path");
        // A missing or malformed path clears the selection, as does one whose node is not in the
        // tree.
        pSelectedNode = Selected != j.end() && Selected->is_array() ? FindNodeByPath(PathOf(*Selected)) : nullptr;
    }
    // The order counts: the saved scroll position is brought into range, then scrolled further if
    // the selected node needs it, and the scroll bar gets the final position.
    ClampView();
    EnsureNodeVisible(pSelectedNode);
    SyncScrollBarFromView();
    // Sent last, when view and scroll bar are settled. Losing the selection or restoring the same
    // node stays silent.
    if (pSelectedNode && pSelectedNode != Before)
        EmitSelectionChanged();
}
