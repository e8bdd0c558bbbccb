#!/bin/sh
# What an install under PREFIX must hold: both programs, both man pages, the
# README, the shell completions and the example box definitions, and the installed programs start.
# With --stripped, the programs carry no symbols or debug information.
# Usage: check_installed.sh PREFIX VERSION [--stripped]
set -eu
prefix=$1 version=$2 stripped=${3:-}
fail() { echo "install: $*" >&2; exit 1; }

for f in bin/pic8prog bin/pic8prog-trace; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/man/man1/pic8prog.1.gz share/man/man1/pic8prog-trace.1.gz share/doc/pic8prog/README.md \
         share/bash-completion/completions/pic8prog share/zsh/vendor-completions/_pic8prog \
         share/fish/vendor_completions.d/pic8prog.fish share/pic8prog/boxes/classic.box \
         share/pic8prog/boxes/raspberry-pi.box share/pic8prog/udev/60-pic8prog-off.rules; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
# udev gives the programs it runs no PATH: the rules name the pic8prog of
# this prefix by its absolute path.
grep -q "RUN+=\"$prefix/bin/pic8prog off -p lpt1\"" "$prefix/share/pic8prog/udev/60-pic8prog-off.rules" ||
  fail "the udev rules do not run $prefix/bin/pic8prog: $(grep 'RUN+=' "$prefix/share/pic8prog/udev/60-pic8prog-off.rules")"
# The udev rules come inactive: nothing under a directory udev reads.
for d in lib/udev/rules.d etc/udev/rules.d; do
  [ ! -e "$prefix/$d" ] || fail "$d is installed: the udev rules must be enabled by the user"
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
if [ "$stripped" = --stripped ]; then
  for f in bin/pic8prog bin/pic8prog-trace; do
    sections=$(readelf -S -W "$prefix/$f") || fail "readelf cannot read $f"
    if echo "$sections" | grep -qE '\.(symtab|debug_[a-z]+)( |$)'; then
      fail "$f is installed with symbols or debug information"
    fi
  done
fi
