// The console's log view on the real Log: which entries are shown and in what order, the
// status line, the filters, pause, the keys, the drawn rows read back from the glyph quads of
// the real text renderer, the render cache, the slow-frame diagnostic, the damage decision and
// UTF-8 safe column cuts.
#include <cmath>

#include "console_fixture.h"

namespace console_test {
namespace {

// Entries go into the real Log, the window filters them into a list and draws that list, and the
// tests check either end: the list through FilteredEntries, the drawing through glyph quads turned
// back into text. A rebuild refreshes the list, while the quads are those of the last
// DrawConsole(), so a test on drawn rows has to draw first. Drawn columns are told apart by
// colour, leading text or starting X, and the helpers assume the log's 15 px font. Time is under
// the tests' control: TickNow drives the rate limits and SteadyNow the measured frame times.
class view : public ConsoleTest
{
protected:
    // Returns the list as the last rebuild left it, without rebuilding or drawing, so a test can
    // tell whether an action refreshed the view by itself. Open() must have set Console.
    std::vector<std::string> ShownMessages()
    {
        std::vector<std::string> Out;
        for (const Log::Entry& Entry : A::FilteredEntries(*Console))
            Out.push_back(Entry.Message);
        return Out;
    }
    // Rows as drawn: the message runs of every level, top to bottom.
    std::vector<std::string> DrawnMessages()
    {
        std::vector<GlyphRun> Runs = GlyphRuns(15);
        std::vector<std::pair<float, std::string>> Rows;
        // Found once before the loop, as it decodes the whole frame again. It needs the category
        // column on screen.
        const double MessageX = MessageColumnX();
        // Runs arrive in the order of the draw calls, not of the rows, so a message is recognised
        // by starting at the message column. The tolerance is far below one pixel, which is 0.002
        // on a 1000 px wide screen.
        for (const GlyphRun& Run : Runs)
            if (std::fabs(Run.X - MessageX) < 1e-4)
                Rows.emplace_back(Run.Y, Run.Text);
        // Y grows upwards in NDC, so descending Y is top to bottom.
        std::sort(Rows.begin(), Rows.end(), [](const auto& L, const auto& R) { return L.first > R.first; });
        std::vector<std::string> Out;
        for (auto& Row : Rows)
            Out.push_back(Row.second);
        return Out;
    }
    // Where messages start with all columns shown: after the category column, as wide as the
    // widest category drawn.
    double MessageColumnX()
    {
        // The screen is 2 units wide in NDC, so a cell of w pixels takes 2w / Width.
        const double CharW = 2.0 * Text->GetCellWidth(15) / Screen.Width;
        double X = 0.0;
        size_t Widest = 0;
        for (const GlyphRun& Run : GlyphRuns(15))
            if (widgets_test::SameColour(Run.Colour, kCategoryColour)) {
                X = Run.X;
                Widest = std::max(Widest, Run.Text.size());
            }
        return X + double(Widest) * CharW;
    }
    static inline const GLColor kCategoryColour{0.47f, 0.88f, 0.56f, 1.0f};
    // The log area's cell width and the right edge of its rows (inside its padding), in NDC.
    struct LogSpan
    {
        double CharW, Right;
    };
    LogSpan SpanOf(DebugConsoleWindow& W) const
    {
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        W.GetChildRectScaling(A::pLog(W), X1, Y1, X2, Y2);
        // One pixel is 2 / Width in NDC, so 8 / Width takes 4 pixels of padding off the right
        // edge.
        return {2.0 * Text->GetCellWidth(15) / Screen.Width, X2 - 8.0 / Screen.Width};
    }
    // The console at its minimum size, which is also the size a new one gets on a 1440 x 900
    // screen (half the screen is less than the minimum).
    DebugConsoleWindow& OpenSmallest()
    {
        // The screen size is set before Open(), so that the window is created for this screen and
        // not for the fixture's.
        Screen.Width = 1440;
        Screen.Height = 900;
        DebugConsoleWindow& W = Open();
        // A width of 820 px on 1440 gives 0.569, and spanning from -0.569 to 0.569 covers 1.139 of
        // the 2 NDC units, which is 820 px again. The height of 500 on 900 works the same way.
        const double HalfW = W.MinWidthPx / Screen.Width, HalfH = W.MinHeightPx / Screen.Height;
        W.SetGeometry(-HalfW, HalfH, HalfW, -HalfH);
        return W;
    }
};

TEST_F(view, NewestMatchingEntriesOldestFirstWithTheStatusLine)
{
    std::string Error;
    // The file is opened before the window so that the first status line can name it.
    ASSERT_TRUE(Log::Get().OpenFile(Runtime->Dir / "session.log", &Error)) << Error;
    for (int i = 0; i < 1000; ++i)
        Write(LogLevel::Info, "bulk", "entry " + std::to_string(i));
    for (int i = 0; i < 5; ++i)
        Write(LogLevel::Debug, "other", "hidden " + std::to_string(i));
    DebugConsoleWindow& W = Open();
    // Switching Debug off hides the five "other" entries: 1005 in total, 1000 matching. The view
    // keeps the newest 240 of those, so it starts at 1000 - 240 = 760.
    A::pDebug(W)->SetChecked(false, true);
    const auto Shown = ShownMessages();
    ASSERT_EQ(Shown.size(), 240u);
    EXPECT_EQ(Shown.front(), "entry 760");
    EXPECT_EQ(Shown.back(), "entry 999");
    EXPECT_EQ(A::pStatus(W)->sText,
              "240 latest shown / 1000 matching / 1005 total | " + (Runtime->Dir / "session.log"));
    // The window's own status bar carries the same text as the label.
    EXPECT_EQ(W.sStatusBarText, A::pStatus(W)->sText);

    Log::Get().Clear();
    for (int i = 0; i < 100; ++i)
        Write(LogLevel::Info, "bulk", "entry " + std::to_string(i));
    // TickNow stands still in this test, so only a forced rebuild may renew the status line. With
    // 100 entries nothing is left out, and the word "latest" disappears. Clearing the log did not
    // close its file, whose path is still shown.
    A::Rebuild(W, true);
    EXPECT_EQ(ShownMessages().size(), 100u);
    EXPECT_EQ(A::pStatus(W)->sText, "100 shown / 100 matching / 100 total | " + (Runtime->Dir / "session.log"));
}

TEST_F(view, StatusLineRefreshesAtMostEvery250MsUnlessForced)
{
    DebugConsoleWindow& W = Open();
    Write(LogLevel::Info, "a", "one");
    // Opening the window set the status line for an empty log. 100 ms later the list may already
    // grow, but the line must still say 0.
    TickNow += 100;
    A::Rebuild(W, false);
    EXPECT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(A::pStatus(W)->sText.rfind("0 shown", 0), 0u) << "too soon for the status line";
    // 100 + 150 reaches exactly 250 ms, which is already enough for a refresh.
    TickNow += 150;
    Write(LogLevel::Info, "a", "two");
    A::Rebuild(W, false);
    EXPECT_EQ(A::pStatus(W)->sText.rfind("2 shown / 2 matching / 2 total", 0), 0u) << A::pStatus(W)->sText;
}

TEST_F(view, SearchIgnoresAsciiCaseButNotFunctionOrThread)
{
    // The arguments after the message are file, function and line. "Zebra" occurs in the function
    // name alone, so finding it would mean that functions are searched.
    Log::Get().WriteAt(LogLevel::Warning, "Network", "socket closed", "net/socket.cpp", "ZebraFunction", 12);
    Log::Get().WriteAt(LogLevel::Info, "deck", "Playback STARTED", "deck/player.cpp", "Play", 3);
    Log::Get().WriteAt(LogLevel::Info, "ui", "nothing here", "ui/Panel.CPP", "Draw", 4);
    DebugConsoleWindow& W = Open();
    // This thread wrote the three entries, so a search that looked at ThreadID would return all of
    // them instead of none.
    const std::string Thread = Log::Get().Entries().front().ThreadID;
    struct Case
    {
        std::string Search;
        std::vector<std::string> Expected;
    };
    // Case is folded on both sides: "PANEL.cpp" finds "ui/Panel.CPP", and "started" finds
    // "STARTED". The empty search at the end must bring everything back.
    const Case Cases[] = {
        {"NETWORK", {"socket closed"}},        // category
        {"warning", {"socket closed"}},        // level name
        {"started", {"Playback STARTED"}},     // message
        {"PANEL.cpp", {"nothing here"}},       // file
        {"zebra", {}},                         // only in Function
        {Thread, {}},                          // only in ThreadID
        {"", {"socket closed", "Playback STARTED", "nothing here"}},
    };
    for (const Case& C : Cases) {
        // The changed text alone has to renew the list; no rebuild is asked for here.
        A::pSearch(W)->SetText(C.Search, true);
        EXPECT_EQ(ShownMessages(), C.Expected) << C.Search;
    }
}

TEST_F(view, CategoryFilterIsExactAndMinimumLevelSetsTheToggles)
{
    Write(LogLevel::Info, "net", "lower");
    Write(LogLevel::Info, "Net", "upper");
    Write(LogLevel::Info, "Network", "longer");
    Write(LogLevel::Warning, "net", "warn");
    Write(LogLevel::Error, "net", "error");
    Write(LogLevel::Critical, "net", "critical");
    DebugConsoleWindow& W = Open();
    // The comparison is exact and respects case, so "Net" takes neither "net" nor the longer
    // "Network".
    W.SetCategoryFilter("Net");
    EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"upper"}));
    EXPECT_EQ(A::pCategoryFilter(W)->sText, "Cat: Net");
    W.SetCategoryFilter("net");
    EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"lower", "warn", "error", "critical"}));

    // These toggles save as they are switched, which leaves a settings file to compare with after
    // the application's own calls.
    for (GLToggleButton* Level : {A::pTrace(W), A::pDebug(W), A::pInfo(W)})
        Level->SetChecked(false, true);
    const std::string Saved = tarvik_test::ReadFile(DebugConsoleWindow::SettingsPath());
    W.SetMinimumLogLevel(LogLevel::Error);
    // The array is indexed by level, Trace at 0 to Critical at 5. A minimum of Error sets all six
    // entries, so it overrides whatever the toggles held before.
    EXPECT_EQ(A::SeverityEnabled(W), (std::array<bool, 6>{false, false, false, false, true, true}));
    EXPECT_FALSE(A::pWarning(W)->bChecked);
    EXPECT_EQ(A::pWarning(W)->sText, "Warn");
    EXPECT_TRUE(A::pCritical(W)->bChecked);
    EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"error", "critical"}));
    W.SetCategoryFilter("Network");
    EXPECT_EQ(tarvik_test::ReadFile(DebugConsoleWindow::SettingsPath()), Saved)
        << "the application's filter calls are not saved";
}

TEST_F(view, CategoryButtonCyclesThroughTheSortedCategoriesWithoutConsole)
{
    Write(LogLevel::Info, "b", "1");
    Write(LogLevel::Info, "Console", "2");
    Write(LogLevel::Info, "a", "3");
    DebugConsoleWindow& W = Open();
    std::vector<std::string> Captions;
    // Four clicks go once round and start again: from all to a, to b, back to all, to a. The names
    // are sorted although "b" was logged first, and "Console" is skipped although entries of it
    // exist.
    for (int i = 0; i < 4; ++i) {
        A::pCategoryFilter(W)->SignalButtonClick.emit();
        Captions.push_back(A::pCategoryFilter(W)->sText);
    }
    EXPECT_EQ(Captions, (std::vector<std::string>{"Cat: a", "Cat: b", "Cat: All", "Cat: a"}));
    EXPECT_NE(tarvik_test::ReadFile(DebugConsoleWindow::SettingsPath()).find("\"category_filter\": \"a\""),
              std::string::npos);
    // A filter whose category is not in the log has no successor in the cycle, so the click goes
    // to all and not to the first category.
    W.SetCategoryFilter("gone");
    A::pCategoryFilter(W)->SignalButtonClick.emit();
    EXPECT_EQ(A::CategoryFilter(W), "");
    EXPECT_EQ(A::pCategoryFilter(W)->sText, "Cat: All");
}

TEST_F(view, ResetFiltersClearsSearchCategoryAndLevels)
{
    Write(LogLevel::Trace, "x", "t");
    Write(LogLevel::Info, "y", "i");
    DebugConsoleWindow& W = Open();
    // The search, the category and the level are all narrowed, so a reset that forgot one of them
    // would leave an entry hidden or a caption wrong.
    A::pSearch(W)->SetText("nothing matches", true);
    W.SetCategoryFilter("x");
    A::pTrace(W)->SetChecked(false, true);
    EXPECT_TRUE(ShownMessages().empty());
    A::pResetFilters(W)->SignalButtonClick.emit();
    EXPECT_EQ(A::pSearch(W)->GetText(), "");
    EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"t", "i"}));
    EXPECT_TRUE(A::pTrace(W)->bChecked);
    EXPECT_EQ(A::pCategoryFilter(W)->sText, "Cat: All");
}

TEST_F(view, PauseFreezesTheViewUntilItIsSwitchedOff)
{
    for (int i = 0; i < 5; ++i)
        Write(LogLevel::Info, "p", "before " + std::to_string(i));
    DebugConsoleWindow& W = Open();
    // Pausing takes a snapshot of the entries, and the view is filtered from that instead of from
    // the live log.
    A::pPause(W)->SetChecked(true, true);
    EXPECT_EQ(A::pPause(W)->sText, "Paused");
    for (int i = 0; i < 10; ++i)
        Write(LogLevel::Info, "p", "after " + std::to_string(i));
    // Drawing gives the window the chance to pick up the ten new entries; the count must still be
    // 5 afterwards.
    DrawConsole();
    EXPECT_EQ(ShownMessages().size(), 5u);
    // Switching pause off rebuilds at once: 5 old and 10 new entries make 15 without a draw.
    A::pPause(W)->SetChecked(false, true);
    EXPECT_EQ(A::pPause(W)->sText, "Live");
    EXPECT_EQ(ShownMessages().size(), 15u);

    // Clearing drops the snapshot: the paused view follows the live log again.
    A::pPause(W)->SetChecked(true, true);
    A::pClear(W)->SignalButtonClick.emit();
    Write(LogLevel::Info, "p", "fresh");
    DrawConsole();
    EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"fresh"}));
}

TEST_F(view, RowsAreDrawnAsColouredColumns)
{
    // Each brace is replaced by one blank, so "{red}" is drawn as " red ". The row keeps its
    // length, and the text is not taken for colour codes.
    Write(LogLevel::Warning, std::string(30, 'c'), "thirty {red}braces{-}");
    // Twenty is the first length to be cut: the brackets and the blank add 3, making 23 bytes
    // against the column's 22. A name of 19 makes exactly 22 and stays whole.
    Write(LogLevel::Error, std::string(20, 'd'), "twenty");
    Write(LogLevel::Info, std::string(19, 'e'), "nineteen");
    DebugConsoleWindow& W = Open();
    DrawConsole();
    const std::vector<GlyphRun> Runs = GlyphRuns(15);
    std::vector<std::string> Categories, Levels, Frames;
    for (const GlyphRun& Run : Runs) {
        if (widgets_test::SameColour(Run.Colour, GLColor(0.47f, 0.88f, 0.56f, 1.0f)))
            Categories.push_back(Run.Text);
        if (Run.Text.rfind("[F", 0) == 0) {
            Frames.push_back(Run.Text);
            EXPECT_TRUE(widgets_test::SameColour(Run.Colour, GLColor(0.75f, 0.66f, 1.0f, 1.0f)));
        }
        // The label is compared whole, with its trailing blank, because columns are drawn padded
        // and a run includes its blanks.
        if (Run.Text == "[Warning] ") {
            Levels.push_back(Run.Text);
            EXPECT_TRUE(widgets_test::SameColour(Run.Colour, GLColor(1.0f, 0.84f, 0.35f, 1.0f)));
        }
    }
    // Cut categories end in "..." within the column's 22 bytes; one that fits is whole.
    EXPECT_EQ(Categories, (std::vector<std::string>{"[" + std::string(16, 'c') + "...] ",
                                                    "[" + std::string(16, 'd') + "...] ",
                                                    "[" + std::string(19, 'e') + "] "}));
    EXPECT_EQ(Frames.size(), 3u);
    EXPECT_EQ(Levels.size(), 1u);
    // Read before the columns are switched off, since DrawnMessages() finds its column through the
    // category runs.
    EXPECT_EQ(DrawnMessages(), (std::vector<std::string>{"thirty  red braces - ", "twenty", "nineteen"}));

    // Without the time, level and category columns the message follows the frame.
    A::pTimestamp(W)->SetChecked(false, true);
    A::pSeverity(W)->SetChecked(false, true);
    A::pCategory(W)->SetChecked(false, true);
    EXPECT_EQ(A::pTimestamp(W)->sText, "No Time");
    DrawConsole();
    // DrawnMessages() would be of no use here: without a category column its position would come
    // out as 0.
    for (const GlyphRun& Run : GlyphRuns(15))
        EXPECT_EQ(Run.Text.find("[Warning]"), std::string::npos);
}

// Each column is as wide as its widest text among the shown entries, so that a short category
// or level leaves its room to the messages: the columns line up, the message column starts
// right after the widest category, and a message that fits the rest of the row shows whole.
TEST_F(view, ColumnsAreAsWideAsTheirWidestTexts)
{
    // The smallest window makes room scarce, so a column wider than its texts would cost the
    // messages characters.
    DebugConsoleWindow& W = OpenSmallest();
    Write(LogLevel::Info, "net", "short");
    Write(LogLevel::Info, "render", "placeholder");
    A::Rebuild(W, true);
    DrawConsole();
    const auto [CharW, Right] = SpanOf(W);
    std::vector<GlyphRun> Categories, Levels;
    for (const GlyphRun& Run : GlyphRuns(15)) {
        if (widgets_test::SameColour(Run.Colour, kCategoryColour))
            Categories.push_back(Run);
        if (Run.Text == "[Info] ")
            Levels.push_back(Run);
    }
    ASSERT_EQ(Categories.size(), 2u);
    ASSERT_EQ(Levels.size(), 2u);
    // Both names start at the same X although their lengths differ, so the column is shared and
    // not laid out row by row.
    EXPECT_NEAR(Categories[0].X, Categories[1].X, 1e-5);
    EXPECT_NEAR(Levels[0].X + 7 * CharW, Categories[0].X, 1e-5) << "the category follows \"[Info] \" at once";
    const double MessageX = Categories[0].X + 9 * CharW; // after "[render] "
    EXPECT_NEAR(MessageColumnX(), MessageX, 1e-5);

    // A message as long as the row's room after the columns: whole, up to the log's edge.
    const size_t Room = size_t(std::floor((Right - MessageX) / CharW + 1e-6));
    ASSERT_GT(Room, 20u);
    std::string Whole;
    // The filler is repeated past the needed length and then cut to exactly Room characters.
    while (Whole.size() < Room)
        Whole += "ToggleDeveloperConsole ";
    Whole.resize(Room);
    // The filler has a blank in every 23rd place, so the cut could end on one. A visible last
    // character makes the comparison cover the full width.
    Whole.back() = 'x';
    Write(LogLevel::Info, "render", Whole);
    A::Rebuild(W, true);
    DrawConsole();
    // One cell too little in the window's own sum would shorten this message and put "..." in its
    // middle.
    EXPECT_EQ(DrawnMessages().back(), Whole);
}

TEST_F(view, LongMessagesWrapInTheirColumnOrLoseTheirMiddle)
{
    // Four rows or so in the column: the entry fits the view whole.
    const std::string Long = "longer than the column this window has";
    struct Case
    {
        const char* Name;
        const char* Category;
        bool bWrap;      // the Wrap toggle
        bool bWhole;     // drawn whole over several rows, else one row with "..." for its middle
    } const Cases[] = {
        {"command output wraps without the toggle", "Console", false, true},
        {"other entries are cut", "net", false, false},
        {"the toggle wraps them too", "net", true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The entries of the case before would otherwise be drawn as further rows.
        Log::Get().Clear();
        DebugConsoleWindow& W = OpenSmallest();
        // Set explicitly even when it is off, because a new window loads the toggle from the
        // settings file and could inherit the case before.
        A::pWrap(W)->SetChecked(C.bWrap, true);
        Write(LogLevel::Info, C.Category, Long);
        // Marks where the long entry ends: whatever is drawn above this row belongs to that entry.
        Write(LogLevel::Info, "net", "short");
        A::Rebuild(W, true);
        DrawConsole();

        const auto [CharW, Right] = SpanOf(W);
        // Rows are 1.18 cell heights apart, converted to NDC by 2 / Height.
        const double LineH = 2.0 * Text->GetCellHeight(15) / Screen.Height * 1.18;
        std::vector<std::pair<float, std::string>> Rows;
        for (const GlyphRun& Run : GlyphRuns(15))
            if (std::fabs(Run.X - MessageColumnX()) < 1e-4) {
                EXPECT_LE(Run.X + Run.Text.size() * CharW, Right + 1e-6) << "past the column: " << Run.Text;
                Rows.emplace_back(Run.Y, Run.Text);
            }
        std::sort(Rows.begin(), Rows.end(), [](const auto& L, const auto& R) { return L.first > R.first; });
        ASSERT_GE(Rows.size(), 2u);
        EXPECT_EQ(Rows.back().second, "short") << "the next entry follows the last row";
        // Once the marker is removed, the remaining rows are those of the long message alone.
        Rows.pop_back();
        if (C.bWhole) {
            ASSERT_GT(Rows.size(), 1u);
            std::string Joined;
            // Wrapping breaks at blanks and does not draw the blank it breaks at, so joining the
            // rows with one blank must give back the original text.
            for (size_t i = 0; i < Rows.size(); ++i)
                Joined += (i ? " " : "") + Rows[i].second;
            for (size_t i = 1; i < Rows.size(); ++i)
                EXPECT_NEAR(Rows[i - 1].first - Rows[i].first, LineH, 1e-4) << "one row below the other";
            EXPECT_EQ(Joined, Long);
        } else {
            ASSERT_EQ(Rows.size(), 1u);
            const std::string& Shown = Rows[0].second;
            const size_t Dots = Shown.find("...");
            ASSERT_NE(Dots, std::string::npos) << Shown;
            ASSERT_GT(Dots, 0u) << "the start shows";
            // The text on either side of the dots must be a true beginning and a true end of the
            // message, which the two comparisons below check against Long.
            const std::string Head = Shown.substr(0, Dots), Tail = Shown.substr(Dots + 3);
            ASSERT_FALSE(Tail.empty()) << "the end shows";
            EXPECT_EQ(Long.rfind(Head, 0), 0u) << Shown;
            EXPECT_EQ(Long.compare(Long.size() - Tail.size(), Tail.size(), Tail), 0) << Shown;
            // A row that stops more than one cell short of the edge has dropped a character it had
            // room for.
            EXPECT_GT(Shown.size() * CharW, Right - MessageColumnX() - CharW) << "fills the column";
        }
        // The other columns stay on the first row of each entry.
        size_t Frames = 0;
        for (const GlyphRun& Run : GlyphRuns(15))
            Frames += Run.Text.rfind("[F", 0) == 0;
        EXPECT_EQ(Frames, 2u);
        App.DestroyWindow(W.WindowID);
        Console = nullptr;
    }
}

TEST_F(view, HelpOutputIsShownWholeAtTheSmallestSize)
{
    DebugConsoleWindow& W = OpenSmallest();
    A::Submit(W, "help");
    DrawConsole();
    std::vector<std::string> Lines;
    // The expected lines come from the registered commands themselves, so a command registered
    // elsewhere in the process does not break the test.
    for (const auto& [Name, Description] : Log::Get().Commands())
        Lines.push_back(Name + " - " + Description);
    ASSERT_FALSE(Lines.empty());

    // Each drawn entry's rows: from its frame column's row down to the next entry's.
    const auto [CharW, Right] = SpanOf(W);
    const std::vector<GlyphRun> Runs = GlyphRuns(15);
    std::vector<float> Starts;
    std::vector<std::pair<float, std::string>> Rows;
    for (const GlyphRun& Run : Runs) {
        // The frame column appears on the first row of an entry only, so its Y values mark where
        // entries begin.
        if (Run.Text.rfind("[F", 0) == 0)
            Starts.push_back(Run.Y);
        if (std::fabs(Run.X - MessageColumnX()) < 1e-4) {
            EXPECT_LE(Run.X + Run.Text.size() * CharW, Right + 1e-6) << "past the column: " << Run.Text;
            Rows.emplace_back(Run.Y, Run.Text);
        }
    }
    std::sort(Starts.begin(), Starts.end(), std::greater<float>());
    std::sort(Rows.begin(), Rows.end(), [](const auto& L, const auto& R) { return L.first > R.first; });
    ASSERT_FALSE(Starts.empty());
    std::vector<std::string> Entries;
    for (const auto& [Y, Piece] : Rows) {
        // A row belongs to the last entry that starts at or above it, so counting those starts
        // gives its number. With starts at 0.5 and 0.3, a row at 0.4 counts one and continues the
        // first entry, while a row at 0.3 counts two and opens the second.
        const size_t Entry =
            size_t(std::count_if(Starts.begin(), Starts.end(), [&](float S) { return S >= Y - 1e-4f; }));
        // A count of 0 would be a row above the first start, the rest of an entry whose beginning
        // was scrolled out of view.
        ASSERT_GE(Entry, 1u);
        Entries.resize(std::max(Entries.size(), Entry));
        // The pieces are joined with the blank that the wrap left out.
        Entries[Entry - 1] += (Entries[Entry - 1].empty() ? "" : " ") + Piece;
    }
    // Each on a row of its own or wrapped over several (the Console's replies always wrap).
    EXPECT_GE(Rows.size(), Entries.size());
    ASSERT_EQ(Entries.size(), Starts.size());
    // Looks for each entry among the help lines instead of comparing the two lists, as the view
    // may be too low to show them all.
    for (const std::string& Entry : Entries)
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), Entry), Lines.end()) << "not a whole help line: " << Entry;
    EXPECT_EQ(Entries.back(), Lines.back()) << "the newest line is shown";

    // Scrolled by hand to the bottom, the view ends at the same rows.
    const std::vector<std::string> Auto = DrawnMessages();
    A::pAutoScroll(W)->SetChecked(false, true);
    // 0 is the bottom of the scroll range, the place automatic scrolling keeps to. Both ways must
    // agree on the heights of wrapped rows.
    A::pScroll(W)->Value = 0.0;
    DrawConsole();
    EXPECT_EQ(DrawnMessages(), Auto);
}

TEST_F(view, StatusLineTextFitsInsideItsLabel)
{
    struct Case
    {
        double HeightPx; // of the window
        int WantPx;
    } const Cases[] = {
        {500, 10}, // the minimum: a 20 px label
        {900, 14}, // tall enough for the style's size
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.HeightPx);
        DebugConsoleWindow& W = OpenSmallest();
        // The height is a fraction of the 900 px screen: 500 / 900 either side of the middle makes
        // a 500 px window, and 900 / 900 fills the screen. The width stays at the minimum.
        W.SetGeometry(W.X1, C.HeightPx / Screen.Height, W.X2, -C.HeightPx / Screen.Height);
        DrawConsole();
        GLLabel& Status = *A::pStatus(W);
        // The label's font shrinks with the window, from 14 px when there is room down to 10 px at
        // the minimum height.
        EXPECT_EQ(Status.FontPx, C.WantPx);
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        W.GetChildRectScaling(&Status, X1, Top, X2, Bottom);
        const double Border = Status.BorderWidth / Screen.Height; // half the line, in NDC
        size_t Glyphs = 0;
        // Goes through the quads of every font atlas, since GlyphRuns(15) would miss a label drawn
        // at 10 or 14 px.
        for (const widgets_test::RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            for (const RendTexturedQuad& Q : Call.Quads) {
                const double Mid = 0.5 * (Q.Y1 + Q.Y2);
                // A glyph is taken as the label's when its middle lies inside the rectangle. One
                // that sticks out at the top or bottom is still caught that way and fails the
                // check below.
                if (Q.X1 < X1 || Q.X2 > X2 || Mid > Top || Mid < Bottom)
                    continue;
                ++Glyphs;
                // A glyph cell keeps a blank pixel on each edge, which may touch the border.
                const double Blank = 2.0 / Screen.Height;
                EXPECT_LE(std::max(Q.Y1, Q.Y2), Top - Border + Blank);
                EXPECT_GE(std::min(Q.Y1, Q.Y2), Bottom + Border - Blank);
            }
        // Without this count the loop would pass when it found no glyph at all.
        EXPECT_GT(Glyphs, 20u) << "the status text is drawn";
        App.DestroyWindow(W.WindowID);
        Console = nullptr;
    }
}

TEST_F(view, EmptyLogDrawsThePlaceholderAndNoRows)
{
    DebugConsoleWindow& W = Open();
    DrawConsole();
    const auto Placeholder = TextCalls(*A::pLog(W)->pPlaceholderColor);
    const std::vector<GlyphRun> Runs = GlyphRuns(15);
    const auto It = std::find_if(Runs.begin(), Runs.end(), [](const GlyphRun& R) { return R.Text == "No log messages"; });
    ASSERT_NE(It, Runs.end());
    EXPECT_TRUE(widgets_test::SameColour(It->Colour, *A::pLog(W)->pPlaceholderColor));
    for (const GlyphRun& Run : Runs)
        EXPECT_NE(Run.Text.rfind("[F", 0), 0u) << "no rows";
    // The rows are clipped by a stencil of the log rectangle, the last one defined.
    const auto Stencil = Rend.CallsNamed("DefineStencil");
    ASSERT_FALSE(Stencil.empty());
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    W.GetChildRectScaling(A::pLog(W), X1, Y1, X2, Y2);
    EXPECT_EQ(Stencil.back().Args, (std::vector<float>{float(X1), float(Y1), float(X2), float(Y2)}));
    // A stencil test left on would go on clipping whatever is drawn after the console.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(view, DepthTestIsSwitchedOffForTheRowsAndRestored)
{
    Open();
    // Both starting states are tried, because code that simply enabled or disabled the test at the
    // end would pass with one of them.
    glEnable(GL_DEPTH_TEST);
    DrawConsole();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    DrawConsole();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(view, AutoScrollShowsTheNewestRowAndManualScrollTheOldest)
{
    for (int i = 0; i < 200; ++i)
        Write(LogLevel::Info, "s", "row " + std::to_string(i));
    DebugConsoleWindow& W = Open();
    DrawConsole();
    std::vector<std::string> Rows = DrawnMessages();
    // Some rows but not all must fit, otherwise both ends of the log would be on screen and the
    // scroll position would prove nothing.
    ASSERT_GT(Rows.size(), 3u);
    ASSERT_LT(Rows.size(), 200u);
    EXPECT_EQ(Rows.back(), "row 199");
    EXPECT_EQ(A::pScroll(W)->Value, 0.0);

    A::pAutoScroll(W)->SetChecked(false, true);
    EXPECT_EQ(A::pAutoScroll(W)->sText, "Manual");
    // 1 is the top of the range and shows the oldest row, the opposite of automatic scrolling's 0.
    A::pScroll(W)->Value = 1.0;
    DrawConsole();
    Rows = DrawnMessages();
    ASSERT_FALSE(Rows.empty());
    EXPECT_EQ(Rows.front(), "row 0");
    EXPECT_EQ(A::pScroll(W)->Value, 1.0) << "a manual position stays";
    Write(LogLevel::Info, "s", "row 200");
    DrawConsole();
    // With 201 entries the log is still below the 240 that the view lists, so "row 0" has not
    // dropped out and must stay on top.
    EXPECT_EQ(DrawnMessages().front(), "row 0");

    A::pAutoScroll(W)->SetChecked(true, true);
    Write(LogLevel::Info, "s", "row 201");
    DrawConsole();
    EXPECT_EQ(DrawnMessages().back(), "row 201");
}

TEST_F(view, UnchangedLogReusesTheCachedRunsInAtMostFifteenCalls)
{
    // One entry for each level, so that no level's draw calls are missing from the count at the
    // end.
    for (int Level = 0; Level < 6; ++Level)
        Write(LogLevel(Level), "cat" + std::to_string(Level), "message " + std::to_string(Level));
    DebugConsoleWindow& W = Open();
    const unsigned Atlas = Text->GetAtlasTexture(15);
    // Returns copies, because the next DrawConsole() clears the recorded calls. The atlas test
    // leaves out text of other sizes, such as captions.
    const auto GlyphCalls = [&] {
        std::vector<widgets_test::RendCall> Out;
        for (const auto& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (Call.Texture == Atlas)
                Out.push_back(Call);
        return Out;
    };
    DrawConsole();
    const std::uint64_t Revision = A::LogRenderRevision(W);
    const auto First = GlyphCalls();
    const auto FirstRuns = GlyphRuns(15);
    DrawConsole();
    // The revision rises with each rebuild of the cached runs. An equal value means that the
    // second frame reused them, and the comparisons below make sure it still drew the same.
    EXPECT_EQ(A::LogRenderRevision(W), Revision) << "no rebuild while the log is unchanged";
    const auto Second = GlyphCalls();
    ASSERT_EQ(First.size(), Second.size());
    for (size_t i = 0; i < First.size(); ++i) {
        EXPECT_EQ(First[i].Quads.size(), Second[i].Quads.size());
        EXPECT_TRUE(widgets_test::SameColour(First[i].Color, Second[i].Color));
    }
    const auto SecondRuns = GlyphRuns(15);
    ASSERT_EQ(FirstRuns.size(), SecondRuns.size());
    for (size_t i = 0; i < FirstRuns.size(); ++i)
        EXPECT_EQ(FirstRuns[i].Text, SecondRuns[i].Text);

    // The rows are the glyph calls after the log's stencil: one per column and per level's
    // names and messages, every level present here.
    A::Rebuild(W, true);
    DrawConsole();
    // Exactly one step: the forced rebuild counts, and the draw after it finds nothing left to do.
    EXPECT_EQ(A::LogRenderRevision(W), Revision + 1);
    const auto& Calls = Rend.Calls();
    // Searches from the end for the last stencil, so the range counted below runs from there to
    // the end of the frame.
    const auto Stencil = std::find_if(Calls.rbegin(), Calls.rend(), [](const auto& C) { return C.Name == "DefineStencil"; });
    ASSERT_NE(Stencil, Calls.rend());
    const auto RowCalls = std::count_if(Calls.rbegin(), Stencil, [](const auto& C) { return C.Name == "drawTexturedQuads"; });
    // Time, frame and category take one call each, and the six levels take one for names and one
    // for messages: 3 + 6 * 2 = 15. The number does not grow with the rows.
    EXPECT_EQ(RowCalls, 15);
}

TEST_F(view, SlowFramesAreReportedAtMostOnceASecond)
{
    Write(LogLevel::Info, "x", "one");
    DebugConsoleWindow& W = Open();
    // Every clock reading is 5 ms after the one before: rebuild 5 ms, drawing 5 ms.
    auto Clock = std::make_shared<std::chrono::steady_clock::time_point>();
    // Replaces the fixture's frozen clock. The time is held by a shared pointer so that the faster
    // clock installed later continues from the same moment.
    W.SteadyNow = [Clock] {
        *Clock += std::chrono::milliseconds(5);
        return *Clock;
    };
    const auto SlowMessages = [] {
        std::vector<std::string> Out;
        for (const Log::Entry& Entry : Log::Get().Entries())
            if (Entry.Category == "Performance" && Entry.Level == LogLevel::Debug)
                Out.push_back(Entry.Message);
        return Out;
    };
    TickNow = 5000;
    DrawConsole();
    ASSERT_EQ(SlowMessages().size(), 1u);
    // The rebuild and the drawing each lie between two neighbouring readings, hence 5 ms apiece,
    // and one listed entry gives lines=1.
    EXPECT_EQ(SlowMessages()[0],
              "DebugConsole render slow: rebuild=5.000000ms render=5.000000ms lines=1 wrap=off");
    // The warning goes to the log but not back into the console: it is not listed, and it
    // asks for no frame (a redraw would time itself and warn again).
    Rend.ConsumeDamage();
    W.BackgroundTick();
    EXPECT_FALSE(Rend.HasDamage());
    A::Rebuild(W, true);
    ASSERT_EQ(A::FilteredEntries(W).size(), 1u);
    EXPECT_EQ(A::FilteredEntries(W)[0].Message, "one");
    // At 999 ms the limit still holds; the one millisecond added afterwards makes the full second,
    // and the next report is allowed.
    TickNow += 999;
    DrawConsole();
    EXPECT_EQ(SlowMessages().size(), 1u) << "within a second";
    TickNow += 1;
    // Turning wrap on in between makes the second report differ from the first, so it must
    // describe the current frame.
    A::pWrap(W)->SetChecked(true, true);
    DrawConsole();
    ASSERT_EQ(SlowMessages().size(), 2u);
    EXPECT_NE(SlowMessages()[1].find(" wrap=on"), std::string::npos) << SlowMessages()[1];

    // A fast frame says nothing.
    W.SteadyNow = [Clock] {
        *Clock += std::chrono::milliseconds(1);
        return *Clock;
    };
    // Five more seconds rule out the rate limit as the reason for silence: at 1 ms a step the
    // frame is simply not slow.
    TickNow += 5000;
    DrawConsole();
    EXPECT_EQ(SlowMessages().size(), 2u);
}

TEST_F(view, BackgroundTickReportsDamageOnlyWhenTheLogChanged)
{
    DebugConsoleWindow& W = Open();
    DrawConsole();
    // Clears the record first, so the calls returned come from this tick alone.
    const auto Damage = [&] {
        Rend.Clear();
        W.BackgroundTick();
        return Rend.CallsNamed("invalidateRectNDC");
    };
    EXPECT_TRUE(Damage().empty());
    Write(LogLevel::Info, "thread", "from elsewhere");
    const auto Calls = Damage();
    ASSERT_EQ(Calls.size(), 1u);
    // One call covers the whole window, not just the rows that changed.
    EXPECT_EQ(Calls[0].Args, (std::vector<float>{float(W.X1), float(W.Y1), float(W.X2), float(W.Y2)}));
    // Drawing is what marks the new entry as seen; the ticks after it must stay quiet.
    DrawConsole();
    EXPECT_TRUE(Damage().empty()) << "drawn: nothing more to report";
    EXPECT_TRUE(Damage().empty());
}

TEST_F(view, ColumnCutsKeepUtf8CharactersWhole)
{
    // Fifteen characters of 2 bytes make 30, too long for the category column. The message of 400
    // characters at 3 bytes is far wider than a row.
    std::string Accents;
    for (int i = 0; i < 15; ++i)
        Accents += "\xC3\xA9"; // é
    std::string Cjk;
    for (int i = 0; i < 400; ++i)
        Cjk += "\xE4\xB8\xAD"; // 中
    Write(LogLevel::Info, Accents, Cjk);
    DebugConsoleWindow& W = Open();
    DrawConsole();
    // The cached runs are read instead of the quads, because GlyphRuns() can only decode the ASCII
    // atlas.
    ASSERT_EQ(A::CachedCategoryRuns(W).size(), 1u);
    // "[" and eight é (17 bytes) before the dots: the eighteenth byte would split the ninth.
    EXPECT_EQ(A::CachedCategoryRuns(W)[0].Text, "[" + Accents.substr(0, 16) + "...] ");
    // Wider than its column without word wrap: one row, whole characters on both sides of the
    // dots that stand for its middle.
    ASSERT_EQ(A::CachedMessageRuns(W)[2].size(), 1u);
    // The message runs are kept by level, and index 2 is Info.
    const std::string Message = A::CachedMessageRuns(W)[2][0].Text;
    const size_t Dots = Message.find("...");
    ASSERT_NE(Dots, std::string::npos) << Message;
    const std::string Head = Message.substr(0, Dots), Tail = Message.substr(Dots + 3);
    ASSERT_FALSE(Head.empty());
    ASSERT_FALSE(Tail.empty());
    // The text repeats one character, so comparing beginnings and ends could overlook a split one.
    // A length divisible by 3 rules that out.
    EXPECT_EQ(Head.size() % 3, 0u) << "whole characters only";
    EXPECT_EQ(Tail.size() % 3, 0u) << "whole characters only";
    EXPECT_EQ(Cjk.compare(0, Head.size(), Head), 0);
    EXPECT_EQ(Cjk.compare(Cjk.size() - Tail.size(), Tail.size(), Tail), 0);

    // ASCII keeps the exact byte cut.
    EXPECT_EQ(DebugConsoleWindow::CutUtf8("abcdef", 4), "abcd");
    // Three bytes would end inside the two-byte character, so the cut moves back to 2. A limit
    // beyond the length returns the text as it is.
    EXPECT_EQ(DebugConsoleWindow::CutUtf8("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(DebugConsoleWindow::CutUtf8("short", 40), "short");
}

TEST_F(view, Keys)
{
    DebugConsoleWindow& W = Open();
    using namespace sdl_compat;
    // The return value tells whether the key was consumed. The flags after the key are Shift,
    // Control and Alt.
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_ESCAPE, false, false, false)) << "no handler: the base's answer";
    int Closed = 0;
    W.SetCloseHandler([&] { ++Closed; });
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_ESCAPE, false, false, false));
    EXPECT_EQ(Closed, 1);
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_ESCAPE, true, false, false));
    EXPECT_EQ(Closed, 1) << "Shift+Escape is passed on";

    // Without the command line's focus: Control+L still clears, F5 and Up do nothing.
    A::pCommand(W)->bHasFocus = false;
    Write(LogLevel::Info, "k", "to clear");
    A::Rebuild(W, true);
    ASSERT_EQ(A::FilteredEntries(W).size(), 1u);
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_L, false, true, false));
    EXPECT_TRUE(Log::Get().Entries().empty());
    // The shortcut empties the view as well as the log, without waiting for the next frame.
    EXPECT_TRUE(A::FilteredEntries(W).empty());
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_L, false, true, true)) << "Alt is another key";
    // A command is put in the history so that F5 and Up would have something to act on; their
    // refusal then comes from the missing focus.
    A::CommandHistory(W) = {"help"};
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_F5, false, false, false));
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_UP, false, false, false));
    EXPECT_EQ(A::CommandHistory(W).size(), 1u);

    // With focus: Up and Down walk the history.
    A::pCommand(W)->bHasFocus = true;
    A::CommandHistory(W) = {"one", "two"};
    // Up starts at the newest entry and goes back. The third press finds no older one, so the
    // cursor stays at 0 and the line keeps "one", yet the key still counts as handled.
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_UP, false, false, false));
    EXPECT_EQ(A::pCommand(W)->Text, "two");
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_UP, false, false, false));
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_UP, false, false, false));
    EXPECT_EQ(A::pCommand(W)->Text, "one");
    EXPECT_EQ(A::HistoryCursor(W), 0);
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_DOWN, false, false, false));
    EXPECT_EQ(A::pCommand(W)->Text, "two");
    // Going down past the newest entry ends the browsing: the line is emptied and the cursor
    // returns to -1.
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_DOWN, false, false, false));
    EXPECT_EQ(A::pCommand(W)->Text, "");
    EXPECT_EQ(A::HistoryCursor(W), -1);
    EXPECT_TRUE(W.HandleGlobalKey(SDLK_DOWN, false, false, false)) << "consumed when not browsing";
    EXPECT_FALSE(W.HandleGlobalKey(SDLK_UP, true, false, false)) << "Shift+Up is passed on";
}

TEST_F(view, InitBuildsTheChildrenWithTheirIdsAndCaptions)
{
    DebugConsoleWindow& W = Open();
    EXPECT_EQ(W.sTitleBarText, "Debug Console");
    EXPECT_TRUE(W.bHasStatusBar);
    EXPECT_EQ(W.StatusBarHeightPx, 24.0);
    EXPECT_EQ(W.MinWidthPx, 820.0);
    EXPECT_EQ(W.MinHeightPx, 500.0);
    for (int Id = 1; Id <= 24; ++Id) {
        GLChildWindow* Child = W.GetChild(DebugConsoleWindow::kBaseChildID + Id);
        ASSERT_NE(Child, nullptr) << Id;
        EXPECT_EQ(Child->ChildWindowID, std::uint64_t(DebugConsoleWindow::kBaseChildID + Id));
    }
    // Together with the loop this proves that the ids 1 to 24 above the base are filled without
    // gaps and that there is no other child.
    EXPECT_EQ(W.GLChildWindowMap.size(), 24u);
    // The text area lends its rectangle, font and colours, while the window draws the rows itself.
    // That is why it is hidden and inactive, though still linked to the scroll bar.
    EXPECT_FALSE(A::pLog(W)->bVisible);
    EXPECT_FALSE(A::pLog(W)->bActive);
    EXPECT_EQ(A::pLog(W)->pScrollV, A::pScroll(W));
    EXPECT_EQ(A::pCommand(W)->FontPx, 22);
    EXPECT_EQ(A::pCommand(W)->Placeholder, "Enter command, e.g. help");
    EXPECT_EQ(A::pSearch(W)->Placeholder, "Search text, category, or severity");
    // The new runtime folder has no settings file, so these captions show the defaults. The
    // toggles and the plain buttons share the table through their common base.
    const std::vector<std::pair<GLButton*, std::string>> Captions = {
        {A::pAutoScroll(W), "Auto"}, {A::pPause(W), "Live"},      {A::pTimestamp(W), "Time"},
        {A::pCategory(W), "Cat"},    {A::pSeverity(W), "Level"},  {A::pWrap(W), "No Wrap"},
        {A::pTrace(W), "Trace"},     {A::pWarning(W), "Warn"},    {A::pCritical(W), "Crit"},
        {A::pCategoryFilter(W), "Cat: All"}, {A::pResetFilters(W), "Reset Filters"}, {A::pOpen(W), "Open File"},
    };
    for (const auto& [Button, Caption] : Captions) {
        EXPECT_EQ(Button->sText, Caption);
        EXPECT_EQ(Button->FontPx, 12);
    }
    EXPECT_DOUBLE_EQ(A::pOpen(W)->SX1, 0.355);
    EXPECT_DOUBLE_EQ(A::pLog(W)->SY2, 0.76);
}

TEST_F(view, FocusCommandInputMakesTypingReachTheCommandLine)
{
    DebugConsoleWindow& W = Open();
    W.FocusCommandInput();
    EXPECT_TRUE(A::pCommand(W)->bHasFocus);
    // Focus has two levels, the command line within the window and the window within the
    // application, and the call has to set both.
    EXPECT_EQ(App.GetFocusedWindow(), &W);
    W.DispatchTextInput("help");
    EXPECT_EQ(A::pCommand(W)->Text, "help");
}

TEST_F(view, AClickInTheLogTakesTheFocusOffTheCommandLineAndTypingBringsItBack)
{
    DebugConsoleWindow& W = Open();
    W.FocusCommandInput();
    DrawConsole();
    ASSERT_TRUE(A::pCommand(W)->bHasFocus);
    double LX1 = 0, LY1 = 0, LX2 = 0, LY2 = 0;
    W.GetChildRectScaling(A::pLog(W), LX1, LY1, LX2, LY2);
    // The middle of the log rectangle, well away from the widgets around it.
    const double X = 0.5 * (LX1 + LX2), Y = 0.5 * (LY1 + LY2);
    W.EventMouseClick(0, X, Y);
    EXPECT_FALSE(A::pCommand(W)->bHasFocus) << "the log takes the focus off the line";
    EXPECT_EQ(App.GetFocusedWindow(), &W) << "the window keeps it";
    // A click elsewhere in the window leaves the focus where it is.
    W.EventMouseClick(0, W.X1 + 0.001, W.Y2 + 0.001);
    EXPECT_FALSE(A::pCommand(W)->bHasFocus);
    // Typing goes to the line again.
    W.DispatchTextInput("he");
    EXPECT_TRUE(A::pCommand(W)->bHasFocus);
    EXPECT_EQ(A::pCommand(W)->Text, "he");
}

} // namespace
} // namespace console_test
