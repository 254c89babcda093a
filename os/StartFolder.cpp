#include "os/StartFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {
std::string gPath;
// Identity of the directory the process is in. The process holds that
// directory as its working directory, so even once it is deleted its inode
// stays allocated and no new directory can come to bear the same identity.
bool gKnown = false;
dev_t gDevice = 0;
ino_t gInode = 0;

bool Remember(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0)
        return false;
    gDevice = st.st_dev;
    gInode = st.st_ino;
    return true;
}
} // namespace

void RememberStartFolder() {
    // The C library sizes the buffer for a path of any length.
    char* path = ::getcwd(nullptr, 0);
    gPath = path ? path : "";
    std::free(path);
    gKnown = !gPath.empty() && Remember(".");
}

const std::string& StartFolder() {
    return gPath;
}

bool ReturnToStartFolder() {
    if (!gKnown)
        return false;
    struct stat st {};
    if (::stat(gPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_dev == gDevice && st.st_ino == gInode)
        return false;
    if (::chdir(gPath.c_str()) != 0)
        return false;
    // The directory entered, which may differ from the one just looked at if
    // the path changed in between.
    if (!Remember("."))
        Remember(gPath.c_str());
    return true;
}
