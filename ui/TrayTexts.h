#pragma once
// The texts of the tray icon itself, in the interface language (GermanUI).

#include "tray/Tray.h"

TrayTexts TrayTextsOfTheLanguage();
