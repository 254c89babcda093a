/*
 * Gives a file's last write as local calendar time, turning away hidden names before the disk is
 * asked.
 */
#include "os/FileStamp.h"

#include "os/PlainFile.h"

std::optional<std::tm> PlainFileLastWriteLocal(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A name such as "faces/" leaves an empty base.
    if (base.empty() || base.front() == '.')
        return std::nullopt;
    const auto status = PlainFileStatus(name);
    if (!status)
        return std::nullopt;
    std::tm local{};
    const std::time_t secs = status->st_mtime;
    if (!localtime_r(&secs, &local))
        return std::nullopt;
    return local;
}
