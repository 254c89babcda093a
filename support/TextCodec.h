#pragma once
// The program keeps texts as bytes, as they come from files, the page and its
// own tables. These turn them into UTF-8 where they are shown.

#include <string>
#include <string_view>

// Windows-1252 bytes to UTF-8. The five bytes that code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same number, as the platform's own conversion does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Text from a user's file: taken as UTF-8 when it is valid UTF-8; otherwise
// read as Windows-1252. A multi-byte sequence cut off at the very end (by a
// length limit) is dropped when the rest of the text shows it to be UTF-8
// (it holds another multi-byte character); a lone Windows-1252 letter at the
// end ("Spaß") is not mistaken for one.
std::string UserTextToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters that code page lacks become "?".
// Meant for the program's own constant texts written in UTF-8 sources.
std::string Utf8ToCp1252(std::string_view utf8);
