/*
 * Builds the German or English set afresh on each call, so the result follows GermanUI as it
 * stands at that moment.
 */
#include "ui/TrayTexts.h"

#include "support/zusatz.h"

TrayTexts TrayTextsOfTheLanguage() {
    // The braces fill TrayTexts by position, so both languages must list their texts in the same
    // order.
    if (GermanUI)
        return {QStringLiteral("Kein Infobereich"),
                QStringLiteral("Pendalo lebt im Infobereich der Kontrollleiste, aber es läuft "
                               "keiner. Die Uhr erscheint, sobald einer startet."),
                QStringLiteral("Informationen …")};
    return {QStringLiteral("No notification area"),
            QStringLiteral("Pendalo lives in the notification area of the panel, but none is "
                           "running. The clock appears as soon as one starts."),
            QStringLiteral("Information …")};
}
