/*
 * Parses exhaust configuration text into a local JetExhaustConfig, then checks and normalizes it,
 * and hands it out only when everything passed. Each line loses its comment, is split at the first
 * "=" and trimmed, and its key picks the reader. A malformed emitter stops parsing at once with
 * its line number, while value checks wait until all lines are read and therefore name no line.
 * The file loader only gathers the bytes and passes them to the text loader.
 */
#include "spring/jetexhaust.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

bool JetIsTrimmed(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// The result views the same characters as Text, so it lives no longer than they do.
std::string_view JetTrim(std::string_view Text)
{
    while (!Text.empty() && JetIsTrimmed(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && JetIsTrimmed(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// A stream over Text that reads numbers as the C locale does, whatever the global locale.
class JetNumberStream
{
public:
    explicit JetNumberStream(std::string_view Text) : Stream(std::string(Text))
    {
        // A new stream takes the global locale, which may use another decimal sign, so this must
        // come before the first read.
        Stream.imbue(std::locale::classic());
    }

    // Standard stream rules: blanks skipped, the longest numeric prefix; false when none.
    template <class T> bool Read(T& Out)
    {
        // A failure sticks to the stream, so every later Read or Separator fails too.
        Stream >> Out;
        return !Stream.fail();
    }
    // The next non-blank character, consumed; false at the end.
    bool Separator()
    {
        char C = 0;
        Stream >> C;
        return !Stream.fail();
    }

private:
    std::istringstream Stream;
};

// The throttle lines' rule: a value that does not begin with a number is 0.
float JetThrottleValue(std::string_view Value)
{
    JetNumberStream Numbers(Value);
    float Out = 0.0f;
    // A number too large for a float also fails, and extraction would leave the largest float in
    // Out; returning 0 explicitly avoids using it.
    if (!Numbers.Read(Out))
        return 0.0f;
    return Out;
}

// Out is written only once all ten numbers are read; text after the tenth is ignored.
bool JetReadEmitter(std::string_view Value, JetExhaustEmitterConfig& Out)
{
    JetNumberStream Numbers(Value);
    double Position[6] = {};
    float Sizes[4] = {};
    for (int i = 0; i < 10; ++i) {
        // Blanks alone do not separate numbers: in "1 2" the 2 itself would be taken as the
        // separator. "1, 2" and "1 ; 2" both work.
        if (i > 0 && !Numbers.Separator())
            return false;
        const bool bOk = i < 6 ? Numbers.Read(Position[i]) : Numbers.Read(Sizes[i - 6]);
        if (!bOk)
            return false;
    }
    Out.LocalNozzle = {Position[0], Position[1], Position[2]};
    Out.LocalDirection = {Position[3], Position[4], Position[5]};
    Out.CoreRadius = Sizes[0];
    Out.BaseLength = Sizes[1];
    Out.Brightness = Sizes[2];
    Out.ShimmerStrength = Sizes[3];
    return true;
}

bool JetFiniteAsFloat(double Value)
{
    // A double such as 1e39 is finite, yet infinite as a float, the type in which vertices are
    // drawn.
    return std::isfinite(float(Value));
}

void JetFail(std::string* OutError, std::string Message)
{
    if (OutError)
        *OutError = std::move(Message);
}

} // namespace

bool LoadJetExhaustConfigText(std::string_view Source, JetExhaustConfig& OutConfig, std::string* OutError)
{
    JetExhaustConfig Config;
    size_t LineNumber = 0;
    while (!Source.empty()) {
        // Counted before any line is skipped, so blank and comment lines count and numbering
        // starts at 1.
        ++LineNumber;
        const size_t End = Source.find('\n');
        std::string_view Line = Source.substr(0, End);
        // The last line may lack a newline. Then End is npos, and End + 1 would wrap to 0, remove
        // nothing and loop forever.
        Source.remove_prefix(End == std::string_view::npos ? Source.size() : End + 1);
        if (const size_t Hash = Line.find('#'); Hash != std::string_view::npos)
            Line = Line.substr(0, Hash);
        const size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos)
            continue;
        const std::string_view Key = JetTrim(Line.substr(0, Equals));
        const std::string_view Value = JetTrim(Line.substr(Equals + 1));
        if (Key == "idle_throttle") {
            Config.IdleThrottle = JetThrottleValue(Value);
        } else if (Key == "afterburner_throttle") {
            Config.AfterburnerThrottle = JetThrottleValue(Value);
        } else if (Key == "emitter") {
            JetExhaustEmitterConfig Emitter;
            if (!JetReadEmitter(Value, Emitter)) {
                JetFail(OutError, "invalid emitter at line " + std::to_string(LineNumber));
                return false;
            }
            Config.Emitters.push_back(Emitter);
        }
    }
    if (Config.Emitters.empty()) {
        JetFail(OutError, "no emitters in configuration text");
        return false;
    }
    for (JetExhaustEmitterConfig& E : Config.Emitters) {
        const bool bFinite = JetFiniteAsFloat(E.LocalNozzle.X) && JetFiniteAsFloat(E.LocalNozzle.Y) &&
                             JetFiniteAsFloat(E.LocalNozzle.Z) && JetFiniteAsFloat(E.LocalDirection.X) &&
                             JetFiniteAsFloat(E.LocalDirection.Y) && JetFiniteAsFloat(E.LocalDirection.Z) &&
                             std::isfinite(E.CoreRadius) && std::isfinite(E.BaseLength) &&
                             std::isfinite(E.Brightness) && std::isfinite(E.ShimmerStrength);
        // Zero and negative sizes reject the whole configuration, unlike brightness and shimmer,
        // which are clamped below.
        if (!bFinite || !(E.CoreRadius > 0.0f) || !(E.BaseLength > 0.0f)) {
            JetFail(OutError, "invalid emitter values in configuration text");
            return false;
        }
        Vec3D& D = E.LocalDirection;
        // The components passed the float check, so their squares cannot overflow a double. A
        // direction of (0, 0, -2) becomes (0, 0, -1), and one of zero length gets the default.
        const double Length = std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
        if (Length > 0.0001)
            D = {D.X / Length, D.Y / Length, D.Z / Length};
        else
            D = {0.0, 0.0, -1.0};
        E.Brightness = std::clamp(E.Brightness, 0.0f, 8.0f);
        E.ShimmerStrength = std::clamp(E.ShimmerStrength, 0.0f, 2.0f);
    }
    // NaN throttles fail both comparisons of clamp's contract; they count as 0.
    const float Idle = std::isnan(Config.IdleThrottle) ? 0.0f : Config.IdleThrottle;
    const float Afterburner = std::isnan(Config.AfterburnerThrottle) ? 0.0f : Config.AfterburnerThrottle;
    Config.IdleThrottle = std::clamp(Idle, 0.0f, 1.0f);
    // Using the clamped idle value as the lower bound keeps the two in order: idle 0.9 with
    // afterburner 0.5 gives 0.9 for both.
    Config.AfterburnerThrottle = std::clamp(Afterburner, Config.IdleThrottle, 1.0f);
    OutConfig = std::move(Config);
    return true;
}

bool LoadJetExhaustConfigFile(const std::filesystem::path& Path, JetExhaustConfig& OutConfig, std::string* OutError)
{
    std::ifstream In(Path);
    if (!In) {
        JetFail(OutError, "could not open " + Path.string());
        return false;
    }
    std::ostringstream Whole;
    // An empty file inserts nothing and leaves the text empty, which the parser reports as having
    // no emitters.
    Whole << In.rdbuf();
    std::string Message;
    // The temporary string lives until the call returns, and the configuration keeps no view into
    // it.
    if (LoadJetExhaustConfigText(Whole.str(), OutConfig, &Message))
        return true;
    JetFail(OutError, Message.empty() ? "could not parse " + Path.string() : Message);
    return false;
}
