// The window registry: names are unique without regard to case, keep their registered
// spelling, and a --windows value splits into names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "shell/window_registry.h"

namespace {

using shell_test::NoteWindow;

// Registers window types under names, then looks them up and creates them in the fixture's App.
// Lookup and creation ignore case and need the whole name. The list test uses no fixture, as
// SplitWindowList works on text alone.
class registry : public shell_test::DesktopFixture
{
};

TEST_F(registry, NamesAreUniqueAndKeepTheirSpelling)
{
    WindowRegistry Registry;
    EXPECT_TRUE(Registry.Register<NoteWindow>("Notes"));
    EXPECT_TRUE(Registry.Register<GLWindow>("Music Deck"));
    EXPECT_FALSE(Registry.Register<NoteWindow>("NOTES")) << "taken in another case";
    EXPECT_FALSE(Registry.Register<NoteWindow>(""));
    // A name without a factory is refused at registration, not later in Create. The list below
    // shows that none of the three refusals left an entry behind.
    EXPECT_FALSE(Registry.Register("Empty", WindowRegistry::Factory()));
    EXPECT_EQ(Registry.Names(), (std::vector<std::string>{"Notes", "Music Deck"}));

    EXPECT_EQ(Registry.Find("notes"), "Notes");
    EXPECT_EQ(Registry.Find("music deck"), "Music Deck");
    EXPECT_EQ(Registry.Find("Note"), "");

    GLWindow* Made = Registry.Create("nOtEs", App, 5);
    ASSERT_NE(Made, nullptr);
    EXPECT_NE(dynamic_cast<NoteWindow*>(Made), nullptr);
    EXPECT_EQ(Made->WindowID, 5u);
    EXPECT_EQ(App.GetWindow(5), Made) << "made through the application, which owns it";
    EXPECT_EQ(Registry.Create("Unknown", App, 6), nullptr);
    EXPECT_EQ(App.GetWindow(6), nullptr);
}

TEST(registry_list, WindowsValueSplitsAtCommas)
{
    // Spaces around a name are trimmed while those inside stay, as in "Music Deck", and pieces
    // left empty by doubled or trailing commas are dropped.
    const struct
    {
        const char* Spec;
        std::vector<std::string> Names;
    } Cases[] = {
        {"", {}},
        {"About", {"About"}},
        {"Deck, Files", {"Deck", "Files"}},
        {" Music Deck ,About,,  ", {"Music Deck", "About"}},
        {",", {}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(SplitWindowList(Case.Spec), Case.Names) << Case.Spec;
}

} // namespace
