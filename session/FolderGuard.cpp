#include "session/FolderGuard.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
void Warn(const std::string& folder, const char* why) {
    std::fprintf(stderr, "pendalo: cannot guard %s against a second clock (%s); starting anyway.\n",
                 folder.c_str(), why);
}
} // namespace

bool ClaimFaceFolder(const std::string& folder) {
    if (folder.empty()) {
        Warn("the current folder", "it has no path");
        return true;
    }
    // XDG_RUNTIME_DIR, or Qt's private replacement in the temporary folder
    // when it is not set (Qt warns then). A relative value is not valid.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || QDir::isRelativePath(runtime)) {
        Warn(folder, "no runtime folder");
        return true;
    }
    // Any path, however long or odd its bytes, gives a short, plain name.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    const QByteArray name = QFile::encodeName(runtime) + "/pendalo-" + hash.toHex() + ".lock";

    // Close-on-exec, so that a program the clock opens (a browser, a mail
    // program) does not inherit the lock and outlive the clock with it.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Warn(folder, std::strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // held until the process ends; the descriptor stays open
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        std::fprintf(stderr, "pendalo: a clock is already running in %s; not starting another.\n",
                     folder.c_str());
        return false;
    }
    Warn(folder, std::strerror(error));
    return true;
}
