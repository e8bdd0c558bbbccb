#!/bin/sh
# cmake --install into a scratch prefix puts both programs, both man pages,
# the README and the shell completions in place, and the installed programs
# start.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION
set -eu
cmake=$1 build=$2 version=$3
here=$(dirname "$0")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/p8installXXXXXX")
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
sh "$here/check_installed.sh" "$prefix" "$version"
echo "installed into a scratch prefix: bin, man1, doc"
