// Sections, in order: [Text form], [File], [Between a window and its entry]
#include "shell/window_state_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"
#include "ui/glwindow.h"

namespace {

using json = nlohmann::json;

// A finite JSON number, else false.
bool ReadNumber(const json& Object, const char* Key, double& Out)
{
    // Out is written only on success, so a false return leaves the caller's value as it was; a
    // missing key and a value of the wrong type both end here.
    const auto It = Object.find(Key);
    if (It == Object.end() || !It->is_number())
        return false;
    const double Value = It->get<double>();
    if (!std::isfinite(Value))
        return false;
    Out = Value;
    return true;
}

// Fills Out element by element, so after a false return it may be partly overwritten. ParseEntry
// therefore passes a local array and copies it only on success.
bool ReadRectArray(const json& Value, double (&Out)[4])
{
    if (!Value.is_array() || Value.size() != 4)
        return false;
    for (size_t Index = 0; Index < 4; ++Index) {
        if (!Value[Index].is_number())
            return false;
        Out[Index] = Value[Index].get<double>();
        if (!std::isfinite(Out[Index]))
            return false;
    }
    return true;
}

// Empty on success, else why the entry cannot be used.
std::string ParseEntry(const json& Entry, SavedWindow& Out)
{
    // Fields go into Out as they pass, so a non-empty reason can leave Out half filled;
    // ParseWindowState then drops that window.
    if (!Entry.is_object())
        return "not an object";
    const auto Name = Entry.find("name");
    // The string test has to come before get_ref, which throws on a value of another type.
    if (Name == Entry.end() || !Name->is_string() || Name->get_ref<const std::string&>().empty())
        return "no window name";
    Out.Name = Name->get<std::string>();
    // The four coordinates are required. The keys below are optional: an absent one keeps the
    // default in SavedWindow.
    if (!ReadNumber(Entry, "x1", Out.X1) || !ReadNumber(Entry, "y1", Out.Y1) || !ReadNumber(Entry, "x2", Out.X2) ||
        !ReadNumber(Entry, "y2", Out.Y2))
        return "geometry is not four finite numbers";
    if (const auto It = Entry.find("maximized"); It != Entry.end()) {
        if (!It->is_boolean())
            return "\"maximized\" is not true or false";
        Out.bMaximized = It->get<bool>();
    }
    if (const auto It = Entry.find("maximize_target"); It != Entry.end()) {
        // The range is tested as long long, before the narrowing to int: 4294967297 is refused
        // here rather than possibly turning into 1. A number written as 1.0 is not an integer to
        // the parser and is refused too.
        if (!It->is_number_integer() || (It->get<long long>() != 0 && It->get<long long>() != 1))
            return "\"maximize_target\" is not 0 or 1";
        Out.MaximizeTarget = int(It->get<long long>());
    }
    if (const auto It = Entry.find("windowed"); It != Entry.end()) {
        double Rect[4];
        if (!ReadRectArray(*It, Rect))
            return "\"windowed\" is not four finite numbers";
        Out.bHasWindowedBounds = true;
        Out.WindowedX1 = Rect[0], Out.WindowedY1 = Rect[1], Out.WindowedX2 = Rect[2], Out.WindowedY2 = Rect[3];
    }
    // Unlike the keys above, an "extra" of the wrong type does not cost the window its entry; it
    // is passed over and the geometry still counts.
    if (const auto It = Entry.find("extra"); It != Entry.end() && It->is_object())
        *Out.Extra = *It;
    return {};
}

// stdio rather than a stream: a directory or a read error must come back as false, and
// stream reads through istreambuf_iterator throw for those.
bool ReadWholeFile(const std::string& Path, std::string& Out, std::string& Error)
{
    // Opening a FIFO would block start-up until something writes to it.
    std::error_code Code;
    // status follows symbolic links, so a link to a regular file is accepted. With the error code
    // given, a failed query does not throw and simply counts as not regular.
    if (!std::filesystem::is_regular_file(std::filesystem::status(Path, Code))) {
        Error = "is not a regular file";
        return false;
    }
    std::FILE* File = std::fopen(Path.c_str(), "rb");
    if (!File) {
        Error = "cannot be opened";
        return false;
    }
    char Buffer[16384];
    size_t Got = 0;
    // fread returns 0 at the end of the file and on an error alike, so the loop cannot tell them
    // apart; ferror does that below, and must be asked before fclose ends the stream.
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
        Out.append(Buffer, Got);
    const bool bFailed = std::ferror(File) != 0;
    std::fclose(File);
    if (bFailed) {
        Error = "cannot be read";
        return false;
    }
    return true;
}

} // namespace

// ----
// [Text form]
// ----

bool ParseWindowState(std::string_view Text, std::vector<SavedWindow>& Out, std::vector<std::string>* Skipped,
                      std::string* Error, std::vector<SavedWindow>* Closed)
{
    // Cleared before any check, so a refused document leaves both lists empty. Skipped is only
    // appended to, so it keeps whatever the caller had in it.
    Out.clear();
    if (Closed)
        Closed->clear();
    auto Fail = [&](const char* Reason) {
        if (Error)
            *Error = Reason;
        return false;
    };
    // The last argument turns exceptions off: malformed text gives a discarded value instead of a
    // throw.
    const json Root = json::parse(Text.begin(), Text.end(), nullptr, false);
    if (Root.is_discarded())
        return Fail("not valid JSON");
    if (!Root.is_object())
        return Fail("not a JSON object");
    const auto Format = Root.find("format");
    // Tested before the version, so that some other JSON file is reported as the wrong kind of
    // file and not as an unsupported version.
    if (Format == Root.end() || !Format->is_string() || *Format != kWindowStateFormat)
        return Fail("not a window-state file");
    const auto Version = Root.find("version");
    // Only the exact version passes. An older or newer one fails like any other refusal, and
    // LoadWindowStateFile then moves the file aside.
    if (Version == Root.end() || !Version->is_number_integer() || Version->get<long long>() != kWindowStateVersion)
        return Fail("unsupported version");
    const auto Windows = Root.find("windows");
    if (Windows == Root.end() || !Windows->is_array())
        return Fail("no \"windows\" list");

    // Index counts refused entries too, so a reason names the position in the file: with three
    // entries and a bad second one, Into gains two windows and Skipped gains "entry 1: ...".
    auto ReadList = [Skipped](const json& List, bool bOpen, const char* What, std::vector<SavedWindow>& Into) {
        size_t Index = 0;
        for (const json& Entry : List) {
            SavedWindow Window;
            const std::string Reason = ParseEntry(Entry, Window);
            // Openness is not a key of the entry; it follows from the list the entry stands in.
            Window.bOpen = bOpen;
            if (Reason.empty())
                Into.push_back(std::move(Window));
            else if (Skipped)
                Skipped->push_back(What + std::to_string(Index) + ": " + Reason);
            ++Index;
        }
    };
    ReadList(*Windows, true, "entry ", Out);
    // A "closed" list that is not a list is left out whole: the open windows still count.
    if (const auto ClosedList = Root.find("closed"); Closed && ClosedList != Root.end()) {
        if (ClosedList->is_array())
            ReadList(*ClosedList, false, "closed entry ", *Closed);
        else if (Skipped)
            Skipped->push_back("\"closed\" is not a list");
    }
    return true;
}

json WindowStateToJson(const std::vector<SavedWindow>& Windows)
{
    json List = json::array();
    json ClosedList = json::array();
    for (const SavedWindow& Window : Windows) {
        json Entry = {{"name", Window.Name},
                      {"x1", Window.X1},
                      {"y1", Window.Y1},
                      {"x2", Window.X2},
                      {"y2", Window.Y2},
                      {"maximized", Window.bMaximized},
                      {"maximize_target", Window.MaximizeTarget}};
        // ParseEntry takes the presence of this key as bHasWindowedBounds, so it must be left out
        // when there are no such bounds.
        if (Window.bHasWindowedBounds)
            Entry["windowed"] = {Window.WindowedX1, Window.WindowedY1, Window.WindowedX2, Window.WindowedY2};
        if (Window.Extra->is_object() && !Window.Extra->empty())
            Entry["extra"] = *Window.Extra;
        (Window.bOpen ? List : ClosedList).push_back(std::move(Entry));
    }
    // "windows" is written even when empty, because ParseWindowState refuses a document without
    // it; "closed" may be absent.
    json Root = {{"format", kWindowStateFormat}, {"version", kWindowStateVersion}, {"windows", std::move(List)}};
    if (!ClosedList.empty())
        Root["closed"] = std::move(ClosedList);
    return Root;
}

// ----
// [File]
// ----

namespace {

// The damaged files this run could not move aside: never written over while it runs. Hold
// adds Path; either way, whether Path is held.
bool HoldDamagedFile(const std::string& Path, bool bHold)
{
    // One set shared by loading and saving, for the life of the process. Paths are compared as
    // text, so both must be given the same spelling.
    static std::mutex Mutex;
    static std::set<std::string> Held;
    const std::lock_guard<std::mutex> Lock(Mutex);
    if (bHold)
        Held.insert(Path);
    return Held.count(Path) != 0;
}

} // namespace

WindowStateLoadResult LoadWindowStateFile(const std::string& Path)
{
    WindowStateLoadResult Result;
    std::error_code Code;
    // symlink_status looks at the link itself, so a dangling link is not Missing: it goes on to
    // ReadWholeFile, is refused there and is handled as Damaged.
    if (!std::filesystem::exists(std::filesystem::symlink_status(Path, Code)))
        return Result; // Missing

    std::string Text;
    // Parsing runs only after a complete read, so Error holds the reason of the step that failed.
    if (ReadWholeFile(Path, Text, Result.Error) &&
        ParseWindowState(Text, Result.Windows, &Result.Skipped, &Result.Error, &Result.Closed)) {
        Result.Status = WindowStateLoadStatus::Loaded;
        return Result;
    }
    Result.Status = WindowStateLoadStatus::Damaged;
    Result.Windows.clear();
    Result.Closed.clear();
    Result.Skipped.clear();
    Result.KeptAs = tarvik_io::MoveFileAside(Path, Result.MoveError);
    // An empty name means the file still stands at Path; holding it makes SaveWindowStateFile
    // refuse that path.
    if (Result.KeptAs.empty())
        HoldDamagedFile(Path, true);
    return Result;
}

bool SaveWindowStateFile(const std::string& Path, const std::vector<SavedWindow>& Windows)
{
    // The held test comes first, so nothing is written for a held path. The caller sees the same
    // false as for a failed write.
    return !HoldDamagedFile(Path, false) && tarvik_io::WriteJsonAtomically(Path, WindowStateToJson(Windows));
}

// ----
// [Between a window and its entry]
// ----

SavedWindow CaptureWindowState(const GLWindow& Window, const std::string& Name)
{
    SavedWindow Saved;
    Saved.Name = Name;
    // The rectangle as it stands now, which for a maximized window is the maximized one; the
    // windowed bounds below carry the one to restore.
    Saved.X1 = Window.X1, Saved.Y1 = Window.Y1, Saved.X2 = Window.X2, Saved.Y2 = Window.Y2;
    Saved.bMaximized = Window.bMaximized;
    Saved.MaximizeTarget = int(Window.GetMaximizeTarget());
    if (Window.HasWindowedBounds()) {
        Saved.bHasWindowedBounds = true;
        Window.GetWindowedBounds(Saved.WindowedX1, Saved.WindowedY1, Saved.WindowedX2, Saved.WindowedY2);
    }
    // Collected in a local object first, so that a window which adds no keys leaves Saved.Extra
    // untouched and gets no "extra" in the file.
    json Extra = json::object();
    Window.SerializeExtraState(Extra);
    if (Extra.is_object() && !Extra.empty())
        *Saved.Extra = std::move(Extra);
    return Saved;
}

void ApplyWindowState(GLWindow& Window, const SavedWindow& Saved)
{
    // Any value other than 1 falls back to the view screen.
    const auto Target =
        Saved.MaximizeTarget == 1 ? GLWindow::MaximizeFullViewport : GLWindow::MaximizeViewScreen;
    if (Saved.bMaximized) {
        // Maximizing takes the current rectangle as the one to restore to.
        if (Saved.bHasWindowedBounds)
            Window.SetGeometry(Saved.WindowedX1, Saved.WindowedY1, Saved.WindowedX2, Saved.WindowedY2);
        else
            Window.SetGeometry(Saved.X1, Saved.Y1, Saved.X2, Saved.Y2);
        Window.SetMaximized(true, Target, false);
    } else {
        // Here the saved rectangle is itself the current one. The target and the windowed bounds
        // are stored without maximizing.
        Window.SetGeometry(Saved.X1, Saved.Y1, Saved.X2, Saved.Y2);
        Window.MaximizedTarget = Target;
        if (Saved.bHasWindowedBounds)
            Window.SetWindowedBounds(Saved.WindowedX1, Saved.WindowedY1, Saved.WindowedX2, Saved.WindowedY2);
    }
    if (Saved.Extra->is_object())
        Window.ApplyExtraState(*Saved.Extra);
}
