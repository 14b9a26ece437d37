// The Video Tiling window's project state: the tile count, each tile's source, the focused
// tile and the main output's source as one JSON object, read back leniently (the file is
// outside data: wrong types fall back, counts and indices are clamped, nothing throws).
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "stream/glpreviewtilingwindow.h"
#include "video/glvideopane.h"
#include "widgets/glspinbox.h"

namespace {

using json = nlohmann::json;

const char* TilingSourceName(int Kind)
{
    switch (Kind) {
    case GLVideoPane::SourceCamera:
        return "camera";
    case GLVideoPane::SourceStream:
        return "stream";
    default:
        return "file";
    }
}

int TilingSourceKind(const std::string& Name)
{
    if (Name == "stream")
        return GLVideoPane::SourceStream;
    if (Name == "camera")
        return GLVideoPane::SourceCamera;
    return GLVideoPane::SourceFile;
}

// A value from a file: clamped to int's range first, so 1e300 or 2^40 cannot overflow.
int TilingClampToInt(double Value)
{
    return static_cast<int>(std::trunc(std::clamp(Value, double(INT_MIN), double(INT_MAX))));
}

} // namespace

template <typename T> T JsonGetOr(const json& Object, const char* Key, const T& Fallback)
{
    if (!Object.is_object() || !Key)
        return Fallback;
    const auto It = Object.find(Key);
    if (It == Object.end() || It->is_null())
        return Fallback;
    if constexpr (std::is_same_v<T, int>) {
        if (It->is_boolean())
            return It->template get<bool>() ? 1 : 0;
        if (It->is_number_unsigned())
            return static_cast<int>(std::min<std::uint64_t>(It->template get<std::uint64_t>(), INT_MAX));
        if (It->is_number_integer())
            return static_cast<int>(std::clamp<std::int64_t>(It->template get<std::int64_t>(), INT_MIN, INT_MAX));
        if (It->is_number_float()) {
            const double Value = It->template get<double>();
            return std::isnan(Value) ? Fallback : TilingClampToInt(Value);
        }
        return Fallback;
    } else {
        static_assert(std::is_same_v<T, std::string>, "JsonGetOr reads int or std::string");
        return It->is_string() ? It->template get<std::string>() : Fallback;
    }
}

template int JsonGetOr<int>(const json& Object, const char* Key, const int& Fallback);
template std::string JsonGetOr<std::string>(const json& Object, const char* Key, const std::string& Fallback);

void GLPreviewTilingWindow::SerializeProjectState(json& Out) const
{
    Out = json::object();
    Out["preview_count"] = PreviewPaneCount;
    Out["focused_index"] = -1;
    Out["main_output_source"] = pMainPane ? TilingSourceName(pMainPane->CurrentSourceKind()) : "file";
    Out["main_output_path"] = pMainPane ? pMainPane->LoadedFilePath() : std::string();
    Out["main_output_camera_device_path"] = pMainPane ? pMainPane->CameraDevicePath() : std::string();
    Out["main_output_stream_label"] = pMainPane ? pMainPane->StreamSourceLabel() : std::string();
    json Tiles = json::array();
    for (std::size_t Index = 0; Index < PreviewPanes.size(); ++Index) {
        const GLVideoPane* Pane = PreviewPanes[Index];
        json Tile = json::object();
        Tile["source"] = Pane ? TilingSourceName(Pane->CurrentSourceKind()) : "file";
        Tile["path"] = Pane ? Pane->LoadedFilePath() : std::string();
        Tile["camera_device_path"] = Pane ? Pane->CameraDevicePath() : std::string();
        Tile["stream_label"] = Pane ? Pane->StreamSourceLabel() : std::string();
        Tiles.push_back(std::move(Tile));
        if (Pane && Pane->bFocused)
            Out["focused_index"] = static_cast<int>(Index);
    }
    Out["tiles"] = std::move(Tiles);
}

void GLPreviewTilingWindow::ApplyProjectState(const json& State)
{
    if (!State.is_object())
        return;
    // The tiles' own loaders may ask for saves; applying a project asks for none.
    const bool bWasApplying = bApplyingProject;
    bApplyingProject = true;

    const int Count = std::clamp(JsonGetOr<int>(State, "preview_count", PreviewPaneCount), 0, kMaxPreviewPaneCount);
    std::vector<PreviewPaneSourceState> Tiles;
    if (const auto It = State.find("tiles"); It != State.end() && It->is_array()) {
        for (const json& Element : *It) {
            PreviewPaneSourceState Tile;
            if (Element.is_string()) {
                Tile.FilePath = Element.get<std::string>();
            } else if (Element.is_object()) {
                Tile.SourceKind = TilingSourceKind(JsonGetOr<std::string>(Element, "source", "file"));
                Tile.FilePath = JsonGetOr<std::string>(Element, "path", {});
                Tile.CameraDevicePath = JsonGetOr<std::string>(Element, "camera_device_path", {});
                Tile.StreamLabel = JsonGetOr<std::string>(Element, "stream_label", {});
            } else {
                continue;
            }
            Tiles.push_back(std::move(Tile));
        }
    }

    // The menu's and the dialog's tiles are about to go: a later choice goes nowhere.
    pContextPane = nullptr;
    pPendingFileDialogPane = nullptr;
    PreviewPaneCount = Count;
    BuildPreviewPanes(&Tiles);
    if (pPreviewCountSpin)
        pPreviewCountSpin->SetValue(double(Count), false);
    const int Focused = JsonGetOr<int>(State, "focused_index", -1);
    for (std::size_t Index = 0; Index < PreviewPanes.size(); ++Index)
        if (PreviewPanes[Index])
            PreviewPanes[Index]->SetFocused(static_cast<int>(Index) == Focused);

    const std::string MainSource = JsonGetOr<std::string>(State, "main_output_source", "file");
    const std::string MainPath = JsonGetOr<std::string>(State, "main_output_path", {});
    const std::string MainCamera = JsonGetOr<std::string>(State, "main_output_camera_device_path", {});
    const std::string MainLabel = JsonGetOr<std::string>(State, "main_output_stream_label", {});
    if (pMainPane) {
        if (MainSource == "camera" && !MainCamera.empty()) {
            // Share a tile's running capture rather than open the device a second time.
            const auto Share = [&](GLVideoPane* Tile) {
                return Tile && Tile->CurrentSourceKind() == GLVideoPane::SourceCamera &&
                       Tile->CameraDevicePath() == MainCamera && Tile->CameraCapture() &&
                       pMainPane->UseCameraCapture(MainCamera, Tile->CameraCapture());
            };
            bool bShared = Focused >= 0 && Focused < static_cast<int>(PreviewPanes.size()) &&
                           Share(PreviewPanes[static_cast<std::size_t>(Focused)]);
            for (std::size_t Index = 0; !bShared && Index < PreviewPanes.size(); ++Index)
                bShared = Share(PreviewPanes[Index]);
            if (!bShared)
                pMainPane->LoadCameraDevice(MainCamera);
        } else if (MainSource == "stream") {
            pMainPane->LoadStreamSource(MainLabel.empty() ? std::string(kConnectedStreamLabel) : MainLabel,
                                        ConnectedStreamProvider());
        } else if (!MainPath.empty()) {
            pMainPane->LoadVideoFile(MainPath, false);
        }
        if (pMainPane->CurrentSourceKind() == GLVideoPane::SourceCamera || !pMainPane->LoadedFilePath().empty())
            ConfigureStreamingSourceFromPane(pMainPane, false);
    }
    bApplyingProject = bWasApplying;
}

void GLPreviewTilingWindow::ClearProjectState()
{
    const bool bWasApplying = bApplyingProject;
    bApplyingProject = true;
    PreviewPaneCount = 5;
    pContextPane = nullptr;
    pPendingFileDialogPane = nullptr;
    BuildPreviewPanes(nullptr);
    if (pPreviewCountSpin)
        pPreviewCountSpin->SetValue(5.0, false);
    if (pMainPane && !DefaultVideoSourcePath.empty())
        pMainPane->LoadVideoFile(DefaultVideoSourcePath, false);
    bApplyingProject = bWasApplying;
}
