#pragma once
// Internal to the render interface: each source file fills the table entries it defines, so
// the entries themselves stay private to their files. Used only by InitRenderAPI.

#include "tarvik/sdk/render_abi.h"

namespace tarvik::render {

// get_capabilities, the ten destroys, set_debug_name.
void FillDeviceEntries(TVK_RenderAPI_v1& api);
// The creation entries and the render-target getters.
void FillCreateEntries(TVK_RenderAPI_v1& api);
// Pipelines, commands and passes, transfers, queries, fonts and draws.
void FillPendingEntries(TVK_RenderAPI_v1& api);

} // namespace tarvik::render
