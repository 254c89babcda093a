// The whole-number rule on any text: the result is compared with a reading
// built on std::from_chars, which knows nothing of our loop or its limits.
#include "support/NumberRule.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsDigitOf(char c, int base) {
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// The value and stop position the rule must give, read independently: find
// the prefix and the run of digits, then take the longest run prefix that
// std::from_chars can hold in a signed 32-bit integer.
NumberReading Expected(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int base = 10;
    bool negative = false;
    const std::string_view after = text.substr(i);
    if (after.starts_with('+') || after.starts_with('-')) {
        negative = after.front() == '-';
        i += 1;
    } else if (after.starts_with('$') || after.starts_with('x') || after.starts_with('X')) {
        base = 16;
        i += 1;
    } else if (after.starts_with("0x") || after.starts_with("0X")) {
        base = 16;
        i += 2;
    }
    std::size_t run = i;
    while (run < text.size() && IsDigitOf(text[run], base))
        ++run;

    NumberReading expected;
    std::size_t fitting = i;
    for (std::size_t end = i + 1; end <= run; ++end) {
        std::string digits = negative ? "-" : "";
        digits.append(text.substr(i, end - i));
        std::int32_t value = 0;
        const auto [ptr, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (ec != std::errc() || ptr != digits.data() + digits.size())
            break;
        expected.Value = value;
        fitting = end;
    }
    if (fitting == i || fitting < text.size())
        expected.StopPos = static_cast<int>(fitting) + 1;
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fields longer than this say nothing new and only slow the reference.
    if (size > 64)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const NumberReading got = ReadWholeNumber(text);
    const NumberReading want = Expected(text);
    if (got.Value != want.Value || got.StopPos != want.StopPos) {
        std::fprintf(stderr, "ReadWholeNumber(\"%.*s\") gave %d stop %d, expected %d stop %d\n",
                     static_cast<int>(size), text.data(), got.Value, got.StopPos, want.Value,
                     want.StopPos);
        std::abort();
    }
    return 0;
}
