#include "ripper/audio_cd_ripper_internal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/core.h"
#include "core/rend.h"

const GLColor kBack(0.01f, 0.014f, 0.02f, 1.0f);
const GLColor kPanel(0.025f, 0.036f, 0.05f, 1.0f);
const GLColor kPanel2(0.035f, 0.05f, 0.066f, 1.0f);
const GLColor kBorder(0.15f, 0.5f, 0.62f, 1.0f);
const GLColor kText(0.1f, 1.0f, 0.24f, 1.0f);
const GLColor kDim(0.06f, 0.68f, 0.16f, 1.0f);
const GLColor kYellow(1.0f, 0.95f, 0.05f, 1.0f);
const GLColor kRed(1.0f, 0.18f, 0.1f, 1.0f);
const GLColor kButton(0.055f, 0.086f, 0.12f, 1.0f);
const GLColor kButtonHover(0.09f, 0.155f, 0.205f, 1.0f);

CDRipDriveState::CDRipDriveState()
{
    Drive.Status = "Unknown";
}

CDRipDriveState::~CDRipDriveState()
{
    CancelRequested = true;
    if (Worker.joinable())
        Worker.join();
}

const char* CodecLabel(CDRipCodec Codec)
{
    switch (Codec) {
    case CDRipCodec::OggVorbis:
        return "OGG Vorbis";
    case CDRipCodec::FLAC:
        return "FLAC";
    case CDRipCodec::MP3:
        return "MP3";
    }
    return "Unknown";
}

namespace {

bool IsSpace(char C)
{
    return std::isspace(static_cast<unsigned char>(C)) != 0;
}

// The regular-expression \d and \s of the C locale.
bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

std::size_t DigitsEnd(std::string_view T, std::size_t From)
{
    while (From < T.size() && IsDigit(T[From]))
        ++From;
    return From;
}

// A number in decimal text; false when it does not fit a double.
bool ToDouble(std::string_view Digits, double& Out)
{
    const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Out);
    return Error == std::errc() && End == Digits.data() + Digits.size() && std::isfinite(Out);
}

// Every match of (\d{1,3}(?:\.\d+)?)\s*% from left to right, as a regular-expression search
// finds them. Within a digit run only a start among its last three digits can match, so
// each run is looked at once. bFinal says the text ends here; otherwise a candidate that
// runs into the end stops the scan and ResumeAt is where it began.
struct PercentScan
{
    bool bFound = false;
    double Value = 0.0;
    std::size_t ResumeAt = 0;
};

PercentScan ScanPercent(std::string_view T, bool bFinal)
{
    PercentScan Scan;
    const std::size_t N = T.size();
    Scan.ResumeAt = N;
    std::size_t I = 0;
    while (I < N) {
        if (!IsDigit(T[I])) {
            ++I;
            continue;
        }
        const std::size_t RunStart = I;
        const std::size_t RunEnd = DigitsEnd(T, I);
        const std::size_t Start = std::max(RunStart, RunEnd > 3 ? RunEnd - 3 : 0);
        // A candidate that runs into the end: the digit run may still grow.
        if (RunEnd == N) {
            Scan.ResumeAt = RunStart;
            break;
        }
        std::size_t NumberEnd = RunEnd;
        if (T[RunEnd] == '.') {
            if (RunEnd + 1 == N) {
                Scan.ResumeAt = Start;
                break;
            }
            if (!IsDigit(T[RunEnd + 1])) {
                I = RunEnd;
                continue;
            }
            NumberEnd = DigitsEnd(T, RunEnd + 1);
        }
        std::size_t Sign = NumberEnd;
        while (Sign < N && IsSpace(T[Sign]))
            ++Sign;
        if (Sign == N) {
            Scan.ResumeAt = Start;
            break;
        }
        if (T[Sign] != '%') {
            I = RunEnd;
            continue;
        }
        double Value = 0.0;
        if (ToDouble(T.substr(Start, NumberEnd - Start), Value) && Value >= 0.0 && Value <= 100.0) {
            Scan.bFound = true;
            Scan.Value = Value;
        }
        I = Sign + 1;
    }
    if (bFinal)
        Scan.ResumeAt = N;
    return Scan;
}

enum FfmpegKey
{
    KeyMs = 0,
    KeyUs = 1,
    KeyClock = 2,
};

// 1 when T holds Literal at Pos, 0 on a mismatch, -1 when T ends inside it.
int MatchLiteral(std::string_view T, std::size_t Pos, std::string_view Literal)
{
    for (std::size_t K = 0; K < Literal.size(); ++K) {
        if (Pos + K >= T.size())
            return -1;
        if (T[Pos + K] != Literal[K])
            return 0;
    }
    return 1;
}

// Every match of out_time_ms=(\d+), out_time_us=(\d+) and out_time=(\d+):(\d+):(\d+(?:\.\d+)?)
// from left to right into Values, each numbered by ++Sequence. Returns where a candidate
// cut off by the end began (the text's size when none); with bFinal the text ends here and
// nothing is cut off.
std::size_t ScanFfmpeg(std::string_view T, bool bFinal, IncrementalFfmpegTimeParser::KeyValues& Values,
                       std::uint64_t& Sequence)
{
    static constexpr std::string_view kKey = "out_time";
    const std::size_t N = T.size();
    const auto Record = [&](int Key, double Seconds) {
        Values.Has[Key] = true;
        Values.Value[Key] = Seconds;
        Values.Order[Key] = ++Sequence;
    };
    std::size_t I = 0;
    for (;;) {
        const std::size_t At = T.find(kKey, I);
        if (At == std::string_view::npos) {
            if (!bFinal) {
                // A tail that may still become the key.
                for (std::size_t Len = std::min(kKey.size() - 1, N - I); Len > 0; --Len)
                    if (T.substr(N - Len) == kKey.substr(0, Len))
                        return N - Len;
            }
            return N;
        }
        // Under bFinal a cut-off candidate is no match: the search goes on after its start.
        bool bCutOff = false;
        std::size_t MatchEnd = 0;
        const std::size_t J = At + kKey.size();
        if (J == N) {
            bCutOff = true;
        } else if (T[J] == '_') {
            int Key = KeyMs;
            int Literal = MatchLiteral(T, J, "_ms=");
            if (Literal == 0) {
                Key = KeyUs;
                Literal = MatchLiteral(T, J, "_us=");
            }
            if (Literal < 0) {
                bCutOff = true;
            } else if (Literal > 0) {
                const std::size_t From = J + 4;
                const std::size_t End = DigitsEnd(T, From);
                if (End == N && !bFinal) {
                    bCutOff = true;
                } else if (End > From) {
                    MatchEnd = End;
                    double Micro = 0.0;
                    if (ToDouble(T.substr(From, End - From), Micro))
                        Record(Key, Micro / 1000000.0);
                }
            }
        } else if (T[J] == '=') {
            // Hours and minutes: digits, then a colon.
            std::size_t Pos = J + 1;
            double Parts[2] = {0.0, 0.0};
            bool bParts = true;
            bool bShape = true;
            for (double& Part : Parts) {
                const std::size_t End = DigitsEnd(T, Pos);
                if (End == N) {
                    bCutOff = true;
                    break;
                }
                if (End == Pos || T[End] != ':') {
                    bShape = false;
                    break;
                }
                bParts = ToDouble(T.substr(Pos, End - Pos), Part) && bParts;
                Pos = End + 1;
            }
            if (!bCutOff && bShape) {
                const std::size_t SecEnd = DigitsEnd(T, Pos);
                std::size_t End = SecEnd;
                if (SecEnd == Pos) {
                    bCutOff = SecEnd == N;
                } else if (SecEnd == N) {
                    bCutOff = !bFinal;
                } else if (T[SecEnd] == '.') {
                    if (SecEnd + 1 == N)
                        bCutOff = !bFinal;
                    else if (IsDigit(T[SecEnd + 1]))
                        End = DigitsEnd(T, SecEnd + 1);
                    if (End == N)
                        bCutOff = !bFinal;
                }
                if (!bCutOff && SecEnd > Pos) {
                    MatchEnd = End;
                    double Seconds = 0.0;
                    if (bParts && ToDouble(T.substr(Pos, End - Pos), Seconds)) {
                        const double Total = Parts[0] * 3600.0 + Parts[1] * 60.0 + Seconds;
                        if (std::isfinite(Total))
                            Record(KeyClock, Total);
                    }
                }
            }
        }
        if (bCutOff && !bFinal)
            return At;
        I = MatchEnd > 0 ? MatchEnd : At + 1;
    }
}

bool ResolveFfmpeg(const IncrementalFfmpegTimeParser::KeyValues& V, FfmpegMicrosecondKeys Keys, double& Out)
{
    int Key = -1;
    if (V.Has[KeyClock])
        Key = KeyClock;
    else if (Keys == FfmpegMicrosecondKeys::UsOverMs)
        Key = V.Has[KeyUs] ? KeyUs : (V.Has[KeyMs] ? KeyMs : -1);
    else if (V.Has[KeyUs] || V.Has[KeyMs])
        Key = !V.Has[KeyMs] || (V.Has[KeyUs] && V.Order[KeyUs] > V.Order[KeyMs]) ? KeyUs : KeyMs;
    if (Key < 0)
        return false;
    Out = V.Value[Key];
    return true;
}

// Keeps the carry-over bounded whatever the output: a candidate longer than this is cut.
void BoundCarry(std::string& Carry, std::size_t ResumeAt)
{
    Carry.erase(0, ResumeAt);
    if (Carry.size() > kProgressCarryBytes)
        Carry.erase(0, Carry.size() - kProgressCarryBytes);
}

} // namespace

std::string Trim(std::string Text)
{
    std::size_t End = Text.size();
    while (End > 0 && IsSpace(Text[End - 1]))
        --End;
    std::size_t Start = 0;
    while (Start < End && IsSpace(Text[Start]))
        ++Start;
    return Text.substr(Start, End - Start);
}

std::string FirstLine(std::string Text)
{
    const std::size_t Break = Text.find('\n');
    if (Break != std::string::npos)
        Text.resize(Break);
    return Trim(std::move(Text));
}

namespace {

bool CompactBlank(char C)
{
    return C == ' ' || C == '\t';
}

// The start of the word that ends at End (End itself after a blank).
std::size_t CompactWordStart(const std::string& Text, std::size_t End)
{
    while (End > 0 && !CompactBlank(Text[End - 1]))
        --End;
    return End;
}

bool CompactHasDigit(const std::string& Text, std::size_t From, std::size_t To)
{
    return std::any_of(Text.begin() + std::ptrdiff_t(From), Text.begin() + std::ptrdiff_t(To),
                       [](char C) { return C >= '0' && C <= '9'; });
}

// Where a cut before "..." leaves no figure cut or touching the mark: Cut, or the start of
// the figure's word (or of the figure before a short word the cut falls in, a unit).
std::size_t CompactCutBeforeFigure(const std::string& Text, std::size_t Cut)
{
    const std::size_t Word = CompactWordStart(Text, Cut);
    if (Word == Cut)
        return Cut;
    std::size_t Back = Cut;
    if (CompactHasDigit(Text, Word, Cut)) {
        Back = Word;
    } else if (Cut - Word <= 3 && Cut < Text.size() && !CompactBlank(Text[Cut])) {
        std::size_t BeforeEnd = Word;
        while (BeforeEnd > 0 && CompactBlank(Text[BeforeEnd - 1]))
            --BeforeEnd;
        const std::size_t Before = CompactWordStart(Text, BeforeEnd);
        if (Before < BeforeEnd && CompactHasDigit(Text, Before, BeforeEnd))
            Back = Before;
    }
    // A text that is one figure from its start keeps the plain cut.
    return Back > 0 ? Back : Cut;
}

} // namespace

std::string CompactText(const std::string& Text, std::size_t MaxLen)
{
    if (Text.size() <= MaxLen)
        return Text;
    std::size_t Cut = MaxLen > 3 ? MaxLen - 3 : MaxLen;
    // Back to the first byte of the character the cut falls in.
    while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80)
        --Cut;
    if (MaxLen <= 3)
        return Text.substr(0, Cut);
    return Text.substr(0, CompactCutBeforeFigure(Text, Cut)) + "...";
}

void PushDriveLogLine(CDRipDriveState& State, const std::string& Line)
{
    State.Log.push_back(Line);
    if (State.Log.size() > kMaxDriveLogLines)
        State.Log.erase(State.Log.begin(), State.Log.end() - static_cast<std::ptrdiff_t>(kMaxDriveLogLines));
}

void StartDriveWorker(CDRipDriveState& State, std::function<void()> Work)
{
    if (State.Worker.joinable()) {
        if (State.WorkerRunning)
            return;
        State.Worker.join();
    }
    State.CancelRequested = false;
    State.WorkerRunning = true;
    try {
        State.Worker = std::thread(std::move(Work));
    } catch (...) {
        // No thread to be had: nothing runs.
        State.WorkerRunning = false;
    }
}

void ReportDriveStateDamage()
{
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
}

void AppendLog(CDRipDriveState& State, const std::string& Line)
{
    DriveStatePublication Lock(State);
    PushDriveLogLine(State, Line);
    if (p)
        Core::Info("[CDRipper] %s: %s\n", State.Drive.DevicePath.c_str(), Line.c_str());
}

bool ExtractLastPercent(std::string_view Text, double& OutPercent)
{
    const PercentScan Scan = ScanPercent(Text, true);
    if (Scan.bFound)
        OutPercent = Scan.Value;
    return Scan.bFound;
}

bool ExtractLastFfmpegOutTimeSeconds(std::string_view Text, double& OutSeconds, FfmpegMicrosecondKeys Keys)
{
    IncrementalFfmpegTimeParser::KeyValues Values;
    std::uint64_t Sequence = 0;
    ScanFfmpeg(Text, true, Values, Sequence);
    return ResolveFfmpeg(Values, Keys, OutSeconds);
}

void IncrementalPercentParser::Feed(std::string_view Chunk)
{
    // A match ends with its "%", so nothing in the carry-over is a match yet.
    Carry.append(Chunk);
    const PercentScan Scan = ScanPercent(Carry, false);
    if (Scan.bFound) {
        bCommitted = true;
        Committed = Scan.Value;
    }
    BoundCarry(Carry, Scan.ResumeAt);
}

bool IncrementalPercentParser::Last(double& OutPercent) const
{
    if (bCommitted)
        OutPercent = Committed;
    return bCommitted;
}

void IncrementalFfmpegTimeParser::Feed(std::string_view Chunk)
{
    Carry.append(Chunk);
    BoundCarry(Carry, ScanFfmpeg(Carry, false, Committed, Sequence));
    // A digit run at the end may still grow, but read as the end of the text it is a match.
    WithPending = Committed;
    std::uint64_t PendingSequence = Sequence;
    ScanFfmpeg(Carry, true, WithPending, PendingSequence);
}

bool IncrementalFfmpegTimeParser::Last(double& OutSeconds) const
{
    return ResolveFfmpeg(WithPending, Keys, OutSeconds);
}
