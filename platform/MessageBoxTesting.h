#pragma once
// Test seam for ShowMessageBox: a test can answer message boxes in advance
// instead of clicking a real one.

#include <cstdint>
#include <functional>
#include <string>

// Called instead of showing a box, with the text and caption as the box
// would show them (UTF-8, cut at the first zero byte) and the flags; its
// result is what ShowMessageBox returns. An empty function shows
// real boxes again.
using MessageBoxAnswerer =
    std::function<int(const std::string& text, const std::string& caption, std::uint32_t flags)>;

void SetMessageBoxAnswererForTesting(MessageBoxAnswerer answerer);
