#!/bin/sh
# Runs ctest in DIR with JOBS jobs and says only the outcome: the count of
# tests passed, or each failed test's name and output. The whole log is
# kept in DIR/ctest.log.
# Usage: run_tests.sh DIR JOBS
set -u
dir=$1 jobs=$2
log=$dir/ctest.log
(cd "$dir" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  grep -E '^[0-9]+% tests passed' "$log"
else
  # The failed tests' own output and ctest's list of them; not the lines of
  # tests that passed or started.
  grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log"
  echo "the whole log: $log"
fi
exit "$status"
