#!/bin/sh
# scripts/check_links.sh on scratch libraries of one object each: a call from
# a layer up into one above it fails and is named with the object, the
# symbol and the library that defines it; a call down, a call within the
# layer, a call into the C library and an inline function that both layers
# define pass; a library the table does not know fails.
# Usage: check_links_test.sh CHECK_LINKS CXX AR
set -eu
check=$1 cxx=$2 ar=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8linksXXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# library NAME SOURCE: libp8_NAME.a of one object, NAME.cc.o, made from SOURCE.
library() {
  printf '%s\n' "$2" >"$scratch/$1.cc"
  "$cxx" -c -o "$scratch/$1.cc.o" "$scratch/$1.cc"
  rm -f "$scratch/libp8_$1.a"
  (cd "$scratch" && "$ar" qc "libp8_$1.a" "$1.cc.o")
}

# expect fail|pass TEXT LIBRARY...: the check's outcome on those libraries,
# and TEXT in what it says (empty: anything).
expect() {
  want=$1 text=$2
  shift 2
  if out=$(sh "$check" "$@" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$want" ] || { [ -n "$text" ] && [ "${out#*"$text"}" = "$out" ]; }; then
    echo "expected $want${text:+ saying '$text'}, got $got: $out"
    failures=$((failures + 1))
  fi
}

inline='inline int shared_inline(int x) { return x + 1; }'
library model "int model_word() { return 1; }"
library ui "int model_word(); $inline void show_it() {} int ui_work() { return model_word() + shared_inline(1); }"
library programmer "#include <cstdio>
int model_word(); $inline int helper() { return 2; }
int burn() { std::puts(\"x\"); return model_word() + helper() + shared_inline(2); }"
expect pass "" "$scratch/libp8_model.a" "$scratch/libp8_ui.a" "$scratch/libp8_programmer.a"

library programmer "void show_it(); int burn() { show_it(); return 0; }"
expect fail "libp8_programmer.a(programmer.cc.o) calls show_it() of libp8_ui.a: programmer/ may not call ui/" \
  "$scratch/libp8_model.a" "$scratch/libp8_ui.a" "$scratch/libp8_programmer.a"

library attic "int model_word(); int old() { return model_word(); }"
expect fail "libp8_attic.a is not in the table" "$scratch/libp8_model.a" "$scratch/libp8_attic.a"

[ "$failures" -eq 0 ] || exit 1
echo "check_links: an upward call fails, named; calls down and within pass"
