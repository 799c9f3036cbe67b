#!/usr/bin/env bash
# Checks of the documentation and of the install layout, run by ctest.
#   check_docs.sh man     SOURCE_DIR    the man page renders without warnings
#   check_docs.sh guides  SOURCE_DIR    the guides' shell snippets, crontab lines and links
#   check_docs.sh install SOURCE_DIR BINARY_DIR CMAKE DOOR_DIR
#                                       the installed layout; KORVAN.CFG survives a reinstall
#   check_docs.sh deps    SOURCE_DIR BINARY_DIR
#                                       scripts/install-deps shots names the packages of
#                                       what vtpng was built with (its console font above all)
#   check_docs.sh windows SOURCE_DIR DEMO_BBS
#                                       the README.txt of the Windows zip: the snapshot's
#                                       files, the modes, the demo's steps
# Exit 77 means skipped (ctest SKIP_RETURN_CODE).
set -euo pipefail

mode=$1
src=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvan-docs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The fenced blocks of one language from a markdown file, each into its own
# file $scratch/<tag>-<n>; prints the file names.
extract_blocks() {
  local file=$1 lang=$2 tag=$3
  awk -v lang="$lang" -v out="$scratch/$tag-" '
    /^[ \t]*```/ {
      if (inside) { inside = 0; close(name); next }
      fence = $0; sub(/^[ \t]*```/, "", fence)
      if (fence == lang) { inside = 1; n++; name = out n; printf "" > name; print name }
      next
    }
    inside { line = $0; sub(/^   /, "", line); print line >> name }
  ' "$file"
}

# The relative links of a markdown file that lead to no file beside it, each
# a failure named after `label`.
check_links() {
  local doc=$1 label=$2 target
  while read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    [ -e "$(dirname "$doc")/$target" ] || fail "$label: broken link $target"
  done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
}

check_man() {
  local page=$src/man/korvan.1 ran=0 out
  if command -v groff >/dev/null; then
    ran=1
    out=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$out" ] || fail "groff warnings: $out"
  fi
  if command -v mandoc >/dev/null; then
    ran=1
    out=$(mandoc -T lint -W warning "$page" 2>&1) || true
    [ -z "$out" ] || fail "mandoc lint: $out"
  fi
  if command -v man >/dev/null && [ $ran = 1 ]; then
    out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || fail "man -l failed on $page"
    [ -z "$out" ] || fail "man -l warnings: $out"
  fi
  [ $ran = 1 ] || { echo "neither groff nor mandoc installed: skipped"; exit 77; }

  local section
  for section in NAME SYNOPSIS DESCRIPTION MODES ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH $section" "$page" || grep -qx "\.SH \"$section\"" "$page" || fail "man page lacks section $section"
  done
  # The environment section names every variable KORVAN reads.
  local environment variable
  environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$page")
  for variable in PROBOARD TZ KORVAN_HOME KORVAN_DROPFILE KORVAN_DRIVE_; do
    grep -q "$variable" <<<"$environment" || fail "ENVIRONMENT does not name $variable"
  done
  # The exit status section lists every code.
  local exits code
  exits=$(sed -n '/^\.SH "*EXIT STATUS/,/^\.SH /p' "$page")
  for code in 0 1 2 3 5 8 10 11 12 100 101; do
    grep -qx "\.B $code" <<<"$exits" || fail "EXIT STATUS does not list $code"
  done
}

check_guides() {
  local doc block
  for doc in "$src"/README.md "$src"/docs/*.md; do
    # Every shell snippet is valid shell.
    while read -r block; do
      [ -n "$block" ] || continue
      bash -n "$block" 2>"$scratch/err" || fail "$(basename "$doc"): shell snippet does not parse: $(cat "$scratch/err")"
    done < <(extract_blocks "$doc" sh "sh-$(basename "$doc")")
    # crontab lines: variable lines, or five time fields and a command that parses.
    while read -r block; do
      [ -n "$block" ] || continue
      local line
      while IFS= read -r line; do
        case $line in '' | '#'*) continue ;; esac
        if [[ $line =~ ^[A-Z_][A-Z0-9_]*= ]]; then continue; fi
        if ! [[ $line =~ ^([0-9*/,-]+[[:space:]]+){5}(.+)$ ]]; then
          fail "$(basename "$doc"): not a crontab line: $line"
          continue
        fi
        bash -n <<<"${BASH_REMATCH[2]}" 2>"$scratch/err" ||
          fail "$(basename "$doc"): crontab command does not parse: $(cat "$scratch/err")"
      done <"$block"
    done < <(extract_blocks "$doc" crontab "cron-$(basename "$doc")")
    # Relative links lead to files that exist.
    check_links "$doc" "$(basename "$doc")"
  done

  check_screen_compare
}

# The comparison loop of screen-files.md, run on a small tree: one screen the
# sysop edited that also changed upstream, one that changed upstream only, one
# unchanged, one new.
check_screen_compare() {
  local doc=$src/docs/screen-files.md block script
  block=$(extract_blocks "$doc" sh cmp | while read -r b; do grep -l 'cmp -s' "$b" || true; done | head -n 1)
  [ -n "$block" ] || { fail "screen-files.md: comparison snippet not found"; return; }
  local new=$scratch/new home=$scratch/home
  mkdir -p "$new" "$home/defaults"
  printf 'old\n' >"$home/defaults/korvan-1.ANS"; printf 'mine\n' >"$home/korvan-1.ANS"; printf 'new\n' >"$new/korvan-1.ANS"
  printf 'old\n' >"$home/defaults/korvan-2.ANS"; printf 'old\n' >"$home/korvan-2.ANS"; printf 'new\n' >"$new/korvan-2.ANS"
  printf 'same\n' >"$home/defaults/korvan-3.AVT"; printf 'mine\n' >"$home/korvan-3.AVT"; printf 'same\n' >"$new/korvan-3.AVT"
  printf 'new\n' >"$new/korvan-4.AVT"
  script=$(sed -e "s|new=/usr/local/lib/korvan|new=$new|" -e "s|home=/var/lib/korvan|home=$home|" "$block")
  local got expected
  got=$(bash -c "$script" | sed 's/  */ /g')
  expected=$(printf '%s\n' \
    'changed upstream, edited by you: korvan-1.ANS' \
    'update (unedited): korvan-2.ANS' \
    'new screen: korvan-4.AVT')
  [ "$got" = "$expected" ] || fail "screen comparison printed:
$got
expected:
$expected"
}

check_install() {
  local build=$3 cmake=$4 door_dir=$5
  local prefix=$scratch/prefix door
  door=$prefix/$door_dir
  "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "first install failed"; return; }

  [ -f "$door/korvan" ] && [ -x "$door/korvan" ] && [ ! -L "$door/korvan" ] || fail "no program at $door/korvan"
  [ -L "$prefix/bin/korvan" ] || fail "bin/korvan is not a symbolic link"
  local link
  link=$(readlink "$prefix/bin/korvan" || true)
  [ "$link" = "../$door_dir/korvan" ] || fail "bin/korvan points to '$link'"
  [ -x "$prefix/bin/korvan" ] || fail "bin/korvan does not resolve to the program"
  cmp -s "$src/man/korvan.1" "$prefix/share/man/man1/korvan.1" || fail "man page not installed"
  cmp -s "$src/assets/KORVAN.CFG" "$door/KORVAN.CFG" || fail "KORVAN.CFG not installed on a fresh install"
  cmp -s "$src/assets/KORVAN.CFG" "$door/KORVAN.CFG.sample" || fail "KORVAN.CFG.sample not installed"
  if [ -f "$build/KORVDOOR.COM" ]; then
    cmp -s "$build/KORVDOOR.COM" "$door/KORVDOOR.COM" || fail "KORVDOOR.COM not installed in the door directory"
  fi
  [ -f "$prefix/share/doc/korvan/docs/setup-linux-bbs.md" ] || fail "guides not installed"
  [ -f "$prefix/share/doc/korvan/docs/setup-dos-emulator.md" ] || fail "the DOS emulator guide not installed"
  [ -f "$prefix/share/doc/korvan/docs/korvan.schema.json" ] || fail "the JSON Schema of korvan.json not installed"
  [ -f "$prefix/share/doc/korvan/docs/bulletins.md" ] || fail "the bulletins guide not installed"
  # Every relative link of the installed README and guides leads to a file
  # installed beside them (the README's docs/... links led nowhere).
  local doc
  for doc in "$prefix/share/doc/korvan/README.md" "$prefix"/share/doc/korvan/docs/*.md; do
    check_links "$doc" "installed $(basename "$doc")"
  done

  # --help and --version answer on a fresh install, without PROBOARD or a
  # drop file, from any directory.
  local usage
  usage=$(cd "$scratch" && env -i "$prefix/bin/korvan" --help 2>&1) ||
    fail "korvan --help failed on a fresh install"
  grep -q '^Usage: korvan' <<<"$usage" || fail "korvan --help printed no usage: $usage"
  local version
  version=$(sed -n 's/^project(korvan VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
  [ "$(env -i "$prefix/bin/korvan" --version 2>&1)" = "korvan $version" ] ||
    fail "korvan --version on a fresh install"
  # The man page names the version of the program.
  grep -q "^\.TH KORVAN 1 .* \"KORVAN $version\"" "$src/man/korvan.1" ||
    fail "man/korvan.1 does not name version $version in its .TH line"

  # The default screen files: exactly those of assets/screens, when it exists.
  local screen count=0
  if [ -d "$src/assets/screens" ]; then
    for screen in "$src"/assets/screens/*.[Aa][NnVv][SsTt]; do
      [ -e "$screen" ] || continue
      count=$((count + 1))
      cmp -s "$screen" "$door/$(basename "$screen")" || fail "screen file $(basename "$screen") not installed"
    done
  fi
  local installed
  installed=$(find "$door" -maxdepth 1 -type f \( -iname '*.ans' -o -iname '*.avt' \) | wc -l)
  [ "$installed" -eq "$count" ] || fail "$installed screen files installed, $count expected"

  # A second install keeps the sysop's KORVAN.CFG and refreshes the sample.
  printf 'TEXTCOLOR=9 ; the sysop changed this\n' >>"$door/KORVAN.CFG"
  cp "$door/KORVAN.CFG" "$scratch/edited.cfg"
  printf 'stale\n' >"$door/KORVAN.CFG.sample"
  "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || fail "second install failed"
  cmp -s "$scratch/edited.cfg" "$door/KORVAN.CFG" || fail "a reinstall overwrote KORVAN.CFG"
  cmp -s "$src/assets/KORVAN.CFG" "$door/KORVAN.CFG.sample" || fail "a reinstall did not refresh KORVAN.CFG.sample"
  [ -L "$prefix/bin/korvan" ] && [ -x "$prefix/bin/korvan" ] || fail "bin/korvan broken by a reinstall"
  [ ! -L "$door/korvan" ] || fail "the program became a link after a reinstall"

  # KORVAN finds korvan.cfg in any case: a lower-case file counts as present.
  rm "$door/KORVAN.CFG"
  printf 'YEAR=26\n' >"$door/korvan.cfg"
  "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || fail "third install failed"
  [ ! -e "$door/KORVAN.CFG" ] || fail "KORVAN.CFG installed beside an existing korvan.cfg"

  # A staged install (DESTDIR) puts everything, the link too, under the stage.
  DESTDIR=$scratch/stage "$cmake" --install "$build" --prefix /usr/local >"$scratch/install.log" ||
    fail "staged install failed"
  [ -L "$scratch/stage/usr/local/bin/korvan" ] || fail "staged install made no link"
  [ -f "$scratch/stage/usr/local/$door_dir/KORVAN.CFG" ] || fail "staged install made no KORVAN.CFG"
}

# The packages of what vtpng was built with (the cache of its configuration
# names the files found) are those that `install-deps shots` installs, so
# that scripts/screen-shots works on a fresh machine.
check_deps() {
  local build=$3 cache=$3/CMakeCache.txt
  command -v dpkg >/dev/null || { echo "no dpkg: skipped"; exit 77; }
  local font include
  font=$(sed -n 's/^KORVAN_CONSOLE_FONT:FILEPATH=//p' "$cache")
  include=$(sed -n 's/^PNG_PNG_INCLUDE_DIR:PATH=//p' "$cache")
  [[ -n $font && $font != *NOTFOUND ]] || { echo "vtpng not built here: skipped"; exit 77; }
  local listed file package
  listed=$("$src/scripts/install-deps" --list shots)
  for file in "$font" "$include/png.h" "$(sed -n 's/^ZLIB_INCLUDE_DIR:PATH=//p' "$cache")/zlib.h"; do
    package=$(dpkg -S "$(realpath "$file")" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$package" ] || { fail "no package holds $file"; continue; }
    grep -qx "$package" <<<"$listed" || fail "install-deps shots lacks $package (it holds $file)"
  done
}

# The zip's README.txt: the files of the snapshot as the man page names
# them, the modes it shows being modes, and the demo's steps: the
# generator takes its options and prints the variables it sets.
check_windows() {
  local demo=$3 readme=$src/assets/windows/README.txt
  grep -q 'KORVAN\.\$17' "$readme" || fail "README.txt does not name KORVAN.\$17"
  local mode
  while read -r mode; do
    case $mode in CHECK | EXCLUDE | MAINT | EXPORT | HELP | DOOR) ;; *) fail "README.txt: korvan $mode is no mode" ;; esac
  done < <(sed -n 's/^ *C:\\KORVAN> korvan \([A-Za-z]*\).*/\1/p' "$readme")
  local line args
  line=$(grep -m 1 '^ *C:\\KORVAN> korvan-demo-bbs ' "$readme") || { fail "README.txt has no demo step"; return; }
  args=${line#*korvan-demo-bbs }
  args=${args//C:\\KDEMO/$scratch/KDEMO}
  args=${args//\\//}
  local printed variable
  # shellcheck disable=SC2086
  printed=$("$demo" $args) || { fail "the demo step failed: korvan-demo-bbs $args"; return; }
  for variable in PROBOARD KORVAN_DRIVE_D; do
    grep -q "^$variable=" <<<"$printed" || fail "the demo prints no $variable"
    grep -qF "  $variable=C:\\KDEMO" "$readme" || fail "README.txt shows no $variable line"
    grep -qF "C:\\KORVAN> set $variable=C:\\KDEMO" "$readme" || fail "README.txt sets no $variable"
  done
  [ -f "$scratch/KDEMO/NODE/DOOR32.SYS" ] || fail "the demo step wrote no DOOR32.SYS where README.txt says"
}

case $mode in
  man) check_man ;;
  guides) check_guides ;;
  install) check_install "$@" ;;
  deps) check_deps "$@" ;;
  windows) check_windows "$@" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "ok"
