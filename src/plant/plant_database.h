#pragma once
// The plant journal's one SQLite connection. Open creates the file and its schema, and
// upgrades an older schema in place on every open (there is no stored schema version).

#include <string>

struct sqlite3;

class PlantDatabase
{
public:
    PlantDatabase() = default;
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    // Opens or creates the database at Path (creating missing folders) and brings its schema
    // up to date. On failure the object is closed and Error (when given) gets SQLite's text.
    bool Open(const std::string& Path, std::string* Error);
    void Close();

    bool IsOpen() const { return Handle != nullptr; }
    const std::string& Path() const { return DatabasePath; }
    // The most recent failure's text; a later successful Open does not clear it.
    std::string LastError() const { return ErrorText; }
    sqlite3* NativeHandle() const { return Handle; }

private:
    bool Migrate();
    bool MigrateEventTypes();
    bool Execute(const char* Sql);

    sqlite3* Handle = nullptr;
    std::string DatabasePath;
    std::string ErrorText;
};
