#!/bin/sh
# Calls point down only, as the includes do (check_includes.sh): every symbol
# that a layer's objects use and do not define themselves is defined in that
# layer's library or in one below it (the table below, which follows the
# links of CMakeLists.txt), or in none of the program's libraries at all (the
# C and C++ libraries, ncurses, libcrypto). A call upward is named with the
# object that makes it, the symbol and the library that defines it, and the
# check fails; so does a library that the table does not know.
# Only strong definitions count: an inline function or a template is defined
# weakly by every object that uses it and belongs to no layer.
# Usage: check_links.sh LIBRARY...   (libp8_NAME.a, e.g. build/libp8_ui.a)
set -eu
command -v nm >/dev/null 2>&1 || { echo "check_links: nm (binutils) is missing" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: check_links.sh LIBRARY..." >&2; exit 2; }
for lib in "$@"; do
  [ -f "$lib" ] || { echo "check_links: no library $lib" >&2; exit 2; }
done

listing=$(mktemp "${TMPDIR:-/tmp}/p8linksXXXXXX")
trap 'rm -f "$listing"' EXIT
# One line per symbol: LIBRARY OBJECT KIND SYMBOL (KIND U for a use, D for a
# strong definition).
for lib in "$@"; do
  name=$(basename "$lib" .a)
  name=${name#libp8_}
  nm -g "$lib" 2>/dev/null | awk -v lib="$name" '
    /:$/ { object = substr($0, 1, length($0) - 1); next }
    NF == 2 && $1 == "U" { print lib, object, "U", $2; next }
    NF == 3 && $2 ~ /^[TDBRGS]$/ { print lib, object, "D", $3 }'
done >"$listing"

awk '
BEGIN {
  # library             the libraries it may call: its own and those below it
  allow["box"]              = "box"
  allow["timing"]           = "timing"
  allow["sim"]              = "sim box"
  allow["simulated"]        = "simulated sim timing box"
  allow["ports"]            = "ports simulated sim timing box"
  allow["output"]           = "output box"
  allow["terminal"]         = "terminal output box"
  allow["window"]           = "window terminal output box"
  allow["dos"]              = "dos terminal output box"
  allow["station"]          = "station output box"
  allow["exit"]             = "exit dos terminal output ports simulated sim timing box"
  allow["model"]            = "model"
  allow["files"]            = "files model dos terminal output box"
  allow["programmer"]       = "programmer model ports simulated sim timing box"
  allow["ui"]               = "ui programmer files model dos window terminal output ports simulated sim timing box"
  allow["cli_options"]      = "cli_options programmer model ports simulated sim timing box"
  allow["cli_commands"]     = "cli_commands cli_options programmer files model station dos terminal output ports simulated sim timing box"
  allow["cli_production"]   = "cli_production cli_commands cli_options programmer files model exit station dos terminal output ports simulated sim timing box"
  allow["cli_box"]          = "cli_box cli_options programmer model exit dos terminal output ports simulated sim timing box"
  allow["cli"]              = "cli cli_box cli_production cli_commands cli_options programmer files model exit station dos terminal output ports simulated sim timing box"
  allow["app"]              = "app cli cli_box cli_production cli_commands cli_options ui programmer files model exit station dos window terminal output ports simulated sim timing box"
  allow["trace"]            = "trace sim box"
  bad = 0
}
FNR == NR {
  if ($3 == "D" && !($4 in owner)) owner[$4] = $1
  next
}
$3 == "U" {
  if (!($1 in allow)) {
    if (!($1 in unknown)) printf "libp8_%s.a is not in the table of scripts/check_links.sh\n", $1
    unknown[$1] = 1
    bad = 1
    next
  }
  if (!($4 in owner)) next
  to = owner[$4]
  n = split(allow[$1], list, " ")
  ok = 0
  for (i = 1; i <= n; i++) if (list[i] == to) ok = 1
  if (ok) next
  cmd = "c++filt " $4
  cmd | getline name
  close(cmd)
  printf "libp8_%s.a(%s) calls %s of libp8_%s.a: %s/ may not call %s/\n", $1, $2, name, to, $1, to
  bad = 1
}
END { exit bad }
' "$listing" "$listing"
