#!/usr/bin/env python3
"""korvan LISTEN end to end: DOSBox runs KORVDOOR.COM as ProBoard would
start it (the drop files of ProBoard 2.16 in its current folder, the door
from the autoexec), COM1 is the caller's line, joined to this harness, which
plays the caller's terminal, and COM4 is the link to the real `korvan LISTEN`
on a demo BBS. What the caller's terminal shows after each step (the update
prompt answered, screens visited, Q) must equal, cell for cell in the
virtual terminal (tools/vtcells), what a direct door session with the same
drop file and the same keys shows.

    listen_harness.py BUILD_DIR [--windows WINE_BUILD] [--only NAME ...] [--keep]

BUILD_DIR is the Linux build (korvan, the demo generator, vtcells, the DOS
programs). With --windows the listener is WINE_BUILD's korvan.exe under Wine
(WINEPREFIX as the environment has it); the direct sessions stay the Linux
build's. Prints one line per case, the measured times, "N passed, N failed".
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bridge_harness as dos  # noqa: E402  the nullmodem end and the sockets

SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
DROP_DIR = os.path.join(SOURCE_DIR, "tests", "data", "dropfiles", "proboard-2.16")
DROP_FILES = ("DORINFO1.DEF", "DOOR.SYS", "ra2-form/EXITINFO.BBS")
BANNER = b"KORVAN \x1b[36m Version"
PROMPT = b"update data : <"
EXIT_LINE = b"now returning to "
SYSOP_SCREEN_END = b"-- the end of the sysop's screen --"
# The caller's keys: the update prompt, screens (the largest of the default
# ones among them, and a sysop's screen of 4 KB) each left with a key, and Q.
STEPS = (("", PROMPT), ("N", BANNER), ("1", BANNER), ("x", BANNER), ("W", BANNER),
         ("x", BANNER), ("U", BANNER), ("x", BANNER), ("M", BANNER), ("x", BANNER),
         ("Y", SYSOP_SCREEN_END), ("x", BANNER), ("Q", EXIT_LINE))
QUIET_S = 0.35           # nothing more for this long ends a step
STEP_TIMEOUT_S = 15
CALLER = "Jeff Reeder"   # EXITINFO.BBS's caller


@dataclass
class Case:
    name: str
    summary: str
    nodes: tuple = (1,)            # one DOSBox per node, at once
    fossil: bool = False           # TESTFOSL.COM serves the caller's COM1
    transparent: bool = False      # transparent:1 on the link's nullmodem port
    caller_transparent: bool = False  # and on the caller's
    caller: str = "session"        # session: STEPS; hangup: the menu, then the line drops
    rate: int = 115200             # the caller's line


@dataclass
class NodeResult:
    node: int
    level: str = ""
    steps: list = field(default_factory=list)    # the bytes of each step
    times: list = field(default_factory=list)    # each step's key to its end marker
    problems: list = field(default_factory=list)
    hung_up_at: float = 0.0


class Listener:
    """`korvan LISTEN 127.0.0.1:0`, its standard error kept line by line."""

    def __init__(self, command, env):
        self.lines = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen(command + ["LISTEN", "127.0.0.1:0"], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        line = self.wait_for(r"listening on 127\.0\.0\.1:(\d+) for KORVDOOR\.COM", 60)
        self.port = int(re.search(r":(\d+) for", line).group(1)) if line else 0

    def _read(self):
        for raw in self.proc.stderr:
            text = raw.decode("cp437").rstrip("\r\n")
            with self.cond:
                self.lines.append((time.monotonic(), text))
                self.cond.notify_all()

    def wait_for(self, pattern, timeout, since=0.0):
        """The first line since `since` that matches, within `timeout`."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for at, text in self.lines:
                    if at >= since and re.search(pattern, text):
                        return text
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def when(self, pattern):
        with self.cond:
            for at, text in self.lines:
                if re.search(pattern, text):
                    return at
        return None

    def stop(self, graceful):
        if graceful:
            self.proc.terminate()
        else:
            self.proc.kill()
        try:
            return self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()


def read_step(receive, marker, received):
    """Reads until `marker` has come and then nothing for QUIET_S; the step's
    bytes (appended to `received` as well) and when the marker's last byte
    came."""
    start = len(received)
    deadline = time.monotonic() + STEP_TIMEOUT_S
    marked_at = None
    last = time.monotonic()
    while time.monotonic() < deadline:
        got = receive(0.05)
        now = time.monotonic()
        if got is None:
            break
        if got:
            received += got
            last = now
            if marked_at is None and marker in received[start:]:
                marked_at = now
        elif marked_at is not None and now - last >= QUIET_S:
            break
    return bytes(received[start:]), marked_at


def play_steps(send, receive, result, steps=STEPS):
    received = bytearray()
    for key, marker in steps:
        sent_at = time.monotonic()
        if key:
            send(key.encode())
        chunk, marked_at = read_step(receive, marker, received)
        if marked_at is None:
            result.problems.append("step %r: no %r within %d s" % (key, marker, STEP_TIMEOUT_S))
            result.steps.append(chunk)
            return False
        result.steps.append(chunk)
        result.times.append(marked_at - sent_at)
    return True


def direct_session(build, env, drop_dir):
    """The reference: a direct door session with the same drop file, its
    line a socket pair."""
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen([os.path.join(build, "korvan"), "DOOR"], stdin=theirs, stdout=theirs,
                            stderr=subprocess.PIPE,
                            env=dict(env, KORVAN_DROPFILE=os.path.join(drop_dir, "EXITINFO.BBS")))
    theirs.close()
    result = NodeResult(0)

    def receive(timeout):
        import select
        if not select.select([ours], [], [], timeout)[0]:
            return b""
        data = ours.recv(65536)
        return data if data else None

    play_steps(ours.sendall, receive, result)
    ours.close()
    proc.wait(10)
    result.level = str(proc.returncode)
    return result


def dosbox_config(case, node, drive, caller_port, link_port):
    mode = " transparent:1" if case.transparent else ""
    caller_mode = " transparent:1" if case.caller_transparent else ""
    # ProBoard starts a door with the caller online: in line mode COM1's DSR
    # comes with the terminal's first line state, which /W waits for.
    first = "TESTFOSL.COM /B:%d%s%s" % (case.rate, "" if case.fossil else " /X",
                                        "" if case.caller_transparent else " /W")
    return dos.dosbox_text(drive, [first, "KORVDOOR.COM /L:4 /N:%d > OUT.TXT" % node],
                           "nullmodem server:127.0.0.1 port:%d%s" % (caller_port, caller_mode),
                           "nullmodem server:127.0.0.1 port:%d%s" % (link_port, mode))


def run_node(case, node, build, work, listener):
    """One DOSBox node: its caller plays the case; the node's result."""
    result = NodeResult(node)
    drive = os.path.join(work, "node%d" % node)
    os.makedirs(drive)
    for name in ("KORVDOOR.COM", "TESTFOSL.COM"):
        shutil.copy(os.path.join(build, name), drive)
    for relative in DROP_FILES:
        shutil.copy(os.path.join(DROP_DIR, relative), drive)
    caller_server = dos.listening_socket()
    conf = os.path.join(work, "dosbox%d.conf" % node)
    with open(conf, "w", encoding="ascii") as f:
        f.write(dosbox_config(case, node, drive, caller_server.getsockname()[1], listener.port))

    def caller():
        caller_server.settimeout(30)
        try:
            sock, _ = caller_server.accept()
        except OSError:
            result.problems.append("DOSBox did not connect COM1")
            return
        line = dos.Nullmodem(sock, line_mode=not case.caller_transparent)
        if line.line_mode:
            line.send_line_state(0x03)  # the terminal's DTR and RTS: DSR and CTS on COM1
        if case.caller == "hangup":
            if play_steps(line.send, line.receive, result, STEPS[:2]):
                time.sleep(0.3)
                result.hung_up_at = time.monotonic()
                sock.close()
                return
        else:
            play_steps(line.send, line.receive, result)
        # What is left until DOSBox ends (the door's last bytes).
        while line.receive(0.2) is not None and not done.is_set():
            pass

    done = threading.Event()
    thread = threading.Thread(target=caller)
    thread.start()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with open(os.path.join(work, "dosbox%d.log" % node), "w") as log:
        try:
            subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, stdout=log,
                           stderr=subprocess.STDOUT, timeout=60, check=False)
        except subprocess.TimeoutExpired:
            result.problems.append("DOSBox did not finish within 60 s")
    done.set()
    thread.join(10)
    caller_server.close()
    level = os.path.join(drive, "EL.TXT")
    result.level = open(level, "rb").read().decode().strip() if os.path.exists(level) else "?"
    return result


def cells(build, work, tag, steps):
    """The virtual terminal after each step, by tools/vtcells."""
    files = []
    for i, chunk in enumerate(steps):
        path = os.path.join(work, "%s-step%02d.bin" % (tag, i))
        with open(path, "wb") as f:
            f.write(chunk)
        files.append(path)
    out = subprocess.run([os.path.join(build, "tools", "vtcells", "vtcells")] + files,
                         capture_output=True, check=True).stdout.decode("ascii")
    dumps = [block.split("\n", 1)[1].strip() for block in out.split("== ")[1:]]
    assert len(dumps) == len(steps) and all(len(d.splitlines()) == 25 for d in dumps)
    return dumps


def shown(dump):
    """The rows of a vtcells block as text, for a message."""
    rows = []
    for line in dump.splitlines():
        number, chars, _ = line.split(" ")
        rows.append("   %s |%s|" % (number, bytes.fromhex(chars).decode("cp437").rstrip()))
    return "\n".join(rows)


def compare(build, work, tag, got, reference):
    problems = []
    if len(got.steps) != len(reference.steps):
        problems.append("%d steps, the direct session %d" % (len(got.steps), len(reference.steps)))
    mine = cells(build, work, tag, got.steps)
    theirs = cells(build, work, tag + "-direct", reference.steps)
    for i, (a, b) in enumerate(zip(mine, theirs)):
        if a != b:
            key = STEPS[i][0] or "(start)"
            problems.append("after %s the caller's terminal differs from the direct session's:\n"
                            "%s\n   -- direct:\n%s" % (key, shown(a), shown(b)))
            break
    return problems


def check_case(case, results, reference, listener, build, work, started):
    problems = []
    for r in results:
        problems += ["node %d: %s" % (r.node, p) for p in r.problems]
        expected = "1" if case.caller == "hangup" else "0"
        if r.level != expected:
            problems.append("node %d: errorlevel %s, expected %s" % (r.node, r.level, expected))
        end = "hang-up" if case.caller == "hangup" else "Q"
        line = listener.wait_for(r"node %d, %s, \d+:\d\d, %s$" % (r.node, CALLER, end), 10, started)
        if line is None:
            logged = [t for _, t in listener.lines if "node %d," % r.node in t]
            problems.append("node %d: no log line ending in %s (the node's lines: %s)"
                            % (r.node, end, logged))
        if case.caller == "hangup" and line is not None and r.hung_up_at:
            took = listener.when(r"node %d, %s, .*hang-up" % (r.node, CALLER)) - r.hung_up_at
            print("       node %d: the caller's line dropped; the host's session ended %.2f s later"
                  % (r.node, took))
            if took > 2.0:
                problems.append("node %d: the host's session ended %.2f s after the hang-up"
                                % (r.node, took))
        if case.caller == "session" and not r.problems:
            problems += ["node %d: %s" % (r.node, p)
                         for p in compare(build, work, "%s-%d" % (case.name, r.node), r, reference)]
    return problems


def cases():
    return [
        Case("uart-line", "a caller on the UART, the link in line mode: every step as direct"),
        Case("fossil-transparent", "a caller on the FOSSIL, the link transparent: every step as "
             "direct", nodes=(2,), fossil=True, transparent=True, caller_transparent=True),
        Case("hangup", "the caller's line drops at the menu: the host's session ends within 2 s",
             nodes=(3,), caller="hangup"),
        Case("two-nodes", "two DOSBox nodes at once, each its own session", nodes=(4, 5)),
    ]


def sysop_screen(size):
    """An ANSI screen of `size` bytes that ends in SYSOP_SCREEN_END."""
    out = bytearray(b"\x1b[0m\x1b[2J\x1b[H")
    row = 0
    tail = b"\x1b[24;1H\x1b[1;37m" + SYSOP_SCREEN_END
    while len(out) < size - len(tail) - 80:
        out += b"\x1b[%d;3%dm %02d %s\r\n" % (row % 2, 1 + row % 7, row, b"\xb1\xdb" * 34)
        row = (row + 1) % 22
    out += b" " * (size - len(tail) - len(out)) + tail
    return bytes(out)


def demo_environment(build, work, windows):
    """A demo BBS and KORVAN's home with its snapshot; the environment of the
    Linux programs and of the listener."""
    out = subprocess.run([os.path.join(build, "tools", "demo_bbs", "korvan-demo-bbs"), "--out",
                          os.path.join(work, "bbs"), "--users", "400", "--calls", "20000",
                          "--seed", "7"], capture_output=True, check=True, text=True).stdout
    values = dict(re.findall(r"^(PROBOARD|KORVAN_DRIVE_[A-Z])=(.*)$", out, re.M))
    home = os.path.join(work, "home")
    os.makedirs(home)
    for name in os.listdir(os.path.join(SOURCE_DIR, "assets", "screens")):
        shutil.copy(os.path.join(SOURCE_DIR, "assets", "screens", name), home)
    # The sample settings, with a sysop's screen of 4 KB on Y.
    with open(os.path.join(SOURCE_DIR, "assets", "KORVAN.CFG"), encoding="ascii") as f:
        config = f.read().replace("ENABLE=", "ENABLE=yY")
    with open(os.path.join(home, "KORVAN.CFG"), "w", encoding="ascii") as f:
        f.write(config + "SYSOPDEFINEDY=%s\nMOREY=NO\n" % os.path.join(home, "BIG.ANS"))
    with open(os.path.join(home, "BIG.ANS"), "wb") as f:
        f.write(sysop_screen(4096))
    env = dict(os.environ, KORVAN_HOME=home, TZ="CET-01", **values)
    env.pop("KORVAN_DROPFILE", None)
    subprocess.run([os.path.join(build, "korvan"), "MAINT"], env=env, stdout=subprocess.DEVNULL,
                   check=True)
    if not windows:
        return env, env
    wine = dict(env, WINEDEBUG="-all")
    for name in ["KORVAN_HOME"] + list(values):
        wine[name] = "Z:" + env[name].replace("/", "\\")
    return env, wine


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--windows", help="the Windows build whose korvan.exe listens, under Wine")
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    work = tempfile.mkdtemp(prefix="korvan-listen-")
    started = time.monotonic()
    env, listener_env = demo_environment(build, work, args.windows)
    command = ["wine", os.path.join(os.path.abspath(args.windows), "korvan.exe")] \
        if args.windows else [os.path.join(build, "korvan")]
    listener = Listener(command, listener_env)
    host = "korvan.exe under Wine" if args.windows else "korvan"
    if not listener.port:
        print("FAIL %s LISTEN did not start: %s" % (host, listener.lines))
        return 1
    print("     %s LISTEN on port %d (%.1f s to start)" % (host, listener.port,
                                                       time.monotonic() - started))
    reference_dir = os.path.join(work, "reference")
    os.makedirs(reference_dir)
    shutil.copy(os.path.join(DROP_DIR, "ra2-form", "EXITINFO.BBS"), reference_dir)
    reference = direct_session(build, env, reference_dir)
    if reference.problems or reference.level != "0":
        print("FAIL the direct session: %s, exit status %s" % (reference.problems, reference.level))
        return 1

    selected = [c for c in cases() if args.only is None or c.name in args.only]

    def run(case):
        since = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(len(case.nodes)) as pool:
            results = list(pool.map(lambda n: run_node(case, n, build, work, listener), case.nodes))
        return case, results, check_case(case, results, reference, listener, build, work, since), \
            time.monotonic() - since

    with concurrent.futures.ThreadPoolExecutor(max(1, len(selected))) as pool:
        outcomes = list(pool.map(run, selected))
    passed = failed = 0
    for case, results, problems, took in outcomes:
        print("%s %-18s %s (%.1f s)" % ("ok  " if not problems else "FAIL", case.name, case.summary,
                                        took))
        for p in problems:
            print("       " + p.replace("\n", "\n       "))
        failed += bool(problems)
        passed += not problems

    # The speed: each step's key to its last screen's banner, through the
    # bridge (the uart-line case) and direct; a caller's modem at 115200
    # bit/s needs 10 bits a byte.
    timed = [r for c, rs, p, t in outcomes if c.name == "uart-line" and not p for r in rs]
    if timed:
        print("     the time from a key to its screen's end (bridge, direct, 115200 bit/s for its bytes):")
        for (key, _), bridge, direct, chunk in zip(STEPS[1:], timed[0].times[1:], reference.times[1:],
                                                  reference.steps[1:]):
            print("       %-2s %5d bytes: %.3f s, %.3f s, %.3f s" %
                  (key, len(chunk), bridge, direct, len(chunk) * 10 / 115200))
    code = listener.stop(graceful=not args.windows)
    if not args.windows and (code != 0 or listener.wait_for(r"KORVAN: stopped$", 5) is None):
        print("FAIL korvan LISTEN did not stop cleanly on SIGTERM (exit status %s)" % code)
        failed += 1
    print("all cases: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed))
    if args.keep:
        print("   kept %s" % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
