// The startup-notification "remove" message of a start that shows no window, sent through Qt's
// own X connection.
#include "platform/startup_feedback.h"
#include "platform/x11.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#ifdef LYSTREL_X11
#include <algorithm>
#include <cstdlib>
#include <cstring>
#endif

namespace platform {
namespace {

QByteArray& keptId() {
    static QByteArray id;
    return id;
}

#ifdef LYSTREL_X11
// A value of a startup-notification message: in double quotes, with a backslash before each
// double quote and backslash in it, so that spaces and quotes stay in the value.
QByteArray quotedValue(const QByteArray& value) {
    QByteArray quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The root window of DISPLAY's screen.
xcb_window_t rootWindow(xcb_connection_t* connection) {
    int screen = 0;
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(nullptr, &host, &number, &screen) == 0)
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_window_t root = roots.rem > 0 ? roots.data->root : xcb_window_t(XCB_WINDOW_NONE);
    for (; roots.rem > 0; xcb_screen_next(&roots), --screen) {
        if (screen == 0) {
            root = roots.data->root;
            break;
        }
    }
    return root;
}

// An X message of the startup-notification protocol: the text and its closing NUL in client
// messages of 20 bytes to the root window, the first of type _NET_STARTUP_INFO_BEGIN and the
// rest _NET_STARTUP_INFO, each naming a window made for the message (receivers join the pieces
// by it), then the window destroyed.
void broadcast(xcb_connection_t* connection, const QByteArray& text) {
    const xcb_window_t root = rootWindow(connection);
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const xcb_window_t sender = xcb_generate_id(connection);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    const QByteArray bytes = text + '\0';
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + at,
                    size_t(std::min<qsizetype>(20, bytes.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(connection, sender);
    // A round trip: the server has handled every request above once its answer is here, so
    // the process may end right after.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
#endif

} // namespace

void KeepStartupId() {
    keptId() = qgetenv("DESKTOP_STARTUP_ID");
}

void EndStartupFeedback() {
#ifdef LYSTREL_X11
    const QByteArray& id = keptId();
    if (id.isEmpty() || !qGuiApp)
        return;
    if (xcb_connection_t* connection = x11::QtConnection())
        broadcast(connection, "remove: ID=" + quotedValue(id));
#endif
}

} // namespace platform
