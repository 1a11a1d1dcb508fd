#!/usr/bin/env python3
"""An X relay that makes the server read SDL's wake-ups late, every time.

SDL talks to the X server over two connections: one makes the window, the
other only sends the window a wake-up event (a SendEvent request) when an
event comes while the game waits, as a close does. On a loaded machine the
server may read that wake-up after the first connection has destroyed the
window, and answers it with a BadWindow error on the second connection.
This relay does that every time: on a connection that has made no window, a
SendEvent request and everything after it wait until a connection that made
one has closed. All else passes untouched, both ways.

usage: late_wakeup_relay.py SERVER_SOCKET
Listens on 127.0.0.1 and prints the display number for DISPLAY=127.0.0.1:N
first, then a line for every request held ("held SendEvent") and for every
error the server answers on a connection that held one ("error CODE for
request OPCODE"; BadWindow is 3, SendEvent 25).
"""
import selectors
import socket
import struct
import sys

CREATE_WINDOW = 1
SEND_EVENT = 25
X_TCP_PORT = 6000


def pad4(n):
    return (n + 3) & ~3


class Connection:
    """One client's connection, relayed to the server."""

    def __init__(self, client, server):
        self.client = client
        self.server = server
        self.up = b""  # client bytes not yet relayed (whole requests only)
        self.down = b""  # server bytes not yet parsed
        self.setup_sent = False
        self.setup_answered = False
        self.order = "<"
        self.made_window = False
        self.held = []  # requests waiting for the window's connection to close
        self.holding = False
        self.held_any = False

    def split_requests(self):
        """The whole requests in self.up, in order; the rest stays."""
        out = []
        if not self.setup_sent:
            if len(self.up) < 12:
                return out
            self.order = ">" if self.up[0:1] == b"B" else "<"
            name, data = struct.unpack(self.order + "HH", self.up[6:10])
            size = 12 + pad4(name) + pad4(data)
            if len(self.up) < size:
                return out
            out.append((None, self.up[:size]))
            self.up = self.up[size:]
            self.setup_sent = True
        while len(self.up) >= 4:
            opcode = self.up[0]
            (length,) = struct.unpack(self.order + "H", self.up[2:4])
            if length == 0:  # BIG-REQUESTS: the length in the next word
                if len(self.up) < 8:
                    break
                (length,) = struct.unpack(self.order + "I", self.up[4:8])
            size = length * 4
            if size < 4 or len(self.up) < size:
                break
            out.append((opcode, self.up[:size]))
            self.up = self.up[size:]
        return out

    def report_errors(self):
        """Names the errors the server sends on this connection."""
        while True:
            if not self.setup_answered:
                if len(self.down) < 8:
                    return
                (length,) = struct.unpack(self.order + "H", self.down[6:8])
                size = 8 + length * 4
                if len(self.down) < size:
                    return
                self.down = self.down[size:]
                self.setup_answered = True
                continue
            if len(self.down) < 32:
                return
            kind = self.down[0]
            size = 32
            if kind in (1, 35):  # a reply or a generic event, maybe longer
                (extra,) = struct.unpack(self.order + "I", self.down[4:8])
                size += extra * 4
            if len(self.down) < size:
                return
            if kind == 0 and self.held_any:
                print(f"error {self.down[1]} for request {self.down[10]}", flush=True)
            self.down = self.down[size:]


def main():
    server_path = sys.argv[1]
    listener = socket.socket()
    # Display numbers above the ephemeral ports' start map to free ports.
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    print(listener.getsockname()[1] - X_TCP_PORT, flush=True)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ, None)
    connections = []
    window_gone = False

    def release(connection):
        for _, request in connection.held:
            connection.server.sendall(request)
        connection.held = []
        connection.holding = False

    def close(connection):
        nonlocal window_gone
        for sock in (connection.client, connection.server):
            try:
                selector.unregister(sock)
            except (KeyError, ValueError):
                pass
            sock.close()
        if connection.made_window:
            window_gone = True
            for other in connections:
                if other.holding and other.client.fileno() >= 0:
                    release(other)

    while True:
        for key, _ in selector.select():
            if key.data is None:
                client, _ = listener.accept()
                server = socket.socket(socket.AF_UNIX)
                server.connect(server_path)
                connection = Connection(client, server)
                connections.append(connection)
                selector.register(client, selectors.EVENT_READ, (connection, True))
                selector.register(server, selectors.EVENT_READ, (connection, False))
                continue
            connection, from_client = key.data
            try:
                data = key.fileobj.recv(65536)
            except OSError:
                data = b""
            if not data:
                close(connection)
                continue
            if not from_client:
                # Followed from the start, said before the client can read it.
                connection.down += data
                connection.report_errors()
                connection.client.sendall(data)
                continue
            connection.up += data
            for opcode, request in connection.split_requests():
                hold = connection.holding or (opcode == SEND_EVENT and not connection.made_window)
                connection.made_window |= opcode == CREATE_WINDOW
                if hold and not window_gone:
                    connection.holding = connection.held_any = True
                    connection.held.append((opcode, request))
                    if opcode == SEND_EVENT:
                        print("held SendEvent", flush=True)
                else:
                    connection.server.sendall(request)


if __name__ == "__main__":
    main()
