#pragma once
// Helpers shared by the schedule tests: a private temporary folder, files
// written byte for byte with chosen time stamps, and a view of the list.

#include "schedule/Texte.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace schedule_test {

// A fresh folder under the system's temporary folder, removed again at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pendalo-schedule-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        FPath = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Makes `folder` the current directory until destroyed.
class CurrentDirectoryScope {
public:
    explicit CurrentDirectoryScope(const std::filesystem::path& folder)
        : FPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentDirectoryScope() {
        std::error_code ignored;
        std::filesystem::current_path(FPrevious, ignored);
    }
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

private:
    std::filesystem::path FPrevious;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The moment of a local wall-clock date and time.
inline std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

inline std::tm LocalParts(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

inline void SetLastWrite(const std::filesystem::path& path, std::time_t moment) {
    using namespace std::chrono;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::from_sys(system_clock::from_time_t(moment)));
}

// Writes a file and gives it the last-write time `moment`.
inline void WriteFileStamped(const std::filesystem::path& path, const std::string& bytes,
                             std::time_t moment) {
    WriteBytes(path, bytes);
    SetLastWrite(path, moment);
}

using Entries = std::vector<std::pair<int, std::string>>;

inline Entries ListEntries(const tZeitRec* entry) {
    Entries entries;
    for (; entry; entry = entry->Next.get())
        entries.emplace_back(entry->Minute, entry->Text);
    return entries;
}

// The module state as at program start.
inline void ResetSchedule() {
    FreeSchedule();
    ZeitFileTime = -1;
}

} // namespace schedule_test
