#!/usr/bin/env bash
# The RPM: cpack makes vellumar-<version>-<release>.<arch>.rpm with its licence, group, summary,
# description and changelog, dependencies computed from its binaries, owning only its own
# folders; rpmlint finds nothing; installed into a private root, at its place or relocated, the
# program runs from there as from the build tree, and removing it leaves the root as it was.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
binary=${VELLUMAR_BINARY:?}
for tool in cpack rpmbuild rpm rpmlint python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: needs $tool"; exit 77; }
done
spdx_ids=/usr/share/nodejs/spdx-license-ids/index.json
[[ -f $spdx_ids ]] || { echo "SKIPPED: needs the SPDX licence list (node-spdx-license-ids)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
# rpmbuild goes on past what it only warns about: a changelog date on the wrong weekday, a file
# listed twice.
if grep -hE '^(warning|error):' "$work/out/_CPack_Packages/Linux/RPM/"rpmbuild*.{out,err}; then
  fail "rpmbuild complained (above)"
fi
rpms=("$work/out/"*.rpm)
[[ ${#rpms[@]} -eq 1 && -f ${rpms[0]} ]] || fail "cpack made: $(ls "$work/out")"
package=${rpms[0]}
tag() { rpm -qp --qf "%{$1}" "$package" 2>/dev/null; }
version=$("$binary" --version | awk 'NR == 1 {print $2}')
metainfo="$source_dir/packaging/vellumar.metainfo.xml"

echo "== Name and tags"
[[ $(basename "$package") == "$(tag NAME)-$(tag VERSION)-$(tag RELEASE).$(tag ARCH).rpm" ]] ||
  fail "the file is $(basename "$package"), its tags say $(tag NAME)-$(tag VERSION)-$(tag RELEASE).$(tag ARCH)"
[[ $(tag NAME) == vellumar && $(tag VERSION) == "$version" && $(tag ARCH) == "$(uname -m)" ]] ||
  fail "name, version, arch: $(tag NAME) $(tag VERSION) $(tag ARCH)"
[[ $(tag RELEASE) =~ ^[1-9][0-9]*$ ]] || fail "Release: $(tag RELEASE)"
# The licence is the metainfo's, as an SPDX expression (the RPM distributions' form).
declared=$(sed -n 's#.*<project_license>\(.*\)</project_license>.*#\1#p' "$metainfo")
[[ -n $declared && $(tag LICENSE) == "$declared" ]] ||
  fail "License: $(tag LICENSE), the metainfo declares $declared"
for name in GROUP SUMMARY PACKAGER VENDOR; do
  value=$(tag $name)
  [[ -n $value && $value != unknown && $value != "(none)" ]] || fail "$name: '$value'"
done
[[ $(tag SUMMARY) == [[:upper:]]*trigonometric* ]] || fail "Summary: $(tag SUMMARY)"
# The description is the Debian package's, not CPack's placeholder.
printf 'include("%s")\nmessage("${CPACK_PACKAGE_DESCRIPTION}")\n' "$build/CPackConfig.cmake" \
  >"$work/description.cmake"
deb_description=$(cmake -P "$work/description.cmake" 2>&1) || fail "CPackConfig.cmake: $deb_description"
[[ "$(tag DESCRIPTION)" == "$deb_description" ]] ||
  fail "the description is not the package's own: $(tag DESCRIPTION)"
# Nothing points at a made-up address, nor at a home the project does not have.
example_address='[.@]example([.>/" ]|$)|(^|[^[:alnum:]])example\.[[:alnum:]]'
if rpm -qpi "$package" 2>/dev/null | grep -E "$example_address"; then
  fail "the package names an example address"
fi
[[ $(tag URL) == "(none)" ]] || [[ $(tag URL) =~ ^https:// ]] || fail "URL: $(tag URL)"

echo "== Changelog"
# Its newest entry is this version and release, dated as the metainfo's newest release.
newest=$(rpm -qp --changelog "$package" 2>/dev/null | head -n1)
release_date=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | sed 's/.*date="//;s/"//')
[[ $newest == "* $(LC_ALL=C date -u -d "$release_date" '+%a %b %-d %Y') "*" - $version-$(tag RELEASE)" ]] ||
  fail "the changelog's newest entry is: $newest (the release is $version of $release_date)"

echo "== Dependencies"
rpm -qp --requires "$package" 2>/dev/null >"$work/requires"
rpm -qp --provides "$package" 2>/dev/null >"$work/provides"
wanted=('libc.so.6()(64bit)')
[[ -f "$(dirname "$binary")/libvellumar_window.so" ]] && wanted+=('libSDL2-2.0.so.0()(64bit)')
for want in "${wanted[@]}"; do
  grep -qxF "$want" "$work/requires" || fail "Requires lacks $want: $(tr '\n' ' ' <"$work/requires")"
done
if grep -q '^libz\.' "$work/requires"; then fail "Requires names zlib, which the program does not use"; fi
# The window module is the program's own: no other package may take it for a library.
if grep -q vellumar_window "$work/provides"; then fail "the package provides its window module"; fi
grep -qxF "application(vellumar.desktop)" "$work/provides" ||
  fail "the package does not provide its menu entry: $(tr '\n' ' ' <"$work/provides")"

echo "== Files and folders"
rpm -qp --qf '[%{FILEMODES:perms} %{FILEFLAGS:fflags} %{FILENAMES}\n]' "$package" 2>/dev/null >"$work/files"
expected=(
  /usr/bin/vellumar /usr/share/vellumar/vgarus.fnt /usr/share/vellumar/readme.txt
  /usr/share/applications/vellumar.desktop /usr/share/metainfo/vellumar.metainfo.xml
  /usr/share/man/man1/vellumar.1.gz /usr/share/doc/vellumar/copyright
  /usr/share/doc/vellumar/changelog.gz /usr/share/doc/vellumar/GUIDE.md
  /usr/share/doc/vellumar/GUIDE.ru.md /usr/share/licenses/vellumar/LICENSE
  /usr/share/doc/vellumar/GUIDE.html /usr/share/doc/vellumar/GUIDE.ru.html
  /usr/share/icons/hicolor/scalable/apps/vellumar.svg
)
for size in 16 24 32 48 64 128 192 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vellumar.png")
done
[[ -f "$(dirname "$binary")/libvellumar_window.so" ]] &&
  expected+=(/usr/lib/vellumar/libvellumar_window.so)
for file in "${expected[@]}"; do
  grep -qE "^-[^ ]* [a-z]* $file\$" "$work/files" || fail "the package lacks $file"
done
# Every folder it owns is its own; the standard ones (/usr/share/icons, /usr/share/man/man1,
# the hicolor sizes) belong to the system, and build-id links to no debugging information
# have no place in it.
if awk '$1 ~ /^d/ {print $NF}' "$work/files" | grep -vE '/vellumar(/|$)'; then
  fail "the package owns the folders above"
fi
if grep -q '/\.build-id' "$work/files"; then fail "the package has build-id links"; fi
if grep -vE "^-[^ ]* [a-z]* /usr/|^d[^ ]* [a-z]* /usr/" "$work/files"; then
  fail "the package has the files above outside /usr, or of an unexpected kind"
fi
grep -qE '^-[^ ]* [a-z]*l[a-z]* /usr/share/licenses/vellumar/LICENSE$' "$work/files" ||
  fail "LICENSE is not marked as the licence"
cmp -s <(rpm2cpio "$package" 2>/dev/null | (cd "$work" && cpio -i --quiet --to-stdout ./usr/share/licenses/vellumar/LICENSE)) "$source_dir/LICENSE" ||
  fail "the packaged LICENSE is not the source's"

echo "== rpmlint"
# The project's settings (packaging/rpmlint.toml, each filter with its reason), and every SPDX
# licence name as the valid ones.
mkdir "$work/rpmlint"
cp "$source_dir/packaging/rpmlint.toml" "$work/rpmlint/"
python3 -c 'import json, sys; print("ValidLicenses = " + json.dumps(json.load(open(sys.argv[1]))))' \
  "$spdx_ids" >"$work/rpmlint/licences.toml"
out=$(rpmlint -c "$work/rpmlint" "$package" 2>&1) || fail "rpmlint: $out"
summary=$(grep -E 'packages and [0-9]+ specfiles checked' <<<"$out")
[[ $summary == *" 0 errors, 0 warnings"* ]] || fail "rpmlint: $out"

echo "== Installed into a private root, run, verified and removed"
# A root with the folders a system already has, so that what is left after removal shows.
root="$work/root"
for dir in bin lib share/applications share/metainfo share/doc share/licenses share/man/man1 share/man/ru/man1 \
  share/locale/ru/LC_MESSAGES share/icons/hicolor/scalable/apps; do
  mkdir -p "$root/usr/$dir"
done
for size in 16 24 32 48 64 128 192 256 512; do
  mkdir -p "$root/usr/share/icons/hicolor/${size}x${size}/apps"
done
mkdir -p "$root/opt"
snapshot() { (cd "$root" && find . -path ./var -prune -o -print | sort); }
snapshot >"$work/before"
keys='Enter F2 "cos(x-1)" Enter F4 shot:analysis.png F2 "cos.txt" Enter F10'
mkdir "$work/reference"
cp "$source_dir/assets/vgarus.fnt" "$work/reference/"
(cd "$work/reference" && "$binary" --headless --seed 2 --keys "$keys" >/dev/null)
# The root has no C library package to satisfy the dependencies: they are the host's.
rpm_in_root=(rpm --root "$root" --dbpath /var/lib/rpm)
# place PREFIX: install the package with its files under PREFIX, run it, verify it, remove it.
place() {
  local prefix=$1 relocate=()
  [[ $prefix == /usr ]] || relocate=(--prefix "$prefix")
  "${rpm_in_root[@]}" -i --nodeps "${relocate[@]}" "$package" >"$work/rpm.log" 2>&1 ||
    fail "rpm -i ${relocate[*]}: $(cat "$work/rpm.log")"
  [[ $("${rpm_in_root[@]}" -q vellumar 2>/dev/null) == vellumar-"$version"-* ]] ||
    fail "the private database does not know the package"
  out=$("${rpm_in_root[@]}" -V --nodeps vellumar 2>/dev/null) || fail "rpm -V after installing: $out"
  local run="$work/run${prefix//\//-}"
  mkdir "$run"
  (
    cd "$run"
    status=0
    "$root$prefix/bin/vellumar" --headless --seed 2 --keys "$keys" >out.txt 2>err.txt || status=$?
    [[ $status -eq 0 ]] || fail "$prefix: the installed program: status $status; $(cat err.txt)"
    [[ ! -s err.txt ]] || fail "$prefix: the installed program said: $(cat err.txt)"
    cmp -s analysis.png "$work/reference/analysis.png" ||
      fail "$prefix: the installed program's analysis screen differs from the build tree's"
    cmp -s cos.txt "$work/reference/cos.txt" || fail "$prefix: the installed program's report differs"
  )
  "${rpm_in_root[@]}" -e vellumar >"$work/rpm.log" 2>&1 || fail "rpm -e: $(cat "$work/rpm.log")"
  # Relocated, the package still owns only its own folders: the standard ones it needed under
  # the new prefix stay, empty, as they would under /usr.
  cp "$work/before" "$work/expected"
  if [[ $prefix != /usr ]]; then
    (cd "$root/usr" && find . -type d) | sed "s#^\.#.$prefix#" >>"$work/expected"
  fi
  sort -o "$work/expected" "$work/expected"
  snapshot >"$work/after"
  diff "$work/expected" "$work/after" >&2 || fail "$prefix: removing the package left the above"
  if "${rpm_in_root[@]}" -q vellumar >/dev/null 2>&1; then fail "the database still knows the package"; fi
}
place /usr
place /opt/vellumar
echo "ok"
