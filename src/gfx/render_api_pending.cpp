// Table entries whose work is not in this build yet: pipelines, command encoders and render
// passes, transfers and readback, query results, fonts and draws. Entries with a result
// answer TVK_RESULT_ERROR_UNSUPPORTED; the others do nothing, as they do for bad input.
#include "gfx/render_api_entries.h"

namespace tarvik::render {
namespace {

// The one answer shared by the handlers that return a result, so a caller cannot tell from it
// whether its arguments were valid.
constexpr TVK_Result kNotYet = TVK_RESULT_ERROR_UNSUPPORTED;

// The parameters are unnamed because none is looked at: a null device or a zero size gets the same
// answer, and the source bytes are not read.
TVK_Result WriteBuffer(TVK_DeviceHandle, TVK_BufferHandle, uint64_t, const void*, uint64_t) { return kNotYet; }
// The destination memory is left as it was, so its contents mean nothing after this call.
TVK_Result ReadBuffer(TVK_DeviceHandle, TVK_BufferHandle, uint64_t, void*, uint64_t) { return kNotYet; }
TVK_Result CopyBuffer(TVK_DeviceHandle, TVK_BufferHandle, uint64_t, TVK_BufferHandle, uint64_t, uint64_t)
{
    return kNotYet;
}
// The long parameter list has to match the table's function pointer type exactly, or the
// assignment in FillPendingEntries does not compile.
TVK_Result WriteTexture(TVK_DeviceHandle, TVK_TextureHandle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint32_t, uint32_t, uint32_t, const void*, uint64_t, uint32_t)
{
    return kNotYet;
}
TVK_Result GenerateMipmaps(TVK_DeviceHandle, TVK_TextureHandle) { return kNotYet; }
// Nothing is written through the handle, character or last pointer. A caller that set its handle
// to 0 beforehand still has 0, and one that left the text buffer uninitialised must not print it.
TVK_Result CreateGraphicsPipeline(TVK_DeviceHandle, const TVK_GraphicsPipelineDesc*, TVK_PipelineHandle*, char*,
                                  uint64_t, uint64_t*)
{
    return kNotYet;
}
// The results array stays untouched, so old values in it are not query results.
TVK_Result QuerySetGetResults(TVK_DeviceHandle, TVK_QuerySetHandle, uint32_t, uint32_t, uint64_t*, uint64_t)
{
    return kNotYet;
}
// No encoder handle is produced, and the caller's variable keeps its value. The result has to be
// checked before that variable is passed to any encoder entry.
TVK_Result BeginCommands(TVK_DeviceHandle, TVK_CommandEncoderHandle*) { return kNotYet; }
TVK_Result SubmitCommands(TVK_DeviceHandle, TVK_CommandEncoderHandle) { return kNotYet; }
// As with BeginCommands, the output handle is not written, so there is no pass for the recording
// calls below to work on.
TVK_Result BeginRenderPass(TVK_CommandEncoderHandle, const TVK_RenderPassDesc*, TVK_RenderPassHandle*)
{
    return kNotYet;
}
TVK_Result EndRenderPass(TVK_RenderPassHandle) { return kNotYet; }
// The recording calls return void and cannot report that nothing happened; a caller learns it from
// the result of BeginRenderPass or SubmitCommands.
void SetPipeline(TVK_RenderPassHandle, TVK_PipelineHandle) {}
void SetViewport(TVK_RenderPassHandle, const TVK_Viewport*) {}
void SetScissor(TVK_RenderPassHandle, const TVK_Rect*) {}
void SetVertexBuffer(TVK_RenderPassHandle, uint32_t, TVK_BufferHandle, uint64_t) {}
void SetIndexBuffer(TVK_RenderPassHandle, TVK_BufferHandle, uint32_t, uint64_t) {}
void SetBindGroup(TVK_RenderPassHandle, uint32_t, TVK_BindGroupHandle, const uint32_t*, uint32_t) {}
void PushConstants(TVK_RenderPassHandle, uint32_t, uint32_t, uint32_t, const void*) {}
void Draw(TVK_RenderPassHandle, uint32_t, uint32_t, uint32_t, uint32_t) {}
void DrawIndexed(TVK_RenderPassHandle, uint32_t, uint32_t, uint32_t, int32_t, uint32_t) {}
// Serves both the plain and the indexed indirect entry, which share one signature.
void DrawIndirect(TVK_RenderPassHandle, TVK_BufferHandle, uint64_t, uint32_t, uint32_t) {}
TVK_Result RequestReadback(TVK_DeviceHandle, const TVK_ReadbackDesc*, uint64_t*) { return kNotYet; }
// The result structure is not filled in, so a loop that waits on its fields alone would see no
// change; the return value has to end the wait.
TVK_Result PollReadback(TVK_DeviceHandle, uint64_t, TVK_ReadbackResult*) { return kNotYet; }
// RequestReadback hands out nothing, so there is nothing to release here.
void ReleaseReadback(TVK_DeviceHandle, uint64_t) {}
void PushDebugGroup(TVK_CommandEncoderHandle, const char*, uint32_t) {}
// Stands in for the entries that take just an encoder: the end of a debug group and the barrier.
void EncoderOnly(TVK_CommandEncoderHandle) {}
TVK_Result CreateFont(TVK_DeviceHandle, const TVK_FontDesc*, TVK_FontHandle*) { return kNotYet; }
void DestroyFont(TVK_DeviceHandle, TVK_FontHandle) {}
// The texture handle is not written, nor are the outputs of the two getters below.
TVK_Result FontGetAtlasTexture(TVK_DeviceHandle, TVK_FontHandle, TVK_TextureHandle*) { return kNotYet; }
TVK_Result FontGetGlyph(TVK_DeviceHandle, TVK_FontHandle, uint32_t, TVK_GlyphInfo*) { return kNotYet; }
TVK_Result FontGetLineHeight(TVK_DeviceHandle, TVK_FontHandle, uint32_t*) { return kNotYet; }
void WriteTimestamp(TVK_CommandEncoderHandle, TVK_QuerySetHandle, uint32_t) {}
void BeginOcclusion(TVK_RenderPassHandle, TVK_QuerySetHandle, uint32_t) {}
void EndOcclusion(TVK_RenderPassHandle) {}

} // namespace

// Points each listed entry at its handler, so callers can call it without a null test. Entries not
// listed keep what they held, while a listed one is overwritten, so the last fill to touch an
// entry decides what it does.
void FillPendingEntries(TVK_RenderAPI_v1& api)
{
    api.write_buffer = WriteBuffer;
    api.read_buffer = ReadBuffer;
    api.copy_buffer = CopyBuffer;
    api.write_texture = WriteTexture;
    api.generate_mipmaps = GenerateMipmaps;
    api.create_graphics_pipeline = CreateGraphicsPipeline;
    api.query_set_get_results = QuerySetGetResults;
    api.begin_commands = BeginCommands;
    api.submit_commands = SubmitCommands;
    api.begin_render_pass = BeginRenderPass;
    api.end_render_pass = EndRenderPass;
    api.render_pass_set_pipeline = SetPipeline;
    api.render_pass_set_viewport = SetViewport;
    api.render_pass_set_scissor = SetScissor;
    api.render_pass_set_vertex_buffer = SetVertexBuffer;
    api.render_pass_set_index_buffer = SetIndexBuffer;
    api.render_pass_set_bind_group = SetBindGroup;
    api.render_pass_push_constants = PushConstants;
    api.render_pass_draw = Draw;
    api.render_pass_draw_indexed = DrawIndexed;
    api.render_pass_draw_indirect = DrawIndirect;
    // The same handler as the line above; giving one of the two real work means splitting them
    // first.
    api.render_pass_draw_indexed_indirect = DrawIndirect;
    api.request_readback = RequestReadback;
    api.poll_readback = PollReadback;
    api.release_readback = ReleaseReadback;
    api.push_debug_group = PushDebugGroup;
    // Shared with insert_barrier below, so code added to EncoderOnly would run for both.
    api.pop_debug_group = EncoderOnly;
    api.insert_barrier = EncoderOnly;
    api.create_font = CreateFont;
    api.destroy_font = DestroyFont;
    api.font_get_atlas_texture = FontGetAtlasTexture;
    api.font_get_glyph = FontGetGlyph;
    api.font_get_line_height = FontGetLineHeight;
    api.query_set_write_timestamp = WriteTimestamp;
    api.render_pass_begin_occlusion_query = BeginOcclusion;
    api.render_pass_end_occlusion_query = EndOcclusion;
}

} // namespace tarvik::render
