#!/bin/sh
# The man pages render without a single groff warning, and name the
# program's version.  Usage: check_man.sh VERSION PAGE...
set -u
version=$1
shift
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    echo "$page: groff warns:" >&2
    echo "$warnings" >&2
    status=1
  fi
  if ! grep -q "^\.TH .*\"pic8prog $version\"" "$page"; then
    echo "$page: the .TH line does not name pic8prog $version" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "man pages: $# render without warnings"
exit "$status"
