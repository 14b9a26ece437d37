// The battle room page on the recording renderer (no font: texts are not drawn, every text is
// measured as its bytes times 20 / 1280): the controls row's geometry in normal, wide and narrow
// standalone pages, the player table's visible rows, scroll clamp and thumb, shading by list
// index, the local row's controls, a pending team or ally change, the team picker's overlapping
// entries clicked through the real input handling, the faction and colour pickers, the split
// highlight in transform mode, and outside data that is out of range.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "room_fixture.h"
#include "spring/springlobbywindow_text.h"

namespace {

using namespace lobbyview_test;

// Sets up a room and the view's fields, draws the page, and checks three records it leaves: the
// renderer's calls, the clickable hits and the layout fields that input handling reads on the next
// frame. As no text is drawn, these fills are how the tests recognise a shaded row, the local row,
// an in-game box, a pending box or the summary among the recorded rectangles. A colour changed on
// the page must be changed here too: otherwise a count fails, and a check that none was drawn
// passes without proving anything.
const GLColor kRoomPageEvenRow(0.02f, 0.03f, 0.038f, 1.0f), kRoomPageLocalRow(0.06f, 0.18f, 0.2f, 1.0f),
    kRoomPageInGameBox(0.01f, 0.018f, 0.024f, 1.0f), kRoomPagePending(0.035f, 0.045f, 0.055f, 1.0f),
    kRoomPageSummary(0.018f, 0.035f, 0.046f, 1.0f), kRoomPageNoColour(0.03f, 0.04f, 0.048f, 1.0f);

// Calls DrawRoom directly over a chosen rectangle, so a test can work out expected coordinates by
// hand from the page's edges. Tests that need real clicks use the fixture's Draw and Click
// instead. ThumbCalls and RowY hold numbers of the default rectangle and do not fit a page drawn
// with other arguments.
class room_page : public RoomPageFixture<LobbyViewTest>
{
protected:
    // The page alone over a rectangle, at layout scale 1.
    void DrawPage(double X1 = -0.9, double YTop = 0.8, double X2 = 0.9, double YBottom = -0.9)
    {
        // Tests draw several times and count calls and hits exactly, so the records of the
        // previous draw have to go first. The scale of 1 keeps the page's offsets equal to the
        // numbers written in the tests.
        Rend.Clear();
        View->Hits.clear();
        View->LayoutScaleX = View->LayoutScaleY = 1.0;
        View->DrawRoom(X1, YTop, X2, YBottom);
    }
    // Hits of one action whose top is at YTop (the controls row, a player row).
    std::vector<Hit> HitsAt(Action What, double YTop) const
    {
        // The same action appears both in the local player's row and in the controls row, so the
        // action alone does not identify a button; its top edge does. On the default page the
        // controls row is at -0.026 and the buttons of row r are at RowY(r) + 0.017.
        std::vector<Hit> Found;
        for (const Hit& H : HitsOf(What))
            if (std::fabs(H.YTop - YTop) < 1e-9)
                Found.push_back(H);
        return Found;
    }
    static std::vector<RoomPlayer> Crowd(int Count)
    {
        // Teams wrap at 16, so player16 shares team 0 with player0, and ally teams alternate
        // between 0 and 1. The final -1 is a colour the page treats as not reported, which the
        // out-of-range test relies on when it counts colourless rows.
        std::vector<RoomPlayer> Players;
        for (int i = 0; i < Count; ++i)
            Players.push_back({"player" + std::to_string(i), i % 16, i % 2, false, false, -1});
        return Players;
    }
    // The scroll thumb on the default page, whatever its colour.
    std::vector<RendCall> ThumbCalls() const
    {
        // Found by its left and right edges, 0.014 and 0.004 inside the column's right edge at
        // 0.346, because the colour is itself under test: hot when the list scrolls, dim when
        // everyone fits.
        std::vector<RendCall> Found;
        for (const RendCall& Call : Rend.CallsNamed("drawRect"))
            if (std::fabs(Call.Args[0] - (0.346 - 0.014)) < 1e-6 && std::fabs(Call.Args[2] - (0.346 - 0.004)) < 1e-6)
                Found.push_back(Call);
        return Found;
    }
    // The row text line of visible row r on the default page (t = 0.8).
    static double RowY(int r) { return 0.8 - 0.162 - 0.036 * r; }
};

TEST_F(room_page, ControlsRowFollowsTheSizeTablesAndTheStandaloneFlow)
{
    // The expected positions below are built on this width of 0.015625 a byte. If the measure
    // without a font changes, this stops the test before it reports dozens of wrong coordinates.
    ASSERT_DOUBLE_EQ(View->MeasureTextAdvance("M", 13), 20.0 / 1280.0);
    JoinRoom({{"ann", 1, 0}, {"bob", 2, 1}});
    Window->PendingLocalSide = true;
    Window->PendingLocalSideName = "Arm";
    struct Span
    {
        double X1, X2;
    };
    // Spec covers both segments of the selector, from the left edge of the first to the right edge
    // of the second. SummaryBox is read only where Summary is true.
    struct Case
    {
        const char* Name;
        bool Standalone;
        double X2;
        Span Team, Ally, Side, Spec, Ready, Auto, Start;
        bool Summary;
        Span SummaryBox;
    };
    // Start is five bytes, 0.078125, plus 0.012 of inset: 0.090125. With Ready at 0.138125, Auto
    // at 0.1225 and two gaps of 0.0035, the standalone group is 0.35775 wide. Right-aligned at
    // -0.14 it begins at -0.49775, clear of the selector's end at -0.51201. On the narrowest page
    // the edge is -0.184 and the group would begin at -0.54175, over the selector, so it flows
    // from the selector's end instead and Start is shortened to 0.056885.
    const Case Cases[] = {
        // The toggles as wide as their indicator, gaps and whole caption, Start as its caption
        // and 0.006 either side, the selector's segments each its caption and 0.008 either side.
        // The team and ally fields hold "16" after the caption's 0.006 inset and 0.001 of room.
        {"normal: flowed, summary after Start", false, 0.9, {-0.8357, -0.79745}, {-0.73115, -0.6929},
         {-0.6266, -0.559265}, {-0.557265, -0.369015}, {-0.367015, -0.22889}, {-0.22689, -0.10439},
         {-0.10239, -0.012265}, true, {-0.010265, 0.346}},
        {"standalone wide: right-aligned before the summary", true, 0.9, {-0.8345, -0.79505}, {-0.72605, -0.6866},
         {-0.6176, -0.56676}, {-0.56326, -0.51201}, {-0.19395, -0.055825}, {-0.052325, 0.070175},
         {0.073675, 0.1638}, true, {0.1738, 0.346}},
        {"standalone: right-aligned at the edge, no room for the summary", true, 0.274, {-0.8345, -0.79505},
         {-0.72605, -0.6866}, {-0.6176, -0.56676}, {-0.56326, -0.51201}, {-0.49775, -0.359625},
         {-0.356125, -0.233625}, {-0.230125, -0.14}, false, {}},
        {"standalone narrow: flowed after the selector, no summary", true, 0.23, {-0.8345, -0.79505},
         {-0.72605, -0.6866}, {-0.6176, -0.56676}, {-0.56326, -0.51201}, {-0.50851, -0.370385},
         {-0.366885, -0.244385}, {-0.240885, -0.184}, false, {}}, // Start held to the column's edge
    };
    // The cases change the page's right edge but not its height, so one top and one bottom serve
    // them all: S + 0.058 and S + 0.018.
    const double Ct = -0.026, Cb = -0.066; // S = -0.084 on this page height
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window->StandaloneShellMode = C.Standalone;
        DrawPage(-0.9, 0.8, C.X2, -0.9);
        const struct
        {
            Action What;
            Span Expected;
        } Controls[] = {{Action::LocalTeam, C.Team},   {Action::LocalAlly, C.Ally},
                        {Action::LocalSide, C.Side},   {Action::LocalReady, C.Ready},
                        {Action::AutoLaunch, C.Auto},  {Action::LaunchStart, C.Start}};
        for (const auto& Control : Controls) {
            // Filtering by the row's top leaves out the local player's own buttons in the table,
            // which carry the same actions.
            const std::vector<Hit> Found = HitsAt(Control.What, Ct);
            ASSERT_EQ(Found.size(), 1u) << static_cast<int>(Control.What);
            EXPECT_NEAR(Found[0].X1, Control.Expected.X1, 1e-6) << static_cast<int>(Control.What);
            EXPECT_NEAR(Found[0].X2, Control.Expected.X2, 1e-6) << static_cast<int>(Control.What);
            EXPECT_NEAR(Found[0].YBottom, Cb, 1e-9);
        }
        // The two segments share one action and differ by Value, so the order matters here: the
        // first gives the selector's left edge, the second its right edge and the value 1.
        const std::vector<Hit> Segments = HitsAt(Action::SelectSpectatorMode, Ct);
        ASSERT_EQ(Segments.size(), 2u);
        EXPECT_NEAR(Segments[0].X1, C.Spec.X1, 1e-6);
        EXPECT_NEAR(Segments[1].X2, C.Spec.X2, 1e-6);
        EXPECT_EQ(Segments[1].Value, 1);
        const std::vector<RendCall> Summary = CallsIn("drawRect", kRoomPageSummary);
        ASSERT_EQ(Summary.size(), C.Summary ? 1u : 0u);
        if (C.Summary) {
            EXPECT_NEAR(Summary[0].Args[0], C.SummaryBox.X1, 1e-6);
            EXPECT_NEAR(Summary[0].Args[2], C.SummaryBox.X2, 1e-6);
        }
    }

    // The fields the input handling reads next frame.
    Window->StandaloneShellMode = false;
    // The layout fields describe the latest draw, which was the narrow standalone page, so the
    // default page is drawn again before they are read.
    DrawPage();
    const double S = -0.084, Xl = 0.346;
    // The split's grab band runs from S + 0.022 down to S - 0.01, that is from -0.062 to -0.094,
    // while the list and its scroll track both end higher, at 0.008. The band therefore does not
    // overlap the list, and a press belongs to one or the other.
    const struct
    {
        const char* Name;
        double Got, Expected;
    } Fields[] = {
        {"list x1", View->RoomPlayerListX1, -0.9},        {"list top", View->RoomPlayerListYTop, 0.7},
        {"list x2", View->RoomPlayerListX2, Xl},          {"list bottom", View->RoomPlayerListYBottom, S + 0.092},
        {"bar x1", View->RoomPlayerScrollX1, Xl - 0.016}, {"bar x2", View->RoomPlayerScrollX2, Xl - 0.002},
        {"track top", View->RoomPlayerScrollTrackTop, 0.654},
        {"track bottom", View->RoomPlayerScrollTrackBottom, S + 0.092},
        {"split x1", View->RoomSplitX1, -0.9},            {"split top", View->RoomSplitYTop, S + 0.022},
        {"split x2", View->RoomSplitX2, Xl},              {"split bottom", View->RoomSplitYBottom, S - 0.01},
        {"layout top", View->RoomSplitLayoutTop, 0.8},    {"layout bottom", View->RoomSplitLayoutBottom, -0.9},
    };
    for (const auto& F : Fields)
        EXPECT_NEAR(F.Got, F.Expected, 1e-9) << F.Name;
}

TEST_F(room_page, MoreParticipantsThanRowsScrollAndClamp)
{
    // V = floor((0.638 - 0.034) / 0.036) + 1 = 17 on this page.
    JoinRoom(Crowd(200));
    // The track is 0.646 long. With 17 of 200 rows visible the thumb's share is 17 * 0.646 / 200 =
    // 0.05491, just above the floor of 0.05, so this crowd checks the proportion and not the
    // floor.
    const double TrackTop = 0.654, TrackBottom = 0.008, Length = TrackTop - TrackBottom;
    const double ThumbH = std::max(0.05, 17 * Length / 200);
    struct Case
    {
        int Stored, Shown;
        double ThumbTop;
    };
    // The greatest scroll is 200 - 17 = 183 rows. At 50 the thumb has moved 50/183 of its free
    // travel of 0.59109, which puts its top near 0.4925. A stored 1000 is brought back to 183,
    // where the thumb rests on the track's bottom, and -4 is brought up to 0.
    const Case Cases[] = {
        {0, 0, TrackTop},
        {50, 50, TrackTop - (Length - ThumbH) * 50.0 / 183.0},
        {1000, 183, TrackBottom + ThumbH},
        {-4, 0, TrackTop},
    };
    for (const Case& C : Cases) {
        // The stored value is set before the draw because drawing does the clamping: DrawRoom
        // writes the corrected scroll back to the same field, and that is what is compared
        // afterwards.
        View->RoomPlayerScrollRows = C.Stored;
        DrawPage();
        EXPECT_EQ(View->RoomPlayerMaxScrollRows, 183);
        EXPECT_EQ(View->RoomPlayerScrollRows, C.Shown) << C.Stored;
        EXPECT_EQ(CallsIn("drawRect", kRoomPageInGameBox).size(), 17u) << "one in-game box a row";
        EXPECT_NEAR(View->RoomPlayerScrollThumbTop, C.ThumbTop, 1e-9) << C.Stored;
        EXPECT_NEAR(View->RoomPlayerScrollThumbTop - View->RoomPlayerScrollThumbBottom, ThumbH, 1e-9);
        const std::vector<RendCall> Thumb = ThumbCalls();
        ASSERT_EQ(Thumb.size(), 1u);
        EXPECT_NEAR(Thumb[0].Args[1], C.ThumbTop, 1e-6);
        EXPECT_TRUE(SameColour(Thumb[0].Color, SpringLobbyView::kHot));
    }

    // Everyone fits: no scrolling, the thumb is the whole track in the dim colour.
    JoinRoom(Crowd(3));
    // A scroll left over from a longer list: with three participants the maximum is 0, so the draw
    // must return it to 0 or the first two rows would stay out of reach.
    View->RoomPlayerScrollRows = 2;
    DrawPage();
    EXPECT_EQ(View->RoomPlayerMaxScrollRows, 0);
    EXPECT_EQ(View->RoomPlayerScrollRows, 0);
    EXPECT_EQ(CallsIn("drawRect", kRoomPageInGameBox).size(), 3u);
    EXPECT_NEAR(View->RoomPlayerScrollThumbTop, TrackTop, 1e-9);
    EXPECT_NEAR(View->RoomPlayerScrollThumbBottom, TrackBottom, 1e-9);
    const std::vector<RendCall> Thumb = ThumbCalls();
    ASSERT_EQ(Thumb.size(), 1u);
    EXPECT_TRUE(SameColour(Thumb[0].Color, SpringLobbyView::kDim));
}

TEST_F(room_page, EvenListIndexesAreShadedWhereverTheListIsScrolled)
{
    // Forty participants allow a scroll of up to 23, so none of the offsets below is clamped.
    JoinRoom(Crowd(40));
    for (const int Scroll : {0, 1, 2, 7}) {
        View->RoomPlayerScrollRows = Scroll;
        DrawPage();
        std::vector<double> Tops, Expected;
        for (const RendCall& Call : CallsIn("drawRect", kRoomPageEvenRow))
            Tops.push_back(Call.Args[1]);
        // Shading belongs to the participant's index, not to the place on screen, so rows keep
        // their shade while scrolling. At scroll 0 the rows 0, 2 to 16 are shaded, nine in number;
        // at scroll 1 the first shaded row is r = 1, index 2, and there are eight.
        for (int r = 0; r < 17; ++r)
            if ((Scroll + r) % 2 == 0)
                Expected.push_back(RowY(r) + 0.018);
        ASSERT_EQ(Tops.size(), Expected.size()) << Scroll;
        for (std::size_t k = 0; k < Tops.size(); ++k)
            EXPECT_NEAR(Tops[k], Expected[k], 1e-6) << Scroll << " row " << k;
    }
}

TEST_F(room_page, TheLocalRowIsFoundByEitherNameAndCarriesTheControls)
{
    struct Case
    {
        const char* Session;
        const char* Configured;
        bool Spectator;
        int LocalIndex; // -1: no local row
    };
    // Either name may identify the local player, whichever of the two is set. The third
    // participant has an empty name on purpose: comparing names without first ruling out empty
    // ones would make that participant local in the last case.
    const Case Cases[] = {
        {"me", "someone", false, 1},
        {"someone", "me", false, 1},
        {"", "me", true, 1},
        {"Me", "ME", false, -1}, // byte for byte, not by identity
        {"", "", false, -1},     // an empty name is nobody's, not the unnamed participant's
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Session) + "/" + C.Configured);
        JoinRoom({{"ann", 3, 1}, {"me", 5, 2}, {"", 6, 0}}, C.Session);
        Window->Settings.Username = C.Configured;
        Window->LocalSpectator = C.Spectator;
        DrawPage();
        const std::vector<RendCall> LocalFill = CallsIn("drawRect", kRoomPageLocalRow);
        const std::vector<Action> RowControls = {Action::LocalColor, Action::LocalSide, Action::LocalTeam,
                                                 Action::LocalAlly};
        // With no local participant the table offers no controls, but the controls row below it
        // remains, so one Ready hit is still expected.
        if (C.LocalIndex < 0) {
            EXPECT_TRUE(LocalFill.empty());
            EXPECT_TRUE(HitsOf(Action::LocalColor).empty());
            EXPECT_EQ(HitsOf(Action::LocalReady).size(), 1u) << "only the controls row's";
            continue;
        }
        // Row 1 has its text line at 0.602, its fill from 0.62 to 0.586 and its buttons' tops at
        // 0.619. The fill is 0.034 tall in a pitch of 0.036, which leaves a thin gap between rows.
        const double Y = RowY(C.LocalIndex);
        ASSERT_EQ(LocalFill.size(), 1u);
        EXPECT_NEAR(LocalFill[0].Args[1], Y + 0.018, 1e-6);
        EXPECT_NEAR(LocalFill[0].Args[3], Y - 0.016, 1e-6);
        for (const Action What : RowControls)
            EXPECT_EQ(HitsAt(What, Y + 0.017).size(), 1u) << static_cast<int>(What);
        // Ready toggles in the row and in the controls row both reach ToggleLocalReady.
        EXPECT_EQ(HitsAt(Action::LocalReady, Y + 0.017).size(), C.Spectator ? 0u : 1u) << "spec shows no toggle";
        EXPECT_EQ(HitsAt(Action::LocalReady, -0.026).size(), 1u);
        const std::vector<Hit> Team = HitsAt(Action::LocalTeam, Y + 0.017);
        ASSERT_EQ(Team.size(), 1u);
        // Team and Ally boxes alike, at least 0.062 and as wide as the headings the table shows.
        const std::vector<Hit> Ally = HitsAt(Action::LocalAlly, Y + 0.017);
        ASSERT_EQ(Ally.size(), 1u);
        EXPECT_GE(Team[0].X2 - Team[0].X1, 0.062 - 1e-9);
        EXPECT_NEAR(Ally[0].X2 - Ally[0].X1, Team[0].X2 - Team[0].X1, 1e-9);
    }
}

TEST_F(room_page, APendingTeamChangeShowsBoxesWithoutHitsAndNoPicker)
{
    JoinRoom({{"ann", 3, 1}, {"me", 5, 2}});
    // Opened once, before the loop. The second pass expects 16 entries again, so a pending change
    // must hide the picker without closing it.
    View->DropdownOpen = true;
    View->DropdownX1 = -0.5, View->DropdownTop = 0.5, View->DropdownX2 = -0.4;
    for (const Action Open : {Action::LocalTeam, Action::LocalAlly}) {
        View->OpenDropdown = Open;
        Window->PendingTeamAllyEdit = false;
        DrawPage();
        EXPECT_EQ(HitsOf(Action::LocalTeam).size(), 2u) << "the row's and the controls row's";
        EXPECT_EQ(HitsOf(Action::LocalAlly).size(), 2u);
        EXPECT_EQ(HitsOf(Open == Action::LocalTeam ? Action::SelectTeam : Action::SelectAlly).size(), 16u);
        EXPECT_TRUE(CallsIn("drawRect", kRoomPagePending).empty());

        // While a change is pending the boxes are still drawn, in the pending fill, but offer
        // nothing to click, so a second request cannot be started from the page.
        Window->PendingTeamAllyEdit = true;
        DrawPage();
        EXPECT_TRUE(HitsOf(Action::LocalTeam).empty());
        EXPECT_TRUE(HitsOf(Action::LocalAlly).empty());
        EXPECT_TRUE(HitsOf(Action::SelectTeam).empty());
        EXPECT_TRUE(HitsOf(Action::SelectAlly).empty());
        EXPECT_EQ(CallsIn("drawRect", kRoomPagePending).size(), 4u) << "two in the row, two in the controls row";
    }
}

TEST_F(room_page, AClickInAnEntrysOverlapSelectsTheLowerEntry)
{
    JoinRoom({{"ann", 1, 1}, {"me", 0, 0}});
    Window->State.Connected = Window->State.LoggedIn = true;
    Draw();
    const std::vector<Hit> Buttons = HitsOf(Action::LocalTeam);
    ASSERT_FALSE(Buttons.empty());
    // The last hit is the controls row's button, drawn after the one in the player table.
    Click((Buttons.back().X1 + Buttons.back().X2) / 2.0, (Buttons.back().YTop + Buttons.back().YBottom) / 2.0);
    ASSERT_TRUE(View->DropdownOpen);
    ASSERT_EQ(View->OpenDropdown, Action::LocalTeam);
    // Entries are 0.03 apart, so entry j begins at Y - 0.03 * j. Y - 0.105 falls in entry 3, which
    // spans 0.09 to 0.12 below the top, and is logged as team 4 because teams are shown counting
    // from one. Y - 0.123 is just past the start of entry 4, where the hit drawn later wins,
    // giving team 5. The 16 entries end at 0.48, yet Y - 0.483 still reaches the last.
    const double X = View->DropdownX1 + 0.01, Y = View->DropdownTop;
    struct Case
    {
        double At;
        const char* Logged;
    };
    const Case Cases[] = {
        {Y - 0.105, "requested team 4;"},  // inside entry 3 alone
        {Y - 0.123, "requested team 5;"},  // entry 3's hit reaches here, entry 4's is drawn later
        {Y - 0.483, "requested team 16;"}, // the last entry's hit reaches below the picker
    };
    for (const Case& C : Cases) {
        // Each click requests a team and closes the picker. A request still pending would leave
        // the next draw without entries, so both states are restored before it.
        Window->PendingTeamAllyEdit = false;
        View->DropdownOpen = true;
        Draw();
        ASSERT_EQ(HitsOf(Action::SelectTeam).size(), 16u);
        Click(X, C.At);
        EXPECT_TRUE(LoggedPrefix(C.Logged)) << C.Logged;
        EXPECT_FALSE(View->DropdownOpen);
    }
}

// Without a font the team picker keeps its 0.03 entries, opening below its button where they
// fit and higher where they do not; a page that moves or changes size closes it.
TEST_F(room_page, TheTeamPickerOpensWhereItFitsAndClosesWhenThePageMoves)
{
    JoinRoom({{"ann", 1, 1}, {"me", 0, 0}});
    View->OpenDropdown = Action::LocalTeam;
    View->DropdownX1 = -0.5, View->DropdownX2 = -0.45;
    for (const double Top : {0.5, -0.5}) {
        // Sixteen entries of 0.03 need 0.48. From 0.5 they end at 0.02, well inside the page; from
        // -0.5 they would end at -0.98, below the foot at -0.9, so the list begins at -0.42
        // instead.
        View->DropdownOpen = true;
        View->DropdownTop = Top;
        DrawPage();
        const std::vector<Hit> Entries = HitsOf(Action::SelectTeam);
        ASSERT_EQ(Entries.size(), 16u) << Top;
        EXPECT_NEAR(Entries[1].YTop - Entries[2].YTop, 0.03, 1e-9);
        // Below its button at 0.5; from -0.5 the page's foot (-0.9) leaves 0.4, so it rises.
        EXPECT_NEAR(Entries[0].YTop, Top > 0.0 ? 0.5 : -0.9 + 0.48, 1e-9) << Top;
    }
    // Two draws over the same rectangle have left the picker open, so the closing that follows
    // comes from the changed right edge and not from drawing as such.
    EXPECT_TRUE(View->DropdownOpen);
    DrawPage(-0.9, 0.8, 0.7, -0.9);
    EXPECT_FALSE(View->DropdownOpen) << "the page changed under the picker";
}

TEST_F(room_page, FactionAndColourPickersLayOutTheirEntries)
{
    JoinRoom({{"ann", 1, 1}, {"me", 0, 0}});
    View->DropdownOpen = true;
    View->DropdownX1 = -0.5, View->DropdownTop = 0.5;
    // With no side names known the faction picker is still expected to show one entry.
    const std::size_t Sides = std::max<std::size_t>(Window->GetBattleSideNames().size(), 1);
    struct Case
    {
        Action Open, Entry;
        double X2, Width;
        std::size_t Count;
    };
    // The colour case must stay last: the marks counted after the loop need the colour picker to
    // be the one left open.
    const Case Cases[] = {
        {Action::LocalSide, Action::SelectSide, -0.45, 0.17, Sides},  // at least 0.17 wide
        {Action::LocalSide, Action::SelectSide, -0.2, 0.3, Sides},    // or as wide as asked
        {Action::LocalColor, Action::SelectColor, -0.1, 0.16, 16},    // 0.16 whatever is asked
    };
    for (const Case& C : Cases) {
        View->OpenDropdown = C.Open;
        View->DropdownX2 = C.X2;
        DrawPage();
        const std::vector<Hit> Entries = HitsOf(C.Entry);
        ASSERT_EQ(Entries.size(), C.Count) << static_cast<int>(C.Open);
        double Right = -1.0;
        for (std::size_t j = 0; j < Entries.size(); ++j) {
            const Hit& E = Entries[j];
            EXPECT_EQ(E.Value, static_cast<int>(j));
            EXPECT_NEAR(E.YTop - E.YBottom, 0.04, 1e-9);
            // Colours fill a grid of four columns, row by row. Entry 6 is in column 2 of row 1, so
            // its left edge is at -0.42 and its top at 0.46.
            if (C.Open == Action::LocalColor) {
                EXPECT_NEAR(E.X1, -0.5 + 0.04 * static_cast<double>(j % 4), 1e-9) << j;
                EXPECT_NEAR(E.YTop, 0.5 - 0.04 * static_cast<double>(j / 4), 1e-9) << j;
            } else {
                EXPECT_NEAR(E.X1, -0.5, 1e-9);
                EXPECT_NEAR(E.YTop, 0.5 - 0.04 * static_cast<double>(j), 1e-9) << j;
            }
            Right = std::max(Right, E.X2);
        }
        EXPECT_NEAR(Right, -0.5 + C.Width, 1e-9);
    }

    // The local colour is marked in the grid; one not in the palette marks nothing.
    const auto Marks = [&] {
        // The mark is recognised as a hot line of width 1.5; the fifth argument of drawLine is the
        // width.
        std::size_t Count = 0;
        for (const RendCall& Call : CallsIn("drawLine", SpringLobbyView::kHot))
            Count += std::fabs(Call.Args[4] - 1.5f) < 1e-6f;
        return Count;
    };
    Window->LocalColor = SpringLobbyWindow::kBattleColorPalette[5];
    DrawPage();
    EXPECT_EQ(Marks(), 1u);
    Window->LocalColor = 0x123456;
    DrawPage();
    EXPECT_EQ(Marks(), 0u);
}

TEST_F(room_page, TheSplitIsHighlightedOnlyInTransformMode)
{
    JoinRoom({{"ann"}});
    // Line width tells the parts of the highlight apart: 1.4 for the line along the split, 1.2 for
    // the two short grips.
    const auto HotLines = [&](float Width) {
        std::vector<RendCall> Found;
        for (const RendCall& Call : CallsIn("drawLine", SpringLobbyView::kHot))
            if (std::fabs(Call.Args[4] - Width) < 1e-6f)
                Found.push_back(Call);
        return Found;
    };
    DrawPage();
    EXPECT_TRUE(HotLines(1.4f).empty());
    EXPECT_TRUE(HotLines(1.2f).empty());
    App.bAllowTransformEdit = true;
    DrawPage();
    const double S = -0.084;
    // The split line lies at S + 0.006, the middle of the grab band, with the grips 0.009 above
    // and below it and starting 0.04 left of the column's middle at -0.277.
    const std::vector<RendCall> Split = HotLines(1.4f), Grips = HotLines(1.2f);
    ASSERT_EQ(Split.size(), 1u);
    EXPECT_NEAR(Split[0].Args[1], S + 0.006, 1e-6);
    EXPECT_NEAR(Split[0].Args[0], -0.9, 1e-6);
    EXPECT_NEAR(Split[0].Args[2], 0.346, 1e-6);
    ASSERT_EQ(Grips.size(), 2u);
    const double Middle = (-0.9 + 0.346) / 2.0;
    EXPECT_NEAR(Grips[0].Args[0], Middle - 0.04, 1e-6);
    EXPECT_NEAR(Grips[0].Args[1], S + 0.015, 1e-6);
    EXPECT_NEAR(Grips[1].Args[1], S - 0.003, 1e-6);
}

TEST_F(room_page, OutsideValuesOutOfRangeDrawWithoutHarm)
{
    // The altered participants have indexes 0 to 10, so with 17 visible rows at scroll 0 each of
    // them is really drawn. Most of these values have no check of their own: what is tested is
    // that the draw completes and the counts below still hold.
    std::vector<RoomPlayer> Players = Crowd(200);
    Players[0].Color = -1;
    Players[1].Color = 0x7F12A0FF; // bits above the 24 colour bits
    Players[2].Name = std::string(5000, '\xE2');
    // The lengths are given explicitly because the name contains zero bytes, which would otherwise
    // end the string early.
    Players[3].Name = std::string("\xF0\x9F\x98\x80", 4) + std::string(3, '\0') + "\xFF\xFE";
    springlobby::BattleInfo& Battle = JoinRoom(Players);
    Battle.Title = std::string(100000, 'T');
    Battle.MaxPlayers = -5;
    Battle.SyncStatus = static_cast<springlobby::BattleSyncStatus>(99);
    Battle.ScriptTags.clear();
    auto& Parts = Window->State.BattleParticipants;
    Parts[4].Side = std::numeric_limits<int>::max();
    Parts[5].Side = -7;
    Parts[6].Team = std::numeric_limits<int>::max();
    Parts[7].Skill = 1e308;
    Parts[8].Skill = std::numeric_limits<double>::quiet_NaN();
    Parts[9].Bonus = -50;
    Parts[10].Rank = 1000;
    Window->LocalTeam = std::numeric_limits<int>::max();
    Window->LocalSide = std::numeric_limits<int>::min();
    DrawPage();
    const std::vector<RendCall> NoColour = CallsIn("drawRect", kRoomPageNoColour);
    // Of the 17 visible rows just the second has a colour. The top byte 0x7F is dropped and
    // 0x12A0FF remains, while the negative value is taken as no colour and not masked into white.
    EXPECT_EQ(NoColour.size(), 16u) << "every visible row but the second reports no colour";
    EXPECT_EQ(CallsIn("drawRect", GLColor(0x12 / 255.0f, 0xA0 / 255.0f, 0xFF / 255.0f, 1.0f)).size(), 1u);
    View->RoomPlayerScrollRows = 1 << 30;
    DrawPage();
    EXPECT_EQ(View->RoomPlayerScrollRows, 183);
}

// Titles, names and side names are cut by bytes, never inside a character.
TEST_F(room_page, CutsEndOnACharacterBoundary)
{
    const std::string Euro = "\xE2\x82\xAC";
    const struct
    {
        std::string Text;
        std::size_t Bytes;
        std::string Head;
    } Cases[] = {
        {"short", 8, "short"},
        {"exactly8", 8, "exactly8"},
        {std::string(35, 'a') + Euro + "tail", 36, std::string(35, 'a')},
        {std::string(35, 'a') + Euro + "tail", 38, std::string(35, 'a') + Euro},
        {Euro + Euro, 5, Euro},
        {"\xE2\xE2\xE2\xE2", 2, "\xE2\xE2"}, // stray lead bytes are characters of their own
        {"abc", 0, ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(springlobby::Utf8Head(C.Text, C.Bytes), C.Head) << C.Text << " " << C.Bytes;
}

TEST_F(room_page, WithoutABattleOnlyThePromptIsDrawnAndThePreviewIsEmpty)
{
    JoinRoom({{"ann"}});
    Window->CurrentBattleID = -1;
    Window->State.Battles.clear();
    // Values left by an earlier page are planted first, since fields that were already zero would
    // pass unchanged. The draw must collapse the map preview's rectangle and drop the selectable
    // chat lines, or input could still act on things no longer shown.
    View->MapViewerX1 = View->MapViewerYTop = View->MapViewerX2 = View->MapViewerYBottom = 0.5;
    View->MapViewerHover = true;
    View->SelectableChatLines.push_back({});
    View->NextSelectableChatLineId = 3;
    DrawPage();
    EXPECT_TRUE(View->Hits.empty());
    EXPECT_TRUE(Rend.CallsNamed("drawRect").empty());
    EXPECT_FALSE(View->MapViewerHover);
    EXPECT_EQ(View->MapViewerX1, 0.0);
    EXPECT_EQ(View->MapViewerYTop, 0.0);
    EXPECT_EQ(View->MapViewerX2, 0.0);
    EXPECT_EQ(View->MapViewerYBottom, 0.0);
    EXPECT_TRUE(View->SelectableChatLines.empty());
    EXPECT_EQ(View->NextSelectableChatLineId, 0);
}

} // namespace
