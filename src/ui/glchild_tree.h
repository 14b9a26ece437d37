#pragma once
// Helpers over the widget tree that windows and panels share.

#include <functional>
#include <vector>

class GLChildWindow;
class GLWindow;

struct GLDirectChildHit
{
    // Negative with a null Child when nothing was hit.
    int Key = -1;
    GLChildWindow* Child = nullptr;
    bool bOverlayOnly = false;
};

// The front-most visible, active child whose rectangle (edges included) holds (X, Y). Order
// lists the keys back to front (later keys are drawn above earlier ones); Resolve maps a key
// to its child (null: skipped); Prepare stores a child's current rectangle into its LX1..LY2
// before the test.
GLDirectChildHit FindTopmostDirectChildAtPoint(const std::vector<int>& Order,
                                               const std::function<GLChildWindow*(int)>& Resolve,
                                               const std::function<void(GLChildWindow*)>& Prepare, double X,
                                               double Y);

// The front-most visible, active child whose popup holds (X, Y): its hit area
// (ContainsPoint) reaches the point outside its own rectangle. Popups draw in the overlay
// pass above every widget, so such a child is in front of any rectangle there.
GLDirectChildHit FindPopupDirectChildAtPoint(const std::vector<int>& Order,
                                             const std::function<GLChildWindow*(int)>& Resolve,
                                             const std::function<void(GLChildWindow*)>& Prepare, double X, double Y);

// What takes the pointer at (X, Y) among the children: an open popup first (it lies above
// every rectangle), else the front-most rectangle. Every container routes by it.
GLDirectChildHit FindPointerChildAtPoint(const std::vector<int>& Order,
                                         const std::function<GLChildWindow*(int)>& Resolve,
                                         const std::function<void(GLChildWindow*)>& Prepare, double X, double Y);

// Sets pParentGLWindow of Child and of all its descendants to Window.
void PropagateParentWindowRecursive(GLChildWindow* Child, GLWindow* Window);

// Drawable size in pixels, each at least 1 (1 x 1 without a core or SDL state): the divisor
// that turns pixel lengths into NDC (n x 2 / Width for a full length).
void DrawableSizePx(double& OutWidth, double& OutHeight);
