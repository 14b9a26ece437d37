// SpringLobbyView: the Login page (connection and account fields, the lobby presets, the
// session buttons) and the Settings page (the effective configuration, the rapid source and
// the unready switch). Both read the window's settings anew every frame; edits go through the
// text fields and the actions of the dispatch.
//
// Index
//   Shown values   ShownPrDownloaderPath, RapidEnvText
//   Login          DrawLogin
//   Settings       DrawSettings
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "spring/contentsyncmanager_sync.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_paths.h"
#include "spring/springlobbywindow.h"
#include "text/glcolor.h"
#include "ui/glutf8.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> LobbyLoginPrDownloaderNames()
{
    if (springlobby::ForceWindowsRules())
        return {"pr-downloader.exe", "pr-downloader-static.exe", "pr-downloader", "pr-downloader-static"};
    return {"pr-downloader", "pr-downloader-static"};
}

// The first of Dir/Name for the names that is executable; empty when none is.
std::string LobbyLoginFindIn(const fs::path& Dir, const std::vector<std::string>& Names, bool bTryExe)
{
    for (const std::string& Name : Names) {
        if (springlobby::IsExecutablePath(Dir / Name))
            return springlobby::FullDisplayPath(Dir / Name);
        if (bTryExe && Name.find(".exe") == std::string::npos && springlobby::IsExecutablePath(Dir / (Name + ".exe")))
            return springlobby::FullDisplayPath(Dir / (Name + ".exe"));
    }
    return {};
}

} // namespace

// [SECTION] Shown values

std::string SpringLobbyView::ShownPrDownloaderPath(const springlobby::Settings& S,
                                                   const springlobby::LocalContentDatabase& Content)
{
    if (!S.PrDownloaderExecutable.empty())
        return springlobby::FullDisplayPath(S.PrDownloaderExecutable);
    const std::vector<std::string> Names = LobbyLoginPrDownloaderNames();

    const std::string Engine = springlobby::ResolveDisplayedEnginePath(S, Content);
    if (!Engine.empty() && Engine != "(auto)") {
        const fs::path Dir = fs::path(Engine).parent_path();
        for (const fs::path& Near : {Dir, Dir / "bin", Dir.parent_path()}) {
            const std::string Found = LobbyLoginFindIn(Near, Names, false);
            if (!Found.empty())
                return Found;
        }
    }

    const char* Path = std::getenv("PATH");
    if (Path) {
        const std::string_view All(Path);
        for (std::size_t From = 0; From <= All.size();) {
            std::size_t To = All.find(':', From);
            if (To == std::string_view::npos)
                To = All.size();
            if (To > From) {
                const std::string Found = LobbyLoginFindIn(fs::path(std::string(All.substr(From, To - From))), Names, true);
                if (!Found.empty())
                    return Found;
            }
            From = To + 1;
        }
    }
    return "(PATH)";
}

std::string SpringLobbyView::RapidEnvText(const springlobby::Settings& S)
{
    // The same variable the downloads hand to pr-downloader.
    const std::vector<std::string> Env = springlobby::PrDownloaderEnvironment(S);
    return Env.empty() ? std::string("(default pr-downloader repo)") : Env.front();
}

// [SECTION] Login

void SpringLobbyView::DrawLogin(double x1, double yTop, double x2, double yBottom)
{
    // The page has a fixed height; only the notes at its foot give way to a short page.
    if (!Window)
        return;
    using Field = SpringLobbyWindow::LoginField;
    const springlobby::Settings& S = Window->Settings;
    // Every size renders at one monospace cell, so widths are byte counts times it. The fixed
    // offsets hold while the text fits them; wider text pushes what follows along.
    const double Cell = MeasureTextAdvance("M", 20);
    // A caption starts 0.006 into its button; as much again keeps it off the right edge.
    const auto CaptionW = [&](const std::string& Caption) { return MeasureTextAdvance(Caption, 20) + 0.012; };
    // A button from X1, at least FixedW wide and as wide as its caption, ending at x2 at the
    // latest (DrawButton ends a caption that cannot fit whole in "…"). Returns the right edge.
    const auto Button = [&](const std::string& Caption, double X1, double FixedW, double YTop, double YBottom,
                            Action What, int Value) {
        const double X2 = std::min(X1 + std::max(FixedW, CaptionW(Caption)), x2);
        DrawButton(Caption, X1, YTop, X2, YBottom, What, Value);
        return X2;
    };

    // The field boxes line up right of the widest label; each keeps its width when that is
    // more than the usual 0.13.
    static const char* const kLabels[] = {"Lobby", "Host", "Port", "User", "Password", "Email", "Code"};
    double labelW = 0.13;
    for (const char* Label : kLabels)
        labelW = std::max(labelW, MeasureTextAdvance(Label, 15) + Cell);
    const double Extra = labelW - 0.13;
    // At least Cells characters wide besides its margins (a five-digit port shows whole), and
    // as wide as its value where the page allows; beyond that the field scrolls it.
    const auto TextEnd = [&](const std::string& Value) {
        return x1 + labelW + 0.024 + MeasureTextAdvance(Value.empty() ? std::string("(click to edit)") : Value, 20);
    };
    const auto FieldEnd = [&](double W, const std::string& Value, int Cells = 0) {
        return std::min(std::max({x1 + W + Extra, x1 + labelW + 0.03 + double(Cells) * Cell, TextEnd(Value)}), x2);
    };

    const std::string Preset0 = std::string(springlobby::kDefaultLobbyServerHost) + ":8200";
    const std::string Preset1 = std::string(springlobby::kTechALobbyServerHost) + ":8200";
    const double PresetW = std::max({0.258, CaptionW(Preset0), CaptionW(Preset1)});
    const double textW = std::max(x2 - x1 - 0.02, 0.06);
    const double inputWide = std::min(x1 + 0.59, x2);
    const bool bSourceActive = Window->ActiveLoginField == Field::ServerSource;
    const std::string Source = bSourceActive ? Window->ServerSourceDraft : Window->GetServerSourceText();
    // The presets move right to give the lobby field its value's width, as far as they can.
    const double sourceX = std::max(std::min(std::max(x1 + 0.59, TextEnd(Source) + 0.018), x2 - PresetW), x1 + 0.39);
    const double lobbyInputX2 = std::min(x2, sourceX - 0.018);

    // Boxes and buttons as tall as the font's own lines, rows a box and a gap apart: no box
    // line runs through the text of a row.
    const double BoxH = InputBoxHeight(), Pitch = std::max(0.052, BoxH + 0.01);
    const double BtnH = std::max(0.04, 2.0 * HalfCellHeight(20) + 0.006);
    DrawInput("Lobby", Source, false, Field::ServerSource, x1, yTop, lobbyInputX2, labelW, BoxH);
    const double Preset0Top = yTop - 0.008, Preset1Top = Preset0Top - BtnH - 0.008;
    Button(Preset0, sourceX, 0.215, Preset0Top, Preset0Top - BtnH, Action::SelectLobbySource, 0);
    Button(Preset1, sourceX, 0.258, Preset1Top, Preset1Top - BtnH, Action::SelectLobbySource, 1);

    const double y = std::min({yTop - 0.11, Preset1Top - BtnH - 0.014, yTop - BoxH - 0.014});
    const std::string Port = std::to_string(S.ServerPort), Stars(S.Password.size(), '*');
    DrawInput("Host", S.ServerHost, false, Field::Host, x1, y, FieldEnd(0.59, S.ServerHost), labelW, BoxH);
    DrawInput("Port", Port, false, Field::Port, x1, y - Pitch, FieldEnd(0.26, Port, 6), labelW, BoxH);
    DrawInput("User", S.Username, false, Field::Username, x1, y - 2 * Pitch, FieldEnd(0.36, S.Username), labelW, BoxH);
    DrawInput("Password", S.Password, true, Field::Password, x1, y - 3 * Pitch, FieldEnd(0.36, Stars), labelW, BoxH);
    DrawInput("Email", S.RegistrationEmail, false, Field::Email, x1, y - 4 * Pitch, FieldEnd(0.48, S.RegistrationEmail),
              labelW, BoxH);
    DrawInput("Code", Window->RegistrationCode, false, Field::ConfirmationCode, x1, y - 5 * Pitch,
              FieldEnd(0.26, Window->RegistrationCode), labelW, BoxH);

    const double s = y - 5 * Pitch - BoxH - std::max(0.028, HalfCellHeight(16) + 0.008);
    const double statusX = x1 + std::max(0.1, MeasureTextAdvance("Status", 16) + Cell);
    DrawText("Status", x1, s, 16, kDim);
    DrawText(GLUtf8::TruncateToWidth(Window->GetConnectionStatusText(),
                                     std::max(static_cast<int>((x2 - statusX) / Cell), 0), true),
             statusX, s, 16, Window->State.Connected ? kText : kRed);

    // Each button 0.012 right of the one before; where the captions fit, at the usual places.
    const double Row1 = s - std::max(0.056, HalfCellHeight(16) + 0.012), Row2 = Row1 - BtnH - 0.021;
    double Right = Button("Connect (C)", x1, 0.14, Row1, Row1 - BtnH, Action::Connect, 0);
    Right = Button("Login (L)", Right + 0.012, 0.128, Row1, Row1 - BtnH, Action::Login, 0);
    Right = Button("Logout", Right + 0.012, 0.118, Row1, Row1 - BtnH, Action::Logout, 0);
    Button("Scan Local (S)", Right + 0.012, inputWide - (Right + 0.012), Row1, Row1 - BtnH, Action::Scan, 0);
    Right = Button("Register", x1, 0.14, Row2, Row2 - BtnH, Action::Register, 0);
    Button("Confirm Code", Right + 0.012, 0.163, Row2, Row2 - BtnH, Action::ConfirmRegistration, 0);

    static const char* const kNotes[] = {
        "Email is optional for servers that allow it. Servers that require email send a verification code; "
        "enter it, then press Confirm Code.",
        "Click a field to edit. Tab changes field, Enter logs in or confirms code, Escape clears focus.",
        "SPRING_ENGINE and SPRING_CONTENT_PATH are still read from the environment for now.",
    };
    // A line of text reaches about half a line below the y it is drawn at; the lines that
    // would pass the page's bottom are left out, the note shortened to the ones that fit.
    const double NoteLineH = WrappedTextLineHeight(13);
    double NoteY = std::min(s - 0.192, Row2 - BtnH - 0.014 - WrappedTextLineHeight(13) / 2.0);
    const auto LinesBelow = [&](double Y) {
        return static_cast<int>(std::floor((Y - yBottom) / NoteLineH - 0.5)) + 1;
    };
    // Where a short page (a failed connection's line at its foot) has no room for each note
    // on lines of its own, they run on as one paragraph, which needs fewer lines.
    bool bWhole = true;
    std::string Joined;
    for (double Y = NoteY; const char* Note : kNotes) {
        const int Lines = static_cast<int>(WrapTextLines(Note, textW, 13, 3).size());
        bWhole = bWhole && Lines <= std::min(2, LinesBelow(Y));
        Y -= double(Lines) * NoteLineH + 0.01;
        Joined += (Joined.empty() ? "" : " ") + std::string(Note);
    }
    if (!bWhole) {
        if (const int Lines = LinesBelow(NoteY); Lines >= 1)
            DrawWrappedText(Joined, x1, NoteY, textW, 13, kDim, Lines);
        return;
    }
    for (const char* Note : kNotes) {
        const int Lines = std::min(2, LinesBelow(NoteY));
        if (Lines < 1)
            break;
        NoteY = DrawWrappedText(Note, x1, NoteY, textW, 13, kDim, Lines) - 0.01;
    }
}

// [SECTION] Settings

void SpringLobbyView::DrawSettings(double x1, double yTop, double x2, double yBottom)
{
    if (!Window)
        return;
    const springlobby::Settings& S = Window->Settings;
    // Rows above the rapid repo selector, then its label, then the rapid environment row.
    const struct
    {
        const char* Label;
        std::string Value;
    } Rows[] = {{"Server:", S.ServerHost + ":" + std::to_string(S.ServerPort)},
                {"Username:", S.Username},
                {"Spring binary:", springlobby::ResolveDisplayedEnginePath(S, Window->ContentDb)},
                {"pr-downloader binary:", ShownPrDownloaderPath(S, Window->ContentDb)},
                {"Script directory:", springlobby::FullDisplayPath(S.ScriptDirectory)},
                {"Map mirror:", S.MapMirrorUrl},
                {"Engine mirror:", S.EngineMirrorUrl},
                {"Rapid repo:", {}},
                {"Rapid env:", RapidEnvText(S)},
                {"Top buttons:", {}}};
    const std::size_t kRapidRepoRow = 7;
    // The label column as wide as its widest label and a gap, so that every label shows
    // whole, up to half the page; a value longer than the rest takes a second line.
    const double Cell = MeasureTextAdvance("M", 15);
    double WidestLabel = 0.0;
    for (const auto& Row : Rows)
        WidestLabel = std::max(WidestLabel, MeasureTextAdvance(Row.Label, 15));
    const double UsualLabelW = std::clamp((x2 - x1) * 0.3, 0.205, 0.27);
    const double compactLabelW = std::max(UsualLabelW, std::min(WidestLabel + 0.024 + Cell, (x2 - x1) * 0.5));
    const double compactValueX = x1 + compactLabelW;
    const double compactValueW = std::max(x2 - compactValueX - 0.025, 0.08);
    const double labelW = std::max(compactValueX - x1 - 0.024, 0.07);
    double y = yTop - 0.06;
    DrawText("Settings", x1, yTop, 18, kRed);

    // Rows that do not fit above the bottom margin are left out, the lowest first.
    const auto DrawRow = [&](const std::string& Label, const std::string& Value) {
        if (y < yBottom + 0.12)
            return;
        const double LabelY = DrawWrappedText(Label, x1, y, labelW, 15, kHot, 1);
        const double ValueY = DrawWrappedText(Value.empty() ? std::string("(empty)") : Value, compactValueX, y,
                                              compactValueW, 15, kText, 2);
        y = std::min(LabelY, ValueY) - 0.026;
    };
    for (std::size_t i = 0; i < kRapidRepoRow; ++i)
        DrawRow(Rows[i].Label, Rows[i].Value);

    if (y >= yBottom + 0.13) {
        const bool bAlternate = S.RapidRepoSource == springlobby::kBrennixRapidRepoSource;
        DrawWrappedText(Rows[kRapidRepoRow].Label, x1, y, labelW, 15, kHot, 1);
        // Wide enough for both captions at the page's size (0.008 either side of each).
        const double RepoW = std::max(0.3, MeasureTextAdvance("SpringRTS", 20) + MeasureTextAdvance("Brennix", 20) + 0.032);
        DrawMultiToggleButton({"SpringRTS", "Brennix"}, bAlternate ? 1 : 0, compactValueX, y + 0.012,
                              std::min(compactValueX + RepoW, x2 - 0.025), y - 0.04, Action::SelectRapidRepo);
        y -= WrappedTextLineHeight(15) + 0.026;
    }
    DrawRow(Rows[kRapidRepoRow + 1].Label, Rows[kRapidRepoRow + 1].Value);

    // The tab captions, edited on one line ("," or ";" between them); Enter applies them. Left
    // out like a row, after the switch below it.
    const double BoxH = InputBoxHeight();
    if (y >= yBottom + 0.12) {
        const double Drop = (BoxH - 0.042) / 2.0;
        DrawInput("Top buttons:", Window->LobbyTopButtonsDraft, false, SpringLobbyWindow::LoginField::LobbyTopButtons,
                  x1, y + 0.014 + Drop, std::max(x2 - 0.025, compactValueX + 0.08), compactLabelW, BoxH);
        y -= BoxH + 0.026;
    }

    if (y >= yBottom + 0.07) {
        DrawToggleButton("Unready on game end", S.UnreadyOnGameEnd, x1, y + 0.01,
                         std::min(x1 + std::max(0.26, ToggleButtonWidth("Unready on game end")), x2), y - 0.034,
                         Action::UnreadyOnGameEnd, false);
        y -= 0.068;
    }
    if (y >= yBottom + 0.03)
        DrawWrappedText("Settings are saved in the Vantrel user data directory.", x1, y, std::max(x2 - x1 - 0.018, 0.06),
                        13, kDim, 2);
}
