// The binding text form and keybindings.json: Init, Load, Save, export and import, and the
// files that must be refused whole or moved aside.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "input_fixture.h"
#include "locked_folder.h"

namespace input_test {
namespace {

using Input::Binding;
using Input::Device;
using Input::Manager;
using Input::ModifierKeys;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
using file = InputFixture;

// Runs the input manager against real files and compares what comes out with bindings, parsed JSON
// or raw bytes. The fixture has already called Input::Init on ConfigPath() before a test body
// starts, so that file exists and holds the defaults. M refers to the one process-wide manager, so
// a test that calls Input::Init with another path redirects the same object it then inspects
// through M. Loading tests write JSON, call Load, ImportFromFile or Init and read the profile
// back; saving tests go the other way and read the file. kDefaultFile is the byte-for-byte
// reference for what Init writes.
const std::string kDefaultFile = tarvik_test::SourcePath("tests/services/data/keybindings.default.json");

// Uses EXPECT rather than ASSERT, so one call reports a difference in all three parts. The binding
// lists compare as vectors, so slot order counts as well as content.
void ExpectSameProfile(const Input::BindingProfile& Got, const Input::BindingProfile& Want)
{
    EXPECT_EQ(Got.Schema, Want.Schema);
    EXPECT_EQ(Got.Name, Want.Name);
    EXPECT_EQ(Got.BindingsByAction, Want.BindingsByAction);
}

// An unknown id yields a null list and so false, without being dereferenced. The whole list must
// match, so one extra, missing or reordered slot is enough for false. It returns a bool instead of
// asserting so that callers can also count matches.
bool HasDefaults(const Manager& M, const std::string& Id)
{
    const auto* List = M.GetBindings(Id);
    return List && *List == M.GetDefaultBindings(Id);
}

// ---- Text form ----------------------------------------------------------------------------

TEST_F(file, BindingToString)
{
    struct Case
    {
        Binding Value;
        const char* Text;
    };
    // Modifiers are written in the fixed order Ctrl, Shift, Alt, Super. Mouse buttons are stored
    // from 0 but written from 1, so code 0 becomes Mouse1, while gamepad numbers are written as
    // stored. For the wheel only the sign matters: 5 gives WheelUp just as 1 would. A device
    // number outside the enum adds no name, which leaves the bare prefix "Alt+".
    const Case Cases[] = {
        {{Device::MouseButton, 0, {.Shift = true}}, "Shift+Mouse1"},
        {{Device::MouseWheel, -1, {.Ctrl = true, .Alt = true}}, "Ctrl+Alt+WheelDown"},
        {{Device::MouseWheel, 5, {}}, "WheelUp"},
        {{Device::GamepadAxis, 2, {}}, "GamepadAxis2"},
        {{Device::GamepadButton, 7, {.Super = true}}, "Super+GamepadButton7"},
        {{}, ""},
        {{Device::Keyboard, 0x61, {.Ctrl = true, .Shift = true, .Alt = true, .Super = true}}, "Ctrl+Shift+Alt+Super+A"},
        {{Device::Keyboard, 0x4000004B, {}}, "PageUp"},
        {{Device::Keyboard, 0x40000106, {}}, "MediaPlay"},
        {{Device::Keyboard, 0x400001FF, {}}, "Unknown"}, // a scancode without a name
        {{Device::Keyboard, -5, {}}, "Unknown"},
        {{static_cast<Device>(9), 3, {.Alt = true}}, "Alt+"},
    };
    for (const Case& Each : Cases)
        EXPECT_EQ(Manager::BindingToString(Each.Value), Each.Text);
}

TEST_F(file, BindingFromString)
{
    struct Case
    {
        const char* Text;
        bool Ok;
        Binding Want;
    };
    // Want is checked for failing rows too: "Ctrl" returns false yet leaves the Ctrl modifier with
    // code 0. Case and blanks around a part are ignored, empty parts are skipped, and of two keys
    // the last wins, so "A+B" gives 0x62. Mouse numbers lose 1 but never go below 0: "Mouse3"
    // gives 2, while "mouse0" and "mousex" both give 0.
    const Case Cases[] = {
        {" ctrl + SHIFT\t+ a ", true, {Device::Keyboard, 0x61, {.Ctrl = true, .Shift = true}}},
        {"Win+L", true, {Device::Keyboard, 0x6C, {.Super = true}}},
        {"control+gui+meta+ALT+F12", true, {Device::Keyboard, 0x40000045, {.Ctrl = true, .Alt = true, .Super = true}}},
        {"Mouse3", true, {Device::MouseButton, 2, {}}},
        {"mouse0", true, {Device::MouseButton, 0, {}}},
        {"mousex", true, {Device::MouseButton, 0, {}}},
        {"Shift+MOUSE 2", true, {Device::MouseButton, 1, {.Shift = true}}},
        {"Mouse", false, {}},               // looked up as a key name
        {"WheelDown", true, {Device::MouseWheel, -1, {}}},
        {"alt+wheelup", true, {Device::MouseWheel, 1, {.Alt = true}}},
        {"Ctrl", false, {Device::Keyboard, 0, {.Ctrl = true}}},
        {"GamepadButton3", false, {}},
        {"A+B", true, {Device::Keyboard, 0x62, {}}},
        {"+W", true, {Device::Keyboard, 0x77, {}}},
        {"W+", true, {Device::Keyboard, 0x77, {}}},
        {"Alt++", false, {Device::Keyboard, 0, {.Alt = true}}}, // the plus key cannot be read back
        {"", false, {}},
        {"Unknown", false, {}},
        {"MediaPlay", true, {Device::Keyboard, 0x40000106, {}}},
        {"AudioPlay", false, {}}, // SDL2's name, not SDL3's
        // The number after "Mouse" is clamped to 32 bits before 1 is subtracted.
        {"Mouse99999999999999999999", true, {Device::MouseButton, INT32_MAX - 1, {}}},
        {"Mouse2147483648", true, {Device::MouseButton, INT32_MAX - 1, {}}},
        {"Mouse-99999999999", true, {Device::MouseButton, 0, {}}},
    };
    for (const Case& Each : Cases) {
        // Starts from a binding that no row expects. A parser that returned false without
        // resetting its output would leave GamepadAxis 42 behind and fail the comparison below.
        Binding Got{Device::GamepadAxis, 42, {}};
        EXPECT_EQ(Manager::BindingFromString(Each.Text, Got), Each.Ok) << '"' << Each.Text << '"';
        EXPECT_EQ(Got, Each.Want) << '"' << Each.Text << "\" gave " << Manager::BindingToString(Got);
    }
}

TEST_F(file, DeviceNames)
{
    const std::pair<Device, const char*> Names[] = {{Device::Keyboard, "keyboard"},
                                                    {Device::MouseButton, "mouse_button"},
                                                    {Device::MouseWheel, "mouse_wheel"},
                                                    {Device::GamepadButton, "gamepad_button"},
                                                    {Device::GamepadAxis, "gamepad_axis"}};
    for (const auto& [Value, Name] : Names) {
        EXPECT_EQ(Manager::DeviceToString(Value), Name);
        // The starting value must differ from the expected one, or a lookup that wrote nothing
        // would pass. GamepadAxis serves for every device but itself, which starts from Keyboard.
        Device Got = Device::GamepadAxis == Value ? Device::Keyboard : Device::GamepadAxis;
        EXPECT_TRUE(Manager::DeviceFromString(Name, Got));
        EXPECT_EQ(Got, Value);
    }
    // A number outside the enum is written as keyboard, not as an empty name.
    EXPECT_EQ(Manager::DeviceToString(static_cast<Device>(17)), "keyboard");

    Device Got = Device::Keyboard;
    EXPECT_TRUE(Manager::DeviceFromString("Mouse_Wheel", Got));
    EXPECT_EQ(Got, Device::MouseWheel);
    Got = Device::GamepadAxis;
    // Device names match in any case but are not trimmed, unlike the parts of a binding's text, so
    // the leading blank makes this one fail.
    EXPECT_FALSE(Manager::DeviceFromString(" keyboard", Got));
    EXPECT_FALSE(Manager::DeviceFromString("joystick", Got));
    EXPECT_EQ(Got, Device::GamepadAxis); // untouched on failure
}

// ---- Init, Load, Save ---------------------------------------------------------------------

TEST_F(file, InitWithoutFileWritesTheDefaultFile)
{
    // The fixture has not made the state/input folders, so Init must create both before it can
    // write the file.
    const std::string Path = Dir / "state/input/keybindings.json";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Input::Init(Path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a missing file is no damage
    EXPECT_FALSE(std::filesystem::exists(Path + ".bad"));

    const std::string Written = ReadFile(Path);
    // Comparing raw text pins the layout and key order as well as the values; any change to how
    // profiles are written must be matched in the reference file.
    EXPECT_EQ(Written, ReadFile(kDefaultFile));
    const auto Root = nlohmann::json::parse(Written);
    EXPECT_EQ(Root["schema"], 1);
    EXPECT_EQ(Root["profile"], "Default");
    ASSERT_EQ(Root["actions"].size(), 78u);
    std::vector<std::string> Empty;
    for (const auto& [Id, Entries] : Root["actions"].items())
        if (Entries.empty())
            Empty.push_back(Id);
    // Actions without default bindings are still written, as empty arrays. The JSON object
    // iterates its keys in sorted order, so this list has to stay alphabetical.
    EXPECT_EQ(Empty, (std::vector<std::string>{"ToggleConsole", "ToggleKeybindEditor", "ToggleProfiler", "ToggleWireframe"}));
    for (const Input::Action& Each : M.GetActions())
        EXPECT_TRUE(HasDefaults(M, Each.ID)) << Each.ID;
}

TEST_F(file, EmptyArrayUnbindsOnlyThatAction)
{
    // An empty array differs from a missing key: it means "no bindings", while actions the file
    // does not name fall back to their defaults. The list for CameraForward is therefore present
    // but empty, not null.
    WriteFile(ConfigPath(), R"({"actions": {"CameraForward": []}})");
    ASSERT_TRUE(M.Load());
    ASSERT_NE(M.GetBindings("CameraForward"), nullptr);
    EXPECT_TRUE(M.GetBindings("CameraForward")->empty());
    int WithDefaults = 0;
    for (const Input::Action& Each : M.GetActions())
        WithDefaults += HasDefaults(M, Each.ID);
    // HasDefaults adds 0 or 1 per action, so 78 actions less the unbound one give 77. The file
    // names no profile either, which is why the name below is "Default".
    EXPECT_EQ(WithDefaults, 77);
    EXPECT_EQ(M.GetProfileName(), "Default");
}

TEST_F(file, UnknownIdsAreIgnoredAndDroppedOnSave)
{
    WriteFile(ConfigPath(), R"({"actions": {"NoSuchAction": ["W"], "Pause": ["P"]}, "profile": "Mine"})");
    ASSERT_TRUE(M.Load());
    EXPECT_EQ(M.GetBindings("NoSuchAction"), nullptr);
    EXPECT_EQ(*M.GetBindings("Pause"), std::vector<Binding>{KeyBinding(SDLK_P)});
    // EditProfile gives direct access to the map, so an unknown id can enter the profile after
    // loading. Save has to filter by the known actions itself and cannot rely on Load having done
    // so.
    M.EditProfile().BindingsByAction["AlsoUnknown"] = {KeyBinding(SDLK_Q)};
    ASSERT_TRUE(M.Save());
    const auto Root = nlohmann::json::parse(ReadFile(ConfigPath()));
    // The loaded file named a single known action, yet the saved one lists all 78, because saving
    // writes out the defaults too.
    EXPECT_EQ(Root["actions"].size(), 78u);
    EXPECT_FALSE(Root["actions"].contains("NoSuchAction"));
    EXPECT_FALSE(Root["actions"].contains("AlsoUnknown"));
    EXPECT_EQ(Root["profile"], "Mine");
}

TEST_F(file, EntriesAreReadOrSkippedOneByOne)
{
    // An entry without a device is a keyboard key. Code 0 is valid for a mouse button but names no
    // key and gives the wheel no direction, so two of the three zero codes here are skipped. The
    // unknown device, the lone "Ctrl", the number, the null and the nested array are skipped as
    // well, without rejecting the file.
    WriteFile(ConfigPath(), R"({"actions": {
        "Select": [{"device": "MOUSE_BUTTON", "code": 0, "shift": true},
                   {"code": 0},
                   {"device": "joystick", "code": 3},
                   "Ctrl+W", "Ctrl", 12, null, ["W"],
                   {"device": "mouse_wheel", "code": 0},
                   {"code": 120, "alt": true}],
        "Pause": "Space",
        "Attack": {"device": "keyboard", "code": 97}
    }})");
    ASSERT_TRUE(M.Load());
    // Survivors close up: ten entries leave three bindings in slots 0, 1 and 2, in file order and
    // with no gaps. Code 120 is the X key.
    const std::vector<Binding> Want = {{Device::MouseButton, 0, {.Shift = true}},
                                       KeyBinding(SDLK_W, {.Ctrl = true}),
                                       KeyBinding(SDLK_X, {.Alt = true})};
    EXPECT_EQ(*M.GetBindings("Select"), Want);
    // Values that are no array leave the action to its defaults.
    EXPECT_TRUE(HasDefaults(M, "Pause"));
    EXPECT_TRUE(HasDefaults(M, "Attack"));
}

TEST_F(file, ActionsThatIsNoObjectGivesAllDefaults)
{
    // Pause is changed first so that finding its defaults afterwards shows that Load replaced the
    // old profile instead of merging into it.
    M.SetBinding("Pause", 0, KeyBinding(SDLK_Q));
    WriteFile(ConfigPath(), R"({"actions": ["Pause"], "profile": "P"})");
    ASSERT_TRUE(M.Load());
    EXPECT_TRUE(HasDefaults(M, "Pause"));
    EXPECT_EQ(M.GetProfileName(), "P");
}

TEST_F(file, SchemaAndProfileAreStoredAsGiven)
{
    // Parsing stops after the closing brace. Schema 7 is kept in memory, but Save writes 1
    // whatever was loaded. An empty profile name is kept as given; only a missing one becomes
    // "Default".
    WriteFile(ConfigPath(), R"({"schema": 7, "profile": ""} trailing text is not read)");
    ASSERT_TRUE(M.Load());
    EXPECT_EQ(M.GetProfile().Schema, 7);
    EXPECT_EQ(M.GetProfileName(), "");
    ASSERT_TRUE(M.Save());
    const auto Root = nlohmann::json::parse(ReadFile(ConfigPath()));
    EXPECT_EQ(Root["schema"], 1);
    EXPECT_EQ(Root["profile"], "");
}

TEST_F(file, LoadAndSaveNotifyOnlyOnSuccess)
{
    CountNotifications();
    // Save notifies as Load does, although it changes no binding, so the count is 1 here and 2
    // after the Load.
    ASSERT_TRUE(M.Save());
    EXPECT_EQ(Notifications, 1);
    ASSERT_TRUE(M.Load());
    EXPECT_EQ(Notifications, 2);

    WriteFile(ConfigPath(), "{\"actions\": ");
    EXPECT_FALSE(M.Load());
    EXPECT_FALSE(M.ImportFromFile(Dir / "missing.json"));
    EXPECT_EQ(Notifications, 2);

    // A write that fails (the target is a folder) changes nothing and sends nothing.
    std::filesystem::create_directory(Dir / "folder");
    EXPECT_FALSE(M.ExportToFile(Dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(Dir / "folder"));
    EXPECT_EQ(Notifications, 2);
}

TEST_F(file, ImportChangesBindingsButNotTheFileOrItsPath)
{
    // Holds the defaults that SetUp wrote. It later shows that import and export left the file
    // alone and, by differing at the end, that Save really did write.
    const std::string Before = ReadFile(ConfigPath());
    const std::string Other = Dir / "export/other.json";
    WriteFile(Dir / "import.json", R"({"profile": "Imported", "actions": {"Pause": ["Ctrl+P"]}})");

    ASSERT_TRUE(M.ImportFromFile(Dir / "import.json"));
    EXPECT_EQ(M.GetProfileName(), "Imported");
    EXPECT_EQ(*M.GetBindings("Pause"), std::vector<Binding>{KeyBinding(SDLK_P, {.Ctrl = true})});
    EXPECT_EQ(ReadFile(ConfigPath()), Before);

    ASSERT_TRUE(M.ExportToFile(Other));
    EXPECT_EQ(ReadFile(ConfigPath()), Before);
    ASSERT_TRUE(M.Save()); // still the key-binding file, not the imported one
    // Save and ExportToFile produce identical text from the same profile. The export folder did
    // not exist before, so ExportToFile creates it.
    EXPECT_EQ(ReadFile(ConfigPath()), ReadFile(Other));
    EXPECT_NE(ReadFile(ConfigPath()), Before);
    EXPECT_EQ(ReadFile(Dir / "import.json"), R"({"profile": "Imported", "actions": {"Pause": ["Ctrl+P"]}})");
}

TEST_F(file, ExportWritesObjectsAndLeavesEmptySlotsOut)
{
    // Pause has one default, Space in slot 0, so filling slot 3 leaves slots 1 and 2 empty in
    // memory. The file gets two entries, not four.
    ASSERT_TRUE(M.SetBinding("Pause", 3, {Device::GamepadButton, 4, {.Shift = true}}));
    ASSERT_TRUE(M.ExportToFile(Dir / "out.json"));
    const auto Root = nlohmann::json::parse(ReadFile(Dir / "out.json"));
    // Both sides are parsed, so key order and spacing do not matter here. The gamepad's display
    // text is not something BindingFromString can read, so reading the entry back depends on its
    // device and code fields.
    const auto Expected = nlohmann::json::parse(R"([
        {"alt": false, "code": 32, "ctrl": false, "device": "keyboard", "display": "Space", "shift": false, "super": false},
        {"alt": false, "code": 4, "ctrl": false, "device": "gamepad_button", "display": "Shift+GamepadButton4",
         "shift": true, "super": false}])");
    EXPECT_EQ(Root["actions"]["Pause"], Expected);

    // What was written loads back to the same bindings, gamepad included.
    Input::BindingProfile Saved = M.GetProfile();
    // The profile in memory still has four slots. Leaving out the empty ones moves the gamepad
    // binding from slot 3 to slot 1, so the expected list must be closed up before comparing.
    Saved.BindingsByAction["Pause"] = {KeyBinding(SDLK_SPACE), {Device::GamepadButton, 4, {.Shift = true}}};
    ASSERT_TRUE(M.ImportFromFile(Dir / "out.json"));
    ExpectSameProfile(M.GetProfile(), Saved);
}

// ---- Files that cannot be used -------------------------------------------------------------

TEST_F(file, DamagedFileAtInitIsMovedAsideBeforeDefaultsAreWritten)
{
    const std::string Bad = ConfigPath() + ".bad";
    // The bytes 0x01 and 0xFF are not valid JSON text; finding them unchanged in the .bad file
    // shows that the damaged file was moved as it was.
    const std::string First = "not json at all \x01\xff\n";
    WriteFile(ConfigPath(), First);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Input::Init(ConfigPath()));
    const std::string Message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(Bad), First);
    EXPECT_EQ(ReadFile(ConfigPath()), ReadFile(kDefaultFile));
    EXPECT_TRUE(HasDefaults(M, "CameraForward"));
    EXPECT_NE(Message.find(ConfigPath()), std::string::npos) << Message;
    EXPECT_NE(Message.find(Bad), std::string::npos) << Message;
    // Exactly one newline: the whole report, with the old and the new path, fits on one line.
    EXPECT_EQ(std::count(Message.begin(), Message.end(), '\n'), 1) << Message;

    // A second damaged start keeps its file beside the first, which stays.
    const std::string Second = R"({"actions": {"Pause": [{"code": "32"}]}})";
    WriteFile(ConfigPath(), Second);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Input::Init(ConfigPath()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(ConfigPath() + ".1.bad"), std::string::npos);
    EXPECT_EQ(ReadFile(Bad), First);
    EXPECT_EQ(ReadFile(ConfigPath() + ".1.bad"), Second);
    EXPECT_EQ(ReadFile(ConfigPath()), ReadFile(kDefaultFile));

    // A usable file is neither moved nor rewritten.
    const std::string Good = R"({"actions": {"Pause": ["P"]}})";
    WriteFile(ConfigPath(), Good);
    ASSERT_TRUE(Input::Init(ConfigPath()));
    EXPECT_EQ(ReadFile(ConfigPath()), Good);
    EXPECT_EQ(ReadFile(Bad), First);
    EXPECT_EQ(ReadFile(ConfigPath() + ".1.bad"), Second);
}

// A damaged file that cannot be moved aside (its folder takes no new names) stays: the
// defaults are used, the message says why, and no save writes over it until the next Init.
TEST_F(file, DamagedFileThatCannotBeMovedIsNeverWrittenOver)
{
    const std::string Folder = Dir / "locked";
    std::filesystem::create_directory(Folder);
    const std::string Path = Folder + "/keybindings.json";
    const std::string Damaged = "{\"actions\": ";
    // The damaged file must be in place before the folder is locked, since a locked folder takes
    // no new names.
    WriteFile(Path, Damaged);
    {
        tarvik_test::LockedFolder Lock(Folder);
        if (!Lock.Locked())
            GTEST_SKIP() << "this file system cannot lock a folder";
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Input::Init(Path));
        const std::string Message = testing::internal::GetCapturedStderr();
        EXPECT_NE(Message.find("cannot move it aside"), std::string::npos) << Message;
        EXPECT_EQ(Message.find("moved it to"), std::string::npos) << Message;
    }
    EXPECT_TRUE(HasDefaults(M, "CameraForward"));
    // Lock has gone out of scope by now, so this failure comes from the manager holding back, not
    // from the folder's state.
    EXPECT_FALSE(M.Save());
    EXPECT_EQ(ReadFile(Path), Damaged);
    EXPECT_FALSE(std::filesystem::exists(Path + ".bad"));
}

TEST_F(file, WrongTypesRejectTheWholeFile)
{
    // A wrong type rejects the file, whereas an unknown device or a missing key only skips an
    // entry. The last row has both, and its bad ctrl value still counts. 2147483648 is one above
    // the 32-bit range; 18446744073709551615 would turn into -1, which is in range, if it were
    // read as a signed 64-bit number. In the row that starts with "P", the valid entry must not be
    // applied before the bad one is found.
    const char* Files[] = {
        R"([{"actions": {}}])",
        R"("keybindings")",
        R"(42)",
        R"(null)",
        R"({"schema": "1"})",
        R"({"schema": 1.5})",
        R"({"schema": true})",
        R"({"profile": 3})",
        R"({"profile": null})",
        R"({"profile": ["Mine"]})",
        R"({"actions": {"Pause": [{"device": 1, "code": 32}]}})",
        R"({"actions": {"Pause": [{"code": "32"}]}})",
        R"({"actions": {"Pause": [{"code": 32.0}]}})",
        R"({"actions": {"Pause": [{"code": 2147483648}]}})",
        R"({"actions": {"Pause": [{"code": -2147483649}]}})",
        R"({"actions": {"Pause": [{"code": 18446744073709551615}]}})",
        R"({"actions": {"Pause": ["P", {"code": 32, "ctrl": "true"}]}})",
        R"({"actions": {"Pause": [{"code": 32, "shift": 1}]}})",
        R"({"actions": {"Pause": [{"code": 32, "alt": null}]}})",
        R"({"actions": {"Pause": [{"code": 32, "super": []}]}})",
        R"({"actions": {"Pause": [{"device": "joystick", "code": 32, "ctrl": 0}]}})",
    };
    // The profile is moved away from the defaults first, so a failed load that reset it would show
    // up as a difference.
    ASSERT_TRUE(M.SetBinding("Pause", 0, KeyBinding(SDLK_Q)));
    M.SetProfileName("Before");
    const Input::BindingProfile Before = M.GetProfile();
    const std::string ConfigBefore = ReadFile(ConfigPath());
    // Counting starts after the two changes above, so they are not included in the total.
    CountNotifications();
    for (const char* Text : Files) {
        SCOPED_TRACE(Text);
        WriteFile(Dir / "import.json", Text);
        EXPECT_FALSE(M.ImportFromFile(Dir / "import.json"));
        ExpectSameProfile(M.GetProfile(), Before);
        WriteFile(ConfigPath(), Text);
        EXPECT_FALSE(M.Load());
        ExpectSameProfile(M.GetProfile(), Before);
        WriteFile(ConfigPath(), ConfigBefore);
        ASSERT_TRUE(M.Save()); // still aimed at the key-binding file
    }
    // One notification per row, from the Save that ends each pass; the failed import and the
    // failed Load sent none.
    EXPECT_EQ(Notifications, static_cast<int>(std::size(Files)));

    // The limits themselves are fine.
    WriteFile(Dir / "import.json", R"({"actions": {"Pause": [{"code": 2147483647}, {"code": -2147483648}]}})");
    ASSERT_TRUE(M.ImportFromFile(Dir / "import.json"));
    // Both 32-bit limits are accepted as keyboard codes even though neither is a named key. Only
    // type and range are checked, along with zero.
    EXPECT_EQ(*M.GetBindings("Pause"), (std::vector<Binding>{{Device::Keyboard, INT32_MAX, {}}, {Device::Keyboard, INT32_MIN, {}}}));
}

} // namespace
} // namespace input_test
