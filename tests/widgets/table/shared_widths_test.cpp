// GLTable columns that share spare width (cut cell texts): a divider drag changes only the
// column on its left while the others keep the widths drawn, a restored layout draws the
// widths it saved, and the widths hold still while the rows in sight change.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "table_input_env.h"

namespace {

using namespace table_test;
using A = GLTableTestAccess;
using json = nlohmann::json;

class shared_widths : public TableInputTest
{
protected:
    // Long names, a short kind, notes of twenty characters and sizes, in a table that cuts
    // its texts: the name column takes what the others leave.
    GLTable* MakeShared(int Key = 1)
    {
        GLTable* T = Add<GLTable>(Key, 0.1, 0.1, 0.9, 0.9);
        T->bResizable = T->bDraggable = false;
        T->bHasFocus = true;
        T->bElideCellText = true;
        T->SetColumns({"Name", "Kind", "Notes", "Size"});
        GLTableModel::RowList Rows;
        for (int r = 0; r < 30; ++r)
            Rows.push_back({"Holiday footage from the second camera, take " + std::to_string(r) + ".mkv", "Video",
                            "kept for the record.", std::to_string(10 + r) + " MB"});
        T->SetRows(Rows);
        DrawFourteen(*T);
        return T;
    }
    // Drawn widths of the columns in pixels.
    static std::vector<double> WidthsPx(const GLTable& T)
    {
        std::vector<double> E;
        T.BuildColumnEdges(E, nullptr);
        std::vector<double> Out;
        for (size_t i = 0; i + 1 < E.size(); ++i)
            Out.push_back((E[i + 1] - E[i]) / PX);
        return Out;
    }
    // Presses divider D, moves it by Px pixels in three frames, and lets go.
    void Drag(GLTable& T, int D, double Px)
    {
        const double X = DividerX(T, D), Y = HeaderY(T);
        Step(T, X, Y, false);
        Step(T, X, Y, true);
        for (int k = 1; k <= 3; ++k)
        {
            Step(T, X + Px * k / 3.0 * PX, Y, true);
            DrawFourteen(T);
        }
        Step(T, X + Px * PX, Y, false);
        DrawFourteen(T);
    }
};

TEST_F(shared_widths, ADividerDragChangesOnlyTheColumnOnItsLeft)
{
    struct Case
    {
        int Divider;
        double Px;
    };
    for (const Case& C : {Case{1, -56.0}, Case{1, 56.0}, Case{3, -56.0}, Case{3, 40.0}})
    {
        SCOPED_TRACE(testing::Message() << "divider " << C.Divider << " by " << C.Px << " px");
        GLTable* T = MakeShared();
        const std::vector<double> Before = WidthsPx(*T);
        // Spare width is shared: the names reach well past a quarter of the 500 pixels.
        ASSERT_GT(Before[0], 200.0);
        int Changed = 0;
        T->SignalColumnFractionsChanged.connect([&] { ++Changed; });
        Drag(*T, C.Divider, C.Px);
        EXPECT_EQ(Changed, 1);
        EXPECT_TRUE(A::Custom(*T));
        const std::vector<double> After = WidthsPx(*T);
        ASSERT_EQ(After.size(), Before.size());
        for (size_t j = 0; j < After.size(); ++j)
            EXPECT_NEAR(After[j], Before[j] + (int(j) == C.Divider - 1 ? C.Px : 0.0), 1.0) << "column " << j;

        // Restored into a table of the same content, the saved layout draws the same widths.
        json Saved = json::object();
        T->SerializeState(Saved, nullptr);
        GLTable* Restored = MakeShared(2);
        Restored->ApplyState(Saved, nullptr);
        DrawFourteen(*Restored);
        const std::vector<double> Again = WidthsPx(*Restored);
        for (size_t j = 0; j < Again.size(); ++j)
            EXPECT_NEAR(Again[j], After[j], 1e-6) << "column " << j;
    }
}

// A double click on a divider fits the column on its left; the others keep their widths.
TEST_F(shared_widths, AFitKeepsTheOtherColumnsWidths)
{
    GLTable* T = MakeShared();
    const std::vector<double> Before = WidthsPx(*T);
    const double X = DividerX(*T, 2), Y = HeaderY(*T);
    Press(*T, X, Y);
    gTicks += 100;
    Press(*T, X, Y);
    DrawFourteen(*T);
    EXPECT_TRUE(A::Custom(*T));
    const std::vector<double> After = WidthsPx(*T);
    for (size_t j : {size_t(0), size_t(2), size_t(3)})
        EXPECT_NEAR(After[j], Before[j], 1.0) << "column " << j;
}

// The first screen holds short names, later rows far longer ones: the widths drawn are the
// same at the top, after scrolling down to the long names, and back.
TEST_F(shared_widths, WidthsHoldStillWhileScrolling)
{
    GLTable* T = MakeLaidOut(0, 3);
    T->bElideCellText = true;
    T->SetColumns({"Name", "Kind", "Notes"});
    GLTableModel::RowList Rows;
    for (int r = 0; r < 200; ++r)
        Rows.push_back({r < 100 ? "clip " + std::to_string(r)
                                : "A much longer name of a clip, far too long for its column, " + std::to_string(r),
                        "Video", std::string(r < 100 ? 4 : 60, 'n')});
    T->SetRows(Rows);
    DrawFourteen(*T);
    const std::vector<double> Top = WidthsPx(*T);
    for (const int Scroll : {120, 185, 0, 60})
    {
        SCOPED_TRACE(Scroll);
        T->ScrollIndex = Scroll;
        DrawFourteen(*T);
        const std::vector<double> Now = WidthsPx(*T);
        for (size_t j = 0; j < Now.size(); ++j)
            EXPECT_NEAR(Now[j], Top[j], 1e-9) << "column " << j;
    }
    // The wheel too, with the pointer over the body.
    for (int k = 0; k < 30; ++k)
        T->EventMouseClick(4, CentreX(*T), CentreY(*T));
    DrawFourteen(*T);
    EXPECT_GT(T->ScrollIndex, 0);
    const std::vector<double> Wheeled = WidthsPx(*T);
    for (size_t j = 0; j < Wheeled.size(); ++j)
        EXPECT_NEAR(Wheeled[j], Top[j], 1e-9) << "column " << j;

    // New content does count: a longer kind added below widens its column.
    T->AddRow({"clip", std::string(40, 'k'), ""});
    DrawFourteen(*T);
    EXPECT_GT(WidthsPx(*T)[1], Top[1] + 20.0);
    // So does a cell rewritten in place while in sight, which the model was not told of.
    T->SetRows(Rows);
    T->ScrollIndex = 0;
    DrawFourteen(*T);
    T->GetModel()->Rows[0][1] = std::string(40, 'k');
    DrawFourteen(*T);
    DrawFourteen(*T);
    EXPECT_GT(WidthsPx(*T)[1], Top[1] + 20.0);
}

} // namespace
