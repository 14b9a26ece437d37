#pragma once
// A journal database in a private folder, its repository, and the sqlite3 command for
// looking at the file from outside.

#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "plant/plant_database.h"
#include "temp_dir.h"

namespace plant_test {

// Runs the sqlite3 command on Database with Input on its standard input; its output.
std::string Sqlite(const std::string& Database, const std::string& Input);

class Journal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Db.Open(Path, nullptr)) << Db.LastError(); }

    // Plain SQL on the journal's own connection (foreign keys on).
    void Exec(const std::string& Sql)
    {
        char* Message = nullptr;
        ASSERT_EQ(sqlite3_exec(Db.NativeHandle(), Sql.c_str(), nullptr, nullptr, &Message), SQLITE_OK)
            << (Message ? Message : "") << " in " << Sql;
        sqlite3_free(Message);
    }
    // One value of a query on the journal's connection, as text ("" for none).
    std::string Value(const std::string& Sql);

    // A stored plant with the given name (and strain).
    Plant MakePlant(const std::string& Name, const std::string& StrainName = "")
    {
        Plant P;
        P.Name = Name;
        P.Strain = StrainName;
        EXPECT_TRUE(Repo.CreatePlant(P));
        return P;
    }

    tarvik_test::TempDir Dir{"tarvik-plant"};
    std::string Path = Dir / "journal.db";
    PlantDatabase Db;
    PlantRepository Repo{Db};
};

} // namespace plant_test
