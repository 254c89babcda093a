/*
 * Lets only regular files through, checked by name before opening and again on the open
 * descriptor.
 */
#include "os/PlainFile.h"

#include <fcntl.h>
#include <unistd.h>

std::optional<struct stat> PlainFileStatus(const std::string& name) {
    struct stat status {};
    // A dangling link makes stat fail and also gives empty.
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status;
}

int OpenPlainFile(const std::string& name) {
    if (!PlainFileStatus(name))
        return -1;
    // O_NONBLOCK has no effect on the reads of a regular file.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    // The caller owns this descriptor and has to close it.
    return descriptor;
}
