#include "tray/XEmbedTrayIcon.h"

#include "dial/FaceSizes.h"
#include "tray/XEmbedPixels.h"

#include "window/DisplayServer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// The system tray protocol's request to dock, and XEmbed's message that the
// window has been embedded.
constexpr std::uint32_t kSystemTrayRequestDock = 0;
constexpr std::uint32_t kXEmbedEmbeddedNotify = 0;
// _XEMBED_INFO: protocol version 0, and the embedder is to map the window.
constexpr std::uint32_t kXEmbedInfo[] = {0, 1};
// Names that tell panels, and anyone listing windows, whose icon it is. The
// title is not the dialog's, which is looked up by its title.
constexpr char kIconTitle[] = "Pendalo tray icon";
// WM_CLASS: instance and class name, each ended by a zero byte.
constexpr char kIconClass[] = "pendalo\0Pendalo";
// A tray that keeps giving the icon back to the root window is asked to
// dock it again at most this often after the first time.
constexpr int kRedockPauseMs = 60000;
// WM_NORMAL_HINTS: the flag of the minimum size (PMinSize).
constexpr std::uint32_t kMinimumSizeHint = 16;

using x11::Ask;
using x11::Atom;
using x11::SelectionOwner;

// The process of the client that made `window`, as the X server knows it
// (local clients only).
std::optional<std::int64_t> ClientPid(xcb_connection_t* c, xcb_window_t window) {
    if (window == XCB_NONE)
        return std::nullopt;
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto reply =
        Ask(c, xcb_res_query_client_ids(c, 1, &spec), xcb_res_query_client_ids_reply);
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(ids.data) == 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return std::nullopt;
}

// The visual a tray manager asks its icons to use, or none.
xcb_visualid_t TrayVisual(xcb_connection_t* c, xcb_window_t manager, xcb_atom_t property) {
    const auto values = x11::Property32(c, manager, property, XCB_ATOM_VISUALID, 1);
    return values && !values->empty() ? xcb_visualid_t((*values)[0]) : xcb_visualid_t(XCB_NONE);
}

using xembed::PixelLayout;

std::optional<PixelLayout> LayoutOf(xcb_connection_t* c, const xcb_screen_t* screen,
                                    xcb_visualid_t visual) {
    PixelLayout layout;
    std::uint8_t kind = 0;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !layout.Depth;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visual) {
                layout.RedMask = visuals.data->red_mask;
                layout.GreenMask = visuals.data->green_mask;
                layout.BlueMask = visuals.data->blue_mask;
                kind = visuals.data->_class;
                layout.Depth = depths.data->depth;
                break;
            }
        }
    }
    if (!layout.Depth ||
        (kind != XCB_VISUAL_CLASS_TRUE_COLOR && kind != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == layout.Depth) {
            layout.BitsPerPixel = formats.data->bits_per_pixel;
            layout.ScanlinePad = formats.data->scanline_pad;
        }
    }
    layout.MostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (!layout.Usable())
        return std::nullopt;
    return layout;
}
} // namespace

struct XEmbedTrayIcon::Connection {
    ~Connection() {
        if (C)
            xcb_disconnect(C);
    }

    bool Ok() const { return C && !xcb_connection_has_error(C); }

    xcb_connection_t* C = nullptr;
    const xcb_screen_t* Screen = nullptr;
    QSocketNotifier* Notifier = nullptr;
    std::uint8_t XFixesFirstEvent = 0;
    bool HasXFixes = false;

    xcb_atom_t TraySelection = XCB_ATOM_NONE;
    xcb_atom_t WindowManagerSelection = XCB_ATOM_NONE;
    xcb_atom_t TrayOpcode = XCB_ATOM_NONE;
    xcb_atom_t TrayVisual = XCB_ATOM_NONE;
    xcb_atom_t XEmbed = XCB_ATOM_NONE;
    xcb_atom_t XEmbedInfo = XCB_ATOM_NONE;
    xcb_atom_t NetWmPid = XCB_ATOM_NONE;
    xcb_atom_t NetWmName = XCB_ATOM_NONE;
    xcb_atom_t Utf8String = XCB_ATOM_NONE;

    xcb_window_t Manager = XCB_NONE;
    std::optional<std::int64_t> ManagerPid;
    std::optional<std::int64_t> WindowManagerPid;

    // The icon window while it is docked or waiting to be.
    xcb_window_t Window = XCB_NONE;
    xcb_gcontext_t Gc = XCB_NONE;
    xcb_colormap_t Colormap = XCB_NONE;
    std::optional<PixelLayout> Layout;
    // The slot the tray gave the icon window (xembed::ToldSlot).
    QSize Slot;
    // A client other than the server told of a size: the real one is asked
    // for once the events at hand are read.
    bool SlotToAsk = false;
    bool Embedded = false;
};

XEmbedTrayIcon::XEmbedTrayIcon(QObject* parent, const QByteArray& display)
    : QObject(parent), FX(std::make_unique<Connection>()), FRedockTimer(new QTimer(this)) {
    FRedockTimer->setSingleShot(true);
    FRedockTimer->setInterval(kRedockPauseMs);
    connect(FRedockTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(FRedockPending, false) && FShown && !FX->Embedded &&
            FX->Manager != XCB_NONE) {
            Dock();
            FRedockTimer->start();
        }
    });
    int screenNumber = 0;
    FX->C = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (!FX->Ok()) {
        std::fprintf(stderr, "pendalo: cannot reach the X server for the tray icon.\n");
        return;
    }
    xcb_connection_t* c = FX->C;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    FX->Screen = screens.data;

    const std::string screen = std::to_string(screenNumber);
    FX->TraySelection = Atom(c, "_NET_SYSTEM_TRAY_S" + screen);
    FX->WindowManagerSelection = Atom(c, "WM_S" + screen);
    FX->TrayOpcode = Atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    FX->TrayVisual = Atom(c, "_NET_SYSTEM_TRAY_VISUAL");
    FX->XEmbed = Atom(c, "_XEMBED");
    FX->XEmbedInfo = Atom(c, "_XEMBED_INFO");
    FX->NetWmPid = Atom(c, "_NET_WM_PID");
    FX->NetWmName = Atom(c, "_NET_WM_NAME");
    FX->Utf8String = Atom(c, "UTF8_STRING");

    // The server tells of every change of the two selections' owners.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        const auto version =
            Ask(c, xcb_xfixes_query_version(c, 5, 0), xcb_xfixes_query_version_reply);
        FX->HasXFixes = version != nullptr;
        FX->XFixesFirstEvent = xfixes->first_event;
    }
    if (FX->HasXFixes) {
        const std::uint32_t changes = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
        for (xcb_atom_t selection : {FX->TraySelection, FX->WindowManagerSelection})
            xcb_xfixes_select_selection_input(c, FX->Screen->root, selection, changes);
    } else {
        std::fprintf(stderr, "pendalo: the X server has no XFIXES extension; the tray icon "
                             "docks only in the tray that runs at start.\n");
    }

    FX->Notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(FX->Notifier, &QSocketNotifier::activated, this, &XEmbedTrayIcon::ReadEvents);
    FollowOwners();
    xcb_flush(c);
    ReadLater();
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    // The notifier goes before the connection that owns its socket.
    delete FX->Notifier;
}

bool XEmbedTrayIcon::IsConnected() const {
    return FX->Ok();
}

bool XEmbedTrayIcon::ManagerPresent() const {
    return FX->Manager != XCB_NONE;
}

std::optional<std::int64_t> XEmbedTrayIcon::ManagerPid() const {
    return FX->ManagerPid;
}

std::uint32_t XEmbedTrayIcon::ManagerWindow() const {
    return FX->Manager;
}

std::optional<std::int64_t> XEmbedTrayIcon::WindowManagerPid() const {
    return FX->WindowManagerPid;
}

bool XEmbedTrayIcon::IsEmbedded() const {
    return FX->Embedded;
}

std::uint32_t XEmbedTrayIcon::WindowId() const {
    return FX->Window;
}

void XEmbedTrayIcon::SetIcon(const QImage& picture) {
    if (picture == FPicture)
        return;
    FPicture = picture;
    Draw();
}

void XEmbedTrayIcon::SetShown(bool shown) {
    if (shown == FShown || !FX->Ok())
        return;
    FShown = shown;
    if (!shown)
        DestroyWindow();
    else if (FX->Manager != XCB_NONE)
        Dock();
    xcb_flush(FX->C);
    ReadLater();
}

void XEmbedTrayIcon::ReadEvents() {
    for (;;) {
        bool ownersChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(FX->C)) {
            const int type = event->response_type & 0x7F;
            if (FX->HasXFixes && type == FX->XFixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
                ownersChanged = true;
            else
                HandleEvent(event);
            std::free(event);
        }
        FlushPointerMove();
        if (!FX->Ok()) {
            // The server has gone; so has every tray.
            FX->Notifier->setEnabled(false);
            FX->Window = XCB_NONE;
            FX->Embedded = false;
            FX->Manager = XCB_NONE;
            FX->ManagerPid.reset();
            FX->WindowManagerPid.reset();
            emit OwnersChanged();
            return;
        }
        if (FX->SlotToAsk && FX->Window != XCB_NONE) {
            // One question for all the sizes that other clients told.
            FX->SlotToAsk = false;
            const QSize before = FX->Slot;
            if (const auto geometry =
                    x11::Ask(FX->C, xcb_get_geometry(FX->C, FX->Window), xcb_get_geometry_reply))
                FX->Slot = xembed::ToldSlot(FX->Slot, geometry->width, geometry->height);
            if (FX->Slot != before)
                Draw();
            continue;
        }
        if (!ownersChanged)
            break;
        // Its questions to the server may bring in more events.
        FollowOwners();
    }
    xcb_flush(FX->C);
}

// Events that came in while we waited for a reply sit in the connection's
// queue, where the socket no longer tells of them.
void XEmbedTrayIcon::ReadLater() {
    QMetaObject::invokeMethod(this, &XEmbedTrayIcon::ReadEvents, Qt::QueuedConnection);
}

void XEmbedTrayIcon::HandleEvent(const void* data) {
    const auto* event = static_cast<const xcb_generic_event_t*>(data);
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
        const auto* e = static_cast<const xcb_expose_event_t*>(data);
        if (e->window == FX->Window && e->count == 0)
            Draw();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // A new size; the server exposes the whole window after it. Any
        // client may send the window such an event (send_event): only the
        // server's own are taken as they stand.
        const auto* e = static_cast<const xcb_configure_notify_event_t*>(data);
        if (e->window != FX->Window)
            break;
        if (event->response_type & 0x80)
            FX->SlotToAsk = true;
        else
            FX->Slot = xembed::ToldSlot(FX->Slot, e->width, e->height);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = static_cast<const xcb_reparent_notify_event_t*>(data);
        if (e->window != FX->Window)
            break;
        const bool embedded = e->parent != FX->Screen->root;
        FX->Embedded = embedded;
        if (embedded) {
            emit Embedded();
        } else {
            // Let go by the tray (the server hands a window back to the
            // root when its embedder ends, and maps it): keep it off the
            // screen until a tray takes it again. Taken away while the
            // tray manager is still there (by another client, or by the
            // tray itself), it asks that tray again.
            xcb_unmap_window(FX->C, FX->Window);
            if (FShown && FX->Manager != XCB_NONE &&
                x11::SelectionOwner(FX->C, FX->TraySelection) == FX->Manager)
                Redock();
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* e = static_cast<const xcb_client_message_event_t*>(data);
        if (e->window == FX->Window && e->type == FX->XEmbed && e->format == 32 &&
            e->data.data32[1] == kXEmbedEmbeddedNotify)
            xcb_map_window(FX->C, FX->Window);
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto* e = static_cast<const xcb_enter_notify_event_t*>(data);
        // Crossings caused by grabs are no movement of the pointer.
        if (e->event == FX->Window && e->mode == XCB_NOTIFY_MODE_NORMAL)
            FPendingMove = QPoint(e->root_x, e->root_y);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = static_cast<const xcb_motion_notify_event_t*>(data);
        if (e->event == FX->Window)
            FPendingMove = QPoint(e->root_x, e->root_y);
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* e = static_cast<const xcb_button_release_event_t*>(data);
        if (e->event != FX->Window)
            break;
        FlushPointerMove();
        emit ButtonReleased(e->detail, QPoint(e->root_x, e->root_y));
        break;
    }
    default:
        // Errors (about windows that went meanwhile) and the rest.
        break;
    }
}

// Of the moves read at one time only the last counts: they all stand for the
// pointer resting on the icon, and the last one is where it rests.
void XEmbedTrayIcon::FlushPointerMove() {
    if (const auto move = std::exchange(FPendingMove, std::nullopt))
        emit PointerMoved(*move);
}

void XEmbedTrayIcon::FollowOwners() {
    xcb_connection_t* c = FX->C;
    const xcb_window_t manager = SelectionOwner(c, FX->TraySelection);
    const auto managerPid = ClientPid(c, manager);
    const auto windowManagerPid = ClientPid(c, SelectionOwner(c, FX->WindowManagerSelection));
    const bool newManager = manager != FX->Manager;
    if (!newManager && managerPid == FX->ManagerPid && windowManagerPid == FX->WindowManagerPid)
        return;
    if (newManager) {
        // The window was made for the old manager's visual, and a manager
        // that went has handed it back to the root.
        DestroyWindow();
        FX->Manager = manager;
    }
    FX->ManagerPid = managerPid;
    FX->WindowManagerPid = windowManagerPid;
    emit OwnersChanged();
    // Whoever listens may have taken the icon out meanwhile.
    if (FShown && FX->Window == XCB_NONE && FX->Manager != XCB_NONE)
        Dock();
}

void XEmbedTrayIcon::Dock() {
    DestroyWindow();
    xcb_connection_t* c = FX->C;
    const xcb_screen_t* screen = FX->Screen;

    // A visual with an alpha channel, where the tray offers one, lets the
    // tray blend the icon over its background; otherwise the window takes
    // its background from the tray (parent-relative) and the face is drawn
    // through its mask.
    xcb_visualid_t visual = TrayVisual(c, FX->Manager, FX->TrayVisual);
    FX->Layout = visual != XCB_NONE ? LayoutOf(c, screen, visual) : std::nullopt;
    if (!FX->Layout || (FX->Layout->Depth != 32 && FX->Layout->Depth != screen->root_depth)) {
        visual = screen->root_visual;
        FX->Layout = LayoutOf(c, screen, visual);
    }
    const bool alpha = FX->Layout && FX->Layout->Depth == 32;
    const std::uint8_t depth = FX->Layout ? FX->Layout->Depth : screen->root_depth;

    FX->Slot = xembed::AskedSlot(FPicture.size());
    FX->Window = xcb_generate_id(c);
    if (visual != screen->root_visual) {
        FX->Colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, FX->Colormap, screen->root, visual);
    }
    // Override-redirect: the window is never a window manager's business,
    // not even when a tray that ends hands it back to the root for a moment.
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    std::uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    std::vector<std::uint32_t> values;
    if (alpha) {
        mask |= XCB_CW_BACK_PIXEL;
        values.push_back(0); // transparent
    } else {
        mask |= XCB_CW_BACK_PIXMAP;
        values.push_back(XCB_BACK_PIXMAP_PARENT_RELATIVE);
    }
    if (FX->Colormap != XCB_NONE) {
        mask |= XCB_CW_BORDER_PIXEL;
        values.push_back(0);
    }
    values.push_back(1);
    values.push_back(events);
    if (FX->Colormap != XCB_NONE) {
        mask |= XCB_CW_COLORMAP;
        values.push_back(FX->Colormap);
    }
    xcb_create_window(c, depth, FX->Window, screen->root, 0, 0, std::uint16_t(FX->Slot.width()),
                      std::uint16_t(FX->Slot.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      mask, values.data());
    FX->Gc = xcb_generate_id(c);
    xcb_create_gc(c, FX->Gc, FX->Window, 0, nullptr);

    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, FX->XEmbedInfo, FX->XEmbedInfo, 32, 2,
                        kXEmbedInfo);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, FX->NetWmPid, XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kIconClass, kIconClass);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof kIconTitle - 1, kIconTitle);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, FX->NetWmName, FX->Utf8String, 8,
                        sizeof kIconTitle - 1, kIconTitle);
    // The size the icon asks for. Trays built on GTK's socket (xfce4-panel)
    // take a window without a minimum size for one that wants to stay
    // hidden and put it off the screen.
    std::uint32_t sizeHints[18] = {};
    sizeHints[0] = kMinimumSizeHint;
    sizeHints[5] = std::uint32_t(FX->Slot.width());
    sizeHints[6] = std::uint32_t(FX->Slot.height());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, FX->Window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);

    xcb_client_message_event_t dock{};
    dock.response_type = XCB_CLIENT_MESSAGE;
    dock.format = 32;
    dock.window = FX->Manager;
    dock.type = FX->TrayOpcode;
    dock.data.data32[0] = XCB_CURRENT_TIME;
    dock.data.data32[1] = kSystemTrayRequestDock;
    dock.data.data32[2] = FX->Window;
    xcb_send_event(c, 0, FX->Manager, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&dock));
    xcb_flush(c);
}

void XEmbedTrayIcon::DestroyWindow() {
    if (FX->Window == XCB_NONE)
        return;
    xcb_free_gc(FX->C, FX->Gc);
    xcb_destroy_window(FX->C, FX->Window);
    if (FX->Colormap != XCB_NONE)
        xcb_free_colormap(FX->C, FX->Colormap);
    FX->Window = XCB_NONE;
    FX->Gc = XCB_NONE;
    FX->Colormap = XCB_NONE;
    FX->Embedded = false;
    FPendingMove.reset();
}

void XEmbedTrayIcon::Redock() {
    // At once; a tray that keeps giving the icon back is asked again only
    // after a pause, so that no loop runs between the two.
    if (FRedockTimer->isActive()) {
        FRedockPending = true;
        return;
    }
    Dock();
    FRedockTimer->start();
}

void XEmbedTrayIcon::Draw() {
    if (FX->Window == XCB_NONE || !FX->Layout || FPicture.isNull() || FX->Slot.isEmpty())
        return;
    xcb_connection_t* c = FX->C;
    const PixelLayout& layout = *FX->Layout;
    const bool alpha = layout.Depth == 32;

    // The face in the middle of the slot: a whole multiple of it where the
    // slot holds one, so that its pixels stay sharp, reduced with its marks
    // kept where the slot is smaller.
    QImage picture = FaceInSlot(FPicture, FX->Slot);
    if (alpha)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A picture that could not be made (no memory) leaves the window as it is.
    const std::optional<int> rowBytes = xembed::RowBytes(picture.width(), layout);
    if (picture.isNull() || !rowBytes)
        return;
    const std::int16_t left = 0;
    const std::int16_t top = 0;

    // The window's background first: transparent, or the tray's own.
    xcb_clear_area(c, 0, FX->Window, 0, 0, 0, 0);
    if (alpha) {
        const std::uint32_t none = XCB_NONE;
        xcb_change_gc(c, FX->Gc, XCB_GC_CLIP_MASK, &none);
    } else {
        std::vector<xcb_rectangle_t> rectangles;
        for (const xembed::Run& run : xembed::OpaqueRuns(picture))
            rectangles.push_back(
                {std::int16_t(run.X), std::int16_t(run.Y), std::uint16_t(run.Width), 1});
        xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_YX_SORTED, FX->Gc, left, top,
                                std::uint32_t(rectangles.size()), rectangles.data());
    }

    // In bands of rows that each fit into one request.
    const int band = xembed::BandRows(*rowBytes, xcb_get_maximum_request_length(c) * 4 - 64);
    for (int first = 0; first < picture.height(); first += band) {
        const int count = std::min(band, picture.height() - first);
        const std::vector<std::uint8_t> pixels = xembed::Pixels(picture, layout, first, count);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, FX->Window, FX->Gc,
                      std::uint16_t(picture.width()), std::uint16_t(count), left,
                      std::int16_t(top + first), 0, std::uint8_t(layout.Depth),
                      std::uint32_t(pixels.size()), pixels.data());
    }
    xcb_flush(c);
}
