// The timeline: events, care entries and the harvest record kept in step with their
// events, their summary texts byte for byte, and the orders of the lists.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "journal_fixture.h"

namespace {

// Gives each test a stored plant P, made through the base fixture. The tests then work through
// Repo and, where the tables themselves matter, read them with SQL through Value, so a result is
// checked apart from the repository's own reading.
class repo_timeline : public plant_test::Journal
{
protected:
    void SetUp() override
    {
        // An override replaces the base method, so the base set-up runs only because it is called
        // here, before MakePlant is used.
        Journal::SetUp();
        P = MakePlant("Plant");
    }

    // Finds an event by listing the events of P and comparing IDs, so an event of another plant is
    // not found. A miss gives a default event whose ID is 0, which the deletion checks rely on.
    PlantEvent EventById(std::int64_t ID)
    {
        std::vector<PlantEvent> Events;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a function that returns one.
        EXPECT_TRUE(Repo.ListPlantEvents(P.UUID, Events));
        for (const PlantEvent& E : Events)
            if (E.ID == ID)
                return E;
        return {};
    }

    Plant P;
};

TEST_F(repo_timeline, SummaryTexts)
{
    // Each set field adds one part, joined by " | ". EC and pH get two decimals (1.2 gives 1.20, 6
    // gives 6.00), while the millilitres are written whole.
    PlantCareEntry Care;
    Care.Product = "Bloom A";
    Care.AmountMl = 500;
    Care.EC = 1.2;
    Care.PH = 6;
    Care.RunoffMl = 50;
    Care.Notes = "slight tip burn";
    EXPECT_EQ(Repo.CareTimelineDetails(Care), "Bloom A | 500 ml | EC 1.20 | pH 6.00 | Runoff 50 ml | slight tip burn");
    // Fields left at their defaults add no part and no separator.
    PlantCareEntry Plain;
    Plain.AmountMl = 250;
    EXPECT_EQ(Repo.CareTimelineDetails(Plain), "250 ml");
    // A negative runoff is left out like an unset one, and the amount is rounded, not cut off:
    // 249.6 gives 250.
    Plain.RunoffMl = -5;
    Plain.AmountMl = 249.6;
    EXPECT_EQ(Repo.CareTimelineDetails(Plain), "250 ml");

    HarvestRecord Harvest;
    Harvest.WetWeightG = 410;
    Harvest.DryWeightG = 92.5;
    Harvest.SeedYield = 12;
    Harvest.QualityRating = 8.5;
    Harvest.CureOutcome = "Jar cured 3 weeks";
    EXPECT_EQ(Repo.HarvestTimelineDetails(Harvest), "Wet 410.0 g | Dry 92.5 g | Seeds 12 | Quality 8.5/10 | Jar cured 3 weeks");
    // Unlike the other parts, the two weights appear even when they are zero.
    EXPECT_EQ(Repo.HarvestTimelineDetails(HarvestRecord()), "Wet 0.0 g | Dry 0.0 g");

    // A locale with a decimal comma changes nothing.
    const std::string Previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null for a locale the system does not have, so the second name is tried
    // next, and the checks are skipped if neither can be set.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "C.UTF-8")) {
        EXPECT_EQ(Repo.CareTimelineDetails(Care), "Bloom A | 500 ml | EC 1.20 | pH 6.00 | Runoff 50 ml | slight tip burn");
        EXPECT_EQ(Repo.HarvestTimelineDetails(Harvest),
                  "Wet 410.0 g | Dry 92.5 g | Seeds 12 | Quality 8.5/10 | Jar cured 3 weeks");
    }
    // The locale belongs to the whole process, so it is put back for later tests. Previous is a
    // string copy because later setlocale calls may overwrite the text the first one returned.
    std::setlocale(LC_NUMERIC, Previous.c_str());
}

TEST_F(repo_timeline, EventsListNewestFirstAndStayWithTheirPlant)
{
    // Holds one date twice and one empty date, to pin down the tie and where undated events go.
    const char* Dates[] = {"2024-01-02", "2024-01-03", "", "2024-01-03", "2024-01-01"};
    std::vector<std::int64_t> Ids;
    for (const char* Date : Dates) {
        PlantEvent E;
        E.PlantUUID = P.UUID;
        E.EventDate = Date;
        E.Type = PlantEventType::Topped;
        ASSERT_TRUE(Repo.CreatePlantEvent(E));
        // Creating an event writes its new ID into E.
        Ids.push_back(E.ID);
    }
    std::vector<PlantEvent> Events;
    ASSERT_TRUE(Repo.ListPlantEvents(P.UUID, Events));
    std::vector<std::int64_t> Order;
    for (const PlantEvent& E : Events)
        Order.push_back(E.ID);
    // Of the two events on 2024-01-03 the later created one, index 3, comes before index 1. Then
    // follow 2024-01-02 and 2024-01-01, and the undated event comes last.
    EXPECT_EQ(Order, (std::vector<std::int64_t>{Ids[3], Ids[1], Ids[0], Ids[4], Ids[2]}));
    EXPECT_EQ(Events[0].Type, PlantEventType::Topped);

    PlantEvent Moved = Events[0];
    const Plant Other = MakePlant("Other");
    // The update names a plant that does not own the event. The call still returns true, but the
    // details must not show up in the list of P.
    Moved.PlantUUID = Other.UUID;
    Moved.Details = "moved?";
    EXPECT_TRUE(Repo.UpdatePlantEvent(Moved));
    EXPECT_EQ(EventById(Moved.ID).Details, "");

    // An event needs a plant that exists: both an empty and an unknown UUID are refused, and the
    // failed attempts leave the ID at 0.
    PlantEvent NoPlant;
    EXPECT_FALSE(Repo.CreatePlantEvent(NoPlant));
    NoPlant.PlantUUID = "nobody";
    EXPECT_FALSE(Repo.CreatePlantEvent(NoPlant));
    EXPECT_EQ(NoPlant.ID, 0);
    // ID 0 stands for a record not yet stored, so deleting or updating by it fails.
    EXPECT_FALSE(Repo.DeletePlantEvent(0));
    PlantEvent ZeroId;
    ZeroId.PlantUUID = P.UUID;
    EXPECT_FALSE(Repo.UpdatePlantEvent(ZeroId));
}

TEST_F(repo_timeline, CareEntriesCarryTheirEvent)
{
    PlantCareEntry Care;
    Care.PlantUUID = P.UUID;
    Care.CareDate = "2024-05-01";
    Care.Action = PlantCareAction::Feed;
    Care.Product = "Grow";
    Care.AmountMl = 300;
    ASSERT_TRUE(Repo.CreatePlantCareEntry(Care));
    EXPECT_GT(Care.ID, 0);
    // Creating the entry also made an event and wrote its ID into Care. The event's type comes
    // from the action, its date from the care date and its details from the summary text.
    PlantEvent Event = EventById(Care.TimelineEventID);
    EXPECT_EQ(Event.Type, PlantEventType::Feed);
    EXPECT_EQ(Event.EventDate, "2024-05-01");
    EXPECT_EQ(Event.Details, "Grow | 300 ml");

    Care.Action = PlantCareAction::Water;
    Care.AmountMl = 450;
    ASSERT_TRUE(Repo.UpdatePlantCareEntry(Care));
    // The linked event follows the update, in its type as well as its text. The product was not
    // touched, so it stays in the details.
    Event = EventById(Care.TimelineEventID);
    EXPECT_EQ(Event.Type, PlantEventType::Water);
    EXPECT_EQ(Event.Details, "Grow | 450 ml");

    // The event deleted directly: the entry reads back unlinked and the next update relinks.
    ASSERT_TRUE(Repo.DeletePlantEvent(Care.TimelineEventID));
    // Care in memory still holds the ID of the deleted event; only a fresh read shows the link as
    // 0.
    std::vector<PlantCareEntry> Entries;
    ASSERT_TRUE(Repo.ListPlantCareEntries(P.UUID, Entries));
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].TimelineEventID, 0);
    EXPECT_EQ(Entries[0].Action, PlantCareAction::Water);
    EXPECT_EQ(Entries[0].AmountMl, 450);
    // Updating with the stale link would point at a missing event: it fails, nothing changes.
    PlantCareEntry Stale = Care;
    // An amount that differs from the stored 450 would show up in the table if the failed update
    // had written anything.
    Stale.AmountMl = 1;
    EXPECT_FALSE(Repo.UpdatePlantCareEntry(Stale));
    // quote() turns a NULL link into the text NULL; joined directly, a NULL would make the whole
    // result NULL.
    EXPECT_EQ(Value("SELECT AmountMl || '/' || quote(TimelineEventID) FROM PlantCareEntries"), "450.0/NULL");
    PlantCareEntry Fresh = Entries[0];
    // With the link at 0, the update creates a new event and writes its ID into Fresh.
    ASSERT_TRUE(Repo.UpdatePlantCareEntry(Fresh));
    EXPECT_NE(Fresh.TimelineEventID, 0);
    EXPECT_EQ(EventById(Fresh.TimelineEventID).Type, PlantEventType::Water);

    // Deleting the entry deletes its event; one whose event is gone deletes only itself.
    ASSERT_TRUE(Repo.DeletePlantCareEntry(Fresh.ID));
    EXPECT_EQ(Value("SELECT count(*) FROM PlantEvents"), "0");
    PlantCareEntry Second;
    Second.PlantUUID = P.UUID;
    ASSERT_TRUE(Repo.CreatePlantCareEntry(Second));
    // An event that belongs to no care entry. It must survive when an entry whose own event is
    // already gone is deleted.
    const PlantEvent Standalone = [&] {
        PlantEvent E;
        E.PlantUUID = P.UUID;
        EXPECT_TRUE(Repo.CreatePlantEvent(E));
        return E;
    }();
    ASSERT_TRUE(Repo.DeletePlantEvent(Second.TimelineEventID));
    ASSERT_TRUE(Repo.DeletePlantCareEntry(Second.ID));
    // The joined list equals this single ID only if no other event is left.
    EXPECT_EQ(Value("SELECT group_concat(ID) FROM PlantEvents"), std::to_string(Standalone.ID));
    EXPECT_FALSE(Repo.DeletePlantCareEntry(Second.ID));
    EXPECT_FALSE(Repo.DeletePlantCareEntry(0));

    // A refused entry must not leave an event behind: the count of 1 below is still the standalone
    // event.
    PlantCareEntry Unowned;
    EXPECT_FALSE(Repo.CreatePlantCareEntry(Unowned));
    Unowned.PlantUUID = "nobody";
    EXPECT_FALSE(Repo.CreatePlantCareEntry(Unowned));
    EXPECT_EQ(Value("SELECT count(*) FROM PlantCareEntries"), "0");
    EXPECT_EQ(Value("SELECT count(*) FROM PlantEvents"), "1");
}

TEST_F(repo_timeline, HarvestIsSavedWithItsEventAndMarksThePlant)
{
    HarvestRecord Record;
    Record.WetWeightG = 400;
    // The record has neither plant nor date. Saving fills in both, using today's date, and also
    // sets the stage and harvest date on P itself.
    ASSERT_TRUE(Repo.SaveHarvestRecord(P, Record));
    const std::string Today = PlantEventCurrentDate();
    EXPECT_EQ(Record.HarvestDate, Today);
    EXPECT_EQ(Record.PlantUUID, P.UUID);
    EXPECT_EQ(P.Stage, PlantStage::Harvested);
    EXPECT_EQ(P.HarvestDate, Today);
    // P was changed in memory, so the stored plant is read separately to show that the change was
    // written too.
    Plant Stored;
    ASSERT_TRUE(Repo.GetPlant(P.UUID, Stored));
    EXPECT_EQ(Stored.Stage, PlantStage::Harvested);
    EXPECT_EQ(Stored.HarvestDate, Today);
    PlantEvent Event = EventById(Record.TimelineEventID);
    EXPECT_EQ(Event.Type, PlantEventType::Harvest);
    EXPECT_EQ(Event.Details, "Wet 400.0 g | Dry 0.0 g");

    HarvestRecord Again;
    ASSERT_TRUE(Repo.GetHarvestRecord(P.UUID, Again));
    EXPECT_EQ(Again.ID, Record.ID);
    // Again carries the ID of the stored record, so saving updates that record and its event in
    // place. The wet weight of 400 comes from the read, which is why it remains in the details.
    Again.DryWeightG = 90;
    Again.HarvestDate = "2024-09-01";
    ASSERT_TRUE(Repo.SaveHarvestRecord(P, Again));
    EXPECT_EQ(Again.TimelineEventID, Record.TimelineEventID);
    EXPECT_EQ(Value("SELECT count(*) FROM PlantEvents"), "1");
    EXPECT_EQ(EventById(Record.TimelineEventID).Details, "Wet 400.0 g | Dry 90.0 g");
    EXPECT_EQ(P.HarvestDate, "2024-09-01");

    // A second record for the same plant fails and changes nothing.
    const std::string Before = plant_test::Sqlite(Path, ".dump");
    // Its ID is 0, so this is a new record and not an update of the existing one.
    HarvestRecord Second;
    Second.HarvestDate = "2025-01-01";
    Plant Copy = P;
    EXPECT_FALSE(Repo.SaveHarvestRecord(Copy, Second));
    // Comparing full text dumps covers every table, not just the harvest record. The plant object
    // passed in must keep its old date as well.
    EXPECT_EQ(plant_test::Sqlite(Path, ".dump"), Before);
    EXPECT_EQ(Copy.HarvestDate, "2024-09-01");

    ASSERT_TRUE(Repo.DeleteHarvestRecord(P.UUID));
    EXPECT_EQ(Value("SELECT count(*) FROM HarvestRecords"), "0");
    EXPECT_EQ(Value("SELECT count(*) FROM PlantEvents"), "0");
    // Deleting the record takes its event along but does not undo the harvest on the plant: stage
    // and date stay.
    ASSERT_TRUE(Repo.GetPlant(P.UUID, Stored));
    EXPECT_EQ(Stored.Stage, PlantStage::Harvested);
    EXPECT_EQ(Stored.HarvestDate, "2024-09-01");
    EXPECT_FALSE(Repo.DeleteHarvestRecord(P.UUID));
    HarvestRecord None;
    // Filled beforehand to show that a failed read resets the output instead of leaving old values
    // in it.
    None.Notes = "reset me";
    EXPECT_FALSE(Repo.GetHarvestRecord(P.UUID, None));
    EXPECT_EQ(None.Notes, "");

    Plant Nameless;
    EXPECT_FALSE(Repo.SaveHarvestRecord(Nameless, None));
}

TEST_F(repo_timeline, AHarvestWhoseEventWasDeletedGetsANewOne)
{
    HarvestRecord Record;
    Record.HarvestDate = "2024-08-01";
    ASSERT_TRUE(Repo.SaveHarvestRecord(P, Record));
    ASSERT_TRUE(Repo.DeletePlantEvent(Record.TimelineEventID));
    HarvestRecord Read;
    ASSERT_TRUE(Repo.GetHarvestRecord(P.UUID, Read));
    EXPECT_EQ(Read.TimelineEventID, 0);
    // The link was read back as 0, so saving makes a new event, dated by the record's own
    // 2024-08-01 and not by the current day.
    ASSERT_TRUE(Repo.SaveHarvestRecord(P, Read));
    EXPECT_NE(Read.TimelineEventID, 0);
    EXPECT_EQ(EventById(Read.TimelineEventID).EventDate, "2024-08-01");
}

TEST_F(repo_timeline, RecordMethodsOfEventsAndCareEntries)
{
    PlantEvent Event;
    Event.PlantUUID = P.UUID;
    Event.Details = "first";
    // Save creates while the ID is 0 and updates once it is set, so the second call changes the
    // same event.
    ASSERT_TRUE(Event.Save(Repo));
    EXPECT_GT(Event.ID, 0);
    Event.Details = "second";
    ASSERT_TRUE(Event.Save(Repo));
    EXPECT_EQ(EventById(Event.ID).Details, "second");
    ASSERT_TRUE(Event.Delete(Repo));
    EXPECT_EQ(EventById(Event.ID).ID, 0);

    PlantCareEntry Care;
    Care.PlantUUID = P.UUID;
    ASSERT_TRUE(Care.Save(Repo));
    // Kept to show that saving the entry again reuses its event instead of adding another.
    const std::int64_t FirstEvent = Care.TimelineEventID;
    Care.AmountMl = 10;
    ASSERT_TRUE(Care.Save(Repo));
    EXPECT_EQ(Care.TimelineEventID, FirstEvent);
    EXPECT_EQ(EventById(FirstEvent).Details, "10 ml");
    ASSERT_TRUE(Care.Delete(Repo));
    EXPECT_EQ(Value("SELECT count(*) FROM PlantCareEntries"), "0");
}

} // namespace
