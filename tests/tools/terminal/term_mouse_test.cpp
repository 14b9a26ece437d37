// The mouse: reports in both encodings with their clamps, Shift selecting instead of
// reporting, the wheel on the alternate screen, the scroll bar and the selection copy.
#include <gtest/gtest.h>

#include "core/core.h"
#include "core/mouse.h"
#include "platform/sdl_compat_keys.h"
#include "term_fixture.h"
#include "term_shell_fixture.h"

namespace {

namespace sc = sdl_compat;

// A view laid out over the whole drawable with cells 0.02 wide and rows 0.08 high, the scroll
// bar right of x 0.9, and the pointer driven frame by frame.
class MouseRig
{
public:
    explicit MouseRig(GLTerminalView& InView) : View(InView)
    {
        // Frame's factor of 500 is half of this 1000, so a changed drawable size needs a changed
        // factor there.
        Screen.Width = 1000;
        Screen.Height = 1000;
        Root.pCoreSDL = &Screen;
        Root.pMouse = &Pointer;
        p = &Root;
        // No test in this file calls Render, so the layout a frame would leave behind is filled in
        // by hand, before any pointer event needs it.
        View.LX1 = -1.0;
        View.LY1 = 1.0;
        View.LX2 = 1.0;
        View.LY2 = -1.0;
        View.LastContentX1 = -1.0;
        View.LastContentYTop = 1.0;
        View.LastContentX2 = 1.0;
        View.LastContentYBottom = -1.0;
        View.LastCellWidthNdc = 0.02;
        View.LastRowHeightNdc = 0.08;
        // The text ends at 0.9 and the bar starts at 0.92, so a press at x 0.95 is on the bar and
        // on no cell.
        View.LastTextX2 = 0.9;
        View.ScrollbarX1 = 0.92;
        View.ScrollbarX2 = 0.98;
        View.ScrollbarYTop = 0.99;
        View.ScrollbarYBottom = -0.99;
        // The thumb is 0.2 high at the foot of a 1.98 high track, where it belongs while the
        // offset is 0.
        View.ScrollbarThumbYTop = -0.79;
        View.ScrollbarThumbYBottom = -0.99;
        sc::SDL_SetModState(sc::SDL_KMOD_NONE);
    }
    // The reader thread reads p: the shell stops before p is taken away.
    ~MouseRig()
    {
        View.StopShell();
        // The modifier state is global to the process. WheelOnTheMainScreenScrollsBack ends with
        // Shift still set, and this keeps it from leaking into the next test.
        sc::SDL_SetModState(sc::SDL_KMOD_NONE);
        p = nullptr;
    }

    // Text starts 0.01 right of the view's left edge, hence -0.99; the half puts the pointer in
    // the middle of the cell.
    static double CellX(int Col) { return -0.99 + (Col + 0.5) * 0.02; }
    // A row's mouse band runs from 0.18 to 1.22 row heights below the row's top. Its middle is
    // 0.7, which stays clear of the overlap with the neighbouring bands.
    static double CellY(int Row) { return 1.0 - (Row + 0.7) * 0.08; }

    // One frame with the pointer at (x, y), the left button as given and an optional wheel step.
    void Frame(double X, double Y, bool Left, int Wheel = 0, bool Middle = false)
    {
        // The new position, buttons and wheel go in after BeginFrame and before MouseProcessing,
        // which acts on them.
        Pointer.BeginFrame();
        Pointer.X3D = X;
        Pointer.Y3D = Y;
        Pointer.X = static_cast<unsigned>((X + 1.0) * 500.0);
        Pointer.Y = static_cast<unsigned>((1.0 - Y) * 500.0);
        Pointer.SetButton(0, Left);
        Pointer.SetButton(1, Middle);
        Pointer.AddWheel(Wheel);
        View.MouseProcessing();
    }
    void AtCell(int Row, int Col, bool Left, int Wheel = 0) { Frame(CellX(Col), CellY(Row), Left, Wheel); }

    // Not owned: the view must outlive the rig, whose destructor still stops its shell.
    GLTerminalView& View;
    // Root points at Screen and Pointer, and p at Root, so the rig has to stay where it was built.
    CoreSDL Screen;
    Core Root;
    Mouse Pointer;
};

TEST(mouse, ReportEncodingsAndClamps)
{
    ShellTerm T;
    T.Feed("\x1b[?1000;1006h");
    EXPECT_EQ(T.ChildReceives(18,
                              [&]() {
                                  // Arguments are button, pressed, row and column, counted from 0;
                                  // the report counts from 1. Each is 9 bytes here, and a final m
                                  // instead of M marks the release.
                                  T.View.SendMouseReport(0, true, 0, 0);
                                  T.View.SendMouseReport(0, false, 0, 0);
                              }),
              ShellTerm::Hex("\x1b[<0;1;1M\x1b[<0;1;1m"));

    T.Feed("\x1b[?1006l");
    EXPECT_EQ(T.ChildReceives(12,
                              [&]() {
                                  // The older form adds 32 to each value: button 0 is a space,
                                  // position 1 is "!". A release is sent as button 3, "#",
                                  // whichever button it was.
                                  T.View.SendMouseReport(0, true, 0, 0);
                                  T.View.SendMouseReport(0, false, 0, 0);
                              }),
              ShellTerm::Hex("\x1b[M !!\x1b[M#!!"));

    {
        // The shell's reader thread shares the grid, so the resize holds the mutex. With 300
        // columns, column 299 is a real cell whose 300 + 32 exceeds a byte.
        std::lock_guard<std::mutex> Lock(T.View.Mutex);
        T.View.ResizeGrid(24, 300);
    }
    EXPECT_EQ(T.ChildReceives(12,
                              [&]() {
                                  T.View.SendMouseReport(0, true, 0, 299);
                                  // Row 500 is held to the grid's 24 rows, 24 + 32 = 0x38, and
                                  // column -5 to the first, "!". Button 300 becomes 223 + 32 =
                                  // 0xff.
                                  T.View.SendMouseReport(300, true, 500, -5);
                              }),
              ShellTerm::Hex("\x1b[M \xff!\x1b[M\xff!\x38")) << "coordinates clamp to 255, the button to 223";

    T.Feed("\x1b[?1000l");
    EXPECT_EQ(T.ChildReceives(1,
                              [&]() {
                                  T.View.SendMouseReport(0, true, 0, 0);
                                  // The Z makes silence testable: a report would arrive first, and
                                  // the one byte read would be 1b instead of 5a.
                                  T.View.WriteToPty("Z");
                              }),
              "5a")
        << "nothing is reported without tracking";
}

TEST(mouse, ClicksReportUnlessShiftSelects)
{
    ShellTerm T(false);
    // Declared after T, so destroyed before it, and built before the shell starts because the
    // reader thread needs p.
    MouseRig Rig(T.View);
    T.StartInDir();
    T.Feed("\x1b[?1000;1006h");
    EXPECT_EQ(T.ChildReceives(18,
                              [&]() {
                                  Rig.AtCell(2, 4, true);
                                  Rig.AtCell(2, 4, false);
                              }),
              ShellTerm::Hex("\x1b[<0;5;3M\x1b[<0;5;3m"));
    EXPECT_FALSE(T.View.Selecting);

    EXPECT_EQ(T.ChildReceives(1,
                              [&]() {
                                  sc::SDL_SetModState(sc::SDL_KMOD_LSHIFT);
                                  Rig.AtCell(2, 4, true);
                                  EXPECT_TRUE(T.View.Selecting);
                                  // The drag to another cell matters, as a click without movement
                                  // leaves no selection.
                                  Rig.AtCell(2, 6, true);
                                  Rig.AtCell(2, 6, false);
                                  sc::SDL_SetModState(sc::SDL_KMOD_NONE);
                                  T.View.WriteToPty("Z");
                              }),
              "5a")
        << "Shift selects instead of reporting";
    EXPECT_TRUE(T.View.HaveSelection);
}

TEST(mouse, WheelOnTheAlternateScreenSendsCursorKeys)
{
    ShellTerm T(false);
    MouseRig Rig(T.View);
    T.StartInDir();
    EXPECT_EQ(T.ChildReceives(9,
                              [&]() {
                                  T.Feed("\x1b[?1049h\x1b[?1h");
                                  // One wheel step gives three cursor keys, 3 x 3 bytes. They stay
                                  // ESC [ A although ?1h has just asked for application cursor
                                  // keys.
                                  Rig.AtCell(5, 5, false, +1);
                              }),
              ShellTerm::Hex("\x1b[A\x1b[A\x1b[A"))
        << "always the normal cursor form";
    EXPECT_EQ(T.ChildReceives(9,
                              [&]() {
                                  T.Feed("\x1b[?1049h");
                                  Rig.AtCell(5, 5, false, -1);
                              }),
              ShellTerm::Hex("\x1b[B\x1b[B\x1b[B"));
    EXPECT_EQ(T.ChildReceives(10,
                              [&]() {
                                  T.Feed("\x1b[?1049h\x1b[?1000;1006h");
                                  // Button 64 is wheel up, sent as a single press with no release.
                                  Rig.AtCell(0, 0, false, +1);
                              }),
              ShellTerm::Hex("\x1b[<64;1;1M"))
        << "with tracking the wheel is reported";
}

TEST(mouse, WheelOnTheMainScreenScrollsBack)
{
    TermFixture M;
    MouseRig Rig(M.View);
    // From the bottom row each line feed pushes one line into the scrollback.
    M.View.MoveCursor(23, 0);
    for (int i = 0; i < 10; ++i)
        M.Feed("line\r\n");
    ASSERT_EQ(M.View.Scrollback.size(), 10u);
    // A wheel step counts in the frame it arrives; the frames between carry none.
    const auto Step = [&](int Wheel) {
        Rig.AtCell(5, 5, false, Wheel);
        Rig.AtCell(5, 5, false);
    };
    Step(+1);
    EXPECT_EQ(M.View.ScrollbackOffset, 3);
    Step(+1);
    Step(+1);
    // Three lines a step: 3, 6, 9, then 12 held to the 10 there are.
    Step(+1);
    EXPECT_EQ(M.View.ScrollbackOffset, 10) << "clamped to the scrollback";
    Step(-1);
    EXPECT_EQ(M.View.ScrollbackOffset, 7);
    sc::SDL_SetModState(sc::SDL_KMOD_LSHIFT);
    Step(-1);
    Step(-1);
    // From 7 the steps give 4, 1 and then 0, not -2.
    Step(-1);
    EXPECT_EQ(M.View.ScrollbackOffset, 0);
    Step(+1);
    EXPECT_EQ(M.View.ScrollbackOffset, 3) << "Shift scrolls as well";
}

TEST(mouse, ScrollBarDragMovesTheOffset)
{
    TermFixture M;
    MouseRig Rig(M.View);
    M.View.MoveCursor(23, 0);
    for (int i = 0; i < 100; ++i)
        M.Feed("line\r\n");
    ASSERT_EQ(M.View.Scrollback.size(), 100u);

    // Press on the thumb (at the bottom: live), drag to the top: the oldest line.
    Rig.Frame(0.95, -0.89, true);
    EXPECT_TRUE(M.View.ScrollbarDragging);
    EXPECT_EQ(M.View.ScrollbackOffset, 0);
    // The thumb can travel 1.98 - 0.2 = 1.78, and 0.89 up is half of that, so about 50 of 100
    // lines; the bounds leave room for rounding.
    Rig.Frame(0.95, 0.0, true);
    const int Middle = M.View.ScrollbackOffset;
    EXPECT_GT(Middle, 30);
    EXPECT_LT(Middle, 70);
    Rig.Frame(0.5, 2.0, true); // dragging goes on outside the view
    EXPECT_EQ(M.View.ScrollbackOffset, 100);
    Rig.Frame(0.5, 2.0, false);
    EXPECT_FALSE(M.View.ScrollbarDragging);

    // A press on the track below the thumb jumps there.
    Rig.Frame(0.95, -0.9, true);
    EXPECT_FALSE(M.View.ScrollbarDragging);
    // The press is 0.09 above the foot of the 1.98 track, about 4.5 % of it, hence at most 5 of
    // 100 lines.
    EXPECT_LE(M.View.ScrollbackOffset, 5);
    Rig.Frame(0.95, -0.9, false);
    EXPECT_FALSE(M.View.HaveSelection) << "the scroll bar never selects";
}

TEST(mouse, SelectionCopiesInReadingOrder)
{
    ShellTerm T(false);
    MouseRig Rig(T.View);
    T.Feed("zero line text\r\nfirst line text\r\nsecond line text\r\nthird line is here\r\n");

    // Dragged upwards, so the anchor lies after the focus and the copy has to put them in order.
    Rig.AtCell(3, 10, true);
    Rig.AtCell(2, 5, true);
    Rig.AtCell(1, 2, true);
    Rig.AtCell(1, 2, false);
    EXPECT_TRUE(T.View.HaveSelection);
    EXPECT_TRUE(T.View.IsCellSelected(2, 0));
    EXPECT_TRUE(T.View.IsCellSelected(3, 10));
    EXPECT_FALSE(T.View.IsCellSelected(3, 11));
    EXPECT_FALSE(T.View.IsCellSelected(1, 1));
    // Three frames with the button down still make one copy. Taking it also empties the list,
    // which the last check relies on.
    const auto Copies = T.TakeCopies();
    ASSERT_EQ(Copies.size(), 1u);
    // Column 10 of the last row is selected but is the blank after "line", and trailing blanks are
    // trimmed.
    EXPECT_EQ(Copies[0], "rst line text\nsecond line text\nthird line");

    // A click without movement leaves no selection and copies nothing.
    Rig.AtCell(0, 3, true);
    Rig.AtCell(0, 3, true);
    Rig.AtCell(0, 3, false);
    EXPECT_FALSE(T.View.HaveSelection);
    EXPECT_TRUE(T.TakeCopies().empty());
}

} // namespace
