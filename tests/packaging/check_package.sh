#!/usr/bin/env bash
# The checks of the Debian package that scripts/package built:
#
#   tests/packaging/check_package.sh DEB SOURCE_DIR
#
#  - lintian finds no error in it (its warnings are shown);
#  - its files: the program and the link to it, the screen files and the
#    sample settings, the man page, the README, the guides, the copyright and
#    the changelog, every systemd unit of packaging/systemd/ and every
#    packaging/default-NAME as /etc/default/NAME (its conffiles:
#    /etc/default/korvan, ...), KORVDOOR.COM when the build made it, and no
#    KORVAN.CFG of its own;
#  - systemd-analyze verify accepts its units, in a scratch root that holds
#    the package and the system's own units;
#  - installed into a scratch root with dpkg --root (its maintainer scripts
#    run outside it), its korvan answers --version, and CHECK with the
#    settings as shipped says what is still to be set.
# Exits 1 with a line for each failure.
set -euo pipefail
deb=$(realpath "$1")
src=$(realpath "$2")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvan-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^project(korvan VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

echo "== lintian $(basename "$deb")"
# (Run as root, lintian says so first; that line is no finding.)
lintian --pedantic "$deb" >"$scratch/lintian" 2>&1 || true
grep -v 'running with root privileges' "$scratch/lintian" || true
grep -q '^E: ' "$scratch/lintian" && fail "lintian finds errors"

# The package's files: "path" or "path -> target" for a link.
dpkg-deb -c "$deb" | awk '{ p = $6; sub(/^\./, "", p); if ($7 == "->") p = p " -> " $8; print p }' \
  >"$scratch/files"
expect() { grep -qxF -- "$1" "$scratch/files" || fail "the package lacks $1"; }
expect "/usr/bin/korvan -> ../lib/korvan/korvan"
expect /usr/lib/korvan/korvan
expect /usr/lib/korvan/KORVAN.CFG.sample
expect /usr/share/man/man1/korvan.1.gz
expect /usr/share/doc/korvan/README.md
expect /usr/share/doc/korvan/copyright
expect /usr/share/doc/korvan/changelog.gz
expect /usr/share/doc/korvan/docs/maintenance-cron.md
expect /usr/share/doc/korvan/docs/korvan.schema.json
expect /etc/default/korvan
settings=()
for file in "$src"/packaging/default-*; do
  settings+=("/etc/default/${file#"$src"/packaging/default-}")
  expect "${settings[-1]}"
done
for screen in "$src"/assets/screens/*.ANS "$src"/assets/screens/*.AVT; do
  expect "/usr/lib/korvan/$(basename "$screen")"
done
units=()
for unit in "$src"/packaging/systemd/*; do
  units+=("$(basename "$unit")")
  expect "/lib/systemd/system/$(basename "$unit")"
done
for unit in korvan-maint.service korvan-maint.timer; do expect "/lib/systemd/system/$unit"; done
if [ -f "$src/build-package/KORVDOOR.COM" ]; then expect /usr/lib/korvan/KORVDOOR.COM; fi
grep -qix '/usr/lib/korvan/korvan.cfg' "$scratch/files" &&
  fail "the package has a KORVAN.CFG of its own (the sysop's belongs in KORVAN_HOME)"
[ "$(dpkg-deb -f "$deb" Package)" = korvan ] || fail "the package is not named korvan"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | sort >"$scratch/conffiles"
[ "$(cat "$scratch/conffiles")" = "$(printf '%s\n' "${settings[@]}" | sort)" ] ||
  fail "the conffiles are not ${settings[*]}: $(cat "$scratch/conffiles")"

echo "== systemd-analyze verify ${units[*]}"
tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"
# The units they name (timers.target, the basic targets) from the system.
cp -rn /lib/systemd/system/. "$tree/lib/systemd/system/" 2>/dev/null || true
paths=()
for unit in "${units[@]}"; do paths+=("$tree/lib/systemd/system/$unit"); done
if ! systemd-analyze --man=no --root="$tree" verify "${paths[@]}" >"$scratch/verify" 2>&1 ||
  [ -s "$scratch/verify" ]; then
  cat "$scratch/verify" >&2
  fail "systemd-analyze verify does not accept the units"
fi

echo "== dpkg --root: install into a scratch root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless \
  --force-depends --no-triggers -i "$deb" >"$scratch/dpkg" 2>&1; then
  cat "$scratch/dpkg" >&2
  fail "dpkg --root could not install the package"
fi
got=$(env -i "$root/usr/bin/korvan" --version 2>&1) || true
[ "$got" = "korvan $version" ] || fail "the installed korvan --version says: $got"
[ -f "$root/etc/default/korvan" ] || fail "no /etc/default/korvan in the scratch root"
# The settings as shipped: CHECK names PROBOARD, the one that must be set.
mapfile -t settings < <(grep -E '^[A-Z_]+=' "$root/etc/default/korvan")
checked=$(cd "$scratch" && env -i "${settings[@]}" "$root/usr/bin/korvan" CHECK 2>&1) && code=0 || code=$?
[ "$code" -eq 1 ] || fail "CHECK with the shipped settings ends with $code, not 1"
grep -q '^problem PROBOARD is not set' <<<"$checked" ||
  fail "CHECK with the shipped settings does not ask for PROBOARD: $checked"

if ((failures)); then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks: ok ($(grep -vc '/$' "$scratch/files") files, ${#units[@]} systemd units)"
