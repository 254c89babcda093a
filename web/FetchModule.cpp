// The fetch module's entry: the page fetch behind the table of
// web/FetchModule.h. Built into the module only, never into the program.
#include "web/FetchModule.h"

#include "web/PageFetch.h"

#include <QByteArray>
#include <QUrl>

#include <string>

namespace {

void Fetch(const char* address, FetchSink sink, void* context) {
    const std::string body = FetchPage(QUrl::fromEncoded(QByteArray(address)));
    sink(context, body.data(), body.size());
}

constexpr FetchModuleTable kTable{FetchModuleVersion, &Fetch};

} // namespace

extern "C" Q_DECL_EXPORT const FetchModuleTable* pendalo_fetch_module() {
    return &kTable;
}
