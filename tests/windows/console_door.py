#!/usr/bin/env python3
"""A caller at the console of a door session: runs COMMAND on a
pseudo-terminal of its own (Wine makes that terminal the program's
console) and types as a caller does. Once the menu has come (the title
banner), it presses 1, after that screen any key, then Q; all is well
(exit status 0) when the program showed the menu, the screen and its exit
line and ended with 0. With --interrupt it presses Ctrl-C at the menu
instead; all is well when the program then ends with 0 within seconds.

    console_door.py [--interrupt] COMMAND [ARGUMENT ...]
"""
import os
import pty
import re
import select
import signal
import sys
import time

BANNER = b"Version"
# What the console writes to its terminal is not quite what the program
# wrote: Wine's console wraps lines at its own column 80, moves the cursor
# over blanks and hides it while it draws. Text is looked for with escape
# sequences, line ends and blanks taken out.
NOISE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r\n ]")


def plain(data):
    return NOISE.sub(b"", data)


class Terminal:
    def __init__(self, command):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvp(command[0], command)
            finally:
                os._exit(127)
        self.screen = b""
        self.ended = False

    def read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.ended = True
        self.screen += data

    def await_text(self, text, after, seconds):
        """Waits until `text` has come after the first `after` bytes."""
        deadline = time.monotonic() + seconds
        while plain(self.screen[after:]).find(plain(text)) < 0:
            if self.ended or time.monotonic() >= deadline:
                return False
            self.read(0.1)
        return True

    def press(self, keys):
        os.write(self.fd, keys)

    def finish(self, seconds):
        deadline = time.monotonic() + seconds
        while not self.ended and time.monotonic() < deadline:
            self.read(0.1)
        if not self.ended:
            os.kill(self.pid, signal.SIGKILL)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def main(argv):
    interrupt = len(argv) > 1 and argv[1] == "--interrupt"
    command = argv[2:] if interrupt else argv[1:]
    if not command:
        sys.exit(__doc__)
    term = Terminal(command)
    menu = term.await_text(BANNER, 0, 60)
    if interrupt:
        started = time.monotonic()
        if menu:
            term.press(b"\x03")
        code = term.finish(10)
        took = time.monotonic() - started
        print("console session, Ctrl-C at the menu: menu %s, ended after %.1f s with %d"
              % ("yes" if menu else "no", took, code))
        return 0 if menu and code == 0 and took < 5 else 1
    after = len(term.screen)
    screen = menu
    if menu:
        term.press(b"1")
        screen = term.await_text(BANNER, after, 20)
        term.press(b"x")
        time.sleep(0.5)
    term.press(b"Q")
    exit_line = term.await_text(b"now returning to", after, 20)
    code = term.finish(20)
    print("console session: menu %s, screen 1 %s, exit line %s, exit status %d"
          % ("yes" if menu else "no", "yes" if screen else "no",
             "yes" if exit_line else "no", code))
    if not (menu and screen and exit_line and code == 0):
        sys.stdout.write(repr(term.screen[-2000:]) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
