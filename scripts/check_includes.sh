#!/bin/sh
# Includes point down only. Each folder of src/ may include its own headers
# and those of the folders below it, as its library links (CMakeLists.txt):
# the table below. "platform" alone is the plain headers directly in
# src/platform (ascii.h, keys.h, read_fd.h). Every include of another folder is named
# with its file and line, and the check fails; so does a folder that the
# table does not know, which is where a new folder gets its place. A test
# hook header (*_test_hooks.h) is included only by test hook sources, which
# build the libraries that the tests link and pic8prog does not. Two modules
# (a header and its .cc) that include each other fail too, both includes
# named: one of them owes the other a header of its own.
# Usage: check_includes.sh [SRC_DIR]    (default: the src/ beside scripts/)
set -eu
src=${1:-$(dirname "$0")/../src}
[ -d "$src" ] || { echo "check_includes: no directory $src" >&2; exit 2; }
src=$(cd "$src" && pwd)

find "$src" -type f \( -name '*.h' -o -name '*.cc' \) | sort | xargs -r awk -v src="$src" '
BEGIN {
  # folder                  the folders it may include, as its library links
  # The platform, from the bottom up (the order README.md states):
  allow["platform"]           = "platform"
  allow["platform/box"]       = "platform/box platform"
  allow["platform/timing"]    = "platform/timing platform"
  allow["sim"]                = "sim platform/box platform"
  allow["platform/simulated"] = "platform/simulated sim platform/timing platform/box platform"
  allow["platform/ports"]     = "platform/ports platform/simulated sim platform/timing platform/box platform"
  allow["platform/output"]    = "platform/output platform/box platform"
  allow["platform/terminal"]  = "platform/terminal platform/output platform/box platform"
  allow["platform/window"]    = "platform/window platform/terminal platform/box platform"
  allow["platform/dos"]       = "platform/dos platform/terminal platform/box platform"
  allow["platform/station"]   = "platform/station platform/output platform/box platform"
  allow["platform/exit"]      = "platform/exit platform/ports platform/output platform/terminal platform/dos platform/box platform"
  # The program: model, files and programmer, its two faces, the top.
  allow["model"]              = "model platform/box platform"
  allow["files"]              = "files model platform/dos platform/box platform"
  allow["programmer"]         = "programmer model platform/ports platform/timing platform/box platform"
  allow["ui"]                 = "ui files programmer model platform/window platform/dos platform/ports platform/box platform"
  allow["cli/options"]        = "cli/options programmer model platform/box platform"
  allow["cli/commands"]       = "cli/commands cli/options files programmer model platform/ports platform/timing platform/output platform/terminal platform/dos platform/station platform/box platform"
  allow["cli/production"]     = "cli/production cli/commands cli/options files programmer model platform/ports platform/output platform/terminal platform/exit platform/station platform/box platform"
  allow["cli/box"]            = "cli/box cli/options programmer model platform/ports platform/timing platform/terminal platform/exit platform/box platform"
  allow["cli"]                = "cli cli/production cli/box cli/commands cli/options files programmer platform/ports platform/dos platform/exit platform/box platform"
  allow["app"]                = "app cli cli/options ui files programmer model platform/window platform/terminal platform/ports platform/output platform/dos platform/exit platform/box platform"
  bad = 0
}
FNR == 1 {
  rel = substr(FILENAME, length(src) + 2)
  folder = rel
  if (sub(/\/[^\/]*$/, "", folder) == 0) folder = "."
  known = folder in allow
  if (!known) {
    printf "%s: src/%s is not in the table of %s\n", FILENAME, folder, "scripts/check_includes.sh"
    bad = 1
  }
  split("", ok)
  n = split(allow[folder], list, " ")
  for (i = 1; i <= n; i++) ok[list[i]] = 1
}
known && /^[ \t]*#[ \t]*include[ \t]*"/ {
  name = $0
  sub(/^[^"]*"/, "", name)
  sub(/".*$/, "", name)
  dir = name
  if (sub(/\/[^\/]*$/, "", dir) == 0) dir = folder
  if (!(dir in ok)) {
    printf "%s:%d: #include \"%s\": %s/ may not include %s/\n", FILENAME, FNR, name, folder, dir
    bad = 1
  }
  if (name ~ /_test_hooks\.h$/ && FILENAME !~ /_test_hooks\.(h|cc)$/) {
    printf "%s:%d: #include \"%s\": only test hook sources include a test hook header\n", FILENAME, FNR, name
    bad = 1
  }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  target = $0
  sub(/^[^"]*"/, "", target)
  sub(/".*$/, "", target)
  if (target !~ /\//) target = (folder == "." ? "" : folder "/") target
  from = rel
  sub(/\.[^.\/]*$/, "", from)
  sub(/\.[^.\/]*$/, "", target)
  if (from != target && !((from, target) in edge)) edge[from, target] = FILENAME ":" FNR
}
END {
  for (pair in edge) {
    split(pair, ends, SUBSEP)
    if (ends[1] < ends[2] && ((ends[2], ends[1]) in edge)) {
      printf "%s: src/%s and src/%s include each other (and %s)\n", edge[pair], ends[1], ends[2], edge[ends[2], ends[1]]
      bad = 1
    }
  }
  exit bad
}
' || exit 1
