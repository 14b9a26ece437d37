#pragma once
// A minimal plug-in host for tests: makes a device on the headless GL context, registers it
// and fills a table. Tests then call entries only through Api, as a plug-in does; the device
// pointer is there to look at GL names behind handles.

#include <memory>

#include "gfx/render_api_impl.h"
#include "gfx/render_backend.h"
#include "gl_fixture.h"

namespace tarvik_test {

struct PluginHost
{
    explicit PluginHost(std::uint64_t instance = 1, bool lazy = true);
    ~PluginHost();

    std::unique_ptr<tarvik::render::RenderDevice> Device;
    TVK_DeviceHandle Token = 0;
    TVK_RenderAPI_v1 Api{};
};

// A render-interface test: headless 4.5 context, one host, and helpers to make resources.
class RenderApiTest : public GLTest
{
protected:
    void SetUp() override;

    TVK_BufferHandle MakeBuffer(PluginHost& host, std::uint64_t size = 256, std::uint32_t usage = TVK_BUFFER_VERTEX);
    TVK_TextureHandle MakeTexture(PluginHost& host, std::uint32_t width = 16, std::uint32_t height = 16,
                                  std::uint32_t mips = 1, std::uint32_t layers = 1);
    TVK_TextureViewHandle MakeView(PluginHost& host, TVK_TextureHandle texture);
    TVK_SamplerHandle MakeSampler(PluginHost& host);

    std::unique_ptr<PluginHost> Host;
};

extern "C" {
extern const size_t tvk_c_entry_offsets[];
extern const size_t tvk_c_struct_sizes[];
extern const size_t tvk_c_table_size;
}

} // namespace tarvik_test
