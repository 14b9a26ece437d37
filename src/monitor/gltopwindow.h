#pragma once
// The process viewer: a full-window monitor in the manner of a terminal "top" program. Its
// one child view, DOZazView, draws every panel (gltopwindow_view.h); the window that hosts
// it is declared below.

#include "monitor/gltopwindow_view.h"
