#pragma once
// Real system conditions for tests that run as root: a small tmpfs of their own (a second
// file system, or a full one) and code run under an unprivileged user id, where permission
// bits take effect.

#include <cstdint>
#include <functional>
#include <string>

namespace tarvik_test {

// Mounts a tmpfs of SizeBytes at Directory (which must exist) and unmounts it on
// destruction. Throws std::runtime_error when the mount fails.
class ScopedTmpfs
{
public:
    ScopedTmpfs(const std::string& Directory, std::uint64_t SizeBytes, bool bReadOnly = false);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    const std::string& Path() const { return Directory; }

private:
    std::string Directory;
};

// A user and group id without a passwd entry.
inline constexpr unsigned kUnprivilegedId = 54321;

// Runs Work in a forked child under Uid and Gid (no supplementary groups) and returns the
// text it returned; "child failed" when the child could not switch ids or did not finish.
std::string RunAsUser(unsigned Uid, unsigned Gid, const std::function<std::string()>& Work);

} // namespace tarvik_test
