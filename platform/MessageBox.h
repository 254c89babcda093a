#pragma once
// The program's message box: a Qt message box that behaves like the Windows
// one the callers expect (style bits in, button id out).

#include <cstdint>
#include <string>

// Style bits: the buttons the box shows.
constexpr std::uint32_t MB_OK = 0;
constexpr std::uint32_t MB_YESNO = 4;
// Style bit: the error sign, as the standard error box shows it.
constexpr std::uint32_t MB_ICONSTOP = 0x10;
// Ids of the button that closed the box.
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal message box owned by the program. Text and caption are UTF-8,
// each ending at its first zero byte, so that a schedule text or a system
// message in any script shows as it is. Returns the id of the button that
// closed it: IDOK for MB_OK, IDYES or IDNO for MB_YESNO. MB_ICONSTOP adds
// the error sign.
int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);
