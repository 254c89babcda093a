#include "window/WaylandDecoration.h"

#include "platform/TWindowFrame.h"
#include "window/DisplayServer.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <dlfcn.h>
#include <type_traits>
#include <wayland-client-core.h>

namespace {

constexpr const char* kDecorationManager = "zxdg_decoration_manager_v1";
constexpr uint32_t kGetRegistry = 1; // wl_display.get_registry

// The Wayland client library, taken from the process when Qt has loaded it
// for its Wayland connection, so that an X11 session does not load it only
// for this question.
struct WaylandClient {
    decltype(&wl_display_connect) Connect;
    decltype(&wl_display_roundtrip) Roundtrip;
    decltype(&wl_display_disconnect) Disconnect;
    decltype(&wl_proxy_marshal_flags) MarshalFlags;
    decltype(&wl_proxy_get_version) Version;
    decltype(&wl_proxy_add_listener) AddListener;
    decltype(&wl_proxy_destroy) Destroy;
    const wl_interface* RegistryInterface;

    bool Load() {
        void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return false;
        const auto symbol = [library](auto& target, const char* name) {
            target =
                reinterpret_cast<std::remove_reference_t<decltype(target)>>(dlsym(library, name));
            return target != nullptr;
        };
        const bool complete =
            symbol(Connect, "wl_display_connect") && symbol(Roundtrip, "wl_display_roundtrip") &&
            symbol(Disconnect, "wl_display_disconnect") &&
            symbol(MarshalFlags, "wl_proxy_marshal_flags") &&
            symbol(Version, "wl_proxy_get_version") &&
            symbol(AddListener, "wl_proxy_add_listener") && symbol(Destroy, "wl_proxy_destroy") &&
            symbol(RegistryInterface, "wl_registry_interface");
        dlclose(library); // the Wayland connection of Qt keeps it loaded
        return complete;
    }
};

struct RegistryListener {
    void (*Global)(void*, wl_proxy*, uint32_t, const char*, uint32_t);
    void (*GlobalRemove)(void*, wl_proxy*, uint32_t);
};

void Global(void* data, wl_proxy*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, kDecorationManager) == 0)
        *static_cast<bool*>(data) = true;
}

void GlobalRemoved(void*, wl_proxy*, uint32_t) {}

const RegistryListener kRegistryListener = {Global, GlobalRemoved};

// Whether the compositor announces server-side window frames. A connection of
// its own, closed again, so Qt's connection is not touched.
bool CompositorOffersFrames() {
    WaylandClient wl{};
    if (!wl.Load())
        return false;
    wl_display* display = wl.Connect(nullptr);
    if (!display)
        return false;
    auto* displayProxy = reinterpret_cast<wl_proxy*>(display);
    wl_proxy* registry = wl.MarshalFlags(displayProxy, kGetRegistry, wl.RegistryInterface,
                                         wl.Version(displayProxy), 0, nullptr);
    bool offered = false;
    if (registry) {
        wl.AddListener(
            registry,
            reinterpret_cast<void (**)()>(const_cast<RegistryListener*>(&kRegistryListener)),
            &offered);
        if (wl.Roundtrip(display) < 0)
            offered = false;
        wl.Destroy(registry);
    }
    wl.Disconnect(display);
    return offered;
}

} // namespace

void SkipClientFramesWhereCompositorDrawsThem() {
    if (!OnWayland())
        return;
    // A socket handed over by the parent is Qt's connection; it cannot be
    // opened a second time.
    if (qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") ||
        qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return;
    if (CompositorOffersFrames())
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

void FrameWhereQtWould(QWidget* window) {
    // Qt reads the variable as a number, as here.
    if (OnWayland() && qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") == 0)
        TWindowFrame::Install(window);
}
