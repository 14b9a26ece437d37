#include "services/desktop_clipboard.h"

#include <utility>

#include "platform/sdl_compat_clipboard.h"

namespace DesktopClipboard {
namespace {

// Function-local so that they exist before any static initialiser of another file uses
// the clipboard, and last until process exit.
ReadTextProvider& ActiveReadProvider()
{
    static ReadTextProvider Provider;
    return Provider;
}

WriteTextProvider& ActiveWriteProvider()
{
    static WriteTextProvider Provider;
    return Provider;
}

bool ReadThroughSDL(std::string& Text)
{
    Text.clear();
    if (!sdl_compat::HasClipboardText())
        return false;
    if (!sdl_compat::GetClipboardText(Text))
        return false;
    return !Text.empty();
}

} // namespace

void SetReadTextProvider(ReadTextProvider Provider)
{
    ActiveReadProvider() = std::move(Provider);
}

void SetWriteTextProvider(WriteTextProvider Provider)
{
    ActiveWriteProvider() = std::move(Provider);
}

bool WriteText(const std::string& Text)
{
    if (const WriteTextProvider& Provider = ActiveWriteProvider())
        return Provider(Text);
    return sdl_compat::SetClipboardText(Text);
}

TextRequest::~TextRequest()
{
    Stop();
}

bool TextRequest::Start()
{
    if (RequestRunning.load())
        return false;
    // A finished read nobody collected: its text is dropped below.
    if (Worker.joinable())
        Worker.join();
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        CompletedText.clear();
        CompletedSuccessfully = false;
    }
    Stopping.store(false);
    RequestRunning.store(true);
    // The provider is copied here, on the widget's thread, so the worker never reads the
    // process-wide slot that the setters write.
    Worker = std::thread(&TextRequest::Read, this, ActiveReadProvider());
    return true;
}

void TextRequest::Read(ReadTextProvider Provider)
{
    std::string Text;
    bool Success = false;
    if (!Stopping.load()) {
        const bool Result = Provider ? Provider(Stopping, Text) : ReadThroughSDL(Text);
        Success = Result && !Stopping.load() && !Text.empty();
    }
    if (!Stopping.load()) {
        // Whatever a failed provider left in Text is not the clipboard's text.
        if (!Success)
            Text.clear();
        std::lock_guard<std::mutex> Lock(Mutex);
        CompletedText = std::move(Text);
        CompletedSuccessfully = Success;
    }
    // Published before the flag clears, so Take, which joins only after seeing it clear,
    // finds the result and never blocks on a running read.
    RequestRunning.store(false);
}

bool TextRequest::Take(std::string& Text)
{
    Text.clear();
    if (RequestRunning.load())
        return false;
    if (!Worker.joinable())
        return false;
    Worker.join();
    std::lock_guard<std::mutex> Lock(Mutex);
    Text = std::move(CompletedText);
    CompletedText.clear();
    CompletedSuccessfully = false;
    return true;
}

void TextRequest::Stop()
{
    Stopping.store(true);
    if (Worker.joinable())
        Worker.join();
    RequestRunning.store(false);
    std::lock_guard<std::mutex> Lock(Mutex);
    CompletedText.clear();
    CompletedSuccessfully = false;
}

} // namespace DesktopClipboard
