#!/bin/sh
# The udev rules that switch a box off as its port appears, run by a small
# stand-in for udev: each event (ACTION, SUBSYSTEM, KERNEL, DEVNAME, as the
# kernel sends them for a port on the parport bus and for its ppdev node) is
# matched against the rules' == keys, ENV{} assignments become the program's
# environment, $devnode and %k are substituted, RUN{builtin} is listed and
# RUN runs as udev runs it: an absolute path (udev looks for a bare name in
# /usr/lib/udev), the device's properties for its whole environment, no
# PATH. The rules are installed as `make install` installs them, by its own
# script, under a prefix whose bin/ is the build.
# Usage: udev_rule_test.sh RULES_FILE BUILD_DIR [CMAKE]
set -eu
source_rules=$1 build=$(cd "$2" && pwd) cmake=${3:-cmake}
fail() { echo "udev rules: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8udevXXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/prefix"
ln -s "$build" "$scratch/prefix/bin"
"$cmake" -DP8_UDEV_RULES="$source_rules" -DP8_BINDIR=bin -DP8_DATADIR=share \
  -DCMAKE_INSTALL_PREFIX="$scratch/prefix" \
  -P "$(dirname "$source_rules")/../../cmake/install_udev_rules.cmake" >/dev/null
rules=$scratch/prefix/share/pic8prog/udev/60-pic8prog-off.rules
[ -f "$rules" ] || fail "the install script installed no rules"

# What udev would do for one event: "env NAME=VALUE", "builtin TEXT" and
# "run TEXT" lines, in the rules' order.
actions() {
  awk -v action="$1" -v subsystem="$2" -v kernel="$3" -v devnode="$4" '
  function glob_match(pattern, text,   re) {
    re = pattern
    gsub(/\./, "\\.", re); gsub(/\*/, ".*", re); gsub(/\?/, ".", re)
    return text ~ ("^" re "$")
  }
  function subst(text) {
    gsub(/\$devnode/, devnode, text); gsub(/%k/, kernel, text); gsub(/\$kernel/, kernel, text)
    return text
  }
  /^[ \t]*(#|$)/ { next }
  {
    line = $0; ok = 1; n = 0
    while (match(line, /[A-Z]+(\{[^}]*\})?(==|!=|\+=|=)"[^"]*"/)) {
      tok = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
      match(tok, /(==|!=|\+=|=)/); key = substr(tok, 1, RSTART - 1); op = substr(tok, RSTART, RLENGTH)
      value = substr(tok, RSTART + RLENGTH + 1); value = substr(value, 1, length(value) - 1)
      if (op == "==" || op == "!=") {
        have = key == "ACTION" ? action : key == "SUBSYSTEM" ? subsystem : key == "KERNEL" ? kernel : "?"
        if (have == "?") { print "unknown key " key > "/dev/stderr"; exit 2 }
        if (glob_match(value, have) != (op == "==")) ok = 0
      } else {
        out[++n] = (key ~ /^ENV\{/) ? "env " substr(key, 5, length(key) - 5) "=" subst(value) \
                 : (key == "RUN{builtin}") ? "builtin " value : (key == "RUN") ? "run " subst(value) \
                 : "other " key
      }
    }
    if (ok) for (i = 1; i <= n; i++) print out[i]
  }' "$rules"
}

# Runs the event's RUN programs as udev does: the event's properties and the
# rules' ENV{} for all of the environment, no PATH, and the program by its
# absolute path; their output in $scratch/out.
run_event() {
  acts=$(actions "$@")
  envs="ACTION=$1 SUBSYSTEM=$2 KERNEL=$3 DEVNAME=$4 $(echo "$acts" | sed -n 's/^env //p')"
  echo "$acts" | sed -n 's/^run //p' | while IFS= read -r cmd; do
    case $cmd in /*) ;; *) fail "RUN names no absolute path: $cmd" ;; esac
    # shellcheck disable=SC2086
    (cd "$scratch" && /usr/bin/env -i $envs $cmd) \
      >"$scratch/out" 2>"$scratch/err" && echo 0 >"$scratch/status" || echo $? >"$scratch/status"
  done
}

# A port registered on the parport bus loads ppdev; a device on that bus
# (the printer driver's lp.0) and a removal do nothing.
[ "$(actions add parport parport0 '')" = "builtin kmod load ppdev" ] ||
  fail "a new parport0 does not load ppdev: $(actions add parport parport0 '')"
[ -z "$(actions add parport lp.0 '')" ] || fail "a device on the port matched: $(actions add parport lp.0 '')"
[ -z "$(actions remove ppdev parport0 /dev/parport0)" ] || fail "a removal matched"
[ -z "$(actions add tty ttyS0 /dev/ttyS0)" ] || fail "a serial port matched"

# The ppdev node: pic8prog off on that node alone, LPT2 left alone.
expected="env PIC8PROG_LPT1=/dev/parport1
env PIC8PROG_LPT2=none
run $scratch/prefix/bin/pic8prog off -p lpt1"
[ "$(actions add ppdev parport1 /dev/parport1)" = "$expected" ] ||
  fail "the ppdev node gets: $(actions add ppdev parport1 /dev/parport1)"

# Run on this machine, which has no such node, it says so and fails...
run_event add ppdev parport7 /dev/parport7
[ "$(cat "$scratch/status")" = 3 ] || fail "off on a missing node ended with $(cat "$scratch/status")"
grep -q "LPT1: /dev/parport7: no such node" "$scratch/err" || fail "off said: $(cat "$scratch/err")"
# ... and on a node that is a box (the simulated one stands in), it switches
# that box off.
run_event add ppdev parport0 "sim:file=$scratch/chip.txt"
[ "$(cat "$scratch/status")" = 0 ] || fail "off ended with $(cat "$scratch/status"): $(cat "$scratch/err")"
grep -q "^LPT1: simulated programmer box (12C508): switched off$" "$scratch/out" ||
  fail "off said: $(cat "$scratch/out")"
echo "udev rules: a new port loads ppdev, its node gets pic8prog off"
