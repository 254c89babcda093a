// Broken fetch modules for the loader's tests: built once without the
// entry and once with an entry whose table is of another version. Neither
// may ever be called to fetch.
#include "web/FetchModule.h"

#include <QtGlobal>

#include <cstdlib>

#if FAKE_MODULE_HAS_ENTRY
namespace {

void Fetch(const char*, FetchSink, void*) {
    std::abort();
}

constexpr FetchModuleTable kTable{FetchModuleVersion + 1, &Fetch};

} // namespace

extern "C" Q_DECL_EXPORT const FetchModuleTable* pendalo_fetch_module() {
    return &kTable;
}
#else
extern "C" Q_DECL_EXPORT int pendalo_fetch_something_else() {
    return 0;
}
#endif
