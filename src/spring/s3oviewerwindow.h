#pragma once
// TechAUnitBrowserWindow: the unit model viewer's top-level window. Other windows (the flight
// demonstration and the 3D scene viewport) construct it with an id, never call Init and use
// it as an S3O model loader, so every operation below works without widgets: the widget
// pointers are null and each operation skips the widgets that do not exist.
//
// Files: s3oviewerwindow.cpp (the class, its camera fit and path text),
// s3oviewerwindow_texture.cpp (texture search, DDS decoding, team colour, upload),
// s3oviewerwindow_view.cpp (flat mesh and model view drawing), s3oviewerwindow_model.cpp
// (the reader and LoadModel), s3oviewerwindow_index.cpp (the unit definition index),
// s3oviewerwindow_actions.cpp (scripts and rig controls), s3oviewerwindow_sync.cpp (the
// asset mirror job), s3oviewerwindow_input.cpp (camera, focus and keys).
//
// The source and cache path fields span the content's width at its top; below them the model
// view takes the left 52.5 % of the width, from 11.6 % to 80.5 % of the height (the kView
// fractions), and the unit lists and statistics the right.
// GL thread only, except the sync record under TechASyncMutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "spring/s3oanimation.h"
#include "spring/s3oviewerwindow_index.h"
#include "spring/s3oviewerwindow_model.h"
#include "text/glcolor.h"
#include "ui/glwindow.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLListBox;
class GLPanel;
class GLScrollBarV;
class GLTabs;
class GLTextArea;
class GLTextInput;
class GLToggleButton;

// The asset mirror job's record. The window and its job both own it, so a job that outlives
// its window still writes into live memory; the job's alive test and its update run under
// TechASyncMutex, which ShutdownTechASyncWorker also takes, so no update is in progress
// while the window goes.
struct TechASyncRecord
{
    std::mutex TechASyncMutex; // guards the four flags and two texts below
    bool bTechASyncRunning = false;
    bool bTechASyncFinished = false;
    bool bTechASyncSucceeded = false;
    bool bTechASyncResultConsumed = false;
    std::string TechASyncStatus;
    std::string TechASyncLog;
};

namespace SimpleRenderer {

// Laid out like CoreMeshRenderer::Vertex, so an array goes to DrawIndexed as it is.
struct MeshVertex
{
    float PX = 0.0f, PY = 0.0f, PZ = 0.0f;
    float NX = 0.0f, NY = 0.0f, NZ = 0.0f;
    float U = 0.0f, V = 0.0f;
};

} // namespace SimpleRenderer

// The model view's buffer objects: a second copy of the flat mesh that gates the lit draw.
struct GPUMesh
{
    unsigned int VBO = 0;
    unsigned int IBO = 0;
    int IndexCount = 0;
    bool bReady = false;
};

class TechAUnitBrowserWindow : public GLWindow
{
public:
    struct FactionTabState
    {
        std::string Label;
        GLPanel* pPanel = nullptr;
        GLListBox* pList = nullptr;
        GLScrollBarV* pScroll = nullptr;
        std::vector<int> UnitIndices; // unit index positions, in list order
        std::string SelectedInternalName;
    };

    static constexpr int TeamColorButtonCount = 7;
    static constexpr int ScriptActionButtonCount = 16;
    static constexpr int FactionTabCount = 6;

    TechAUnitBrowserWindow();
    explicit TechAUnitBrowserWindow(std::uint64_t ID);
    ~TechAUnitBrowserWindow() override;

    static constexpr const char* kRegistryName = "Unit Browser";

    // The model view in fractions of the content rectangle, from its left and top edges.
    static constexpr double kViewRight = 0.525;
    static constexpr double kViewTop = 0.116;
    static constexpr double kViewBottom = 0.805;

    // ---- Window protocol -----------------------------------------------------------------
    bool Init() override;
    // Back to the constructed state, without widgets.
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    // The model view, under the widgets.
    void RenderBeforeChildWindows(double DeltaX, double DeltaY) override;
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseRelease(int ButtonID, double x, double y) override;
    bool HandleGlobalKey(int KeySym, bool Shift, bool Control, bool Alt) override;
    void MouseProcessing() override;

    // ---- Path text, toggles and camera ---------------------------------------------------
    void SetLoadPathText(const std::string& Path, bool bEmitSignal);
    std::string CurrentLoadText() const;
    void OpenBrowserForModel();
    void RefreshAutoRotateButton();
    void RefreshUiText();
    // Yaw 35, pitch 30 and the distance that fits the model bounds into the view.
    void ResetCamera();
    void RefreshZoomLabel();

    // ---- Model ---------------------------------------------------------------------------
    // Reads the file and on success replaces the model and prepares animation, mesh and
    // texture. False with LastError() set; a failure keeps the previous model and mesh.
    bool LoadModel(const std::string& Path);
    void LogModelSummary() const;
    const S3OModel& Model() const { return LoadedModel; }
    const std::string& LastError() const { return ErrorMessage; }

    // ---- Texture -------------------------------------------------------------------------
    // Finds, decodes and team-colours Texture1 of the model; true when pixels wait for upload.
    bool LoadDiffuseTexture();
    void UploadDiffuseTextureIfNeeded();
    // The same, for the windows that embed this one as a loader (GL thread).
    void EnsureDiffuseTextureUploaded();
    void ReleaseTexture();
    void SetTeamColor(const GLColor& Color);
    unsigned int DiffuseTexture() const { return DiffuseTextureID; }

    // ---- Mesh and model view -------------------------------------------------------------
    void BuildMeshFromModel();
    void AppendPieceMesh(const S3OPiece& Piece, float X, float Y, float Z);
    void ClearMesh();
    void ReleaseGPUMesh();
    void UploadMeshIfNeeded();
    void SetPerspective(double FovYDeg, double Aspect, double ZNear, double ZFar) const;
    void RenderModelInContent(double DeltaX, double DeltaY);
    void RenderAnimatedPiece(const S3OPiece& Piece) const;
    void RenderAnimatedPieceGeometry(const S3OPiece& Piece) const;
    const std::vector<SimpleRenderer::MeshVertex>& RenderVertices() const { return MeshVertices; }
    const std::vector<std::uint32_t>& RenderIndices() const { return MeshIndices; }

    // ---- Scripts and rig controls (s3oviewerwindow_actions.cpp) ---------------------------
    void PlaySelectedUnitScript();
    void RunSelectedUnitRoutine(const std::string& Routine);
    void ApplyRigControl(const std::string& Control);
    void StopSelectedUnitScript();
    // Steps the animation by the clock: 1/60 s first, then the time since, at most 0.05 s.
    void UpdateAnimation();
    void LogAnimationDiagnostics();

    // ---- Unit index and asset mirror (s3oviewerwindow_sync.cpp) ---------------------------
    void RefreshUnitIndex();
    // Starts the mirror job; a second call while one runs only shows its status.
    void SyncTechAAssets();
    static void SyncTechAAssetsWorker(std::string SourceRepoPath, std::string CachePath,
                                      std::weak_ptr<std::atomic<bool>> LifetimeToken, std::uint64_t SyncGeneration,
                                      std::shared_ptr<TechASyncRecord> Record, TechAUnitBrowserWindow* Owner);
    void SetTechASyncProgress(const std::string& Status, const std::string& Log);
    void FinishTechASync(bool bSucceeded, const std::string& Status, const std::string& Log);
    // Every frame, from Render.
    void PollTechASyncProgress();
    // The running job, if any, is disowned: it runs on and publishes nothing.
    void ShutdownTechASyncWorker();

    // ---- Unit list and selection (s3oviewerwindow.cpp) -----------------------------------
    void RefreshUnitList();
    // Loads the unit's model unless Index is already selected.
    void SelectUnit(int Index);
    void SyncFactionTabsToSelection(const TechAUnitDef* Def);
    void HandleFactionTabChanged(int Tab);
    // 0 to 5; 0 (Core) when no tab carries the name.
    int FactionTabIndexForName(const std::string& Name) const;
    int FactionTabIndexForUnit(const TechAUnitDef& Def) const;
    void RefreshStatsPanel();

    // ---- Camera, focus and keys (s3oviewerwindow_input.cpp) ------------------------------
    void UpdateCameraInput();
    // The pointer lies in the model view.
    bool IsMouseInsideContent() const;
    bool UnitListOwnsArrowKeys() const;
    bool HasFocusedTextEntry() const;

    // ---- Signals -------------------------------------------------------------------------
    Signal<> SignalBrowseRequested;

    // ---- State (declaration order is part of the class) ----------------------------------
    S3OModel LoadedModel;
    std::string ErrorMessage;
    std::string ModelPathText;
    std::vector<SimpleRenderer::MeshVertex> MeshVertices;
    std::vector<std::uint32_t> MeshIndices;
    GPUMesh MeshGPU;
    unsigned int DiffuseTextureID = 0;
    std::string DiffuseTexturePath;
    std::vector<std::uint8_t> DiffuseTexturePixels; // RGBA8, first file row first, team colour baked
    int DiffuseTextureWidth = 0;
    int DiffuseTextureHeight = 0;
    bool bDiffuseTextureDirty = false;
    GLTextInput* pPathInput = nullptr;
    GLTextInput* pRepoPathInput = nullptr;
    GLTextInput* pCachePathInput = nullptr;
    GLLabel* pZoomLabel = nullptr;
    GLButton* pBrowseButton = nullptr;
    GLButton* pLoadButton = nullptr;
    std::array<GLButton*, TeamColorButtonCount> pTeamColorButtons = {};
    GLColor TeamColor = GLColor(0.18f, 0.88f, 0.30f, 1.0f);
    GLToggleButton* pAutoRotateButton = nullptr;
    GLButton* pPlayScriptButton = nullptr;
    GLButton* pStopScriptButton = nullptr;
    // Routines 0 to 5, rig controls 6 to 13, turret 14 and 15.
    std::array<GLButton*, ScriptActionButtonCount> pScriptActionButtons = {};
    GLButton* pSyncButton = nullptr;
    GLButton* pRefreshUnitsButton = nullptr;
    GLLabel* pSyncInfoBar = nullptr;
    GLTabs* pFactionTabs = nullptr;
    GLTextArea* pStatsText = nullptr;
    GLScrollBarV* pStatsScroll = nullptr;
    std::array<FactionTabState, FactionTabCount> FactionTabs;
    TechAUnitIndex UnitIndex;
    std::string TechARepoPath;
    std::string TechACachePath;
    // The sync job holds only a weak reference; false or gone means the window has left.
    std::shared_ptr<std::atomic<bool>> TechASyncLifetimeToken;
    std::atomic<std::uint64_t> TechASyncGeneration{0};
    std::shared_ptr<TechASyncRecord> TechASync = std::make_shared<TechASyncRecord>();
    bool bTechASyncShownResult = false; // a result was shown, so idle frames restore the caption
    int SelectedUnitIndex = -1;
    std::string SelectedUnitInternalName;
    bool bUnitListKeyboardActive = false;
    bool bAutoRotate = true;
    S3OAnimationInstance Animation;
    bool bAnimationEnabled = false;
    double AnimationLastUpdateSec = 0.0; // 0: no update yet
    bool bMeshDirty = false;
    bool bOrbitDragging = false;
    int LastMouseX = 0;
    int LastMouseY = 0;
    double OrbitYawDeg = 35.0;    // -180..180
    double OrbitPitchDeg = -18.0; // -89..89
    double CameraDistance = 4.0;
    double DefaultCameraDistance = 4.0;
    double MinCameraDistance = 1.2;
    double MaxCameraDistance = 14.0;
    double ZoomStep = 0.35;
    double OrbitSensitivityDegPerPx = 0.28;
    double KeyRepeatLastSec = 0.0; // 0: no keyboard step yet
    float BoundsMin[3] = {};
    float BoundsMax[3] = {};
    bool bHasBounds = false;
};
