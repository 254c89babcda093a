/*
 * Takes the local write time and the version from a single stat, so both describe the same state
 * of the file.
 */
#include "os/FileStamp.h"

#include "os/PlainFile.h"

std::optional<PlainFileWrite> PlainFileLastWrite(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The base is empty for "pics/", and ".a" for "pics/.a"; both give nothing.
    if (base.empty() || base.front() == '.')
        return std::nullopt;
    const auto status = PlainFileStatus(name);
    if (!status)
        return std::nullopt;
    PlainFileWrite write;
    const std::time_t secs = status->st_mtim.tv_sec;
    if (!localtime_r(&secs, &write.LocalTime))
        return std::nullopt;
    // Filled by position, so the order must match FileVersion's fields.
    write.Version = {status->st_dev, status->st_ino, status->st_size, status->st_mtim.tv_sec,
                     status->st_mtim.tv_nsec};
    return write;
}
