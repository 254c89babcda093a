#pragma once
// The interface between the program and its fetch module, the shared object
// that holds the page fetch and is the only part of the program that links
// Qt Network. The program loads the module at the first fetch, so a clock
// that is never asked to check its release never maps the network stack.
//
// The module exports one C function, FetchModuleEntryName, that returns a
// table of function pointers. Its Version changes with every change of the
// table or of what its functions mean, so that a module left behind by
// another build is refused instead of being called the wrong way.

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t FetchModuleVersion = 1;

// The file name of the module, in the module folder (FetchModuleLoader.h).
constexpr char FetchModuleFileName[] = "pendalo-fetch.so";

// The name of the exported entry, of type FetchModuleEntry.
constexpr char FetchModuleEntryName[] = "pendalo_fetch_module";

// Receives a fetched body: `size` bytes at `data`, valid during the call.
using FetchSink = void (*)(void* context, const char* data, std::size_t size);

struct FetchModuleTable {
    // FetchModuleVersion of the module's build; stays the first member in
    // every version, so that any module's version can be read.
    std::uint32_t Version;
    // FetchPage (web/PageFetch.h) of `address`, an absolute URL in its
    // encoded form (QUrl::toEncoded); hands the body to `sink` exactly once
    // (with size 0 for an empty body) before it returns.
    void (*Fetch)(const char* address, FetchSink sink, void* context);
};

extern "C" {
using FetchModuleEntry = const FetchModuleTable* (*)();
}
