#!/usr/bin/env bash
# Tests BUILD_DIR/corvane-nlp-VERSION-setup.exe (scripts/windows/package.sh)
# under Wine, in a fresh prefix that is removed at exit: a silent install for
# the current user and one for all users side by side, what each put where,
# then silent removal of each, which must take exactly what it installed and
# leave the other install, the user's memories and the program's settings.
# Needs no display. Prints one line per check; exits 1 when any failed.
# Usage: scripts/windows/test-installer.sh BUILD_DIR
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "error: no folder $1" >&2; exit 2; }
version=$(sed -n 's/^project(corvane-nlp VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
setup=$build_dir/corvane-nlp-$version-setup.exe
[ -f "$setup" ] || { echo "error: $setup is missing: run scripts/windows/package.sh $1" >&2; exit 2; }
for tool in wine wineboot wineserver winepath; do
  command -v "$tool" >/dev/null || { echo "error: $tool is missing: run scripts/windows/install-deps.sh" >&2; exit 2; }
done

tmp=$(mktemp -d)
server_dir=""
cleanup() {
  # Only this prefix's server, never the caller's default one.
  if [ -d "$tmp/prefix" ]; then
    WINEPREFIX=$tmp/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$tmp/prefix wineserver -w >/dev/null 2>&1
  fi
  # Debian's wineserver keeps its socket in a folder of its own under /tmp,
  # named after the prefix's device and inode, and leaves it behind.
  if [ -n "$server_dir" ]; then
    for dir in /tmp/wine-*/"$server_dir"; do
      [ -d "$dir" ] || continue
      rm -f "$dir/lock" "$dir/socket"
      rmdir "$dir" "$(dirname "$dir")" 2>/dev/null
    done
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
# Wine links the profile's Documents, Desktop and so on to folders in $HOME:
# a home of our own keeps the test's files out of the real one.
export HOME=$tmp/home
export WINEPREFIX=$tmp/prefix
export WINEDEBUG=-all
# No Mono or Gecko prompts; no winemenubuilder, which would copy shortcuts
# and file types into the desktop's menus and MIME database.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME"
log=$tmp/wine.log

passed=0
failed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# Every wine program has run to its end, children included, once the
# server has gone: NSIS uninstallers hand over to a copy in %TEMP% and
# return at once.
settle() { wineserver -w; }

wine_env() { wine cmd /c "echo %$1%" 2>>"$log" | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>>"$log" | tr -d '\r'; }
# The data of one value ("(Default)" for the unnamed one); fails when the
# key or the value is missing.
reg_value() {
  local out
  if [ "$2" = "(Default)" ]; then
    out=$(wine reg query "$1" /ve 2>>"$log") || return 1
  else
    out=$(wine reg query "$1" /v "$2" 2>>"$log") || return 1
  fi
  # reg prints "    NAME    REG_TYPE    DATA".
  printf '%s\n' "$out" | tr -d '\r' | awk -v name="$2" '
    { line = $0; sub(/^ +/, "", line) }
    index(line, name "    REG_") == 1 {
      line = substr(line, length(name) + 5)
      sub(/^REG_[A-Z_]+/, "", line)
      sub(/^    /, "", line)
      print line
      found = 1
    }
    END { exit !found }'
}
gone_or_empty() { [ -n "$1" ] && [ -z "$(find "$1" -mindepth 1 2>/dev/null | head -1)" ]; }
key_exists() { wine reg query "$1" >/dev/null 2>>"$log"; }
key_missing() { ! key_exists "$1"; }
value_is() { [ "$(reg_value "$1" "$2")" = "$3" ]; }

echo "setting up a Wine prefix" >&2
started=$SECONDS
mkdir -p "$WINEPREFIX"
server_dir=$(stat -c '%d %i' "$WINEPREFIX" | { read -r dev inode; printf 'server-%x-%x' "$dev" "$inode"; })
wineboot -i >>"$log" 2>&1
settle

local_appdata=$(wine_env LOCALAPPDATA)
roaming_appdata=$(wine_env APPDATA)
program_files=$(wine_env ProgramFiles)
program_data=$(wine_env ProgramData)
profile=$(wine_env USERPROFILE)
for name in local_appdata roaming_appdata program_files program_data profile; do
  if [[ ${!name} != [A-Za-z]:\\* ]]; then
    cat "$log" >&2
    echo "error: Wine gave no folder for $name" >&2
    exit 1
  fi
done

user_dir="$local_appdata\\Programs\\Corvane-nlp"
user_menu="$roaming_appdata\\Microsoft\\Windows\\Start Menu\\Programs"
all_dir="$program_files\\Corvane-nlp"
all_menu="$program_data\\Microsoft\\Windows\\Start Menu\\Programs"
# The same places as Unix paths, for looking at files.
declare -A unix
for place in "$user_dir" "$user_menu" "$all_dir" "$all_menu" "$profile" "$roaming_appdata"; do
  unix[$place]=$(unix_path "$place")
  [ -n "${unix[$place]}" ] || { cat "$log" >&2; echo "error: winepath cannot map $place" >&2; exit 1; }
done

# What one install must consist of, relative to its folder.
expected=$tmp/expected
{
  printf '%s\n' corvane-nlp.exe corvane-cli.exe README.md LICENSE Uninstall.exe Assets/corvaneico.ico
  for picture in "$repo"/Assets/*.png; do echo "Assets/$(basename "$picture")"; done
} | sort >"$expected"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane-nlp'
progid=CorvaneNlp.Memory

# check_installed SCOPE ROOT INSTDIR STARTMENU
check_installed() {
  local scope=$1 root=$2 win_dir=$3 start_menu=$4
  local dir=${unix[$win_dir]} lnk=${unix[$start_menu]}/Corvane-nlp.lnk
  check "[$scope] the install folder holds exactly the program's files" \
    diff -u "$expected" <(cd "$dir" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
  for file in corvane-nlp.exe corvane-cli.exe; do
    check "[$scope] $file is the one from the build folder" cmp -s "$build_dir/$file" "$dir/$file"
  done
  local out
  out=$(wine "$win_dir\\corvane-cli.exe" --version 2>>"$log" | tr -d '\r')
  check "[$scope] the installed corvane-cli --version prints $version (got: $(printf '%s' "${out:-nothing}" | head -c 80 | tr '\n' ' '))" \
    grep -qF -- "$version" <<<"$out"
  check "[$scope] the Start-menu shortcut exists" test -f "$lnk"
  # A shell link keeps its target's path in UTF-16 (and often in ANSI too).
  check "[$scope] the shortcut points at the installed corvane-nlp.exe" \
    grep -qiF -- "Corvane-nlp\\corvane-nlp.exe" <(tr -d '\0' <"$lnk" 2>/dev/null)
  check "[$scope] .mem belongs to $progid in $root" value_is "$root\\Software\\Classes\\.mem" "(Default)" "$progid"
  check "[$scope] $progid opens with the installed corvane-nlp.exe" \
    value_is "$root\\Software\\Classes\\$progid\\shell\\open\\command" "(Default)" "\"$win_dir\\corvane-nlp.exe\" \"%1\""
  check "[$scope] $progid has an icon" key_exists "$root\\Software\\Classes\\$progid\\DefaultIcon"
  check "[$scope] Add/Remove Programs lists version $version" value_is "$root\\$uninstall_key" DisplayVersion "$version"
  check "[$scope] Add/Remove Programs knows the install folder" value_is "$root\\$uninstall_key" InstallLocation "$win_dir"
  check "[$scope] Add/Remove Programs can remove it silently" \
    value_is "$root\\$uninstall_key" QuietUninstallString "\"$win_dir\\Uninstall.exe\" /S"
}

# check_removed SCOPE ROOT INSTDIR STARTMENU
check_removed() {
  local scope=$1 root=$2 win_dir=$3 start_menu=$4
  local dir=${unix[$win_dir]} lnk=${unix[$start_menu]}/Corvane-nlp.lnk
  check "[$scope] no program file is left" gone_or_empty "$dir"
  check "[$scope] the shortcut is gone" test ! -e "$lnk"
  check "[$scope] .mem is no longer associated in $root" key_missing "$root\\Software\\Classes\\.mem"
  check "[$scope] $progid is gone from $root" key_missing "$root\\Software\\Classes\\$progid"
  check "[$scope] Add/Remove Programs no longer lists it" key_missing "$root\\$uninstall_key"
}

# run_quietly WHAT PROGRAM ARGS...: runs a Windows program, waits for all it
# started, and checks its exit code.
run_quietly() {
  local what=$1 status
  shift
  wine "$@" >>"$log" 2>&1
  status=$?
  settle
  check "$what (exit code $status)" test "$status" -eq 0
}

setup_started=$SECONDS
run_quietly "[per-user] the silent install succeeds" "$setup" /S
check_installed per-user HKCU "$user_dir" "$user_menu"
check "[per-user] nothing was written for all users" key_missing "HKLM\\$uninstall_key"
check "[per-user] nothing was written to Program Files" test ! -e "${unix[$all_dir]}"

run_quietly "[all-users] the silent install with /AllUsers succeeds" "$setup" /S /AllUsers
check_installed all-users HKLM "$all_dir" "$all_menu"

# What the user made must outlive the program: a memory in Documents and
# the program's settings.
documents=${unix[$profile]}/Documents
[ -d "$documents" ] || documents=${unix[$profile]}/"My Documents"
mkdir -p "$documents"
printf 'a memory the user saved\n' >"$documents/kept.mem"
settings_dir=${unix[$roaming_appdata]}/corvane-nlp
mkdir -p "$settings_dir"
printf 'kept=1\n' >"$settings_dir/corvane-nlp.conf"
wine reg add 'HKCU\Software\corvane-nlp' /v kept /t REG_SZ /d 1 /f >>"$log" 2>&1
settle

run_quietly "[all-users] the silent uninstall succeeds" "$all_dir\\Uninstall.exe" /S
check_removed all-users HKLM "$all_dir" "$all_menu"
check "[all-users] removing it left the per-user install whole" \
  diff -u "$expected" <(cd "${unix[$user_dir]}" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
check "[all-users] removing it left the per-user association" \
  value_is "HKCU\\Software\\Classes\\.mem" "(Default)" "$progid"

run_quietly "[per-user] the silent uninstall succeeds" "$user_dir\\Uninstall.exe" /S
check_removed per-user HKCU "$user_dir" "$user_menu"

check "the memory in Documents is kept" grep -qx 'a memory the user saved' "$documents/kept.mem"
check "the settings file is kept" test -f "$settings_dir/corvane-nlp.conf"
check "the settings in the registry are kept" value_is 'HKCU\Software\corvane-nlp' kept 1

echo "prefix set up in $((setup_started - started)) s, installs and checks took $((SECONDS - setup_started)) s" >&2
echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
