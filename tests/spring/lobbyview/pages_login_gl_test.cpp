// The Login and Settings pages on the recording renderer with the real text renderer: the
// Login rows and buttons with their actions as hits, the narrow-page preset rule, the server
// source draft shown while its field is active; the Settings rows dropped from the bottom at
// small heights, the rapid source's environment and the pr-downloader search.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lobbyview_fixture.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "temp_dir.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using Field = SpringLobbyWindow::LoginField;

class LoginPagesTest : public LobbyViewGLTest
{
protected:
    void SetUp() override
    {
        LobbyViewGLTest::SetUp();
        springlobby::SetForceWindowsRulesOverride(false);
    }
    void TearDown() override
    {
        springlobby::SetForceWindowsRulesOverride(std::nullopt);
        LobbyViewGLTest::TearDown();
    }
    // Whether one text call of the last drawing shows Text.
    bool Drew(const std::string& Text) const
    {
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (video_test::ShowsText(Call, Text, *Font, 20))
                return true;
        return false;
    }
    void DrawLogin(double X1, double YTop, double X2, double YBottom = -0.9)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawLogin(X1, YTop, X2, YBottom);
    }
    void DrawSettings(double X1, double YTop, double X2, double YBottom)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawSettings(X1, YTop, X2, YBottom);
    }
    const Hit* Find(Action What, int Value) const
    {
        for (const Hit& H : View->Hits)
            if (H.What == What && H.Value == Value)
                return &H;
        return nullptr;
    }
};

class pages_login : public LoginPagesTest
{};
class pages_settings : public LoginPagesTest
{};

TEST_F(pages_login, RowsAndButtonsAreHitsWithTheirActions)
{
    const double X1 = -0.9, Top = 0.8, X2 = 0.9;
    DrawLogin(X1, Top, X2);
    // Boxes and buttons as tall as the font's lines: no box line runs through a row's text.
    const double BoxH = View->InputBoxHeight(), Pitch = std::max(0.052, BoxH + 0.01);
    const double BtnH = std::max(0.04, 2.0 * View->HalfCellHeight(20) + 0.006);
    ASSERT_GE(BoxH, 2.0 * View->HalfCellHeight(15));
    ASSERT_GE(Pitch, BoxH);
    const double P0 = Top - 0.008, P1 = P0 - BtnH - 0.008;
    const double y = std::min({Top - 0.11, P1 - BtnH - 0.014, Top - BoxH - 0.014});
    const double s = y - 5 * Pitch - BoxH - std::max(0.028, View->HalfCellHeight(16) + 0.008);
    const double R1 = s - std::max(0.056, View->HalfCellHeight(16) + 0.012), R2 = R1 - BtnH - 0.021;
    struct Case
    {
        Action What;
        int Value;
        double X1, YTop, X2, YBottom;
    };
    // Text is one cell a byte. The boxes start right of the widest label ("Password" and a
    // cell, at least 0.13) and keep their usual widths where their values (or the placeholder
    // of an empty one) fit them, else are as wide as those with their margins; a button is its
    // usual width or its caption's (0.006 either side), whichever is more, 0.012 after the one
    // before.
    const double Cell = View->MeasureTextAdvance("M", 20);
    const double Box = X1 + std::max(0.13, View->MeasureTextAdvance("Password", 15) + Cell);
    const double Extra = Box - (X1 + 0.13);
    const auto Wide = [&](const char* Caption, double Usual) {
        return std::max(Usual, View->MeasureTextAdvance(Caption, 20) + 0.012);
    };
    const auto Fits = [&](double Usual, const std::string& Value) {
        return std::max(X1 + Usual + Extra,
                        Box + 0.024 + View->MeasureTextAdvance(Value.empty() ? "(click to edit)" : Value, 20));
    };
    const springlobby::Settings& S = Window->Settings;
    const double Preset = std::max(X1 + 0.59, Fits(0.0, Window->GetServerSourceText()) + 0.018);
    const double Connect = X1 + Wide("Connect (C)", 0.14);
    const double Login = Connect + 0.012 + Wide("Login (L)", 0.128);
    const double Logout = Login + 0.012 + Wide("Logout", 0.118);
    const double Scan = std::max(X1 + 0.59, Logout + 0.012 + Wide("Scan Local (S)", 0.0));
    const double Register = X1 + Wide("Register", 0.14);
    const double Confirm = Register + 0.012 + Wide("Confirm Code", 0.163);
    const Case Cases[] = {
        {Action::LoginField, int(Field::ServerSource), Box, Top, Preset - 0.018, Top - BoxH},
        {Action::SelectLobbySource, 0, Preset, P0, Preset + Wide("lobby.springrts.com:8200", 0.215), P0 - BtnH},
        {Action::SelectLobbySource, 1, Preset, P1, Preset + Wide("lobby.techa-rts.com:8200", 0.258), P1 - BtnH},
        {Action::LoginField, int(Field::Host), Box, y, Fits(0.59, S.ServerHost), y - BoxH},
        // The port box holds six cells besides its margins.
        {Action::LoginField, int(Field::Port), Box, y - Pitch,
         std::max(Fits(0.26, std::to_string(S.ServerPort)), Box + 0.03 + 6 * Cell), y - Pitch - BoxH},
        {Action::LoginField, int(Field::Username), Box, y - 2 * Pitch, Fits(0.36, S.Username), y - 2 * Pitch - BoxH},
        {Action::LoginField, int(Field::Password), Box, y - 3 * Pitch, Fits(0.36, std::string(S.Password.size(), '*')),
         y - 3 * Pitch - BoxH},
        {Action::LoginField, int(Field::Email), Box, y - 4 * Pitch, Fits(0.48, S.RegistrationEmail),
         y - 4 * Pitch - BoxH},
        {Action::LoginField, int(Field::ConfirmationCode), Box, y - 5 * Pitch, Fits(0.26, Window->RegistrationCode),
         y - 5 * Pitch - BoxH},
        {Action::Connect, 0, X1, R1, Connect, R1 - BtnH},
        {Action::Login, 0, Connect + 0.012, R1, Login, R1 - BtnH},
        {Action::Logout, 0, Login + 0.012, R1, Logout, R1 - BtnH},
        {Action::Scan, 0, Logout + 0.012, R1, Scan, R1 - BtnH},
        {Action::Register, 0, X1, R2, Register, R2 - BtnH},
        {Action::ConfirmRegistration, 0, Register + 0.012, R2, Confirm, R2 - BtnH},
    };
    EXPECT_EQ(View->Hits.size(), std::size(Cases));
    for (const Case& C : Cases) {
        const Hit* H = Find(C.What, C.Value);
        ASSERT_NE(H, nullptr) << int(C.What) << " " << C.Value;
        EXPECT_NEAR(H->X1, C.X1, 1e-9) << int(C.What) << " " << C.Value;
        EXPECT_NEAR(H->YTop, C.YTop, 1e-9) << int(C.What) << " " << C.Value;
        EXPECT_NEAR(H->X2, C.X2, 1e-9) << int(C.What) << " " << C.Value;
        EXPECT_NEAR(H->YBottom, C.YBottom, 1e-9) << int(C.What) << " " << C.Value;
    }
    for (const char* Caption : {"Connect (C)", "Login (L)", "Logout", "Scan Local (S)", "Register", "Confirm Code"})
        EXPECT_TRUE(Drew(Caption)) << Caption << " whole";
    EXPECT_TRUE(Drew("lobby.springrts.com:8200"));
    EXPECT_TRUE(Drew("lobby.techa-rts.com:8200"));
    EXPECT_TRUE(Drew("Status"));
    EXPECT_TRUE(Drew(Window->GetConnectionStatusText()));

    // A click on a preset goes through the dispatch to the window.
    Draw();
    const std::vector<Hit> Presets = HitsOf(Action::SelectLobbySource);
    ASSERT_EQ(Presets.size(), 2u);
    Click((Presets[1].X1 + Presets[1].X2) / 2, (Presets[1].YTop + Presets[1].YBottom) / 2);
    EXPECT_EQ(Window->Settings.ServerHost, "lobby.techa-rts.com");
    EXPECT_EQ(Window->Settings.ServerPort, 8200);
}

TEST_F(pages_login, NarrowPagesMoveThePresetsButNeverLeftOfTheFieldColumn)
{
    struct Case
    {
        double Width;
        double PresetX; // from x1
    };
    // The presets end at the page's edge when it is short of x1 + 0.59 plus the wider preset
    // (its usual 0.258 or its caption's width), but never start left of x1 + 0.39. A short
    // source leaves them at their usual place.
    Window->Settings.ServerHost = "h.example";
    Window->Settings.ServerPort = 8200;
    const double W = std::max({0.258, View->MeasureTextAdvance("lobby.springrts.com:8200", 20) + 0.012,
                               View->MeasureTextAdvance("lobby.techa-rts.com:8200", 20) + 0.012});
    ASSERT_LT(std::max(0.13, View->MeasureTextAdvance("Password", 15) + View->MeasureTextAdvance("M", 20)) + 0.024
                  + View->MeasureTextAdvance("h.example:8200", 20) + 0.018,
              0.59);
    const Case Cases[] = {{W + 0.8, 0.59}, {W + 0.5, 0.5}, {W + 0.45, 0.45}, {W + 0.2, 0.39}, {0.3, 0.39}};
    const double X1 = -0.4;
    for (const Case& C : Cases) {
        const double X2 = X1 + C.Width;
        DrawLogin(X1, 0.8, X2);
        for (const Hit& H : View->Hits) {
            if (H.What == Action::SelectLobbySource) {
                EXPECT_NEAR(H.X1, X1 + C.PresetX, 1e-9) << C.Width;
            }
            EXPECT_LE(H.X2, X2 + 1e-12) << C.Width << ": every control ends at the page's edge";
        }
        const Hit* Source = Find(Action::LoginField, int(Field::ServerSource));
        ASSERT_NE(Source, nullptr);
        EXPECT_NEAR(Source->X2, std::min(X2, X1 + C.PresetX - 0.018), 1e-9) << C.Width;
    }
}

TEST_F(pages_login, TheLobbyFieldShowsTheDraftWhileActive)
{
    // Short enough for the field's visible window.
    Window->Settings.ServerHost = "s.ex";
    Window->Settings.ServerPort = 82;
    DrawLogin(-0.9, 0.8, 0.9);
    EXPECT_TRUE(Drew("s.ex:82"));

    Window->SetActiveLoginField(Field::ServerSource);
    Window->ServerSourceDraft = "t.ex:12";
    DrawLogin(-0.9, 0.8, 0.9);
    EXPECT_TRUE(Drew("t.ex:12"));
    EXPECT_FALSE(Drew("s.ex:82"));
}

// A five-digit port shows whole, as wide as the page is or as narrow as a window of the
// default size makes it; the box ends at the page's edge.
TEST_F(pages_login, AFiveDigitPortShowsWhole)
{
    Window->Settings.ServerPort = 18200;
    for (const double Width : {1.8, 1.2, 0.9}) {
        DrawLogin(-0.6, 0.8, -0.6 + Width);
        EXPECT_TRUE(Drew("18200")) << Width;
        EXPECT_FALSE(Drew("8200")) << Width;
        const Hit* Port = Find(Action::LoginField, int(Field::Port));
        ASSERT_NE(Port, nullptr);
        EXPECT_LE(Port->X2, -0.6 + Width + 1e-12);
    }
}

TEST_F(pages_settings, SmallHeightsDropRowsFromTheBottomUp)
{
    Window->Settings.RapidRepoSource = "brennix";
    Window->Settings.RapidRepoMasterUrl = "https://m.example/r.gz"; // short, so one line
    Window->Settings.EngineMirrorUrl = "engine-mirror"; // the last row, found by its value
    // Every row here is one line, so the rows stand at fixed steps below the heading.
    const double Top = 0.8, Step = View->WrappedTextLineHeight(15) + 0.026;
    const double LastRow = Top - 0.06 - 6 * Step, Repo = LastRow - Step, Env = Repo - Step, Captions = Env - Step,
                 Switch = Captions - View->InputBoxHeight() - 0.026, Note = Switch - 0.068;
    const auto Shows = [&](const std::string& What) {
        if (What == "switch")
            return !HitsOf(Action::UnreadyOnGameEnd).empty();
        if (What == "captions")
            return Find(Action::LoginField, static_cast<int>(Field::LobbyTopButtons)) != nullptr;
        if (What == "repo")
            return !HitsOf(Action::SelectRapidRepo).empty();
        return Drew(What);
    };
    struct Case
    {
        const char* What;
        double LastBottom; // the highest bottom that still shows it while all above it show
    };
    // Lowest first: each goes while everything above it stays.
    const Case Cases[] = {
        {"Settings are saved in the Vantrel user data directory.", Note - 0.03},
        {"switch", Switch - 0.07},
        {"captions", Captions - 0.12},
        {"Rapid env:", Env - 0.12},
        {"repo", Repo - 0.13},
        {"engine-mirror", LastRow - 0.12},
    };
    for (std::size_t k = 0; k < std::size(Cases); ++k) {
        const Case& C = Cases[k];
        DrawSettings(-0.9, Top, 0.9, C.LastBottom - 0.002);
        for (std::size_t Above = k; Above < std::size(Cases); ++Above)
            EXPECT_TRUE(Shows(Cases[Above].What)) << C.What << ": " << Cases[Above].What;
        DrawSettings(-0.9, Top, 0.9, C.LastBottom + 0.002);
        EXPECT_FALSE(Shows(C.What)) << C.What;
        for (std::size_t Above = k + 1; Above < std::size(Cases); ++Above)
            EXPECT_TRUE(Shows(Cases[Above].What)) << C.What << " went, " << Cases[Above].What << " stays";
        if (k > 0) {
            EXPECT_LT(Cases[k - 1].LastBottom, C.LastBottom) << "dropped from the bottom up";
        }
    }
    DrawSettings(-0.9, Top, 0.9, Top);
    EXPECT_TRUE(Drew("Settings"));
    EXPECT_FALSE(Drew("Server:")) << "no height, no rows";
}

// The tab captions' field below the read-only rows: clicked, typed into and applied with
// Enter, the tabs show the three captions and the settings file keeps them.
TEST_F(pages_settings, TheTopButtonsFieldSetsAndSavesTheTabCaptions)
{
    if (!bFontOk)
        GTEST_SKIP() << "no GL context or font";
    Window->SetActiveTab(7);
    Draw();
    const Hit* Box = Find(Action::LoginField, static_cast<int>(Field::LobbyTopButtons));
    ASSERT_NE(Box, nullptr) << "the field is drawn on the Settings page";
    const Hit* Env = nullptr;
    for (const Hit& H : View->Hits)
        if (H.What == Action::SelectRapidRepo)
            Env = &H;
    ASSERT_NE(Env, nullptr);
    EXPECT_LT(Box->YTop, Env->YBottom) << "after the read-only rows";
    EXPECT_TRUE(Drew("Top buttons:"));
    Window->Settings.LobbyTopButtons = {"Lobby", "Talk"};
    Window->LobbyTopButtonsDraft = "Lobby, Talk";
    Draw();
    EXPECT_TRUE(Drew("Lobby, Talk")) << "it shows the draft";

    Click((Box->X1 + Box->X2) / 2.0, (Box->YTop + Box->YBottom) / 2.0);
    ASSERT_EQ(Window->ActiveLoginField, Field::LobbyTopButtons);
    EXPECT_EQ(Window->ActiveTab, 7);
    Window->LobbyTopButtonsDraft.clear();
    for (const char c : std::string("Home, Chat; Games"))
        EXPECT_TRUE(View->HandleTextInputChar(c));
    Draw();
    EXPECT_TRUE(Drew("Home, Chat; Games")) << "the field shows what is typed";
    EXPECT_TRUE(Window->HandleGlobalKey(sdl_compat::SDLK_RETURN, false, false, false));

    EXPECT_EQ(Window->ActiveLoginField, Field::None) << "Enter leaves the field";
    const std::vector<std::string> Want = {"Home", "Chat", "Games"};
    EXPECT_EQ(Window->Settings.LobbyTopButtons, Want);
    std::ifstream In(SettingsPath());
    ASSERT_TRUE(In.good()) << SettingsPath();
    const nlohmann::json Saved = nlohmann::json::parse(In, nullptr, false);
    ASSERT_TRUE(Saved.contains("lobby_top_buttons")) << Saved.dump();
    EXPECT_EQ(Saved["lobby_top_buttons"].get<std::vector<std::string>>(), Want);
    Draw();
    const std::vector<Hit> Tabs = HitsOf(Action::Tab);
    ASSERT_EQ(Tabs.size(), 8u);
    for (const std::string& Caption : Want)
        EXPECT_TRUE(Drew(Caption)) << Caption;
    EXPECT_TRUE(Drew("Battles")) << "the tabs past the three keep theirs";
}

TEST_F(pages_settings, RapidEnvironmentNamesTheSourcesIndex)
{
    struct Case
    {
        const char* Source;
        const char* Master;
        const char* Expected;
    };
    const Case Cases[] = {
        {"brennix", "", "PRD_RAPID_REPO_MASTER=https://repos.brennix.net/repos.gz"},
        {"brennix", "https://mirror.example/repos.gz", "PRD_RAPID_REPO_MASTER=https://mirror.example/repos.gz"},
        {"springrts", "https://mirror.example/repos.gz", "(default pr-downloader repo)"},
        {"Brennix", "", "(default pr-downloader repo)"},
    };
    for (const Case& C : Cases) {
        Window->Settings.RapidRepoSource = C.Source;
        Window->Settings.RapidRepoMasterUrl = C.Master;
        EXPECT_EQ(SpringLobbyView::RapidEnvText(Window->Settings), C.Expected) << C.Source << " " << C.Master;
        DrawSettings(-0.9, 0.8, 0.9, -0.9);
        // Whole, or on two lines where the value is longer than its column.
        bool bWhole = Drew(C.Expected);
        const std::string Expected = C.Expected;
        for (std::size_t Cut = 1; !bWhole && Cut < Expected.size(); ++Cut)
            bWhole = Drew(Expected.substr(0, Cut)) && Drew(Expected.substr(Cut));
        EXPECT_TRUE(bWhole) << C.Source;
        const std::vector<Hit> Segments = HitsOf(Action::SelectRapidRepo);
        ASSERT_EQ(Segments.size(), 2u);
        EXPECT_EQ(Segments[1].Value, 1);
    }
    // The selector's segment 1 chooses the alternate source through the dispatch.
    Window->Settings.RapidRepoSource = "springrts";
    Window->ActiveTab = 7;
    Draw();
    const std::vector<Hit> Segments = HitsOf(Action::SelectRapidRepo);
    ASSERT_EQ(Segments.size(), 2u);
    Click((Segments[1].X1 + Segments[1].X2) / 2, (Segments[1].YTop + Segments[1].YBottom) / 2);
    EXPECT_EQ(Window->Settings.RapidRepoSource, "brennix");
}

// An executable file with its folders.
void LoginPagesTouchExecutable(const std::filesystem::path& Path)
{
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path) << "#!/bin/sh\n";
    ::chmod(Path.c_str(), 0755);
}

TEST_F(pages_settings, PrDownloaderSearchTable)
{
    tarvik_test::TempDir Root("lobby-prd");
    const std::filesystem::path Opt = std::filesystem::path(Root.Path()) / "opt" / "spring";
    const std::filesystem::path OnPath = std::filesystem::path(Root.Path()) / "path-bin";
    const std::filesystem::path Empty = std::filesystem::path(Root.Path()) / "empty";
    std::filesystem::create_directories(Empty);
    LoginPagesTouchExecutable(Opt / "bin" / "spring");
    LoginPagesTouchExecutable(Opt / "pr-downloader");
    LoginPagesTouchExecutable(OnPath / "pr-downloader-static");
    // Not executable: skipped.
    std::filesystem::create_directories(Root.Path() + std::string("/plain"));
    std::ofstream(Root.Path() + std::string("/plain/pr-downloader")) << "x";

    struct Case
    {
        const char* What;
        std::string Configured, Engine;
        std::optional<std::string> Path;
        std::string Expected;
    };
    const std::string Plain = Root.Path() + std::string("/plain");
    const Case Cases[] = {
        {"the engine's parent folder after bin and bin/bin", "", (Opt / "bin" / "spring").string(),
         OnPath.string(), (Opt / "pr-downloader").string()},
        {"the configured one wins", (OnPath / "x").string(), (Opt / "bin" / "spring").string(), OnPath.string(),
         (OnPath / "x").string()},
        {"no engine: PATH, empty parts and files that do not run skipped", "", "", "::" + Plain + "::" + OnPath.string(),
         (OnPath / "pr-downloader-static").string()},
        {"nothing found", "", "", Empty.string(), "(PATH)"},
        {"PATH unset", "", "", std::nullopt, "(PATH)"},
    };
    for (const Case& C : Cases) {
        const tarvik_test::ScopedEnv PathVar("PATH", C.Path);
        springlobby::Settings S;
        S.PrDownloaderExecutable = C.Configured;
        S.EngineExecutable = C.Engine;
        const std::string Expected = C.Expected == "(PATH)" ? C.Expected : springlobby::FullDisplayPath(C.Expected);
        EXPECT_EQ(SpringLobbyView::ShownPrDownloaderPath(S, springlobby::LocalContentDatabase{}), Expected) << C.What;
    }
    // The engine's own folder comes before its parent.
    LoginPagesTouchExecutable(Opt / "bin" / "pr-downloader-static");
    {
        springlobby::Settings S;
        S.EngineExecutable = (Opt / "bin" / "spring").string();
        EXPECT_EQ(SpringLobbyView::ShownPrDownloaderPath(S, {}),
                  springlobby::FullDisplayPath(Opt / "bin" / "pr-downloader-static"));
    }
}

} // namespace
