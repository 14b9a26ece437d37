// The widget state protocol: what is written, the fallback rule of the common keys, the saved
// version and its two log lines, and the clamping of huge saved versions.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "widget_env.h"

namespace {

using json = nlohmann::json;
using widget_test::WidgetTest;

// A widget of version 2 with one key of its own that also upgrades states of version 1.
class NotesWidget : public GLChildWindow
{
public:
    using GLChildWindow::GLChildWindow;
    // Each kind of widget names itself here. The string ends up under the "type" key and inside
    // the log lines that the version test compares.
    const char* GetStateType() const override { return "notes"; }
    int GetStateVersion() const override { return 2; }
    void SerializeExtraState(json& j) const override { j["note"] = Note; }
    // Counts its calls, so a test can tell that the hook was not reached at all from a call that
    // found nothing to read. A missing or non-string note leaves Note as it was.
    void ApplyExtraState(const json& j) override
    {
        ++Applied;
        if (j.contains("note") && j["note"].is_string())
            Note = j["note"].get<std::string>();
    }
    // Rewrites only the JSON, since the method is const; ApplyExtraState then reads the result. A
    // version 1 state with text "old" gets note "v1:old", which replaces a note already present.
    // Other versions go to the base, which accepts 1 alone and so refuses them.
    bool MigrateExtraState(json& j, int SavedVersion) const override
    {
        if (SavedVersion != 1)
            return GLChildWindow::MigrateExtraState(j, SavedVersion);
        j["note"] = "v1:" + j.value("text", std::string());
        j["state_version"] = 2;
        return true;
    }
    // Returned by GetStatePersistenceFlags, so a test can narrow what one widget saves or applies
    // without another subclass.
    unsigned Flags = PersistDefault;
    unsigned GetStatePersistenceFlags() const override { return Flags; }
    std::string Note = "initial";
    int Applied = 0;
};

using state = WidgetTest;

// Default-constructed callbacks: the tests pass these so that the state comes from the widget and
// its virtual hooks alone.
const GLChildWindow::StateSerializer kNoSerializer;
const GLChildWindow::StateApplier kNoApplier;

TEST_F(state, SerializeWritesTheCommonKeysAndKeepsOthers)
{
    NotesWidget Widget(9);
    Widget.SX1 = 0.25, Widget.SY2 = 0.5, Widget.bActive = false, Widget.bDebugOverlay = true;
    // The target starts with a foreign key, which must survive, and with a string under "visible",
    // which must be replaced by the boolean.
    json j = {{"kept", 3}, {"visible", "overwritten"}};
    Widget.SerializeState(j, kNoSerializer);
    const json Want = {{"kept", 3},           {"id", 9},      {"type", "notes"},   {"state_version", 2},
                       {"sx1", 0.25},         {"sy1", 0.0},   {"sx2", 1.0},        {"sy2", 0.5},
                       {"active", false},     {"visible", true}, {"debug_overlay", true}, {"note", "initial"}};
    // Comparing whole objects also catches a surplus key, which checks of single keys would miss.
    EXPECT_EQ(j, Want);
    // JSON equality treats a signed 9 and an unsigned 9 as equal, so the stored number type needs
    // a check of its own.
    EXPECT_TRUE(j["id"].is_number_unsigned());

    NotesWidget Partial(4);
    // With one flag set, id, type and version are still written, while geometry, activity, the
    // overlay flag and the note drop out.
    Partial.Flags = GLChildWindow::PersistVisibility;
    json k;
    Partial.SerializeState(k, kNoSerializer);
    EXPECT_EQ(k, (json{{"id", 4}, {"type", "notes"}, {"state_version", 2}, {"visible", true}}));

    Partial.Flags = GLChildWindow::PersistNone;
    EXPECT_FALSE(Partial.ShouldSerializeState());
    // k still holds the four keys of the step before, so the null shows that the target is reset
    // and not just left alone.
    Partial.SerializeState(k, kNoSerializer);
    EXPECT_TRUE(k.is_null());
}

TEST_F(state, CommonKeysFallBackToTheCurrentValue)
{
    struct Case
    {
        // SX1 and bVisible below are the values expected after applying State to a widget that
        // starts at 0.5 and hidden.
        const char* Name;
        json State;
        double SX1;
        bool bVisible;
    };
    const Case Cases[] = {
        {"visible as the number 1", {{"visible", 1}}, 0.5, false},
        {"sx1 as true", {{"sx1", true}}, 0.5, false},
        {"sx1 as the integer 0", {{"sx1", 0}}, 0.0, false},
        {"sx1 as an unsigned number", {{"sx1", 1u}}, 1.0, false},
        {"nulls", {{"sx1", nullptr}, {"visible", nullptr}}, 0.5, false},
        {"strings", {{"sx1", "0.1"}, {"visible", "true"}}, 0.5, false},
        {"a boolean visible", {{"visible", true}, {"sx1", -3.5}}, -3.5, true},
        {"a state that is an array", json::array({1, 2}), 0.5, false},
        {"a state that is a number", json(4), 0.5, false},
        {"null state", json(), 0.5, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLChildWindow Widget(1);
        // Both start values differ from a new widget's 0.0 and visible, so falling back to the
        // default instead of the current value would fail.
        Widget.SX1 = 0.5;
        Widget.bVisible = false;
        Widget.ApplyState(C.State, kNoApplier);
        EXPECT_EQ(Widget.SX1, C.SX1);
        EXPECT_EQ(Widget.bVisible, C.bVisible);
        EXPECT_EQ(Widget.SY1, 0.0);
        EXPECT_TRUE(Widget.bActive);
    }
}

TEST_F(state, FlagsChooseWhatIsApplied)
{
    NotesWidget Widget(1);
    // Of the five keys passed below only "active" may land. The extra hook stays uncalled even
    // though the version matches.
    Widget.Flags = GLChildWindow::PersistActivity;
    Widget.ApplyState({{"sx1", 0.3}, {"active", false}, {"visible", false}, {"note", "x"}, {"state_version", 2}},
                      kNoApplier);
    EXPECT_EQ(Widget.SX1, 0.0);
    EXPECT_FALSE(Widget.bActive);
    EXPECT_TRUE(Widget.bVisible);
    EXPECT_EQ(Widget.Applied, 0);
}

TEST_F(state, SavedVersionDecidesBetweenApplyMigrateAndSkip)
{
    const std::string Migrated = "(II) GLChildWindow::ApplyState() migrated widget state type='notes' id=5 from v1 to v2";
    // Saved is the number after clamping, as the log prints it, not the raw value in the state.
    const auto Skipped = [](int Saved) {
        return "(WW) GLChildWindow::ApplyState() skipped incompatible widget state type='notes' id=5 saved_v=" +
               std::to_string(Saved) + " current_v=2";
    };
    struct Case
    {
        const char* Name;
        json Version; // discarded when null
        // Tells a missing key from one that is present and holds null; both have a null Version.
        bool bHasKey;
        // The note shows the path taken: "v1:old" was migrated, "new" was applied directly,
        // "initial" was skipped.
        std::string Note;
        std::string Line; // empty: no line
    };
    // The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit an int, so
    // negating that literal would give a wider type.
    const Case Cases[] = {
        {"missing reads as 1", nullptr, false, "v1:old", Migrated},
        {"null reads as 1", nullptr, true, "v1:old", Migrated},
        {"a string reads as 1", "2", true, "v1:old", Migrated},
        {"an object reads as 1", json::object(), true, "v1:old", Migrated},
        {"true reads as 1", true, true, "v1:old", Migrated},
        {"2.9 truncates to 2", 2.9, true, "new", ""},
        {"the current version", 2, true, "new", ""},
        {"3 is refused", 3, true, "initial", Skipped(3)},
        {"false reads as 0", false, true, "initial", Skipped(0)},
        {"1e300 clamps to the int maximum", 1e300, true, "initial", Skipped(2147483647)},
        {"-1e300 clamps to the int minimum", -1e300, true, "initial", Skipped(-2147483647 - 1)},
        {"a huge unsigned clamps", std::numeric_limits<std::uint64_t>::max(), true, "initial", Skipped(2147483647)},
        {"a huge negative clamps", std::numeric_limits<std::int64_t>::min(), true, "initial", Skipped(-2147483647 - 1)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Moves the start mark forward, so LogLines returns this row's lines and not those of
        // earlier rows.
        LogStart = Log::Get().LatestSequence();
        NotesWidget Widget(5);
        json j = {{"sx1", 0.125}, {"visible", false}, {"note", "new"}, {"text", "old"}};
        if (C.bHasKey)
            j["state_version"] = C.Version;
        Widget.ApplyState(j, kNoApplier);
        EXPECT_EQ(Widget.SX1, 0.125) << "common keys apply whatever the version";
        EXPECT_FALSE(Widget.bVisible);
        EXPECT_EQ(Widget.Note, C.Note);
        const auto Lines = LogLines();
        if (C.Line.empty()) {
            EXPECT_TRUE(Lines.empty());
        } else {
            ASSERT_EQ(Lines.size(), 1u);
            EXPECT_EQ(Lines[0], C.Line);
        }
    }
}

TEST_F(state, NanVersionReadsAsOne)
{
    // JSON text cannot hold NaN, but a state built in memory can.
    NotesWidget Widget(5);
    // NaN compares false with every bound, so clamping by comparison would not catch it, and
    // converting it to an integer is undefined. It must therefore count as no number and take the
    // migration path.
    Widget.ApplyState({{"state_version", std::nan("")}, {"text", "t"}}, kNoApplier);
    EXPECT_EQ(Widget.Note, "v1:t");
}

TEST_F(state, PlainWidgetAndNoCoreObject)
{
    // The base refuses every other version and logs nothing without the core object.
    p = nullptr;
    GLChildWindow Widget(1);
    Widget.ApplyState({{"state_version", 7}, {"sx2", 0.5}}, kNoApplier);
    EXPECT_EQ(Widget.SX2, 0.5);
    EXPECT_TRUE(LogLines().empty());
    json j = {{"a", 1}};
    // A refusal must leave the state as it was; accepting version 1 below stamps state_version
    // into it.
    EXPECT_FALSE(Widget.MigrateExtraState(j, 7));
    EXPECT_EQ(j, (json{{"a", 1}}));
    EXPECT_TRUE(Widget.MigrateExtraState(j, 1));
    EXPECT_EQ(j, (json{{"a", 1}, {"state_version", 1}}));
}

TEST_F(state, ApplyStateIgnoresIdTypeAndTheVersionCheckHook)
{
    // Matching states to widgets is the caller's job, and CanApplyStateVersion is only
    // offered to subclasses.
    class Refusing : public NotesWidget
    {
    public:
        using NotesWidget::NotesWidget;
        bool CanApplyStateVersion(int) const override { return false; }
    };
    Refusing Widget(5);
    EXPECT_FALSE(Widget.CanApplyStateVersion(2));
    // The qualified call bypasses the override and shows that the inherited check would have
    // accepted version 2.
    EXPECT_TRUE(Widget.NotesWidget::CanApplyStateVersion(2));
    // Id and type both mismatch and the hook says no, yet version 2 equals the current one, so the
    // note is applied. The widget keeps its own id 5.
    Widget.ApplyState({{"id", 99}, {"type", "button"}, {"state_version", 2}, {"note", "taken"}}, kNoApplier);
    EXPECT_EQ(Widget.Note, "taken");
    EXPECT_EQ(Widget.ChildWindowID, 5u);
}

TEST_F(state, RoundTrip)
{
    NotesWidget From(3), To(3);
    From.SX1 = 0.1, From.SY1 = 0.2, From.SX2 = 0.7, From.SY2 = 0.9, From.bVisible = false, From.Note = "n";
    json j;
    From.SerializeState(j, kNoSerializer);
    // Going through text shows that doubles such as 0.1 survive printing and parsing unchanged.
    To.ApplyState(json::parse(j.dump()), kNoApplier);
    EXPECT_EQ(To.SX1, 0.1);
    EXPECT_EQ(To.SY2, 0.9);
    EXPECT_FALSE(To.bVisible);
    EXPECT_EQ(To.Note, "n");
}

} // namespace
