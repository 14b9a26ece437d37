// A backup file is outside data: any bytes import into a fresh journal with true, or false
// and a text; nothing escapes, and the journal stays consistent.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "plant/plant_backup.h"
#include "plant/plant_database.h"

namespace {

// Imports each input into a journal reset from a template, then asks SQLite itself whether the
// result is sound. The template is built once through the normal open path, and the copy, the
// open, the import and the two checks must run in that order. The folder, template and file names
// are static and shared by all inputs of the process.
void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

// Gives the first column of the first row as text, or an empty string for no row, NULL or a failed
// statement.
std::string Single(sqlite3* Db, const char* Sql)
{
    std::string Result;
    sqlite3_stmt* Statement = nullptr;
    if (sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr) == SQLITE_OK && sqlite3_step(Statement) == SQLITE_ROW &&
        sqlite3_column_text(Statement, 0))
        Result = reinterpret_cast<const char*>(sqlite3_column_text(Statement, 0));
    sqlite3_finalize(Statement);
    return Result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static const std::string Folder = [] {
        std::string Base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Base += "/tarvik-plant-fuzz-" + std::to_string(::getpid());
        return Base;
    }();
    static const std::string Journal = Folder + "/journal.db", File = Folder + "/backup.json";
    // Constructed after Folder and therefore destroyed before it, so the path is still valid when
    // the destructor uses it.
    static const struct Cleanup
    {
        ~Cleanup()
        {
            std::error_code Ignored;
            std::filesystem::remove_all(Folder, Ignored);
        }
    } RemoveAtExit;
    // A journal made once and copied: opening an up-to-date file creates nothing.
    static const std::string Template = [] {
        const std::string Path = Folder + "/template.db";
        PlantDatabase Fresh;
        Check(Fresh.Open(Path, nullptr));
        return Path;
    }();
    // Overwriting drops whatever the previous input imported; without that option the second copy
    // would throw because the target exists.
    std::filesystem::copy_file(Template, Journal, std::filesystem::copy_options::overwrite_existing);
    PlantDatabase Db;
    Check(Db.Open(Journal, nullptr));
    // The journal is thrown away, so waiting for the disk on each commit would only slow the run.
    sqlite3_exec(Db.NativeHandle(), "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    if (std::FILE* Out = std::fopen(File.c_str(), "wb")) {
        std::fwrite(Data, 1, Size, Out);
        std::fclose(Out);
    }
    PlantRepository Repo(Db);
    std::string Error;
    const bool Ok = PlantBackup::Import(Repo, File, &Error);
    // Fails in both directions: a success that leaves a text, and a failure without one.
    Check(Ok == Error.empty());
    Check(Single(Db.NativeHandle(), "PRAGMA integrity_check;") == "ok");
    Check(Single(Db.NativeHandle(), "PRAGMA foreign_key_check;").empty());
    return 0;
}
