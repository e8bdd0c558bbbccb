#!/bin/sh
# cmake --install into a scratch prefix puts both programs, both man pages,
# the README and the shell completions in place, and the installed programs
# start.
# Usage: install_test.sh CMAKE BUILD_DIR VERSION
set -eu
cmake=$1 build=$2 version=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/p8installXXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/pic8prog bin/pic8prog-trace; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/man/man1/pic8prog.1.gz share/man/man1/pic8prog-trace.1.gz share/doc/pic8prog/README.md \
         share/bash-completion/completions/pic8prog share/zsh/vendor-completions/_pic8prog \
         share/fish/vendor_completions.d/pic8prog.fish share/pic8prog/boxes/classic.box \
         share/pic8prog/boxes/raspberry-pi.box; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
out=$("$prefix/bin/pic8prog" --version) || fail "pic8prog --version failed"
[ "$out" = "pic8prog $version" ] || fail "pic8prog --version says '$out'"
out=$("$prefix/bin/pic8prog-trace" --version) || fail "pic8prog-trace --version failed"
[ "$out" = "pic8prog-trace $version" ] || fail "pic8prog-trace --version says '$out'"
# The installed decoder reads a trace from standard input.
out=$(printf '5 out 378 FF\n9 out 378 F7\n' | "$prefix/bin/pic8prog-trace" -) || fail "pic8prog-trace - failed"
[ "$out" = "         9  378  VDD on" ] || fail "pic8prog-trace - listed '$out'"
# man finds the installed pages under the prefix.
if command -v man >/dev/null 2>&1; then
  MANPATH="$prefix/share/man" man -w pic8prog-trace >/dev/null 2>&1 || fail "man does not find pic8prog-trace(1)"
fi
echo "installed into a scratch prefix: bin, man1, doc"
