// Names and fallbacks of the journal's enumerations, record defaults, and the date
// arithmetic under fixed time zones (with and without daylight saving time).
#include <climits>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "plant/plant.h"
#include "temp_dir.h"

namespace {

using tarvik_test::ScopedEnv;

// Runs the calculations in a given zone; restores the previous one afterwards.
class Zone
{
public:
    // Env is initialised before this body runs, so tzset() makes the C library reread TZ with Name
    // in it.
    explicit Zone(const char* Name) : Env("TZ", std::string(Name)) { ::tzset(); }
    ~Zone() { ::tzset(); }

private:
    ScopedEnv Env;
};

TEST(records, NamesParseExactlyAndUnknownOnesFallBack)
{
    struct Case
    {
        // A std::string, not a char pointer, so that the case built from five bytes keeps its
        // trailing zero byte and is seen to differ from plain "Feed".
        std::string Name;
        // Plain ints let one row hold the expected results of three enumerations, because each
        // name is given to all three parsers in the loop below.
        int Stage, Event, Care;
    };
    // Veg, Note and Water are the answers for a name the parser does not know. Matching is exact:
    // "feed", " Feed" and "Feed" with a zero byte behind it all fall back. A name may belong to
    // two enumerations, as "Feed" does, and "LST Trained" is stored with a space, so the bare
    // enumerator spelling is not recognised.
    const Case Cases[] = {
        {"Seed", int(PlantStage::Seed), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"veg", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"Flowering", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"Archived", int(PlantStage::Archived), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"LSTTrained", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"LST Trained", int(PlantStage::Veg), int(PlantEventType::LSTTrained), int(PlantCareAction::Water)},
        {"Feed", int(PlantStage::Veg), int(PlantEventType::Feed), int(PlantCareAction::Feed)},
        {"feed", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {"", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {" Feed", int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
        {std::string("Feed\0", 5), int(PlantStage::Veg), int(PlantEventType::Note), int(PlantCareAction::Water)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("name \"" + C.Name + "\"");
        EXPECT_EQ(int(PlantStageFromName(C.Name)), C.Stage);
        EXPECT_EQ(int(PlantEventTypeFromName(C.Name)), C.Event);
        EXPECT_EQ(int(PlantCareActionFromName(C.Name)), C.Care);
    }
    EXPECT_EQ(PlantSexFromName("female"), PlantSex::Unknown);
    EXPECT_EQ(PlantSexFromName("Hermaphrodite"), PlantSex::Hermaphrodite);
    EXPECT_EQ(PlantJournalTypeFromName("Milestone"), PlantJournalType::Milestone);
    EXPECT_EQ(PlantJournalTypeFromName("milestone"), PlantJournalType::Observation);
}

TEST(records, EveryNameRoundTripsAndOutOfRangeValuesTakeTheFallbackName)
{
    // The loop bounds are written by hand and must grow with the enumerations. An enumerator
    // without a name of its own would print as the fallback and parse back to the fallback's
    // number, which breaks the equality here.
    for (int Value = 0; Value <= 7; ++Value)
        EXPECT_EQ(int(PlantStageFromName(PlantStageName(PlantStage(Value)))), Value);
    for (int Value = 0; Value <= 3; ++Value)
        EXPECT_EQ(int(PlantSexFromName(PlantSexName(PlantSex(Value)))), Value);
    for (int Value = 0; Value <= 10; ++Value)
        EXPECT_EQ(int(PlantEventTypeFromName(PlantEventTypeName(PlantEventType(Value)))), Value);
    for (int Value = 0; Value <= 1; ++Value)
        EXPECT_EQ(int(PlantCareActionFromName(PlantCareActionName(PlantCareAction(Value)))), Value);
    for (int Value = 0; Value <= 5; ++Value)
        EXPECT_EQ(int(PlantJournalTypeFromName(PlantJournalTypeName(PlantJournalType(Value)))), Value);
    EXPECT_STREQ(PlantEventTypeName(PlantEventType::LSTTrained), "LST Trained");

    // 11 lies just past the longest enumeration tested above, whose values run from 0 to 10. The
    // extremes catch a name lookup that uses the number as an index without checking both ends.
    for (int Outside : {-1, 11, 100, INT_MAX, INT_MIN}) {
        EXPECT_STREQ(PlantStageName(PlantStage(Outside)), "Veg");
        EXPECT_STREQ(PlantSexName(PlantSex(Outside)), "Unknown");
        EXPECT_STREQ(PlantEventTypeName(PlantEventType(Outside)), "Note");
        EXPECT_STREQ(PlantCareActionName(PlantCareAction(Outside)), "Water");
        EXPECT_STREQ(PlantJournalTypeName(PlantJournalType(Outside)), "Observation");
    }
}

TEST(records, Defaults)
{
    const Plant P;
    EXPECT_EQ(P.ID, 0);
    EXPECT_EQ(P.Stage, PlantStage::Veg);
    EXPECT_EQ(P.Sex, PlantSex::Unknown);
    EXPECT_EQ(P.FlipHeightCm, 0.0);
    EXPECT_TRUE(P.UUID.empty() && P.Name.empty() && P.SeedDate.empty());
    EXPECT_EQ(PlantCareEntry().Action, PlantCareAction::Water);
    EXPECT_EQ(PlantEvent().Type, PlantEventType::Note);
    // 1 is also the lowest severity the repository stores, so an observation left at its default
    // passes the clamp unchanged.
    EXPECT_EQ(PlantHealthObservation().Severity, 1);
    EXPECT_EQ(PlantJournalEntry().Type, PlantJournalType::Observation);
    // These are the same values the timing calculation returns for an unusable date: not valid,
    // zero days and an empty estimate.
    const PlantFlowerTiming T;
    EXPECT_FALSE(T.Valid);
    EXPECT_EQ(T.DaysInFlower, 0);
    EXPECT_TRUE(T.EstimatedHarvestDate.empty());
}

TEST(records, AgeInDays)
{
    struct Case
    {
        const char *Seed, *Clone, *Today;
        // -1 means that no age can be given. A start later than today gives 0 instead, so the two
        // cases stay distinct.
        int Days;
    };
    // The seed date takes precedence: with "not a date" as seed the result is -1 even though the
    // clone date is usable. Leading blanks and text after the date are tolerated. From 1 March to
    // 1 April 2024 Berlin counts 31 * 24 - 1 = 743 hours, and plain division by 24 would give 30
    // instead of 31.
    const Case Cases[] = {
        {"", "", "", -1},
        {"", "", "2024-01-31", -1},
        {"2024-01-01", "", "2024-01-31", 30},
        {"", "2024-01-01", "2024-01-02", 1},
        {"2024-02-01", "", "2024-01-01", 0},
        {"not a date", "2024-01-01", "2024-01-02", -1},
        {"2024-01-01 sown indoors", "", "2024-01-31", 30},
        {"  2024-01-01", "", "2024-01-31", 30},
        {"2024-01-01", "", "someday", -1},
        {"2024-01-01", "", "2024-01-31 evening", 30},
        // Across the start of daylight saving time (Berlin, 31 March 2024): still whole days.
        {"2024-03-01", "", "2024-04-01", 31},
        {"2024-10-01", "", "2024-11-01", 31},
        {"2023-02-28", "", "2024-02-29", 366},
    };
    // Both zones must give the same results from one table, since the age depends on calendar
    // dates and not on the length of a local day.
    for (const char* Name : {"UTC", "Europe/Berlin"}) {
        Zone InZone(Name);
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(Name) + ": " + C.Seed + " | " + C.Clone + " | " + C.Today);
            EXPECT_EQ(CalculatePlantAgeDays(C.Seed, C.Clone, C.Today), C.Days);
        }
    }
    Zone InZone("UTC");
    // An empty today is now: a start this morning is zero days old, a year ago at least 365.
    EXPECT_EQ(CalculatePlantAgeDays(PlantEventCurrentDate(), "", ""), 0);
    // 365 * 20 is 7300 days, a span from 2000-01-01 that ends in December 2019, so the bound holds
    // for any later clock without naming today's date.
    EXPECT_GE(CalculatePlantAgeDays("2000-01-01", "", ""), 365 * 20);
}

TEST(records, FlowerTimingAndHarvestEstimate)
{
    struct Case
    {
        const char* Flip;
        // Signed and unrestricted on purpose of the table: negative weeks count as zero, and
        // INT_MAX would overflow an int if it were multiplied by seven before being clamped.
        int Weeks;
        const char* Today;
        bool Valid;
        int Days;
        const char* Estimate;
    };
    // The estimate is the flip date plus seven days a week: 8 weeks are 56 days, from 1 January to
    // 26 February 2024. The clamp is 520 weeks, or 3640 days, which ends on 2033-12-19. One
    // unreadable date clears the whole result, but a today before the flip stays valid with 0
    // days. The row from 25 March to 1 April spans the Berlin clock change and must still count 7
    // days.
    const Case Cases[] = {
        {"2024-01-01", 8, "2024-01-15", true, 14, "2024-02-26"},
        {"2024-01-01", -3, "2024-01-15", true, 14, "2024-01-01"},
        {"2024-01-01", 0, "2024-01-15", true, 14, "2024-01-01"},
        {"", 8, "2024-01-15", false, 0, ""},
        {"garbage", 8, "2024-01-15", false, 0, ""},
        {"2024-01-01", 8, "garbage", false, 0, ""},
        {"2024-12-20", 2, "2024-12-21", true, 1, "2025-01-03"},
        {"2024-02-01", 1, "2024-01-01", true, 0, "2024-02-08"},
        {"2024-03-25", 1, "2024-04-01", true, 7, "2024-04-01"},
        // Weeks from a strain or a backup are clamped to ten years, never overflowing.
        {"2024-01-01", INT_MAX, "2024-01-02", true, 1, "2033-12-19"},
        {"2024-01-01", 520, "2024-01-02", true, 1, "2033-12-19"},
        {"2024-01-01", INT_MIN, "2024-01-02", true, 1, "2024-01-01"},
        // An estimate past year 9999 cannot be written as a date.
        {"9999-06-01", 520, "9999-06-02", true, 1, ""},
    };
    for (const char* Name : {"UTC", "Europe/Berlin"}) {
        Zone InZone(Name);
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(Name) + ": " + C.Flip + " + " + std::to_string(C.Weeks) + " weeks, " + C.Today);
            const PlantFlowerTiming T = CalculatePlantFlowerTiming(C.Flip, C.Weeks, C.Today);
            EXPECT_EQ(T.Valid, C.Valid);
            EXPECT_EQ(T.DaysInFlower, C.Days);
            EXPECT_EQ(T.EstimatedHarvestDate, C.Estimate);
        }
    }
}

TEST(records, CurrentDateIsTheLocalDate)
{
    // In UTC the local date and the one from gmtime_r are the same, which makes the two
    // comparable.
    Zone InZone("UTC");
    const std::string Today = PlantEventCurrentDate();
    // Ten characters are four for the year, two each for month and day, and two dashes.
    ASSERT_EQ(Today.size(), 10u);
    char Expected[16];
    const std::time_t Now = std::time(nullptr);
    std::tm Utc{};
    ::gmtime_r(&Now, &Utc);
    std::strftime(Expected, sizeof Expected, "%Y-%m-%d", &Utc);
    // A run across midnight may see the next day.
    if (Today != Expected) {
        EXPECT_EQ(CalculatePlantAgeDays(Expected, "", Today), 1);
    }
}

} // namespace
