#pragma once
// Fetching the maker's download page over HTTP for the release check.

#include <chrono>
#include <cstddef>
#include <string>

class QUrl;

// The most of a body that is read; the rest is left unread. The download
// page is a few kilobytes, so this only guards against an endless server.
constexpr std::size_t MaxPageBytes = 4 * 1024 * 1024;

// How long one fetch may take as a whole, from the request to the last byte.
constexpr std::chrono::milliseconds DefaultFetchTimeout{30'000};

// An HTTP GET of `address` with the user agent "GetHtml", through the proxy
// that the system's configuration names. Returns the body as bytes, whatever
// the status code, so an error page is returned like any other; at most
// MaxPageBytes of it. A connection that fails or breaks off returns what
// arrived before (nothing, when it failed at once); a fetch that runs past
// the time-out returns nothing.
//
// The call blocks its caller until the fetch is done, but runs a local event
// loop meanwhile: windows repaint and timers run, while user input (mouse,
// keys) waits until the call returns.
std::string FetchPage(const QUrl& address);

// The time-out of FetchPage; tests shorten it. A value of zero or below
// restores DefaultFetchTimeout.
void SetFetchTimeoutForTesting(std::chrono::milliseconds timeout);
