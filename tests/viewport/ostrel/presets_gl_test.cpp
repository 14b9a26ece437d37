// The effects presets and the reload of the aircraft's exhaust definitions: the switches each
// preset sets, the clamped render scale in its message, and reloads with broken, good and
// missing definition files; a preset below Medium turns the post-process off.
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrel_env.h"

namespace {

// Differs from what Aircraft() sets up in both the emitter count (two against one) and the idle
// throttle (0.2 against 0.05), so a loaded file can be told from an untouched configuration.
const char* const kPsGoodJetFx = "idle_throttle = 0.2\nafterburner_throttle = 0.9\n"
                                 "emitter = 1,2,3, 0,0,-1, 4, 30, 1.5, 0.5\n"
                                 "emitter = -1,2,3, 0,0,-1, 4, 30, 1.5, 0.5\n";

class presets : public ostrel_test::OstrelScene
{
protected:
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned and a reload can read it straight away.
    std::string Write(const std::string& Name, const std::string& Text)
    {
        const std::string Path = Assets.Path(Name);
        std::ofstream(Path, std::ios::binary) << Text;
        return Path;
    }
    // Spawns an aircraft with one emitter and an idle throttle of 0.05 as markers for "not
    // reloaded". The definition file is not read here; only its path is stored.
    AirUnit& Aircraft(const std::string& DefinitionPath)
    {
        AirUnit& Unit = View.AirSimulation.SpawnAircraft();
        Unit.ExhaustDefinitionPath = DefinitionPath;
        Unit.ExhaustConfig.Emitters.resize(1);
        Unit.ExhaustConfig.IdleThrottle = 0.05f;
        return Unit;
    }

};

} // namespace

TEST_F(presets, PresetsSetTheSwitchesAndTheClampedScale)
{
    struct Case
    {
        JetExhaustQuality Quality;
        float Scale;
        const char* Name;
        float Stored;
        bool bShimmer, bBloom;
        const char* Message;
    };
    // The scale is clamped to 0.5 to 1.0 before it is stored, and the message is made from the
    // clamped value: 0.2 reads 50% and 3.0 reads 100%. The percentage is rounded, so 0.625 gives
    // 62.5 and reads 63%.
    const Case Cases[] = {
        {JetExhaustQuality::Low, 0.2f, "Low", 0.5f, false, false, "Ostrel effects: Low (50%)."},
        {JetExhaustQuality::Medium, 0.75f, "Medium", 0.75f, true, false, "Ostrel effects: Medium (75%)."},
        {JetExhaustQuality::High, 1.0f, "High", 1.0f, true, true, "Ostrel effects: High (100%)."},
        {JetExhaustQuality::High, 3.0f, "High", 1.0f, true, true, "Ostrel effects: High (100%)."},
        {JetExhaustQuality::Medium, 0.625f, "Medium", 0.625f, true, false, "Ostrel effects: Medium (63%)."},
    };
    JetExhaustDebugSettings& S = View.JetExhausts.Debug();
    for (const Case& C : Cases) {
        // Set again for every case, because each preset switches the fog off and the next one must
        // be seen to do so itself. The odd length scale of 1.7 would reveal a reset to some
        // default.
        S.DepthFogEnabled = true;
        S.ContrailsEnabled = true;
        S.Enabled = true;
        S.LengthScale = 1.7f;
        View.ApplyJetEffectsPreset(C.Quality, C.Scale, C.Name);
        EXPECT_EQ(S.Quality, C.Quality) << C.Message;
        EXPECT_EQ(S.ShimmerEnabled, C.bShimmer) << C.Message;
        EXPECT_EQ(S.BloomEnabled, C.bBloom) << C.Message;
        EXPECT_FALSE(S.DepthFogEnabled) << C.Message;
        // The rest is left alone.
        EXPECT_TRUE(S.ContrailsEnabled);
        EXPECT_TRUE(S.Enabled);
        EXPECT_FLOAT_EQ(S.LengthScale, 1.7f);
        EXPECT_FLOAT_EQ(View.JetPostProcessRenderScale, C.Stored) << C.Message;
        EXPECT_EQ(Host.sStatusBarText, C.Message);
    }
    // Without a host window nothing is shown, the preset still applies.
    View.pParentGLWindow = nullptr;
    View.ApplyJetEffectsPreset(JetExhaustQuality::Low, 0.5f, "Low");
    EXPECT_EQ(S.Quality, JetExhaustQuality::Low);
}

TEST_F(presets, ReloadTakesEveryGoodFileAndReportsTheLastFailure)
{
    const std::string Good = Write("good.jetfx", kPsGoodJetFx);
    // Three numbers where a full emitter line in the good file has ten, so the reader rejects it.
    const std::string Broken = Write("broken.jetfx", "emitter = 1,2,3\n");
    // Only the path is made and no file is written, which gives a failure to open instead of a
    // failure to parse.
    const std::string Missing = Assets.Path("missing.jetfx");

    // Not selected: nothing, no message.
    AirUnit& First = Aircraft(Broken);
    // First is still read after this second spawn, so the simulation must keep existing units in
    // place. The broken file also comes first, which shows that a failure does not stop the units
    // after it.
    AirUnit& Second = Aircraft(Good);
    Host.sStatusBarText = "before";
    EXPECT_FALSE(View.ReloadSelectedJetEffectDefinitions());
    EXPECT_EQ(Host.sStatusBarText, "before");
    EXPECT_EQ(Second.ExhaustConfig.Emitters.size(), 1u);

    // One broken and one good: true, the good one loaded, the broken one kept.
    View.bSelectedAirUnit = true;
    // One success is enough for true and for the success message; the broken file's error is not
    // shown.
    EXPECT_TRUE(View.ReloadSelectedJetEffectDefinitions());
    EXPECT_EQ(Host.sStatusBarText, "Selected jet effect definition reloaded.");
    EXPECT_EQ(View.JetEffectStatus, "Jet effect definition reloaded");
    EXPECT_EQ(Second.ExhaustConfig.Emitters.size(), 2u);
    EXPECT_FLOAT_EQ(Second.ExhaustConfig.IdleThrottle, 0.2f);
    EXPECT_FLOAT_EQ(Second.ExhaustConfig.AfterburnerThrottle, 0.9f);
    // A failed read leaves the aircraft's old configuration whole, not emptied or half filled.
    EXPECT_EQ(First.ExhaustConfig.Emitters.size(), 1u);
    EXPECT_FLOAT_EQ(First.ExhaustConfig.IdleThrottle, 0.05f);

    // Only failures: false with the reader's message.
    Second.ExhaustDefinitionPath = Missing;
    // Both aircraft fail now, and the message is that of the second, the last one tried. It keeps
    // the two emitters from the earlier good load.
    EXPECT_FALSE(View.ReloadSelectedJetEffectDefinitions());
    EXPECT_EQ(View.JetEffectStatus, "Effect reload: could not open " + Missing);
    EXPECT_EQ(Host.sStatusBarText, View.JetEffectStatus);
    EXPECT_EQ(Second.ExhaustConfig.Emitters.size(), 2u);
}

TEST_F(presets, ReloadWithoutAircraftRepeatsTheCurrentStatus)
{
    View.bSelectedAirUnit = true;
    // With nothing to reload the result is false, but the status text is still shown, here the one
    // the viewport starts with.
    EXPECT_FALSE(View.ReloadSelectedJetEffectDefinitions());
    EXPECT_EQ(Host.sStatusBarText, "Effect definition ready");
    // An aircraft without a definition path is not reloaded either.
    Aircraft("");
    // A text that no reload would produce, so finding it in the status bar shows that the empty
    // path was skipped and not tried as a file.
    View.JetEffectStatus = "Effect reload: earlier";
    EXPECT_FALSE(View.ReloadSelectedJetEffectDefinitions());
    EXPECT_EQ(Host.sStatusBarText, "Effect reload: earlier");
}

TEST_F(presets, LowTurnsThePostProcessOff)
{
    LoadMap();
    // With the shimmer pass off the frame is drawn directly, which gives the reference image for
    // Low. The pass is switched on again afterwards, so that only the preset decides.
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, false);
    Frame();
    const std::vector<tarvik_test::RGBA8> Direct = GL.ReadAll();
    View.SetPostProcessPassEnabled(OstrelPostProcessPass::HeatShimmer, true);

    struct Case
    {
        JetExhaustQuality Quality;
        float Scale;
        const char* Name;
        bool bPost;
    };
    // Low stands between two presets that post-process, so the loop checks turning it off after
    // use and on again.
    const Case Cases[] = {{JetExhaustQuality::Medium, 0.75f, "Medium", true},
                          {JetExhaustQuality::Low, 0.5f, "Low", false},
                          {JetExhaustQuality::High, 1.0f, "High", true}};
    for (const Case& C : Cases) {
        View.ApplyJetEffectsPreset(C.Quality, C.Scale, C.Name);
        // Only a post-processed frame moves the query slot on.
        const std::size_t Slot = View.JetGpuQuerySlot;
        Frame();
        // The slot goes round a ring of three, so a single frame cannot bring it back to where it
        // was.
        EXPECT_EQ(View.JetGpuQuerySlot != Slot, C.bPost) << C.Name;
        if (C.bPost) {
            EXPECT_EQ(View.JetTargetWidth, int(std::lround(ostrel_test::kSize * C.Scale))) << C.Name;
        } else {
            // Compared without tolerance: at Low the frame takes the same direct path as the
            // reference, so every pixel must be equal.
            EXPECT_EQ(GL.ReadAll(), Direct) << C.Name;
        }
    }
}
