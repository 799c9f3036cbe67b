#!/usr/bin/env bash
# Checks of the documentation and of the install layout, run by ctest.
#   check_docs.sh man     SOURCE_DIR    the man page renders without warnings
#   check_docs.sh guides  SOURCE_DIR    the guides' shell snippets, crontab lines and links
#   check_docs.sh install SOURCE_DIR BINARY_DIR CMAKE DOOR_DIR
#                                       the installed layout; KORVAN.CFG survives a reinstall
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
    local target
    while read -r target; do
      target=${target%%#*}
      [ -n "$target" ] || continue
      [ -e "$(dirname "$doc")/$target" ] || fail "$(basename "$doc"): broken link $target"
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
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
  [ -f "$prefix/share/doc/korvan/setup-linux-bbs.md" ] || fail "guides not installed"
  [ -f "$prefix/share/doc/korvan/setup-dos-emulator.md" ] || fail "the DOS emulator guide not installed"
  [ -f "$prefix/share/doc/korvan/korvan.schema.json" ] || fail "the JSON Schema of korvan.json not installed"
  [ -f "$prefix/share/doc/korvan/bulletins.md" ] || fail "the bulletins guide not installed"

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

case $mode in
  man) check_man ;;
  guides) check_guides ;;
  install) check_install "$@" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "ok"
