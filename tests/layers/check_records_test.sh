#!/bin/sh
# scripts/check_records.sh on a scratch library and a scratch README: a
# writable record of external linkage that the table does not name fails and
# is named; one the table names passes, and so do a file's own static, a
# constant and a record of an anonymous namespace.
# Usage: check_records_test.sh CHECK_RECORDS CXX AR
set -eu
check=$1 cxx=$2 ar=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8recordsXXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

cat >"$scratch/ui.cc" <<'SOURCE'
#include <string>
int Named = 1;
std::string NamedText;
extern const int Constant = 4;
const char* const Texts[] = {"a", "b"};
static int OwnCounter;
namespace { int Hidden = 3; }
int Unnamed[4];
int touch() { return ++OwnCounter + Hidden + Constant + Texts[0][0]; }
SOURCE
"$cxx" -c -o "$scratch/ui.cc.o" "$scratch/ui.cc"
(cd "$scratch" && "$ar" qc libp8_ui.a ui.cc.o)

# readme ROWS: a README whose table of records holds ROWS.
readme() {
  printf '# x\n\n### Process-wide records\n\n| Record | Changed by |\n|---|---|\n%s\n\n## Next\n\n`Unnamed` is not in the table here.\n' "$1" >"$scratch/README.md"
}

# expect fail|pass TEXT: the check's outcome, and TEXT in what it says.
expect() {
  want=$1 text=$2
  if out=$(sh "$check" "$scratch/README.md" "$scratch/libp8_ui.a" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$want" ] || [ "${out#*"$text"}" = "$out" ]; then
    echo "expected $want saying '$text', got $got: $out"
    failures=$((failures + 1))
  fi
}

readme '| `Named`, `NamedText` | the screen |'
expect fail "does not name:
  Unnamed"
readme '| `Named`, `NamedText` | the screen |
| `Unnamed` | the dialogs |'
expect pass "3 shared records, each named in README.md; 5 writable objects"

[ "$failures" -eq 0 ] || exit 1
echo "check_records: a shared record the README does not name fails, named"
