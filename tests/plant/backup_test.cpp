// JSON backups: the exported file byte for byte, every error text, the merge rules of an
// import (strains by name, plants by UUID, genealogy after all plants, records not added
// twice), and the file replaced atomically.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "journal_fixture.h"
#include "plant/plant_backup.h"
#include "services/app_paths.h"

namespace {

using tarvik_test::ReadFile;
using tarvik_test::WriteFile;

// The expected export of FillSmallJournal. A change to the data there or to the exported layout
// has to be made in this file as well.
const std::string kGolden = tarvik_test::SourcePath("tests/plant/fixtures/backup.golden.json");

// Adds importing, counting and sample data to the Journal fixture. The inherited Path is the
// journal's database file; a test that declares its own Path hides it and has to write this->Path
// to reach the database.
class backup : public plant_test::Journal
{
protected:
    // Imports Text (written to a file); the error text, "" on success.
    std::string Import(const std::string& Text)
    {
        const std::string File = Dir / "import.json";
        WriteFile(File, Text);
        std::string Error;
        const bool Ok = PlantBackup::Import(Repo, File, &Error);
        // Checked on each import made through this helper: success leaves the error empty and
        // failure fills it.
        EXPECT_EQ(Ok, Error.empty()) << Error;
        return Ok ? std::string() : Error;
    }
    // The number comes back as text, so callers compare with "2", not 2. Table is pasted into the
    // SQL as it stands and has to be a table name.
    std::string Count(const char* Table) { return Value(std::string("SELECT count(*) FROM ") + Table); }

    // A small journal with fixed identities and dates: one plant with a watering, an event
    // and a photo, its clone with a harvest.
    void FillSmallJournal()
    {
        // A failing ASSERT in this function ends the function but not the test that called it,
        // which then runs on with a partly filled journal.
        Strain Haze;
        Haze.Name = "Haze";
        Haze.Breeder = "Old Seeds";
        Haze.FloweringWeeks = 10;
        Haze.Notes = "tall, ünicode";
        ASSERT_TRUE(Repo.CreateStrain(Haze));
        Plant Mother;
        Mother.UUID = "plant-a";
        Mother.Name = "Mother";
        Mother.Strain = "Haze";
        Mother.Stage = PlantStage::Flower;
        Mother.Sex = PlantSex::Female;
        Mother.SeedDate = "2024-01-01";
        Mother.FlipHeightCm = 40.5;
        // The line break here and the non-ASCII letter in the strain's notes make the golden file
        // pin down how both are written.
        Mother.Notes = "line one\nline two";
        ASSERT_TRUE(Repo.CreatePlant(Mother));
        PlantEvent Topped;
        Topped.PlantUUID = "plant-a";
        Topped.EventDate = "2024-02-01";
        Topped.Type = PlantEventType::Topped;
        ASSERT_TRUE(Repo.CreatePlantEvent(Topped));
        // Storing a watering also makes the repository add a Water event with the details "250 ml
        // | pH 6.20". The export has to leave that event out.
        PlantCareEntry Water;
        Water.PlantUUID = "plant-a";
        Water.CareDate = "2024-02-02";
        Water.AmountMl = 250;
        Water.PH = 6.2;
        ASSERT_TRUE(Repo.CreatePlantCareEntry(Water));
        PlantPhoto Photo;
        Photo.UUID = "photo-1";
        Photo.PlantUUID = "plant-a";
        Photo.PhotoDate = "2024-02-03";
        Photo.FilePath = "/photos/a.jpg";
        ASSERT_TRUE(Repo.CreatePlantPhoto(Photo));
        Plant Clone;
        Clone.UUID = "plant-b";
        Clone.Name = "Clone";
        Clone.Strain = "Haze";
        // The link goes by UUID, not by name, and the mother is already stored at this point.
        Clone.MotherPlantUUID = "plant-a";
        Clone.CloneDate = "2024-02-10";
        ASSERT_TRUE(Repo.CreatePlant(Clone));
        HarvestRecord Harvest;
        Harvest.HarvestDate = "2024-05-01";
        Harvest.WetWeightG = 410;
        Harvest.DryWeightG = 92.5;
        Harvest.SeedYield = 12;
        Harvest.QualityRating = 8.5;
        // The record itself is given no plant UUID; the plant comes from the first argument.
        // Saving also adds a Harvest event for that plant.
        ASSERT_TRUE(Repo.SaveHarvestRecord(Clone, Harvest));
    }
};

TEST_F(backup, ExportMatchesTheGoldenFileAndLeavesMirrorEventsOut)
{
    FillSmallJournal();
    // Neither directory exists yet, so the export has to create both.
    const std::string Path = Dir / "out/nested/backup.json";
    // The marker shows that a successful export does not write to the error text.
    std::string Error = "untouched";
    ASSERT_TRUE(PlantBackup::Export(Repo, Path, &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(ReadFile(Path), ReadFile(kGolden));
    // An import makes these events again from the care entry and the harvest, so exporting them as
    // well would record the same thing twice.
    EXPECT_EQ(ReadFile(Path).find("\"type\": \"Water\""), std::string::npos);
    EXPECT_EQ(ReadFile(Path).find("\"type\": \"Harvest\""), std::string::npos);
}

TEST_F(backup, ExportThenImportIntoAnEmptyJournalRecreatesEverything)
{
    FillSmallJournal();
    const std::string Path = Dir / "backup.json";
    ASSERT_TRUE(PlantBackup::Export(Repo, Path, nullptr));

    PlantDatabase Other;
    ASSERT_TRUE(Other.Open(Dir / "other.db", nullptr));
    PlantRepository OtherRepo(Other);
    std::string Error;
    ASSERT_TRUE(PlantBackup::Import(OtherRepo, Path, &Error)) << Error;
    const std::string Second = Dir / "second.json";
    ASSERT_TRUE(PlantBackup::Export(OtherRepo, Second, nullptr));
    // Equal bytes show that the exported fields and the order of the records survive the round
    // trip.
    EXPECT_EQ(ReadFile(Second), ReadFile(Path));
    // The watering's mirror event and the harvest's event came back through the repository.
    std::vector<PlantEvent> Events;
    ASSERT_TRUE(OtherRepo.ListPlantEvents("plant-a", Events));
    // The newest comes first: the watering of 2 February, then the topping of 1 February.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Type, PlantEventType::Water);
    EXPECT_EQ(Events[0].Details, "250 ml | pH 6.20");
    ASSERT_TRUE(OtherRepo.ListPlantEvents("plant-b", Events));
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Type, PlantEventType::Harvest);

    // Importing the same file again adds nothing.
    const std::string Before = plant_test::Sqlite(Dir / "other.db", ".dump");
    ASSERT_TRUE(PlantBackup::Import(OtherRepo, Path, &Error)) << Error;
    // The dump is the whole database as text, so a changed row would show here as well as an added
    // one.
    EXPECT_EQ(plant_test::Sqlite(Dir / "other.db", ".dump"), Before);
}

TEST_F(backup, FormatChecksAndParserErrors)
{
    struct Case
    {
        const char* Name;
        std::string Text;
        std::string Error; // "" for success
    };
    // The object is left open, so that a case can append the members it needs and close it.
    const std::string Head = R"({"format":"tarvik-plant-manager",)";
    // Wrong types end in the JSON library's own message, passed on word for word, so these texts
    // depend on the library. A wrong format or version number and a plants member that is missing
    // or no array give the import's own text. Version 1.5 is accepted, while "1" as text is not.
    const Case Cases[] = {
        {"empty file", "", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"not JSON", "plants!", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 'p'"},
        {"trailing text ignored", Head + R"("version":1,"plants":[]} and more)", ""},
        {"format with a space", R"({"format":"tarvik-plant-manager ","version":1,"plants":[]})", "Unsupported plant backup format."},
        {"version 2", Head + R"("version":2,"plants":[]})", "Unsupported plant backup format."},
        {"version 1.5", Head + R"("version":1.5,"plants":[]})", ""},
        {"version as text", Head + R"("version":"1","plants":[]})", "[json.exception.type_error.302] type must be number, but is string"},
        {"plants as object", Head + R"("version":1,"plants":{}})", "Unsupported plant backup format."},
        {"plants missing", Head + R"("version":1})", "Unsupported plant backup format."},
        {"document is an array", "[1,2]", "[json.exception.type_error.304] cannot use at() with array"},
        {"null value", Head + R"("version":1,"plants":[{"uuid":"u","name":"n","notes":null}]})", "[json.exception.type_error.302] type must be string, but is null"},
        {"boolean height", Head + R"("version":1,"plants":[{"uuid":"u","name":"n","flip_height_cm":true}]})", "[json.exception.type_error.302] type must be number, but is boolean"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Import(C.Text), C.Error);
    }
    std::string Error;
    EXPECT_FALSE(PlantBackup::Import(Repo, Dir / "missing.json", &Error));
    EXPECT_EQ(Error, "Could not open import file.");
    // A null error pointer is allowed on failure too.
    EXPECT_FALSE(PlantBackup::Import(Repo, Dir / "missing.json", nullptr));
}

TEST_F(backup, StrainsMergeByName)
{
    // The second Haze updates the strain made by the first. The element without a name and the one
    // that is no object are skipped without an error, so two strains are left of five elements.
    EXPECT_EQ(Import(R"({"format":"tarvik-plant-manager","version":1,"plants":[],"strains":[
        {"name":"Haze","breeder":"first","flowering_weeks":9},
        {"breeder":"nameless"},
        {"name":"Haze","breeder":"second","flowering_weeks":10.9,"notes":"n"},
        "not an object",
        {"name":"Skunk","flowering_weeks":true}]})"),
              "");
    std::vector<Strain> Strains;
    ASSERT_TRUE(Repo.ListStrains(Strains));
    ASSERT_EQ(Strains.size(), 2u);
    EXPECT_EQ(Strains[0].Name, "Haze");
    EXPECT_EQ(Strains[0].Breeder, "second");
    // 10.9 loses its fraction and is not rounded up to 11.
    EXPECT_EQ(Strains[0].FloweringWeeks, 10);
    EXPECT_EQ(Strains[0].Notes, "n");
    // true is read as 1 for this whole number, whereas the height in the format checks refuses a
    // boolean.
    EXPECT_EQ(Strains[1].FloweringWeeks, 1);
}

TEST_F(backup, PlantsGenealogyAndRecords)
{
    MakePlant("Existing");
    const std::string Existing = Value("SELECT UUID FROM Plants");
    // The clone comes before the mother it names, its care entries are an object instead of an
    // array, one event is a bare number, and the plant already stored has no name. The import has
    // to accept all of these.
    const std::string Doc = R"({"format":"tarvik-plant-manager","version":1,"plants":[
        {"uuid":"clone","name":"Clone","mother_uuid":"mother","stage":"Nonsense","events":[7, {"type":"Topped","date":"2024-03-01"}],
         "care_entries":{"first":{"date":"2024-03-02","action":"Feed","amount_ml":100}}},
        {"uuid":"mother","name":"Mother","photos":[{"uuid":"ph","file_path":"/p.jpg"}]},
        {"uuid":")" + Existing + R"(","events":[{"details":"from a nameless element"}],
         "harvest":{"date":"2024-06-01","dry_weight_g":50,"seed_yield":3}}]})";
    EXPECT_EQ(Import(Doc), "");
    Plant Clone;
    ASSERT_TRUE(Repo.GetPlant("clone", Clone));
    EXPECT_EQ(Clone.MotherPlantUUID, "mother");
    // A stage text that is not known falls back to Veg.
    EXPECT_EQ(Clone.Stage, PlantStage::Veg);
    std::vector<PlantEvent> Events;
    ASSERT_TRUE(Repo.ListPlantEvents("clone", Events));
    ASSERT_EQ(Events.size(), 3u); // the bare number as a Note, the topping, the feed's mirror
    // The newest comes first, so the Note without a date stands after the feed of 2 March and the
    // topping of 1 March.
    EXPECT_EQ(Events[2].Type, PlantEventType::Note);
    EXPECT_EQ(Events[2].EventDate, "");
    Plant Stored;
    ASSERT_TRUE(Repo.GetPlant(Existing, Stored));
    // The document gives no name for this plant, so the stored one stays. The harvest moves the
    // stage to Harvested.
    EXPECT_EQ(Stored.Name, "Existing");
    EXPECT_EQ(Stored.Stage, PlantStage::Harvested);
    HarvestRecord Harvest;
    ASSERT_TRUE(Repo.GetHarvestRecord(Existing, Harvest));
    EXPECT_EQ(Harvest.SeedYield, 3);
    ASSERT_TRUE(Repo.ListPlantEvents(Existing, Events));
    // One event comes from the document and the other was added by saving the harvest.
    EXPECT_EQ(Events.size(), 2u);

    // Again: nothing new; the harvest replaced in place.
    const std::string Before = plant_test::Sqlite(Path, ".dump");
    EXPECT_EQ(Import(Doc), "");
    EXPECT_EQ(plant_test::Sqlite(Path, ".dump"), Before);
}

TEST_F(backup, GenealogyFailsOnlyAfterEveryPlantIsStored)
{
    // "nobody" is neither in the file nor in the journal. The error arises when the links are
    // restored, by which time both plants are stored, as the count of 2 shows.
    EXPECT_EQ(Import(R"({"format":"tarvik-plant-manager","version":1,"plants":[
        {"uuid":"a","name":"A","mother_uuid":"nobody"},
        {"uuid":"b","name":"B"}]})"),
              "Could not restore plant genealogy.");
    EXPECT_EQ(Count("Plants"), "2");
    // A plant cannot be its own mother. The import after this one closes a longer loop, with a
    // under b and b under a, and fails in the same way.
    EXPECT_EQ(Import(R"({"format":"tarvik-plant-manager","version":1,"plants":[{"uuid":"c","name":"C","mother_uuid":"c"}]})"),
              "Could not restore plant genealogy.");
    EXPECT_EQ(Import(R"({"format":"tarvik-plant-manager","version":1,"plants":[
        {"uuid":"a","name":"A","mother_uuid":"b"},{"uuid":"b","name":"B","mother_uuid":"a"}]})"),
              "Could not restore plant genealogy.");
}

TEST_F(backup, CareDuplicatesWithinATenThousandth)
{
    Plant P = MakePlant("p");
    PlantCareEntry Care;
    Care.PlantUUID = P.UUID;
    Care.CareDate = "2024-01-01";
    Care.AmountMl = 100;
    ASSERT_TRUE(Repo.CreatePlantCareEntry(Care));
    // The amount is passed as text, so its digits reach the document exactly as written.
    auto Doc = [&](const char* Amount) {
        return R"({"format":"tarvik-plant-manager","version":1,"plants":[{"uuid":")" + P.UUID +
               R"(","care_entries":[{"date":"2024-01-01","amount_ml":)" + Amount + "}]}]}";
    };
    // 100.00005 is 0.00005 away from the stored 100 and counts as the same entry. 100.001 is 0.001
    // away, ten times the tolerance, and is added.
    EXPECT_EQ(Import(Doc("100.00005")), "");
    EXPECT_EQ(Count("PlantCareEntries"), "1");
    EXPECT_EQ(Import(Doc("100.001")), "");
    EXPECT_EQ(Count("PlantCareEntries"), "2");
}

TEST_F(backup, EachFailingStepNamesItself)
{
    Plant P = MakePlant("p");
    // Holds one record of each kind, so that each step of the import has something to fail on.
    // Plant p is already in the journal, which is why the plant step is refused on UPDATE and not
    // on INSERT.
    const std::string Doc = R"({"format":"tarvik-plant-manager","version":1,"strains":[{"name":"S"}],"plants":[
        {"uuid":")" + P.UUID + R"(","name":"p","events":[{"details":"e"}],"care_entries":[{"notes":"c"}],
         "photos":[{"uuid":"ph","file_path":"/x.jpg"}],"harvest":{"date":"2024-01-01"}}]})";
    struct Case
    {
        const char* Trigger;
        const char* Error;
    };
    // The order matters: the first case keeps S out of the journal and the later ones store it, so
    // an insert of S can be refused only at the start. The event trigger names 'e' to leave alone
    // the events that care entries and harvests add.
    const Case Cases[] = {
        {"BEFORE INSERT ON Strains", "Could not import strain: S"},
        {"BEFORE UPDATE ON Plants", "Could not import plant: p"},
        {"BEFORE INSERT ON PlantEvents WHEN NEW.Details = 'e'", "Could not import plant event."},
        {"BEFORE INSERT ON PlantCareEntries", "Could not import care entry."},
        {"BEFORE INSERT ON PlantPhotos", "Could not import photo attachment."},
        {"BEFORE INSERT ON HarvestRecords", "Could not import harvest record."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Error);
        // The trigger has the same name in each round, so it must be dropped before the next case
        // creates its own.
        Exec(std::string("CREATE TRIGGER Refuse ") + C.Trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        EXPECT_EQ(Import(Doc), C.Error);
        Exec("DROP TRIGGER Refuse;");
    }
    // S is in the journal by now, so the import takes the update path, which has its own error
    // text.
    Exec("CREATE TRIGGER Refuse BEFORE UPDATE ON Strains BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(Import(Doc), "Could not update strain: S");
    Exec("DROP TRIGGER Refuse;");
    // A photo without a file path fails with the same text as one refused by the database.
    EXPECT_EQ(Import(R"({"format":"tarvik-plant-manager","version":1,"plants":[{"uuid":")" + P.UUID +
                     R"(","photos":[{"uuid":"nopath"}]}]})"),
              "Could not import photo attachment.");

    // With the database closed the first read already fails, so the errors name reading and not
    // one of the later steps.
    Db.Close();
    EXPECT_EQ(Import(Doc), "Could not read strain data.");
    std::string Error;
    EXPECT_FALSE(PlantBackup::Export(Repo, Dir / "closed.json", &Error));
    EXPECT_EQ(Error, "Could not read plant data.");
}

TEST_F(backup, ZeroBytesInUUIDsAndInvalidUTF8InPaths)
{
    const std::string Doc = R"({"format":"tarvik-plant-manager","version":1,"plants":[{"uuid":"abc\u0000x","name":"n",
        "events":[{"details":"d"}]}]})";
    EXPECT_EQ(Import(Doc), "");
    Plant P;
    // The length is given because the constructor would otherwise stop at the zero byte. The five
    // bytes are a, b, c, zero and x.
    ASSERT_TRUE(Repo.GetPlant(std::string("abc\0x", 5), P));
    // This lookup would succeed if the UUID were cut off at its zero byte on the way into the
    // database.
    EXPECT_FALSE(Repo.GetPlant("abc", P));
    EXPECT_EQ(Import(Doc), "");
    EXPECT_EQ(Count("Plants"), "1");
    // The second import recognised both the plant and its event, so neither was stored twice.
    EXPECT_EQ(Count("PlantEvents"), "1");

    PlantPhoto Photo;
    Photo.PlantUUID = P.UUID;
    // The byte FF cannot occur in UTF-8. The export writes the replacement character U+FFFD, the
    // bytes EF BF BD, in its place instead of failing.
    Photo.FilePath = "/photos/\xFF.jpg";
    ASSERT_TRUE(Repo.CreatePlantPhoto(Photo));
    std::string Error;
    ASSERT_TRUE(PlantBackup::Export(Repo, Dir / "utf8.json", &Error)) << Error;
    EXPECT_NE(ReadFile(Dir / "utf8.json").find("/photos/\xEF\xBF\xBD.jpg"), std::string::npos);
}

TEST_F(backup, ExportReplacesTheFileAtomicallyAndReportsWhereItFailed)
{
    FillSmallJournal();
    const std::string Path = Dir / "backup.json";
    WriteFile(Path, "the previous backup\n");
    // A child whose file size limit is below the document's: the write fails.
    const pid_t Child = ::fork();
    // The limit is set in a child process so that the test itself keeps its own. SIGXFSZ would by
    // default kill the process at the limit; once it is ignored, the write returns an error that
    // the export can report.
    if (Child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 256 bytes, less than the exported journal needs.
        const rlimit Limit = {256, 256};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        std::string Error;
        PlantDatabase Db2;
        // The child opens its own connection because an SQLite connection must not be carried
        // across a fork. Exit code 3 tells a failed open from a wrong result, and _exit leaves
        // without running the parent's cleanup a second time.
        if (!Db2.Open(this->Path, nullptr))
            ::_exit(3);
        PlantRepository Repo2(Db2);
        const bool Ok = PlantBackup::Export(Repo2, Path, &Error);
        ::_exit(!Ok && Error == "Could not write backup file." ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    // The failed export left the old file whole, and the journal can still be opened.
    EXPECT_EQ(ReadFile(Path), "the previous backup\n");
    EXPECT_EQ(plant_test::Sqlite(this->Path, "SELECT 1;"), "1\n");
    // Counts the names that begin with "backup.json". One means that no partly written file with
    // such a name was left beside the old backup.
    size_t Files = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
        Files += Entry.path().filename().string().rfind("backup.json", 0) == 0;
    EXPECT_EQ(Files, 1u);

    // A regular file where a directory is needed stops the export whatever rights the user has.
    WriteFile(Dir / "plain", "x");
    std::string Error;
    EXPECT_FALSE(PlantBackup::Export(Repo, Dir / "plain/sub/backup.json", &Error));
    EXPECT_EQ(Error, "Could not open backup file for writing.");
}

// Three plants with two events each; the import stops at plant b's second event, by a
// refusing trigger or by a value of the wrong type.
TEST_F(backup, AFailureMidImportKeepsExactlyTheRecordsBeforeIt)
{
    // Fault is raw JSON for the second details of plant b: "\"b2\"" gives a text and 5 gives a
    // number. Plants a and c get the texts a2 and c2.
    auto Doc = [](const std::string& Fault) {
        std::string Plants;
        for (const char* Id : {"a", "b", "c"}) {
            const std::string Second = std::string(Id) == "b" ? Fault : std::string("\"") + Id + "2\"";
            Plants += std::string(Plants.empty() ? "" : ",") + R"({"uuid":")" + Id + R"(","name":")" + Id +
                      R"(","events":[{"date":"2024-01-01","details":")" + Id + R"(1"},{"date":"2024-01-02","details":)" +
                      Second + "}]}";
        }
        return R"({"format":"tarvik-plant-manager","version":1,"strains":[{"name":"S"}],"plants":[)" + Plants + "]}";
    };
    struct Case
    {
        const char* Name;
        std::string Text;
        const char* Trigger;
        std::string Error;
    };
    const Case Cases[] = {
        {"refused by the database", Doc("\"b2\""),
         "CREATE TRIGGER Refuse BEFORE INSERT ON PlantEvents WHEN NEW.Details = 'b2' BEGIN SELECT RAISE(ABORT, "
         "'refused'); END;",
         "Could not import plant event."},
        {"a value of the wrong type", Doc("5"), nullptr, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Both cases run on the same journal, so it is emptied first, the events before the plants
        // they refer to.
        Exec("DELETE FROM PlantEvents; DELETE FROM Plants; DELETE FROM Strains;");
        if (C.Trigger)
            Exec(C.Trigger);
        // The plants a, b and c go in first, then the events a1, a2 and b1. The second event of b
        // stops the import, so c has its plant but no events.
        const std::string Error = Import(C.Text);
        if (C.Trigger) {
            EXPECT_EQ(Error, C.Error);
            Exec("DROP TRIGGER Refuse;");
        } else {
            // Here the JSON library words the error, so a piece of it is matched and C.Error is
            // not used.
            EXPECT_NE(Error.find("type must be string"), std::string::npos) << Error;
        }
        // Committed, not just visible on the importing connection: the sqlite3 command is
        // another connection. Every plant is stored before any record.
        EXPECT_EQ(plant_test::Sqlite(Path, "SELECT group_concat(Name) FROM (SELECT Name FROM Strains);"
                                           "SELECT group_concat(UUID) FROM (SELECT UUID FROM Plants ORDER BY UUID);"
                                           "SELECT group_concat(Details) FROM (SELECT Details FROM PlantEvents "
                                           "ORDER BY Details);"),
                  "S\na,b,c\na1,a2,b1\n");
        // SQLite returns zero here while a transaction is open. One left behind would hold back
        // the writes that follow.
        EXPECT_TRUE(sqlite3_get_autocommit(Db.NativeHandle())) << "a transaction was left open";
    }
    // Importing again once the fault is gone completes the rest.
    EXPECT_EQ(Import(Doc("\"b2\"")), "");
    // Three plants with two events each; the three stored before the failure are not added again.
    EXPECT_EQ(Count("PlantEvents"), "6");
}

// Another connection reading while an import writes (from inside the import's own writes)
// sees the journal as it was before, never part of a record or of the file.
TEST_F(backup, AnotherConnectionSeesTheImportWholeOrNotAtAll)
{
    Plant P = MakePlant("p");
    std::string Records;
    // The dates run from 10 to 29 February, which exists in 2024, and the amounts from 100 to 119,
    // so no entry counts as a duplicate of another.
    for (int I = 0; I < 20; ++I)
        Records += std::string(I ? "," : "") + R"({"date":"2024-02-)" + std::to_string(10 + I) +
                   R"(","action":"Feed","amount_ml":)" + std::to_string(100 + I) + "}";
    const std::string Doc = R"({"format":"tarvik-plant-manager","version":1,"plants":[{"uuid":")" + P.UUID +
                            R"(","name":"p","care_entries":[)" + Records + R"(],"harvest":{"date":"2024-03-01"}}]})";

    // A connection sees its own uncommitted rows, so the observation needs a second one.
    sqlite3* Reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path.c_str(), &Reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(Reader, 5000);
    // Reaches the callback through SQLite's user data pointer. W lives on the test's stack and has
    // to outlive the import that calls it.
    struct Watch
    {
        sqlite3* Reader;
        std::vector<std::string> Seen;
    } W{Reader, {}};
    auto Observe = [](sqlite3_context* Context, int, sqlite3_value**) {
        auto* Self = static_cast<Watch*>(sqlite3_user_data(Context));
        sqlite3_stmt* Query = nullptr;
        // Stays in place when the query fails, so a failed read cannot pass for "0/0/0".
        std::string Row = "error";
        if (sqlite3_prepare_v2(Self->Reader,
                               "SELECT (SELECT count(*) FROM PlantEvents) || '/' || (SELECT count(*) FROM "
                               "PlantCareEntries) || '/' || (SELECT count(*) FROM HarvestRecords);",
                               -1, &Query, nullptr) == SQLITE_OK &&
            sqlite3_step(Query) == SQLITE_ROW)
            Row = reinterpret_cast<const char*>(sqlite3_column_text(Query, 0));
        // Ends the read. A statement left open would keep the reader on the state it first saw,
        // and the later observations would prove nothing.
        sqlite3_finalize(Query);
        Self->Seen.push_back(Row);
        sqlite3_result_null(Context);
    };
    ASSERT_EQ(sqlite3_create_function(Db.NativeHandle(), "observe", 0, SQLITE_UTF8, &W, Observe, nullptr, nullptr),
              SQLITE_OK);
    // Between an event and the care entry or harvest that points at it: the middle of one
    // operation, after others have finished.
    Exec("CREATE TEMP TRIGGER WatchEvents AFTER INSERT ON main.PlantEvents BEGIN SELECT observe(); END;");
    // Temporary triggers belong to this connection, so others, which do not have observe(), are
    // not affected by them.
    Exec("CREATE TEMP TRIGGER WatchCare AFTER INSERT ON main.PlantCareEntries BEGIN SELECT observe(); END;");

    EXPECT_EQ(Import(Doc), "");
    // The feeds give 20 events and the harvest one more. The count proves that the triggers ran,
    // since the loop below would also pass on an empty list.
    EXPECT_EQ(W.Seen.size(), 41u); // 21 events, 20 care entries
    for (const std::string& Row : W.Seen)
        EXPECT_EQ(Row, "0/0/0");
    sqlite3_close_v2(Reader);
    // The same figures read by a separate process once the import has returned: now everything is
    // there.
    EXPECT_EQ(plant_test::Sqlite(Path, "SELECT (SELECT count(*) FROM PlantEvents) || '/' || (SELECT count(*) FROM "
                                       "PlantCareEntries) || '/' || (SELECT count(*) FROM HarvestRecords);"),
              "21/20/1\n");
}

TEST_F(backup, DefaultExportPathUsesTheLocalTime)
{
    // Tokyo is nine hours ahead of UTC all year, so a stamp in UTC could not match. The tzset call
    // makes the C library take up the new zone, which localtime_r is not required to do by itself.
    tarvik_test::ScopedEnv Zone("TZ", std::string("Asia/Tokyo"));
    ::tzset();
    // The clock may move on during the call, so the time is noted on both sides and each second
    // between them is tried below.
    const std::time_t Before = std::time(nullptr);
    const std::string Path = PlantBackup::DefaultExportPath();
    const std::time_t After = std::time(nullptr);
    const std::string Prefix = AppPaths::LocalShareDir() + "/plant-manager/backups/plants-";
    ASSERT_EQ(Path.rfind(Prefix, 0), 0u) << Path;
    bool Matched = false;
    for (std::time_t At = Before; At <= After; ++At) {
        std::tm Local{};
        ::localtime_r(&At, &Local);
        char Stamp[32];
        // 4 March 2024, 05:06:07 gives 20240304-050607.
        std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Local);
        Matched |= Path == Prefix + Stamp + ".json";
    }
    EXPECT_TRUE(Matched) << Path;
}

} // namespace
