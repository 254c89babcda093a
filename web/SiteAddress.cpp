/*
 * Takes the site address from the build, which fails without it.
 */
#include "web/SiteAddress.h"

#ifndef PENDALO_SITE_ADDRESS
#error "PENDALO_SITE_ADDRESS must be defined by the build"
#endif

// Set before any dynamic initialiser runs, so those can read it.
constinit const std::string_view SiteAddress = PENDALO_SITE_ADDRESS;
