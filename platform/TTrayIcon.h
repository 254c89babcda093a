#pragma once
// The program's icon in the notification area, with the pointer events the
// clock needs: a pointer resting on the icon, and a button released over it.
//
// Two kinds of tray hosts exist on Linux. XEmbed hosts (X11 panels) embed a
// small window of ours: a hover reaches the tray icon as a tooltip event with
// the pointer position, and the button release reaches that window.
// StatusNotifierItem hosts (KDE Plasma, GNOME's extension, Wayland desktops)
// draw the icon themselves: they report no hovers and only an activation, so
// there the title goes into the host's own tooltip instead.

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QSystemTrayIcon>

class TTrayIcon : public QSystemTrayIcon, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Pointer messages, numbered as the program's handler knows them.
    static constexpr int MouseMove = 0x200;
    static constexpr int LeftButtonUp = 0x202;
    static constexpr int RightButtonUp = 0x205;

    explicit TTrayIcon(QObject* parent);
    ~TTrayIcon() override;

    // Adds the icon to the tray; says once on standard error when no tray
    // host exists yet (the icon docks when one appears).
    void Add(const QIcon& icon, const QString& title);
    // Replaces the picture; on hosts that draw their own tooltip, the title
    // becomes that tooltip.
    void Modify(const QIcon& icon, const QString& title);
    void Delete();

    // True when an XEmbed host has embedded the icon's window.
    bool IsEmbedded() const;

signals:
    // A pointer message over the icon and the pointer position (screen pixels).
    void Message(int message, QPoint position);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);
    void UpdateHostTooltip(const QString& title);
    static bool IsTrayWindow(QObject* object);

    bool FReleasesSeen = false;
};
