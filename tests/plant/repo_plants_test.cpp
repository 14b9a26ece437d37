// Plants and strains through the repository: UUIDs, strain ensuring, mother links without
// cycles, deletion cascades, duplication, case-insensitive order, strain renames and the
// per-strain summary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "journal_fixture.h"

namespace {

// Adds nothing to the base; the derived name gives these tests a suite of their own.
class repo_plants : public plant_test::Journal
{
};

// Accepts a lower-case version 4 UUID in its 36-character form. The length is tested first, so the
// fixed positions 14 and 19 exist by the time they are read. Position 19 holds the variant, which
// is 8, 9, a or b in such a UUID.
bool IsV4(const std::string& UUID)
{
    if (UUID.size() != 36 || UUID[14] != '4' || std::string("89ab").find(UUID[19]) == std::string::npos)
        return false;
    for (size_t Index = 0; Index < UUID.size(); ++Index) {
        const bool Dash = Index == 8 || Index == 13 || Index == 18 || Index == 23;
        // The first comparison fails both for a missing dash and for one in the wrong place. Other
        // characters must be lower-case hex digits, so "A" is rejected where "a" passes.
        if (Dash != (UUID[Index] == '-') || (!Dash && std::string("0123456789abcdef").find(UUID[Index]) == std::string::npos))
            return false;
    }
    return true;
}

TEST_F(repo_plants, CreateGeneratesOrKeepsTheUUIDAndRefusesADuplicate)
{
    Plant Generated;
    Generated.Name = "First";
    ASSERT_TRUE(Repo.CreatePlant(Generated));
    EXPECT_TRUE(IsV4(Generated.UUID)) << Generated.UUID;
    EXPECT_GT(Generated.ID, 0);

    // A UUID supplied by the caller is kept as it is and need not have the shape of one.
    Plant Given;
    Given.UUID = "my-own-id";
    Given.Name = "Second";
    ASSERT_TRUE(Repo.CreatePlant(Given));
    EXPECT_EQ(Given.UUID, "my-own-id");

    // With the ID cleared the twin looks like a new plant, so the repeated UUID is what makes it
    // fail. The failed create leaves the ID at 0.
    Plant Twin = Given;
    Twin.ID = 0;
    EXPECT_FALSE(Repo.CreatePlant(Twin));
    EXPECT_EQ(Twin.ID, 0);
    EXPECT_EQ(Value("SELECT count(*) FROM Plants"), "2");

    Plant Read;
    ASSERT_TRUE(Repo.GetPlant("my-own-id", Read));
    EXPECT_EQ(Read.ID, Given.ID);
    EXPECT_EQ(Read.Name, "Second");
    // UUIDs are compared with case, and a lookup that finds nothing leaves the output record as it
    // was.
    Plant Untouched;
    Untouched.Name = "keep";
    EXPECT_FALSE(Repo.GetPlant("MY-OWN-ID", Untouched));
    EXPECT_EQ(Untouched.Name, "keep");
}

TEST_F(repo_plants, StrainIsEnsuredEvenWhenTheInsertFails)
{
    MakePlant("A", "Haze");
    Plant Clash;
    // One plant exists at this point, so the query without a condition returns its UUID, and
    // inserting Clash must fail.
    Clash.UUID = Value("SELECT UUID FROM Plants");
    Clash.Name = "B";
    Clash.Strain = "Skunk";
    EXPECT_FALSE(Repo.CreatePlant(Clash));
    // The strain row stays although its plant was refused: ensuring the strain is not undone
    // together with the failed insert. A strain made this way has a name only, with no breeder and
    // zero flowering weeks.
    std::vector<Strain> Strains;
    ASSERT_TRUE(Repo.ListStrains(Strains));
    ASSERT_EQ(Strains.size(), 2u);
    EXPECT_EQ(Strains[0].Name, "Haze");
    EXPECT_EQ(Strains[1].Name, "Skunk");
    EXPECT_EQ(Strains[1].Breeder, "");
    EXPECT_EQ(Strains[1].FloweringWeeks, 0);
}

TEST_F(repo_plants, MotherLinksMustNameAStoredPlantAndNeverLoop)
{
    Plant A = MakePlant("A");
    Plant B;
    B.Name = "B";
    B.MotherPlantUUID = A.UUID;
    ASSERT_TRUE(Repo.CreatePlant(B));

    Plant Orphan;
    Orphan.Name = "Orphan";
    Orphan.MotherPlantUUID = "nobody";
    EXPECT_FALSE(Repo.CreatePlant(Orphan));

    // Neither plant has a strain, so the list falls back on the name and index 0 is A.
    std::vector<Plant> All;
    ASSERT_TRUE(Repo.ListPlants(All));
    ASSERT_EQ(All.size(), 2u);
    EXPECT_EQ(All[0].MotherPlantUUID, "");
    EXPECT_EQ(All[1].MotherPlantUUID, A.UUID);

    // B already descends from A, so making B the mother of A would close a loop of two. A plant as
    // its own mother is the shortest loop and is refused as well.
    Plant Cycle = A;
    Cycle.MotherPlantUUID = B.UUID;
    EXPECT_FALSE(Repo.UpdatePlant(Cycle));
    Plant Self = B;
    Self.MotherPlantUUID = B.UUID;
    EXPECT_FALSE(Repo.UpdatePlant(Self));
    // The UUID identifies the row to update; without it the update is refused, whatever the ID
    // says.
    Plant Nameless = B;
    Nameless.UUID.clear();
    EXPECT_FALSE(Repo.UpdatePlant(Nameless));

    // A longer chain: C under B under A; A may not take C as mother, D may.
    Plant C;
    C.Name = "C";
    C.MotherPlantUUID = B.UUID;
    ASSERT_TRUE(Repo.CreatePlant(C));
    // The loop would now be A, C, B, A. Looking at the new mother's own mother is not enough to
    // find it; the check has to climb the whole chain.
    Cycle.MotherPlantUUID = C.UUID;
    EXPECT_FALSE(Repo.UpdatePlant(Cycle));
    Plant D;
    D.Name = "D";
    D.MotherPlantUUID = C.UUID;
    EXPECT_TRUE(Repo.CreatePlant(D));
    // A stored loop (written behind the repository's back) is refused, not followed forever.
    Exec("UPDATE Plants SET MotherPlantID = (SELECT ID FROM Plants WHERE Name = 'C') WHERE Name = 'A';");
    // Climbing from D leads to C, B, A and then C again. The walk meets neither a plant without a
    // mother nor E itself, so it must notice the repetition in order to end.
    Plant E;
    E.Name = "E";
    E.MotherPlantUUID = D.UUID;
    EXPECT_FALSE(Repo.CreatePlant(E));
    Plant Read;
    ASSERT_TRUE(Repo.GetPlant(A.UUID, Read));
    EXPECT_EQ(Read.Name, "A");
    // A, B, C and D remain; the refused Orphan and E left no rows.
    EXPECT_EQ(Value("SELECT count(*) FROM Plants"), "4");
}

TEST_F(repo_plants, DeletingAPlantRemovesItsRecordsAndClearsItsChildrensMother)
{
    Plant A = MakePlant("A");
    Plant B;
    B.Name = "B";
    B.MotherPlantUUID = A.UUID;
    ASSERT_TRUE(Repo.CreatePlant(B));
    // The care entry puts its own event into the plant's history, so PlantEvents has something to
    // remove although no event is created directly here.
    PlantCareEntry Care;
    Care.PlantUUID = A.UUID;
    ASSERT_TRUE(Repo.CreatePlantCareEntry(Care));
    HarvestRecord Harvest;
    ASSERT_TRUE(Repo.SaveHarvestRecord(A, Harvest));
    PlantPhoto Photo;
    Photo.PlantUUID = A.UUID;
    Photo.FilePath = Dir / "photo.jpg";
    // The file really exists, so the last check can show that deleting the plant removes the
    // photo's row and leaves the picture on disk.
    tarvik_test::WriteFile(Photo.FilePath, "jpeg bytes");
    ASSERT_TRUE(Repo.CreatePlantPhoto(Photo));
    PlantHealthObservation Observation;
    Observation.PlantUUID = A.UUID;
    Observation.Issue = "mites";
    ASSERT_TRUE(Repo.CreatePlantHealthObservation(Observation));
    PlantJournalEntry Entry;
    Entry.PlantUUID = A.UUID;
    ASSERT_TRUE(Repo.CreatePlantJournalEntry(Entry));

    ASSERT_TRUE(Repo.DeletePlant(A.UUID));
    // Deleting an unknown plant counts as success, so true does not prove that a row was there.
    EXPECT_TRUE(Repo.DeletePlant("never existed"));
    Plant Read;
    ASSERT_TRUE(Repo.GetPlant(B.UUID, Read));
    // The child survives its mother; the link is cleared and does not point at a plant that is
    // gone.
    EXPECT_EQ(Read.MotherPlantUUID, "");
    for (const char* Table : {"PlantEvents", "PlantCareEntries", "HarvestRecords", "PlantPhotos",
                              "PlantHealthObservations", "PlantJournalEntries"})
        EXPECT_EQ(Value(std::string("SELECT count(*) FROM ") + Table), "0") << Table;
    EXPECT_EQ(tarvik_test::ReadFile(Photo.FilePath), "jpeg bytes");
}

TEST_F(repo_plants, DuplicateCopiesThePlantWithoutMotherOrRecords)
{
    Plant Mother = MakePlant("Mother");
    Plant Source;
    Source.Name = "Tent 1 #3";
    Source.Strain = "Haze";
    Source.MotherPlantUUID = Mother.UUID;
    Source.Stage = PlantStage::Flower;
    Source.Sex = PlantSex::Female;
    Source.SeedDate = "2024-01-01";
    Source.FlipDate = "2024-03-01";
    Source.FlipHeightCm = 40.5;
    Source.FinalHeightCm = 90;
    Source.Notes = "vigorous";
    ASSERT_TRUE(Repo.CreatePlant(Source));
    // The source gets one event, so the empty list for the copy below proves that the history is
    // not copied.
    PlantEvent Event;
    Event.PlantUUID = Source.UUID;
    ASSERT_TRUE(Repo.CreatePlantEvent(Event));

    Plant Copy;
    ASSERT_TRUE(Repo.DuplicatePlant(Source, Copy));
    EXPECT_EQ(Copy.Name, "Tent 1 #3 copy");
    EXPECT_NE(Copy.UUID, Source.UUID);
    EXPECT_TRUE(IsV4(Copy.UUID));
    EXPECT_NE(Copy.ID, Source.ID);
    EXPECT_GT(Copy.ID, 0);
    // The copy is read back from the database, because the fields in Copy alone would not show
    // what was stored.
    Plant Read;
    ASSERT_TRUE(Repo.GetPlant(Copy.UUID, Read));
    EXPECT_EQ(Read.MotherPlantUUID, "");
    EXPECT_EQ(Read.Strain, "Haze");
    EXPECT_EQ(Read.Stage, PlantStage::Flower);
    EXPECT_EQ(Read.Sex, PlantSex::Female);
    EXPECT_EQ(Read.SeedDate, "2024-01-01");
    EXPECT_EQ(Read.FlipDate, "2024-03-01");
    EXPECT_EQ(Read.FlipHeightCm, 40.5);
    EXPECT_EQ(Read.FinalHeightCm, 90);
    EXPECT_EQ(Read.Notes, "vigorous");
    std::vector<PlantEvent> Events;
    ASSERT_TRUE(Repo.ListPlantEvents(Copy.UUID, Events));
    EXPECT_TRUE(Events.empty());

    // The record method returns the copy with no flag.
    const Plant Another = Source.Duplicate(Repo);
    EXPECT_EQ(Another.Name, "Tent 1 #3 copy");
    EXPECT_GT(Another.ID, Copy.ID);
}

TEST_F(repo_plants, PlantsAndStrainsAreListedCaseInsensitively)
{
    MakePlant("zeta", "Beta");
    MakePlant("Alpha", "Beta");
    MakePlant("b", "alpha");
    MakePlant("A", "alpha");
    MakePlant("none");
    std::vector<Plant> All;
    ASSERT_TRUE(Repo.ListPlants(All));
    // Joining strain and name shows both sort keys at once. The plant without a strain comes
    // first, and "alpha" precedes "Beta", which a plain byte comparison would reverse because
    // capitals sort before small letters.
    std::string Order;
    for (const Plant& P : All)
        Order += P.Strain + "/" + P.Name + " ";
    EXPECT_EQ(Order, "/none alpha/A alpha/b Beta/Alpha Beta/zeta ");
    std::vector<Strain> Strains;
    ASSERT_TRUE(Repo.ListStrains(Strains));
    // Five plants give two strains: repeated names share one row, and an empty strain name creates
    // none.
    ASSERT_EQ(Strains.size(), 2u);
    EXPECT_EQ(Strains[0].Name, "alpha");
    EXPECT_EQ(Strains[1].Name, "Beta");
}

TEST_F(repo_plants, StrainUpdatesRenameThePlantsAndDuplicateNamesFail)
{
    Strain Haze;
    Haze.Name = "Haze";
    Haze.FloweringWeeks = 10;
    ASSERT_TRUE(Repo.CreateStrain(Haze));
    Strain Empty;
    EXPECT_FALSE(Repo.CreateStrain(Empty));
    Strain Twin = Haze;
    EXPECT_FALSE(Repo.CreateStrain(Twin));
    // Names that differ in case are separate strains, although lists sort them without regard to
    // case. The rename below relies on this: it must move the plants of "Haze" and leave those of
    // "haze".
    Strain Lower;
    Lower.Name = "haze";
    EXPECT_TRUE(Repo.CreateStrain(Lower));
    const Plant One = MakePlant("one", "Haze");
    const Plant Two = MakePlant("two", "Haze");
    const Plant Other = MakePlant("three", "haze");

    // The caller passes the ID and the new name. Plants hold the strain by name, so the update has
    // to rewrite every plant that carries the old one.
    Haze.Name = "Purple Haze";
    Haze.Breeder = "Someone";
    ASSERT_TRUE(Repo.UpdateStrain(Haze));
    Plant Read;
    ASSERT_TRUE(Repo.GetPlant(One.UUID, Read));
    EXPECT_EQ(Read.Strain, "Purple Haze");
    ASSERT_TRUE(Repo.GetPlant(Two.UUID, Read));
    EXPECT_EQ(Read.Strain, "Purple Haze");
    ASSERT_TRUE(Repo.GetPlant(Other.UUID, Read));
    EXPECT_EQ(Read.Strain, "haze");

    // With the name unchanged, an update must not alter the plants' strain texts.
    const std::string Before = Value("SELECT group_concat(Strain, ',') FROM Plants");
    Haze.Breeder = "Another";
    ASSERT_TRUE(Repo.UpdateStrain(Haze));
    EXPECT_EQ(Value("SELECT group_concat(Strain, ',') FROM Plants"), Before);
    Strain Read2;
    ASSERT_TRUE(Repo.GetStrain(Haze.ID, Read2));
    EXPECT_EQ(Read2.Breeder, "Another");
    EXPECT_EQ(Read2.FloweringWeeks, 10);

    // The new name is already taken, so the update fails as a whole: neither the strain nor the
    // plant using it is renamed.
    Lower.Name = "Purple Haze";
    EXPECT_FALSE(Repo.UpdateStrain(Lower));
    ASSERT_TRUE(Repo.GetStrain(Lower.ID, Read2));
    EXPECT_EQ(Read2.Name, "haze");
    EXPECT_EQ(Value("SELECT Strain FROM Plants WHERE Name = 'three'"), "haze");

    // Updating a strain that does not exist is a failure, unlike updating a plant, where a UUID
    // without a row still returns true.
    Strain Missing;
    Missing.ID = 999;
    Missing.Name = "x";
    EXPECT_FALSE(Repo.UpdateStrain(Missing));
    Missing.ID = 0;
    EXPECT_FALSE(Repo.UpdateStrain(Missing));
    Strain Untouched;
    Untouched.Name = "keep";
    EXPECT_FALSE(Repo.GetStrain(999, Untouched));
    EXPECT_EQ(Untouched.Name, "keep");
}

TEST_F(repo_plants, AStrainInUseCannotBeDeleted)
{
    Strain S;
    S.Name = "Skunk";
    ASSERT_TRUE(Repo.CreateStrain(S));
    Plant P = MakePlant("p", "Skunk");
    EXPECT_FALSE(Repo.DeleteStrain(S.ID));
    // Moving the plant to another strain releases Skunk. The update also creates the Haze row,
    // which is the one left at the end. A repeated delete succeeds again.
    P.Strain = "Haze";
    ASSERT_TRUE(Repo.UpdatePlant(P));
    EXPECT_TRUE(Repo.DeleteStrain(S.ID));
    EXPECT_TRUE(Repo.DeleteStrain(S.ID));
    EXPECT_EQ(Value("SELECT group_concat(Name) FROM Strains"), "Haze");
}

TEST_F(repo_plants, StrainSummaryCountsStagesAndAveragesNonZeroHarvests)
{
    Strain S;
    S.Name = "Haze";
    ASSERT_TRUE(Repo.CreateStrain(S));
    // This plant keeps the default stage, Veg, and accounts for the one plant counted there.
    Plant Veg = MakePlant("veg", "Haze");
    Plant Flower = MakePlant("flower", "Haze");
    Flower.Stage = PlantStage::Flower;
    ASSERT_TRUE(Repo.UpdatePlant(Flower));
    // Its stage is never set by hand: saving a harvest record marks the plant as harvested. The
    // record has a quality but no dry weight, so the weight average has no non-zero value to use
    // and must come out as 0.
    Plant Done = MakePlant("done", "Haze");
    HarvestRecord Harvest;
    Harvest.QualityRating = 8;
    ASSERT_TRUE(Repo.SaveHarvestRecord(Done, Harvest));
    MakePlant("elsewhere", "Skunk");

    StrainSummary Summary;
    ASSERT_TRUE(Repo.GetStrainSummary(S.ID, Summary));
    EXPECT_EQ(Summary.StrainID, S.ID);
    EXPECT_EQ(Summary.StrainName, "Haze");
    EXPECT_EQ(Summary.TotalPlants, 3);
    EXPECT_EQ(Summary.Veg, 1);
    EXPECT_EQ(Summary.Flower, 1);
    EXPECT_EQ(Summary.Harvested, 1);
    EXPECT_EQ(Summary.Seed + Summary.Clone + Summary.Dry + Summary.Cure + Summary.Archived, 0);
    EXPECT_EQ(Summary.HarvestCount, 1);
    EXPECT_EQ(Summary.AverageDryWeightG, 0.0);
    EXPECT_EQ(Summary.AverageQuality, 8.0);

    // A strain without plants is a valid summary of zeros, reported as success.
    Strain Lonely;
    Lonely.Name = "Lonely";
    ASSERT_TRUE(Repo.CreateStrain(Lonely));
    ASSERT_TRUE(Repo.GetStrainSummary(Lonely.ID, Summary));
    EXPECT_EQ(Summary.TotalPlants, 0);
    EXPECT_EQ(Summary.HarvestCount, 0);
    EXPECT_EQ(Summary.StrainName, "Lonely");

    // Summary still holds Lonely's data here. An unknown strain fails and resets it, whereas
    // GetPlant and GetStrain leave their output alone on failure.
    EXPECT_FALSE(Repo.GetStrainSummary(12345, Summary));
    EXPECT_EQ(Summary.StrainID, 0);
    EXPECT_EQ(Summary.StrainName, "");
    EXPECT_EQ(Summary.TotalPlants, 0);
}

TEST_F(repo_plants, RecordMethodsForwardToTheRepository)
{
    Plant P;
    P.Name = "method";
    // The first Save inserts because the ID is 0 and fills in ID and UUID; the second therefore
    // updates the same row.
    ASSERT_TRUE(P.Save(Repo));
    EXPECT_GT(P.ID, 0);
    EXPECT_TRUE(IsV4(P.UUID));
    P.Notes = "updated";
    ASSERT_TRUE(P.Save(Repo));
    Plant Loaded;
    ASSERT_TRUE(Loaded.Load(Repo, P.UUID));
    EXPECT_EQ(Loaded.Notes, "updated");
    // Any non-zero ID updates, whatever the database holds.
    Plant Stranger;
    Stranger.ID = 77;
    Stranger.UUID = "not stored";
    Stranger.Name = "x";
    EXPECT_TRUE(Stranger.Save(Repo));
    // The update matched no row, so Stranger was reported as saved without being stored.
    EXPECT_EQ(Value("SELECT count(*) FROM Plants"), "1");
    ASSERT_TRUE(Loaded.Delete(Repo));
    EXPECT_FALSE(Loaded.Load(Repo, P.UUID));
}

TEST_F(repo_plants, EveryOperationFailsOnAClosedDatabase)
{
    // The plant is stored before the database is closed, so the failures below cannot be explained
    // by a missing row.
    Plant P = MakePlant("p", "Haze");
    Db.Close();
    Plant Fresh;
    Fresh.Name = "new";
    EXPECT_FALSE(Repo.CreatePlant(Fresh));
    // No generated UUID is left behind in a record that was not stored.
    EXPECT_EQ(Fresh.UUID, "");
    EXPECT_FALSE(Repo.UpdatePlant(P));
    EXPECT_FALSE(Repo.DeletePlant(P.UUID));
    // The vector starts with one plant to show that a failed listing still empties it, so old rows
    // cannot be mistaken for a result.
    std::vector<Plant> All{P};
    EXPECT_FALSE(Repo.ListPlants(All));
    EXPECT_TRUE(All.empty());
    Plant Read;
    EXPECT_FALSE(Repo.GetPlant(P.UUID, Read));
    std::vector<Strain> Strains;
    EXPECT_FALSE(Repo.ListStrains(Strains));
    Strain S;
    S.Name = "x";
    EXPECT_FALSE(Repo.CreateStrain(S));
    StrainSummary Summary;
    EXPECT_FALSE(Repo.GetStrainSummary(1, Summary));
    PlantCareEntry Care;
    Care.PlantUUID = P.UUID;
    EXPECT_FALSE(Repo.CreatePlantCareEntry(Care));
    HarvestRecord Harvest;
    EXPECT_FALSE(Repo.SaveHarvestRecord(P, Harvest));
    PlantPhoto Photo;
    Photo.PlantUUID = P.UUID;
    Photo.FilePath = "/x.jpg";
    EXPECT_FALSE(Repo.CreatePlantPhoto(Photo));
    std::vector<PlantJournalEntry> Entries;
    EXPECT_FALSE(Repo.ListPlantJournalEntries(P.UUID, Entries));
}

} // namespace
