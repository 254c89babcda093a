#pragma once
// Reading a whole number from text, the one rule that both the schedule file
// and the release check use.

#include <cstdint>
#include <string_view>

struct NumberReading {
    std::int32_t Value = 0; // the value read up to the stop
    int StopPos = 0;        // 1-based position where reading stopped; 0 = whole text read
};

// Blanks (byte 32) at the front are skipped. Then either an optional "+" or
// "-" with decimal digits, or (without a sign) a "$", "x", "X", "0x" or "0X"
// prefix with hexadecimal digits. Reading stops at the first character that
// does not fit; a prefix or sign without a digit behind it stops just after
// it, and an empty text stops at position 1. A digit that would carry the
// value out of the signed 32-bit range counts as a stop at that digit.
NumberReading ReadWholeNumber(std::string_view text);
