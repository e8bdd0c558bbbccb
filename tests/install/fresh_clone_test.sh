#!/bin/sh
# What a new user does: from the files git holds (a fresh clone, nothing
# built), `make build` and then `make install PREFIX=P` install everything,
# the programs stripped, and never stop on something `make build` did not
# make.
# Usage: fresh_clone_test.sh SOURCE_DIR VERSION [JOBS]
set -eu
src=$1 version=$2 jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/p8cloneXXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "fresh clone: $*" >&2; exit 1; }

# The tracked files of the checkout as they stand, as a clone of them would
# hold: a file the build needs but git does not track fails here.
mkdir "$work/src"
git -C "$src" ls-files -z | tar -C "$src" --null --no-recursion -T - -cf - | tar -xf - -C "$work/src" ||
  fail "cannot copy the tracked files of $src"
[ -f "$work/src/Makefile" ] || fail "$src holds no tracked Makefile"

# The make that runs this test (make test) passes on no flags or job server.
unset MAKEFLAGS MFLAGS MAKELEVEL
make -C "$work/src" build JOBS="$jobs" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "make build failed"; }
make -C "$work/src" install PREFIX="$work/prefix" >"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log"; fail "make install failed after make build"; }
sh "$here/check_installed.sh" "$work/prefix" "$version" --stripped
echo "a fresh clone's make build && make install: everything installed, stripped"
