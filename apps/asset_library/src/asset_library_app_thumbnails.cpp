// The thumbnail rail: its geometry and scrolling, the decode pool and the texture cache.
#include "asset_library_app.h"

#include <algorithm>

#include <GL/gl.h>

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

constexpr float kCardStep = 150.0f; // a card of 142 pixels and its gap

} // namespace

float AssetLibraryApp::ThumbnailContentHeight() const
{
    const float count = static_cast<float>(filteredIndices.size());
    return std::max(0.0f, count * kCardStep - 8.0f);
}

float AssetLibraryApp::ThumbnailViewportHeight() const
{
    const PreviewRect cards = ComputeAssetPreviewLayout(width, height, 340.0f).Cards;
    return std::max(1.0f, cards.y2 - cards.y1);
}

float AssetLibraryApp::ThumbnailMaxScroll() const
{
    return std::max(0.0f, ThumbnailContentHeight() - ThumbnailViewportHeight());
}

float AssetLibraryApp::ThumbnailViewportTop() const
{
    return ComputeAssetPreviewLayout(width, height, 340.0f).Viewport.y1;
}

UiRect AssetLibraryApp::ThumbnailScrollBarRect() const
{
    const PreviewRect bar = ComputeAssetPreviewLayout(width, height, 340.0f).Scrollbar;
    return UiRect{bar.x1, bar.y1, bar.x2, bar.y2};
}

UiRect AssetLibraryApp::ThumbnailScrollThumbRect() const
{
    const UiRect bar = ThumbnailScrollBarRect();
    const auto [top, bottom] = VerticalScrollThumb(bar.y1 + 2.0f, bar.y2 - 2.0f, ThumbnailContentHeight(),
                                                   ThumbnailViewportHeight(), thumbnailScroll, 64.0f);
    return UiRect{bar.x1 + 2.0f, top, bar.x2 - 2.0f, bottom};
}

std::uint32_t AssetLibraryApp::LoadThumbnailTexture(const std::filesystem::path& path)
{
    // Uploading decoded images arrives with the thumbnail feature; a cached texture is used.
    const auto texture = thumbnailTextures.find(path.string());
    return texture == thumbnailTextures.end() ? 0 : texture->second;
}

void AssetLibraryApp::SetThumbnailScroll(float value)
{
    thumbnailScroll = std::clamp(value, 0.0f, ThumbnailMaxScroll());
}

// Scroll-bar dragging, decoding and the texture cache arrive with the thumbnail feature.
bool AssetLibraryApp::HandleThumbnailScrollbarClick(float, float)
{
    return false;
}
void AssetLibraryApp::UpdateThumbnailScrollbarDrag(float) {}
void AssetLibraryApp::StartThumbnailDecodeWorkers() {}
void AssetLibraryApp::StopThumbnailDecodeWorkers() {}
bool AssetLibraryApp::ProcessThumbnail(bool)
{
    return false;
}

void AssetLibraryApp::DeleteThumbnailTextures()
{
    for (const auto& [key, texture] : thumbnailTextures) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    thumbnailTextures.clear();
    thumbnailTextureUse.clear();
}

} // namespace tarvik::asset_library_app
