// Saved widget states are outside data (window-state and session files): any bytes parsed as
// JSON and applied to a plain widget and to a widget of another version with keys of its own
// must not throw or crash, and the common fields change only by the fallback rule.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/glchildwindow.h"
#include "ui/glpanel.h"
#include "ui/glutf8.h"
#include "widgets/gltextinput.h"

namespace {

using json = nlohmann::json;

// Version 3, migrates from 2, with a string and a number of its own.
class Labelled : public GLChildWindow
{
public:
    Labelled() : GLChildWindow(41) {}
    int GetStateVersion() const override { return 3; }
    const char* GetStateType() const override { return "labelled"; }
    bool MigrateExtraState(json& j, int SavedVersion) const override
    {
        if (SavedVersion != 2)
            return GLChildWindow::MigrateExtraState(j, SavedVersion);
        if (j.is_object() && j.contains("text"))
            j["label"] = j["text"];
        j["state_version"] = 3;
        return true;
    }
    void ApplyExtraState(const json& j) override
    {
        if (!j.is_object())
            return;
        const auto Label = j.find("label");
        if (Label != j.end() && Label->is_string())
            Text = Label->get<std::string>();
        const auto Count = j.find("count");
        if (Count != j.end() && Count->is_number())
            Number = Count->get<double>();
    }
    std::string Text;
    double Number = 0.0;
};

void CheckNumber(const json& j, const char* Key, double Before, double After)
{
    const json* Value = j.is_object() && j.contains(Key) ? &j[Key] : nullptr;
    const double Want = Value && Value->is_number() ? Value->get<double>() : Before;
    // Same bits, so that a NaN-free JSON number compares exactly.
    if (!(Want == After))
        std::abort();
}

void CheckBool(const json& j, const char* Key, bool Before, bool After)
{
    const json* Value = j.is_object() && j.contains(Key) ? &j[Key] : nullptr;
    const bool Want = Value && Value->is_boolean() ? Value->get<bool>() : Before;
    if (Want != After)
        std::abort();
}

void ApplyAndCheck(GLChildWindow& Widget, const json& j)
{
    Widget.SX1 = 0.125, Widget.SY1 = 0.25, Widget.SX2 = 0.75, Widget.SY2 = 0.875;
    Widget.bActive = true, Widget.bVisible = false, Widget.bDebugOverlay = true;
    Widget.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    CheckNumber(j, "sx1", 0.125, Widget.SX1);
    CheckNumber(j, "sy1", 0.25, Widget.SY1);
    CheckNumber(j, "sx2", 0.75, Widget.SX2);
    CheckNumber(j, "sy2", 0.875, Widget.SY2);
    CheckBool(j, "active", true, Widget.bActive);
    CheckBool(j, "visible", false, Widget.bVisible);
    CheckBool(j, "debug_overlay", true, Widget.bDebugOverlay);
    if (Widget.ChildWindowID != 41 && Widget.ChildWindowID != 40)
        std::abort();
    // What it writes back must serialise.
    json Out;
    Widget.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Hints are never negative or NaN, whatever the saved shape.
void CheckHints(const std::map<int, double>& Hints)
{
    for (const auto& [Key, Value] : Hints)
        if (!(Value >= 0.0))
            std::abort();
}

// A panel with children (one a nested panel with its own child): "children" elements are
// applied or skipped by key, recursively, and the hints stay sound.
void ApplyToPanel(const json& j)
{
    GLPanel Root(50);
    Root.AddChild(-2, new GLChildWindow(51), false);
    Root.AddChild(5, new Labelled(), false);
    auto* Nested = new GLPanel(52);
    Root.AddChild(3, Nested, false);
    Nested->AddChild(0, new GLChildWindow(53), false);
    GLChildWindow::StateApplier Apply = [&Apply](GLChildWindow* Child, const json& State) {
        Child->ApplyState(State, Apply);
    };
    Root.ApplyState(j, Apply);
    CheckHints(Root.AutoLayoutWeights);
    CheckHints(Root.AutoLayoutFixedPx);
    CheckHints(Nested->AutoLayoutWeights);
    CheckHints(Nested->AutoLayoutFixedPx);
    GLChildWindow::StateSerializer Save = [&Save](const GLChildWindow* Child) {
        json Out;
        Child->SerializeState(Out, Save);
        return Out;
    };
    const json Out = Save(&Root);
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Root.Destroy();
}

// A text input takes versions 1 and 2 and any "text" and "cursor_pos": its caret ends on a
// character start inside a text no longer than MaxLength, and what it saves serialises.
void ApplyToTextInput(const json& j)
{
    GLTextInput Input(42);
    Input.Init();
    Input.MaxLength = 32;
    Input.ApplyState(j, [](GLChildWindow*, const json&) { std::abort(); });
    const int Length = static_cast<int>(Input.Text.size());
    if (Length > Input.MaxLength || Input.CursorPos < 0 || Input.CursorPos > Length)
        std::abort();
    // The caret never stands on a continuation byte that a sequence before it covers.
    if (Input.CursorPos < Length && Input.CursorPos > 0) {
        int Walk = 0;
        while (Walk < Input.CursorPos)
            Walk = GLUtf8::NextIndex(Input.Text, Walk, Length);
        if (Walk != Input.CursorPos)
            std::abort();
    }
    json Out;
    Input.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    Input.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const json State = json::parse(Data, Data + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    GLChildWindow Plain(40);
    ApplyAndCheck(Plain, State);
    Labelled Own;
    ApplyAndCheck(Own, State);
    ApplyToPanel(State);
    ApplyToTextInput(State);
    return 0;
}
