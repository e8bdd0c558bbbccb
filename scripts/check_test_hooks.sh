#!/bin/sh
# No test hook in a shipped program. Fails, naming each, when PROGRAM defines
# a function or record that one of the test hook libraries defines, or that a
# *_test_hooks.h header under SRC_DIR declares.
# Usage: check_test_hooks.sh PROGRAM SRC_DIR [HOOK_LIBRARY...]
set -eu
program=$1 src=$2
shift 2
command -v nm >/dev/null 2>&1 || { echo "check_test_hooks: nm (binutils) is missing" >&2; exit 2; }
[ -f "$program" ] || { echo "check_test_hooks: no program $program" >&2; exit 2; }

# The names (without their parameters) of the global symbols defined in the
# files given; weak ones (inline functions, templates) belong to no one.
defined_names() {
  nm -C --defined-only "$@" 2>/dev/null | awk '
    NF >= 3 && $2 ~ /^[TDBR]$/ {
      name = $0
      sub(/^[^ ]* [TDBR] /, "", name)
      sub(/\(.*$/, "", name)
      print name
    }'
}

hooks=$(mktemp "${TMPDIR:-/tmp}/p8hooksXXXXXX")
trap 'rm -f "$hooks"' EXIT
[ $# -eq 0 ] || defined_names "$@" >>"$hooks"
# A declaration's name is the first identifier followed directly by "(".
find "$src" -name '*_test_hooks.h' -exec awk '
  /^[ \t]*(\/\/|#)/ { next }
  match($0, /[A-Za-z_][A-Za-z0-9_]*\(/) { print substr($0, RSTART, RLENGTH - 1) }
' {} + >>"$hooks"

found=$(defined_names "$program" | sort -u | grep -Fxf "$hooks" || true)
if [ -n "$found" ]; then
  echo "$program holds test hooks:"
  echo "$found" | sed 's/^/  /'
  exit 1
fi
echo "$program holds no test hook ($(sort -u "$hooks" | wc -l) names checked)"
