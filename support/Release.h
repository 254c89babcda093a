#pragma once
// The release date of this build: shown by the information dialog and
// compared with the download page by the release check.

constexpr int ReleaseYear = 2011;
constexpr int ReleaseMonth = 3;
constexpr int ReleaseDay = 18;
