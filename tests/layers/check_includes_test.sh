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
expect pass platform/simulated/sim_backend.cc sim/box.h
expect pass model/device_image.cc platform/ascii.h
expect pass platform/dos/dos_test_hooks.cc platform/dos/dos_test_hooks.h
expect pass app/app_test_hooks.cc ui/ui_test_hooks.h

# The layers of the new rooms: the two faces side by side, the command line's
# rooms in their order, the platform's bottom layers below the ports.
expect fail cli/commands/cli_file_messages.cc ui/file_problems.h
expect fail ui/dialogs.cc cli/options/cli_options.h
expect fail cli/options/cli_options.cc cli/command_line.h
expect fail cli/commands/cli_summary.cc cli/production/cli_loop.h
expect fail cli/production/cli_loop.cc cli/box/port_doctor.h
expect fail platform/timing/timer.cc platform/ports/ports.h
expect fail platform/box/box_power.cc platform/timing/clock.h
expect fail platform/simulated/sim_backend.cc platform/ports/lpt.h
expect fail platform/terminal/real_screen.cc platform/ports/ports.h
expect pass platform/ports/lpt_attach.cc platform/simulated/sim_backend.h
expect pass platform/output/output.cc platform/box/box_power.h
expect pass cli/production/cli_loop.cc cli/commands/cli_summary.h
expect pass cli/command_line.cc cli/box/port_doctor.h
expect pass app/main.cc cli/command_line.h

# Two files that include each other, in one folder: both includes named.
rm -rf "$scratch/src" && mkdir -p "$scratch/src/cli/commands"
printf '#pragma once\n#include "cli/commands/cli_b.h"\n' >"$scratch/src/cli/commands/cli_a.h"
printf '#pragma once\n' >"$scratch/src/cli/commands/cli_b.h"
printf '#include "cli/commands/cli_b.h"\n\n#include "cli_a.h"\n' >"$scratch/src/cli/commands/cli_b.cc"
if out=$(sh "$check" "$scratch/src" 2>&1) ||
    [ "${out#*"src/cli/commands/cli_a and src/cli/commands/cli_b include each other"}" = "$out" ] ||
    [ "${out#*"cli_b.cc:3"}" = "$out" ]; then
  echo "two files that include each other passed or were not named: $out"
  failures=$((failures + 1))
fi
rm "$scratch/src/cli/commands/cli_b.cc"
if ! out=$(sh "$check" "$scratch/src" 2>&1); then
  echo "an include one way only failed: $out"
  failures=$((failures + 1))
fi

# A file directly in src/ or in a folder the table does not know.
rm -rf "$scratch/src" && mkdir -p "$scratch/src/extra"
printf '#include "model/device_image.h"\n' >"$scratch/src/extra/new.cc"
if out=$(sh "$check" "$scratch/src" 2>&1) || [ "${out#*src/extra is not in the table}" = "$out" ]; then
  echo "a folder outside the table passed or was not named: $out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "the include check names every include upward and every two files that include each other, and passes the ones downward"
