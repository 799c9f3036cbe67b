#!/usr/bin/env python3
"""End-to-end checks of KORVDOOR.COM in DOSBox (Debian's 0.74, headless).

DOSBox's COM1 is the caller's line and COM4 the link to the host, each a
nullmodem TCP link to this harness: on COM1 it plays the caller's terminal, on
COM4 a stand-in for `korvan LISTEN` that speaks docs/bridge-protocol.md. The
ProBoard drop files are copied into the folder that DOSBox mounts as C:, and
the autoexec starts the door as ProBoard would, writes its errorlevel to
EL.TXT and leaves.

    bridge_harness.py BUILD_DIR [--only NAME ...] [--jobs N] [--keep]

Prints one line per case, the measured times, and "N passed, N failed".
"""

import argparse
import concurrent.futures
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
DROP_DIR = os.environ.get("KORVAN_PROBOARD_DROPFILES",
                          os.path.join(SOURCE_DIR, "tests", "data", "dropfiles", "proboard-2.16"))

DLE = 0x10
PROBE = b"\xff\xff"
KEEP_ALIVE_S = 1.0
SILENCE_S = 5.0
DOSBOX_TIMEOUT_S = 30


def project_version():
    text = open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8").read()
    major, minor = re.search(r"project\(korvan VERSION (\d+)\.(\d+)", text).groups()
    return int(major), int(minor)


def crc16_xmodem(data, crc=0):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


assert crc16_xmodem(b"123456789") == 0x31C3


def make_screen(size):
    """An ANSI screen of exactly `size` bytes with the bytes that need care on
    the link in it: DLE (0x10), 0xFF (DOSBox's escape) and NUL."""
    out = bytearray(b"\x1b[2J\x1b[H\x1b[1;33mKORVAN test screen\x1b[0m\r\n")
    row = 0
    while len(out) < size:
        out += b"\x1b[%dm%03d %s \x10\xff\x00\r\n" % (31 + row % 7, row, b"=" * 50)
        row += 1
    return bytes(out[:size - 2]) + b"\r\n"


class Nullmodem:
    """One end of a DOSBox nullmodem TCP link. In line mode (DOSBox without
    transparent:1) 0xFF starts a pair: FF FF is a data byte 0xFF, FF x a
    modem-line state (bit 0 RTS, bit 1 DTR, bit 2 break of the sender)."""

    def __init__(self, sock, line_mode):
        self.sock = sock
        self.line_mode = line_mode
        self.pending_ff = False
        self.line_states = []
        self.closed = False

    def decode(self, raw):
        if not self.line_mode:
            return raw
        data = bytearray()
        for byte in raw:
            if self.pending_ff:
                self.pending_ff = False
                if byte == 0xFF:
                    data.append(0xFF)
                else:
                    self.line_states.append(byte)
            elif byte == 0xFF:
                self.pending_ff = True
            else:
                data.append(byte)
        return bytes(data)

    def receive(self, timeout):
        """Data bytes that arrive within `timeout` (b"" when none); None once
        the other end has closed."""
        if self.closed:
            return None
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return b""
        try:
            raw = self.sock.recv(65536)
        except OSError:
            raw = b""
        if not raw:
            self.closed = True
            return None
        return self.decode(raw)

    def send(self, data):
        if self.line_mode:
            data = data.replace(b"\xff", b"\xff\xff")
        self.sock.sendall(data)

    def send_line_state(self, state):
        self.sock.sendall(bytes([0xFF, state]))


@dataclass
class Case:
    name: str
    summary: str
    command: str = "KORVDOOR.COM /L:4"
    drop_files: tuple = ("DORINFO1.DEF", "DOOR.SYS", "ra2-form/EXITINFO.BBS")
    fossil: bool = False            # TESTFOSL.COM loaded first, serving COM1
    link_fossil: bool = False       # TESTFOSL.COM serving COM4 (for /LF)
    caller_rate: int = 38400        # what ProBoard set on COM1 (DORINFO1.DEF says 38400)
    transparent: bool = False       # transparent:1 on both nullmodem ports
    listener: str = "session"       # session, show (ends at once), refuse, mute, silent, none
    caller: str = "keys"            # keys, idle-keys, hangup-close, hangup-dtr, none, local
    screen_size: int = 4096
    link_options: str = ""          # more nullmodem settings of COM4
    dosbox_listens: bool = False    # COM4 is a TCP server that the host connects to
    expect_level: int = 0
    expect_kind: int = 1
    expect_node: int = 1
    expect_flags: int = 0
    expect_out: str = ""            # text the door's standard output must hold
    max_seconds: float = 15.0       # from the probe (or DOSBox's start) to DOSBox's end
    min_seconds: float = 0.0        # the same, at least (a time-out must not come early)


@dataclass
class Outcome:
    level: str = ""
    out_text: str = ""
    hello: dict = field(default_factory=dict)
    link_mode: str = ""
    caller_bytes: bytes = b""
    caller_states: list = field(default_factory=list)
    link_states: list = field(default_factory=list)
    host_received: bytes = b""
    host_controls: list = field(default_factory=list)
    problems: list = field(default_factory=list)
    dosbox_start: float = 0.0
    t_launch: float = 0.0
    t_caller_connected: float = 0.0
    t_probe: float = 0.0
    t_screen_sent: float = 0.0
    t_screen_received: float = 0.0
    t_end: float = 0.0


def read_hello(link, outcome):
    """Reads the probe and the hello frame; the frame's fields, or None."""
    raw = bytearray()
    deadline = time.monotonic() + 20
    while b"KVDR" not in raw:
        if time.monotonic() > deadline:
            outcome.problems.append("no hello frame")
            return None
        if not select.select([link.sock], [], [], 0.2)[0]:
            continue
        chunk = link.sock.recv(65536)
        if not chunk:
            outcome.problems.append("link closed before the hello frame")
            return None
        if not outcome.t_probe:
            outcome.t_probe = time.monotonic()
        raw += chunk
    at = raw.index(b"KVDR")
    prefix = bytes(raw[:at])
    # The probe tells the modes apart: FF FF alone is transparent; DOSBox's
    # line mode doubles it and adds its line-state pairs.
    link.line_mode = prefix != PROBE
    outcome.link_mode = "line" if link.line_mode else "transparent"
    if link.line_mode:
        link.decode(prefix)
        if b"\xff\xff\xff\xff" not in prefix:
            outcome.problems.append("line mode without the doubled probe: %s" % prefix.hex())
    frame = bytearray(link.decode(bytes(raw[at:])))
    while True:
        if len(frame) >= 13:
            length = frame[11] | frame[12] << 8
            if len(frame) >= 13 + length + 2:
                break
        more = link.receive(5)
        if not more:
            outcome.problems.append("hello frame cut short (%d bytes)" % len(frame))
            return None
        frame += more
    body = bytes(frame[:13 + length])
    crc = frame[13 + length] | frame[14 + length] << 8
    hello = {
        "protocol": body[4], "major": body[5], "minor": body[6],
        "node": body[7] | body[8] << 8, "flags": body[9], "kind": body[10],
        "length": length, "drop": body[13:], "crc_ok": crc == crc16_xmodem(body),
        "rest": bytes(frame[15 + length:]),
    }
    return hello


def host_side(server, case, outcome, screen, stop):
    """The stand-in for `korvan LISTEN`."""
    if case.listener == "none":
        return
    if case.dosbox_listens:
        sock = connect_with_retries(server, stop)
        if sock is None:
            outcome.problems.append("could not connect to DOSBox's COM4")
            return
    else:
        server.settimeout(20)
        try:
            sock, _ = server.accept()
        except OSError:
            outcome.problems.append("DOSBox did not connect COM4")
            return
    link = Nullmodem(sock, line_mode=False)
    hello = read_hello(link, outcome)
    if hello is None:
        sock.close()
        return
    outcome.hello = hello
    if case.listener == "mute":
        while link.receive(0.5) is not None and not stop.is_set():
            pass
        return
    if case.listener == "refuse":
        text = b"Node 1 is busy in korvan - try again later."
        link.send(b"KVNO" + bytes([len(text)]) + text)
        while link.receive(0.5) is not None and not stop.is_set():
            pass
        outcome.link_states = link.line_states
        return
    link.send(b"KVOK")
    if case.listener == "silent":
        while not stop.is_set():
            got = link.receive(0.5)
            if got is None:
                break
            outcome.host_received += got
        outcome.link_states = link.line_states
        return

    outcome.t_screen_sent = time.monotonic()
    link.send(screen.replace(b"\x10", b"\x10\x10"))
    if case.listener == "show":
        link.send(b"\x10E")
    last_sent = time.monotonic()
    pending = bytearray(hello["rest"])
    keys = bytearray()
    ended = case.listener == "show"
    while not stop.is_set():
        got = link.receive(0.1)
        if got is None:
            break
        pending += got
        while pending:
            if pending[0] != DLE:
                keys.append(pending.pop(0))
                continue
            if len(pending) < 2:
                break
            control = pending[1]
            del pending[:2]
            if control == DLE:
                keys.append(DLE)
            else:
                outcome.host_controls.append(chr(control))
        if not ended and b"Q" in keys:
            link.send(b"\r\nBye.\r\n\x10E")
            ended = True
        if not ended and time.monotonic() - last_sent >= KEEP_ALIVE_S:
            link.send(b"\x10K")
            last_sent = time.monotonic()
    outcome.host_received = bytes(keys)
    outcome.link_states = link.line_states


def caller_side(server, case, outcome, screen, stop):
    """The caller's terminal on COM1."""
    server.settimeout(20)
    try:
        sock, _ = server.accept()
    except OSError:
        outcome.problems.append("DOSBox did not connect COM1")
        return
    outcome.t_caller_connected = time.monotonic()
    line = Nullmodem(sock, line_mode=not case.transparent)
    if line.line_mode:
        line.send_line_state(0x03)  # the terminal's DTR and RTS: DSR and CTS on COM1
    received = bytearray()
    acted = False
    while not stop.is_set():
        got = line.receive(0.05)
        if got is None:
            break
        if got:
            received += got
            if screen in received and not outcome.t_screen_received:
                outcome.t_screen_received = time.monotonic()
        if acted or case.caller in ("none", "local") or screen not in received:
            continue
        acted = True
        if case.caller == "idle-keys":
            time.sleep(2.6)  # the door's keep-alives go to the host meanwhile
        if case.caller in ("keys", "idle-keys"):
            line.send(b"x\x10\xffQ")
        elif case.caller == "hangup-close":
            time.sleep(0.3)
            sock.close()
            break
        elif case.caller == "hangup-dtr":
            time.sleep(0.3)
            line.send_line_state(0x00)
    outcome.caller_bytes = bytes(received)
    outcome.caller_states = line.line_states


def listening_socket():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    return server


def connect_with_retries(port, stop):
    """A connection to DOSBox's listening port, tried until DOSBox is up."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not stop.is_set():
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except OSError:
            time.sleep(0.02)
    return None


def unused_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def dosbox_text(drive, commands, serial1, serial4):
    """A headless DOSBox configuration: `drive` as C:, COM1 and COM4 as
    `serial1` and `serial4` say, an autoexec that runs `commands` (the last
    one the door), writes the door's errorlevel to EL.TXT and leaves."""
    lines = list(commands)
    # DOSBox opens a line's redirection even when its IF is false, so each
    # errorlevel has a label of its own.
    lines += ["IF ERRORLEVEL %d GOTO L%d" % (n, n) for n in range(7, 0, -1)]
    for n in range(8):
        lines += [":L%d" % n, "ECHO %d > EL.TXT" % n, "GOTO END"]
    lines += [":END", "exit"]
    return "\n".join([
        "[sdl]", "fullscreen=false", "output=surface",
        "[dosbox]", "machine=svga_s3", "memsize=4",
        "[render]", "frameskip=0",
        "[cpu]", "core=auto", "cycles=%s" % os.environ.get("KORVAN_DOSBOX_CYCLES", "max"),
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[serial]", "serial1=" + serial1, "serial2=disabled", "serial3=disabled",
        "serial4=" + serial4,
        "[autoexec]", "mount c %s" % drive, "c:", *lines, ""])


def dosbox_config(case, drive, caller_port, link_port):
    mode = " transparent:1" if case.transparent else ""
    # ProBoard starts a door with the caller online: in line mode COM1's DSR
    # comes with the terminal's first line state, which /W waits for.
    online = "" if case.transparent else " /W"
    lines = []
    if case.fossil:
        lines.append("TESTFOSL.COM /B:%d%s" % (case.caller_rate, online))
    else:
        lines.append("TESTFOSL.COM /B:%d /X%s" % (case.caller_rate, online))  # ProBoard's rate
    if case.link_fossil:
        lines.append("TESTFOSL.COM /C:4")
    lines.append(case.command + " > OUT.TXT")
    return dosbox_text(drive, lines, "nullmodem server:127.0.0.1 port:%d%s" % (caller_port, mode),
                       "nullmodem %sport:%d %s%s" % ("" if case.dosbox_listens else "server:127.0.0.1 ",
                                                     link_port, case.link_options, mode))


def run_case(case, build_dir, keep):
    work = tempfile.mkdtemp(prefix="korvdoor-")
    drive = os.path.join(work, "c")
    os.mkdir(drive)
    for name in ("KORVDOOR.COM", "TESTFOSL.COM"):
        shutil.copy(os.path.join(build_dir, name), drive)
    for relative in case.drop_files:
        shutil.copy(os.path.join(DROP_DIR, relative), os.path.join(drive, os.path.basename(relative)))

    caller_server = listening_socket()
    link_server = listening_socket()
    link_port = link_server.getsockname()[1]
    if case.listener == "none" or case.dosbox_listens:
        link_server.close()
        link_port = unused_port()
        link_server = link_port
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w", encoding="ascii") as f:
        f.write(dosbox_config(case, drive, caller_server.getsockname()[1], link_port))

    outcome = Outcome()
    screen = make_screen(case.screen_size)
    stop = threading.Event()
    threads = [threading.Thread(target=caller_side, args=(caller_server, case, outcome, screen, stop))]
    if case.listener != "none":
        threads.append(threading.Thread(target=host_side, args=(link_server, case, outcome, screen, stop)))
    for t in threads:
        t.start()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    outcome.t_launch = time.monotonic()
    with open(os.path.join(work, "dosbox.log"), "w") as log:
        try:
            subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, stdout=log,
                           stderr=subprocess.STDOUT, timeout=DOSBOX_TIMEOUT_S, check=False)
        except subprocess.TimeoutExpired:
            outcome.problems.append("DOSBox did not finish within %d s" % DOSBOX_TIMEOUT_S)
    outcome.t_end = time.monotonic()
    time.sleep(0.2)
    stop.set()
    for t in threads:
        t.join(10)
    caller_server.close()
    if not isinstance(link_server, int):
        link_server.close()

    for name, attr in (("EL.TXT", "level"), ("OUT.TXT", "out_text")):
        path = os.path.join(drive, name)
        if os.path.exists(path):
            setattr(outcome, attr, open(path, "rb").read().decode("cp437").strip())
    if keep:
        print("   kept %s" % work)
    else:
        shutil.rmtree(work)
    return outcome, screen


def check(case, outcome, screen, version):
    problems = list(outcome.problems)
    if outcome.level != str(case.expect_level):
        problems.append("errorlevel %r, expected %d" % (outcome.level, case.expect_level))
    if case.expect_out and case.expect_out not in outcome.out_text:
        problems.append("standard output lacks %r: %r" % (case.expect_out, outcome.out_text[:200]))
    # From the probe, or (no host) from DOSBox's connecting COM1 at its start.
    since = outcome.t_probe or outcome.t_caller_connected
    if since:
        took = outcome.t_end - since
        if took > case.max_seconds:
            problems.append("took %.1f s, at most %.1f s expected" % (took, case.max_seconds))
        if took < case.min_seconds:
            problems.append("took %.1f s, at least %.1f s expected" % (took, case.min_seconds))
    hello = outcome.hello
    if case.listener not in ("none",) and case.expect_level != 5:
        if not hello:
            problems.append("no hello frame reached the host")
        else:
            expected_mode = "transparent" if case.transparent else "line"
            if outcome.link_mode != expected_mode:
                problems.append("link taken as %s mode" % outcome.link_mode)
            drop_name = {1: "EXITINFO.BBS", 2: "DOOR.SYS", 3: "DORINFO1.DEF"}[case.expect_kind]
            relative = [f for f in case.drop_files if os.path.basename(f) == drop_name][0]
            drop = open(os.path.join(DROP_DIR, relative), "rb").read()
            wanted = {"protocol": 1, "major": version[0], "minor": version[1], "node": case.expect_node,
                      "flags": case.expect_flags, "kind": case.expect_kind, "length": len(drop),
                      "drop": drop, "crc_ok": True}
            for key, value in wanted.items():
                if hello.get(key) != value:
                    shown = hello.get(key) if key != "drop" else "%d bytes" % len(hello.get(key, b""))
                    problems.append("hello %s = %s, expected %s" %
                                    (key, shown, value if key != "drop" else "the file's bytes"))
    if case.listener in ("session", "show") and case.caller != "local":
        if screen not in outcome.caller_bytes:
            got = outcome.caller_bytes
            problems.append("the caller did not get the screen intact (%d of %d bytes)" %
                            (len(got), len(screen)))
    if case.listener == "session" and case.caller in ("keys", "idle-keys"):
        if outcome.host_received != b"x\x10\xffQ":
            problems.append("the host got keys %r" % outcome.host_received)
        if not outcome.caller_bytes.endswith(b"\r\nBye.\r\n"):
            problems.append("the caller missed the host's last line: %r" % outcome.caller_bytes[-20:])
    if case.caller == "idle-keys" and outcome.host_controls.count("K") < 2:
        problems.append("%d keep-alives from the door in 2.6 s idle" % outcome.host_controls.count("K"))
    if case.expect_level == 1 and "H" not in outcome.host_controls:
        problems.append("the host was not told of the hang-up (controls %s)" % outcome.host_controls)
    caller_text = outcome.caller_bytes.decode("cp437")
    if case.expect_level in (2, 3) and "returning to the BBS.\r\n" not in caller_text:
        problems.append("the caller was not told: %r" % caller_text[-120:])
    if case.expect_level == 4 and "Node 1 is busy in korvan - try again later.\r\n" not in caller_text:
        problems.append("the caller did not see the refusal: %r" % caller_text[-120:])
    if case.caller == "local" and screen.decode("cp437").strip() not in outcome.out_text:
        problems.append("the local screen lacks the host's screen (%d chars)" % len(outcome.out_text))
    return problems


def cases():
    both = []
    for transparent in (False, True):
        mode = "transparent" if transparent else "line"
        both += [
            Case("uart-%s" % mode, "UART caller, link in %s mode: screen, keys, end" % mode,
                 transparent=transparent),
            Case("fossil-%s" % mode, "FOSSIL caller, link in %s mode" % mode,
                 fossil=True, transparent=transparent),
        ]
    return both + [
        Case("keep-alive", "an idle caller: the door's keep-alives reach the host", caller="idle-keys"),
        Case("hangup-tcp", "the caller's TCP link closes (DOSBox drops DSR): errorlevel 1, DLE H",
             transparent=True, caller="hangup-close", expect_level=1),
        Case("hangup-tcp-line", "the same in line mode", caller="hangup-close", expect_level=1),
        Case("hangup-dtr", "the caller's terminal drops DTR (line state FF 00): errorlevel 1",
             caller="hangup-dtr", expect_level=1),
        Case("hangup-fossil", "the caller hangs up on the FOSSIL: errorlevel 1", fossil=True,
             transparent=True, caller="hangup-close", expect_level=1),
        Case("no-listener", "nothing listens on the link: errorlevel 3 within its time-out",
             listener="none", caller="none", expect_level=3, min_seconds=5, max_seconds=8),
        Case("mute-host", "the host never answers: errorlevel 3", listener="mute", caller="none",
             expect_level=3, min_seconds=5, max_seconds=8),
        Case("refused", "the host refuses: its line to the caller, errorlevel 4", listener="refuse",
             caller="none", expect_level=4),
        Case("link-silent", "the host goes silent after KVOK: errorlevel 2 after 5 s",
             listener="silent", caller="none", expect_level=2, min_seconds=5, max_seconds=9),
        Case("dorinfo-only", "only DORINFO1.DEF: kind 3, its port", drop_files=("DORINFO1.DEF",),
             expect_kind=3),
        Case("doorsys-direct", "only DOOR.SYS, /N:7 DIRECT: kind 2, node 7, flag DIRECT",
             drop_files=("DOOR.SYS",), command="korvdoor.com /l:4 /N:7 direct", expect_kind=2,
             expect_node=7, expect_flags=1),
        Case("ra1-exitinfo", "RA 1 EXITINFO.BBS and DORINFO1.DEF in a folder given by /D:",
             drop_files=("DORINFO1.DEF", "ra1-form/EXITINFO.BBS"), command="KORVDOOR.COM /L:4 /D:C:\\"),
        Case("link-server", "DOSBox listens on COM4's port and the host connects, transparent",
             dosbox_listens=True, transparent=True),
        Case("slow-caller", "a 2 KB screen to a caller at 4800 bit/s: the door holds the link back",
             caller_rate=4800, screen_size=2048),
        Case("link-fossil", "the link through the FOSSIL on COM4 (/LF), the caller on the UART",
             link_fossil=True, command="KORVDOOR.COM /L:4 /LF"),
        Case("local", "/P:0: a local caller, the screen on the console", command="KORVDOOR.COM /L:4 /P:0",
             caller="local", listener="show", screen_size=1024),
        Case("bad-command-line", "an unknown word: the usage, errorlevel 5", command="KORVDOOR.COM /L:9",
             listener="none", caller="none", expect_level=5, expect_out="Usage: KORVDOOR.COM /L:n"),
        Case("no-drop-file", "no drop file: errorlevel 5", drop_files=(), listener="none",
             caller="none", expect_level=5, expect_out="no drop file"),
        Case("no-caller-port", "/P:2 where DOSBox has no COM2: errorlevel 5",
             command="KORVDOOR.COM /L:4 /P:2", listener="none", caller="none", expect_level=5,
             expect_out="for the caller on COM2"),
        Case("no-exitinfo-port", "only EXITINFO.BBS with a remote baud: no port, errorlevel 5",
             drop_files=("ra2-form/EXITINFO.BBS",), listener="none", caller="none", expect_level=5,
             expect_out="no port"),
    ]


def timing_cases():
    return [
        Case("time-115200", "4 KB screen, caller line at 115200 (UART)", caller_rate=115200),
        Case("time-38400", "4 KB screen, caller line at 38400 (UART)", caller_rate=38400),
        Case("time-fossil-115200", "4 KB screen, caller on the FOSSIL at 115200", fossil=True,
             caller_rate=115200),
    ]


def fossil_signature_problems(build_dir):
    """FSC-0015: 1954h at offset 6 of the INT 14h handler, its highest
    function (19h here) at offset 8. The handler's address is in the map."""
    map_text = open(os.path.join(build_dir, "dos-objects", "TESTFOSL", "TESTFOSL.map")).read()
    address = int(re.search(r"0x([0-9a-f]+)\s+FossilEntry\n", map_text).group(1), 16)
    image = open(os.path.join(build_dir, "TESTFOSL.COM"), "rb").read()
    at = address - 0x100
    if image[at + 6:at + 9] != b"\x54\x19\x19":
        return ["bytes 6-8 of the handler are %s" % image[at + 6:at + 9].hex(" ")]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--only", nargs="*", default=None, help="the cases to run, by name")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1),
                        help="DOSBox runs at once (the timed cases run alone)")
    parser.add_argument("--keep", action="store_true", help="keep each run's folder")
    args = parser.parse_args()
    version = project_version()
    selected = [c for c in cases() if not args.only or c.name in args.only]
    timed = [c for c in timing_cases() if not args.only or c.name in args.only]
    started = time.monotonic()

    def run(case):
        outcome, screen = run_case(case, args.build_dir, args.keep)
        return case, outcome, check(case, outcome, screen, version)

    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        results = list(pool.map(run, selected))
    results += [run(case) for case in timed]

    passed = failed = 0
    startup = []
    problems = fossil_signature_problems(args.build_dir)
    print("%s %-18s %s" % ("ok  " if not problems else "FAIL", "fossil-signature",
                           "TESTFOSL.COM's handler carries the FSC-0015 signature"))
    for problem in problems:
        print("       %s" % problem)
    passed, failed = (0, 1) if problems else (1, 0)
    for case, outcome, problems in results:
        if outcome.t_caller_connected:
            startup.append(outcome.t_caller_connected - outcome.t_launch)
        status = "ok  " if not problems else "FAIL"
        print("%s %-18s %s (%.1f s)" % (status, case.name, case.summary,
                                        outcome.t_end - outcome.t_launch))
        for problem in problems:
            print("       %s" % problem)
        if case.name == "uart-line" and outcome.link_states:
            print("       line states the host saw on the link: %s" %
                  " ".join("%02X" % s for s in outcome.link_states))
        if case in timed and outcome.t_screen_received and outcome.t_screen_sent:
            print("       %d bytes from the host's first to the caller's last: %.3f s" %
                  (case.screen_size, outcome.t_screen_received - outcome.t_screen_sent))
        if problems:
            failed += 1
        else:
            passed += 1
    if startup:
        print("DOSBox's start to COM1 connected: %.2f to %.2f s" % (min(startup), max(startup)))
    print("all cases: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
