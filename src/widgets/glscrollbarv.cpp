/*
 * Passes true as the axis flag, with child window id 0 by default.
 */
#include "widgets/glscrollbarv.h"

GLScrollBarV::GLScrollBarV() : GLScrollBarCore(true, 0) {}

GLScrollBarV::GLScrollBarV(int iChildWindowID) : GLScrollBarCore(true, static_cast<unsigned long>(iChildWindowID)) {}

GLScrollBarV::~GLScrollBarV() = default;
