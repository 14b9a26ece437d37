// GLTable drawn through the shell's GL renderer: a cell's text stays inside its cell and
// inside a smaller clip that the caller pushed; an elided text scrolled sideways shows whole
// characters inside the table, "..." where it goes on out of sight; a cell of a column in
// sight whole, or of one marked to cut in the middle, keeps both its ends.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/ttf.h"
#include "text_env.h"
#include "widgets/gltable.h"

namespace {

constexpr int kW = 240, kH = 120;

// A run of cell text the font drew, with its clip (the screen when none).
struct Seen
{
    std::string Text;
    float Left, Right, ClipLeft, ClipRight;
};

// The runs drawn with a "W" or "V" in them while it lives.
struct SeenRuns
{
    SeenRuns()
    {
        TTF::SetDrawObserver(
            [](void* User, const TTF::DrawnRun& Run) {
                const std::string Text = Run.Text ? Run.Text : "";
                if (Text.find_first_of("WV") != std::string::npos)
                    static_cast<std::vector<Seen>*>(User)->push_back({Text, Run.Left, Run.Right,
                                                                      Run.bClipped ? Run.ClipLeft : 0.0f,
                                                                      Run.bClipped ? Run.ClipRight : kW});
            },
            &Runs);
    }
    ~SeenRuns() { TTF::SetDrawObserver(nullptr, nullptr); }
    SeenRuns(const SeenRuns&) = delete;
    SeenRuns& operator=(const SeenRuns&) = delete;
    mutable std::vector<Seen> Runs;
};

class draw : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        GL.Bind();
        // Everything black but the cell text, so that a lit pixel is text.
        ASSERT_TRUE(Table.Init());
        for (GLColor* C : {Table.pBackColor, Table.pHeaderColor, Table.pHeaderTextColor, Table.pGridColor,
                           Table.pRowAltColor, Table.pRowHoverColor, Table.pBorderColor})
            *C = GLColor(0, 0, 0, 1);
        *Table.pTextColor = GLColor(1, 0, 0, 1);
        Table.bHasBorder = false;
        Table.SetColumns({"a", "b"});
        Table.SetRows({{std::string(60, 'W'), ""}});
        Table.RowHeightPx = 30;
        Table.HeaderHeightPx = 30;
        Table.FontPx = 16;
        Table.bScaleFontWithControl = false;
    }
    void TearDown() override
    {
        Table.Destroy();
        Renderer.Destroy();
    }

    // Draws the table over the whole screen, inside a caller's clip when one is given
    // (pixels, left, bottom, right, top), and returns the lit pixels.
    std::vector<std::pair<int, int>> Frame(const int* Clip)
    {
        EXPECT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        const bool bClip = Clip && Renderer.PushScissor(2.0f * Clip[0] / kW - 1, 2.0f * Clip[3] / kH - 1,
                                                        2.0f * Clip[2] / kW - 1, 2.0f * Clip[1] / kH - 1);
        if (Renderer.beginFrame())
        {
            Table.Render(-1, 1, 1, -1, 0, 0);
            Renderer.endFrame();
        }
        if (bClip)
            Renderer.PopScissor();
        Renderer.EndScreenFrame();
        glFinish();
        std::vector<std::pair<int, int>> Lit;
        const auto Pixels = GL.ReadAll();
        for (int Y = 0; Y < kH; ++Y)
            for (int X = 0; X < kW; ++X)
            {
                const tarvik_test::RGBA8 P = Pixels[size_t(Y) * kW + X];
                if (P.R > 0 || P.G > 0 || P.B > 0)
                    Lit.emplace_back(X, Y);
            }
        return Lit;
    }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kW, kH};
    GLTable Table{1};
};

TEST_F(draw, LongCellTextStaysInItsCell)
{
    // Cell (0, 0): x 0 .. 119, y from 90 (under the 30-pixel header) down to 60.
    const auto Lit = Frame(nullptr);
    EXPECT_GT(Lit.size(), 100u);
    for (const auto& [X, Y] : Lit)
        EXPECT_TRUE(X < 120 && Y >= 60 && Y < 90) << "lit at " << X << "," << Y;
}

TEST_F(draw, LongCellTextStaysInTheCallersClip)
{
    const int Clip[4] = {10, 40, 70, 100}; // left, bottom, right, top
    const auto Lit = Frame(Clip);
    EXPECT_GT(Lit.size(), 50u);
    for (const auto& [X, Y] : Lit)
        EXPECT_TRUE(X >= 10 && X < 70 && Y >= 60 && Y < 90) << "lit at " << X << "," << Y;
}

// Two columns as wide as the table each, so the content is twice the table: each scroll shows
// a column's text cut to its part in sight, whole characters only, with "..." on each side
// where it goes on out of sight; a column in sight whole leaves out the middle of a text too
// wide for it; a column scrolled wholly out draws nothing.
TEST_F(draw, ElidedTextScrolledSidewaysEndsInMarksInsideTheTable)
{
    const SeenRuns Watch;
    std::vector<Seen>& Runs = Watch.Runs;
    Table.bElideCellText = true;
    Table.SetRows({{std::string(60, 'W'), std::string(60, 'V')}});
    Table.SetColumnFractions({1.0, 1.0});
    struct Case
    {
        double ScrollXPx;
        // Per column: "" not drawn, else the marks it shows: "<" leading, ">" trailing, "|" in
        // the middle.
        const char* A;
        const char* B;
    };
    for (const Case& C : {Case{0, "|", ""}, Case{60, "<>", ">"}, Case{240, "", "|"}})
    {
        Runs.clear();
        Table.ScrollXPx = C.ScrollXPx;
        Frame(nullptr);
        for (const auto& [Letter, Marks] : {std::pair{'W', std::string(C.A)}, std::pair{'V', std::string(C.B)}})
        {
            const Seen* Run = nullptr;
            for (const Seen& One : Runs)
                if (One.Text.find(Letter) != std::string::npos)
                    Run = &One;
            SCOPED_TRACE(std::string("scroll ") + std::to_string(C.ScrollXPx) + ", column " + Letter);
            if (Marks.empty())
            {
                EXPECT_EQ(Run, nullptr) << (Run ? Run->Text : std::string());
                continue;
            }
            ASSERT_NE(Run, nullptr);
            EXPECT_EQ(Run->Text.rfind("...", 0) == 0, Marks.find('<') != std::string::npos) << Run->Text;
            EXPECT_EQ(Run->Text.size() > 3 && Run->Text.compare(Run->Text.size() - 3, 3, "...") == 0,
                      Marks.find('>') != std::string::npos)
                << Run->Text;
            const size_t Middle = Run->Text.find("...");
            EXPECT_EQ(Middle != std::string::npos && Middle > 0 && Middle + 3 < Run->Text.size(),
                      Marks.find('|') != std::string::npos)
                << Run->Text;
            EXPECT_GE(Run->Left, std::max(Run->ClipLeft, 0.0f) - 0.5f) << Run->Text;
            EXPECT_LE(Run->Right, std::min(Run->ClipRight, float(kW)) + 0.5f) << Run->Text;
        }
    }
}

// A body cell too wide for its column, while the column shows whole, keeps its start and its
// end ("Harbo...st pier.mp4") inside the column; the header is cut too, and a column scrolled
// out on the left starts with a mark as before.
TEST_F(draw, MiddleElisionKeepsBothEndsOfACell)
{
    text_test::DrawnTexts Watch;
    std::vector<std::string>& Runs = Watch.Texts;
    const std::string Name = "Harbour at dawn " + std::string(60, 'W') + " east pier.mp4";
    Table.bElideCellText = true;
    Table.SetColumns({"Name " + std::string(60, 'H'), "Other"});
    Table.SetRows({{Name, std::string(60, 'V')}});
    Table.SetColumnFractions({1.0, 1.0});
    struct Case
    {
        double ScrollXPx;
        bool bWholeStart;
    };
    for (const Case& C : {Case{0, true}, Case{60, false}}) {
        SCOPED_TRACE(C.ScrollXPx);
        Runs.clear();
        Table.ScrollXPx = C.ScrollXPx;
        Frame(nullptr);
        const auto Cell = std::find_if(Runs.begin(), Runs.end(), [](const std::string& R) {
            return R.find_first_of("WHarbp") != std::string::npos && R.find("HHH") == std::string::npos &&
                   R.find("Name") == std::string::npos && R != "Other";
        });
        ASSERT_NE(Cell, Runs.end()) << testing::PrintToString(Runs);
        EXPECT_LT(Cell->size(), Name.size()) << *Cell;
        if (C.bWholeStart) {
            EXPECT_EQ(Cell->rfind("Harb", 0), 0u) << *Cell;
            EXPECT_NE(Cell->find("..."), std::string::npos) << *Cell;
            EXPECT_EQ(Cell->compare(Cell->size() - 8, 8, "pier.mp4"), 0) << *Cell;
        } else {
            EXPECT_EQ(Cell->rfind("...", 0), 0u) << *Cell;
        }
        const auto Header = std::find_if(Runs.begin(), Runs.end(),
                                         [](const std::string& R) { return R.find("HHH") != std::string::npos; });
        ASSERT_NE(Header, Runs.end());
        EXPECT_NE(Header->find("..."), std::string::npos) << *Header;
    }
}

// A column marked to cut in the middle shows its text's start and end around one "...",
// inside the table, also while the table's edge cuts the column.
TEST_F(draw, MiddleElidedColumnKeepsStartAndEnd)
{
    const SeenRuns Watch;
    std::vector<Seen>& Runs = Watch.Runs;
    Table.bElideCellText = true;
    Table.ElideMiddleColumns = {false, true};
    // The second column runs on past the table's right edge.
    Table.SetColumnFractions({0.5, 1.5});
    const std::string Name = "Wstart" + std::string(40, 'V') + "end.flac";
    Table.SetRows({{std::string(60, 'W'), Name}});
    Frame(nullptr);
    const Seen* Plain = nullptr;
    const Seen* Middle = nullptr;
    for (const Seen& One : Runs)
        (One.Left >= 119.5f ? Middle : Plain) = &One;
    ASSERT_NE(Plain, nullptr);
    ASSERT_NE(Middle, nullptr);
    EXPECT_NE(Plain->Text.find("..."), std::string::npos) << Plain->Text;
    // Head + "..." + tail: a start and an end of the name, each kept.
    const std::size_t Mark = Middle->Text.find("...");
    ASSERT_NE(Mark, std::string::npos) << Middle->Text;
    const std::string Head = Middle->Text.substr(0, Mark), Tail = Middle->Text.substr(Mark + 3);
    EXPECT_FALSE(Head.empty()) << Middle->Text;
    EXPECT_GE(Tail.size(), 4u) << Middle->Text;
    EXPECT_EQ(Name.rfind(Head, 0), 0u) << Middle->Text;
    EXPECT_EQ(Name.compare(Name.size() - Tail.size(), Tail.size(), Tail), 0) << Middle->Text;
    // The second column starts at x 120; the table ends at 240.
    EXPECT_LE(Middle->Right, float(kW) + 0.5f) << Middle->Text;
}

} // namespace

namespace {

// A cut column takes the room that a column of shorter texts leaves over: the names reach past
// the half of the table their share gives them, the short column's text moves right and
// stays inside the table, and the name still ends in its mark inside its cell. Without
// elision the shares are kept.
TEST_F(draw, CutColumnTakesTheRoomShorterColumnsLeave)
{
    const SeenRuns Watch;
    std::vector<Seen>& Runs = Watch.Runs;
    Table.SetColumns({"a", "b"});
    Table.SetRows({{"W" + std::string(50, 'a') + "end.flac", "V1"}});
    for (const bool bElide : {true, false}) {
        SCOPED_TRACE(bElide);
        Table.bElideCellText = bElide;
        Runs.clear();
        Frame(nullptr);
        const auto Name = std::find_if(Runs.begin(), Runs.end(), [](const Seen& R) { return R.Text[0] == 'W'; });
        const auto Short = std::find_if(Runs.begin(), Runs.end(), [](const Seen& R) { return R.Text == "V1"; });
        ASSERT_NE(Name, Runs.end());
        ASSERT_NE(Short, Runs.end());
        if (bElide) {
            EXPECT_GT(Name->Right, 125.0f) << Name->Text;
            EXPECT_GT(Short->Left, 125.0f);
            EXPECT_NE(Name->Text.find("..."), std::string::npos) << Name->Text;
            EXPECT_LE(Name->Right, Short->Left) << Name->Text;
        } else {
            EXPECT_NEAR(Short->Left, 120.0f, 12.0f);
        }
        EXPECT_LE(Short->Right, float(kW) + 0.5f);
    }
}

// Names alike but for their middle, in rows in sight, read apart: each keeps its number.
TEST_F(draw, RowsAlikeButForTheirMiddleReadApart)
{
    const SeenRuns Watch;
    std::vector<Seen>& Runs = Watch.Runs;
    Table.bElideCellText = true;
    Table.SetColumns({"a"});
    std::vector<std::vector<std::string>> Rows;
    for (const char* Number : {"1", "2"})
        Rows.push_back({"Wclip " + std::string(Number) + " of a long description for the columns"});
    Table.SetRows(Rows);
    Frame(nullptr);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_NE(Runs[0].Text, Runs[1].Text);
    for (const Seen& One : Runs) {
        EXPECT_NE(One.Text.find("..."), std::string::npos) << One.Text;
        EXPECT_LE(One.Right, float(kW) + 0.5f) << One.Text;
    }
}

} // namespace
