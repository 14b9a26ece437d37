// Photos, health observations and journal entries: preconditions, newest-first lists with
// undated rows last, the severity clamp, and photos found by their UUID.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "journal_fixture.h"

namespace {

// Each test gets a fresh fixture object with one stored plant, P, whose UUID ties the photos,
// observations and entries to it.
class repo_attachments : public plant_test::Journal
{
protected:
    void SetUp() override
    {
        // An override replaces the base step, so it has to be called here, and before MakePlant
        // stores a plant through the repository.
        Journal::SetUp();
        P = MakePlant("Plant");
    }
    Plant P;
};

TEST_F(repo_attachments, PhotosAreFoundByUUIDAndNeedAPath)
{
    // A photo without a path is refused before a UUID is written into the caller's record, so the
    // record can be completed and passed again.
    PlantPhoto NoPath;
    NoPath.PlantUUID = P.UUID;
    EXPECT_FALSE(Repo.CreatePlantPhoto(NoPath));
    EXPECT_EQ(NoPath.UUID, "");

    PlantPhoto Photo;
    Photo.PlantUUID = P.UUID;
    Photo.FilePath = "/photos/a.jpg";
    Photo.PhotoDate = "2024-02-01";
    ASSERT_TRUE(Repo.CreatePlantPhoto(Photo));
    EXPECT_EQ(Photo.UUID.size(), 36u);
    // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters, and holds
    // the UUID version.
    EXPECT_EQ(Photo.UUID[14], '4');
    EXPECT_GT(Photo.ID, 0);

    // Copying a stored photo takes its identity along. ID goes back to 0 and the UUID is replaced,
    // so that this is a new row.
    PlantPhoto Undated = Photo;
    Undated.ID = 0;
    Undated.UUID = "photo-2";
    Undated.PhotoDate = "";
    ASSERT_TRUE(Repo.CreatePlantPhoto(Undated));
    // The ID is cleared but the UUID is kept, so the refusal comes from the UUID already being
    // taken.
    PlantPhoto Same = Undated;
    Same.ID = 0;
    EXPECT_FALSE(Repo.CreatePlantPhoto(Same));
    PlantPhoto Newer = Undated;
    Newer.ID = 0;
    Newer.UUID = "photo-3";
    Newer.PhotoDate = "2024-03-01";
    ASSERT_TRUE(Repo.CreatePlantPhoto(Newer));

    // The undated photo was stored before photo-3 and is still listed last, so the order comes
    // from the dates and not from insertion.
    std::vector<PlantPhoto> Photos;
    ASSERT_TRUE(Repo.ListPlantPhotos(P.UUID, Photos));
    ASSERT_EQ(Photos.size(), 3u);
    EXPECT_EQ(Photos[0].UUID, "photo-3");
    EXPECT_EQ(Photos[1].UUID, Photo.UUID);
    EXPECT_EQ(Photos[2].UUID, "photo-2");

    // The row is found by UUID; the ID only has to be non-zero.
    PlantPhoto Edit = Photos[1];
    Edit.Caption = "first bud";
    Edit.ID = 0;
    EXPECT_FALSE(Repo.UpdatePlantPhoto(Edit));
    Edit.ID = 424242;
    ASSERT_TRUE(Repo.UpdatePlantPhoto(Edit));
    EXPECT_EQ(Value("SELECT Caption FROM PlantPhotos WHERE UUID = '" + Photo.UUID + "'"), "first bud");

    // An empty UUID is an error, while deleting a photo that is already gone succeeds. Callers can
    // repeat a delete but cannot learn from it whether a row existed.
    EXPECT_FALSE(Repo.DeletePlantPhoto(""));
    ASSERT_TRUE(Repo.DeletePlantPhoto("photo-2"));
    EXPECT_TRUE(Repo.DeletePlantPhoto("photo-2"));
    ASSERT_TRUE(Repo.ListPlantPhotos(P.UUID, Photos));
    EXPECT_EQ(Photos.size(), 2u);

    // Save creates the row while the ID is 0 and updates it afterwards. The second call depends on
    // the first having written the new ID and UUID back into the record.
    PlantPhoto ByMethod;
    ByMethod.PlantUUID = P.UUID;
    ByMethod.FilePath = "/photos/b.jpg";
    ASSERT_TRUE(ByMethod.Save(Repo));
    ByMethod.Caption = "via method";
    ASSERT_TRUE(ByMethod.Save(Repo));
    EXPECT_EQ(Value("SELECT Caption FROM PlantPhotos WHERE ID = " + std::to_string(ByMethod.ID)), "via method");
    ASSERT_TRUE(ByMethod.Delete(Repo));
    // Two photos were left before this block; the one added here is gone again.
    EXPECT_EQ(Value("SELECT count(*) FROM PlantPhotos"), "2");
}

TEST_F(repo_attachments, SeverityIsClampedOnCreateAndUpdate)
{
    struct Case
    {
        int Given, Stored;
    };
    // The stored range is 1 to 5, so 0 becomes 1 and 9 becomes 5. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    for (const Case C : {Case{0, 1}, Case{9, 5}, Case{3, 3}, Case{-2147483647 - 1, 1}, Case{2147483647, 5}}) {
        PlantHealthObservation O;
        O.PlantUUID = P.UUID;
        O.Issue = "yellowing";
        O.Severity = C.Given;
        ASSERT_TRUE(Repo.CreatePlantHealthObservation(O));
        // Create writes the clamped value back into the caller's record. Update, further down,
        // clamps what it stores but leaves the record at -3.
        EXPECT_EQ(O.Severity, C.Stored);
        EXPECT_EQ(Value("SELECT Severity FROM PlantHealthObservations WHERE ID = " + std::to_string(O.ID)),
                  std::to_string(C.Stored));
    }
    PlantHealthObservation O;
    O.PlantUUID = P.UUID;
    O.Issue = "mites";
    ASSERT_TRUE(Repo.CreatePlantHealthObservation(O));
    O.Severity = -3;
    ASSERT_TRUE(Repo.UpdatePlantHealthObservation(O));
    EXPECT_EQ(O.Severity, -3);
    EXPECT_EQ(Value("SELECT Severity FROM PlantHealthObservations WHERE ID = " + std::to_string(O.ID)), "1");

    // The issue text is required on both paths. For the create, the ID is reset to 0 so that an
    // unchanged 0 afterwards shows that nothing was inserted.
    PlantHealthObservation NoIssue = O;
    NoIssue.Issue.clear();
    EXPECT_FALSE(Repo.UpdatePlantHealthObservation(NoIssue));
    NoIssue.ID = 0;
    EXPECT_FALSE(Repo.CreatePlantHealthObservation(NoIssue));
    EXPECT_EQ(NoIssue.ID, 0);
    EXPECT_FALSE(Repo.DeletePlantHealthObservation(0));
    ASSERT_TRUE(Repo.DeletePlantHealthObservation(O.ID));
    std::vector<PlantHealthObservation> All;
    ASSERT_TRUE(Repo.ListPlantHealthObservations(P.UUID, All));
    // Five rows came from the loop; the sixth was deleted, and the refused calls added none.
    EXPECT_EQ(All.size(), 5u);
}

TEST_F(repo_attachments, JournalEntriesKeepTheirTypeAndComeNewestFirst)
{
    // Two entries share 2 April, and the one stored later must come first. With the undated entry
    // last, the expected order of indices is 3, 1, 0, 2.
    const struct
    {
        const char* Date;
        PlantJournalType Type;
    } Entries[] = {{"2024-04-01", PlantJournalType::Topping},
                   {"2024-04-02", PlantJournalType::Training},
                   {"", PlantJournalType::Milestone},
                   {"2024-04-02", PlantJournalType::Pruning}};
    std::vector<std::int64_t> Ids;
    for (const auto& Spec : Entries) {
        PlantJournalEntry E;
        E.PlantUUID = P.UUID;
        E.EntryDate = Spec.Date;
        E.Type = Spec.Type;
        ASSERT_TRUE(Repo.CreatePlantJournalEntry(E));
        Ids.push_back(E.ID);
    }
    // The type is stored as its name, so existing rows keep their meaning if the enumerators are
    // renumbered, but not if a name changes.
    EXPECT_EQ(Value("SELECT Type FROM PlantJournalEntries WHERE ID = " + std::to_string(Ids[0])), "Topping");
    std::vector<PlantJournalEntry> Read;
    ASSERT_TRUE(Repo.ListPlantJournalEntries(P.UUID, Read));
    ASSERT_EQ(Read.size(), 4u);
    EXPECT_EQ(Read[0].ID, Ids[3]);
    EXPECT_EQ(Read[1].ID, Ids[1]);
    EXPECT_EQ(Read[2].ID, Ids[0]);
    EXPECT_EQ(Read[2].Type, PlantJournalType::Topping);
    EXPECT_EQ(Read[3].ID, Ids[2]);

    PlantJournalEntry Edit = Read[2];
    Edit.Type = PlantJournalType::Defoliation;
    Edit.Details = "lower leaves";
    ASSERT_TRUE(Repo.UpdatePlantJournalEntry(Edit));
    Edit.ID = 0;
    EXPECT_FALSE(Repo.UpdatePlantJournalEntry(Edit));
    // Listing replaces the vector's contents instead of appending, which is why Read can be
    // reused. The edited entry stays at index 2 because its date did not change.
    ASSERT_TRUE(Repo.ListPlantJournalEntries(P.UUID, Read));
    EXPECT_EQ(Read[2].Type, PlantJournalType::Defoliation);
    EXPECT_EQ(Read[2].Details, "lower leaves");
    // A missing plant UUID and one that matches no stored plant are both refused, so no entry can
    // be created without its plant.
    PlantJournalEntry Orphan;
    EXPECT_FALSE(Repo.CreatePlantJournalEntry(Orphan));
    Orphan.PlantUUID = "nobody";
    EXPECT_FALSE(Repo.CreatePlantJournalEntry(Orphan));
    EXPECT_FALSE(Repo.DeletePlantJournalEntry(0));
    ASSERT_TRUE(Repo.DeletePlantJournalEntry(Ids[0]));
    ASSERT_TRUE(Repo.ListPlantJournalEntries(P.UUID, Read));
    EXPECT_EQ(Read.size(), 3u);
}

} // namespace
