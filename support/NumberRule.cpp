/*
 * Turns the front of a text into a signed 32-bit number in a single pass: blanks, then a sign or a
 * hexadecimal prefix, then digits. One index runs through all the steps, so where it halts also
 * yields the stop position.
 */
#include "support/NumberRule.h"

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

NumberReading ReadWholeNumber(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    bool hex = false;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Accumulate the magnitude; the negative side has room for one more.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    NumberReading result;
    for (; i < n; ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        // With magnitude at most 2147483648, this product and sum fit 64 bits, so the limit test
        // sees the true value.
        const std::int64_t next = magnitude * (hex ? 16 : 10) + digit;
        if (next > limit)
            break;
        magnitude = next;
        anyDigit = true;
    }
    result.Value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    // "12a" gives 12 with stop 3; a lone "-" gives 0 with stop 2.
    if (i < n || !anyDigit)
        result.StopPos = static_cast<int>(i) + 1;
    return result;
}
