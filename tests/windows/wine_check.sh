#!/usr/bin/env bash
# The Windows build under Wine against the Linux build, end to end:
#
#   tests/windows/wine_check.sh LINUX_BUILD WINDOWS_BUILD
#
# 1. EXCLUDE, MAINT and EXPORT on a demo BBS: korvan.exe under Wine writes
#    the same files as the Linux korvan, byte for byte (KORVAN.EXC, the
#    snapshot and its stamp, every file of the export; in korvan.json only
#    exportTime, the moment of the run, may differ).
# 2. A door session on the console (a terminal of its own, which Wine makes
#    the program's console) reaches the menu, shows a screen and leaves with
#    Q; another ends at once with Ctrl-C.
# 3. A door session over a socket that a BBS hands over in DOOR32.SYS
#    (tests/windows/door32_bbs.cpp) does the same, and the BBS gets its line
#    back as it was.
#
# WINEPREFIX, when set, is the Wine configuration to use. Exit status 0 when
# all holds.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
export WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-wine-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The path of a host file for a Windows program under Wine, whose drive Z:
# is the host's root.
dos() { local p=$1; echo "Z:${p//\//\\}"; }

# The demo BBS, as scripts/demo makes it: its CONFIG.PRO names the user
# files on drive D:, which KORVAN_DRIVE_D maps (on both hosts).
demo_out=$("$linux/tools/demo_bbs/korvan-demo-bbs" --out "$work/bbs" --dropfile "$work/node" \
  --calls 20000 --seed 13)
proboard=$(sed -n 's/^PROBOARD=//p' <<<"$demo_out")
drive_d=$(sed -n 's/^KORVAN_DRIVE_D=//p' <<<"$demo_out")
caller=$(sed -n 's/^demo caller: //p' <<<"$demo_out")

home() {
  mkdir -p "$work/$1"
  cp "$top"/assets/screens/* "$work/$1/"
  sed 's/^EXCLUDESECURITY=.*/EXCLUDESECURITY=90/' "$top/assets/KORVAN.CFG" >"$work/$1/KORVAN.CFG"
}

# Both runs in one time zone, and a TZ that gives stored dates an offset.
export TZ=CET-01
run_linux() {
  PROBOARD=$proboard KORVAN_DRIVE_D=$drive_d KORVAN_HOME=$work/linux \
    "$linux/korvan" "$1" >/dev/null 2>>"$work/linux.err"
}
run_wine() {
  PROBOARD=$(dos "$proboard") KORVAN_DRIVE_D=$(dos "$drive_d") KORVAN_HOME=$(dos "$work/wine") \
    wine "$windows/korvan.exe" "$1" </dev/null >/dev/null 2>>"$work/wine.err"
}

# The files of a home, korvan.json's exportTime taken out.
comparable() {
  local from=$1 to=$2
  rm -rf "$to" && cp -r "$from" "$to"
  sed -i '/"exportTime":/d' "$to/export/korvan.json"
}

# The stamp holds the minute of the run: should the two runs fall into two
# minutes, they run again.
for attempt in 1 2; do
  rm -rf "$work/linux" "$work/wine"
  home linux
  home wine
  for mode in EXCLUDE MAINT EXPORT; do
    run_linux "$mode" || { echo "wine check: the Linux build's $mode failed"; exit 1; }
    run_wine "$mode" || { echo "wine check: $mode under Wine failed:"; cat "$work/wine.err"; exit 1; }
  done
  cmp -s "$work/linux/KORVAN.\$\$\$" "$work/wine/KORVAN.\$\$\$" && break
done
comparable "$work/linux" "$work/linux.cmp"
comparable "$work/wine" "$work/wine.cmp"
if ! diff -r "$work/linux.cmp" "$work/wine.cmp" >"$work/diff"; then
  echo "wine check: EXCLUDE, MAINT, EXPORT: the files differ from the Linux build's:"
  head -40 "$work/diff"
  exit 1
fi
snapshot=$(find "$work/wine" -maxdepth 1 -name 'KORVAN.$*' | wc -l)
exported=$(find "$work/wine/export" -type f | wc -l)
echo "wine check: EXCLUDE, MAINT, EXPORT: KORVAN.EXC, $snapshot snapshot files and $exported" \
  "export files, byte-identical to the Linux build's (korvan.json's exportTime aside)"
# The diagnostics too, but for the form of the paths and the line ends.
windows_err() { sed 's/\\/\//g; s/Z:\//\//g; s/\r$//' "$work/wine.err"; }
if ! diff <(windows_err) "$work/linux.err" >"$work/diff"; then
  echo "wine check: the diagnostics differ from the Linux build's:"
  head -20 "$work/diff"
  exit 1
fi

# The door sessions, on the snapshot just written.
export PROBOARD KORVAN_DRIVE_D KORVAN_HOME KORVAN_DROPFILE
PROBOARD=$(dos "$proboard")
KORVAN_DRIVE_D=$(dos "$drive_d")
KORVAN_HOME=$(dos "$work/wine")
KORVAN_DROPFILE=$(dos "$work/node/DOOR32.SYS")
# DOOR32.SYS of a caller at the BBS's own console: comm type 0, handle 0.
printf '%s\r\n' 0 0 38400 'Test BBS' 1 "$caller" "$caller" 10 60 1 1 >"$work/node/DOOR32.SYS"
python3 "$here/console_door.py" wine "$windows/korvan.exe" DOOR DIRECT
python3 "$here/console_door.py" --interrupt wine "$windows/korvan.exe" DOOR DIRECT
# DOOR32.SYS of comm type 2 with the handle of the BBS's socket.
wine "$windows/tests/korvan-door32-bbs.exe" "$(dos "$work/node")" "$caller" \
  "$(dos "$windows/korvan.exe")" DOOR DIRECT </dev/null
echo "wine check: all well"
