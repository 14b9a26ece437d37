// GLTreeView saved state: the keys written, restoring selection, expansion and scroll
// position, the version 1 migration, and keys that are no UTF-8 reaching a state file.
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"
#include "temp_dir.h"
#include "tree_fixture.h"

namespace {

using namespace tree_test;
using json = nlohmann::json;

// Saves tree views to JSON and applies saved or handwritten states to them, checking selection,
// expansion, scroll index and signals. Paths are lists of node keys from the root down, so a state
// can be applied to another view whose nodes have the same keys. Saved goes through
// SerializeState, and most tests apply through ApplyState, which also looks at the version; a few
// call the tree's own ApplyExtraState and MigrateExtraState directly.
class state : public TreeFixture
{
protected:
    static json Saved(const GLTreeView& V)
    {
        json j = json::object();
        V.SerializeState(j, nullptr);
        return j;
    }
};

TEST_F(state, SavesSelectionExpansionAndScroll)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 3);
    V->SetNodeExpanded(b, false, false);
    // Set on the node itself. A childless node is saved as expanded only if it has an expander, so
    // g appears in the list below, while c, e and h do not, though their flag is also set.
    g->bExpandable = true; // expanded, without children
    V->ScrollIndex = 2;
    json j = Saved(*V);
    EXPECT_EQ(j["type"], "treeview");
    EXPECT_EQ(j["state_version"], 2);
    EXPECT_FALSE(j.contains("sx1"));
    EXPECT_FALSE(j.contains("visible"));
    EXPECT_EQ(j["scroll_index"], 2);
    EXPECT_EQ(j["selected_path"], json::array());
    EXPECT_EQ(j["expanded_paths"], json({{"a"}, {"f"}, {"f", "g"}}));
    V->SetSelectedNode(d, false);
    // These nodes have neither value nor state id, so their texts are the keys of the path.
    EXPECT_EQ(Saved(*V)["selected_path"], json({"a", "b", "d"}));
    EXPECT_TRUE(V->CanApplyStateVersion(1));
    EXPECT_TRUE(V->CanApplyStateVersion(2));
    EXPECT_FALSE(V->CanApplyStateVersion(3));

    // Applied to a rebuilt tree: the same expansion, selection and scroll; one signal.
    GLTreeView* U = Add<GLTreeView>(2, 0.1, 0.1, 0.5, 0.5);
    U->SignalSelectionChanged.connect([this](Node* N) { Seen.push_back("restored:" + N->Text); });
    Node* Ua = U->AddRoot("a", "", "");
    Node* Ub = U->AddChild(Ua, "b", "", "");
    U->AddChild(Ub, "c", "", "");
    Node* Ud = U->AddChild(Ub, "d", "", "");
    Node* Uf = U->AddRoot("f", "", "");
    // Both start collapsed, so f can be open afterwards only because the state names it, and b has
    // to stay closed.
    Ub->bExpanded = Uf->bExpanded = false;
    Place(*U, 3);
    // Drops what was recorded so far, so that the last check sees the signals of ApplyState alone.
    Take();
    U->ApplyState(Saved(*V), nullptr);
    EXPECT_EQ(U->GetSelectedNode(), Ud);
    EXPECT_TRUE(Ua->bExpanded);
    // The selected d stays selected under the collapsed b, whereas collapsing b through
    // SetNodeExpanded would have moved the selection to b.
    EXPECT_FALSE(Ub->bExpanded);
    EXPECT_TRUE(Uf->bExpanded); // childless now, but named: set directly
    EXPECT_EQ(Take(), (Strings{"restored:d"}));
}

TEST_F(state, EmptySelectionRestoresWithoutASignal)
{
    GLTreeView* V = MakeView();
    Build(*V);
    V->SetSelectedNode(c, false);
    V->ApplyState({{"state_version", 2}, {"selected_path", json::array()}}, nullptr);
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    // Missing "expanded_paths": the expansion stays.
    EXPECT_TRUE(a->bExpanded && b->bExpanded && f->bExpanded);
    V->SetSelectedNode(c, false);
    // A missing selection clears it just as an empty path does, unlike missing expanded paths,
    // which change nothing. A state that is no object clears it too.
    V->ApplyState({{"state_version", 2}}, nullptr);
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    V->SetSelectedNode(c, false);
    V->ApplyExtraState(json::array());
    EXPECT_EQ(V->GetSelectedNode(), nullptr);
    // The same selection restored again is no change.
    V->SetSelectedNode(c, false);
    V->ApplyState({{"state_version", 2}, {"selected_path", {"a", "b", "c"}}}, nullptr);
    EXPECT_EQ(V->GetSelectedNode(), c);
    EXPECT_TRUE(Take().empty());
}

TEST_F(state, VersionOneStringsAreMigrated)
{
    GLTreeView* V = MakeView();
    Build(*V);
    for (Node* N : {a, b, f})
        N->bExpanded = false;
    // A version 1 string becomes a path of one key, so "f" names the root f. The 7 is no path and
    // is passed over, and the list holding "a" is used as it is.
    V->ApplyState({{"state_version", 1}, {"selected_path", "f"}, {"expanded_paths", {"f", 7, {"a"}}}}, nullptr);
    EXPECT_EQ(V->GetSelectedNode(), f);
    EXPECT_TRUE(f->bExpanded);
    EXPECT_TRUE(a->bExpanded);
    EXPECT_FALSE(b->bExpanded);
    EXPECT_EQ(Take(), (Strings{"select:f"}));

    json j = {{"selected_path", "x"}, {"expanded_paths", {"p", 3, {"q", "r"}}}};
    ASSERT_TRUE(V->MigrateExtraState(j, 1));
    // Migration edits j in place: strings are wrapped in a list, the 3 and the existing list stay,
    // and the version is set to 2.
    EXPECT_EQ(j, json({{"selected_path", {"x"}}, {"expanded_paths", {{"p"}, 3, {"q", "r"}}}, {"state_version", 2}}));
    json NotObject = json::array();
    EXPECT_FALSE(V->MigrateExtraState(NotObject, 1));
    json Later = {{"state_version", 3}};
    EXPECT_FALSE(V->MigrateExtraState(Later, 3));
    // Skipped versions leave everything as it was.
    V->ApplyState({{"state_version", 3}, {"selected_path", json::array()}}, nullptr);
    // The empty path would have cleared the selection had the state been applied.
    EXPECT_EQ(V->GetSelectedNode(), f);
}

TEST_F(state, UnknownPathsCollapseEveryExpander)
{
    GLTreeView* V = MakeView();
    Build(*V);
    h->bExpandable = true;
    // In version 2 a bare "a" is no path, so a collapses along with the others. The numbers match
    // no node either.
    V->ApplyState({{"state_version", 2}, {"expanded_paths", {{"nowhere"}, {}, "a", {1, 2}}}, {"selected_path", 5}},
                  nullptr);
    for (Node* N : {a, b, f, h})
        EXPECT_FALSE(N->bExpanded) << N->Text;
    EXPECT_TRUE(c->bExpanded); // a leaf has no expander to collapse
    EXPECT_EQ(A::Labels(*V), (Strings{"a", "f", "h"}));
}

TEST_F(state, ScrollIndexIsClampedInSixtyFourBits)
{
    GLTreeView* V = MakeView();
    Build(*V);
    Place(*V, 3);
    struct Case
    {
        json Value;
        int Expected;
    };
    // Eight rows with three shown allow 0 to 5. Cut to 32 bits, 4294967296 + 2 would become 2
    // instead of 5, and 2 to the power 63 does not fit a signed 64-bit number. The last two values
    // are no integers and keep the 3 set by the case before them, so the order of the cases
    // matters.
    for (const Case& C : {Case{json(100), 5}, Case{json(std::uint64_t(1) << 63), 5},
                          Case{json(std::int64_t(4294967296LL + 2)), 5}, Case{json(-(std::int64_t(1) << 40)), 0},
                          Case{json(3), 3}, Case{json(2.0), 3}, Case{json("4"), 3}}) {
        V->ApplyState({{"state_version", 2}, {"scroll_index", C.Value}}, nullptr);
        EXPECT_EQ(V->ScrollIndex, C.Expected) << C.Value.dump();
    }
    // The selection is scrolled into view after the index is taken.
    V->ApplyState({{"state_version", 2}, {"scroll_index", 0}, {"selected_path", {"h"}}}, nullptr);
    // h is row 7, and with three rows shown it is the last of them at 7 - 3 + 1 = 5.
    EXPECT_EQ(V->ScrollIndex, 5);
}

TEST_F(state, KeysThatAreNoUtf8ReachAFile)
{
    GLTreeView* V = MakeView();
    // Neither byte is valid UTF-8 here. The second argument is the node's value, which serves as
    // its key and so goes into the saved path.
    Node* Root = V->AddRoot("\xff", "/\xff", "");
    Node* Child = V->AddChild(Root, "caf\xe9", "/\xff/caf\xe9", "");
    V->SetSelectedNode(Child, false);
    const json j = Saved(*V);
    // The state keeps the raw bytes, and a plain dump is strict about them and throws.
    EXPECT_THROW((void)j.dump(), json::type_error);
    tarvik_test::TempDir Dir;
    const std::string Path = Dir / "tree.json";
    ASSERT_TRUE(tarvik_io::WriteJsonAtomically(Path, j));
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    const json Back = json::parse(Text.str());
    // The file has U+FFFD, the bytes EF BF BD, in place of each bad byte, so the path read back
    // differs from the nodes' own keys.
    EXPECT_EQ(Back["selected_path"], json({"/\xEF\xBF\xBD", "/\xEF\xBF\xBD/caf\xEF\xBF\xBD"}));
    // Drawing such labels is safe too.
    Place(*V, 4);
}

} // namespace
