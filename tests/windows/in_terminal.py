#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and copies what it writes
there to standard output; ends with the command's exit status (124 after
the time-out). Wine gives a program started so the terminal as its console:
the console's tests of the Windows test binary run this way.

    in_terminal.py [--timeout SECONDS] COMMAND [ARGUMENT ...]
"""
import os
import pty
import select
import signal
import sys
import time


def main(argv):
    timeout = 300.0
    if len(argv) > 2 and argv[1] == "--timeout":
        timeout = float(argv[2])
        argv = argv[2:]
    command = argv[1:]
    if not command:
        sys.exit(__doc__)
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    deadline = time.monotonic() + timeout
    out = sys.stdout.buffer
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            out.write(b"\nin_terminal.py: timed out\n")
            return 124
        ready, _, _ = select.select([master], [], [], min(left, 1.0))
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:  # the terminal's last user is gone
            data = b""
        if not data:
            break
        out.write(data)
        out.flush()
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
