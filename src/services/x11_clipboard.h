#pragma once
// The CLIPBOARD selection spoken directly over Xlib, as the provider pair of
// desktop_clipboard. Writing makes one process-wide owner thread hold the text and answer
// other clients for as long as the program runs; reading asks the current owner for
// UTF-8 text. Every wait is bounded (2 s), no incremental (INCR) transfer is offered (one is
// followed only for STRING from owners that refuse UTF-8), and each thread talks to the
// server over a connection of its own. X errors on these connections (a requestor whose
// window vanished, an oversized property) are ignored; errors of other connections still
// reach the handler installed before.

#include <atomic>
#include <cstddef>
#include <string>

namespace DesktopClipboard {

// Largest text taken in either direction, in bytes. A write is also refused when the text
// does not fit one request of the server (about 16 MiB on servers with BIG-REQUESTS).
inline constexpr std::size_t MaxClipboardBytes = 16777216;

// True when, within 2 s, the owner thread took Text and then owned CLIPBOARD. Without a
// display the first call fails once the thread has given up and later calls fail at once.
// A too large text fails at once and the previous text stays served. After a time-out the
// text stays pending and may still be published later.
bool WriteTextX11(const std::string& Text);

// True when non-empty text was read and Stopping stayed false; Text then holds the bytes
// as the owner sent them. An owner that refuses UTF8_STRING is asked for STRING at once,
// and its Latin-1 bytes come back as UTF-8; that answer may come in pieces (INCR), which
// are gathered within the same deadline. Asks again every 25 ms until the 2 s deadline; returns within
// about 25 ms of Stopping turning true.
bool ReadTextX11(const std::atomic<bool>& Stopping, std::string& Text);

// Installs the pair above as the clipboard providers when DISPLAY names a display.
// Returns whether it did; without it SDL's clipboard stays in use.
bool InstallX11Providers();

} // namespace DesktopClipboard
