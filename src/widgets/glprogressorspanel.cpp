/*
 * Fills a panel with a grid of tiles and draws one indicator in each. Init builds the list, the
 * six-argument Render draws the base panel and then calls RenderProgressors, and Destroy, the
 * destructor and a repeated Init empty the list through DestroyProgressors. List order alone ties
 * an indicator to its cell. RenderProgressors mixes raw GL with the shared renderer, so it flushes
 * around its state changes.
 */
#include "widgets/glprogressorspanel.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"
#include "widgets/glprogressormultigear.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressorspiral.h"
#include "widgets/glprogressortrirotor.h"
#include "widgets/glprogressorwave.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace Draw = GLWidgetDraw;

constexpr int kColumns = 4;
constexpr int kRows = 4;

const GLColor kShadow(0.0f, 0.0f, 0.0f, 0.26f);
const GLColor kTile(0.035f, 0.055f, 0.088f, 0.92f);
const GLColor kTileBorder(0.17f, 0.31f, 0.43f, 0.95f);

// Uses T's default constructor, where classes such as GLProgressorHex apply their tuning. The
// qualified Init call runs the base version directly, not an override. The speed is changed before
// the move, since W is empty afterwards.
template <typename T>
void Append(std::vector<std::unique_ptr<GLProgressorWidget>>& List)
{
    auto W = std::make_unique<T>();
    W->GLProgressorWidget::Init();
    // The defaults are hundredths of a phase unit per second: shown at full speed here.
    W->AnimationSpeed *= 100.0;
    List.push_back(std::move(W));
}

} // namespace

// Defined here because the list holds unique_ptr to a class that the header merely
// forward-declares; this file sees the full type.
GLProgressorsPanel::GLProgressorsPanel() = default;

GLProgressorsPanel::GLProgressorsPanel(int InChildWindowID) : GLPanel(InChildWindowID) {}

GLProgressorsPanel::~GLProgressorsPanel()
{
    DestroyProgressors();
}

// Calls Destroy on the indicators while they still exist, then frees them. A second call finds an
// empty list and does nothing.
void GLProgressorsPanel::DestroyProgressors()
{
    for (std::unique_ptr<GLProgressorWidget>& W : NewProgressors)
        if (W)
            W->Destroy();
    NewProgressors.clear();
}

bool GLProgressorsPanel::Init()
{
    GLPanel::Init();
    // Without this, a second Init would append sixteen more indicators behind the old ones.
    DestroyProgressors();
    NewProgressors.reserve(kColumns * kRows);
    bHasBackground = true;
    bHasBorder = true;
    bClipChildren = true;
    BorderWidth = 3.0;
    Draw::CopyColour(pBackgroundColor, GLColor(0.025f, 0.036f, 0.06f, 0.96f));
    Draw::CopyColour(pBorderColor, GLColor(0.18f, 0.34f, 0.46f, 0.95f));

    // The order of these calls is the grid order, row by row: GLProgressorMultiGear is at index 7,
    // so it lands in row 1, column 3.
    Append<GLProgressorTriRotor>(NewProgressors);
    Append<GLProgressorGearPulse>(NewProgressors);
    Append<GLProgressorOrbitals>(NewProgressors);
    Append<GLProgressorShardLoader>(NewProgressors);
    Append<GLProgressorHexScanner>(NewProgressors);
    Append<GLProgressorCometDial>(NewProgressors);
    Append<GLProgressorRing>(NewProgressors);
    Append<GLProgressorMultiGear>(NewProgressors);
    Append<GLProgressorPulse>(NewProgressors);
    Append<GLProgressorRadar>(NewProgressors);
    Append<GLProgressorSpiral>(NewProgressors);
    Append<GLProgressorHex>(NewProgressors);
    Append<GLProgressorGear>(NewProgressors);
    Append<GLProgressorWave>(NewProgressors);
    Append<GLProgressorDNA>(NewProgressors);
    // Has to follow the GLProgressorDNA line directly, because back() is whichever indicator was
    // appended last.
    NewProgressors.back()->VisualScale = 1.3;
    Append<GLProgressorArc>(NewProgressors);
    return true;
}

void GLProgressorsPanel::Destroy()
{
    DestroyProgressors();
    GLPanel::Destroy();
}

void GLProgressorsPanel::Render(double DeltaX, double DeltaY)
{
    // The grid is not drawn from here: the base call ends in the six-argument overload, which
    // draws it.
    GLPanel::Render(DeltaX, DeltaY);
}

void GLProgressorsPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                double DeltaY)
{
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
    RenderProgressors(DeltaX, DeltaY);
}

void GLProgressorsPanel::RenderProgressors(double DeltaX, double DeltaY)
{
    if (!bVisible || !p || !p->pCoreSDL || !p->pRend)
        return;
    Rend& R = *p->pRend;
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    // Y grows upwards. Written as a negated test so that NaN coordinates also return early.
    if (!(X1 < X2 && YBottom < YTop))
        return;

    // Raw GL: what the renderer batched goes out first, and it forgets its state after.
    R.flushFrame();
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (bDepthWasOn)
        glDisable(GL_DEPTH_TEST);
    // Indicators such as GLProgressorRadar and GLProgressorRing check GL_BLEND and skip their
    // additive glow when it is off, so it must be on before they render.
    if (!bBlendWasOn)
        glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    R.invalidateGLStateCache();

    const double W = X2 - X1, H = YTop - YBottom;
    // For a 2 by 1 panel Pad is 0.026 and Gap 0.0143, which gives cells of about 0.476 by 0.233.
    // The 3.0 below is the number of gaps between four cells and must change along with kColumns
    // or kRows.
    const double Pad = 0.026 * std::min(W, H), Gap = 0.55 * Pad;
    const double Left = X1 + Pad, Top = YTop - 0.45 * Pad;
    const double CellW = (W - 2.0 * Pad - 3.0 * Gap) / kColumns;
    const double CellH = (H - 0.9 * Pad - 3.0 * Gap) / kRows;
    for (int Row = 0; Row < kRows; ++Row) {
        for (int Col = 0; Col < kColumns; ++Col) {
            const double CellLeft = Left + Col * (CellW + Gap), CellRight = CellLeft + CellW;
            const double CellTop = Top - Row * (CellH + Gap), CellBottom = CellTop - CellH;
            // The shadow goes first so that the tile covers all but its shifted edge; the shift is
            // a fixed distance, not a share of the cell.
            Draw::DrawRect(CellLeft + 0.012, CellTop - 0.018, CellRight + 0.012, CellBottom - 0.018, kShadow);
            Draw::DrawRect(CellLeft, CellTop, CellRight, CellBottom, kTile);
            Draw::DrawPolyline({float(CellLeft), float(CellTop), float(CellRight), float(CellTop), float(CellRight),
                                float(CellBottom), float(CellLeft), float(CellBottom), float(CellLeft), float(CellTop)},
                               kTileBorder, 1.0, false);
            // The list can be shorter than the grid, for instance empty after Destroy; such cells
            // keep their bare tile.
            const size_t Position = size_t(Row * kColumns + Col);
            if (Position < NewProgressors.size() && NewProgressors[Position])
                NewProgressors[Position]->Render(CellLeft + 0.06 * CellW, CellTop - 0.14 * CellH,
                                                 CellRight - 0.06 * CellW, CellBottom + 0.06 * CellH, 0.0, 0.0);
        }
    }

    // Batched drawing must go out before the states change back, or it would be drawn with the
    // restored ones.
    R.flushFrame();
    bDepthWasOn ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    bBlendWasOn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    R.invalidateGLStateCache();
}
