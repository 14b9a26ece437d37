#pragma once
// Internal to the render interface: each source file fills the table entries it defines, so
// the entries themselves stay private to their files. Used only by InitRenderAPI.

#include "tarvik/sdk/render_abi.h"

namespace tarvik::render {

// get_capabilities, the ten destroys, set_debug_name.
void FillDeviceEntries(TVK_RenderAPI_v1& api);
// The creation entries and the render-target getters.
void FillCreateEntries(TVK_RenderAPI_v1& api);
// create_graphics_pipeline.
void FillPipelineEntries(TVK_RenderAPI_v1& api);
// Encoders, render passes, debug groups and the barrier.
void FillCommandEntries(TVK_RenderAPI_v1& api);
// Buffer and texture transfers, mipmaps, readback and the two query entries.
void FillTransferEntries(TVK_RenderAPI_v1& api);
// Fonts and their getters.
void FillFontEntries(TVK_RenderAPI_v1& api);
// The commands recorded inside a render pass, draws included.
void FillDrawEntries(TVK_RenderAPI_v1& api);

} // namespace tarvik::render
