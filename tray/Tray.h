#pragma once
// The tray as the clock window sees it: a place in the desktop's
// notification area that shows the face with the text of the minute, and
// reports what the pointer did there. TTrayIcon is the real one; tests give
// the clock window one of their own.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

// What the icon shows: the face, and the exact text of the program's tooltip
// window, for hosts that show their own tooltip or menu.
struct TrayView {
    QImage Face;
    QString Text;

    friend bool operator==(const TrayView&, const TrayView&) = default;
};

// What happened over the icon, with what the window it opens needs.
struct TrayMessage {
    enum class Event {
        MouseMove,     // the pointer rests on the icon
        LeftButtonUp,  // the left button was released over it
        RightButtonUp, // the right button was released over it
    };
    Event Kind = Event::MouseMove;
    // The pointer position in screen pixels.
    QPoint Position;
    // The activation token the host handed over for this click, for the
    // window the click opens; empty when none came.
    QString ActivationToken;
};

// The texts the tray itself shows the user, in the interface language.
struct TrayTexts {
    // The desktop notification when no tray has shown the icon in time.
    QString NoTraySummary;
    QString NoTrayBody;
    // The menu's entry that opens the information dialog, for hosts that
    // show a menu instead of reporting clicks.
    QString MenuInformation;
};

class Tray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the icon with `view` (the first call adds it), or brings it up
    // to date. Cheap when nothing changed.
    virtual void Show(const TrayView& view) = 0;
    // Takes the icon out of the notification area for good.
    virtual void Remove() = 0;

signals:
    void Message(const TrayMessage& message);
};

Q_DECLARE_METATYPE(TrayMessage)
