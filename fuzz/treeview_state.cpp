// A tree view's saved state is outside data (window-state files): any bytes parsed as JSON,
// with any "state_version", applied to a small tree with duplicate keys and an empty key.
// Nothing may throw, the selection is null or a node of the tree, the scroll index stays in
// range, and what the view writes back serialises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "widgets/gltreeview.h"

namespace {

using json = nlohmann::json;
using Node = GLTreeView::Node;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

bool InTree(const std::vector<std::unique_ptr<Node>>& Nodes, const Node* N)
{
    for (const auto& Child : Nodes)
        if (Child.get() == N || InTree(Child->Children, N))
            return true;
    return false;
}

void ApplyAndCheck(const json& State, bool bCollapsed)
{
    GLTreeView View;
    View.Init();
    Node* A = View.AddRoot("a", "", "");
    Node* D1 = View.AddChild(A, "dup", "", "");
    View.AddChild(D1, "x", "", "");
    Node* D2 = View.AddChild(A, "dup", "", "");
    View.AddChild(D2, "y", "", "");
    Node* Empty = View.AddChild(A, "", "", "");
    View.AddChild(Empty, "", "", "");
    Node* B = View.AddRoot("b", "/b", "");
    B->bExpandable = true;
    for (int i = 0; i < 12; ++i)
        View.AddChild(B, "n" + std::to_string(i % 4), "", "");
    View.AddRoot("\xff", "", "");
    if (bCollapsed)
        View.SetNodeExpanded(B, false, false);
    View.SignalNodeExpandedChanged.connect([](Node*, bool) { std::abort(); });
    View.SignalSelectionChanged.connect([&View](Node* N) { Check(N && N == View.GetSelectedNode()); });
    try {
        View.ApplyState(State, [](GLChildWindow*, const json&) { std::abort(); });
    } catch (...) {
        std::abort();
    }
    const Node* Selected = View.GetSelectedNode();
    Check(!Selected || InTree(View.GetRoots(), Selected));
    Check(View.ScrollIndex >= 0 && View.ScrollIndex <= View.MaxScrollIndex());
    json Out = json::object();
    View.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    View.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    ApplyAndCheck(State, false);
    ApplyAndCheck(State, true);
    return 0;
}
