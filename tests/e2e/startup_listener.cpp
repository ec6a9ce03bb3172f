// lystrel_e2e_startup_listener: listens on the X display's root window for the messages of the
// startup-notification protocol, as a launcher that shows start-up feedback does, for the
// end-to-end tests.
//
//   lystrel_e2e_startup_listener
//
// It prints, one line each, flushed at once:
//   ready                 it listens (every message sent from now on is seen)
//   message <text>        one whole message, its pieces joined (the text as sent, without the
//                         closing NUL)
// and runs until it is stopped. Pieces are joined per sending window, as the protocol says: the
// first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, the last one ending in NUL.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 2;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; roots.rem > 0 && screenNumber > 0; --screenNumber)
        xcb_screen_next(&roots);
    const xcb_window_t root = roots.data->root;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");

    // Client messages sent with PropertyChangeMask reach the clients that listen for it.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> pending; // the pieces so far, by sending window
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string& text = pending[message->window];
                if (message->type == begin)
                    text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                const void* end = std::memchr(bytes, '\0', 20);
                text.append(bytes, end ? size_t(static_cast<const char*>(end) - bytes) : 20);
                if (end) {
                    std::printf("message %s\n", text.c_str());
                    std::fflush(stdout);
                    pending.erase(message->window);
                }
            }
        }
        std::free(event);
    }
    return 0;
}
