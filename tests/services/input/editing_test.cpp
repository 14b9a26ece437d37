// Binding editing as the key-binding editor does it, with the notifications each step sends.
#include <nlohmann/json.hpp>

#include "input_fixture.h"

namespace input_test {
namespace {

using Input::Binding;
using Input::Device;
using Ids = std::vector<std::string>;
using editing = InputFixture;

const Binding kLeft{Device::MouseButton, 0, {}};
// By default PanCamera, AddSelection and BoxSelect share this binding, while Select has the button
// without Shift. The tests below use it wherever several actions must be hit at once.
const Binding kShiftLeft{Device::MouseButton, 0, {.Shift = true}};

TEST_F(editing, SetBindingGrowsTheListWithEmptySlots)
{
    CountNotifications();
    // ToggleHelp starts with F1 in slot 0. Writing slot 3 keeps it, pads slots 1 and 2 with empty
    // bindings and sends a single notification, although the list grows by three.
    ASSERT_TRUE(M.SetBinding("ToggleHelp", 3, KeyBinding(SDLK_H, {.Ctrl = true})));
    EXPECT_EQ(Notifications, 1);
    const std::vector<Binding> Want = {KeyBinding(SDLK_F1), Binding{}, Binding{}, KeyBinding(SDLK_H, {.Ctrl = true})};
    EXPECT_EQ(*M.GetBindings("ToggleHelp"), Want);

    // Replacing a slot in place; a missing entry is created.
    M.EditProfile().BindingsByAction.erase("Pause");
    ASSERT_TRUE(M.SetBinding("Pause", 0, kLeft)); // the left button is a valid binding
    EXPECT_EQ(*M.GetBindings("Pause"), std::vector<Binding>{kLeft});
    ASSERT_TRUE(M.SetBinding("ToggleHelp", 0, KeyBinding(SDLK_F2)));
    EXPECT_EQ(M.GetBindings("ToggleHelp")->front(), KeyBinding(SDLK_F2));
    // One for each of the three successful SetBinding calls; erasing the entry through EditProfile
    // added none.
    EXPECT_EQ(Notifications, 3);

    // The saved file lists only the two real bindings.
    ASSERT_TRUE(M.Save());
    const auto Root = nlohmann::json::parse(tarvik_test::ReadFile(ConfigPath()));
    // Padding is left out on saving, so positions in the file differ from those in memory: Ctrl+H
    // is slot 3 in the list but index 1 in the JSON.
    ASSERT_EQ(Root["actions"]["ToggleHelp"].size(), 2u);
    EXPECT_EQ(Root["actions"]["ToggleHelp"][1]["display"], "Ctrl+H");
}

TEST_F(editing, SetBindingRefusals)
{
    CountNotifications();
    // Refused in turn: an empty binding, a wheel binding without direction, an unknown id, and a
    // known id in the wrong case. A refusal must leave the list as it was, create no entry and
    // send nothing.
    EXPECT_FALSE(M.SetBinding("ToggleHelp", 0, Binding{}));
    EXPECT_FALSE(M.SetBinding("ToggleHelp", 0, {Device::MouseWheel, 0, {}}));
    EXPECT_FALSE(M.SetBinding("NoSuchAction", 0, KeyBinding(SDLK_F1)));
    EXPECT_FALSE(M.SetBinding("togglehelp", 0, KeyBinding(SDLK_F1)));
    EXPECT_EQ(Notifications, 0);
    EXPECT_EQ(*M.GetBindings("ToggleHelp"), M.GetDefaultBindings("ToggleHelp"));
    EXPECT_EQ(M.GetBindings("NoSuchAction"), nullptr);
}

TEST_F(editing, ClearBinding)
{
    CountNotifications();
    // Clearing removes the slot instead of blanking it, so the Up key moves from slot 1 to slot 0.
    M.ClearBinding("CameraForward", 0);
    EXPECT_EQ(*M.GetBindings("CameraForward"), std::vector<Binding>{KeyBinding(SDLK_UP)});
    EXPECT_EQ(Notifications, 1);

    // A slot past the end, an unknown id and an already empty list each change nothing, and so
    // send nothing.
    M.ClearBinding("Pause", 5);
    M.ClearBinding("NoSuchAction", 0);
    M.ClearBinding("ToggleKeybindEditor", 0);
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(*M.GetBindings("Pause"), std::vector<Binding>{KeyBinding(SDLK_SPACE)});
}

TEST_F(editing, FindConflicts)
{
    CountNotifications();
    EXPECT_EQ(M.FindConflicts("Attack", KeyBinding(SDLK_A)), Ids{"CameraLeft"});
    // Results come in catalogue order, unlike those of RemoveBindingFromOtherActions, which follow
    // the byte order of the ids.
    EXPECT_EQ(M.FindConflicts("PanCamera", kShiftLeft), (Ids{"AddSelection", "BoxSelect"}));
    // The id serves only to leave that action out, so an unknown one excludes nobody and PanCamera
    // appears as well.
    EXPECT_EQ(M.FindConflicts("NotAnAction", kShiftLeft), (Ids{"PanCamera", "AddSelection", "BoxSelect"}));
    EXPECT_EQ(M.FindConflicts("Attack", KeyBinding(SDLK_A, {.Ctrl = true})), Ids{});
    EXPECT_EQ(M.FindConflicts("Select", kLeft), Ids{});
    EXPECT_EQ(M.FindConflicts("Pause", Binding{}), Ids{});
    // Empty slots are not matched, and FindConflicts sends nothing.
    ASSERT_TRUE(M.SetBinding("ToggleProfiler", 2, KeyBinding(SDLK_F7)));
    EXPECT_EQ(M.FindConflicts("Pause", Binding{}), Ids{});
    EXPECT_EQ(Notifications, 1);
}

TEST_F(editing, RemoveBindingFromOtherActions)
{
    CountNotifications();
    EXPECT_EQ(M.RemoveBindingFromOtherActions("Attack", KeyBinding(SDLK_A)), Ids{"CameraLeft"});
    EXPECT_EQ(*M.GetBindings("CameraLeft"), std::vector<Binding>{KeyBinding(SDLK_LEFT)});
    EXPECT_EQ(*M.GetBindings("Attack"), std::vector<Binding>{KeyBinding(SDLK_A)});
    EXPECT_EQ(Notifications, 1);

    // The first call already took the key from CameraLeft, so there is nothing left to remove and
    // no notification follows.
    EXPECT_EQ(M.RemoveBindingFromOtherActions("Attack", KeyBinding(SDLK_A)), Ids{});
    EXPECT_EQ(M.RemoveBindingFromOtherActions("Attack", Binding{}), Ids{});
    EXPECT_EQ(Notifications, 1);

    // Entries in byte order of their ids, unregistered ones included; one notification.
    M.EditProfile().BindingsByAction["zzUnregistered"] = {kShiftLeft, KeyBinding(SDLK_Q), kShiftLeft};
    EXPECT_EQ(M.RemoveBindingFromOtherActions("Select", kShiftLeft),
              (Ids{"AddSelection", "BoxSelect", "PanCamera", "zzUnregistered"}));
    // Both copies of the binding are gone and only Q remains: removal takes out duplicates, not
    // just the first hit.
    EXPECT_EQ(M.GetBindings("zzUnregistered")->size(), 1u);
    // An action that loses its last binding keeps its entry with an empty list, so GetBindings
    // does not turn null.
    EXPECT_TRUE(M.GetBindings("BoxSelect")->empty());
    EXPECT_EQ(Notifications, 2);
}

TEST_F(editing, RestoreDefaults)
{
    CountNotifications();
    // Unlike ClearBinding, this notifies even for an unknown id, though it creates no entry.
    M.RestoreActionDefaults("NoSuchAction");
    EXPECT_EQ(Notifications, 1);
    EXPECT_EQ(M.GetBindings("NoSuchAction"), nullptr);

    M.ClearBinding("ToggleDebugDraw", 0);
    M.EditProfile().BindingsByAction.erase("Pause");
    M.RestoreActionDefaults("Pause");
    EXPECT_EQ(*M.GetBindings("Pause"), std::vector<Binding>{KeyBinding(SDLK_SPACE)});
    // One from the unknown id, one from ClearBinding and one from restoring Pause, whose erased
    // entry is created again.
    EXPECT_EQ(Notifications, 3);

    M.SetProfileName("Mine");
    M.EditProfile().BindingsByAction["zzUnregistered"] = {KeyBinding(SDLK_Q)};
    M.RestoreDefaults();
    EXPECT_EQ(Notifications, 4);
    EXPECT_EQ(*M.GetBindings("ToggleDebugDraw"), std::vector<Binding>{KeyBinding(SDLK_F4)});
    EXPECT_EQ(M.GetBindings("zzUnregistered"), nullptr);
    EXPECT_EQ(M.GetProfileName(), "Mine");
    // The profile is back to one entry for each catalogue action: zzUnregistered is dropped, while
    // the profile name survives.
    EXPECT_EQ(M.GetProfile().BindingsByAction.size(), 78u);
}

TEST_F(editing, ProfileNameAndDuplicateSendNothing)
{
    CountNotifications();
    M.SetProfileName("");
    EXPECT_EQ(M.GetProfileName(), "Default");

    // An empty argument derives the name from the current profile. The copy is only returned; the
    // current profile keeps its own name.
    const Input::BindingProfile Copy = M.DuplicateCurrentProfile("");
    EXPECT_EQ(Copy.Name, "Default Copy");
    EXPECT_EQ(M.GetProfileName(), "Default");
    EXPECT_EQ(Copy.BindingsByAction, M.GetProfile().BindingsByAction);
    EXPECT_EQ(M.DuplicateCurrentProfile("Other").Name, "Other");

    M.SetProfileName("Gaming");
    EXPECT_EQ(M.DuplicateCurrentProfile("").Name, "Gaming Copy");
    // Direct edits through EditProfile bypass the callback, so even emptying the whole map leaves
    // the count at 0.
    M.EditProfile().BindingsByAction.clear();
    EXPECT_EQ(Notifications, 0);
}

TEST_F(editing, CallbackSeesTheChangeAlreadyMade)
{
    std::vector<std::size_t> Seen;
    // The callback reads the manager while the edit is still on the stack. ToggleHelp goes from
    // one binding to two and back to one, so {2, 1} shows that each call came after its change;
    // calls made beforehand would record {1, 2}.
    M.SetBindingsChangedCallback([&] { Seen.push_back(M.GetBindings("ToggleHelp")->size()); });
    ASSERT_TRUE(M.SetBinding("ToggleHelp", 1, KeyBinding(SDLK_F5)));
    M.ClearBinding("ToggleHelp", 0);
    EXPECT_EQ(Seen, (std::vector<std::size_t>{2, 1}));
}

} // namespace
} // namespace input_test
