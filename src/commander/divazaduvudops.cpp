#include "commander/divazaduvudops.h"

// Sections, in order:
//   [Paths]   weakly canonical form with its lexical fallback
//   [Public]  the path rules
//
// Every file-system call takes an error code: a failing query selects a fallback, it never
// throws out of the module.

#include <system_error>

#include "services/app_paths.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// [Paths]
// ---------------------------------------------------------------------------------------

bool IsCWhitespace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

// realpath of the longest existing leading part (a missing component and one below a regular
// file both end it), the rest appended, then lexically normal. The library fails on any
// other status error (permission, a loop of links, a name too long); then the path is only
// put into lexically normal form.
fs::path WeaklyCanonicalOrNormal(const fs::path& Path)
{
    std::error_code Error;
    fs::path Result = fs::weakly_canonical(Path, Error);
    if (Error)
        return Path.lexically_normal();
    return Result;
}

} // namespace

// ---------------------------------------------------------------------------------------
// [Public]
// ---------------------------------------------------------------------------------------

std::string DIVazaduvudTrimText(const std::string& Text)
{
    std::size_t Begin = 0;
    while (Begin < Text.size() && IsCWhitespace(Text[Begin]))
        ++Begin;
    if (Begin == Text.size())
        return {};
    std::size_t End = Text.size();
    while (IsCWhitespace(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

bool DIVazaduvudEndsWithPathSeparator(const std::string& Text)
{
    return !Text.empty() && (Text.back() == '/' || Text.back() == '\\');
}

std::string DIVazaduvudCanonicalizePath(const std::string& Path)
{
    if (Path.empty())
        return {};
    fs::path Absolute(Path);
    if (!Absolute.has_root_directory()) {
        std::error_code Error;
        const fs::path WorkingDirectory = fs::current_path(Error);
        if (!Error)
            Absolute = WorkingDirectory / Absolute;
    }
    return WeaklyCanonicalOrNormal(Absolute).native();
}

std::string DIVazaduvudHomeDirectoryPath()
{
    return DIVazaduvudCanonicalizePath(AppPaths::HomeDirectory());
}

bool DIVazaduvudPathsEquivalentOrSame(const fs::path& A, const fs::path& B)
{
    std::error_code Error;
    if (fs::equivalent(A, B, Error) && !Error)
        return true;
    return DIVazaduvudCanonicalizePath(B.native()) == DIVazaduvudCanonicalizePath(A.native());
}

bool DIVazaduvudPathIsInside(const fs::path& Parent, const fs::path& Child)
{
    const std::string P = DIVazaduvudCanonicalizePath(Parent.native());
    const std::string C = DIVazaduvudCanonicalizePath(Child.native());
    if (P.empty() || P.size() >= C.size() || C.compare(0, P.size(), P) != 0)
        return false;
    // The root, or a missing path written with its trailing "/", already ends at a boundary.
    return P.back() == '/' || C[P.size()] == '/';
}

fs::path DIVazaduvudResolveUserPath(const std::string& Text, const fs::path& BaseDirectory)
{
    std::string Expanded = Text;
    // "~", "~/..." and "~\..." only; "~alice" names a file, no user database is asked.
    if (!Text.empty() && Text[0] == '~' && (Text.size() == 1 || Text[1] == '/' || Text[1] == '\\')) {
        const std::string Home = DIVazaduvudHomeDirectoryPath();
        if (!Home.empty())
            Expanded = Home + Text.substr(1);
    }
    if (Expanded.empty())
        return {};
    fs::path Joined(Expanded);
    if (!Joined.has_root_directory() && !BaseDirectory.empty())
        Joined = BaseDirectory / Joined;
    return WeaklyCanonicalOrNormal(Joined);
}
