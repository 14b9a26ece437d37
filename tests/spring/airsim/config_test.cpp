// The jet exhaust configuration file: the grammar's cases, the five messages, the caller's
// configuration untouched on every failure, and numbers read as the C locale reads them.
#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "spring/jetexhaust.h"
#include "temp_dir.h"

namespace {

// What a caller held before a load: any failure must leave it as it was.
JetExhaustConfig ConfigPreviousValue()
{
    // These throttles differ from the 0.08 and 0.78 that a load gives when the text sets none, so
    // a partly applied load can be told from an untouched configuration.
    JetExhaustConfig Before;
    Before.Emitters.resize(2);
    Before.Emitters[1].CoreRadius = 9.5f;
    Before.IdleThrottle = 0.3f;
    Before.AfterburnerThrottle = 0.4f;
    return Before;
}

// What labels each failure with the case at hand, since the same checks run for many inputs.
void ExpectUnchanged(const JetExhaustConfig& C, const std::string& What)
{
    // The count must hold before Emitters[1] is read. ASSERT returns only from this helper, so the
    // calling test carries on.
    ASSERT_EQ(C.Emitters.size(), 2u) << What;
    // Exact float comparison works here because both sides come from the same literal with no
    // arithmetic between.
    EXPECT_EQ(C.Emitters[1].CoreRadius, 9.5f) << What;
    EXPECT_EQ(C.IdleThrottle, 0.3f) << What;
    EXPECT_EQ(C.AfterburnerThrottle, 0.4f) << What;
}

TEST(config, EmitterLineGivesANormalisedNozzle)
{
    JetExhaustConfig Config;
    // A successful load must not write to the message string, so the text put here has to survive.
    std::string Error = "kept";
    // The ten numbers are nozzle position, direction, core radius, base length, brightness and
    // shimmer. Direction (0, 0, -2) has length 2 and is stored as (0, 0, -1).
    ASSERT_TRUE(LoadJetExhaustConfigText("# exhaust\nemitter = 1.5, 0, -7, 0, 0, -2, 1.2, 18, 1.1, 0.4\n", Config, &Error));
    EXPECT_EQ(Error, "kept");
    ASSERT_EQ(Config.Emitters.size(), 1u);
    const JetExhaustEmitterConfig& E = Config.Emitters[0];
    EXPECT_EQ(E.LocalNozzle.X, 1.5);
    EXPECT_EQ(E.LocalNozzle.Z, -7.0);
    EXPECT_EQ(E.LocalDirection.X, 0.0);
    EXPECT_EQ(E.LocalDirection.Y, 0.0);
    EXPECT_EQ(E.LocalDirection.Z, -1.0);
    EXPECT_FLOAT_EQ(E.CoreRadius, 1.2f);
    EXPECT_FLOAT_EQ(E.BaseLength, 18.0f);
    EXPECT_FLOAT_EQ(E.Brightness, 1.1f);
    EXPECT_FLOAT_EQ(E.ShimmerStrength, 0.4f);
    EXPECT_FLOAT_EQ(Config.IdleThrottle, 0.08f);
    EXPECT_FLOAT_EQ(Config.AfterburnerThrottle, 0.78f);
}

TEST(config, GrammarCases)
{
    // Brightness and Shimmer are the values expected of the last emitter, while Emitters is the
    // expected count.
    struct Case
    {
        const char* Name;
        const char* Text;
        size_t Emitters;
        float Idle, Afterburner;
        float Brightness, Shimmer;
    };
    // Out-of-range throttles, brightness and shimmer are pulled into range rather than refused:
    // brightness 20 becomes 8 and shimmer -3 becomes 0. An afterburner throttle under idle is
    // raised to it, so 0.2 and 0.05 give 0.2 for both.
    const Case Cases[] = {
        {"any single separator", "emitter=1;2|3/0@0&1:2!3~4?1", 1, 0.08f, 0.78f, 4, 1},
        {"blanks around separators", "emitter =  1 ,2 , 3 , 0, 1, 0 , 2,3 ,4 ,1 trailing words", 1, 0.08f, 0.78f, 4, 1},
        {"later throttles win", "idle_throttle=0.1\nidle_throttle = 0.3\nafterburner_throttle=0.9\nemitter=0,0,0,0,0,1,1,1,1,1",
         1, 0.3f, 0.9f, 1, 1},
        {"afterburner below idle", "idle_throttle=0.2\nafterburner_throttle=0.05\nemitter=0,0,0,0,0,1,1,1,1,1", 1,
         0.2f, 0.2f, 1, 1},
        {"throttles clamped", "idle_throttle=-3\nafterburner_throttle=7\nemitter=0,0,0,0,0,1,1,1,1,1", 1, 0.0f, 1.0f,
         1, 1},
        {"a throttle that is not a number is 0", "idle_throttle=fast\nafterburner_throttle=.5x\nemitter=0,0,0,0,0,1,1,1,1,1",
         1, 0.0f, 0.5f, 1, 1},
        {"brightness and shimmer clamped", "emitter=0,0,0,0,0,1,1,1,20,-3", 1, 0.08f, 0.78f, 8, 0},
        {"capitalised key ignored", "Emitter=0,0,0,0,0,1,1,1,1,1\nemitter=0,0,0,0,0,1,1,1,2,1", 1, 0.08f, 0.78f, 2, 1},
        {"comment cuts the line", "emitter=0,0,0,0,0,1,1,1,5,1 # emitter=bad\n# emitter=bad", 1, 0.08f, 0.78f, 5, 1},
        {"lines without = skipped, CRLF", "hello\r\n\r\nemitter=0,0,0,0,0,1,1,1,1,1\r\n", 1, 0.08f, 0.78f, 1, 1},
        {"emitters keep order", "emitter=0,0,0,0,0,1,1,1,1,1\nemitter=0,0,0,0,0,1,1,1,6,1", 2, 0.08f, 0.78f, 6, 1},
    };
    for (const Case& C : Cases) {
        // Starting from two emitters and throttles 0.3 and 0.4 shows that a load replaces
        // everything: text with one emitter and no throttles must end with one emitter, 0.08 and
        // 0.78.
        JetExhaustConfig Config = ConfigPreviousValue();
        std::string Error;
        ASSERT_TRUE(LoadJetExhaustConfigText(C.Text, Config, &Error)) << C.Name << ": " << Error;
        // This has to stop the test on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(Config.Emitters.size(), C.Emitters) << C.Name;
        EXPECT_FLOAT_EQ(Config.IdleThrottle, C.Idle) << C.Name;
        EXPECT_FLOAT_EQ(Config.AfterburnerThrottle, C.Afterburner) << C.Name;
        EXPECT_FLOAT_EQ(Config.Emitters.back().Brightness, C.Brightness) << C.Name;
        EXPECT_FLOAT_EQ(Config.Emitters.back().ShimmerStrength, C.Shimmer) << C.Name;
    }
}

TEST(config, FailuresNameTheirCauseAndLeaveTheConfigurationAlone)
{
    struct Case
    {
        const char* Text;
        const char* Message;
    };
    const Case Cases[] = {
        {"emitter=1,2,3", "invalid emitter at line 1"},
        {"# one\n\nidle_throttle=0.1\nemitter = 1 2 3 4 5 6 7 8 9 10", "invalid emitter at line 4"},
        {"emitter=0,0,0,0,0,1,1,1,1,x", "invalid emitter at line 1"},
        {"idle_throttle=0.1\nafterburner_throttle=0.9\n", "no emitters in configuration text"},
        {"", "no emitters in configuration text"},
        {"emitter=0,0,0,0,0,1,0,1,1,1", "invalid emitter values in configuration text"},
        {"emitter=0,0,0,0,0,1,1,-2,1,1", "invalid emitter values in configuration text"},
        {"emitter=1e300,0,0,0,0,1,1,1,1,1", "invalid emitter values in configuration text"},
    };
    for (const Case& C : Cases) {
        JetExhaustConfig Config = ConfigPreviousValue();
        std::string Error;
        EXPECT_FALSE(LoadJetExhaustConfigText(C.Text, Config, &Error)) << C.Text;
        EXPECT_EQ(Error, C.Message) << C.Text;
        ExpectUnchanged(Config, C.Text);
        // Without a message string the result is the same.
        EXPECT_FALSE(LoadJetExhaustConfigText(C.Text, Config, nullptr));
    }
    // A zero direction becomes the default one instead of failing.
    JetExhaustConfig Config;
    // The direction's length, 0.00001, is not exactly zero but is treated as such. Plain
    // normalising would give Z = +1, so the expected -1 shows the default was used.
    ASSERT_TRUE(LoadJetExhaustConfigText("emitter=0,0,0,0,0,0.00001,1,1,1,1", Config, nullptr));
    EXPECT_EQ(Config.Emitters[0].LocalDirection.Z, -1.0);
}

TEST(config, FilesOpenOrSayWhichPathFailed)
{
    const tarvik_test::TempDir Dir("jetfx-config");
    const std::string Good = Dir / "corveng.jetfx", Bad = Dir / "bad.jetfx", Missing = Dir / "missing.jetfx";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before any load reads it.
    std::ofstream(Good) << "idle_throttle = 0.1\nemitter = 0, 1, -4, 0, 0, -1, 1.5, 20, 1, 0.3\n";
    std::ofstream(Bad) << "emitter = 0\n";
    JetExhaustConfig Config = ConfigPreviousValue();
    std::string Error;
    // One Config passes through all three failures, so each check also relies on the earlier loads
    // having left it alone.
    EXPECT_FALSE(LoadJetExhaustConfigFile(Missing, Config, &Error));
    EXPECT_EQ(Error, "could not open " + Missing);
    ExpectUnchanged(Config, "missing");
    EXPECT_FALSE(LoadJetExhaustConfigFile(Bad, Config, &Error));
    // Equality shows that the new message replaces the one left by the missing file instead of
    // being appended to it.
    EXPECT_EQ(Error, "invalid emitter at line 1");
    ExpectUnchanged(Config, "bad");
    // On some platforms a folder can be opened as a stream and fails only when read, so only the
    // result is checked here, not the message.
    EXPECT_FALSE(LoadJetExhaustConfigFile(Dir.Path(), Config, &Error)) << "a folder is no file";
    ExpectUnchanged(Config, "folder");
    ASSERT_TRUE(LoadJetExhaustConfigFile(Good, Config, &Error)) << Error;
    ASSERT_EQ(Config.Emitters.size(), 1u);
    EXPECT_FLOAT_EQ(Config.Emitters[0].BaseLength, 20.0f);
    EXPECT_FLOAT_EQ(Config.IdleThrottle, 0.1f);
}

TEST(config, NumbersReadAsTheCLocaleWhateverTheProcessLocale)
{
    // A locale whose decimal point is a comma, made here so that no installed one is needed.
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it with its last user, so no delete is needed. The
    // call returns the previous global locale, kept for restoring.
    const std::locale Before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    JetExhaustConfig Config;
    // The result is stored rather than asserted at once, since a failing ASSERT would return with
    // the comma locale still in force.
    const bool bOk = LoadJetExhaustConfigText("idle_throttle=0.25\nemitter=1.5;0;-7;0;0;-2;1.2;18;1.1;0.4", Config, nullptr);
    // The global locale is shared by the whole process, so it is put back before any check can
    // leave the test.
    std::locale::global(Before);
    ASSERT_TRUE(bOk);
    // A reader that followed the comma locale would stop at the point and give 0 instead of 0.25.
    EXPECT_FLOAT_EQ(Config.IdleThrottle, 0.25f);
    EXPECT_EQ(Config.Emitters[0].LocalNozzle.X, 1.5);
    EXPECT_FLOAT_EQ(Config.Emitters[0].CoreRadius, 1.2f);
}

} // namespace
