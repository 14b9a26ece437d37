// The radio station search: Find runs one search at a time as the job "diduro radio
// search", which asks the Radio Browser mirrors in order through curl (else wget), run as an
// argument vector so no shell ever sees the query, and hands the stations back to the main
// thread. The job touches no panel state; the hand-back is dropped once the panel is gone.
#include "deck_ui/gldeckpanel_radio_search.h"

#include <atomic>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudops.h"
#include "core/core.h"
#include "core/job_system.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "services/tool_runner.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace gldeckpanel_detail {

// Works byte by byte, so each byte of a UTF-8 letter is escaped by itself: a space becomes "%20"
// and "é" (bytes C3 A9) becomes "%C3%A9".
std::string UrlEncodeQuery(const std::string& Value)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out;
    // Three characters per byte is the worst case, so the loop does not reallocate.
    Out.reserve(Value.size() * 3);
    for (const char C : Value) {
        // Plain char may be signed; without the cast a byte such as C3 would be negative and index
        // Hex out of range.
        const unsigned char B = static_cast<unsigned char>(C);
        if ((B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9') || B == '-' || B == '.' ||
            B == '_' || B == '~') {
            Out += C;
        } else {
            Out += '%';
            // The high half of the byte comes first: "/" is 0x2F, so Hex[2] and Hex[15] give
            // "%2F".
            Out += Hex[B >> 4];
            Out += Hex[B & 15];
        }
    }
    return Out;
}

// A variable that is set but holds only commas and blanks gives an empty list, not the built-in
// one; SearchRadioBrowserStations then sends no request and reports its general error text.
std::vector<std::string> RadioBrowserMirrors()
{
    const char* Setting = std::getenv("TARVIK_RADIO_BROWSER_MIRRORS");
    if (!Setting)
        return {"https://de1.api.radio-browser.info", "https://de2.api.radio-browser.info",
                "https://fi1.api.radio-browser.info", "https://nl1.api.radio-browser.info",
                "https://at1.api.radio-browser.info"};
    std::vector<std::string> Mirrors;
    const std::string Text = Setting;
    std::size_t Start = 0;
    // For "a, b" the first pass takes the text from 0 to 1 and the second from 2 to 4; Start then
    // becomes 5, past the size of 4, which ends the loop.
    while (Start <= Text.size()) {
        std::size_t End = Text.find(',', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Entry = DIVazaduvudTrimText(Text.substr(Start, End - Start));
        if (!Entry.empty())
            Mirrors.push_back(Entry);
        Start = End + 1;
    }
    return Mirrors;
}

void ParseRadioBrowserAnswer(const std::string& Text, std::set<std::string>& Seen,
                             std::vector<DIDuroRadioStation>& Out, std::string* Error)
{
    using json = nlohmann::json;
    try {
        const json Document = json::parse(Text);
        // Valid JSON of another shape adds nothing and leaves *Error as it was.
        if (!Document.is_array())
            return;
        // A missing key reads as empty text, but a key that holds null or a number makes get
        // throw, which the catch below turns into the end of this answer.
        const auto Text_ = [](const json& Item, const char* Key) {
            const auto It = Item.find(Key);
            return It == Item.end() ? std::string() : It->get<std::string>();
        };
        for (const json& Item : Document) {
            if (!Item.is_object())
                continue;
            DIDuroRadioStation Station;
            Station.Name = Text_(Item, "name");
            std::string Url = Text_(Item, "url_resolved");
            if (Url.empty())
                Url = Text_(Item, "url");
            if (!LooksLikeHttpUrl(Url))
                continue;
            Station.Url = Url;
            Station.Genre = Text_(Item, "tags");
            Station.Homepage = Text_(Item, "homepage");
            if (Station.Name.empty())
                Station.Name = Url;
            // The stream address alone decides what a duplicate is; name and tags are not
            // compared. The caller passes the same Seen for the name and the tag answer of one
            // mirror, so a stream that matches both is listed once.
            if (Seen.insert(Url).second)
                Out.push_back(std::move(Station));
        }
    } catch (const json::exception& Failure) {
        if (Error)
            *Error = Failure.what();
    }
}

} // namespace gldeckpanel_detail

namespace {

using gldeckpanel_detail::kRadioSearchMaxAnswerBytes;

// The defaults describe a failed request, so FetchUrlText returns the untouched object on failure.
struct RadioSearchFetchResult
{
    int ExitCode = -1;
    std::string Output;
};

// One request through curl, else wget; -1 without a client, for a client that did not exit
// normally, or for an answer past the size bound (the client is then ended).
RadioSearchFetchResult FetchUrlText(const std::string& Url)
{
    RadioSearchFetchResult Result;
    std::vector<std::string> Args;
    const std::string Curl = gldeckpanel_detail::FindExecutableOnPath({"curl"});
    if (!Curl.empty()) {
        // With -f an HTTP error status becomes a non-zero exit code instead of an error page in
        // the output; -L follows redirects.
        Args = {Curl, "-fsSL", "--max-time", "15", "-A", "DIDuro/1.0", Url};
    } else {
        const std::string Wget = gldeckpanel_detail::FindExecutableOnPath({"wget"});
        if (Wget.empty())
            return Result;
        Args = {Wget, "-qO-", "--timeout=15", "--user-agent=DIDuro/1.0", Url};
    }
    std::atomic<bool> Cancel{false};
    std::size_t Seen = 0;
    CommandOptions Options;
    // One byte above the bound, so an answer of exactly 4194304 bytes is still taken whole while a
    // longer one is noticed.
    Options.OutputCap = kRadioSearchMaxAnswerBytes + 1;
    const CommandResult Run = RunCommandWithProgress(
        Args, Cancel,
        [&](std::string_view Chunk, bool) {
            Seen += Chunk.size();
            if (Seen > kRadioSearchMaxAnswerBytes)
                Cancel = true;
        },
        CommandErrorStream::Inherited, Options);
    // Seen is tested beside Cancelled because the client may end by itself before Cancel takes
    // effect. Exit codes 1 to 127 are passed on with the output for the caller to judge.
    if (Run.StartFailure != CommandStartFailure::None || Run.Cancelled || Run.OutputCut ||
        Seen > kRadioSearchMaxAnswerBytes || Run.ExitCode < 0 || Run.ExitCode >= 128)
        return Result;
    Result.ExitCode = Run.ExitCode;
    Result.Output = Run.Output;
    return Result;
}

// Sends up to two requests to each mirror, one matching the name and one the tag, and stops at the
// first mirror that yields a station. Later mirrors are therefore fallbacks, and their results are
// not merged.
std::vector<DIDuroRadioStation> SearchRadioBrowserStations(const std::string& Query, std::string* ErrorMessage)
{
    const std::string Encoded = gldeckpanel_detail::UrlEncodeQuery(Query);
    std::vector<DIDuroRadioStation> Found;
    for (const std::string& Base : gldeckpanel_detail::RadioBrowserMirrors()) {
        std::set<std::string> Seen;
        for (const char* Field : {"name", "tag"}) {
            const RadioSearchFetchResult Fetched =
                FetchUrlText(Base + "/json/stations/search?" + Field + "=" + Encoded +
                             "&hidebroken=true&order=clickcount&reverse=true&limit=40");
            // A failed name request does not give up the mirror: the tag request is still sent.
            if (Fetched.ExitCode != 0 || Fetched.Output.empty())
                continue;
            gldeckpanel_detail::ParseRadioBrowserAnswer(Fetched.Output, Seen, Found, ErrorMessage);
        }
        if (!Found.empty())
            return Found;
    }
    // A JSON error text kept from one of the mirrors is more exact than this general text, so it
    // is not overwritten.
    if (ErrorMessage && ErrorMessage->empty())
        *ErrorMessage = "Radio Browser search returned no usable streams.";
    return Found;
}

} // namespace

void DIDuroPanel::SearchRadioStationsFromInput()
{
    if (!pRadioUrlInput)
        return;
    const std::string Text = DIVazaduvudTrimText(pRadioUrlInput->Text);
    if (Text.empty()) {
        SetStatus("Enter a station name or genre to find.");
        return;
    }
    if (gldeckpanel_detail::LooksLikeHttpUrl(Text)) {
        AddRadioStationFromInput();
        return;
    }
    // The exchange tests and takes the flag in one step. The returns above come before it, so they
    // have nothing to release; from here on HandBack is what clears it.
    if (bRadioSearchRunning.exchange(true)) {
        SetStatus("Radio search is already running.");
        return;
    }
    const std::uint64_t Generation = ++RadioSearchGeneration;
    LastRadioSearchQuery = Text;
    if (pRadioFindButton) {
        pRadioFindButton->sText = "...";
        StyleRadioButton(pRadioFindButton, true);
    }
    SetStatus("Searching Radio Browser for: " + Text);

    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    const LifetimeToken::WeakRef Alive = RadioSearchLifetime.Weak();
    DIDuroPanel* Panel = this;
    // Runs on the main thread; the panel is touched only while its token lives.
    auto HandBack = [Panel, Alive, Generation, Text](std::vector<DIDuroRadioStation> Stations, std::string Error) {
        // The token must be tested first, because reading the generation already goes through
        // Panel. A dropped answer changes neither the list nor the button nor the running flag.
        if (!LifetimeToken::Alive(Alive) || Generation != Panel->RadioSearchGeneration)
            return;
        Panel->bRadioSearchRunning.store(false);
        if (Panel->pRadioFindButton) {
            Panel->pRadioFindButton->sText = "Find";
            Panel->StyleRadioButton(Panel->pRadioFindButton, true);
        }
        if (Stations.empty()) {
            Panel->SetStatus(Error.empty() ? "No radio streams found for: " + Text : Error);
            Panel->RefreshRadioDetailRows();
            return;
        }
        // Starts with the addresses already in the store and grows with each addition, so it also
        // catches repeats within the new batch.
        std::set<std::string> Known;
        for (const DIDuroRadioStation& Station : Panel->RadioStore.Stations)
            Known.insert(Station.Url);
        // The old size is the index of the first station appended: with 12 stations in the store,
        // the first new one gets index 12 and is selected below.
        const int FirstNew = static_cast<int>(Panel->RadioStore.Stations.size());
        int Added = 0;
        for (DIDuroRadioStation& Station : Stations)
            if (!Station.Url.empty() && Known.insert(Station.Url).second) {
                Panel->RadioStore.Stations.push_back(std::move(Station));
                ++Added;
            }
        if (Added == 0) {
            Panel->RefreshRadioRows();
            Panel->SetStatus("Radio search found only stations already in the list.");
            return;
        }
        Panel->SelectedRadioStationIndex = FirstNew;
        // The returned text is joined to the end of the status line, so a message from saving
        // appears together with the count.
        const std::string Unsaved = Panel->SaveRadioStations();
        Panel->RefreshRadioRows();
        Panel->SetStatus("Added " + std::to_string(Added) + " radio streams for: " + Text + Unsaved);
    };
    // The job holds copies only. A queued job always hands back through the main thread,
    // even when the job system stops meanwhile, so no worker ever touches the panel.
    const bool bQueued = Jobs && Jobs->IsRunning();
    // bQueued is captured by value, so the way back is settled before the job starts and does not
    // change if the job system stops later.
    auto Job = [Jobs, bQueued, Text, HandBack]() mutable {
        std::string Error;
        std::vector<DIDuroRadioStation> Stations = SearchRadioBrowserStations(Text, &Error);
        if (bQueued)
            Jobs->EnqueueMainThread([HandBack, Stations = std::move(Stations), Error = std::move(Error)]() mutable {
                HandBack(std::move(Stations), std::move(Error));
            });
        else
            HandBack(std::move(Stations), std::move(Error));
    };
    // Job is passed without a move, so it can still be called below when Enqueue refuses it.
    if (bQueued && Jobs->Enqueue(Job, "diduro radio search"))
        return;
    Job(); // inline without a running job system; after a refused Enqueue it still hands back through the queue
}
