// The wave editor's model: life cycle and palette, documents as tabs, the file decoder, the
// edits on the editor's own clipboard, the gain, saving and the saved "wave_edit" state.
//
// Sections, in order: [Decoder], [Life cycle], [Documents], [Edits], [Gain and saving],
// [Saved state]
#include "video/glwaveedit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

#include "core/core.h"
#include "core/rend.h"
#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"
#include "services/media_chunk_sizes.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "video/audio_codec_internal.h"
#include "video/glwaveedit_internal.h"
#include "video/swr_input_check.h"
#include "video/wave_file_facts.h"

// ----
// [Decoder]
// ----

namespace {

namespace wi = waveedit_internal;

constexpr const char* kWaveTooLongText = "Audio file is too long to edit.";

// Everything one decode holds, freed on every path.
struct WaveDecodePass
{
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwrContext* Swr = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    SwrInputFormat Input;
    std::vector<float> Scratch;

    ~WaveDecodePass()
    {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        swr_free(&Swr);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }
};

bool IsRegularWaveFile(const std::string& Path)
{
    struct stat Status{};
    return ::stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
}

// Converts the decoder's current frame and appends it; false with the message on failure.
bool AppendWaveFrame(WaveDecodePass& Pass, std::vector<float>& OutFrames, std::size_t MaxFrames, const char*& Error)
{
    int AvError = 0;
    switch (MatchSwrInput(Pass.Swr, Pass.Input, *Pass.Frame, &AvError)) {
    case SwrInputMatch::Same:
    case SwrInputMatch::Rebuilt:
        break;
    case SwrInputMatch::Refused:
        return true; // a frame no resampler reads: dropped
    case SwrInputMatch::Failed:
        Error = "Failed to configure audio resampler.";
        return false;
    }
    // A frame at a very low rate converts to many times its size: it is taken in blocks, so
    // the scratch stays small whatever the frame claims.
    bool bTooLong = false;
    bool bFailed = false;
    try {
        DIDuroAudio::ConvertFrame(
            Pass.Swr, Pass.Codec, Pass.Frame, wi::kDecodeSampleRate, wi::kDecodeChannels, Pass.Scratch,
            [&](float* Samples, int Frames, double) {
                if (OutFrames.size() / wi::kDecodeChannels + static_cast<std::size_t>(Frames) > MaxFrames) {
                    bTooLong = true;
                    return false;
                }
                OutFrames.insert(OutFrames.end(), Samples,
                                 Samples + static_cast<std::ptrdiff_t>(Frames) * wi::kDecodeChannels);
                return true;
            },
            &bFailed);
    } catch (const std::bad_alloc&) {
        bTooLong = true;
    }
    if (bTooLong) {
        Error = kWaveTooLongText;
        return false;
    }
    if (bFailed) {
        Error = "Failed while resampling audio.";
        return false;
    }
    return true;
}

// Every frame the decoder has ready.
bool DrainWaveDecoder(WaveDecodePass& Pass, std::vector<float>& OutFrames, std::size_t MaxFrames, const char*& Error)
{
    while (avcodec_receive_frame(Pass.Codec, Pass.Frame) >= 0) {
        const bool bKept = AppendWaveFrame(Pass, OutFrames, MaxFrames, Error);
        av_frame_unref(Pass.Frame);
        if (!bKept)
            return false;
    }
    return true;
}

// Steps 1 to 8 of the decode: demuxer, decoder, resampler, buffers.
const char* OpenWaveDecode(const std::string& Path, WaveDecodePass& Pass, int& StreamIndex)
{
    // Local files only: no protocol named in the path, none reached from inside the file.
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    const bool bOpened =
        IsRegularWaveFile(Path) && avformat_open_input(&Pass.Format, ("file:" + Path).c_str(), nullptr, &Options) >= 0;
    av_dict_free(&Options);
    if (!bOpened)
        return "Failed to open audio file.";
    if (avformat_find_stream_info(Pass.Format, nullptr) < 0)
        return "Failed to read audio stream info.";
    StreamIndex = av_find_best_stream(Pass.Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (StreamIndex < 0)
        return "No audio stream found.";
    const AVCodecParameters* Parameters = Pass.Format->streams[StreamIndex]->codecpar;
    const AVCodec* Decoder = avcodec_find_decoder(Parameters->codec_id);
    if (!Decoder)
        return "No decoder found for audio stream.";
    Pass.Codec = avcodec_alloc_context3(Decoder);
    if (!Pass.Codec)
        return "Failed to allocate decoder.";
    if (avcodec_parameters_to_context(Pass.Codec, Parameters) < 0 || avcodec_open2(Pass.Codec, Decoder, nullptr) < 0)
        return "Failed to open decoder.";

    constexpr const char* kResamplerText = "Failed to configure audio resampler.";
    AVChannelLayout InLayout{};
    if (Pass.Codec->ch_layout.nb_channels >= 1)
        av_channel_layout_copy(&InLayout, &Pass.Codec->ch_layout);
    else
        av_channel_layout_default(&InLayout, 2);
    AVChannelLayout OutLayout{};
    av_channel_layout_default(&OutLayout, wi::kDecodeChannels);
    // A header's rate or channel count beyond the deck's limits would size the resampler by it.
    bool bBuilt = DIDuroAudio::CheckAudioClaims(Pass.Codec->sample_rate, InLayout.nb_channels, 0, 0, nullptr) &&
                  swr_alloc_set_opts2(&Pass.Swr, &OutLayout, AV_SAMPLE_FMT_FLT, wi::kDecodeSampleRate, &InLayout,
                                      Pass.Codec->sample_fmt, Pass.Codec->sample_rate, 0, nullptr) >= 0 &&
                  Pass.Swr && swr_init(Pass.Swr) >= 0;
    bBuilt = bBuilt && Pass.Input.Record(InLayout, Pass.Codec->sample_rate, Pass.Codec->sample_fmt);
    av_channel_layout_uninit(&InLayout);
    av_channel_layout_uninit(&OutLayout);
    if (!bBuilt)
        return kResamplerText;

    Pass.Packet = av_packet_alloc();
    Pass.Frame = av_frame_alloc();
    if (!Pass.Packet || !Pass.Frame)
        return "Failed to allocate decode buffers.";
    return nullptr;
}

} // namespace

namespace waveedit_internal {

bool DecodeAudioFileToFloatStereo(const std::string& Path, std::vector<float>& OutFrames, double& OutDurationSec,
                                  std::string* ErrorMessage, double MaxSeconds)
{
    OutFrames.clear();
    OutDurationSec = 0.0;
    const auto Fail = [&](const char* Text) {
        std::vector<float>().swap(OutFrames);
        OutDurationSec = 0.0;
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    const double Bound = std::isfinite(MaxSeconds) ? std::clamp(MaxSeconds, 0.0, 1e9) : 0.0;
    const auto MaxFrames = static_cast<std::size_t>(Bound * kDecodeSampleRate);

    // Before the demuxer: it would allocate what such a file claims.
    if (const std::string Refusal = MediaChunks::RefusalForFile(Path); !Refusal.empty())
        return Fail((Refusal + ".").c_str());
    WaveDecodePass Pass;
    int StreamIndex = -1;
    if (const char* Error = OpenWaveDecode(Path, Pass, StreamIndex))
        return Fail(Error);

    const char* Error = nullptr;
    for (;;) {
        if (av_read_frame(Pass.Format, Pass.Packet) < 0)
            break; // the end of the file, or a read error
        const bool bOurs = Pass.Packet->stream_index == StreamIndex;
        const bool bSent = bOurs && avcodec_send_packet(Pass.Codec, Pass.Packet) >= 0;
        av_packet_unref(Pass.Packet);
        if (bSent && !DrainWaveDecoder(Pass, OutFrames, MaxFrames, Error))
            return Fail(Error);
    }
    if (avcodec_send_packet(Pass.Codec, nullptr) >= 0 && !DrainWaveDecoder(Pass, OutFrames, MaxFrames, Error))
        return Fail(Error);
    if (OutFrames.size() < kDecodeChannels)
        return Fail("No decoded PCM audio produced.");
    OutDurationSec = static_cast<double>(OutFrames.size() / kDecodeChannels) / kDecodeSampleRate;
    return true;
}

} // namespace waveedit_internal

// ----
// [Life cycle]
// ----

namespace {

GLColor* WavePaletteColor(const GLColor& C) { return new GLColor(C.R, C.G, C.B, C.Alpha); }
GLColor* WavePaletteColor(const GLColor& C, float Alpha) { return new GLColor(C.R, C.G, C.B, Alpha); }

// Frame of time T at Rate, half away from zero, clamped to [0, Frames]; 0 for NaN.
long long WaveFrameForTime(double T, int Rate, long long Frames)
{
    const double X = T * Rate;
    if (!(X > 0.0))
        return 0;
    if (X >= static_cast<double>(Frames))
        return Frames;
    return std::clamp(std::llround(X), 0LL, Frames);
}

} // namespace

GLWaveEdit::GLWaveEdit() = default;

GLWaveEdit::GLWaveEdit(int id) : GLChildWindow(static_cast<unsigned long>(id)) {}

GLWaveEdit::~GLWaveEdit() = default;

bool GLWaveEdit::Init()
{
    Destroy(); // a second Init starts from a fresh palette
    GLChildWindow::Init();
    const GLColor Info = GLTheme::SemanticAccent(GLTheme::ToneInfo);
    const GLColor Warning = GLTheme::SemanticAccent(GLTheme::ToneWarning);
    const GLColor Danger = GLTheme::SemanticAccent(GLTheme::ToneDanger);
    pBackgroundColor = WavePaletteColor(GLTheme::OverlaySurfaceColor());
    pPlotBackColor = WavePaletteColor(GLTheme::SemanticFill(GLTheme::ToneInfo));
    pWaveColor = WavePaletteColor(Info, 0.98f);
    pWaveFillColor = WavePaletteColor(Info, 0.20f);
    pGridColor = new GLColor(0.46f, 0.56f, 0.70f, 0.20f);
    pAxisColor = WavePaletteColor(GLTheme::MutedTextColor(), 0.55f);
    pSelectionFillColor = WavePaletteColor(Warning, 0.18f);
    pSelectionBorderColor = WavePaletteColor(Warning, 0.98f);
    pPlayheadColor = WavePaletteColor(Warning);
    pHoverColor = WavePaletteColor(Danger, 0.98f);
    pTabBackColor = new GLColor(0.10f, 0.13f, 0.20f, 1.0f);
    pTabActiveColor = new GLColor(0.24f, 0.38f, 0.62f, 1.0f);
    pTabBorderColor = new GLColor(0.62f, 0.70f, 0.84f, 1.0f);
    pTextColor = WavePaletteColor(GLTheme::PrimaryTextColor());
    pBorderColor = WavePaletteColor(GLTheme::OverlayBorderColor());
    pBorderFocusColor = WavePaletteColor(GLTheme::FocusBorderColor());
    return true;
}

void GLWaveEdit::Destroy()
{
    for (GLColor** Colour : {&pBackgroundColor, &pPlotBackColor, &pWaveColor, &pWaveFillColor, &pGridColor,
                             &pAxisColor, &pSelectionFillColor, &pSelectionBorderColor, &pPlayheadColor, &pHoverColor,
                             &pTabBackColor, &pTabActiveColor, &pTabBorderColor, &pTextColor, &pBorderColor,
                             &pBorderFocusColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
    GLChildWindow::Destroy();
}

// ----
// [Documents]
// ----

GLWaveEdit::AudioDocument GLWaveEdit::LiveDocument() const
{
    AudioDocument D;
    D.SourceFilePath = SourceFilePath;
    D.ExternalPeaks = ExternalPeaks;
    D.PcmFrames = PcmFrames;
    D.PcmSampleRate = PcmSampleRate;
    D.PcmChannels = PcmChannels;
    D.DurationSec = DurationSec;
    D.ViewStartSec = ViewStartSec;
    D.ViewEndSec = ViewEndSec;
    D.SelectionStartSec = SelectionStartValueSec;
    D.SelectionEndSec = SelectionEndValueSec;
    D.bUseExternalPeaks = bUseExternalPeaks;
    D.bUsePcmFrames = bUsePcmFrames;
    D.bModified = bModified;
    D.OpenProblem = OpenProblemText;
    D.bOpenFailed = bOpenFailed;
    return D;
}

void GLWaveEdit::TakeLiveFields(const AudioDocument& D)
{
    SourceFilePath = D.SourceFilePath;
    ExternalPeaks = D.ExternalPeaks;
    PcmFrames = D.PcmFrames;
    PcmSampleRate = D.PcmSampleRate;
    PcmChannels = D.PcmChannels;
    DurationSec = D.DurationSec;
    ViewStartSec = D.ViewStartSec;
    ViewEndSec = D.ViewEndSec;
    SelectionStartValueSec = D.SelectionStartSec;
    SelectionEndValueSec = D.SelectionEndSec;
    bUseExternalPeaks = D.bUseExternalPeaks;
    bUsePcmFrames = D.bUsePcmFrames;
    bModified = D.bModified;
    OpenProblemText = D.OpenProblem;
    bOpenFailed = D.bOpenFailed;
}

void GLWaveEdit::StoreActiveDocument()
{
    if (ActiveDocumentIndex >= 0 && ActiveDocumentIndex < static_cast<int>(Documents.size()))
        Documents[static_cast<std::size_t>(ActiveDocumentIndex)] = LiveDocument();
}

void GLWaveEdit::LoadActiveDocument(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Documents.size()))
        return;
    StoreActiveDocument();
    StopPlayback();
    ActiveDocumentIndex = Index;
    TakeLiveFields(Documents[static_cast<std::size_t>(Index)]);
    bViewInitialized = true;
    InvalidateWaveCaches();
    ClampView();
    EmitSelectionChanged();
    SignalActiveDocumentChanged.emit(SourceFilePath);
}

void GLWaveEdit::NewUntitledDocument()
{
    StoreActiveDocument();
    StopPlayback();
    SourceFilePath = "Untitled-" + std::to_string(UntitledCounter) + ".ogg";
    ++UntitledCounter;
    ExternalPeaks.clear();
    PcmFrames.clear();
    bUseExternalPeaks = false;
    bUsePcmFrames = true;
    bModified = false;
    OpenProblemText.clear();
    bOpenFailed = false;
    PcmSampleRate = wi::kDecodeSampleRate;
    PcmChannels = wi::kDecodeChannels;
    DurationSec = CurrentTimeSec = PreviewTimeSec = ViewStartSec = 0.0;
    ViewEndSec = MinViewSpanSec;
    SelectionStartValueSec = SelectionEndValueSec = 0.0;
    bViewInitialized = true;
    InvalidateWaveCaches();
    Documents.push_back(LiveDocument());
    ActiveDocumentIndex = static_cast<int>(Documents.size()) - 1;
    EmitSelectionChanged();
    SignalActiveDocumentChanged.emit(SourceFilePath);
}

void GLWaveEdit::CloseDocument(int Index)
{
    const int Count = static_cast<int>(Documents.size());
    if (Index < 0 || Index >= Count)
        return;
    const bool bActive = Index == ActiveDocumentIndex;
    if (!bActive)
        StoreActiveDocument();
    StopPlayback();
    Documents.erase(Documents.begin() + Index);
    const int Left = Count - 1;
    if (Left == 0) {
        ActiveDocumentIndex = -1;
        CloseTabMenu();
        NewUntitledDocument();
        return;
    }
    if (bActive) {
        // The closed document's live fields go with it: nothing may store them into the
        // document that takes its place.
        ActiveDocumentIndex = -1;
        LoadActiveDocument(std::min(Index, Left - 1));
    } else {
        int Next = ActiveDocumentIndex - (Index < ActiveDocumentIndex ? 1 : 0);
        Next = std::clamp(Next, 0, Left - 1);
        // The store step of the load writes the live fields into the same, moved, document.
        ActiveDocumentIndex = Next;
        LoadActiveDocument(Next);
    }
    CloseTabMenu();
}

void GLWaveEdit::CloseActiveDocument() { CloseDocument(ActiveDocumentIndex); }

void GLWaveEdit::CloseDocumentByUser(int Index)
{
    if (AskBeforeClosingModified && IsDocumentModified(Index)) {
        CloseTabMenu();
        AskBeforeClosingModified(Index);
        return;
    }
    CloseDocument(Index);
}

bool GLWaveEdit::IsDocumentModified(int Index) const
{
    if (Index < 0 || Index >= DocumentCount())
        return false;
    return Index == ActiveDocumentIndex ? bModified : Documents[static_cast<std::size_t>(Index)].bModified;
}

std::string GLWaveEdit::DocumentPath(int Index) const
{
    if (Index < 0 || Index >= DocumentCount())
        return {};
    return Index == ActiveDocumentIndex ? SourceFilePath : Documents[static_cast<std::size_t>(Index)].SourceFilePath;
}

void GLWaveEdit::CloseTabMenu()
{
    bTabMenuOpen = false;
    TabMenuDocumentIndex = -1;
    TabMenuX = TabMenuY = 0.0;
}

void GLWaveEdit::SetExternalPeakWaveform(const std::string& Path, const std::vector<float>& Peaks, double DurationSeconds)
{
    StoreActiveDocument();
    StopPlayback();
    SourceFilePath = Path;
    ExternalPeaks = Peaks;
    bUseExternalPeaks = !Peaks.empty();
    PcmFrames.clear();
    bUsePcmFrames = false;
    bModified = false;
    OpenProblemText.clear();
    bOpenFailed = false;

    bool bDecoded = false;
    if (!Path.empty()) {
        std::string Error;
        double Decoded = 0.0;
        bDecoded = wi::DecodeAudioFileToFloatStereo(Path, PcmFrames, Decoded, &Error, MaxDecodeSeconds);
        if (bDecoded) {
            bUsePcmFrames = true;
            PcmSampleRate = wi::kDecodeSampleRate;
            PcmChannels = wi::kDecodeChannels;
            DurationSec = Decoded;
        } else {
            Core::Info("Wave editor: %s: %s", Path.c_str(), Error.c_str());
        }
        bOpenFailed = !bDecoded;
        OpenProblemText = wi::DescribeOpenedAudio(Path, bDecoded, Decoded, Error);
    }
    if (!bDecoded)
        DurationSec = std::isfinite(DurationSeconds) ? std::max(DurationSeconds, 0.0) : 0.0;

    CurrentTimeSec = PreviewTimeSec = 0.0;
    CommittedSeekDisplaySec = -1.0;
    CommittedSeekDisplayFrames = 0;
    ClearSelection(false);
    InvalidateWaveCaches();
    FitViewToData();
    bViewInitialized = true;
    Documents.push_back(LiveDocument());
    ActiveDocumentIndex = static_cast<int>(Documents.size()) - 1;
    SignalActiveDocumentChanged.emit(SourceFilePath);
}

// ----
// [Edits]
// ----

bool GLWaveEdit::HasEditableSamples() const { return bUsePcmFrames && PcmChannels >= 1 && PcmSampleRate >= 1; }

bool GLWaveEdit::SelectedFrameRange(long long& OutA, long long& OutB) const
{
    const auto Frames = static_cast<long long>(PcmFrames.size() / static_cast<std::size_t>(PcmChannels));
    OutA = WaveFrameForTime(SelectionStartSec(), PcmSampleRate, Frames);
    OutB = WaveFrameForTime(SelectionEndSec(), PcmSampleRate, Frames);
    return OutA < OutB;
}

std::string GLWaveEdit::EditRefusal(EditAction Action) const
{
    static constexpr const char* kVerbs[] = {"copy", "cut", "paste into", "delete"};
    const char* Verb = kVerbs[static_cast<int>(Action)];
    if (!HasEditableSamples()) {
        const std::string Name = SourceFilePath.substr(SourceFilePath.rfind('/') + 1);
        return (Name.empty() ? std::string("This view") : Name) + " has no decoded audio to " + Verb + ".";
    }
    if (Action == EditAction::Paste) {
        if (ClipboardFrames.empty())
            return "Nothing to paste: Copy or Cut a range first.";
        if (ClipboardSampleRate != PcmSampleRate || ClipboardChannels != PcmChannels)
            return "The copied audio is not in this document's format.";
        return {};
    }
    long long A = 0, B = 0;
    if (!HasSelection() || !SelectedFrameRange(A, B))
        return std::string("Nothing selected to ") + Verb + ": Shift+drag across the waveform to select.";
    return {};
}

void GLWaveEdit::RequestCopySelection()
{
    long long A = 0, B = 0;
    if (!EditRefusal(EditAction::Copy).empty() || !SelectedFrameRange(A, B))
        return;
    ClipboardFrames.assign(PcmFrames.begin() + A * PcmChannels, PcmFrames.begin() + B * PcmChannels);
    ClipboardSampleRate = PcmSampleRate;
    ClipboardChannels = PcmChannels;
    SignalEditActionRequested.emit(std::string("copy"), SelectionStartSec(), SelectionEndSec());
}

void GLWaveEdit::RemoveSelectedFrames(const char* EditName)
{
    long long A = 0, B = 0;
    if (!EditRefusal(EditAction::Delete).empty() || !SelectedFrameRange(A, B))
        return;
    const double OldStart = SelectionStartSec(), OldEnd = SelectionEndSec();
    PcmFrames.erase(PcmFrames.begin() + A * PcmChannels, PcmFrames.begin() + B * PcmChannels);
    DurationSec = static_cast<double>(PcmFrames.size() / static_cast<std::size_t>(PcmChannels)) / PcmSampleRate;
    SelectionStartValueSec = SelectionEndValueSec = OldStart;
    InvalidateWaveCaches();
    ClampView();
    bModified = true;
    SignalEditActionRequested.emit(std::string(EditName), OldStart, OldEnd);
    EmitSelectionChanged();
    StoreActiveDocument();
}

void GLWaveEdit::RequestCutSelection()
{
    if (!EditRefusal(EditAction::Cut).empty())
        return;
    RequestCopySelection();
    RemoveSelectedFrames("cut");
}

void GLWaveEdit::RequestDeleteSelection() { RemoveSelectedFrames("delete"); }

void GLWaveEdit::RequestPasteAtSelection()
{
    if (!EditRefusal(EditAction::Paste).empty())
        return;
    const auto Channels = static_cast<std::size_t>(PcmChannels);
    const auto Frames = static_cast<long long>(PcmFrames.size() / Channels);
    const bool bSelection = HasSelection();
    long long At = WaveFrameForTime(bSelection ? SelectionStartSec() : HoverTimeSec, PcmSampleRate, Frames);
    long long A = 0, B = 0;
    if (bSelection && SelectedFrameRange(A, B)) {
        PcmFrames.erase(PcmFrames.begin() + A * PcmChannels, PcmFrames.begin() + B * PcmChannels);
        At = A;
    }
    // Whole frames only, so the samples after it keep their channels.
    const std::size_t Pasted = ClipboardFrames.size() / Channels;
    PcmFrames.insert(PcmFrames.begin() + At * PcmChannels, ClipboardFrames.begin(),
                     ClipboardFrames.begin() + static_cast<std::ptrdiff_t>(Pasted * Channels));
    DurationSec = static_cast<double>(PcmFrames.size() / Channels) / PcmSampleRate;
    const double Start = static_cast<double>(At) / PcmSampleRate;
    SelectionStartValueSec = Start;
    SelectionEndValueSec = Start + static_cast<double>(Pasted) / PcmSampleRate;
    InvalidateWaveCaches();
    ClampView();
    bModified = true;
    SignalEditActionRequested.emit(std::string("paste"), SelectionStartValueSec, SelectionEndValueSec);
    EmitSelectionChanged();
    StoreActiveDocument();
}

// ----
// [Gain and saving]
// ----

bool GLWaveEdit::ApplyGainPercent(double Percent, std::string* ErrorMessage)
{
    const auto Fail = [ErrorMessage](const char* Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    if (!bUsePcmFrames || PcmFrames.empty() || PcmChannels <= 0 || PcmSampleRate <= 0)
        return Fail("No decoded PCM audio available for gain.");
    if (!std::isfinite(Percent) || Percent < 0.0)
        return Fail("Gain must be a non-negative percent.");
    if (PcmFrames.size() < static_cast<std::size_t>(PcmChannels))
        return Fail("No audio frames available for gain.");
    const auto Frames = static_cast<long long>(PcmFrames.size() / static_cast<std::size_t>(PcmChannels));
    long long A = 0, B = Frames;
    if (HasSelection())
        SelectedFrameRange(A, B);
    if (A >= B)
        return Fail("Selected audio range is empty.");

    StopPlayback();
    // A percent beyond float's range would give an infinite factor, and silence times
    // infinity is NaN; the largest float clips the same way and keeps silence silent.
    const float Gain = static_cast<float>(std::min(Percent / 100.0, static_cast<double>(FLT_MAX)));
    for (long long I = A * PcmChannels; I < B * PcmChannels; ++I) {
        float& S = PcmFrames[static_cast<std::size_t>(I)];
        S = std::clamp(S * Gain, -1.0f, 1.0f);
    }
    InvalidateWaveCaches();
    bModified = true;
    SignalEditActionRequested.emit("gain " + std::to_string(Percent) + "%", static_cast<double>(A) / PcmSampleRate,
                                   static_cast<double>(B) / PcmSampleRate);
    StoreActiveDocument();
    return true;
}

bool GLWaveEdit::SaveToFile(const std::string& Path, int BitrateKbps, std::string* ErrorMessage) const
{
    return TarvikEncodeFloatAudioFile(Path, PcmFrames, PcmSampleRate, PcmChannels, BitrateKbps, ErrorMessage);
}

bool GLWaveEdit::SaveActiveDocumentAs(const std::string& Path, int BitrateKbps, std::string* ErrorMessage)
{
    if (!SaveToFile(Path, BitrateKbps, ErrorMessage))
        return false;
    SourceFilePath = Path;
    bModified = false;
    // The file now holds what the tab shows.
    OpenProblemText.clear();
    bOpenFailed = false;
    StoreActiveDocument();
    // The tab's title changed.
    if (p && p->pRend && LX1 < LX2 && LY2 < LY1)
        p->pRend->invalidateRectNDC(float(LX1), float(LY1), float(LX2), float(LY2), RenderDamageReason::Unknown);
    SignalActiveDocumentChanged.emit(SourceFilePath);
    return true;
}

// ----
// [Saved state]
// ----

void GLWaveEdit::SerializeExtraState(json& j) const
{
    j["view_start_sec"] = ViewStartSec;
    j["view_end_sec"] = ViewEndSec;
    j["selection_start_sec"] = SelectionStartValueSec;
    j["selection_end_sec"] = SelectionEndValueSec;
}

void GLWaveEdit::ApplyExtraState(const json& j)
{
    if (j.is_object()) {
        const auto Read = [&j](const char* Key, double& Value) {
            const auto It = j.find(Key);
            if (It != j.end() && It->is_number()) {
                const double Number = It->get<double>();
                if (std::isfinite(Number))
                    Value = Number;
            }
        };
        Read("view_start_sec", ViewStartSec);
        Read("view_end_sec", ViewEndSec);
        Read("selection_start_sec", SelectionStartValueSec);
        Read("selection_end_sec", SelectionEndValueSec);
    }
    bViewInitialized = true;
}
