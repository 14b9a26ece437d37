// The Quadrix's two renders: the visible cells as glyph quads of the shared text renderer's
// atlas through the module's textured-quad program, and the blinking cursor through the
// module's own batch.
#include <algorithm>
#include <cmath>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/core.h"
#include "core/joystick.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "gfx/gl_program.h"
#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "text/glyph_uv_cache.h"
#include "text/ttf.h"
#include "viewport/quadrix.h"

// Locations 0 and 1 must match the attributes set up in InitQuadrixTexRenderer. The uniforms are
// looked up by name, and a name that no longer matches gives location -1, which GL ignores
// silently.
const char* kQuadTexVert = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aTexCoord;
uniform mat4 uMVP;
out vec2 vTexCoord;
void main()
{
    gl_Position = uMVP * vec4(aPos, 1.0);
    vTexCoord = aTexCoord;
}
)";

// The atlas texel passes through with its alpha, so the blending state set by the caller decides
// how glyphs cover the ground.
const char* kQuadTexFrag = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D uTex;
out vec4 FragColor;
void main()
{
    FragColor = texture(uTex, vTexCoord);
}
)";

namespace {

// A non-zero qTexProg stands for all four objects: they are made together and deleted together.
GLuint qTexProg = 0, qTexVAO = 0, qTexVBO = 0, qTexEBO = 0;
GLint qTexMVPLoc = -1, qTexSamplerLoc = -1;
bool gQuadrixBatchReady = false;

ImmediateBatch& QuadrixBatch()
{
    static ImmediateBatch Batch;
    return Batch;
}


void QuadrixIdentity(float* M)
{
    // Multiples of 5 are the diagonal: 0, 5, 10 and 15.
    for (int I = 0; I < 16; ++I)
        M[I] = I % 5 == 0 ? 1.0f : 0.0f;
}

void QuadrixTranslation(float* M, float X, float Y, float Z)
{
    QuadrixIdentity(M);
    // In column-major order the fourth column, elements 12 to 14, holds the translation.
    M[12] = X;
    M[13] = Y;
    M[14] = Z;
}

// Missing joystick or axis: 0.
float QuadrixAxis(int Axis)
{
    return p && p->pJoystick ? p->pJoystick->GetAxis(Axis) : 0.0f;
}

// The atlas of the shared text renderer at PixelHeight, with the renderer; 0 without either.
unsigned QuadrixAtlas(int PixelHeight, TTF*& OutFont)
{
    // OutFont may come back null, but then the result is 0, so callers test the atlas before they
    // use the font.
    OutFont = p && p->pRend ? p->pRend->pTTF : nullptr;
    return OutFont ? OutFont->GetAtlasTexture(PixelHeight) : 0;
}

void QuadrixCursorLine(const float* MVP, const float* From, const float* To, float WidthPx)
{
    ImmediateBatch& Batch = QuadrixBatch();
    // The batch is made on the first cursor drawn, and again after ReleaseQuadrixGL clears the
    // flag. If Init fails the line is skipped and the next call tries again.
    if (!gQuadrixBatchReady) {
        Batch.Init();
        gQuadrixBatchReady = Batch.IsReady();
        if (gQuadrixBatchReady)
            GLReleaseHooks::Add(ReleaseQuadrixGL);
    }
    if (!gQuadrixBatchReady)
        return;
    float Identity[16];
    QuadrixIdentity(Identity);
    // MVP already carries the whole transform, so view and model must stay identity or it would be
    // transformed twice.
    Batch.SetProjection(MVP);
    Batch.SetView(Identity);
    Batch.LoadIdentity();
    glLineWidth(WidthPx);
    Batch.Begin(ImmediateBatch::PrimitiveType::Lines);
    Batch.Color(1, 1, 1, 1);
    Batch.Vertex(From[0], From[1], From[2]);
    Batch.Vertex(To[0], To[1], To[2]);
    Batch.End();
}

void QuadrixPushQuadIndices(std::vector<unsigned>& Indices, unsigned Base)
{
    // Two triangles share the diagonal from corner 0 to corner 2, so callers must push the corners
    // in order around the cell. The second cell, Base 4, gives 4 5 6 and 4 6 7.
    for (const unsigned Offset : {0u, 1u, 2u, 0u, 2u, 3u})
        Indices.push_back(Base + Offset);
}

} // namespace

unsigned QuadrixTexProgram()
{
    return qTexProg;
}

bool InitQuadrixTexRenderer()
{
    if (qTexProg)
        return true;
    const GLuint Program = BuildGLProgram(kQuadTexVert, kQuadTexFrag);
    // Nothing has been stored yet, so a failed build leaves the state as it was and the next
    // render builds again.
    if (!Program)
        return false;
    qTexProg = Program;
    qTexMVPLoc = glGetUniformLocation(Program, "uMVP");
    qTexSamplerLoc = glGetUniformLocation(Program, "uTex");
    GLint PreviousVAO = 0, PreviousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &PreviousVAO);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &PreviousBuffer);
    glGenVertexArrays(1, &qTexVAO);
    glGenBuffers(1, &qTexVBO);
    glGenBuffers(1, &qTexEBO);
    glBindVertexArray(qTexVAO);
    glBindBuffer(GL_ARRAY_BUFFER, qTexVBO);
    // The vertex array remembers its element buffer, so this must follow the binding of qTexVAO.
    // That is why the draw never binds qTexEBO itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, qTexEBO);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TexVert), nullptr);
    glEnableVertexAttribArray(1);
    // The offset 12 skips x, y and z, three floats of 4 bytes, so a change to TexVert has to be
    // matched here.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TexVert), reinterpret_cast<const void*>(12));
    glBindVertexArray(GLuint(PreviousVAO));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(PreviousBuffer));
    GLReleaseHooks::Add(ReleaseQuadrixGL);
    return true;
}

// InitQuadrixTexRenderer must have succeeded first. The vertex array, array buffer and program are
// put back at the end; texture unit 0 stays active with Texture bound to it.
void DrawQuadrixTexQuads(unsigned Texture, const TexVert* Vertices, int VertexCount, const unsigned* Indices,
                         int IndexCount, const float* MVP)
{
    GLint PreviousVAO = 0, PreviousProgram = 0, PreviousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &PreviousVAO);
    glGetIntegerv(GL_CURRENT_PROGRAM, &PreviousProgram);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &PreviousBuffer);
    glUseProgram(qTexProg);
    glUniformMatrix4fv(qTexMVPLoc, 1, GL_FALSE, MVP);
    glUniform1i(qTexSamplerLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glBindVertexArray(qTexVAO);
    glBindBuffer(GL_ARRAY_BUFFER, qTexVBO);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(VertexCount * sizeof(TexVert)), Vertices, GL_DYNAMIC_DRAW);
    // The upload goes to the element buffer of the bound vertex array, so qTexVAO has to be bound
    // by now or another array's indices would be overwritten.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(IndexCount * sizeof(unsigned)), Indices, GL_DYNAMIC_DRAW);
    glDrawElements(GL_TRIANGLES, IndexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(GLuint(PreviousVAO));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(PreviousBuffer));
    glUseProgram(GLuint(PreviousProgram));
}

void ReleaseQuadrixGL()
{
    if (qTexProg) {
        glDeleteBuffers(1, &qTexEBO);
        glDeleteBuffers(1, &qTexVBO);
        glDeleteVertexArrays(1, &qTexVAO);
        glDeleteProgram(qTexProg);
    }
    // Zeroed names let InitQuadrixTexRenderer build everything anew on the next render.
    qTexProg = qTexVAO = qTexVBO = qTexEBO = 0;
    qTexMVPLoc = qTexSamplerLoc = -1;
    // Kept outside the test above, because the cursor is drawn before the cells and its batch can
    // exist without the program.
    QuadrixBatch().Destroy();
    gQuadrixBatchReady = false;
}

// ---- Quadrix ----

bool Quadrix::PrepareFrame(int Columns, int Rows, bool& bOutCursor)
{
    // The order matters: ClampCursor needs the new grid size and a fresh map, and GetStrPos needs
    // the clamped cursor. StrData is public, so the map is rebuilt each frame in case it was
    // changed directly.
    Grid_X = Columns;
    Grid_Y = Rows;
    CalcSize();
    ParseStringMap();
    ClampCursor();
    GetStrPos();
    tCursor.Stop();
    // The test for the cursor still uses the Delta measured before the restart, so with on and end
    // times of 0.5 and 1.0 this frame hides it.
    if (tCursor.Delta > CursorEndTime)
        tCursor.Start();
    bOutCursor = bCursor && CursorOnTime > tCursor.Delta;
    bCursorDrawn = bOutCursor;
    return Grid_X >= 1 && Grid_Y >= 1;
}

double Quadrix::SecondsUntilBlinkTurn() const
{
    if (!bCursor)
        return -1.0;
    // Stopping a copy leaves the real blink clock untouched, as a const method must.
    Timer Probe = tCursor;
    Probe.Stop();
    // With the default times, a cursor drawn and 0.2 seconds gone gives 0.3; hidden with 0.7 gone
    // gives 0.301.
    if (bCursorDrawn)
        return std::max(0.0, CursorOnTime - Probe.Delta);
    // Hidden on the frame that restarted the period: the next one shows it.
    if (Probe.Delta < CursorOnTime)
        return 0.0;
    // The restart comes once the period is strictly over; the clock counts milliseconds.
    return std::max(0.0, CursorEndTime - Probe.Delta) + 0.001;
}

char Quadrix::ShownChar(int Row, int Col) const
{
    const auto Line = StrMap.find(Scroll_Y + Row);
    // A negative sum would wrap to a huge index and read as a blank, so the single upper test
    // covers both sides.
    const std::size_t At = std::size_t(Scroll_X + Col);
    return Line != StrMap.end() && At < Line->second.size() ? Line->second[At] : ' ';
}

void Quadrix::FinishFrame(unsigned Atlas, const std::vector<TexVert>& Vertices, const std::vector<unsigned>& Indices,
                          const float* MVP) const
{
    // If the program cannot be built the cells are skipped, but the wait below still takes place.
    if (!Vertices.empty() && InitQuadrixTexRenderer())
        DrawQuadrixTexQuads(Atlas, Vertices.data(), int(Vertices.size()), Indices.data(), int(Indices.size()),
                            MVP);
    if (bFinishEachRender)
        glFinish();
}

void Quadrix::CalcNormal()
{
    // The normal is the bottom edge crossed with the left edge. The default corners give (2,0,0) x
    // (0,2,0) = (0,0,4), scaled to (0,0,1).
    const double AX = pBotRight.X - pBotLeft.X, AY = pBotRight.Y - pBotLeft.Y, AZ = pBotRight.Z - pBotLeft.Z;
    const double BX = pTopLeft.X - pBotLeft.X, BY = pTopLeft.Y - pBotLeft.Y, BZ = pTopLeft.Z - pBotLeft.Z;
    Vec3D N{AY * BZ - AZ * BY, AZ * BX - AX * BZ, AX * BY - AY * BX};
    const double Length = std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z);
    // Corners that span no area give length 0; the normal then stays zero instead of being divided
    // by it.
    if (Length > 0.0)
        N = {N.X / Length, N.Y / Length, N.Z / Length};
    Normal = N;
}

void Quadrix::SetCamera(const float* Projection, const float* View)
{
    // The values are copied, so the caller's arrays need to hold 16 floats each only during the
    // call.
    for (int I = 0; I < 16; ++I) {
        CameraProjection[I] = Projection[I];
        CameraView[I] = View[I];
    }
}

void Quadrix::Render2D()
{
    bool bShowCursor = false;
    // An axis at 0 gives 16 cells and at 1 gives 66; at -1 it gives -34, which PrepareFrame
    // reports as no grid.
    if (!PrepareFrame(int(QuadrixAxis(2) * 50 + 16), int(QuadrixAxis(3) * 50 + 16), bShowCursor))
        return;
    TTF* Font = nullptr;
    const unsigned Atlas = QuadrixAtlas(Cell_Y, Font);
    // A non-zero atlas also proves that p is set, which the lines below rely on.
    if (!Atlas)
        return;
    const int Width = ViewWidthPx > 0 ? ViewWidthPx : (p->pCoreSDL ? p->pCoreSDL->Width : 0);
    const int Height = ViewHeightPx > 0 ? ViewHeightPx : (p->pCoreSDL ? p->pCoreSDL->Height : 0);
    if (Width < 1 || Height < 1)
        return;
    // With both axes at 0 the origin is the view's top left corner, and the grid hangs down from
    // it.
    Pos2D = {Width * QuadrixAxis(0), Height - Height * QuadrixAxis(1)};

    // Pixels, x right and y up, over the drawable.
    float Ortho[16];
    QuadrixIdentity(Ortho);
    // Maps 0 to Width onto -1 to 1: for a width of 640, x = 320 gives 320 * 2 / 640 - 1 = 0.
    Ortho[0] = 2.0f / float(Width);
    Ortho[5] = 2.0f / float(Height);
    Ortho[12] = -1.0f;
    Ortho[13] = -1.0f;
    float Move[16], MVP[16];
    QuadrixTranslation(Move, float(Pos2D.X), float(Pos2D.Y), 0.0f);
    ImmediateBatchBase::ApplyMatrix(MVP, Ortho, Move);

    const RawGLScope Scope;
    if (bShowCursor) {
        // One pixel right of the cell's left edge. With cells of 16 x 32, a cursor at column 3,
        // row 2 is a line at x = 49 from y = -64 to -96.
        const float X = float(Cursor.X * Cell_X + 1);
        const float From[3] = {X, float(-Cursor.Y * Cell_Y), 0.0f};
        const float To[3] = {X, float(-(Cursor.Y + 1) * Cell_Y), 0.0f};
        QuadrixCursorLine(MVP, From, To, 1.0f);
    }

    GlyphUVCache Cells(*Font, Cell_Y);
    std::vector<TexVert> Vertices;
    std::vector<unsigned> Indices;
    // The cast comes first so that the product is computed in size_t rather than int.
    Vertices.reserve(std::size_t(Grid_X) * Grid_Y * 4);
    Indices.reserve(std::size_t(Grid_X) * Grid_Y * 6);
    for (int Row = 0; Row < Grid_Y; ++Row) {
        for (int Col = 0; Col < Grid_X; ++Col) {
            // The cast keeps bytes above 127 from turning negative where char is signed. G holds
            // left u, top v, right u and bottom v, as the corners below use it.
            const float* G = Cells.Get(static_cast<unsigned char>(ShownChar(Row, Col)));
            const float L = float(Col * Cell_X), R = float((Col + 1) * Cell_X);
            const float T = float(-Row * Cell_Y), B = float(-(Row + 1) * Cell_Y);
            const unsigned Base = unsigned(Vertices.size());
            Vertices.push_back({L, B, 0, G[0], G[3]});
            Vertices.push_back({L, T, 0, G[0], G[1]});
            Vertices.push_back({R, T, 0, G[2], G[1]});
            Vertices.push_back({R, B, 0, G[2], G[3]});
            QuadrixPushQuadIndices(Indices, Base);
        }
    }
    FinishFrame(Atlas, Vertices, Indices, MVP);
}

void Quadrix::Render3D()
{
    bool bShowCursor = false;
    if (!PrepareFrame(16, 8, bShowCursor))
        return;
    // The corners are public and may move between frames, so the normal is worked out anew each
    // time.
    CalcNormal();
    // Cells need one more corner than their count each way: 16 x 8 cells have 17 x 9 = 153 points.
    const int Cols = Grid_X + 1, Rows = Grid_Y + 1;
    std::vector<Point3D> pMatrix(std::size_t(Cols) * Rows);
    for (int I = 0; I < Rows; ++I) {
        // Each row first finds its ends on the left and right edges, then divides the line between
        // them evenly. With the default corners, I = 4 and J = 8 give the centre (0,0,0).
        const double S = double(I) / Grid_Y;
        const Point3D Left{pTopLeft.X + (pBotLeft.X - pTopLeft.X) * S, pTopLeft.Y + (pBotLeft.Y - pTopLeft.Y) * S,
                           pTopLeft.Z + (pBotLeft.Z - pTopLeft.Z) * S};
        const Point3D Right{pTopRight.X + (pBotRight.X - pTopRight.X) * S,
                            pTopRight.Y + (pBotRight.Y - pTopRight.Y) * S,
                            pTopRight.Z + (pBotRight.Z - pTopRight.Z) * S};
        for (int J = 0; J < Cols; ++J) {
            const double T = double(J) / Grid_X;
            pMatrix[std::size_t(I) * Cols + J] = {Left.X + (Right.X - Left.X) * T, Left.Y + (Right.Y - Left.Y) * T,
                                                  Left.Z + (Right.Z - Left.Z) * T};
        }
    }
    const auto Point = [&](int R, int C) -> const Point3D& { return pMatrix[std::size_t(R) * Cols + C]; };

    TTF* Font = nullptr;
    const unsigned Atlas = QuadrixAtlas(Cell_Y, Font);
    if (!Atlas)
        return;

    const float Pi = 3.14159265358979f;
    // A full axis turns the grid by 100 degrees, converted here to radians.
    const float Yaw = QuadrixAxis(2) * 100.0f * Pi / 180.0f, Pitch = -QuadrixAxis(3) * 100.0f * Pi / 180.0f;
    float RotY[16], RotX[16], Move[16];
    QuadrixIdentity(RotY);
    RotY[0] = std::cos(Yaw);
    RotY[2] = -std::sin(Yaw);
    RotY[8] = std::sin(Yaw);
    RotY[10] = std::cos(Yaw);
    QuadrixIdentity(RotX);
    RotX[5] = std::cos(Pitch);
    RotX[6] = std::sin(Pitch);
    RotX[9] = -std::sin(Pitch);
    RotX[10] = std::cos(Pitch);
    Pos3D = {2.0 * QuadrixAxis(0), -2.0 * QuadrixAxis(1), 0.0};
    QuadrixTranslation(Move, float(Pos3D.X), float(Pos3D.Y), 0.0f);
    float PV[16], PVY[16], PVYX[16], MVP[16];
    ImmediateBatchBase::ApplyMatrix(PV, CameraProjection, CameraView);
    ImmediateBatchBase::ApplyMatrix(PVY, PV, RotY);
    ImmediateBatchBase::ApplyMatrix(PVYX, PVY, RotX);
    ImmediateBatchBase::ApplyMatrix(MVP, PVYX, Move);

    const RawGLScope Scope;
    // The line ends at the corner one row further down, so the cursor must be on a real cell for
    // both points to exist.
    if (bShowCursor && Cursor.X >= 0 && Cursor.X < Grid_X && Cursor.Y >= 0 && Cursor.Y < Grid_Y) {
        const Point3D& A = Point(Cursor.Y, Cursor.X);
        const Point3D& B = Point(Cursor.Y + 1, Cursor.X);
        const float From[3] = {float(A.X + Normal.X / 50), float(A.Y + Normal.Y / 50), float(A.Z + Normal.Z / 50)};
        const float To[3] = {float(B.X + Normal.X / 50), float(B.Y + Normal.Y / 50), float(B.Z + Normal.Z / 50)};
        QuadrixCursorLine(MVP, From, To, 2.0f);
    }

    GlyphUVCache Cells(*Font, Cell_Y);
    std::vector<TexVert> Vertices;
    std::vector<unsigned> Indices;
    for (int Row = 0; Row < Grid_Y; ++Row) {
        for (int Col = 0; Col < Grid_X; ++Col) {
            const float* G = Cells.Get(static_cast<unsigned char>(ShownChar(Row, Col)));
            const unsigned Base = unsigned(Vertices.size());
            const auto Corner = [&](int R, int C, float U, float V) {
                const Point3D& At3 = Point(R, C);
                Vertices.push_back({float(At3.X), float(At3.Y), float(At3.Z), U, V});
            };
            // Counter-clockwise as seen from the side the normal points to, the reverse of
            // Render2D's order; the texture coordinates follow the corners, so glyphs stay
            // upright.
            Corner(Row, Col, G[0], G[1]);
            Corner(Row + 1, Col, G[0], G[3]);
            Corner(Row + 1, Col + 1, G[2], G[3]);
            Corner(Row, Col + 1, G[2], G[1]);
            QuadrixPushQuadIndices(Indices, Base);
        }
    }
    FinishFrame(Atlas, Vertices, Indices, MVP);
}
