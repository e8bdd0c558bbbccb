#!/bin/sh
# The Debian package that `make deb` built holds both programs, both man
# pages (compressed), the README with its pictures, the copyright file, the
# changelog and the shell completions, takes its Depends from the libraries
# it links, runs nothing at install (no maintainer scripts: it changes no
# groups), and lintian finds nothing wrong with it.
# Usage: check_deb.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
deb=$(ls -t "$build"/pic8prog_"$version"_*.deb 2>/dev/null | head -n 1)
fail() { echo "package: $*" >&2; exit 1; }
[ -n "$deb" ] || fail "no pic8prog_${version}_*.deb in $build"

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/pic8prog ./usr/bin/pic8prog-trace ./usr/share/man/man1/pic8prog.1.gz \
         ./usr/share/man/man1/pic8prog-trace.1.gz ./usr/share/doc/pic8prog/README.md \
         ./usr/share/doc/pic8prog/docs/main-screen.svg ./usr/share/doc/pic8prog/docs/program-run.svg \
         ./usr/share/doc/pic8prog/copyright ./usr/share/doc/pic8prog/changelog.gz \
         ./usr/share/bash-completion/completions/pic8prog ./usr/share/zsh/vendor-completions/_pic8prog \
         ./usr/share/fish/vendor_completions.d/pic8prog.fish \
         ./usr/share/pic8prog/udev/60-pic8prog-off.rules; do
  echo "$files" | grep -qx "$f" || fail "$deb does not hold $f"
done

# udev gives the programs it runs no PATH: the rules name the packaged one.
rules=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/pic8prog/udev/60-pic8prog-off.rules)
echo "$rules" | grep -q 'RUN+="/usr/bin/pic8prog off -p lpt1"' ||
  fail "the udev rules do not run /usr/bin/pic8prog: $(echo "$rules" | grep 'RUN+=')"

[ "$(dpkg-deb -f "$deb" Package)" = pic8prog ] || fail "the package is not named pic8prog"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libncursesw6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
summary=$(dpkg-deb -f "$deb" Description | head -n 1)
[ -n "$summary" ] || fail "no description"
for script in preinst postinst prerm postrm; do
  if dpkg-deb -I "$deb" "$script" >/dev/null 2>&1; then fail "the package has a $script"; fi
done
# lintian's errors and warnings (it says "running with root privileges" as
# root: that line is not about the package).
report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
# What the package installs runs: unpacked into a scratch root, both programs
# start against the system's libraries and say their version.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/bin/pic8prog" --version)" = "pic8prog $version" ] || fail "the packaged pic8prog does not run"
[ "$("$root/usr/bin/pic8prog-trace" --version)" = "pic8prog-trace $version" ] ||
  fail "the packaged pic8prog-trace does not run"
echo "$(basename "$deb"): $(echo "$files" | grep -c '^\./usr/[^/]*/.*[^/]$') files; Depends: $depends"
