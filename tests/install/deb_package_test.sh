#!/usr/bin/env bash
# Makes the Debian package of the build with CPack, as a release would, and checks what
# Debian wants beside the files: the copyright file in its machine-readable form and the
# changelog in /usr/share/doc/ambrix, and the control fields, the Maintainer among them.
# Usage: deb_package_test.sh <cpack> <build folder> <maintainer> <version>
set -uo pipefail

cpack=$1
build=$2
maintainer=$3
version=$4

skip() {
  echo "[  SKIPPED ] $*"
  exit 0
}
fail() {
  echo "FAIL: $*"
  exit 1
}
[[ -x $cpack ]] || skip "cpack is missing: no package can be made here"
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || skip "$tool is missing: no Debian package can be made or read here"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Its own output folder: CPack's staging tree stays out of the build folder, where other
# install tests run at the same time.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/out/ambrix_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} == 1 ]] || { cat "$work/cpack.log"; fail "cpack made no ambrix_*.deb"; }
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c cannot read $deb"
for doc in copyright changelog.Debian.gz; do
  line=$(grep -E " \./usr/share/doc/ambrix/$doc\$" <<<"$contents") || fail "/usr/share/doc/ambrix/$doc is not in the package"
  [[ $line == "-rw-r--r-- root/root "* ]] || fail "/usr/share/doc/ambrix/$doc is not a 0644 file of root: $line"
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == ambrix ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Maintainer) == "$maintainer" ]] || fail "Maintainer is '$(field Maintainer)', not $maintainer"
for name in Architecture Description Section Priority Installed-Size; do
  [[ -n $(field "$name") ]] || fail "the $name field is empty"
done
[[ $(field Depends) == *libc6* ]] || fail "Depends does not name libc6: '$(field Depends)'"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x cannot unpack $deb"
docs=$work/root/usr/share/doc/ambrix

# The machine-readable form: the format line first, then a header paragraph and a Files
# paragraph whose licence has its text somewhere in the file.
copyright=$docs/copyright
[[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file does not start with the format line"
grep -qx "Upstream-Contact: $maintainer" "$copyright" || fail "the copyright file names another contact"
grep -qx "Files: \*" "$copyright" || fail "the copyright file has no Files: * paragraph"
grep -qE "^Copyright: .+" "$copyright" || fail "the copyright file has no Copyright field"
licence=$(sed -n 's/^License: //p' "$copyright" | head -n 1)
[[ -n $licence ]] || fail "the copyright file has no License field"
awk -v name="$licence" '/^ / && under {text = 1} {under = $0 == "License: " name || (under && /^ /)}
  END {exit !text}' "$copyright" ||
  fail "the licence $licence has no text in the copyright file"

# gzip -9n: no name and no time in the header (flags byte 3, time bytes 4 to 7).
changelog=$docs/changelog.Debian.gz
gzip -t "$changelog" || fail "changelog.Debian.gz is not gzip data"
read -r -a header <<<"$(od -An -tu1 -j3 -N5 "$changelog")"
[[ ${header[*]} == "0 0 0 0 0" ]] || fail "changelog.Debian.gz keeps a name or a time: header bytes ${header[*]}"
gzip -dc "$changelog" >"$work/changelog" || fail "changelog.Debian.gz does not unpack"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Source) == ambrix ]] || fail "the changelog is not ambrix's"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
  fail "the changelog's version is not the package's $version"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Maintainer) == "$maintainer" ]] ||
  fail "the changelog is signed by another maintainer"
echo "ok: $(basename "$deb") with its copyright, changelog and Maintainer $maintainer"
