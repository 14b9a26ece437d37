#pragma once
// A private folder for fuzz targets that need real files, made once per process on tmpfs
// where there is one (the code under test syncs what it writes). Left behind on exit.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::filesystem::path& FuzzWorkFolder(const char* Name)
{
    static const std::filesystem::path Folder = [Name] {
        std::string Template = (std::filesystem::exists("/dev/shm") ? "/dev/shm/" : "/tmp/") + std::string(Name) + "-XXXXXX";
        if (::mkdtemp(Template.data()) == nullptr)
            std::abort();
        return std::filesystem::path(Template);
    }();
    return Folder;
}
