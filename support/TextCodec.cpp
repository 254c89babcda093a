#include "support/TextCodec.h"

#include <array>
#include <cstdint>

namespace {
// Code points of 0x80..0x9F in Windows-1252; the rest equal their byte.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`. Returns its length, 0 when invalid, or
// -1 when the bytes present are a valid start of a sequence cut off by the
// end of the text. The lead and second-byte ranges are those of well-formed
// UTF-8, which leave out overlong forms, surrogates and code points beyond
// U+10FFFF, so even a cut sequence can be judged by its first two bytes.
int Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
    } else {
        return 0;
    }
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b0 == 0xE0)
        low = 0xA0;
    else if (b0 == 0xED)
        high = 0x9F;
    else if (b0 == 0xF0)
        low = 0x90;
    else if (b0 == 0xF4)
        high = 0x8F;
    for (int k = 1; k < len; ++k) {
        if (i + k >= s.size())
            return -1;
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        if (b < low || b > high)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return len;
}
} // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string UserTextToUtf8(std::string_view bytes) {
    bool multiByteSeen = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp;
        const int len = Utf8Sequence(bytes, i, cp);
        if (len == 0)
            return Cp1252ToUtf8(bytes);
        if (len < 0) {
            // A sequence cut off at the end is dropped only when the text has
            // shown itself to be UTF-8 before it: "Spaß" in Windows-1252 ends
            // in the byte 0xDF, which also opens a UTF-8 sequence.
            if (!multiByteSeen)
                return Cp1252ToUtf8(bytes);
            return std::string(bytes.substr(0, i));
        }
        multiByteSeen = multiByteSeen || len > 1;
        i += static_cast<std::size_t>(len);
    }
    return std::string(bytes);
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        const int len = Utf8Sequence(utf8, i, cp);
        if (len <= 0) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < kHighControls.size(); ++k)
            if (kHighControls[k] == cp)
                mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}
