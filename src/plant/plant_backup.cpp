/*
 * Turns the journal into one JSON document and merges such a document back through the repository.
 * Export gathers strains and plants, nests each plant's records inside its element, and hands the
 * finished text to a temporary-file replace. Import parses the whole file first, then opens a
 * write batch and stores strains, plants, mother links and finally the dependent records, an order
 * that matters because records are stored only for a plant the journal already holds. Expected
 * failures travel as a false result with a text, wrongly typed values as JSON exceptions that
 * Import turns into the same form.
 */
#include "plant/plant_backup.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "plant/plant_database.h"
#include "services/app_paths.h"
#include "services/json_file_utils.h"

namespace {

using json = nlohmann::json;

// Export writes this mark and ImportDocument compares it exactly, so changing it makes existing
// backups unreadable.
constexpr const char* kFormat = "tarvik-plant-manager";

// Returns false in every case, so a caller can set the message and its own result in one
// statement.
bool Fail(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
    return false;
}

// Typed reads with defaults: a missing key (or a value that is no object) gives the default,
// a value of another type raises the JSON library's type error, which ends an import.
std::string Text(const json& Object, const char* Key, const std::string& Default = {})
{
    // A key holding null counts as present: it raises the type error instead of giving the
    // default.
    if (!Object.is_object() || !Object.contains(Key))
        return Default;
    return Object.at(Key).get<std::string>();
}

// Reads any JSON number as an int by clamping rather than wrapping: 3000000000 gives 2147483647,
// 2.9 gives 2 and -2.9 gives -2.
int Integer(const json& Object, const char* Key, int Default = 0)
{
    if (!Object.is_object() || !Object.contains(Key))
        return Default;
    const json& Value = Object.at(Key);
    if (Value.is_number_float()) {
        // Truncated toward zero; values past the int range are held at its ends.
        const double Number = Value.get<double>();
        // NaN compares false with both limits below, so it would otherwise reach the cast, where
        // the result is undefined.
        if (std::isnan(Number))
            return 0;
        if (Number >= double(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (Number <= double(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return static_cast<int>(Number);
    }
    if (Value.is_number_integer()) {
        // The library also reports unsigned values as integers, and its parser stores non-negative
        // whole numbers that way. They are compared as 64-bit unsigned, so a value above the
        // signed range cannot turn negative before the limit is applied.
        if (Value.is_number_unsigned())
            return Value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(Value.get<std::uint64_t>());
        const std::int64_t Number = Value.get<std::int64_t>();
        return static_cast<int>(std::clamp<std::int64_t>(Number, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    }
    return Value.get<int>(); // a boolean gives 1 or 0; anything else throws the type error
}

// Numbers of each JSON kind are converted to double; text raises the type error.
double Number(const json& Object, const char* Key)
{
    if (!Object.is_object() || !Object.contains(Key))
        return 0.0;
    const json& Value = Object.at(Key);
    // A boolean is refused here, although Integer accepts one as 1 or 0.
    if (Value.is_boolean())
        throw json::type_error::create(302, std::string("type must be number, but is ") + Value.type_name(), &Value);
    return Value.get<double>();
}

// A collection's elements: an array's items, an object's member values, nothing for null,
// any other single value as one element.
void Walk(const json& Collection, const std::function<void(const json&)>& Visit)
{
    if (Collection.is_array() || Collection.is_object()) {
        // The visitor has no way to stop this loop. Importing visitors therefore test a shared Ok
        // flag first and let the remaining elements pass.
        for (const json& Element : Collection)
            Visit(Element);
    } else if (!Collection.is_null()) {
        Visit(Collection);
    }
}

// Returns a reference into Object, so Object must outlive the result. A missing key gives a shared
// null, which Walk treats as an empty collection.
const json& Member(const json& Object, const char* Key)
{
    static const json Null;
    // Both branches are const lvalues of one type, so the reference is bound to the stored element
    // and not to a temporary copy.
    return Object.is_object() && Object.contains(Key) ? Object.at(Key) : Null;
}

// The database ID is left out, because an import matches strains by name and uses the receiving
// journal's own ID.
json StrainObject(const Strain& S)
{
    // The library builds an object from a braced list when each element is a pair that starts with
    // a string.
    return {{"breeder", S.Breeder}, {"flowering_weeks", S.FloweringWeeks}, {"name", S.Name}, {"notes", S.Notes}};
}

// The keys must stay the same as those ImportRecords reads from "harvest". The record's ID and
// event link belong to one database and are not written.
json HarvestObject(const HarvestRecord& H)
{
    return {{"cure_outcome", H.CureOutcome}, {"date", H.HarvestDate},       {"dry_weight_g", H.DryWeightG},
            {"notes", H.Notes},              {"quality_rating", H.QualityRating}, {"seed_yield", H.SeedYield},
            {"wet_weight_g", H.WetWeightG}};
}

// Builds one plant's element with its records nested inside. Stage and sex are written as names,
// so reordering the enumerations does not change what a backup means.
json PlantObject(PlantRepository& Repository, const Plant& P)
{
    json Object = {{"clone_date", P.CloneDate},
                   {"final_height_cm", P.FinalHeightCm},
                   {"flip_date", P.FlipDate},
                   {"flip_height_cm", P.FlipHeightCm},
                   {"harvest_date", P.HarvestDate},
                   {"medium", P.Medium},
                   {"mother_uuid", P.MotherPlantUUID},
                   {"name", P.Name},
                   {"notes", P.Notes},
                   {"pot_size", P.PotSize},
                   {"seed_date", P.SeedDate},
                   {"sex", PlantSexName(P.Sex)},
                   {"stage", PlantStageName(P.Stage)},
                   {"strain", P.Strain},
                   {"tent", P.Tent},
                   {"transplant_date", P.TransplantDate},
                   {"uuid", P.UUID},
                   {"events", json::array()},
                   {"care_entries", json::array()},
                   {"photos", json::array()}};
    std::vector<PlantEvent> Events;
    std::vector<PlantCareEntry> Care;
    std::vector<PlantPhoto> Photos;
    if (!Repository.ListPlantEvents(P.UUID, Events))
        Events.clear();
    if (!Repository.ListPlantCareEntries(P.UUID, Care))
        Care.clear();
    if (!Repository.ListPlantPhotos(P.UUID, Photos))
        Photos.clear();

    // Events that mirror a care entry or the harvest are recreated when those are imported.
    std::set<std::int64_t> Linked;
    // With events 5, 6 and 7, a care entry linked to 6 and a harvest linked to 7, only event 5 is
    // written. Writing the other two as well would double them after an import.
    for (const PlantCareEntry& C : Care)
        Linked.insert(C.TimelineEventID);
    HarvestRecord Harvest;
    // The "harvest" key exists only when the plant has a record; ImportRecords takes its absence
    // to mean that nothing is to be changed.
    if (Repository.GetHarvestRecord(P.UUID, Harvest)) {
        Linked.insert(Harvest.TimelineEventID);
        Object["harvest"] = HarvestObject(Harvest);
    }
    for (const PlantEvent& E : Events)
        if (!Linked.count(E.ID))
            Object["events"].push_back(
                {{"date", E.EventDate}, {"details", E.Details}, {"type", PlantEventTypeName(E.Type)}});
    for (const PlantCareEntry& C : Care)
        Object["care_entries"].push_back({{"action", PlantCareActionName(C.Action)},
                                          {"amount_ml", C.AmountMl},
                                          {"date", C.CareDate},
                                          {"ec", C.EC},
                                          {"notes", C.Notes},
                                          {"ph", C.PH},
                                          {"product", C.Product},
                                          {"runoff_ml", C.RunoffMl}});
    for (const PlantPhoto& Ph : Photos)
        Object["photos"].push_back(
            {{"caption", Ph.Caption}, {"date", Ph.PhotoDate}, {"file_path", Ph.FilePath}, {"uuid", Ph.UUID}});
    return Object;
}

// Leaves ID at 0, since the file carries none; ImportDocument looks it up by UUID. An element that
// is no object yields empty texts and is dropped there for its missing UUID and name.
Plant PlantFrom(const json& Element)
{
    Plant P;
    P.UUID = Text(Element, "uuid");
    P.Name = Text(Element, "name");
    P.Strain = Text(Element, "strain");
    P.MotherPlantUUID = Text(Element, "mother_uuid");
    P.Stage = PlantStageFromName(Text(Element, "stage", "Veg"));
    P.Sex = PlantSexFromName(Text(Element, "sex", "Unknown"));
    P.Tent = Text(Element, "tent");
    P.PotSize = Text(Element, "pot_size");
    P.Medium = Text(Element, "medium");
    P.SeedDate = Text(Element, "seed_date");
    P.FlipHeightCm = Number(Element, "flip_height_cm");
    P.FinalHeightCm = Number(Element, "final_height_cm");
    P.CloneDate = Text(Element, "clone_date");
    P.TransplantDate = Text(Element, "transplant_date");
    P.FlipDate = Text(Element, "flip_date");
    P.HarvestDate = Text(Element, "harvest_date");
    P.Notes = Text(Element, "notes");
    return P;
}

// Compares two entries of the same plant by content, leaving out the IDs, which a file does not
// have. Measurements may differ by less than 0.0001: an EC of 1.80004 matches 1.8, while 1.801 is
// a different entry.
bool SameCare(const PlantCareEntry& A, const PlantCareEntry& B)
{
    auto Near = [](double X, double Y) { return std::fabs(X - Y) < 0.0001; };
    return A.CareDate == B.CareDate && A.Action == B.Action && A.Product == B.Product && A.Notes == B.Notes &&
           Near(A.AmountMl, B.AmountMl) && Near(A.EC, B.EC) && Near(A.PH, B.PH) && Near(A.RunoffMl, B.RunoffMl);
}

// The records of one plant element: events, care entries, photos and the harvest, each
// compared with what the plant held before this element was read.
bool ImportRecords(PlantRepository& Repository, const json& Element, std::string* Error)
{
    const std::string UUID = Text(Element, "uuid");
    Plant Stored;
    // An element without a stored plant is skipped, not failed. One with a UUID but no name was
    // not saved as a plant, yet its records are still merged if the journal already knows that
    // UUID.
    if (UUID.empty() || !Repository.GetPlant(UUID, Stored))
        return true;
    // These lists are not extended while records are saved. Two equal events in one element are
    // thus both stored on the first import, and both skipped when the file is imported again.
    std::vector<PlantEvent> Events;
    std::vector<PlantCareEntry> Care;
    std::vector<PlantPhoto> Photos;
    if (!Repository.ListPlantEvents(UUID, Events))
        Events.clear();
    if (!Repository.ListPlantCareEntries(UUID, Care))
        Care.clear();
    if (!Repository.ListPlantPhotos(UUID, Photos))
        Photos.clear();

    bool Ok = true;
    Walk(Member(Element, "events"), [&](const json& Item) {
        if (!Ok)
            return;
        PlantEvent E;
        E.PlantUUID = UUID;
        E.EventDate = Text(Item, "date");
        E.Type = PlantEventTypeFromName(Text(Item, "type", "Note"));
        E.Details = Text(Item, "details");
        // The type is compared after the name was mapped, so an unknown type name can match a
        // stored Note. The return ends this item only; the walk goes on with the next.
        for (const PlantEvent& Old : Events)
            if (Old.EventDate == E.EventDate && Old.Type == E.Type && Old.Details == E.Details)
                return;
        if (!E.Save(Repository))
            Ok = Fail(Error, "Could not import plant event.");
    });
    Walk(Member(Element, "care_entries"), [&](const json& Item) {
        if (!Ok)
            return;
        PlantCareEntry C;
        C.PlantUUID = UUID;
        C.CareDate = Text(Item, "date");
        C.Action = PlantCareActionFromName(Text(Item, "action", "Water"));
        C.Product = Text(Item, "product");
        C.AmountMl = Number(Item, "amount_ml");
        C.EC = Number(Item, "ec");
        C.PH = Number(Item, "ph");
        C.RunoffMl = Number(Item, "runoff_ml");
        C.Notes = Text(Item, "notes");
        // A match leaves the stored entry untouched, so its ID and its link to a timeline event
        // survive.
        for (const PlantCareEntry& Old : Care)
            if (SameCare(Old, C))
                return;
        if (!C.Save(Repository))
            Ok = Fail(Error, "Could not import care entry.");
    });
    Walk(Member(Element, "photos"), [&](const json& Item) {
        if (!Ok)
            return;
        PlantPhoto Ph;
        Ph.PlantUUID = UUID;
        Ph.UUID = Text(Item, "uuid");
        Ph.PhotoDate = Text(Item, "date");
        Ph.FilePath = Text(Item, "file_path");
        Ph.Caption = Text(Item, "caption");
        // Photos are matched by UUID alone: a changed caption or path in the file does not alter a
        // photo that is already stored.
        for (const PlantPhoto& Old : Photos)
            if (Old.UUID == Ph.UUID)
                return;
        if (!Ph.Save(Repository))
            Ok = Fail(Error, "Could not import photo attachment.");
    });
    if (!Ok)
        return false;

    const json& Harvest = Member(Element, "harvest");
    // Unlike the lists above, a harvest from the file replaces the values already stored, since a
    // plant has at most one.
    if (Harvest.is_object()) {
        HarvestRecord Record;
        Record.PlantUUID = UUID;
        Record.HarvestDate = Text(Harvest, "date");
        Record.WetWeightG = Number(Harvest, "wet_weight_g");
        Record.DryWeightG = Number(Harvest, "dry_weight_g");
        Record.QualityRating = Number(Harvest, "quality_rating");
        Record.SeedYield = Integer(Harvest, "seed_yield");
        Record.CureOutcome = Text(Harvest, "cure_outcome");
        Record.Notes = Text(Harvest, "notes");
        HarvestRecord Existing;
        // Taking over the stored ID and event link makes the save refer to the existing record and
        // its timeline event, not to a second pair.
        if (Repository.GetHarvestRecord(UUID, Existing)) {
            Record.ID = Existing.ID;
            Record.TimelineEventID = Existing.TimelineEventID;
        }
        if (!Repository.SaveHarvestRecord(Stored, Record))
            return Fail(Error, "Could not import harvest record.");
    }
    return true;
}

bool ImportDocument(PlantRepository& Repository, const json& Doc, std::string* Error)
{
    if (!Doc.is_object())
        (void)Doc.at("format"); // the library's type error for a document that is no object
    // The contains test must come before at, which throws on a missing key and would put the
    // library's text in place of this message.
    if (Text(Doc, "format") != kFormat || Integer(Doc, "version") != 1 || !Doc.contains("plants") ||
        !Doc.at("plants").is_array())
        return Fail(Error, "Unsupported plant backup format.");

    std::vector<Strain> Strains;
    if (!Repository.ListStrains(Strains))
        return Fail(Error, "Could not read strain data.");
    // Strains are looked up by exact name, so names that differ in case count as two strains.
    std::map<std::string, Strain> ByName;
    for (Strain& S : Strains)
        ByName[S.Name] = S;
    bool Ok = true;
    Walk(Member(Doc, "strains"), [&](const json& Item) {
        if (!Ok)
            return;
        Strain S;
        S.Name = Text(Item, "name");
        if (S.Name.empty())
            return;
        S.Breeder = Text(Item, "breeder");
        S.FloweringWeeks = Integer(Item, "flowering_weeks");
        S.Notes = Text(Item, "notes");
        const auto Known = ByName.find(S.Name);
        // A known strain takes all its fields from the file. A key missing there stores its
        // default over the old value.
        if (Known != ByName.end()) {
            S.ID = Known->second.ID;
            if (!Repository.UpdateStrain(S))
                Ok = Fail(Error, "Could not update strain: " + S.Name);
        } else if (!Repository.CreateStrain(S)) {
            Ok = Fail(Error, "Could not import strain: " + S.Name);
        }
        // Entering the strain here sends a later item with the same name to the update path
        // instead of a second create.
        ByName[S.Name] = S;
    });
    if (!Ok)
        return false;

    const json& Plants = Doc.at("plants");
    std::vector<Plant> Kept;
    for (const json& Element : Plants) {
        Plant P = PlantFrom(Element);
        // Elements lacking a UUID or a name are passed over without failing the import.
        if (!P.UUID.empty() && !P.Name.empty())
            Kept.push_back(std::move(P));
    }
    // All plants first, then the mother links: a file may name mothers after their clones.
    for (const Plant& P : Kept) {
        Plant Copy = P;
        Copy.MotherPlantUUID.clear();
        Plant Stored;
        // The UUID decides between update and create: a stored plant lends its ID, while 0 makes
        // Save create a new one.
        Copy.ID = Repository.GetPlant(P.UUID, Stored) ? Stored.ID : 0;
        if (!Copy.Save(Repository))
            return Fail(Error, "Could not import plant: " + P.Name);
    }
    for (const Plant& P : Kept) {
        Plant Stored;
        // Loading again is necessary because the IDs given in the first pass went to local copies.
        // The entries in Kept still have ID 0, and saving one would ask for a new plant.
        if (!Stored.Load(Repository, P.UUID))
            continue;
        Stored.MotherPlantUUID = P.MotherPlantUUID;
        if (!Stored.Save(Repository))
            return Fail(Error, "Could not restore plant genealogy.");
    }
    // Walks the original elements, not Kept, because a Plant value does not hold the nested
    // records.
    for (const json& Element : Plants)
        if (!ImportRecords(Repository, Element, Error))
            return false;
    return true;
}

} // namespace

bool PlantBackup::Export(PlantRepository& Repository, const std::string& Path, std::string* Error)
{
    std::vector<Plant> Plants;
    std::vector<Strain> Strains;
    // Both lists are read before the target is touched, so a failure here leaves an earlier backup
    // as it was.
    if (!Repository.ListPlants(Plants) || !Repository.ListStrains(Strains))
        return Fail(Error, "Could not read plant data.");
    json Doc = {{"format", kFormat}, {"version", 1}, {"strains", json::array()}, {"plants", json::array()}};
    for (const Strain& S : Strains)
        Doc["strains"].push_back(StrainObject(S));
    for (const Plant& P : Plants)
        Doc["plants"].push_back(PlantObject(Repository, P));

    // Written beside the target and renamed over it: a failed write keeps the old backup.
    std::error_code Ignored;
    const std::filesystem::path Parent = std::filesystem::path(Path).parent_path();
    // A bare file name has no parent to create. An error from the call is dropped, because a
    // missing directory makes opening the temporary file fail below.
    if (!Parent.empty())
        std::filesystem::create_directories(Parent, Ignored);
    const std::string Text = tarvik_io::JsonFileText(Doc);
    const tarvik_io::AtomicWriteResult Result =
        tarvik_io::ReplaceFileThroughTemporary(Path, tarvik_io::TemporaryPathBeside(Path), Text.data(), Text.size());
    if (Result.failedStep == tarvik_io::AtomicWriteStep::Open)
        return Fail(Error, "Could not open backup file for writing.");
    if (!Result)
        return Fail(Error, "Could not write backup file.");
    return true;
}

bool PlantBackup::Import(PlantRepository& Repository, const std::string& Path, std::string* Error)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File.is_open())
        return Fail(Error, "Could not open import file.");
    json Doc;
    try {
        // Parsing ends before the transaction begins, so a malformed file changes nothing and
        // takes no write lock.
        File >> Doc;
    } catch (const std::exception& Caught) {
        return Fail(Error, Caught.what());
    }
    // One transaction for the whole file: a commit per record made a large backup take
    // minutes. What was stored before a failure is still committed.
    PlantWriteBatch Batch(Repository.Database());
    bool Ok = false;
    // Exceptions are caught inside the batch's lifetime. If one left this function, the batch's
    // destructor would roll back the records stored so far.
    try {
        Ok = ImportDocument(Repository, Doc, Error);
    } catch (const std::exception& Caught) {
        Ok = Fail(Error, Caught.what());
    }
    std::string CommitError;
    // Commit stands on the left so that it runs even after a failed import. In that case the
    // import's own error is kept and a commit error is not reported.
    if (!Batch.Commit(&CommitError) && Ok)
        return Fail(Error, "Could not write the imported records: " + CommitError);
    return Ok;
}

std::string PlantBackup::DefaultExportPath()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    // The stamp has a fixed width, so names sort by local time. Two calls within one second give
    // the same name, and exporting to it twice replaces the first file.
    char Stamp[64];
    std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Local);
    return (std::filesystem::path(AppPaths::LocalShareDir()) / "plant-manager" / "backups" /
            ("plants-" + std::string(Stamp) + ".json"))
        .string();
}
