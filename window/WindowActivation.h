#pragma once
// A window opened for a click on the tray icon, with the desktop's leave to
// take the focus. A host that draws the icon itself hands the item an
// activation token before the click (Plasma before every click, GNOME's
// extension before Activate and the menu's entries); the window that click
// opens carries it where the platform takes one. Qt 6.4 has no call for it:
// - Wayland: Qt activates a window through xdg-activation with the token in
//   XDG_ACTIVATION_TOKEN when asked to activate it and the compositor offers
//   xdg_activation_v1. The variable is set for that one activation only, so
//   that no program the clock starts later (the mail client) inherits it.
// - X11: the token is the window's startup id (_NET_STARTUP_ID), which the
//   window manager reads when it maps the window.
// Elsewhere, or without a token, the window is activated as before.

class QString;
class QWidget;

// Before `window` is shown: on X11 it carries `token` as its startup id, or
// none for an empty token (one from an earlier showing goes). Creates the
// native window if need be.
void PrepareActivation(QWidget* window, const QString& token);

// Brings the shown `window` to the front and asks for the input focus, on
// Wayland with `token`.
void Activate(QWidget* window, const QString& token);
