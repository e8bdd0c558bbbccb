#!/bin/sh
# The bash completion, sourced in bash, completes what the table of options
# holds: option names, the choices of their values (after a space or an =),
# the commands, and .hex/.ihx/.obj files for the commands that take a FILE.
# The zsh and fish completions parse in their shells, and fish, asked as
# its command line asks, offers the files bash offers.
# Usage: completion_test.sh COMPLETIONS_DIR
set -eu
dir=$(cd "$1" && pwd)
fail() { echo "completion: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/p8complXXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/sub"
touch "$scratch/blink.hex" "$scratch/BLINK2.OBJ" "$scratch/notes.txt" "$scratch/prog.ihx" "$scratch/odd.hbj"

# Each case: the words typed (the last is being completed) | what bash offers.
bash --norc --noprofile -c '
  . "$1/pic8prog"
  cd "$2"
  status=0
  while IFS="|" read -r line want; do
    read -ra COMP_WORDS <<<"$line"
    case $line in *" ") COMP_WORDS+=("") ;; esac
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _pic8prog pic8prog
    got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")
    got=${got% }
    if [ "$got" != "$want" ]; then
      echo "completion: \"$line\" gives \"$got\", not \"$want\"" >&2
      status=1
    fi
  done <<"CASES"
pic8prog --dev|--device
pic8prog --p|--port --progress
pic8prog -d 12c50|12c508 12c508a 12c509 12c509a
pic8prog --port = l|lpt1 lpt1,lpt2 lpt2
pic8prog --progress |bar lines none
pic8prog --config |
pic8prog pro|program
pic8prog -q -p lpt2 |blank info off ports program read verify
pic8prog -d 12c509 program |BLINK2.OBJ blink.hex prog.ihx sub
pic8prog verify b|blink.hex
pic8prog blank --fo|--force --format
pic8prog --format |hex obj
pic8prog --log |BLINK2.OBJ blink.hex notes.txt odd.hbj prog.ihx sub
pic8prog --serial-file = |BLINK2.OBJ blink.hex notes.txt odd.hbj prog.ihx sub
CASES
  exit $status
' sh "$dir" "$scratch" || fail "bash completes wrongly"

zsh -n "$dir/_pic8prog" || fail "zsh does not parse _pic8prog"
# The descriptions whole: past a comma and an apostrophe.
grep -q "lpt1,lpt2: both sockets at once" "$dir/_pic8prog" || fail "zsh cuts --port's description"
grep -q "the file'\\\\''s" "$dir/_pic8prog" || fail "zsh cuts --config's description at its apostrophe"
grep -q '(hex|obj|ihx)' "$dir/_pic8prog" || fail "zsh offers no .ihx file"
fish --no-execute "$dir/pic8prog.fish" || fail "fish does not parse pic8prog.fish"
# fish, asked as its command line asks: the files pic8prog reads and writes
# and directories after a command, as bash offers them; any path after --log.
fish_offers() {
  (cd "$scratch" && fish --no-config -c "source '$dir/pic8prog.fish'; complete -C '$1'") |
    cut -f1 | sort | tr "\n" " " | sed 's/ $//'
}
got=$(fish_offers "pic8prog -d 12c509 program ")
[ "$got" = "BLINK2.OBJ blink.hex prog.ihx sub/" ] || fail "fish offers \"$got\" after program"
got=$(fish_offers "pic8prog --log ")
[ "$got" = "BLINK2.OBJ blink.hex notes.txt odd.hbj prog.ihx sub/" ] ||
  fail "fish offers \"$got\" after --log"
echo "completion: bash completes options, values, commands and files"
