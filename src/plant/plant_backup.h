#pragma once
// The whole plant journal as one JSON file, and such a file merged back into a journal.
// Works through the repository only; photo files travel as paths, never copied.

#include <string>

class PlantRepository;

class PlantBackup
{
public:
    // Writes the journal to Path, replacing the file atomically. Error (when given) gets the
    // reason on failure and is untouched on success.
    static bool Export(PlantRepository& Repository, const std::string& Path, std::string* Error);
    // Merges the file at Path into the journal: strains and plants by name and UUID, events,
    // care entries and photos unless already stored. Stops at the first failure, keeping what
    // it stored before.
    static bool Import(PlantRepository& Repository, const std::string& Path, std::string* Error);
    // "plants-<local time>.json" under the local share folder's "plant-manager/backups".
    static std::string DefaultExportPath();
};
