"""A small X session manager (XSMP, through libSM and libICE) for the end-to-end tests of Lystrel.

    session_manager.py

It listens as a desktop's session manager does; a program started with SESSION_MANAGER set to
the network ids it prints registers with it, as Qt's X11 plugin does at start-up. It takes one
command a line on stdin, as a logout drives a session:
    save interact | save none   a save before the session ends (SaveYourself, shutdown), the
                                client allowed to interact with the user or not
    cancelled                   the shutdown was cancelled (ShutdownCancelled)
    die                         the session ends (Die)
and prints, one line each, flushed at once:
    listening <network ids>     ready for a client
    register                    the client registered
    interact-request            it asked for its turn to interact (granted at once)
    interact-done <0|1>         it is done interacting; 1: it cancels the shutdown
    save-done <0|1>             it has saved; 1: successfully
    closed                      it closed the connection or went away
It ends when stdin closes. The libraries are loaded at run time (libSM.so.6 and libICE.so.6,
which Qt's X11 plugin needs anyway), so no development package is needed.
"""

import ctypes
import ctypes.util
import os
import select
import signal
import sys

SM_SAVE_BOTH = 2
SM_INTERACT_STYLE_NONE = 0
SM_INTERACT_STYLE_ANY = 2
ICE_CONNECT_PENDING = 0
ICE_CONNECT_ACCEPTED = 1
ICE_PROCESS_SUCCESS = 0

P = ctypes.c_void_p
INT = ctypes.c_int
REGISTER_CLIENT = ctypes.CFUNCTYPE(INT, P, P, ctypes.c_char_p)
INTERACT_REQUEST = ctypes.CFUNCTYPE(None, P, P, INT)
INTERACT_DONE = ctypes.CFUNCTYPE(None, P, P, INT)
SAVE_YOURSELF_REQUEST = ctypes.CFUNCTYPE(None, P, P, INT, INT, INT, INT, INT)
SAVE_YOURSELF_PHASE2_REQUEST = ctypes.CFUNCTYPE(None, P, P)
SAVE_YOURSELF_DONE = ctypes.CFUNCTYPE(None, P, P, INT)
CLOSE_CONNECTION = ctypes.CFUNCTYPE(None, P, P, INT, P)
SET_PROPERTIES = ctypes.CFUNCTYPE(None, P, P, INT, P)
DELETE_PROPERTIES = ctypes.CFUNCTYPE(None, P, P, INT, P)
GET_PROPERTIES = ctypes.CFUNCTYPE(None, P, P)
HOST_BASED_AUTH = ctypes.CFUNCTYPE(INT, ctypes.c_char_p)
IO_ERROR_HANDLER = ctypes.CFUNCTYPE(None, P)

CALLBACK_NAMES = ("register_client", "interact_request", "interact_done", "save_yourself_request",
                  "save_yourself_phase2_request", "save_yourself_done", "close_connection",
                  "set_properties", "delete_properties", "get_properties")


class SmsCallbacks(ctypes.Structure):
    """SMlib's SmsCallbacks: for each callback, the function and its manager data."""
    _fields_ = [(field, P) for name in CALLBACK_NAMES for field in (name, name + "_data")]


NEW_CLIENT = ctypes.CFUNCTYPE(INT, P, P, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(SmsCallbacks),
                              ctypes.POINTER(ctypes.c_char_p))


class Unavailable(Exception):
    """libSM or libICE cannot be loaded, or the manager cannot listen."""


class SessionManager:
    def __init__(self):
        ice_name, sm_name = ctypes.util.find_library("ICE"), ctypes.util.find_library("SM")
        if not ice_name or not sm_name:
            raise Unavailable("libICE and libSM are needed for a session manager")
        ice, sm = ctypes.CDLL(ice_name), ctypes.CDLL(sm_name)
        self.ice, self.sm = ice, sm
        ice.IceListenForConnections.argtypes = [ctypes.POINTER(INT), ctypes.POINTER(P), INT, ctypes.c_char_p]
        ice.IceComposeNetworkIdList.restype = P
        ice.IceComposeNetworkIdList.argtypes = [INT, P]
        ice.IceGetListenConnectionNumber.argtypes = [P]
        ice.IceSetHostBasedAuthProc.argtypes = [P, HOST_BASED_AUTH]
        ice.IceAcceptConnection.restype = P
        ice.IceAcceptConnection.argtypes = [P, ctypes.POINTER(INT)]
        ice.IceConnectionStatus.argtypes = [P]
        ice.IceProcessMessages.argtypes = [P, P, P]
        ice.IceConnectionNumber.argtypes = [P]
        ice.IceSetIOErrorHandler.argtypes = [IO_ERROR_HANDLER]
        ice.IceSetShutdownNegotiation.argtypes = [P, INT]
        ice.IceCloseConnection.argtypes = [P]
        ice.IceFreeListenObjs.argtypes = [INT, P]
        sm.SmsInitialize.argtypes = [ctypes.c_char_p, ctypes.c_char_p, NEW_CLIENT, P, HOST_BASED_AUTH, INT,
                                     ctypes.c_char_p]
        sm.SmsGenerateClientID.restype = P
        sm.SmsGenerateClientID.argtypes = [P]
        sm.SmsRegisterClientReply.argtypes = [P, P]
        sm.SmsSaveYourself.argtypes = [P, INT, INT, INT, INT]
        for name in ("SmsInteract", "SmsDie", "SmsShutdownCancelled", "SmsSaveComplete", "SmsCleanUp"):
            getattr(sm, name).argtypes = [P]

        self.events = []
        self.client = None  # the SmsConn of the one client
        self.connections = {}  # file descriptor -> IceConn
        # The callbacks stay referenced while the manager lives (ctypes would free them).
        self._keep = [
            REGISTER_CLIENT(self._register_client), INTERACT_REQUEST(self._interact_request),
            INTERACT_DONE(self._interact_done), SAVE_YOURSELF_REQUEST(lambda *a: None),
            SAVE_YOURSELF_PHASE2_REQUEST(lambda *a: None), SAVE_YOURSELF_DONE(self._save_yourself_done),
            CLOSE_CONNECTION(self._close_connection), SET_PROPERTIES(lambda *a: None),
            DELETE_PROPERTIES(lambda *a: None), GET_PROPERTIES(lambda *a: None)]
        self._new_client = NEW_CLIENT(self._new_client_proc)
        self._allow = HOST_BASED_AUTH(lambda host: 1)  # a local test: every client is let in
        self._io_error = IO_ERROR_HANDLER(lambda conn: None)  # the default handler exits
        ice.IceSetIOErrorHandler(self._io_error)

        error = ctypes.create_string_buffer(256)
        if not sm.SmsInitialize(b"lystrel-e2e", b"1", self._new_client, None, self._allow, 256, error):
            raise Unavailable("SmsInitialize: %s" % error.value.decode(errors="replace"))
        count, objects = INT(0), P()
        if not ice.IceListenForConnections(ctypes.byref(count), ctypes.byref(objects), 256, error):
            raise Unavailable("IceListenForConnections: %s" % error.value.decode(errors="replace"))
        self.listen_count, self.listen_objects = count.value, objects
        array = ctypes.cast(objects, ctypes.POINTER(P))
        self.listeners = {}
        for i in range(count.value):
            ice.IceSetHostBasedAuthProc(array[i], self._allow)
            self.listeners[ice.IceGetListenConnectionNumber(array[i])] = array[i]
        ids = ctypes.string_at(ice.IceComposeNetworkIdList(count, objects)).decode()
        # The local transports only: no TCP port is offered to the client.
        local = [i for i in ids.split(",") if i.startswith(("local/", "unix/"))]
        self.network_ids = ",".join(local or ids.split(","))

    # --- the client's messages -------------------------------------------------------------

    def _new_client_proc(self, sms_conn, data, mask, callbacks, failure):
        self.client = sms_conn
        for i, function in enumerate(self._keep):
            setattr(callbacks.contents, CALLBACK_NAMES[i], ctypes.cast(function, P))
            setattr(callbacks.contents, CALLBACK_NAMES[i] + "_data", None)
        mask[0] = (1 << len(CALLBACK_NAMES)) - 1
        return 1

    def _register_client(self, sms_conn, data, previous_id):
        self.sm.SmsRegisterClientReply(sms_conn, self.sm.SmsGenerateClientID(sms_conn))
        self.events.append("register")
        return 1

    def _interact_request(self, sms_conn, data, dialog_type):
        self.events.append("interact-request")
        self.sm.SmsInteract(sms_conn)  # the only client: its turn at once

    def _interact_done(self, sms_conn, data, cancel_shutdown):
        self.events.append("interact-done %d" % bool(cancel_shutdown))

    def _save_yourself_done(self, sms_conn, data, success):
        self.events.append("save-done %d" % bool(success))

    def _close_connection(self, sms_conn, data, count, reasons):
        self.events.append("closed")
        self.sm.SmsCleanUp(sms_conn)
        self.client = None

    # --- driving ---------------------------------------------------------------------------

    def files(self):
        """The file descriptors pump() reads."""
        return list(self.listeners) + list(self.connections)

    def pump(self, ready):
        """Accepts new connections and handles the messages that have arrived on `ready`."""
        for fd in ready:
            if fd in self.listeners:
                status = INT(0)
                conn = self.ice.IceAcceptConnection(self.listeners[fd], ctypes.byref(status))
                if not conn:
                    continue
                while self.ice.IceConnectionStatus(conn) == ICE_CONNECT_PENDING:
                    if self.ice.IceProcessMessages(conn, None, None) != ICE_PROCESS_SUCCESS:
                        break
                if self.ice.IceConnectionStatus(conn) == ICE_CONNECT_ACCEPTED:
                    self.connections[self.ice.IceConnectionNumber(conn)] = conn
            elif fd in self.connections:
                conn = self.connections[fd]
                if self.ice.IceProcessMessages(conn, None, None) != ICE_PROCESS_SUCCESS:
                    del self.connections[fd]
                    if self.client is not None:
                        self.events.append("closed")
                        self.sm.SmsCleanUp(self.client)
                        self.client = None
                    self.ice.IceSetShutdownNegotiation(conn, 0)
                    self.ice.IceCloseConnection(conn)
    def save_yourself(self, interact):
        """A save before the session ends (shutdown), global and local, the client allowed to
        interact with the user or not."""
        self.sm.SmsSaveYourself(self.client, SM_SAVE_BOTH, 1,
                                SM_INTERACT_STYLE_ANY if interact else SM_INTERACT_STYLE_NONE, 0)

    def shutdown_cancelled(self):
        self.sm.SmsShutdownCancelled(self.client)

    def die(self):
        self.sm.SmsDie(self.client)

    def close(self):
        for conn in self.connections.values():
            self.ice.IceSetShutdownNegotiation(conn, 0)
            self.ice.IceCloseConnection(conn)
        self.connections = {}
        if self.listen_objects:
            self.ice.IceFreeListenObjs(self.listen_count, self.listen_objects)
            self.listen_objects = None


def main():
    # Stopped by a signal, it still closes its listening socket (libICE removes the socket file).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        manager = SessionManager()
    except Unavailable as reason:
        print("unavailable %s" % reason, flush=True)
        return 3
    print("listening %s" % manager.network_ids, flush=True)
    commands = {"save interact": lambda: manager.save_yourself(True),
                "save none": lambda: manager.save_yourself(False),
                "cancelled": manager.shutdown_cancelled, "die": manager.die}
    try:
        while True:
            ready, _, _ = select.select([sys.stdin.fileno()] + manager.files(), [], [])
            if sys.stdin.fileno() in ready:
                line = os.read(sys.stdin.fileno(), 1024)
                if not line:
                    return 0
                for command in line.decode().splitlines():
                    if manager.client is not None and command in commands:
                        commands[command]()
            manager.pump([fd for fd in ready if fd != sys.stdin.fileno()])
            while manager.events:
                print(manager.events.pop(0), flush=True)
    finally:
        manager.close()


if __name__ == "__main__":
    sys.exit(main())
