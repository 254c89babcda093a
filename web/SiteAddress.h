#pragma once
// The maker's web site, fixed when the program is built.

#include <string_view>

// Absolute http(s) address of the maker's web site, ending in "/". The
// download page lies at SiteAddress + "downl1de.htm", and a page link that
// holds no "/" is taken to lie directly under it.
extern const std::string_view SiteAddress;
