/*
 * Loads the shared object that does the page fetching and forwards each fetch to the function
 * table it exports. FetchPageThroughModule calls LoadTable while gTable is null and keeps the
 * table it gets, so later fetches skip the loading. LoadTable checks file, library, entry, table
 * and version in that order; the first failure is reported through Refuse and leaves gTable null.
 */
#include "web/FetchModuleLoader.h"

#include "web/FetchModule.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

#include <cstdio>

namespace {

QString gPathForTesting;
// The table of the module that was loaded, or null before the first fetch
// and after a failed load. Once loaded, the module is never unloaded.
const FetchModuleTable* gTable = nullptr;

void Refuse(const QString& path, const QString& reason) {
    std::fprintf(stderr, "pendalo: cannot use the fetch module %s: %s\n",
                 QFile::encodeName(path).constData(), reason.toLocal8Bit().constData());
}

const FetchModuleTable* LoadTable() {
    const QString path = gPathForTesting.isEmpty() ? FetchModulePath() : gPathForTesting;
    if (!QFileInfo::exists(path)) {
        Refuse(path, QStringLiteral("no such file"));
        return nullptr;
    }
    // Destroying a QLibrary leaves its library loaded; only unload() would
    // unmap it, and nothing calls that.
    static QLibrary* library = nullptr;
    // The pointer is static, so a retry or a load from another path frees the previous QLibrary
    // object here; on the first call it is null and delete does nothing.
    delete library;
    library = new QLibrary(path);
    if (!library->load()) {
        Refuse(path, library->errorString());
        return nullptr;
    }
    const auto entry = reinterpret_cast<FetchModuleEntry>(library->resolve(FetchModuleEntryName));
    if (entry == nullptr) {
        Refuse(path, QStringLiteral("it has no entry %1").arg(QLatin1String(FetchModuleEntryName)));
        return nullptr;
    }
    const FetchModuleTable* table = entry();
    if (table == nullptr) {
        Refuse(path, QStringLiteral("its entry gives no table"));
        return nullptr;
    }
    if (table->Version != FetchModuleVersion) {
        Refuse(path, QStringLiteral("it is of version %1, this program needs version %2")
                         .arg(table->Version)
                         .arg(FetchModuleVersion));
        return nullptr;
    }
    return table;
}

} // namespace

QString FetchModulePath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/" PENDALO_FETCH_MODULE_DIR "/") + QLatin1String(FetchModuleFileName);
}

void SetFetchModulePathForTesting(const QString& path) {
    gPathForTesting = path;
    gTable = nullptr;
}

std::string FetchPageThroughModule(const QUrl& address) {
    if (gTable == nullptr)
        gTable = LoadTable();
    if (gTable == nullptr)
        return {};
    std::string body;
    // Held in a local so that the bytes behind constData() live until Fetch returns.
    const QByteArray encoded = address.toEncoded();
    // A lambda without captures converts to the plain pointer FetchSink, so body travels through
    // context; assign copies the bytes before they cease to be valid.
    gTable->Fetch(
        encoded.constData(),
        [](void* context, const char* data, std::size_t size) {
            static_cast<std::string*>(context)->assign(data, size);
        },
        &body);
    return body;
}
