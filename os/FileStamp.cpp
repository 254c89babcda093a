#include "os/FileStamp.h"

#include <sys/stat.h>

std::optional<std::tm> PlainFileLastWriteLocal(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty() || base.front() == '.')
        return std::nullopt;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::tm local{};
    const std::time_t secs = st.st_mtime;
    if (!localtime_r(&secs, &local))
        return std::nullopt;
    return local;
}
