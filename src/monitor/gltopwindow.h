#pragma once
// The process viewer: a full-window monitor in the manner of a terminal "top" program. Its
// one child view, DOZazView, draws every panel (gltopwindow_view.h); the window that hosts
// it, DOZazWindow, holds the services and the keys (gltopwindow_window.h).

#include "monitor/gltopwindow_view.h"
#include "monitor/gltopwindow_window.h"
