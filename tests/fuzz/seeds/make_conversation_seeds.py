#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_conversation: whole conversations in the target's operation
bytes (see Harness::Step), so that even a short run starts from replies that end, handlers that
run and follow-ups that go out. Run it from this folder after changing the operations."""

READ, FLOOD, DROP, POLL, TURN, QUIET, CONNECT, TYPED, DISCONNECT, MENU, CLOSE, FINISH = range(12)
MENU_ITEMS = ["dial", "hang-up", "lock dials", "lock hang-ups", "refresh", "version", "clients",
              "history", "licence", "connection info", "select"]


def read(text):
    data = text.encode("latin-1")
    assert len(data) < 256
    return bytes([READ, len(data)]) + data


def menu(name):
    return bytes([MENU, MENU_ITEMS.index(name)])


def typed(text):
    data = text.encode("latin-1")
    return bytes([TYPED, len(data)]) + data


def flood(piece, units):
    data = piece.encode("latin-1")
    return bytes([FLOOD, len(data) - 1]) + data + bytes([units])


LOGIN = (bytes([CONNECT, 1]) + read("Dial server\nREADY\n")
         + read("Connections:\nOffice\nHome\n2 connections\nREADY\n")
         + read("0:0\nREADY\n") + read("DOWN\nREADY\n"))
AUTH_LOGIN = (bytes([CONNECT, 1]) + read("Dial server\nREADY\n") + read("OK\nREADY\n")
              + read("OK\nREADY\n") + read("AUTHORIZED\nREADY\n")
              + read("Connections:\nOffice\nREADY\n") + read("1:0\nREADY\n")
              + read("UP:Office:56000\nREADY\n"))

SEEDS = {
    # flags: 0 no authentication; 1 authentication; 2 auto-dial; 4 disconnect after a hang-up;
    # bits 3.. the redial total
    "login": bytes([0]) + LOGIN + bytes([POLL]) + read("UP:Office:64000\nREADY\n"),
    "login-auth": bytes([1]) + AUTH_LOGIN + read("100\nREADY\n") + read("40\nREADY\n"),
    "held-ready": bytes([0]) + LOGIN + menu("version") + read("v 1.0\nREA") + read("DY")
    + bytes([QUIET, 0]) + menu("clients") + read("ann:bob\nREADY") + read("\n\n") + bytes([0]),
    "dial-redial": bytes([2 | (3 << 3)]) + LOGIN + menu("dial")
    + read("ERROR: busy\nREADY\n") + bytes([1, POLL]) + read("ERROR: busy\nREADY\n")
    + bytes([0]) + read("OK\nREADY\n") + read("UP:Office:1\nREADY\n"),
    "flood-in-slices": bytes([0]) + LOGIN + menu("history") + read("History\n")
    + flood("line of history\n", 8) + bytes([TURN, TURN]) + typed("VERSION") + bytes([TURN])
    + read("END\nREADY\n") + bytes([FINISH]) + read("v\nREADY\n") + bytes([0]),
    "kill-and-close": bytes([4]) + LOGIN + menu("hang-up") + read("OK\nREADY\n")
    + read("DOWN\nREADY\n") + bytes([CONNECT, 1]) + read("hi\nREADY\n") + bytes([CLOSE]),
    "drop-mid-reply": bytes([0]) + LOGIN + menu("licence") + read("Licence\nfirst li")
    + bytes([DROP, CONNECT, 1]) + read("hi\nREADY\n") + typed("pass:secret") + read("READY\n"),
    # A name far past the bound in the list, then auto-dial: the name is not listed, and the
    # dial goes to the one that is.
    "long-name-then-dial": bytes([2]) + bytes([CONNECT, 1]) + read("hi\nREADY\n")
    + read("Connections:\n") + flood("N", 16) + read("\nOffice\n2\nREADY\n")
    + read("0:0\nREADY\n") + read("DOWN\nREADY\n") + read("Dialing\nREADY\n"),
    # Send with nothing typed while a reply is unfinished: the command in flight goes again.
    "send-nothing-typed": bytes([0]) + bytes([CONNECT, 1]) + read("Dial server\nREADY\n")
    + read("Connections:\nOffice\nREADY\nmore") + typed("") + read("\nREADY\n"),
}

for name, data in SEEDS.items():
    with open("fuzz_conversation/" + name, "wb") as seed:
        seed.write(data)
