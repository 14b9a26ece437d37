// GLPropertySection: its three children and defaults, the header and the enable toggle
// clicked by the user, the setters with and without signals, a hidden toggle, the saved state
// (booleans only, no geometry) and the children's saved states held to it, restyling every
// frame, and the key dispatch into a muted section: its content panel is inactive, yet an
// editor in it that has the focus still takes keys, as an inactive panel passes keys on to
// its children.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widget_fixture.h"
#include "widgets/glbutton.h"
#include "widgets/glpropertysection.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

using json = nlohmann::json;
using Texts = std::vector<std::string>;

class section : public widgets_test::WidgetFixture
{
protected:
    GLPropertySection* Make()
    {
        auto* S = Add<GLPropertySection>(1, 0.05, 0.05, 0.7, 0.9);
        S->SignalExpandedChanged.connect([this](bool b) { Heard.push_back(b ? "expanded" : "collapsed"); });
        S->SignalEnabledChanged.connect([this](bool b) { Heard.push_back(b ? "enabled" : "disabled"); });
        Toggle(*S)->SignalToggled.connect([this](bool) { ++ToggleSignals; });
        Draw();
        return S;
    }
    static GLButton* Header(GLPropertySection& S) { return dynamic_cast<GLButton*>(S.GetChild(0)); }
    static GLToggleButton* Toggle(GLPropertySection& S) { return dynamic_cast<GLToggleButton*>(S.GetChild(1)); }
    Texts Take()
    {
        Texts Out;
        Out.swap(Heard);
        return Out;
    }
    Texts Heard;
    int ToggleSignals = 0;
};

TEST_F(section, ChildrenAndDefaults)
{
    GLPropertySection* S = Make();
    ASSERT_NE(Header(*S), nullptr);
    ASSERT_NE(Toggle(*S), nullptr);
    GLPanel* C = S->GetContentPanel();
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(S->GetChild(2), C);
    EXPECT_EQ(Header(*S)->ChildWindowID, 39000u);
    EXPECT_EQ(Toggle(*S)->ChildWindowID, 39001u);
    EXPECT_EQ(C->ChildWindowID, 39002u);
    EXPECT_EQ(Header(*S)->sText, "v Section");
    EXPECT_EQ(Header(*S)->Alignment, GLButton::TextAlignLeft);
    EXPECT_TRUE(Toggle(*S)->bChecked);
    EXPECT_EQ(Toggle(*S)->sText, "Live");
    EXPECT_EQ(Toggle(*S)->IndicatorRatio, 0.2);
    EXPECT_TRUE(C->bVisible);
    EXPECT_TRUE(C->bActive);
    EXPECT_EQ(C->BorderWidth, 3.0);
    EXPECT_EQ(S->BorderWidth, 4.0);
    EXPECT_NEAR(C->pBackgroundColor->R, 0.04f, 1e-6);
    EXPECT_EQ(Header(*S)->SX2, 0.72);
    EXPECT_EQ(C->SY1, 0.27);
    EXPECT_TRUE(Take().empty());
    // Restyled every frame, alphas kept; a direct title write shows at the next frame.
    C->pBackgroundColor->R = 0.9f;
    Toggle(*S)->sTextOn = "On";
    S->Title = "Transform";
    Draw();
    EXPECT_NEAR(C->pBackgroundColor->R, 0.04f, 1e-6);
    EXPECT_EQ(Toggle(*S)->sText, "Live");
    EXPECT_EQ(Header(*S)->sText, "v Transform");
    S->SetTitle("Light");
    EXPECT_EQ(Header(*S)->sText, "v Light");
}

TEST_F(section, UserClicks)
{
    GLPropertySection* S = Make();
    Click(*Header(*S));
    EXPECT_EQ(Take(), (Texts{"collapsed"}));
    EXPECT_EQ(Header(*S)->sText, "> Section");
    EXPECT_FALSE(S->GetContentPanel()->bVisible);
    EXPECT_FALSE(S->GetContentPanel()->bActive);
    Draw();
    Click(*Toggle(*S));
    EXPECT_EQ(Take(), (Texts{"disabled"}));
    EXPECT_EQ(Toggle(*S)->sText, "Mute");
    EXPECT_FALSE(S->bSectionEnabled);
    Draw();
    Click(*Header(*S));
    EXPECT_EQ(Take(), (Texts{"expanded"}));
    EXPECT_TRUE(S->GetContentPanel()->bVisible);
    EXPECT_FALSE(S->GetContentPanel()->bActive);
}

TEST_F(section, SetterTable)
{
    struct Case
    {
        bool bExpandedSetter;
        bool Value;
        bool bEmit;
        Texts Want;
        bool bContentVisible, bContentActive;
    };
    const Case Cases[] = {
        {true, true, true, {}, true, true}, // the value it holds: nothing
        {false, true, true, {}, true, true},
        {false, false, true, {"disabled"}, true, false}, // inactive, still shown
        {false, false, true, {}, true, false},
        {true, false, false, {}, false, false},
        {true, true, true, {"expanded"}, true, false},
        {false, true, false, {}, true, true},
        {true, false, true, {"collapsed"}, false, false},
    };
    GLPropertySection* S = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.bExpandedSetter ? "expanded " : "enabled ") << C.Value << C.bEmit);
        C.bExpandedSetter ? S->SetExpanded(C.Value, C.bEmit) : S->SetSectionEnabled(C.Value, C.bEmit);
        EXPECT_EQ(Take(), C.Want);
        EXPECT_EQ(S->GetContentPanel()->bVisible, C.bContentVisible);
        EXPECT_EQ(S->GetContentPanel()->bActive, C.bContentActive);
        EXPECT_EQ(Toggle(*S)->bChecked, S->bSectionEnabled);
        EXPECT_EQ(Toggle(*S)->sText, S->bSectionEnabled ? "Live" : "Mute");
        EXPECT_EQ(Header(*S)->sText, std::string(S->bExpanded ? "v " : "> ") + "Section");
    }
    EXPECT_EQ(ToggleSignals, 0); // the setters never made the toggle speak
}

TEST_F(section, HiddenToggleWidensTheHeader)
{
    GLPropertySection* S = Make();
    S->bShowEnableToggle = false;
    EXPECT_EQ(Header(*S)->SX2, 0.72);
    Draw();
    EXPECT_FALSE(Toggle(*S)->bVisible);
    EXPECT_FALSE(Toggle(*S)->bActive);
    EXPECT_EQ(Header(*S)->SX2, 0.97);
    S->bShowEnableToggle = true;
    Draw();
    EXPECT_TRUE(Toggle(*S)->bVisible);
    EXPECT_EQ(Header(*S)->SX2, 0.72);
}

TEST_F(section, SavedStateTable)
{
    struct Case
    {
        const char* State;
        bool bExpanded, bEnabled;
    };
    const Case Cases[] = {
        {R"({"expanded": false, "section_enabled": false})", false, false},
        {R"({"expanded": "yes", "section_enabled": 1})", false, false}, // other types change nothing
        {R"({"expanded": true})", true, false},
        {R"({"section_enabled": true, "expanded": null})", true, true},
        {R"([false, false])", true, true},
        {R"("expanded")", true, true},
        {R"({"expanded": false, "section_enabled": 0.0})", false, true},
    };
    GLPropertySection* S = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.State);
        S->ApplyExtraState(json::parse(C.State));
        EXPECT_EQ(S->bExpanded, C.bExpanded);
        EXPECT_EQ(S->bSectionEnabled, C.bEnabled);
        EXPECT_EQ(Toggle(*S)->bChecked, C.bEnabled);
        EXPECT_EQ(Header(*S)->sText, std::string(C.bExpanded ? "v " : "> ") + "Section");
        EXPECT_EQ(S->GetContentPanel()->bVisible, C.bExpanded);
        EXPECT_EQ(S->GetContentPanel()->bActive, C.bExpanded && C.bEnabled);
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(ToggleSignals, 0);
    // What it saves: the two flags, never the geometry or visibility of the section.
    S->SetExpanded(false, false);
    json Saved;
    S->SerializeState(Saved, [](const GLChildWindow*) { return json(); });
    ASSERT_TRUE(Saved.is_object());
    EXPECT_EQ(S->GetStatePersistenceFlags(), 16u);
    for (const char* Key : {"sx1", "sy1", "sx2", "sy2", "visible", "active", "debug_overlay"})
        EXPECT_FALSE(Saved.contains(Key)) << Key;
    json Extra;
    S->SerializeExtraState(Extra);
    EXPECT_EQ(Extra, json::parse(R"({"expanded": false, "section_enabled": true})"));
    // Round trip through the versioned protocol.
    S->SetExpanded(true, false);
    S->ApplyState(Saved, [](GLChildWindow*, const json&) {});
    EXPECT_FALSE(S->bExpanded);
    EXPECT_TRUE(Take().empty());
}

// Through the versioned protocol the children's own saved states come after the section's
// flags; whatever they say, the content panel and the toggle end as the flags rule, at once
// and in what is drawn (the content panel's fill only while expanded).
TEST_F(section, RestoredChildStatesFollowTheFlags)
{
    struct Case
    {
        const char* State;
        bool bExpanded, bEnabled;
    };
    const Case Cases[] = {
        // A saved state that hides an expanded section's content panel.
        {R"({"state_version":2,"expanded_sections":{"0":true},"children":[{"key":0,"state":{"checked":"yes"}},)"
         R"({"key":2,"state":{"visible":false,"children":[]}}]})",
         true, true},
        {R"({"state_version":2,"expanded":false,"children":[{"key":2,"state":{"visible":true,"active":true}}]})", false,
         true},
        {R"({"state_version":2,"expanded":true,"section_enabled":false,)"
         R"("children":[{"key":2,"state":{"active":true}},{"key":1,"state":{"checked":true}}]})",
         true, false},
        {R"({"state_version":2,"section_enabled":true,)"
         R"("children":[{"key":1,"state":{"checked":false,"visible":false,"active":false}}]})",
         true, true},
        // Version 1 migrates; the children are applied all the same.
        {R"({"state_version":1,"expanded":false,"section_enabled":false,)"
         R"("children":[{"key":2,"state":{"visible":true}},{"key":1,"state":{"checked":true}}]})",
         false, false},
    };
    const GLChildWindow::StateApplier Apply = [&Apply](GLChildWindow* Child, const json& State) {
        Child->ApplyState(State, Apply);
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.State);
        GLPropertySection* S = Make();
        S->ApplyState(json::parse(C.State), Apply);
        GLPanel* Content = S->GetContentPanel();
        EXPECT_EQ(S->bExpanded, C.bExpanded);
        EXPECT_EQ(S->bSectionEnabled, C.bEnabled);
        EXPECT_EQ(Content->bVisible, C.bExpanded);
        EXPECT_EQ(Content->bActive, C.bExpanded && C.bEnabled);
        EXPECT_EQ(Toggle(*S)->bChecked, C.bEnabled);
        EXPECT_TRUE(Toggle(*S)->bVisible);
        EXPECT_EQ(Header(*S)->sText, std::string(C.bExpanded ? "v " : "> ") + "Section");
        Draw();
        EXPECT_EQ(CallsIn("drawRect", *Content->pBackgroundColor).size(), C.bExpanded ? 1u : 0u);
        EXPECT_EQ(Toggle(*S)->sText, C.bEnabled ? "Live" : "Mute");
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(ToggleSignals, 0);
    }
}

// A muted section's content is inactive, but an inactive panel still passes keys and text to
// its children: an editor that kept the focus goes on editing.
TEST_F(section, MutedContentStillPassesKeysToAFocusedEditor)
{
    GLPropertySection* S = Make();
    auto* In = S->GetContentPanel()->EmplaceChild<GLTextInput>(1, 700);
    In->SX1 = 0.05, In->SY1 = 0.05, In->SX2 = 0.95, In->SY2 = 0.3;
    In->SetText("ab", false);
    In->SetCursorToEnd();
    In->bHasFocus = true;
    S->SetSectionEnabled(false, true);
    Draw();
    ASSERT_FALSE(S->GetContentPanel()->bActive);
    EXPECT_TRUE(S->DispatchTextInput("c"));
    EXPECT_TRUE(S->DispatchGlobalKey(int(sdl_compat::SDLK_LEFT), false, false, false));
    EXPECT_TRUE(S->DispatchTextInput("X"));
    EXPECT_EQ(In->Text, "abXc");
    // Without the focus the muted editor takes nothing.
    In->bHasFocus = false;
    EXPECT_FALSE(S->DispatchTextInput("d"));
    EXPECT_EQ(In->Text, "abXc");
}

TEST_F(section, BeforeInitAndAfterDestroy)
{
    GLPropertySection Loose(5);
    Loose.SetExpanded(false, true);
    Loose.SetSectionEnabled(false, true);
    Loose.SetTitle("x");
    Loose.ApplyExtraState(json::parse(R"({"expanded": true})"));
    EXPECT_TRUE(Loose.bExpanded);
    EXPECT_EQ(Loose.GetContentPanel(), nullptr);
    GLPropertySection* S = Make();
    S->Destroy();
    EXPECT_EQ(S->GetContentPanel(), nullptr);
    S->SetExpanded(false, false);
    S->SetSectionEnabled(false, false);
    EXPECT_FALSE(S->bExpanded);
    EXPECT_TRUE(Take().empty());
}

} // namespace
