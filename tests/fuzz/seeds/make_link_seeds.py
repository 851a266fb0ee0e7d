#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_dbuslink and fuzz_reconnect: whole sessions in the targets'
operation bytes (see each one's Harness::Step), so that even a short run starts logged in, with
server text in the names and errors, drops and retries. Run it from this folder after changing
the operations."""

import os

# fuzz_dbuslink
(READ, POLL, TURN, QUIET, CONNECTED, REFUSED, PEER_CLOSED, BUS_CONNECT, BUS_DISCONNECT, BUS_DIAL,
 BUS_HANG_UP, BUS_SHOW, WINDOW_CONNECT, WINDOW_DIAL) = range(14)
AUTH, PASSWORD = 1, 0x10
# A name with a NUL, a C1 control and a mark that reorders text.
NAME = b"Of\0fice\xc2\x9d\xe2\x80\xae"


def read(data):
    assert len(data) < 256
    return bytes([READ, len(data)]) + data


def dial_listed(index):
    return bytes([BUS_DIAL, 0x40 | index])


def dial_named(name):
    assert len(name) < 16
    return bytes([BUS_DIAL, 0x80 | len(name)]) + name


LOGIN = (bytes([CONNECTED]) + read(b"Dial server\nREADY\n")
         + read(b"Connections:\n" + NAME + b"\nHome\n2 connections\nREADY\n")
         + read(b"0:0\nREADY\n") + read(b"DOWN\nREADY\n"))

BUS = {
    "dial-fails-then-up": bytes([0, BUS_CONNECT]) + LOGIN + dial_listed(0)
    + read(b"ERROR: busy\x1b[2J\xe2\x80\xa8line\nREADY\n") + bytes([BUS_DIAL, 0x40])
    + read(b"OK\nREADY\n") + read(b"UP:" + NAME + b":64000\nREADY\n") + bytes([POLL])
    + read(b"TIME\n1:02:03\nREADY\n") + dial_listed(0) + dial_listed(1),
    "hang-up-refused": bytes([0, BUS_CONNECT]) + LOGIN + read(b"UP:Home:1\nREADY\n")
    + bytes([BUS_HANG_UP]) + read(b"ERROR: locked\x07\x7f\nREADY\n") + bytes([BUS_HANG_UP])
    + read(b"OK\nREADY\n") + read(b"DOWN\nREADY\n"),
    "login-refused": bytes([AUTH | PASSWORD]) + dial_named(b"Of\0f\x1b]0;x")
    + bytes([CONNECTED]) + read(b"Dial server\nREADY\n") + read(b"OK\nREADY\n")
    + read(b"OK\nREADY\n") + read(b"NOT AUTHORIZED\nREADY\n") + bytes([PEER_CLOSED]),
    "password-needed": bytes([AUTH, BUS_CONNECT, CONNECTED]) + read(b"Dial server\nREADY\n")
    + bytes([TURN, BUS_DISCONNECT, BUS_SHOW, WINDOW_CONNECT, REFUSED]),
}

# fuzz_reconnect
(R_READ, R_REPLY, R_LOST, R_CONNECTED, R_REFUSED, R_NET_DOWN, R_NET_UP, R_WAKE, R_TIME, R_PROBE_OK,
 R_PROBE_FAILED, R_DISCONNECT, R_CONNECT, R_REQUEST, R_TURN, R_POLL) = range(16)
GREETING, OK, AUTHORIZED, NOT_AUTHORIZED, LIST, LOCKS, DOWN, UP = range(8)
R_AUTH, R_PASSWORD = 1, 4
REQUEST_CONNECT, REQUEST_DISCONNECT, REQUEST_DIAL, REQUEST_HANG_UP = range(4)
BY_BUS = 4


def replies(*which):
    return b"".join(bytes([R_REPLY, w]) for w in which)


R_LOGIN = bytes([R_CONNECTED]) + replies(GREETING, LIST, LOCKS, DOWN)

RECONNECT = {
    "drop-and-retries": bytes([0, R_CONNECT]) + R_LOGIN + bytes([R_LOST, R_TIME, R_PROBE_FAILED,
                                                                 R_TIME, R_PROBE_FAILED, R_TIME,
                                                                 R_TIME, R_TIME, R_PROBE_OK])
    + R_LOGIN + replies(UP) + bytes([R_LOST, R_NET_DOWN, R_NET_UP, R_PROBE_OK, R_REFUSED, R_WAKE,
                                     R_PROBE_OK, R_CONNECTED]) + replies(GREETING),
    "login-refused": bytes([R_AUTH | R_PASSWORD, R_CONNECT, R_CONNECTED])
    + replies(GREETING, OK, OK, NOT_AUTHORIZED) + bytes([R_LOST, R_TIME, R_NET_UP]),
    "disconnect-while-waiting": bytes([0, R_CONNECT]) + R_LOGIN + bytes([R_LOST, R_TIME,
                                                                         R_DISCONNECT, R_PROBE_OK,
                                                                         R_TIME, R_NET_UP, R_WAKE,
                                                                         R_REQUEST,
                                                                         REQUEST_CONNECT])
    + R_LOGIN + bytes([R_LOST, R_REQUEST, REQUEST_DISCONNECT | BY_BUS, R_TIME]),
    "requests-during-retries": bytes([2, R_CONNECT]) + R_LOGIN + bytes([R_LOST, R_REQUEST,
                                                                        REQUEST_HANG_UP, R_TIME,
                                                                        R_REQUEST,
                                                                        REQUEST_DIAL | BY_BUS,
                                                                        R_CONNECTED])
    + replies(GREETING, LIST, LOCKS, DOWN) + bytes([R_TURN, R_POLL, R_LOST, R_TIME, R_PROBE_OK,
                                                    R_DISCONNECT, R_CONNECTED, R_LOST]),
}

for folder, seeds in (("fuzz_dbuslink", BUS), ("fuzz_reconnect", RECONNECT)):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as seed:
            seed.write(data)
