#pragma once
// A private folder for fuzz targets that need real files, made once per process on tmpfs
// where there is one (the code under test syncs what it writes) and removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline std::filesystem::path& FuzzWorkFolderPath()
{
    static std::filesystem::path Folder;
    return Folder;
}

inline const std::filesystem::path& FuzzWorkFolder(const char* Name)
{
    std::filesystem::path& Folder = FuzzWorkFolderPath();
    if (Folder.empty()) {
        std::string Template =
            (std::filesystem::exists("/dev/shm") ? "/dev/shm/" : "/tmp/") + std::string(Name) + "-XXXXXX";
        if (::mkdtemp(Template.data()) == nullptr)
            std::abort();
        Folder = Template;
        std::atexit([] {
            std::error_code Ignored;
            std::filesystem::remove_all(FuzzWorkFolderPath(), Ignored);
        });
    }
    return Folder;
}
