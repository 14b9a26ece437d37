/*
 * Passes false as the axis flag, with child window id 0 by default.
 */
#include "widgets/glscrollbarh.h"

GLScrollBarH::GLScrollBarH() : GLScrollBarCore(false, 0) {}

GLScrollBarH::GLScrollBarH(int iChildWindowID) : GLScrollBarCore(false, static_cast<unsigned long>(iChildWindowID)) {}

GLScrollBarH::~GLScrollBarH() = default;
