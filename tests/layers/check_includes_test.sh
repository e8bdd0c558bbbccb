#!/bin/sh
# scripts/check_includes.sh on scratch trees of one file each: an include
# upward, or of a test hook header outside the test hooks, fails and is named
# with its file and line; an include downward, or of the file's own folder,
# passes; a folder the table does not know fails.
# Usage: check_includes_test.sh CHECK_INCLUDES
set -eu
check=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8layersXXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect fail|pass FILE INCLUDE: FILE (under src/) holds INCLUDE on line 3.
expect() {
  want=$1 file=$2 include=$3
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/$(dirname "$file")"
  printf '#pragma once\n\n#include "%s"\n' "$include" >"$scratch/src/$file"
  if out=$(sh "$check" "$scratch/src" 2>&1); then got=pass; else got=fail; fi
  case $want in
    fail) named="$scratch/src/$file:3: " ;;
    pass) named="" ;;
  esac
  if [ "$got" != "$want" ] || { [ -n "$named" ] && [ "${out#*"$named"}" = "$out" ]; }; then
    echo "$file including $include: expected $want${named:+ naming $named}, got $got: $out"
    failures=$((failures + 1))
  fi
}

expect fail programmer/latch.cc ui/message_box.h
expect fail programmer/link.h app/menus.h
expect fail files/hex_image.cc ui/status.h
expect fail files/load_file.cc app/startup.h
expect fail model/device_image.h platform/window/window.h
expect fail model/device_image.cc ui/memory_view.h
expect fail ui/dialogs.cc app/menus.h
expect fail platform/ports/ports.cc model/device_image.h
expect fail platform/window/screen.cc ui/status.h
expect fail platform/dos/files.cc files/stream.h
expect fail platform/terminal/keys.cc platform/window/window.h
expect fail sim/box.cc programmer/link.h
expect fail ui/browser.cc platform/terminal/terminal.h
expect fail platform/ports/ports.cc platform/ports/ports_test_hooks.h
expect fail app/startup.cc app/app_test_hooks.h

expect pass ui/device_screen.cc programmer/device_ops.h
expect pass ui/file_commands.cc files/load_file.h
expect pass app/command_loop.cc ui/status.h
expect pass files/hex_image.cc hex_text.h
expect pass platform/ports/sim_backend.cc sim/box.h
expect pass model/device_image.cc platform/ascii.h
expect pass platform/dos/dos_test_hooks.cc platform/dos/dos_test_hooks.h
expect pass app/app_test_hooks.cc ui/ui_test_hooks.h

# A file directly in src/ or in a folder the table does not know.
rm -rf "$scratch/src" && mkdir -p "$scratch/src/extra"
printf '#include "model/device_image.h"\n' >"$scratch/src/extra/new.cc"
if out=$(sh "$check" "$scratch/src" 2>&1) || [ "${out#*src/extra is not in the table}" = "$out" ]; then
  echo "a folder outside the table passed or was not named: $out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "the include check names every include upward and passes the ones downward"
