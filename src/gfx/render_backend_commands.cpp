// Command encoders and render passes. Nothing is recorded for replay: each entry acts on the
// calling thread's GL context at once. Encoders and passes exist to check the order of calls,
// hold what draws need, and save the host's GL state around each pass so it gets it back.
#include "gfx/render_api_entries.h"
#include "gfx/render_backend.h"

namespace tarvik::render {

// Gives nullptr for a handle that was never issued or whose pass has ended, since
// Api_EndRenderPass erases the entry. The pointer is borrowed: the device's encoder table owns the
// record.
CommandEncoderState* EncoderOfPass(TVK_RenderPassHandle pass)
{
    const auto found = sPassToEncoder.find(pass);
    return found == sPassToEncoder.end() ? nullptr : found->second;
}

namespace {

// Highest accepted values: an operation above its limit makes Api_BeginRenderPass fail before any
// GL call. Store operations are range-checked too, although they have no effect when the pass
// ends.
constexpr std::uint32_t kMaxLoadOp = TVK_LOAD_OP_DONT_CARE;
constexpr std::uint32_t kMaxStoreOp = 1;

TVK_Result Api_BeginCommands(TVK_DeviceHandle device, TVK_CommandEncoderHandle* out_encoder)
{
    if (!out_encoder)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    auto state = std::make_unique<CommandEncoderState>();
    state->active = true;
    state->device_ = dev;
    // The raw pointer is taken before the move empties state. Register has to run before the map
    // is filled, because the map is keyed by the handle it writes to *out_encoder.
    CommandEncoderState* raw = state.get();
    Register(*dev, HDL_COMMAND_ENCODER, dev->encoders_, std::move(state), out_encoder);
    sActiveEncoders[*out_encoder] = raw;
    return TVK_RESULT_OK;
}

TVK_Result Api_SubmitCommands(TVK_DeviceHandle device, TVK_CommandEncoderHandle encoder)
{
    RenderDevice* dev = LookupDevice(device);
    if (!dev)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (TVK_Result owned = CheckOwned(encoder, HDL_COMMAND_ENCODER, dev); owned != TVK_RESULT_OK)
        return owned;
    CommandEncoderState* enc = dev->GetEncoder(encoder);
    if (!enc)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    // An open pass still holds the host's saved GL state, which Api_EndRenderPass puts back, so
    // the encoder cannot be closed until that pass has ended.
    if (!enc->active || enc->in_render_pass)
        return TVK_RESULT_ERROR_INVALID_STATE;
    enc->active = false;
    // Cleanup uses enc, which points into the record that the next line destroys, so it has to
    // come first. The handle is spent afterwards; more work needs a new Api_BeginCommands.
    CleanupEncoderGlobals(encoder, enc);
    dev->encoders_.erase(encoder);
    GetGlobalHandleRegistry()->Free(encoder, HDL_COMMAND_ENCODER);
    return TVK_RESULT_OK;
}

// What a pass draws into. Framebuffer 0 is the default framebuffer, used when the pass names no
// view.
struct PassTarget
{
    GLuint framebuffer = 0;
    std::uint32_t width = 0, height = 0;
};

// Finds the render target whose colour (or depth) view is view.
RenderTargetResource* TargetOfView(RenderDevice& dev, TVK_TextureViewHandle view, bool depth)
{
    // A linear search over the device's targets. A target lacking the wanted view stores 0 there,
    // so callers must pass a non-zero handle or they would match such a target.
    for (auto& [handle, target] : dev.render_targets_)
        if ((depth ? target->depth_view : target->color_view) == view)
            return target.get();
    return nullptr;
}

// Turns the attachment views into one framebuffer. Either view alone selects its render target,
// and a zero view counts as absent. With no view at all, the result is framebuffer 0 at the render
// size. out is written only on success. For an 800x600 target a render size of 800x600 passes,
// while 801x600 is an invalid argument.
TVK_Result ChooseTarget(RenderDevice& dev, const TVK_RenderPassDesc& desc, PassTarget& out)
{
    const TVK_RenderPassColorAttachment* color = desc.color_attachment_count ? desc.color_attachments : nullptr;
    const RenderTargetResource* chosen = nullptr;
    if (color && color->view) {
        if (TVK_Result owned = CheckOwned(color->view, HDL_TEXTURE_VIEW, &dev); owned != TVK_RESULT_OK)
            return owned;
        chosen = TargetOfView(dev, color->view, false);
        if (!chosen || !chosen->glFbo)
            return TVK_RESULT_ERROR_INVALID_HANDLE;
    }
    if (desc.depth_attachment && desc.depth_attachment->view) {
        if (TVK_Result owned = CheckOwned(desc.depth_attachment->view, HDL_TEXTURE_VIEW, &dev); owned != TVK_RESULT_OK)
            return owned;
        const RenderTargetResource* depth_target = TargetOfView(dev, desc.depth_attachment->view, true);
        if (!depth_target)
            return TVK_RESULT_ERROR_INVALID_HANDLE;
        // Both views must belong to the same render target, because the pass binds that target's
        // ready-made framebuffer and never builds one from separate parts.
        if (chosen && chosen != depth_target)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        chosen = depth_target;
    }
    if (chosen) {
        // The render offset takes no part: the viewport spans the target from it.
        if (desc.render_width > chosen->width || desc.render_height > chosen->height)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        out = {chosen->glFbo, chosen->width, chosen->height};
    } else {
        out = {0, desc.render_width, desc.render_height};
    }
    return TVK_RESULT_OK;
}

TVK_Result Api_BeginRenderPass(TVK_CommandEncoderHandle encoder_handle, const TVK_RenderPassDesc* desc,
                               TVK_RenderPassHandle* out_pass)
{
    // struct_size is tested before the fields behind it are read, so a caller's shorter struct is
    // refused without reading past its end.
    if (!desc || !out_pass || desc->struct_size < 48 || desc->render_width == 0 || desc->render_height == 0)
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (desc->color_attachment_count > 0) {
        if (!desc->color_attachments)
            return TVK_RESULT_ERROR_INVALID_ARGUMENT;
        if (desc->color_attachment_count != 1)
            return TVK_RESULT_ERROR_UNSUPPORTED;
    }
    const auto found = sActiveEncoders.find(encoder_handle);
    if (found == sActiveEncoders.end())
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    CommandEncoderState* enc = found->second;
    if (!enc->active || enc->in_render_pass)
        return TVK_RESULT_ERROR_INVALID_STATE;
    if (!enc->device_)
        return TVK_RESULT_ERROR_INVALID_HANDLE;

    const TVK_RenderPassColorAttachment* color = desc->color_attachment_count ? desc->color_attachments : nullptr;
    const TVK_RenderPassDepthAttachment* depth = desc->depth_attachment;
    if (color && (color->load_op > kMaxLoadOp || color->store_op > kMaxStoreOp))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    if (depth && (depth->depth_load_op > kMaxLoadOp || depth->stencil_load_op > kMaxLoadOp ||
                  depth->depth_store_op > kMaxStoreOp || depth->stencil_store_op > kMaxStoreOp))
        return TVK_RESULT_ERROR_INVALID_ARGUMENT;
    PassTarget target;
    if (TVK_Result chosen = ChooseTarget(*enc->device_, *desc, target); chosen != TVK_RESULT_OK)
        return chosen;

    // The save comes after the last check that can fail and before the first GL change. A refused
    // pass therefore touches no GL state, and what is saved is the host's state rather than the
    // pass's own.
    auto guard = std::make_unique<GLStateGuard>();
    guard->lazy_bindings = enc->device_->lazy_state_guard_;
    guard->Save();
    enc->saved_state = std::move(guard);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(desc->render_x, desc->render_y, GLsizei(target.width), GLsizei(target.height));

    // Only the depth write mask is forced for the clear; scissor and the other write masks
    // apply as the host left them.
    GLbitfield mask = 0;
    if (color && color->load_op == TVK_LOAD_OP_CLEAR) {
        glClearColor(color->clear_color.r, color->clear_color.g, color->clear_color.b, color->clear_color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // glClear obeys the depth write mask, so with a mask the host left at GL_FALSE the depth clear
    // would do nothing. Load operations other than clear add no bit and leave the contents alone.
    if (depth && depth->depth_load_op == TVK_LOAD_OP_CLEAR) {
        glClearDepth(depth->clear_depth);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (depth && depth->stencil_load_op == TVK_LOAD_OP_CLEAR) {
        glClearStencil(GLint(depth->clear_stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);

    // Handles come from a counter that only goes up, so the handle of an ended pass does not come
    // to mean a later one. The fresh RenderPassState keeps bindings of an earlier pass on this
    // encoder from carrying over.
    const std::uint64_t pass = sNextPassHandle++;
    sPassToEncoder[pass] = enc;
    enc->pass = RenderPassState{};
    enc->in_render_pass = true;
    enc->pass_handle_ = pass;
    *out_pass = pass;
    return TVK_RESULT_OK;
}

TVK_Result Api_EndRenderPass(TVK_RenderPassHandle pass)
{
    CommandEncoderState* enc = pass ? EncoderOfPass(pass) : nullptr;
    if (!enc)
        return TVK_RESULT_ERROR_INVALID_HANDLE;
    if (!enc->in_render_pass)
        return TVK_RESULT_ERROR_INVALID_STATE;
    // A query left open would go on counting samples from the host's own draws, and GL would
    // refuse the next glBeginQuery on this target. It is closed before the host's state returns.
    if (enc->pass.occlusion_active)
        glEndQuery(GL_SAMPLES_PASSED);
    if (enc->saved_state) {
        enc->saved_state->Restore();
        enc->saved_state.reset();
    }
    // Store operations do nothing: nothing is invalidated or resolved here.
    enc->in_render_pass = false;
    enc->pass_handle_ = 0;
    sPassToEncoder.erase(pass);
    enc->pass = RenderPassState{};
    return TVK_RESULT_OK;
}

// The debug and barrier entries do not look at the encoder handle.
void Api_PushDebugGroup(TVK_CommandEncoderHandle, const char* label, std::uint32_t length)
{
    // A null label pushes no group, so such a call must not be paired with Api_PopDebugGroup,
    // which would then pop an outer group.
    if (!label)
        return;
    // 0xFFFFFFFF reaches GL as -1: a NUL-terminated label.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, GLsizei(length), label);
}

void Api_PopDebugGroup(TVK_CommandEncoderHandle)
{
    glPopDebugGroup();
}

void Api_InsertBarrier(TVK_CommandEncoderHandle)
{
    // Covers every kind of access, so the caller need not say which shader writes must become
    // visible to which later reads.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

} // namespace

// The entries have internal linkage, so other source files reach them through this table. Fields
// not set here keep their value.
void FillCommandEntries(TVK_RenderAPI_v1& api)
{
    api.begin_commands = Api_BeginCommands;
    api.submit_commands = Api_SubmitCommands;
    api.begin_render_pass = Api_BeginRenderPass;
    api.end_render_pass = Api_EndRenderPass;
    api.push_debug_group = Api_PushDebugGroup;
    api.pop_debug_group = Api_PopDebugGroup;
    api.insert_barrier = Api_InsertBarrier;
}

} // namespace tarvik::render
