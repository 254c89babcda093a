#pragma once
// The clock's icon in an XEmbed tray, the system tray of X11 panels (tint2,
// polybar, i3bar, xfce4-panel, MATE's notification area): a small window of
// ours that the tray manager, the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>, embeds in its panel when asked to dock it. The
// window draws the face itself and gets the pointer itself, so a pointer
// resting on the icon and a button released over it reach the clock as they
// happen.
//
// It speaks to the X server over a connection of its own, read whenever the
// server has sent something (no polling). So the icon's pointer events reach
// the clock however Qt's windows stand: an application-modal message box
// withholds pointer input from Qt's other windows, not from this one. The
// same connection follows the owners of the tray selection and of the window
// manager's selection WM_S<screen> (XFixes tells of every change): the icon
// docks again in every tray manager that comes, and the owners' processes are
// known where the server tells them (X Resource extension), for the choice
// between this icon and the StatusNotifierItem (TrayChoice.h).

#include <QImage>
#include <QObject>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

class XEmbedTrayIcon : public QObject {
    Q_OBJECT
public:
    // Connects to the X server `display` names (DISPLAY when empty) and
    // starts following the owners; the icon is not docked until SetShown.
    explicit XEmbedTrayIcon(QObject* parent, const QByteArray& display = {});
    ~XEmbedTrayIcon() override;

    // False when the X server could not be reached; then nothing is shown.
    bool IsConnected() const;

    // Whether a tray manager owns the tray selection now, and its process
    // where the server knows it.
    bool ManagerPresent() const;
    std::optional<std::int64_t> ManagerPid() const;
    // The window that owns the tray selection, 0 while there is none; a
    // tray manager that starts anew comes with a new one.
    std::uint32_t ManagerWindow() const;
    // The process of the window manager (the owner of WM_S<screen>), where known.
    std::optional<std::int64_t> WindowManagerPid() const;

    // The picture to show, drawn at the size the tray gives the icon.
    void SetIcon(const QImage& picture);
    // Docks the icon in the tray manager there is, and in every one that
    // comes later (true), or takes it out of the tray (false).
    void SetShown(bool shown);
    bool IsShown() const { return FShown; }
    // True while a tray manager holds the icon window embedded.
    bool IsEmbedded() const;
    // The icon window's id, 0 while there is none.
    std::uint32_t WindowId() const;

signals:
    // The owner of the tray selection or of the window manager's selection
    // changed (ManagerPresent, ManagerPid and WindowManagerPid tell the new).
    void OwnersChanged();
    // A tray manager embedded the icon.
    void Embedded();
    // The pointer came onto the icon or moved over it, to this position on
    // the screen.
    void PointerMoved(QPoint position);
    // A pointer button (1 left, 2 middle, 3 right, ...) was released over
    // the icon, with the pointer at this position on the screen.
    void ButtonReleased(int button, QPoint position);

private:
    struct Connection;

    void ReadEvents();
    void ReadLater();
    void HandleEvent(const void* event);
    void FlushPointerMove();
    void FollowOwners();
    void Dock();
    void DestroyWindow();
    void Redock();
    void Draw();

    std::unique_ptr<Connection> FX;
    QTimer* FRedockTimer;
    bool FRedockPending = false;
    QImage FPicture;
    bool FShown = false;
    std::optional<QPoint> FPendingMove;
};
