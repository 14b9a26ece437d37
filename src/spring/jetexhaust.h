#pragma once
// The jet exhaust configuration: an aircraft's nozzles (where they sit on the model, which
// way they blow, how big and bright their flames are) and the throttles at which the exhaust
// starts and the afterburner begins, read from a small key = value text ("corveng.jetfx").
//
// Grammar, line by line: "#" starts a comment; a line without "=" is skipped; key and value
// are trimmed of spaces, tabs, CR and LF. Keys are case-sensitive: "idle_throttle" and
// "afterburner_throttle" take a float (a value that does not begin with a number is 0; later
// lines override earlier ones); "emitter" takes ten numbers (nozzle X Y Z, direction X Y Z,
// core radius, base length, brightness, shimmer strength), each two separated by exactly one
// non-blank character of any kind; other keys are ignored. Numbers are read as the C locale
// reads them, whatever the process locale.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/math3d.h"

struct JetExhaustEmitterConfig
{
    Vec3D LocalNozzle{0.0, 0.0, 0.0};
    // Unit length after loading.
    Vec3D LocalDirection{0.0, 0.0, -1.0};
    // Above 0.
    float CoreRadius = 2.0f;
    // Flame length at full throttle, above 0.
    float BaseLength = 15.0f;
    // 0 .. 8 after loading.
    float Brightness = 1.0f;
    // 0 .. 2 after loading.
    float ShimmerStrength = 0.32f;
};

struct JetExhaustConfig
{
    std::vector<JetExhaustEmitterConfig> Emitters;
    // After loading 0 <= IdleThrottle <= AfterburnerThrottle <= 1.
    float IdleThrottle = 0.08f;
    float AfterburnerThrottle = 0.78f;
};

// Parses Source from a default configuration. On success OutConfig is replaced and OutError
// left alone; on failure OutConfig is unchanged and OutError (when given) holds one of
// "invalid emitter at line <n>", "no emitters in configuration text" or "invalid emitter
// values in configuration text". Never throws for bad content.
bool LoadJetExhaustConfigText(std::string_view Source, JetExhaustConfig& OutConfig, std::string* OutError);
// The file read whole, then LoadJetExhaustConfigText: "could not open <path>" when it cannot be
// opened, "could not parse <path>" when parsing failed without a message of its own.
bool LoadJetExhaustConfigFile(const std::filesystem::path& Path, JetExhaustConfig& OutConfig, std::string* OutError);
