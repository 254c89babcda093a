/*
 * Packs a file's local last-write time into one ordered integer and compares it with the caller's
 * remembered stamp, which it replaces whenever a time was obtained.
 */
#include "schedule/FileIsNewer.h"

#include "os/FileStamp.h"

std::int32_t PackFileTime(const std::tm& local) {
    constexpr int kFirstYear = 1980;
    constexpr int kLastYear = 2107;
    // Widened before the addition, so a huge tm_year cannot overflow int.
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    int month = local.tm_mon + 1;
    int day = local.tm_mday;
    int hour = local.tm_hour;
    int minute = local.tm_min;
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    int fatYear;
    if (year < kFirstYear) {
        fatYear = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > kLastYear) {
        // The year offset 127 is the largest that fits the seven year bits.
        fatYear = kLastYear - kFirstYear, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    } else {
        fatYear = static_cast<int>(year - kFirstYear);
    }
    const std::uint32_t date = (static_cast<std::uint32_t>(fatYear) << 9) |
                               (static_cast<std::uint32_t>(month) << 5) |
                               static_cast<std::uint32_t>(day);
    // Seconds 10 and 11 both pack as 5, so a second save within the same two-second step does not
    // count as newer.
    const std::uint32_t time = (static_cast<std::uint32_t>(hour) << 11) |
                               (static_cast<std::uint32_t>(minute) << 5) |
                               static_cast<std::uint32_t>(second / 2);
    // The conversion to the signed type is the documented wrap of the FAT form.
    return static_cast<std::int32_t>((date << 16) | time);
}

bool FileIsNewer(const std::string& name, std::int32_t& remembered) {
    const auto lastWrite = PlainFileLastWriteLocal(name);
    if (!lastWrite)
        return false;
    const std::int32_t stamp = PackFileTime(*lastWrite);
    // Must be decided before the remembered stamp is overwritten, or it would always be false.
    const bool newer = remembered < stamp;
    remembered = stamp;
    return newer;
}
