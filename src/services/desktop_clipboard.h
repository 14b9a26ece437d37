#pragma once
// The one door through which widgets exchange text with the desktop clipboard.
//
// Writing is immediate: WriteText hands the text to the installed write provider, or to
// SDL's clipboard when none is installed. Reading is asynchronous because an owner may be
// slow to answer: a widget owns a TextRequest, calls Start() on paste, polls Take() once
// per frame and inserts the text once Take returns true with non-empty text, and calls
// Stop() when it closes (the destructor does too).
//
// Providers are installed before the first clipboard operation; the setters take no lock.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace DesktopClipboard {

// Fills Text with the clipboard's text and returns true, or returns false. Must watch
// Stopping and give up once it turns true.
using ReadTextProvider = std::function<bool(const std::atomic<bool>& Stopping, std::string& Text)>;
// Publishes Text; true on success.
using WriteTextProvider = std::function<bool(const std::string& Text)>;

// Replace the active provider; an empty one selects SDL's clipboard again.
void SetReadTextProvider(ReadTextProvider Provider);
void SetWriteTextProvider(WriteTextProvider Provider);

// The write provider's result, or SDL's when none is installed.
bool WriteText(const std::string& Text);

// One asynchronous read, one worker thread while it runs. States: idle (no worker),
// running, finished (waiting for Take), and idle again once collected or stopped.
class TextRequest
{
public:
    TextRequest() = default;
    ~TextRequest();
    TextRequest(const TextRequest&) = delete;
    TextRequest& operator=(const TextRequest&) = delete;

    // Starts a read; false, changing nothing, while one is in flight. A finished result
    // that nobody collected is dropped.
    bool Start();
    // True once a read has finished: Text then holds its text, empty when the read found
    // nothing or failed. False (Text emptied) while the read runs or when there is nothing
    // to collect. Never waits for a running read.
    bool Take(std::string& Text);
    // Abandons the read and clears the request. Waits until the provider notices Stopping;
    // SDL's read cannot be interrupted.
    void Stop();
    bool Running() const { return RequestRunning.load(); }

private:
    void Read(ReadTextProvider Provider);

    std::thread Worker;
    std::atomic<bool> RequestRunning{false};
    std::atomic<bool> Stopping{false};
    std::mutex Mutex;
    std::string CompletedText;          // guarded by Mutex
    bool CompletedSuccessfully = false; // guarded by Mutex
};

} // namespace DesktopClipboard
