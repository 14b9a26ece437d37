// The clip panel's project and widget state without drawing: the round trip with its exact
// keys, outside data read back (wrong types, ranges without numbers, clamped colours, swapped
// ranges, selections out of range, huge values), invalid UTF-8 written as U+FFFD, clearing,
// and the window lists of the shell's application object that the panel walks.
// Runs on the window tests' core (1000 x 500 screen, recording renderer, no GL).
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "video/glclipcontrolpanel.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"
#include "window_env.h"

namespace {

using json = nlohmann::json;
using Panel = GLClipControlPanel;

// Gives each test an initialised panel that stands alone, without a parent window. The base SetUp
// runs before Clip.Init and the base TearDown after Clip.Destroy, so the window core is there for
// the panel's whole initialised life.
class clip_panel_state : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // panel's widgets without checking them again.
        ASSERT_TRUE(Clip.Init());
    }
    void TearDown() override
    {
        Clip.Destroy();
        WindowTest::TearDown();
    }

    // Starts from an empty object, so the result holds just the keys the panel writes and can be
    // compared as a whole.
    static json Saved(const Panel& From)
    {
        json Out = json::object();
        From.SerializeProjectState(Out);
        return Out;
    }

    Panel Clip{3};
};

} // namespace

TEST_F(clip_panel_state, RoundTripWritesTheExactKeys)
{
    // The first clip leaves out label and colours to show what fills them: the label comes from
    // the path's last part, a.mp4. The second gives whole-number times, which are saved as 10.0
    // and 70.0.
    Clip.ApplyProjectState(json::parse(R"({
        "next_clip_ordinal": 4,
        "selected_row": 1,
        "clips": [
            {"name": "Intro", "source_path": "/videos/a.mp4", "start_sec": 1.5, "end_sec": 4.25},
            {"name": "Cut", "source_path": "/videos/b.mkv", "source_label": "B roll", "color_name": "Cyan",
             "color_r": 0.28, "color_g": 0.84, "color_b": 0.98, "color_a": 0.5, "start_sec": 10, "end_sec": 70}
        ]})"));
    // Typing alone renames nothing. The selected clip is still saved as "Cut" while the typed text
    // goes into pending_name.
    Clip.pNameInput->SetText("typed but unsaved", false);
    json Out = json::object();
    // A key the panel does not know must survive, since saving adds to the caller's object instead
    // of replacing it.
    Out["kept"] = "other keys stay";
    Clip.SerializeProjectState(Out);
    // Sorted keys; the single-precision colours widened as they are.
    EXPECT_EQ(Out.dump(),
              R"({"clips":[{"color_a":1.0,"color_b":0.2199999988079071,"color_g":0.5600000023841858,)"
              R"("color_name":"Custom","color_r":0.9800000190734863,"end_sec":4.25,"name":"Intro",)"
              R"("source_label":"a.mp4","source_path":"/videos/a.mp4","start_sec":1.5},)"
              R"({"color_a":0.5,"color_b":0.9800000190734863,"color_g":0.8399999737739563,"color_name":"Cyan",)"
              R"("color_r":0.2800000011920929,"end_sec":70.0,"name":"Cut","source_label":"B roll",)"
              R"("source_path":"/videos/b.mkv","start_sec":10.0}],"kept":"other keys stay",)"
              R"("next_clip_ordinal":4,"pending_name":"typed but unsaved","selected_row":1})");

    // The second panel reads the dumped text, not the live object, so the values also pass through
    // number formatting and parsing.
    Panel Again(4);
    ASSERT_TRUE(Again.Init());
    Again.ApplyProjectState(json::parse(Out.dump()));
    // Saved starts from an empty object, so the foreign key has to go before the two states can be
    // equal.
    Out.erase("kept");
    json Back = Saved(Again);
    // The restored selection decides the input, not the saved pending name.
    EXPECT_EQ(Again.pNameInput->Text, "Cut");
    // The input now holds "Cut", the one expected difference. With it evened out, everything else
    // must match exactly.
    Back["pending_name"] = "typed but unsaved";
    EXPECT_EQ(Back, Out);
    // The row is derived from the clip: 10 s gives 00:10, 70 s gives 01:10, and the length 70 - 10
    // = 60 s gives 01:00.
    EXPECT_EQ(Again.pTableModel->Rows[1], (std::vector<std::string>{"Cut", "00:10", "01:10", "01:00", "Cyan", "B roll"}));

    // The widget state holds the same four keys beside the panel's own and restores them.
    json Widget = json::object();
    // The callback returns null and the one passed to ApplyState does nothing, so whatever comes
    // back must come from the panel's own keys.
    Clip.SerializeState(Widget, [](const GLChildWindow*) { return json(); });
    EXPECT_EQ(Widget["type"], "clip_control_panel");
    for (const char* Key : {"next_clip_ordinal", "pending_name", "selected_row", "clips"})
        EXPECT_EQ(Widget[Key], Out[Key]) << Key;
    Panel FromWidget(5);
    ASSERT_TRUE(FromWidget.Init());
    FromWidget.ApplyState(Widget, [](GLChildWindow*, const json&) {});
    EXPECT_EQ(Saved(FromWidget)["clips"], Out["clips"]);
    EXPECT_EQ(FromWidget.NextClipOrdinal, 4);
    EXPECT_EQ(FromWidget.pTable->SelectedRow, 1);
    // TearDown destroys just the fixture's Clip. Panels a test initialises itself are destroyed by
    // that test, while the window core is still up.
    FromWidget.Destroy();
    Again.Destroy();
}

TEST_F(clip_panel_state, OutsideDataIsReadDefensively)
{
    // The defaults describe a panel without clips or selection, so a case such as {{}, 1} also
    // expects row -1.
    struct Want
    {
        std::vector<std::string> Names;
        int Ordinal = 1;
        int Selected = -1;
    };
    // Each key is judged by itself: a bad clips value still lets the ordinal 3 through. A missing,
    // non-text or empty name takes the next number, so ordinal 5 with three such clips gives Clip
    // 5 to Clip 7 and leaves 8. A row must be an integer below the clip count, hence 0.0 is
    // refused although row 0 exists.
    const struct
    {
        const char* What;
        const char* Json;
        Want Result;
    } Cases[] = {
        {"not an object", R"([{"start_sec": 1, "end_sec": 2}])", {{}, 1, -1}},
        {"clips not an array", R"({"clips": {"start_sec": 1, "end_sec": 2}, "next_clip_ordinal": 3})", {{}, 3, -1}},
        {"ordinal 0", R"({"next_clip_ordinal": 0})", {{}, 1}},
        {"ordinal -3", R"({"next_clip_ordinal": -3})", {{}, 1}},
        {"ordinal 2.5", R"({"next_clip_ordinal": 2.5})", {{}, 1}},
        {"ordinal as text", R"({"next_clip_ordinal": "7"})", {{}, 1}},
        {"entries without a numeric range dropped",
         R"({"clips": [5, "x", {"end_sec": 2}, {"start_sec": "1", "end_sec": 2}, {"start_sec": 1, "end_sec": null},
                       {"name": "Kept", "start_sec": 1, "end_sec": 2}]})",
         {{"Kept"}, 1}},
        {"unnamed clips count on from the stored ordinal",
         R"({"next_clip_ordinal": 5, "clips": [{"start_sec": 0, "end_sec": 1}, {"name": 7, "start_sec": 0,
            "end_sec": 1}, {"name": "", "start_sec": 0, "end_sec": 1}], "selected_row": 2})",
         {{"Clip 5", "Clip 6", "Clip 7"}, 8, 2}},
        {"selected row past the end", R"({"clips": [{"start_sec": 0, "end_sec": 1}], "selected_row": 1})",
         {{"Clip 1"}, 2, -1}},
        {"selected row negative", R"({"clips": [{"start_sec": 0, "end_sec": 1}], "selected_row": -1})",
         {{"Clip 1"}, 2, -1}},
        {"selected row not an integer", R"({"clips": [{"start_sec": 0, "end_sec": 1}], "selected_row": 0.0})",
         {{"Clip 1"}, 2, -1}},
        {"selected row huge", R"({"clips": [{"start_sec": 0, "end_sec": 1}], "selected_row": 18446744073709551615})",
         {{"Clip 1"}, 2, -1}},
    };
    for (const auto& C : Cases) {
        // Something selected before, so that a refused selection shows as none.
        Clip.ApplyProjectState(json::parse(R"({"clips": [{"name": "Old", "start_sec": 0, "end_sec": 1}], "selected_row": 0})"));
        // Applying replaces the earlier state even when the data is unusable: "Old" must be gone
        // in every case, including the one whose top level is an array.
        Clip.ApplyProjectState(json::parse(C.Json));
        std::vector<std::string> Names;
        for (const Panel::SavedClip& S : Clip.Clips)
            Names.push_back(S.Name);
        EXPECT_EQ(Names, C.Result.Names) << C.What;
        EXPECT_EQ(Clip.NextClipOrdinal, C.Result.Ordinal) << C.What;
        // Selected row, active row and name input move together. Checking all three catches a
        // refused selection that leaves one of them on the old clip.
        EXPECT_EQ(Clip.pTable->SelectedRow, C.Result.Selected) << C.What;
        EXPECT_EQ(Clip.pTable->ActiveRow, C.Result.Selected) << C.What;
        EXPECT_EQ(Clip.pTableModel->Rows.size(), Names.size()) << C.What;
        EXPECT_EQ(Clip.pNameInput->Text, C.Result.Selected >= 0 ? Names[size_t(C.Result.Selected)] : "") << C.What;
    }

    // One entry with only a reversed range: the defaults fill the rest.
    Clip.ApplyProjectState(json::parse(R"({"clips": [{"start_sec": 5, "end_sec": 2}]})"));
    // Stops here if the entry was dropped, because the reference below needs an element. That
    // reference is used up before the next ApplyProjectState replaces the list.
    ASSERT_EQ(Clip.Clips.size(), 1u);
    const Panel::SavedClip& Only = Clip.Clips[0];
    EXPECT_EQ(Only.Name, "Clip 1");
    EXPECT_DOUBLE_EQ(Only.StartSec, 2.0);
    EXPECT_DOUBLE_EQ(Only.EndSec, 5.0);
    EXPECT_FLOAT_EQ(Only.ColorR, 0.98f);
    EXPECT_FLOAT_EQ(Only.ColorG, 0.56f);
    EXPECT_FLOAT_EQ(Only.ColorB, 0.22f);
    EXPECT_FLOAT_EQ(Only.ColorA, 1.0f);
    EXPECT_EQ(Only.ColorName, "Custom");
    EXPECT_EQ(Only.SourceLabel, "Unknown Source");
    EXPECT_EQ(Clip.NextClipOrdinal, 2);
    EXPECT_EQ(Clip.pTable->SelectedRow, -1);

    // Colours are clamped; wrong types keep the default.
    Clip.ApplyProjectState(json::parse(
        R"({"clips": [{"start_sec": 0, "end_sec": 1, "color_r": 1.7, "color_g": -0.2, "color_b": "blue", "color_a": 1e300}]})"));
    // 1.7 becomes 1, -0.2 becomes 0, and the text "blue" leaves the default 0.22. 1e300 does not
    // fit a float, so it has to be clamped while still a double.
    ASSERT_EQ(Clip.Clips.size(), 1u);
    EXPECT_FLOAT_EQ(Clip.Clips[0].ColorR, 1.0f);
    EXPECT_FLOAT_EQ(Clip.Clips[0].ColorG, 0.0f);
    EXPECT_FLOAT_EQ(Clip.Clips[0].ColorB, 0.22f);
    EXPECT_FLOAT_EQ(Clip.Clips[0].ColorA, 1.0f);
}

TEST_F(clip_panel_state, HugeValuesAreClampedBeforeTheyAreConverted)
{
    // The ceiling is INT_MAX - 1 = 2147483646, which leaves room to add one without signed
    // overflow. 4294967297 is 2^32 + 1, so cutting it to 32 bits first would give 1.
    const struct
    {
        const char* Ordinal;
        int Want;
    } Ordinals[] = {
        {"2147483647", INT_MAX - 1},
        {"2147483646", INT_MAX - 1},
        {"4294967297", INT_MAX - 1}, // not wrapped to 1
        {"18446744073709551615", INT_MAX - 1},
        {"-9223372036854775808", 1},
        {"1e300", 1}, // a floating-point number counts as absent
    };
    for (const auto& O : Ordinals) {
        // The number is pasted in as text so that the parser picks its type: signed, unsigned or
        // floating point.
        Clip.ApplyProjectState(json::parse(std::string(R"({"clips": [{"start_sec": 0, "end_sec": 1}], "next_clip_ordinal": )") +
                                           O.Ordinal + "}"));
        ASSERT_EQ(Clip.Clips.size(), 1u) << O.Ordinal;
        // At the ceiling the clip is named "Clip 2147483646" and the counter stays put. From 1 it
        // takes "Clip 1" and the counter moves to 2.
        EXPECT_EQ(Clip.Clips[0].Name, "Clip " + std::to_string(O.Want == 1 ? 1 : INT_MAX - 1)) << O.Ordinal;
        // Counting on stays below INT_MAX.
        EXPECT_EQ(Clip.NextClipOrdinal, O.Want == 1 ? 2 : INT_MAX - 1) << O.Ordinal;
        EXPECT_EQ(Saved(Clip)["next_clip_ordinal"], Clip.NextClipOrdinal);
    }

    // Times far beyond any media still make labels, rows and a saved state.
    Clip.ApplyProjectState(json::parse(R"({"clips": [{"start_sec": -1e300, "end_sec": 1e300}]})"));
    ASSERT_EQ(Clip.Clips.size(), 1u);
    // A negative time shows as zero and a huge one as the label of 1e15 s. That is 277777777777
    // hours with 2800 s left over, or 46:40.
    EXPECT_EQ(Clip.pTableModel->Rows[0][1], "00:00");
    EXPECT_EQ(Clip.pTableModel->Rows[0][2], Panel::FormatTimeLabel(1e15));
    EXPECT_EQ(Panel::FormatTimeLabel(1e300), "277777777777:46:40");
    EXPECT_NO_THROW((void)Saved(Clip).dump());

    // A host's own JSON may hold infinities, which no file can: no range either.
    const double Inf = std::numeric_limits<double>::infinity();
    // nlohmann reads a brace list of pairs that start with a string as an object, so the array
    // holds three clips. One infinite end is enough to drop a clip.
    json Host = {{"clips", json::array({{{"start_sec", 0.0}, {"end_sec", Inf}}, {{"start_sec", -Inf}, {"end_sec", 1.0}},
                                        {{"name", "Finite"}, {"start_sec", 0.0}, {"end_sec", 1.0}}})}};
    Clip.ApplyProjectState(Host);
    ASSERT_EQ(Clip.Clips.size(), 1u);
    EXPECT_EQ(Clip.Clips[0].Name, "Finite");
}

TEST_F(clip_panel_state, InvalidUtf8IsWrittenAsReplacementCharacters)
{
    Clip.ApplyProjectState(json::parse(R"({"clips": [{"start_sec": 0, "end_sec": 1}]})"));
    // The bytes are set on the clip directly because json::parse rejects ill-formed UTF-8, so they
    // could not arrive through parsed text.
    Panel::SavedClip& S = Clip.Clips[0];
    S.Name = "bad \xff name";
    // 0xC3 opens a two-byte sequence, but a dot follows. The lone byte is replaced and the dot
    // kept.
    S.SourcePath = "/v/\xc3.mp4";
    // The first two bytes of a three-byte sequence, cut off by the end of the string. Each byte
    // gets its own U+FFFD, so two are expected.
    S.SourceLabel = "\xe2\x82";
    S.ColorName = "ok \xc3\xa9";
    Clip.pNameInput->Text = "\x80";
    json Out = json::object();
    ASSERT_NO_THROW(Clip.SerializeProjectState(Out));
    std::string Text;
    // The strict handler throws on invalid UTF-8, so a clean dump shows that the strings were
    // repaired while saving, not while printing.
    ASSERT_NO_THROW(Text = Out.dump(-1, ' ', false, json::error_handler_t::strict));
    const json& C = Out["clips"][0];
    EXPECT_EQ(C["name"], "bad \xEF\xBF\xBD name");
    EXPECT_EQ(C["source_path"], "/v/\xEF\xBF\xBD.mp4");
    EXPECT_EQ(C["source_label"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(C["color_name"], "ok \xc3\xa9");
    EXPECT_EQ(Out["pending_name"], "\xEF\xBF\xBD");
    // A non-object target becomes an object rather than throwing.
    json NotObject = json::array();
    ASSERT_NO_THROW(Clip.SerializeProjectState(NotObject));
    EXPECT_TRUE(NotObject.is_object());
}

TEST_F(clip_panel_state, ClearEmptiesTheListButKeepsTheStatus)
{
    Clip.ApplyProjectState(json::parse(
        R"({"next_clip_ordinal": 9, "clips": [{"name": "A", "start_sec": 0, "end_sec": 1}], "selected_row": 0})"));
    ASSERT_EQ(Clip.pNameInput->Text, "A");
    // A name of nothing but spaces is refused, which leaves a message that differs from the one
    // Init sets. Its survival can then be told apart from a reset.
    Clip.pNameInput->SetText("   ", false);
    Clip.RenameSelectedClip();
    ASSERT_EQ(Clip.GetStatusText(), "Clip name cannot be empty.");

    Clip.ClearProjectState();
    EXPECT_TRUE(Clip.Clips.empty());
    EXPECT_TRUE(Clip.pTableModel->Rows.empty());
    // Clearing removes the rows but keeps the column headers, so the table stays usable without
    // another Init.
    EXPECT_EQ(Clip.pTableModel->Headers, (std::vector<std::string>{"Name", "In", "Out", "Len", "Color", "Source"}));
    EXPECT_EQ(Clip.pNameInput->Text, "");
    EXPECT_EQ(Clip.pTable->SelectedRow, -1);
    EXPECT_EQ(Clip.pTable->ActiveRow, -1);
    EXPECT_EQ(Clip.NextClipOrdinal, 1);
    EXPECT_EQ(Clip.GetStatusText(), "Clip name cannot be empty.");
    // Comparing the whole object also shows that no key is left out when the panel is empty.
    EXPECT_EQ(Saved(Clip), json::parse(R"({"clips": [], "next_clip_ordinal": 1, "pending_name": "", "selected_row": -1})"));
}

TEST_F(clip_panel_state, TheShellListsItsWindowsFrontToBackAndById)
{
    // The ids are created out of order so that the two lists differ: newest first gives 9, 2, 5,
    // while by id gives 2, 5, 9.
    for (std::uint64_t Id : {5u, 2u, 9u})
        App.EmplaceWindow<GLWindow>(Id);
    EXPECT_EQ(App.GetWindowIdsFrontToBack(), (std::vector<std::uint64_t>{9, 2, 5}));
    EXPECT_EQ(App.GetWindowIds(), (std::vector<std::uint64_t>{2, 5, 9}));
    // Raising moves 5 to the front and leaves 9 before 2. The list by id does not depend on
    // stacking.
    App.RaiseWindow(5);
    EXPECT_EQ(App.GetWindowIdsFrontToBack(), (std::vector<std::uint64_t>{5, 9, 2}));
    EXPECT_EQ(App.GetWindowIds(), (std::vector<std::uint64_t>{2, 5, 9}));
    App.DestroyWindow(9);
    EXPECT_EQ(App.GetWindowIdsFrontToBack(), (std::vector<std::uint64_t>{5, 2}));
    EXPECT_EQ(App.GetWindowIds(), (std::vector<std::uint64_t>{2, 5}));
    App.DestroyAllWindows();
    EXPECT_TRUE(App.GetWindowIdsFrontToBack().empty());
    EXPECT_TRUE(App.GetWindowIds().empty());
}
