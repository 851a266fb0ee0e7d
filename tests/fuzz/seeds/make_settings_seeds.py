#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_settings: a mode byte (bit 0: the registry, bit 1: a user
file as well), then the files. For the registry the machine file's first byte also says its
length in units of 16 bytes, so each seed starts with a byte the parser passes over. Run it from
this folder after changing the seeds."""

HEADER = "Windows Registry Editor Version 5.00\n\n"
MACHINE = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvel\\Brackwyn]\n"
USER = "[HKEY_CURRENT_USER\\SOFTWARE\\Tarvel\\Brackwyn]\n"
USER_VALUES = ('"AutoDial"=dword:00000001\n"AutoConnect"=dword:00000000\n'
               '"DisconnectKills"=dword:00000001\n"SavePass"=dword:00000001\n'
               '"POS-Left"=dword:00000064\n"POS-Top"=dword:ffffff9c\n'
               '"POS-Height"=dword:0000012c\n"POS-Width"=dword:000001f4\n'
               '"UseAuth"=dword:00000001\n"Username"="ann \\"the\\" admin\\\\x"\n'
               '"Passwd"=hex(1):c1,00,d2,0a\n"StartMinimized"=dword:00000000\n'
               '"RestoreWin"=dword:00000001\n"DefaultConn"=dword:00000002\n'
               '"Redial"=dword:00000007\n')


def registry(machine, user=None):
    body = machine.encode("latin-1")
    for first, size in ((b"\n", 160), (b" ", 512), (b";", 944), (b"\xff", 4080)):
        if len(body) + 1 <= size:
            break
    machine_bytes = first + body + b"\n" * (size - len(body) - 1)
    assert len(machine_bytes) == first[0] * 16
    if user is None:
        return bytes([1]) + machine_bytes
    user_bytes = user if isinstance(user, bytes) else user.encode("latin-1")
    return bytes([3]) + machine_bytes + user_bytes


def ini(text):
    return bytes([0]) + text.encode("latin-1")


SEEDS = {
    # The per-user values in the machine key: the load asks for the move.
    "registry-move": registry(HEADER + MACHINE + '"Server"="gw.lan"\n"Port"=dword:000000e0\n'
                              + USER_VALUES),
    "registry-both-files": registry(HEADER + MACHINE + '"Server"="gw.lan"\n"Port"=dword:000000e0\n',
                                    HEADER + USER + USER_VALUES),
    "registry-crlf": registry((HEADER + MACHINE + '"Server"="gw"\n').replace("\n", "\r\n"),
                              (HEADER + USER + USER_VALUES).replace("\n", "\r\n")),
    # Every form of value: text, a default value, numbers, bytes, expandable text, a value
    # over continuation lines, another root's key and damaged lines.
    "registry-every-type": registry(
        HEADER + MACHINE + '"Server"=hex(2):67,00,77,00,00,00\n"Port"="222"\n@="default"\n'
        '"Bytes"=hex:01,02,\\\n  03,04\n"Q"=hex(b):01,00,00,00,00,00,00,00\n'
        '"D"=hex(4):10,00,00,00\n"Broken"=dword:xyz\n; comment\n'
        "[HKEY_CLASSES_ROOT\\Other]\n\"Kept\"=\"as it is\"\n",
        HEADER + USER + '"AutoDial"="yes"\n"Redial"=hex(4):05,00,00,00\n'
        '"Username"=dword:00000001\n"Passwd"=""\n'),
    "registry-utf16": registry(HEADER + MACHINE + '"Server"="gw"\n',
                               b"\xff\xfe" + (HEADER + USER + '"Username"="J\xfcrgen"\r\n'
                                              '"SavePass"=dword:00000001\r\n').encode("utf-16-le")),
    "ini-every-value": ini(
        "; comment\r\n[MAIN]\r\nServer = \"gw.lan\" \r\nPort=0x10\r\n[USER]\r\nAutoDial=1\r\n"
        "AutoConnect=yes\r\nUseAuth=2\r\nStartMinimized=0\r\nDisconnectKills=$1\r\n"
        "SavePass=1\r\nRestoreWin=0\r\nDefaultConn=-1\r\nUsername='ann'\r\nRedial=x5\r\n"
        "Passwd=hex:c100d20a\r\nPOS-Left=10\r\nPOS-Top=20\r\nPOS-Width=300\r\nPOS-Height=200\r\n"
        "[Other]\r\nkept=1"),
    "ini-plain-password": ini("[MAIN]\nServer=gw\n[USER]\nSavePass=1\nPasswd=\xc1\xd2\xe3\n"),
}

if __name__ == "__main__":
    for name, data in SEEDS.items():
        with open("fuzz_settings/" + name, "wb") as out:
            out.write(data)
