/*
 * Sets up and tears down a render device for the tests and makes small resources on it through the
 * plug-in table. A host registers its device for a token, and the helpers pass that token to the
 * table's entries as a plug-in would. The GL context must be current for a host's whole life, so
 * the fixture's base set-up runs before the first host is made.
 */
#include "plugin_host.h"

namespace tarvik_test {

using namespace tarvik::render;

PluginHost::PluginHost(std::uint64_t instance, bool lazy) : Device(std::make_unique<RenderDevice>())
{
    Device->device_instance_ = instance;
    Device->lazy_state_guard_ = lazy;
    Device->Init();
    Token = GetDeviceRegistry()->Register(Device.get());
    InitRenderAPI(&Api);
}

PluginHost::~PluginHost()
{
    // The token goes first, so it no longer resolves while the device is being torn down.
    GetDeviceRegistry()->Unregister(Token);
    Device.reset(); // releases every record with the context still current
}

void RenderApiTest::SetUp()
{
    GLTest::SetUp();
    Host = std::make_unique<PluginHost>();
    ASSERT_TRUE(Host->Device->IsInitialized());
}

TVK_BufferHandle RenderApiTest::MakeBuffer(PluginHost& host, std::uint64_t size, std::uint32_t usage)
{
    TVK_BufferDesc desc{};
    desc.struct_size = sizeof desc;
    desc.size = size;
    desc.usage = usage;
    TVK_BufferHandle handle = 0;
    // EXPECT and not ASSERT, which can't be used in a function that returns a value; a failed
    // create is reported and the test runs on.
    EXPECT_EQ(host.Api.create_buffer(host.Token, &desc, &handle), TVK_RESULT_OK);
    return handle;
}

TVK_TextureHandle RenderApiTest::MakeTexture(PluginHost& host, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t mips, std::uint32_t layers)
{
    TVK_TextureDesc desc{};
    desc.struct_size = sizeof desc;
    desc.width = width;
    desc.height = height;
    desc.depth_or_layers = layers;
    desc.mip_levels = mips;
    desc.format = TVK_TEXTURE_FORMAT_RGBA8_UNORM;
    TVK_TextureHandle handle = 0;
    EXPECT_EQ(host.Api.create_texture(host.Token, &desc, &handle), TVK_RESULT_OK);
    return handle;
}

TVK_TextureViewHandle RenderApiTest::MakeView(PluginHost& host, TVK_TextureHandle texture)
{
    TVK_TextureViewHandle handle = 0;
    EXPECT_EQ(host.Api.create_texture_view(host.Token, texture, 0, 1, 0, 1, &handle), TVK_RESULT_OK);
    return handle;
}

TVK_SamplerHandle RenderApiTest::MakeSampler(PluginHost& host)
{
    TVK_SamplerDesc desc{};
    desc.struct_size = sizeof desc;
    TVK_SamplerHandle handle = 0;
    EXPECT_EQ(host.Api.create_sampler(host.Token, &desc, &handle), TVK_RESULT_OK);
    return handle;
}

} // namespace tarvik_test
