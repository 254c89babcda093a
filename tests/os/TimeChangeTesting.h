#pragma once
// Helpers for the tests of the clock-set and zone watches: TZ set or removed
// for a while, a private folder, the wall clock set to its own reading, and a
// link replaced the way timedatectl replaces /etc/localtime.

#include "tests/ScopedEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// A bound for the wait on a report that the kernel sends at once.
constexpr int kReportWaitMs = 5000;

// Sets TZ to a value, or removes it (nullptr), until destroyed; the C
// library reads the zone anew both times.
class ZoneVariable {
public:
    explicit ZoneVariable(const char* value) {
        FTz.emplace("TZ", value ? std::optional<std::string>(value) : std::nullopt);
        ::tzset();
    }
    ~ZoneVariable() {
        FTz.reset();
        ::tzset();
    }
    ZoneVariable(const ZoneVariable&) = delete;
    ZoneVariable& operator=(const ZoneVariable&) = delete;

private:
    std::optional<ScopedEnvironment> FTz;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pendalo-time-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    bool Valid() const { return !FPath.empty(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Sets the wall clock to the time it reads, which moves it by no more than
// the moment between the two calls, yet counts as a set for the kernel.
// Empty when done, else why not.
inline std::string SetClockToItsOwnReading() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (::clock_settime(CLOCK_REALTIME, &now) == 0)
        return {};
    return std::string("setting the clock needs CAP_SYS_TIME, as root has it: ") +
           std::strerror(errno);
}

// A new link made beside `link` and renamed over it, so that the name never
// goes missing.
inline void ReplaceLinkAtomically(const std::filesystem::path& link,
                                  const std::filesystem::path& target) {
    const auto aside = link.parent_path() / (".#" + link.filename().string());
    std::filesystem::remove(aside);
    std::filesystem::create_symlink(target, aside);
    std::filesystem::rename(aside, link);
}
