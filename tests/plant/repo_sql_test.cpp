// Values are bound, never written into SQL: hostile texts round-trip unchanged. Operations
// of several statements are all-or-nothing. UUIDs come from the kernel's random source.
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "journal_fixture.h"

namespace {

class repo_sql : public plant_test::Journal
{
protected:
    // The shell's .dump command prints the schema and the rows as SQL text, so two equal dumps
    // mean that no table's contents changed.
    std::string Dump() { return plant_test::Sqlite(Path, ".dump"); }
};

// Each text breaks a different shortcut: quotes end a literal, semicolons and comment marks split
// a statement, a zero byte cuts a C string, and stray bytes are not valid UTF-8. The length 9 is
// required, since the constructor would otherwise stop after "zero". The empty text must come back
// empty.
const std::vector<std::string> kHostile = {
    "O'Brien's \"kush\"",
    "x'); DROP TABLE Plants; --",
    "a;b -- c /* d */",
    std::string("zero\0byte", 9),
    "\xff\xfe invalid \xc3",
    "",
};

TEST_F(repo_sql, HostileTextsRoundTripThroughEveryOperation)
{
    for (const std::string& Text : kHostile) {
        // PrintToString escapes zero bytes and other unprintable characters, so a failure shows
        // which text caused it.
        SCOPED_TRACE(testing::PrintToString(Text));
        Plant P;
        // The prefixes here and below keep required fields filled when Text is empty. An empty
        // UUID would be replaced by a generated one, an empty strain would create no strain row,
        // and a photo path or health issue may not be empty.
        P.UUID = "uuid-" + Text;
        P.Name = Text;
        P.Strain = "strain " + Text;
        P.Tent = Text;
        P.Notes = Text;
        ASSERT_TRUE(Repo.CreatePlant(P));
        Plant Read;
        ASSERT_TRUE(Repo.GetPlant(P.UUID, Read));
        EXPECT_EQ(Read.Name, Text);
        EXPECT_EQ(Read.Strain, "strain " + Text);
        EXPECT_EQ(Read.Notes, Text);
        P.Medium = Text + Text;
        ASSERT_TRUE(Repo.UpdatePlant(P));
        ASSERT_TRUE(Repo.GetPlant(P.UUID, Read));
        EXPECT_EQ(Read.Medium, Text + Text);

        // The link is resolved from the mother's UUID and read back as one, so the hostile text
        // passes through both lookups.
        Plant Child;
        Child.Name = "child";
        Child.MotherPlantUUID = P.UUID;
        ASSERT_TRUE(Repo.CreatePlant(Child));
        ASSERT_TRUE(Repo.GetPlant(Child.UUID, Read));
        EXPECT_EQ(Read.MotherPlantUUID, P.UUID);

        PlantEvent Event;
        Event.PlantUUID = P.UUID;
        Event.EventDate = Text;
        Event.Details = Text;
        ASSERT_TRUE(Repo.CreatePlantEvent(Event));
        PlantCareEntry Care;
        Care.PlantUUID = P.UUID;
        Care.Product = Text;
        Care.Notes = Text;
        ASSERT_TRUE(Repo.CreatePlantCareEntry(Care));
        HarvestRecord Harvest;
        Harvest.CureOutcome = Text;
        Harvest.HarvestDate = "2024-01-01";
        ASSERT_TRUE(Repo.SaveHarvestRecord(P, Harvest));
        PlantPhoto Photo;
        Photo.PlantUUID = P.UUID;
        Photo.FilePath = "/p/" + Text;
        Photo.Caption = Text;
        ASSERT_TRUE(Repo.CreatePlantPhoto(Photo));
        PlantHealthObservation Observation;
        Observation.PlantUUID = P.UUID;
        Observation.Issue = "issue " + Text;
        ASSERT_TRUE(Repo.CreatePlantHealthObservation(Observation));
        PlantJournalEntry Entry;
        Entry.PlantUUID = P.UUID;
        Entry.Details = Text;
        ASSERT_TRUE(Repo.CreatePlantJournalEntry(Entry));

        std::vector<PlantEvent> Events;
        ASSERT_TRUE(Repo.ListPlantEvents(P.UUID, Events));
        // One event was created directly; the care entry and the harvest record each contributed
        // another.
        ASSERT_EQ(Events.size(), 3u);
        // The event is searched for by ID, because its position among the three is not what this
        // test is about.
        bool SawPlain = false;
        for (const PlantEvent& E : Events)
            SawPlain |= E.ID == Event.ID && E.Details == Text && E.EventDate == Text;
        EXPECT_TRUE(SawPlain);
        std::vector<PlantCareEntry> Cares;
        ASSERT_TRUE(Repo.ListPlantCareEntries(P.UUID, Cares));
        ASSERT_EQ(Cares.size(), 1u);
        EXPECT_EQ(Cares[0].Product, Text);
        EXPECT_EQ(Cares[0].Notes, Text);
        HarvestRecord ReadHarvest;
        ASSERT_TRUE(Repo.GetHarvestRecord(P.UUID, ReadHarvest));
        EXPECT_EQ(ReadHarvest.CureOutcome, Text);
        std::vector<PlantPhoto> Photos;
        ASSERT_TRUE(Repo.ListPlantPhotos(P.UUID, Photos));
        ASSERT_EQ(Photos.size(), 1u);
        EXPECT_EQ(Photos[0].FilePath, "/p/" + Text);
        EXPECT_EQ(Photos[0].Caption, Text);
        std::vector<PlantHealthObservation> Observations;
        ASSERT_TRUE(Repo.ListPlantHealthObservations(P.UUID, Observations));
        ASSERT_EQ(Observations.size(), 1u);
        EXPECT_EQ(Observations[0].Issue, "issue " + Text);
        std::vector<PlantJournalEntry> Entries;
        ASSERT_TRUE(Repo.ListPlantJournalEntries(P.UUID, Entries));
        ASSERT_EQ(Entries.size(), 1u);
        EXPECT_EQ(Entries[0].Details, Text);

        // A plant whose UUID holds a zero byte is found, updated and deleted like any other.
        ASSERT_TRUE(Repo.DeletePlant(P.UUID));
        EXPECT_FALSE(Repo.GetPlant(P.UUID, Read));
        ASSERT_TRUE(Repo.DeletePlant(Child.UUID));
    }
    std::vector<Strain> Strains;
    ASSERT_TRUE(Repo.ListStrains(Strains));
    // Strains outlive the plants deleted in each round, so one row per text remains. This also
    // shows that no two texts were cut down to the same name.
    EXPECT_EQ(Strains.size(), kHostile.size());
    // Had the DROP TABLE text been run as SQL, the table would be missing from the schema.
    EXPECT_EQ(Value("SELECT count(*) FROM sqlite_master WHERE name = 'Plants'"), "1");
}

TEST_F(repo_sql, OperationsOfSeveralStatementsAreAllOrNothing)
{
    Plant P = MakePlant("p", "Haze");
    PlantCareEntry Care;
    Care.PlantUUID = P.UUID;
    Care.AmountMl = 100;
    ASSERT_TRUE(Repo.CreatePlantCareEntry(Care));
    HarvestRecord Harvest;
    Harvest.HarvestDate = "2024-07-01";
    ASSERT_TRUE(Repo.SaveHarvestRecord(P, Harvest));
    // Has no harvest record, so that saving one for it has to insert a row and also mark the
    // plant.
    Plant Fresh = MakePlant("fresh");
    Strain Haze;
    std::vector<Strain> Strains;
    ASSERT_TRUE(Repo.ListStrains(Strains));
    // Haze is the one strain stored so far, as Fresh has none. at() throws on an empty list where
    // an index would read past its end.
    Haze = Strains.at(0);

    struct Case
    {
        const char* Name;
        // The trigger's timing and target table, placed into the CREATE TRIGGER statement below.
        // It decides which of the operation's statements is made to fail.
        const char* Trigger;
        std::function<bool()> Run;
    };
    // SaveHarvestRecord appears twice because it can fail at either end. Refusing the insert stops
    // it early, while refusing the plant's update comes after the record has been written and
    // forces that row to be taken back. The lambdas capture by reference, so they see the same
    // Fresh that is checked after the run.
    const Case Cases[] = {
        {"CreatePlantCareEntry", "BEFORE INSERT ON PlantCareEntries",
         [&] {
             PlantCareEntry Another;
             Another.PlantUUID = P.UUID;
             return Repo.CreatePlantCareEntry(Another);
         }},
        {"UpdatePlantCareEntry", "BEFORE UPDATE ON PlantCareEntries",
         [&] {
             PlantCareEntry Changed = Care;
             Changed.AmountMl = 999;
             return Repo.UpdatePlantCareEntry(Changed);
         }},
        {"SaveHarvestRecord", "BEFORE INSERT ON HarvestRecords",
         [&] {
             HarvestRecord New;
             return Repo.SaveHarvestRecord(Fresh, New);
         }},
        {"SaveHarvestRecord marking the plant", "BEFORE UPDATE ON Plants",
         [&] {
             HarvestRecord New;
             return Repo.SaveHarvestRecord(Fresh, New);
         }},
        {"DeleteHarvestRecord", "BEFORE DELETE ON PlantEvents", [&] { return Repo.DeleteHarvestRecord(P.UUID); }},
        {"UpdateStrain", "BEFORE UPDATE ON Plants",
         [&] {
             Strain Renamed = Haze;
             Renamed.Name = "Purple Haze";
             return Repo.UpdateStrain(Renamed);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // RAISE(ABORT) undoes the refused statement but keeps the surrounding transaction open
        // with its earlier changes. Restoring the rest is therefore up to the repository, and that
        // is what the test measures.
        Exec(std::string("CREATE TRIGGER Refuse ") + C.Trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        // Taken after the trigger is created and compared before it is dropped, because the
        // trigger itself is part of the dump.
        const std::string Before = Dump();
        // SaveHarvestRecord also changes the plant passed in, so a failure must leave the caller's
        // stage and harvest date as they were, not just the database.
        const Plant FreshBefore = Fresh;
        EXPECT_FALSE(C.Run());
        EXPECT_EQ(Dump(), Before);
        EXPECT_EQ(Fresh.Stage, FreshBefore.Stage);
        EXPECT_EQ(Fresh.HarvestDate, FreshBefore.HarvestDate);
        Exec("DROP TRIGGER Refuse;");
        // The connection is usable afterwards: no transaction was left open.
        EXPECT_EQ(Value("SELECT count(*) FROM Plants"), "2");
        // A real write proves more than the count above. The probe is deleted again so that each
        // case starts from the same rows.
        PlantEvent Probe;
        Probe.PlantUUID = Fresh.UUID;
        ASSERT_TRUE(Repo.CreatePlantEvent(Probe));
        ASSERT_TRUE(Repo.DeletePlantEvent(Probe.ID));
    }
}

TEST_F(repo_sql, UUIDsAreRandomVersionFourAndNeverRepeat)
{
    // Collects the values of both halves of the test, so those drawn by the threads are also
    // compared with the first million.
    std::set<std::string> Seen;
    for (int Index = 0; Index < 1000000; ++Index) {
        const std::string UUID = CreatePlantUUID();
        ASSERT_EQ(UUID.size(), 36u);
        ASSERT_EQ(UUID[14], '4');
        ASSERT_NE(std::string("89ab").find(UUID[19]), std::string::npos) << UUID;
        // insert() returns false in second when the value was already present. ASSERT ends the
        // test at the first repeat and does not report up to a million failures.
        ASSERT_TRUE(Seen.insert(UUID).second) << UUID;
    }
    // Concurrent callers are safe: the bytes come from the kernel on every call.
    std::vector<std::string> Drawn[4];
    std::vector<std::thread> Threads;
    for (auto& Bucket : Drawn)
        Threads.emplace_back([&Bucket] {
            for (int Index = 0; Index < 10000; ++Index)
                Bucket.push_back(CreatePlantUUID());
        });
    // All threads must finish before their vectors are read, and destroying a thread that has not
    // been joined would end the program.
    for (std::thread& T : Threads)
        T.join();
    // The comparison is done here on one thread because Seen has no locking. 4 * 10000 values join
    // the first million, giving 1040000 distinct UUIDs.
    for (const auto& Bucket : Drawn)
        for (const std::string& UUID : Bucket)
            EXPECT_TRUE(Seen.insert(UUID).second);
}

} // namespace
