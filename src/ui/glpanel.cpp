// Sections, in order: [Children], [Tab focus], [Keys and text], [State]
#include "ui/glpanel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <nlohmann/json.hpp>

#include "text/glcolor.h"
#include "ui/glchild_tree.h"

namespace {

constexpr int kTabKeySym = 9;

bool Focused(const GLChildWindow* W)
{
    return W->bVisible && W->bActive && W->bHasFocus;
}

// Standard string-to-int rules: leading blanks and a sign allowed, text after the digits
// ignored; no leading number or a value outside int fails.
bool ParseKey(const std::string& Text, int& Out)
{
    const char* Begin = Text.c_str();
    char* End = nullptr;
    // strtol does not reset errno on success, so an old ERANGE would reject a valid key.
    errno = 0;
    const long V = std::strtol(Begin, &End, 10);
    // End == Begin means no digits were read. The int limits matter where long has 64 bits:
    // "3000000000" converts without ERANGE but exceeds INT_MAX and fails, while "12px" yields 12.
    if (End == Begin || errno == ERANGE || V < INT_MIN || V > INT_MAX)
        return false;
    Out = static_cast<int>(V);
    return true;
}

void WriteHints(nlohmann::json& j, const char* Name, const std::map<int, double>& Hints)
{
    if (Hints.empty())
        return;
    nlohmann::json Obj = nlohmann::json::object();
    for (const auto& [Key, Value] : Hints)
        Obj[std::to_string(Key)] = Value;
    j[Name] = Obj;
}

// A missing, non-object or empty entry keeps the map; otherwise it is replaced by the entries
// whose key parses and whose value is a number (negative and NaN stored as 0).
void ReadHints(const nlohmann::json& j, const char* Name, std::map<int, double>& Hints)
{
    const auto It = j.find(Name);
    if (It == j.end() || !It->is_object() || It->empty())
        return;
    Hints.clear();
    for (const auto& [KeyText, Value] : It->items()) {
        int Key = 0;
        if (!ParseKey(KeyText, Key) || !Value.is_number())
            continue;
        const double V = Value.get<double>();
        // std::max(NaN, 0.0) would return NaN, hence the separate test. Names such as "01" and "1"
        // both give key 1; the object is walked in sorted order, so the value of "1" is stored
        // last and stays.
        Hints[Key] = std::isnan(V) ? 0.0 : std::max(V, 0.0);
    }
}

} // namespace

GLPanel::GLPanel() = default;

GLPanel::GLPanel(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

// ReapRetiredChildren does nothing while a walk is counted, so the count is reset first; otherwise
// the retired children would be deleted without their Destroy.
GLPanel::~GLPanel()
{
    // Retired children still get their Destroy; the owned ones are only deleted.
    ChildWalkDepth = 0;
    ReapRetiredChildren();
}

bool GLPanel::Init()
{
    if (!GLChildWindow::Init())
        return false;
    delete pBackgroundColor; // Init may run again (rebuilds)
    delete pBorderColor;
    pBackgroundColor = new GLColor(0.1f, 0.1f, 0.12f, 0.85f);
    pBorderColor = new GLColor(0.7f, 0.7f, 0.75f, 1.0f);
    return true;
}

void GLPanel::Destroy()
{
    // Children are destroyed before the base is torn down, unless a walk over this panel is
    // running; then they stay retired until a later reap.
    ClearChildren();
    ReapRetiredChildren();
    GLChildWindow::Destroy();
    delete pBackgroundColor;
    delete pBorderColor;
    pBackgroundColor = pBorderColor = nullptr;
}

// ----
// [Children]
// ----

void GLPanel::AddChild(int Key, std::unique_ptr<GLChildWindow> pChild, bool bInitChild)
{
    // Tested before RemoveChild, so a null argument does not displace the child already under Key.
    if (!pChild)
        return;
    // Assigning over an occupied key would delete the old child at once, perhaps inside its own
    // handler. Retiring it also drops the key's layout hints, so hints for a replacement must be
    // set after this call.
    RemoveChild(Key);
    GLChildWindow* Child = pChild.get();
    ChildMap[Key] = std::move(pChild);
    ChildOrder.push_back(Key);
    PropagateParentWindowRecursive(Child, pParentGLWindow);
    if (bInitChild)
        Child->Init();
}

void GLPanel::AddChild(int Key, GLChildWindow* pChild, bool bInitChild)
{
    AddChild(Key, std::unique_ptr<GLChildWindow>(pChild), bInitChild);
}

void GLPanel::RemoveChild(int Key)
{
    const auto It = ChildMap.find(Key);
    if (It == ChildMap.end())
        return;
    std::unique_ptr<GLChildWindow> Child = std::move(It->second);
    ChildMap.erase(It);
    RetireChild(Key, std::move(Child));
}

void GLPanel::ClearChildren()
{
    ChildMapType Children = std::move(ChildMap);
    ChildMap.clear();
    for (auto& [Key, Child] : Children)
        RetireChild(Key, std::move(Child));
    // RetireChild has dropped what belonged to the children. This also removes order entries and
    // hints of keys without a child, Tab entries that are not children, and a running interaction
    // of the panel itself.
    ChildOrder.clear();
    AutoLayoutWeights.clear();
    AutoLayoutFixedPx.clear();
    AutoLayoutExempt.clear();
    TabFocusOrder.clear();
    PointerInteraction = PointerInteractionState();
}

void GLPanel::RetireChild(int Key, std::unique_ptr<GLChildWindow> Child)
{
    EraseFromOrder(Key);
    AutoLayoutWeights.erase(Key);
    AutoLayoutFixedPx.erase(Key);
    AutoLayoutExempt.erase(Key);
    PurgeFromTabRing(Child.get());
    // UpdateActiveChildInteraction finds its target by key, so a drag left running would carry on
    // with a new child under the same key.
    if (PointerInteraction.CaptureMode == PointerCaptureChildInteract && PointerInteraction.ChildKey == Key)
        PointerInteraction = PointerInteractionState();
    if (Child)
        RetiredChildren.push_back(std::move(Child));
}

void GLPanel::ReapRetiredChildren()
{
    // A Destroy may retire further children of this panel: reap until none is left.
    while (ChildWalkDepth == 0 && !RetiredChildren.empty()) {
        // A Destroy may push into RetiredChildren and so invalidate a loop over it. The batch is
        // separate, and newcomers wait for the next round.
        std::vector<std::unique_ptr<GLChildWindow>> Batch = std::move(RetiredChildren);
        RetiredChildren.clear();
        for (auto& Child : Batch)
            Child->Destroy();
        Batch.clear();
    }
}

// A caller that runs handlers must hold a ChildWalk: it delays the reap, so these raw pointers
// stay valid and a new child cannot get the address of a retired one, which would fool
// IsLiveChild.
std::vector<std::pair<int, GLChildWindow*>> GLPanel::SnapshotOrder() const
{
    std::vector<std::pair<int, GLChildWindow*>> Out;
    Out.reserve(ChildOrder.size());
    for (int Key : ChildOrder) {
        const auto It = ChildMap.find(Key);
        if (It != ChildMap.end() && It->second)
            Out.emplace_back(Key, It->second.get());
    }
    return Out;
}

std::vector<std::pair<int, GLChildWindow*>> GLPanel::SnapshotKeys() const
{
    std::vector<std::pair<int, GLChildWindow*>> Out;
    Out.reserve(ChildMap.size());
    for (const auto& [Key, Child] : ChildMap)
        if (Child)
            Out.emplace_back(Key, Child.get());
    return Out;
}

GLChildWindow* GLPanel::GetChild(int Key)
{
    const auto It = ChildMap.find(Key);
    return It == ChildMap.end() ? nullptr : It->second.get();
}

const GLChildWindow* GLPanel::GetChild(int Key) const
{
    const auto It = ChildMap.find(Key);
    return It == ChildMap.end() ? nullptr : It->second.get();
}

void GLPanel::ForEachChild(const std::function<void(int, GLChildWindow*)>& Fn)
{
    if (!Fn)
        return;
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotOrder())
        if (IsLiveChild(Key, Child))
            Fn(Key, Child);
}

void GLPanel::ForEachChild(const std::function<void(int, const GLChildWindow*)>& Fn) const
{
    if (!Fn)
        return;
    // No snapshot here, so Fn must not add, remove or reorder children by another route; that
    // would invalidate this loop.
    for (int Key : ChildOrder)
        if (const GLChildWindow* Child = GetChild(Key))
            Fn(Key, Child);
}

void GLPanel::ForEachDirectChild(const std::function<void(GLChildWindow*)>& Fn)
{
    if (!Fn)
        return;
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotKeys())
        if (IsLiveChild(Key, Child))
            Fn(Child);
}

void GLPanel::ForEachDirectChild(const std::function<void(const GLChildWindow*)>& Fn) const
{
    if (!Fn)
        return;
    for (const auto& [Key, Child] : ChildMap)
        if (Child)
            Fn(Child.get());
}

void GLPanel::BringChildToFront(int Key)
{
    EraseFromOrder(Key);
    ChildOrder.push_back(Key);
}

void GLPanel::SendChildToBack(int Key)
{
    EraseFromOrder(Key);
    ChildOrder.insert(ChildOrder.begin(), Key);
}

void GLPanel::EraseFromOrder(int Key)
{
    ChildOrder.erase(std::remove(ChildOrder.begin(), ChildOrder.end(), Key), ChildOrder.end());
}

void GLPanel::PurgeFromTabRing(GLChildWindow* Child)
{
    if (!Child)
        return;
    TabFocusOrder.erase(std::remove(TabFocusOrder.begin(), TabFocusOrder.end(), Child), TabFocusOrder.end());
    // Reaches through nested panels: retiring a panel that holds two listed fields removes both
    // entries. Child's subtree must still be intact, so this runs before its Destroy.
    Child->ForEachDirectChild([this](GLChildWindow* Descendant) { PurgeFromTabRing(Descendant); });
}

// ----
// [Tab focus]
// ----

void GLPanel::SetTabFocusOrder(const std::vector<GLChildWindow*>& Targets)
{
    // CycleTabFocus uses the entries unchecked, so one that is not a descendant must be taken out
    // of the ring before it is deleted.
    TabFocusOrder.clear();
    for (GLChildWindow* Target : Targets)
        if (Target)
            TabFocusOrder.push_back(Target);
}

bool GLPanel::CycleTabFocus(bool bReverse)
{
    const int N = static_cast<int>(TabFocusOrder.size());
    if (N == 0)
        return false;
    int Current = -1;
    for (int i = 0; i < N; ++i)
        if (Focused(TabFocusOrder[i])) {
            Current = i;
            break;
        }
    for (int j = 0; j < N; ++j) {
        int Index;
        // With three entries and entry 0 focused, forward tries 1, 2, 0 and reverse tries 2, 1, 0.
        // Adding N is needed because % keeps the sign: (0 - 1) % 3 is -1, and -1 + 3 gives 2. The
        // focused entry comes last and keeps the focus if no other can take it. Without a focused
        // entry the search starts at the first, or in reverse at the last.
        if (Current >= 0)
            Index = bReverse ? ((Current - 1 - j) % N + N) % N : (Current + 1 + j) % N;
        else
            Index = bReverse ? N - 1 - j : j;
        GLChildWindow* Candidate = TabFocusOrder[Index];
        if (!Candidate->bVisible || !Candidate->bActive)
            continue;
        // Cleared only once a candidate is found, so a failed search leaves the focus as it was.
        bHasFocus = false;
        for (GLChildWindow* Entry : TabFocusOrder)
            Entry->bHasFocus = false;
        Candidate->TakeKeyboardFocus();
        return true;
    }
    return false;
}

// ----
// [Keys and text]
// ----

bool GLPanel::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (KeySym != kTabKeySym || ControlMod || AltMod || TabFocusOrder.empty())
        return false;
    // The panel's own focus lets Tab enter the ring: CycleTabFocus then finds no focused entry and
    // takes the first usable one, or the last with Shift.
    const bool bEntryFocused = std::any_of(TabFocusOrder.begin(), TabFocusOrder.end(), Focused);
    if (!bEntryFocused && !bHasFocus)
        return false;
    return CycleTabFocus(ShiftMod);
}

bool GLPanel::DispatchGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    if (GLChildWindow::DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
        return true;
    ChildWalk Walk(*this);
    // A nested panel searches its own children before the next sibling is asked. A handler may
    // return false and still have removed a sibling, hence the test right before each call.
    for (const auto& [Key, Child] : SnapshotKeys())
        if (IsLiveChild(Key, Child) && Child->DispatchGlobalKey(KeySym, ShiftMod, ControlMod, AltMod))
            return true;
    return false;
}

bool GLPanel::DispatchTextInput(const char* Text)
{
    if (GLChildWindow::DispatchTextInput(Text))
        return true;
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotKeys())
        if (IsLiveChild(Key, Child) && Child->DispatchTextInput(Text))
            return true;
    return false;
}

bool GLPanel::DispatchTextInputChar(char c)
{
    if (GLChildWindow::DispatchTextInputChar(c))
        return true;
    ChildWalk Walk(*this);
    for (const auto& [Key, Child] : SnapshotKeys())
        if (IsLiveChild(Key, Child) && Child->DispatchTextInputChar(c))
            return true;
    return false;
}

// ----
// [State]
// ----

void GLPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLChildWindow::SerializeState(j, SerializeChild);
    json Children = json::array();
    for (const auto& [Key, Child] : ChildMap) {
        if (!Child || !SerializeChild)
            continue;
        json State = SerializeChild(Child.get());
        if (!State.is_null())
            Children.push_back(json{{"key", Key}, {"state", std::move(State)}});
    }
    // The base leaves null when the panel persists nothing; the children are still written.
    j["children"] = std::move(Children);
}

void GLPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLChildWindow::ApplyState(j, ApplyChild);
    if (!j.is_object() || !ApplyChild)
        return;
    const auto Children = j.find("children");
    if (Children == j.end() || !Children->is_array())
        return;
    for (const json& Element : *Children) {
        // A floating key (3.0) is not a key: only integer and unsigned numbers match.
        if (!Element.is_object())
            continue;
        const auto KeyIt = Element.find("key");
        if (KeyIt == Element.end() || !(KeyIt->is_number_integer() || KeyIt->is_number_unsigned()))
            continue;
        // Casting 18446744073709551615 directly would give -1 and could match a child under key
        // -1. Limited to INT64_MAX, it fails the range test below instead.
        const std::int64_t Wide = KeyIt->is_number_unsigned()
                                      ? static_cast<std::int64_t>(std::min<std::uint64_t>(KeyIt->get<std::uint64_t>(), INT64_MAX))
                                      : KeyIt->get<std::int64_t>();
        // Tested before narrowing: 4294967297 cut to 32 bits would be 1, another child's key.
        if (Wide < INT_MIN || Wide > INT_MAX)
            continue;
        // Finds children that exist now and creates none, so they must be built before the state
        // is applied.
        GLChildWindow* Child = GetChild(static_cast<int>(Wide));
        const auto State = Element.find("state");
        if (!Child || State == Element.end() || !State->is_object())
            continue;
        ApplyChild(Child, *State);
    }
}

bool GLPanel::MigrateExtraState(json& j, int SavedVersion) const
{
    // Only the version number is replaced; the call is virtual, so a subclass's number is used if
    // it overrides GetStateVersion.
    if (SavedVersion == 1) {
        // A saved state that is not an object (an array, a number) has no version to write;
        // indexing it by name would throw.
        if (j.is_object())
            j["state_version"] = GetStateVersion();
        return true;
    }
    return GLChildWindow::MigrateExtraState(j, SavedVersion);
}

void GLPanel::SerializeExtraState(json& j) const
{
    WriteHints(j, "auto_layout_weights", AutoLayoutWeights);
    WriteHints(j, "auto_layout_fixed_px", AutoLayoutFixedPx);
}

void GLPanel::ApplyExtraState(const json& j)
{
    if (!j.is_object())
        return;
    // Read independently: a state with weights alone leaves the fixed sizes untouched.
    ReadHints(j, "auto_layout_weights", AutoLayoutWeights);
    ReadHints(j, "auto_layout_fixed_px", AutoLayoutFixedPx);
}
