#!/bin/sh
# The folders, the README's source map and the include table tell one story:
# - every folder of src/ with sources has its row in the README's source map
#   (| `src/FOLDER/` | ...), and every row names a folder that is there;
# - the README's layers, from the bottom up, name every folder of the table
#   of scripts/check_includes.sh once, and no folder may include one that
#   comes after it there;
# - every folder of tests/ with tests mirrors a folder of src/ (or is e2e or
#   trace) and is built: it has its p8_tests line in tests/CMakeLists.txt.
# Each disagreement is named, and the check fails.
# Usage: check_layout.sh [ROOT]    (default: the checkout around scripts/)
set -eu
root=${1:-$(dirname "$0")/..}
root=$(cd "$root" && pwd)
for f in README.md scripts/check_includes.sh tests/CMakeLists.txt; do
  [ -f "$root/$f" ] || { echo "check_layout: no $root/$f" >&2; exit 2; }
done

folders=$(cd "$root/src" && find . -type f \( -name '*.h' -o -name '*.cc' \) |
  sed -e 's|^\./||' -e 's|/[^/]*$||' | grep -v '^[^/]*\.\(h\|cc\)$' | sort -u)
tests=$(cd "$root/tests" && find . -type f -name '*_test.cc' |
  sed -e 's|^\./||' -e 's|/[^/]*$||' | sort -u)

awk -v folders="$folders" -v tests="$tests" -v readme="$root/README.md" \
    -v table="$root/scripts/check_includes.sh" -v cmake="$root/tests/CMakeLists.txt" '
function fail(text) { print text; bad = 1 }
BEGIN {
  n = split(folders, list, "\n")
  for (i = 1; i <= n; i++) if (list[i] != "") in_src[list[i]] = 1

  # The source map and the layers of README.md.
  while ((getline line < readme) > 0) {
    if (line ~ /^\| `src\/[^`]*` \|/) {
      f = line
      sub(/^\| `src\//, "", f)
      sub(/\/?` \|.*$/, "", f)
      mapped[f] = 1
    }
    if (index(line, "The layers, from the bottom up:")) layers = 1
    else if (layers == 1 && line ~ /^- /) layers = 2
    else if (layers == 2 && line == "") layers = 3
    if (layers == 2) {
      while (match(line, /`[^`]*`/)) {
        order[++count] = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
      }
    }
  }
  for (f in in_src) if (!(f in mapped)) fail("src/" f "/ has no row in the source map of README.md")
  for (f in mapped) if (!(f in in_src)) fail("README.md maps src/" f "/, which holds no source")
  if (count == 0) fail("README.md states no layers (\"The layers, from the bottom up:\")")

  # The include table.
  while ((getline line < table) > 0) {
    if (line !~ /^[ \t]*allow\["/) continue
    f = line
    sub(/^[ \t]*allow\["/, "", f)
    sub(/".*$/, "", f)
    may = line
    sub(/^[^=]*= *"/, "", may)
    sub(/".*$/, "", may)
    allow[f] = may
  }
  for (i = 1; i <= count; i++) {
    f = order[i]
    if (f in place) fail("README.md names " f " twice among the layers")
    place[f] = i
    if (!(f in allow)) fail("README.md names " f " among the layers; the include table does not")
  }
  for (f in allow) {
    if (!(f in place)) { fail("the include table has " f "; README.md does not name it among the layers"); continue }
    m = split(allow[f], below, " ")
    for (i = 1; i <= m; i++)
      if ((below[i] in place) && place[below[i]] > place[f])
        fail(f " may include " below[i] ", which README.md puts above it")
  }

  # The test folders.
  while ((getline line < cmake) > 0) {
    if (line ~ /^[ \t]*p8_tests\(/) {
      f = line
      sub(/^[ \t]*p8_tests\(/, "", f)
      sub(/[ )].*$/, "", f)
      built[f] = 1
    }
  }
  n = split(tests, list, "\n")
  for (i = 1; i <= n; i++) {
    f = list[i]
    if (f == "" || f == "e2e") continue
    if (!(f in in_src) && f != "trace") fail("tests/" f "/ mirrors no folder of src/")
    if (!(f in built)) fail("tests/" f "/ is not built: no p8_tests(" f " ...) in tests/CMakeLists.txt")
  }
  exit bad
}' || exit 1
echo "layout: the source map, the layers and the test folders match the folders"
