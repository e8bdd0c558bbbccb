#!/bin/sh
# scripts/check_layout.sh on a scratch copy of the checkout's layout (its
# README.md, include table and tests/CMakeLists.txt, one file per folder):
# the copy passes; a folder without its row in the source map, layers in an
# order the table contradicts, and a test folder that mirrors nothing or is
# not built each fail and are named.
# Usage: check_layout_test.sh CHECK_LAYOUT ROOT
set -eu
check=$1
root=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8layoutXXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fresh() {
  rm -rf "$scratch/root"
  mkdir -p "$scratch/root/scripts" "$scratch/root/tests"
  cp "$root/README.md" "$scratch/root/"
  cp "$root/scripts/check_includes.sh" "$scratch/root/scripts/"
  cp "$root/tests/CMakeLists.txt" "$scratch/root/tests/"
  (cd "$root" && find src tests -type d) | (cd "$scratch/root" && xargs mkdir -p)
  (cd "$root" && find src tests -type f \( -name '*.h' -o -name '*_test.cc' \)) |
    (cd "$scratch/root" && xargs touch)
}

# expect pass|fail [TEXT]: the check on the scratch root, and what it names.
expect() {
  if out=$(sh "$check" "$scratch/root" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$1" ] || { [ $# -gt 1 ] && [ "${out#*"$2"}" = "$out" ]; }; then
    echo "expected $1${2:+ naming \"$2\"}, got $got: $out"
    failures=$((failures + 1))
  fi
}

fresh
expect pass

fresh
mkdir -p "$scratch/root/src/cli/extra" && : >"$scratch/root/src/cli/extra/extra.h"
expect fail "src/cli/extra/ has no row in the source map of README.md"

fresh
sed -i 's/`cli\/box`, `cli`, `app`/`cli`, `cli\/box`, `app`/' "$scratch/root/README.md"
expect fail "cli may include cli/box, which README.md puts above it"

fresh
sed -i '/^- the platform: /s/`platform\/box`, //' "$scratch/root/README.md"
expect fail "the include table has platform/box; README.md does not name it among the layers"

fresh
mkdir -p "$scratch/root/tests/gadgets" && : >"$scratch/root/tests/gadgets/gadget_test.cc"
expect fail "tests/gadgets/ mirrors no folder of src/"

fresh
sed -i '/^p8_tests(cli\/box /d' "$scratch/root/tests/CMakeLists.txt"
expect fail "tests/cli/box/ is not built"

[ "$failures" -eq 0 ] || exit 1
echo "the layout check names a folder without its row, layers out of order and a test folder not built"
