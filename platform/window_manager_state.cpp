// The window manager's states of a window (_NET_WM_STATE) on X11, written and sent on Qt's own
// connection; elsewhere nothing.
#include "platform/window_manager_state.h"

#include "platform/x11.h"

#include <QWindow>

#ifdef LYSTREL_X11
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace platform {

#ifdef LYSTREL_X11

namespace {

xcb_connection_t* connection() {
    return x11::QtConnection();
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t staysOnTop = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
};

// Interned once: the program keeps its one X connection for its whole life.
const Atoms& atoms(xcb_connection_t* c) {
    static const Atoms interned = [c] {
        constexpr std::array<const char*, 4> names{"_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
                                                   "_NET_WM_STATE_STAYS_ON_TOP",
                                                   "_NET_WM_STATE_SKIP_TASKBAR"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (size_t i = 0; i < names.size(); ++i)
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t, names.size()> values{};
        for (size_t i = 0; i < names.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
            values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return Atoms{values[0], values[1], values[2], values[3]};
    }();
    return interned;
}

// The atoms of a state, as Qt itself sends the topmost state (ABOVE with the older STAYS_ON_TOP).
std::array<xcb_atom_t, 2> atomsOf(const Atoms& a, WindowManagerState state) {
    switch (state) {
    case WindowManagerState::Above:
        return {a.above, a.staysOnTop};
    case WindowManagerState::SkipTaskbar:
        return {a.skipTaskbar, XCB_ATOM_NONE};
    }
    return {XCB_ATOM_NONE, XCB_ATOM_NONE};
}

// A window that is not mapped: its own _NET_WM_STATE property, written only when it changes.
void editProperty(xcb_connection_t* c, xcb_window_t window, const Atoms& a, std::array<xcb_atom_t, 2> wanted,
                  bool on) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, a.state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> states;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        states.assign(data, data + xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t)));
    }
    bool changed = false;
    for (xcb_atom_t atom : wanted) {
        if (atom == XCB_ATOM_NONE)
            continue;
        const auto found = std::find(states.begin(), states.end(), atom);
        if (on && found == states.end()) {
            states.push_back(atom);
            changed = true;
        } else if (!on && found != states.end()) {
            states.erase(found);
            changed = true;
        }
    }
    if (!changed)
        return;
    if (states.empty())
        xcb_delete_property(c, window, a.state);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.state, XCB_ATOM_ATOM, 32,
                            uint32_t(states.size()), states.data());
}

// A mapped window: the window manager owns its property, so the change is asked for.
void sendMessage(xcb_connection_t* c, xcb_window_t window, const Atoms& a, std::array<xcb_atom_t, 2> wanted,
                 bool on) {
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = a.state;
    event.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.data.data32[1] = wanted[0];
    event.data.data32[2] = wanted[1];
    event.data.data32[3] = 1; // from a normal application
    xcb_send_event(c, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool HasWindowManagerStates() {
    return connection() != nullptr;
}

void SetWindowManagerState(QWindow* window, WindowManagerState state, bool on) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return;
    const Atoms& a = atoms(c);
    if (a.state == XCB_ATOM_NONE)
        return;
    const auto id = xcb_window_t(window->winId()); // read afresh: a window may be made anew
    if (window->isVisible())
        sendMessage(c, id, a, atomsOf(a, state), on);
    else
        editProperty(c, id, a, atomsOf(a, state), on);
    xcb_flush(c);
}

#else

bool HasWindowManagerStates() {
    return false;
}

void SetWindowManagerState(QWindow*, WindowManagerState, bool) {}

#endif

} // namespace platform
