#!/bin/sh
# Every process-wide record that the program's libraries share is named in
# the README's table of them (### Process-wide records), with the module that
# changes it: an object of static storage in a writable section (.data,
# .bss, not the read-only .data.rel.ro) with external linkage, found with
# objdump. A record the table does not name is listed and the check fails.
# Objects of internal linkage (static, an anonymous namespace) belong to
# their own file and need no row. At the end the counts: the records shared,
# and the writable objects of static storage in all.
# Usage: check_records.sh README LIBRARY...   (libp8_NAME.a)
set -eu
command -v objdump >/dev/null 2>&1 || { echo "check_records: objdump (binutils) is missing" >&2; exit 2; }
[ $# -gt 1 ] || { echo "usage: check_records.sh README LIBRARY..." >&2; exit 2; }
readme=$1
shift
[ -f "$readme" ] || { echo "check_records: no $readme" >&2; exit 2; }
for lib in "$@"; do
  [ -f "$lib" ] || { echo "check_records: no library $lib" >&2; exit 2; }
done

# One line per writable object: BINDING NAME (l local, g global; weak and
# unique objects are the compiler's, of templates and inline functions).
objects=$(for lib in "$@"; do objdump -t "$lib" 2>/dev/null; done | awk '
  /^[0-9a-f]+ / && / O / {
    section = ""
    for (i = 2; i <= NF; i++) if ($i ~ /^\./) { section = $i; break }
    if (section !~ /^\.(bss|data|tbss|tdata)/ || section ~ /^\.data\.rel\.ro/) next
    name = $NF
    # Guard variables, exception tables and switch tables are the compiler'"'"'s.
    if (name ~ /^(_ZGV|__|\.|DW\.|CSWTCH)/) next
    binding = substr($0, 18, 1)
    if (binding != "l" && binding != "g") next
    print binding, name
  }' | sort -u)

shared=$(printf '%s\n' "$objects" | awk '$1 == "g" { print $2 }' | c++filt |
  sed 's/\[abi:[a-z0-9]*\]//g' | sort -u)
named=$(awk '/^### Process-wide records/ { on = 1; next } on && /^#/ { on = 0 }
  on && /^\|/ { print }' "$readme" | grep -o '`[A-Za-z_][A-Za-z0-9_]*`' | tr -d '`' | sort -u)

missing=$(printf '%s\n' "$shared" | while read -r name; do
  [ -n "$name" ] || continue
  printf '%s\n' "$named" | grep -qx "$name" || echo "$name"
done)
if [ -n "$missing" ]; then
  echo "process-wide records that the table of README.md (### Process-wide records) does not name:"
  printf '  %s\n' $missing
  exit 1
fi
count_shared=$(printf '%s\n' "$shared" | grep -c . || true)
count_all=$(printf '%s\n' "$objects" | grep -c . || true)
echo "check_records: $count_shared shared records, each named in README.md; $count_all writable objects of static storage in all"
