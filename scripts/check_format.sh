#!/bin/sh
# Fails when a source file differs from what .clang-format makes of it, and
# names the files; `clang-format -i FILE` mends one.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cc' '*.h' 2>/dev/null || find src tests tools bench fuzz -name '*.cc' -o -name '*.h')
bad=$(for f in $files; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done)
if [ -n "$bad" ]; then
  echo "not formatted as .clang-format says (clang-format -i):"
  echo "$bad"
  exit 1
fi
echo "format: every source file as .clang-format says"
