#!/usr/bin/env bash
# Starts the window program under a virtual X server with a prepared folder and a QOB
# archive, drives it with xdotool (the folder, the archive's root, a folder inside it,
# the list style, an add of a big file with its archive name and its command window,
# a test of a damaged archive with its errors in the diagnostic list) and saves a
# picture of each screen in build/screenshots/.
# Usage: scripts/screenshots.sh [<build dir>]   (default build/dev; ambrix and qob built)
set -euo pipefail
root=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$root/build/dev}
ambrix=$build/gui/app/ambrix
qob=$build/cli/qob
out=$root/build/screenshots
for program in "$ambrix" "$qob"; do
  [[ -x $program ]] || { echo "screenshots: $program is not built" >&2; exit 2; }
done
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
cleanup() {
  [[ -n ${ambrix_pid:-} ]] && kill "$ambrix_pid" 2>/dev/null || true
  [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The prepared folder: a few files and folders, and an archive with folders inside.
files=$work/files
mkdir -p "$files/Documents/letters" "$files/Pictures" "$files/src"
printf 'Dear reader,\n' >"$files/Documents/letters/hello.txt"
seq 1 20000 >"$files/Documents/numbers.txt"
head -c 30000 /dev/urandom >"$files/Pictures/photo.jpg"
printf 'int main() { return 0; }\n' >"$files/src/main.cpp"
printf '# Notes\n' >"$files/README.md"
(cd "$files" && "$qob" a -r -y "$files/project.qob" Documents src README.md >/dev/null)
# A file big enough that adding it takes a while: the command window is caught running.
head -c 150M /dev/urandom >"$files/big.bin"
# An archive of stored files with a few bytes of each file's data overwritten: testing
# it lists one error for each in the diagnostic list.
for i in 1 2 3; do seq $((i * 100000)) $((i * 100000 + 8000)) | head -c 50000 >"$work/part$i.txt"; done
(cd "$work" && "$qob" a -m0 -y "$files/damaged.qob" part1.txt part2.txt part3.txt >/dev/null)
for offset in 20000 70000 120000; do
  printf 'XXXX' | dd of="$files/damaged.qob" bs=1 seek=$offset conv=notrunc status=none
done

# A settings file of its own: a first start in a known place, with details shown.
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data
mkdir -p "$XDG_CONFIG_HOME/ambrix"
cat >"$XDG_CONFIG_HOME/ambrix/ambrix.ini" <<INI
[General]
RestoreFolder=0
[Interface/MainWin]
INI

Xvfb "$display" -screen 0 1100x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$out"
rm -f "$out"/*.png
cd "$files"
QT_QPA_PLATFORM=xcb "$ambrix" "$files" >"$work/ambrix.log" 2>&1 &
ambrix_pid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name "Ambrix" 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "screenshots: no window appeared" >&2; cat "$work/ambrix.log" >&2; exit 1; }
xdotool windowmove "$window" 0 0 windowsize "$window" 1100 700
# Without a window manager the window gets the keyboard only when it is given it; keys
# then go through the XTEST extension, as a real keyboard's would.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1

shot() {
  sleep 0.8
  import -window root "$out/$1.png"
  echo "saved $out/$1.png"
}
key() { xdotool key "$@"; sleep 0.3; }

shot 1-folder
# Select all; then find the archive by typing its name and open it with Enter.
key ctrl+a
shot 2-folder-selected
xdotool type --delay 80 project
key Return
shot 3-archive-root
key Down
key Return
shot 4-archive-folder
key BackSpace
key BackSpace
shot 5-back-in-folder

# Without a window manager a new window gets the keyboard only when it is given it.
focus() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || { echo "screenshots: no window \"$1\"" >&2; exit 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}

# Adding the big file: its archive name is asked, then the command window shows the add.
xdotool type --delay 80 big
key alt+a
focus "Archive name"
shot 6-archive-name
key Return
focus "Creating archive"
sleep 2
shot 7-command-window
for _ in $(seq 900); do
  xdotool search --onlyvisible --name "Creating archive" >/dev/null 2>&1 || break
  sleep 0.2
done

# Testing the damaged archive: its errors arrive in the diagnostic list.
focus "Ambrix"
xdotool type --delay 80 damaged
key Return
sleep 1
key alt+t
focus "Diagnostic"
sleep 1
shot 8-diagnostic-list
