#!/usr/bin/env bash
# Makes sure the Debian packages that a make target needs are installed.
# As root it installs what is missing; otherwise it names the apt-get line.
set -eu
case "${1:-build}" in
  build) pkgs="cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev libssl-dev" ;;
  test)  pkgs="cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev libssl-dev libgtest-dev libgmock-dev libvterm-dev gputils srecord groff-base zsh fish" ;;
  package) pkgs="cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev libssl-dev dpkg-dev file lintian" ;;
  man)   pkgs="groff-base" ;;
  format) pkgs="clang-format" ;;
  fuzz)  pkgs="cmake g++ make pkg-config libncurses-dev clang libclang-rt-dev" ;;
  *) echo "deps.sh: unknown set $1" >&2; exit 2 ;;
esac
missing=""
for p in $pkgs; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $missing >/dev/null
else
  echo "pic8prog needs Debian packages that are not installed. Run:" >&2
  echo "  sudo apt-get install -y$missing" >&2
  exit 1
fi
