#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are real ProBoard files (copied from the shared real-data folder
when it is there) and small hand-made records. Run it again after changing
the targets' input formats; the files it writes are committed.
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
REAL = os.environ.get("KORVAN_REALDATA", os.path.join(HERE, "..", "tests", "data", "realdata"))
TESTBBS = os.path.join(REAL, "pb22-testbbs", "BBS")
DEFAULTS = os.path.join(REAL, "pb22-defaults")


def put(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def real(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def at(size, fields, fill=0):
    """A record of `size` bytes with (offset, bytes) fields placed."""
    b = bytearray([fill]) * size
    for off, data in fields:
        b[off:off + len(data)] = data
    return bytes(b)


def pas(text, capacity):
    t = text.encode("latin-1")[:capacity]
    return bytes([len(t)]) + t + bytes(capacity - len(t))


def call(day, month, yb, login, logout, name, city, speed, node):
    return at(200, [(0, bytes([day, month, yb])), (3, bytes(login)), (6, bytes(logout)),
                    (9, name.encode().ljust(23, b"\0")), (45, city.encode().ljust(21, b"\0")),
                    (97, struct.pack("<i", speed)), (101, struct.pack("<H", node))])


def user(name, last, sec, calls, first, birth, msgs=3, up=1, down=2):
    return at(1016, [(0, pas(name, 35)), (425, pas(last, 8)), (448, struct.pack("<H", msgs)),
                     (450, struct.pack("<H", sec)), (456, struct.pack("<I", calls)),
                     (460, struct.pack("<iiii", up, down, 10 * up, 10 * down)),
                     (887, pas(first, 8)), (896, pas(birth, 8))])


def ext_user(name, minutes):
    return at(711, [(0, name.encode().ljust(36, b"\0")), (301, struct.pack("<i", minutes))])


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    tree = {}
    for target, names in {
        "config_pro": ["CONFIG.PRO"], "limits_pro": ["LIMITS.PRO"],
        "timelog_pro": ["TIMELOG.PRO"], "aka_pro": ["AKA.PRO"],
        "area_counts": ["FILECFG.PRO", "MGROUPS.PB", "MESSAGES.PB"],
        "users_bbs": ["MSGBASE/USERS.BBS"], "userspb_bbs": ["MSGBASE/USERSPB.BBS"],
    }.items():
        for n in names:
            for folder, tag in ((TESTBBS, "testbbs"), (DEFAULTS, "defaults")):
                data = real(os.path.join(folder, n))
                if data is not None and len(data) > 0:
                    put(target, tag + "-" + os.path.basename(n), data)
                    if tag == "testbbs":
                        tree[os.path.basename(n)] = data

    # Hand-made records.
    config = at(2000, [(81, b"The Sysop\0sop\0eyb"), (239, b"D:\\BBS\\MSGBASE\\\0"),
                       (444, struct.pack("<h", 4)), (1354, b"Korvan Test BBS\0"),
                       (1550, b"Gent\0"), (1586, b"+32-9-555\0")])
    put("config_pro", "two-records", config + config[:1999] + b"X" + b"tail")
    put("limits_pro", "levels", b"".join(
        at(28, [(0, struct.pack("<Hhh", lv, 60, 1000)), (8, b"SP-1\0\xe8"), (16, bytes([5]))])
        for lv in (10, 20, 100, 0xffff)))
    put("timelog_pro", "447", at(447, [(0, struct.pack("<h", 7))] +
                                 [(1 + 4 * n, struct.pack("<i", 60 * n)) for n in range(1, 25)] +
                                 [(341, struct.pack("<i", 1234))]))
    put("aka_pro", "akas", struct.pack("<12h", 2, 292, 100, 0, 2, 292, 101, 1, -1, -1, -1, -1))
    put("area_counts", "groups", at(100, [(0, b"Files\0")]) + at(100, []) + b"\x01" * 15)
    put("area_counts", "msgareas-odd", b"\x01" + at(299, [(1, b"\x05Local")]))

    binlog = b"".join([
        call(27, 3, 126, (10, 0, 0), (10, 30, 0), "Anna Berg", "Gent", 28800, 1),
        call(28, 3, 126, (23, 50, 0), (0, 10, 0), "Bert Claes", "Brugge", 14400, 2),
        call(1, 1, 100, (99, 0, 0), (1, 2, 3), "Nul\0Name", "X\x1b[2J", 9999, 0xffff),
        call(0, 13, 200, (12, 0, 0), (12, 0, 99), "", "", -1, 7)])
    put("binlog_pb", "calls", binlog)
    put("binlog_pb", "short-tail", binlog[:450])
    tree["BINLOG.PB"] = binlog

    users = b"".join([
        user("The Sysop", "03-27-26", 255, 900, "01-01-98", "02-03-60"),
        user("Anna Berg", "03-01-26", 20, 5, "03-02-26", "03-30-80"),
        user("Bert Claes", "12-31-99", 10, 120, "01-01-100", "99-99-99"),
        user("\x1b[31mRed\x1b[0m", "00-00-00", 10, 0, "13-01-26", "03-28-00"),
        user("NoDate", "", 0, 1, "", "")])
    put("users_bbs", "users", users)
    put("users_bbs", "short-tail", users[:2100])
    tree["USERS.BBS"] = users
    ext = ext_user("Anna Berg", 321) + ext_user("The Sysop", 9999) + ext_user("A" * 40, -5)
    put("userspb_bbs", "ext", ext)
    tree["USERSPB.BBS"] = ext

    order = ["CONFIG.PRO", "LIMITS.PRO", "TIMELOG.PRO", "AKA.PRO", "FGROUPS.PB", "FILECFG.PRO",
             "FILESIDX.PB", "MGROUPS.PB", "MSGAREAS.PB", "MESSAGES.PB", "BINLOG.PB", "USERS.BBS",
             "USERSPB.BBS"]
    tree.setdefault("CONFIG.PRO", config)
    tree["FILESIDX.PB"] = b"FILE0001.ZIP\0\x01\x00" * 3
    mark = b"\xff\xfeFILE"
    put("bbs_tree", "testbbs", mark.join(tree.get(n, b"") for n in order))
    put("bbs_tree", "no-msgareas", mark.join(tree.get(n, b"") if n != "MSGAREAS.PB" else b""
                                            for n in order))
    # The export: the same trees analysed ('A'), and a snapshot with the system
    # files a session reads afresh, its call log's times out of range.
    put("export", "tree-testbbs", b"A" + mark.join(tree.get(n, b"") for n in order))
    bad_times = call(5, 3, 126, (0x6E, 0x10, 0x19), (0xFF, 0xC8, 0x63), "Night Owl", "Gent",
                     28800, 1)
    put("export", "tree-bad-times", b"A" + mark.join(
        bad_times if n == "BINLOG.PB" else tree.get(n, b"") for n in order))

    put("korvan_cfg", "sample", b"; KORVAN.CFG\r\nTEXTCOLOR=7\r\nBESTVALUECOLOR=$0E\r\n"
        b"LOWVALUECOLOR=12\nBACKGROUNDCOLOR=1\rDATEBACKGROUNDCOLOR=-3\r\nEXCLUDESECURITY=+200\r\n"
        b"YEAR=26\r\nENABLE=ABCDEF\r\nSCREENY=NEWS\r\nMOREY=Y\r\n")
    put("korvan_cfg", "malformed", b"TEXTCOLOR=7\r\nno equals sign here\r\n")
    put("korvan_cfg", "unknown", b"YEAR=2026\nFROBNICATE=1\n")
    put("korvan_exc", "list", b"*** TOP 15 Excluded Users ***\r\nThe Sysop\r\nAnna Berg   \n"
        b"Bert\rC" + b"x" * 60 + b"\r\n\x1a after")

    put("door32_sys", "telnet", b"2\r\n5\r\n38400\r\nTestBBS\r\n1\r\nAnna Berg\r\nAnna\r\n10\r\n"
        b"45\r\n1\r\n1\r\n")
    put("door32_sys", "lf-short", b"0\n-1\n\n\n\nBert Claes\n\n\n99999\n2")
    put("door_sys", "full", b"\r\n".join([b"COM1:", b"38400", b"8", b"1", b"38400", b"Y", b"Y",
        b"Y", b"Y", b"Anna Berg", b"Gent", b"555", b"555", b"", b"Y", b"12", b"03-28-26", b"3600",
        b"60", b"GR", b"24", b"N", b"", b"", b"12-31-99", b"1", b"Y", b"4", b"9"] +
        [b"0"] * 18 + [b"100", b"200", b"", b"", b"7"]) + b"\r\n")
    put("dorinfo_def", "pb", b"\r\n".join([b"Korvan BBS", b"The", b"Sysop", b"COM0", b"0 BAUD",
        b"0", b"Anna", b"Berg", b"Gent", b"3", b"20", b"45"]) + b"\r\n")
    put("exitinfo_bbs", "new", at(2363, [(241, pas("Anna Berg", 35)), (675, b"\x08"),
                                        (676, b"\x02"), (697, struct.pack("<iiiii", 5, 1, 2, 3, 4))]))
    put("exitinfo_bbs", "old", at(1493, [(241, pas("Bert Claes", 35)), (360, b"\x08"),
                                        (375, struct.pack("<HHHHH", 5, 1, 2, 3, 65535))]))

    put("key_decoder", "keys", b"abc\r\n\r\0\n\x1b[A\x1bOP\x1b[15~\x1bx\0H\x1b")
    put("key_decoder", "telnet", b"\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\x00ANSI\xff\xf0q\xff\xff"
        b"\xff\xf1y")
    place = b'{"rank": %d, "name": "%s", "value": %d, "previousRank": null}'
    places = b", ".join(place % (i + 1, b"Caller %d" % i, 100 - i) for i in range(15))
    put("previous_json", "export", b'{"format": "korvan-statistics", "version": 1, '
        b'"exportTime": "2026-03-28T04:30:00", "topLists": {"calls": {"menuKey": "1", '
        b'"unit": "calls", "comparedWithPrevious": false, "places": [' + places + b']}, '
        b'"absent": {"places": [{"rank": 1, "name": "Gone", "lastCall": "2025-01-01", '
        b'"daysAbsent": 400, "previousRank": 1}]}}, "days": [{"date": null, "calls": 1}]}\n')
    put("previous_json", "deep", b'{"format": "korvan-statistics", "x": ' + b"[" * 20 + b"]" * 20
        + b', "topLists": {"calls": {"places": [{"name": "A", "rank": 1, "rank": 99}]}}}')
    page = b"".join(b"\x1b[1;3%dmLine %d\r\n" % (i % 8, i) for i in range(60))
    put("screen_file", "paged", bytes([0x40 | 23]) + page + b"\x1a SAUCE00" +
        b"\xff\xfeKEYS" + b" \r x")
    put("screen_file", "stop", bytes([0xc0 | 10]) + page + b"\xff\xfeKEYS" + b"\xff\xfb\x01 s")
    put("screen_file", "plain", bytes([24]) + page[:300])

    for i in range(16):
        size = [924, 28, 2449, 596, 448, 448, 448, 448, 448, 448, 448, 272, 105, 12642, 2449,
                448][i]
        put("snapshot_decode", "file%02d" % (i + 1), bytes([i]) + bytes(range(256)) * (size // 256)
            + bytes(size % 256))
    put("snapshot_load", "stamp", b"\xff\xfeSNAP" * 16 + b"date: 28.03.2026 clock : 12:00\r\n")
    put("snapshot_load", "journal", b"\xff\xfeSNAP" * 17 +
        b"KORVAN snapshot journal\nKORVAN.$$1.tmp/KORVAN.$$1\n../x/KORVAN.$$2\nend\n")
    # KORVAN.$17 of a snapshot whose sixteen files are all missing (their
    # CRC-32 is 0), with a few counts and a record.
    wide = at(1420, [(0, b"KORVAN17"), (8, struct.pack("<HHII", 1, 0, 0, 1420)),
                     (20 + 13 * 4, struct.pack("<i", 1000000)), (636, struct.pack("<q", 5 << 32)),
                     (1324, bytes([6]) + b"Caller"), (1416, struct.pack("<i", 7))])
    put("snapshot_load", "wide", b"\xff\xfeSNAP" * 18 + wide)
    # KORVAN.$18 of such a snapshot: two years of calls, one of new users,
    # two other speeds, a birthday without an age.
    history = at(388 + 48 * 3 + 16, [
        (0, b"KORVAN18"), (8, struct.pack("<HHII", 1, 0, 0, 388 + 48 * 3 + 16)),
        (20, struct.pack("<i", 9)), (24, struct.pack("<i", 62)),
        (72, struct.pack("<HHHHH", 2025, 2, 1999, 1, 2)), (84 + 300, b"\x01"),
        (388, struct.pack("<i", 40000)), (388 + 3 * 48, struct.pack("<iiii", 0, 12, 33600, 3))])
    put("snapshot_load", "history", b"\xff\xfeSNAP" * 19 + history)
    put("snapshot_decode", "history", bytes([16]) + history)
    # The export of a snapshot: the sixteen files (a few figures in them: the
    # calls of March, a recent caller, the totals' texts), the stamp,
    # KORVAN.$17, KORVAN.$18, then LIMITS.PRO, TIMELOG.PRO and AKA.PRO.
    sizes = [924, 28, 2449, 596, 448, 448, 448, 448, 448, 448, 448, 272, 105, 12642, 2449, 448]
    files = [bytearray(size) for size in sizes]
    files[0][2 * 11:2 * 11 + 4] = struct.pack("<i", 1234)
    files[2][29 * 79 + 16:29 * 79 + 16 + 24] = pas("Night Owl", 23)
    files[2][29 * 79 + 65:29 * 79 + 71] = bytes([0x6E, 0x10, 0x19, 0xFF, 0xC8, 0x63])
    files[3][72:72 + 256] = pas("5.3.126", 255)
    files[14] = files[2]
    snapshot = [bytes(f) for f in files] + [b"date: 28.03.2026 clock : 12:00\r\n", wide, history,
                                           tree.get("LIMITS.PRO", b""), tree.get("TIMELOG.PRO", b""),
                                           tree.get("AKA.PRO", b"")]
    put("export", "snapshot", b"\xff\xfeSNAP".join(snapshot))

    # The link of KORVDOOR.COM: hello frames from their magic on, with the
    # drop files ProBoard writes, and a connection's steps (what, length,
    # bytes: 0 from the link, 2 from the session, 3 time, 7 sent).
    def crc16(data):
        crc = 0
        for byte in data:
            crc ^= byte << 8
            for _ in range(8):
                crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
        return crc

    def hello(kind, drop, node=2, flags=0):
        body = b"KVDR" + struct.pack("<BBBHBBH", 1, 1, 11, node, flags, kind, len(drop)) + drop
        return body + struct.pack("<H", crc16(body))

    drops = os.path.join(HERE, "..", "tests", "data", "dropfiles", "proboard-2.16")
    dorinfo = real(os.path.join(drops, "DORINFO1.DEF"))
    for kind, name, path in ((1, "exitinfo", "ra2-form/EXITINFO.BBS"), (2, "doorsys", "DOOR.SYS"),
                             (3, "dorinfo", "DORINFO1.DEF")):
        data = real(os.path.join(drops, path))
        if data is not None:
            put("hello_frame", name, hello(kind, data, node=255, flags=1))

    def steps(*parts):
        out = b""
        for what, data in parts:
            out += bytes([what, len(data) if isinstance(data, bytes) else data])
            if isinstance(data, bytes):
                out += data
        return out

    if dorinfo is not None:
        frame = b"\xff\xff" + hello(3, dorinfo)
        put("link_connection", "transparent", steps(
            (0, frame), (7, 255), (2, b"\x1b[2Jmenu\x10\xff"), (7, 255), (0, b"N1\x10\x10"),
            (3, 30), (3, 200), (0, b"\x10K"), (4, 0), (7, 255), (0, frame[:40]), (3, 255)))
        line = b"\xff\x00\xff\x00\xff\x00\xff\x03" + frame.replace(b"\xff", b"\xff\xff")
        put("link_connection", "line-mode", steps(
            (0, line), (7, 255), (0, b"a\xff\xff\xff\x00b"), (2, b"screen\xff"), (6, 0),
            (7, 255), (0, b"\x10H")))


if __name__ == "__main__":
    sys.exit(main())
