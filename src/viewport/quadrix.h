#pragma once
// Quadrix: an editable text seen through a fixed grid of character cells, laid flat on the
// screen (Render2D) or on a quadrilateral in 3D (Render3D). The text is bytes, lines split by
// "\n"; the line map gives every line one end blank where its "\n" stands (the last line too),
// so the cursor can rest after the last character. The owner (p->pRend->pQuadrix) calls Init
// once (then Load, to go on with the text saved last), forwards keys to the moves and edits
// and calls a render every frame. Main thread only.
//
// The joystick's axes 0 to 3 place, size or turn the grid in the renders; missing axes read 0.
// A grid smaller than 1 x 1 draws nothing and moves no cursor, and when the grid shrinks the
// cursor is pulled inside it, so StrPos always names a real position.

#include <map>
#include <string>
#include <vector>

#include "math/math3d.h"
#include "core/timer.h"

struct TexVert;

class Quadrix : public Entity2D, public Entity3D, public Grid2I
{
public:
    Quadrix();
    ~Quadrix();

    // The test pattern (bytes 0 to 127), its map and the blink clock.
    bool Init();
    void ParseStringMap();
    void GetStrPos();
    // View column X and view row Y, scrolling as needed.
    void SetCursorPos(double X, double Y);

    void CursorLeft();
    void CursorRight();
    void CursorUp();
    void CursorDown();
    void Home();
    void End();
    void PageUp();
    void PageDown();

    // Inserts pC[0], any byte.
    void AddCharacter(const char* pC);
    void Return();
    void Backspace();
    void Delete();

    // The byte under the cursor; a blank at the text's end, 0 beyond.
    char GetChar() const;
    // The text saved last: the bytes of "quadrix.txt" in the local share folder up to the
    // first zero byte replace the text and the cursor goes to its start. False, the text
    // kept, when there is no such file or it could not be read (the reason logged).
    bool Load();
    // The text up to its first zero byte (all of it when it holds none; nothing for the
    // untouched pattern, which starts with byte 0) to "quadrix.txt" in the local share
    // folder, replaced atomically; false (the reason logged, the old file kept) when it could
    // not be written, and when the text is the untouched pattern and a file is already there.
    bool Save();

    void Render2D();
    void Render3D();
    void CalcNormal();
    // Matrices for Render3D, 16 column-major floats each; identity by default.
    void SetCamera(const float* Projection, const float* View);

    // The drawable Render2D lays the grid in, in pixels; 0 takes the screen's size.
    int ViewWidthPx = 0;
    int ViewHeightPx = 0;
    // Each render waits for the GPU at its end; the bench turns it off to see what that costs.
    bool bFinishEachRender = true;

    std::string StrData;
    std::map<int, std::string> StrMap;
    bool bCursor = true;
    Point2I Cursor;
    Timer tCursor;
    float CursorOnTime = 0.5f;
    float CursorEndTime = 1.0f;
    // Whether the last render drew the cursor.
    bool bCursorDrawn = false;
    // Seconds from now until the blink changes what the last render drew (0: the next frame
    // differs); negative when the cursor is off.
    double SecondsUntilBlinkTurn() const;
    int Scroll_X = 0;
    int Scroll_Y = 0;
    unsigned int StrPos = 0;
    Point3D pTopLeft{-1, 1, 0}, pTopRight{1, 1, 0}, pBotLeft{-1, -1, 0}, pBotRight{1, -1, 0};
    Vec3D Normal;

private:
    // Length of map line Line; 0 when there is none.
    int LineLength(int Line) const;
    int LineCount() const { return int(StrMap.size()); }
    // The grid of Columns x Rows with the map, cursor and StrPos made current; the cursor's
    // blink decided into bOutCursor. False when the grid has no cell.
    bool PrepareFrame(int Columns, int Rows, bool& bOutCursor);
    // The byte the view shows in cell (Row, Col): a blank past a line's end or the map's.
    char ShownChar(int Row, int Col) const;
    // The cells drawn, when there are any and the program builds, and the wait for the GPU.
    void FinishFrame(unsigned Atlas, const std::vector<TexVert>& Vertices, const std::vector<unsigned>& Indices,
                     const float* MVP) const;
    // Cursor and scroll pulled onto a real position inside the grid.
    void ClampCursor();

    float CameraProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float CameraView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The module's textured-quad renderer, shared by every Quadrix.
struct TexVert
{
    float x, y, z, u, v;
};
bool InitQuadrixTexRenderer();
void DrawQuadrixTexQuads(unsigned Texture, const TexVert* Vertices, int VertexCount, const unsigned* Indices,
                         int IndexCount, const float* MVP);
// The program's sources; a test swaps one to make the compile fail.
extern const char* kQuadTexVert;
extern const char* kQuadTexFrag;
// The textured-quad program; 0 until made.
unsigned QuadrixTexProgram();
// Deletes the renderer's and the cursor batch's GL objects (a GLReleaseHooks hook).
void ReleaseQuadrixGL();
