#!/usr/bin/env bash
# The Debian package: cpack makes vellumar_<version>_<arch>.deb with computed dependencies and
# the right control fields; everything in it lies under /usr; extracted anywhere, the program
# runs from it with its texts; its menu entry, metainfo and manual page pass Debian's checks,
# the package passes lintian, and its licence, copyright file and changelog agree with the
# program.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
binary=${VELLUMAR_BINARY:?}
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate appstreamcli man \
  lintian python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: needs $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
version=$("$binary" --version | awk 'NR == 1 {print $2}')
arch=$(dpkg --print-architecture)
deb="$work/out/vellumar_${version}_${arch}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

echo "== Control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vellumar ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == education ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
# Nothing in the package's own words points at a made-up address: example domains (and names
# made of them, reversed) are for examples, and a field without a real value is left out.
example_address='[.@]example([.>/" ]|$)|(^|[^[:alnum:]])example\.[[:alnum:]]'
dpkg-deb -e "$deb" "$work/control"
if grep -rnE "$example_address" "$work/control"; then
  fail "the control files name an example address"
fi
description=$(field Description)
[[ $(head -n1 <<<"$description") == *trigonometric* && $(wc -l <<<"$description") -gt 3 ]] ||
  fail "Description: $description"
# Computed from the binaries: the C++ runtime unless the executable carries its own (the window
# module uses the executable's), SDL for the window; the screens are packed by the program
# itself, so zlib is not among them.
depends=$(field Depends)
wanted=(libc6)
if grep -q 'NEEDED.*libstdc++' <<<"$(readelf -d "$binary")"; then
  wanted+=(libstdc++6)
else
  [[ ",$depends" != *[,\ ]"libstdc++6 "* ]] ||
    fail "Depends names libstdc++6, beside the executable's own C++ run-time: $depends"
fi
[[ -f "$(dirname "$binary")/libvellumar_window.so" ]] && wanted+=(libsdl2-2.0-0)
for package in "${wanted[@]}"; do
  [[ ",$depends" == *[,\ ]"$package "* ]] || fail "Depends lacks $package: $depends"
done
[[ ",$depends" != *[,\ ]"zlib1g "* ]] || fail "Depends names zlib1g, which the program does not use: $depends"

echo "== Contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./##' >"$work/contents.txt"
outside=$(grep -v '^usr/' "$work/contents.txt" | grep . || true)
if [[ -n $outside ]]; then
  fail "files outside /usr: $(grep -v '^usr/' "$work/contents.txt" | tr '\n' ' ')"
fi
expected=(
  usr/bin/vellumar usr/share/vellumar/vgarus.fnt usr/share/vellumar/readme.txt
  usr/share/applications/vellumar.desktop usr/share/metainfo/vellumar.metainfo.xml
  usr/share/man/man1/vellumar.1.gz usr/share/doc/vellumar/copyright
  usr/share/doc/vellumar/changelog.gz usr/share/lintian/overrides/vellumar
  usr/share/doc/vellumar/GUIDE.md usr/share/doc/vellumar/GUIDE.ru.md
  usr/share/doc/vellumar/GUIDE.html usr/share/doc/vellumar/GUIDE.ru.html usr/share/doc-base/vellumar
  usr/share/icons/hicolor/scalable/apps/vellumar.svg
)
for size in 16 24 32 48 64 128 192 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/vellumar.png")
done
[[ -f "$(dirname "$binary")/libvellumar_window.so" ]] &&
  expected+=(usr/lib/vellumar/libvellumar_window.so)
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/contents.txt" || fail "the package lacks $file"
done

echo "== Extracted and run"
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/run" "$work/reference"
keys='Enter F2 "cos(x-1)" Enter F4 shot:analysis.png F2 "cos.txt" Enter F10'
cp "$source_dir/assets/vgarus.fnt" "$work/reference/"
(cd "$work/reference" && "$binary" --headless --seed 2 --keys "$keys" >/dev/null)
cd "$work/run"
status=0
"$work/root/usr/bin/vellumar" --headless --seed 2 --keys "$keys" >out.txt 2>err.txt || status=$?
[[ $status -eq 0 ]] || fail "the extracted program: status $status; errors: $(cat err.txt)"
[[ ! -s err.txt ]] || fail "the extracted program said: $(cat err.txt)"
cmp -s analysis.png "$work/reference/analysis.png" ||
  fail "the extracted program's analysis screen differs from the build tree's"
cmp -s cos.txt "$work/reference/cos.txt" || fail "the extracted program's report differs"
# The guide's way of reading a report on a modern system.
if command -v iconv >/dev/null; then
  [[ $(iconv -f CP866 -t UTF-8 cos.txt) == *'Функция: ~COS(X-1)'* ]] ||
    fail "the report does not read as code page 866"
fi

echo "== Menu entry, metainfo, manual page"
share="$work/root/usr/share"
desktop_file="$share/applications/vellumar.desktop"
metainfo="$share/metainfo/vellumar.metainfo.xml"
out=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
# The entry and each of its actions run a program of the package.
while read -r program; do
  [[ -x "$work/root/usr/bin/$program" ]] || fail "the menu entry runs $program, not in the package"
done < <(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop_file")
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop_file" | head -n 1)
icon_name=$(sed -n 's/^Icon=//p' "$desktop_file")
[[ -f "$share/icons/hicolor/48x48/apps/$icon_name.png" ]] || fail "no icon named $icon_name"
for line in 'Terminal=false' 'Name\[ru\]=.+' 'Comment=.+' 'Comment\[ru\]=.+' \
  'Categories=(.*;)?Education;(.*;)?' 'Categories=(.*;)?Math;(.*;)?'; do
  grep -qxE "$line" "$desktop_file" || fail "the menu entry has no line $line"
done
# The component id is the program's name until the project has a domain for a reverse-DNS
# one: that, and only that, the validator may point out.
out=$(appstreamcli validate --pedantic --no-net --explain \
  --override=cid-desktopapp-is-not-rdns=info "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
findings=$(grep -E '^[EWIP]: ' <<<"$out" | grep -v 'cid-desktopapp-is-not-rdns' || true)
if [[ -n $findings ]]; then
  fail "appstreamcli validate: $out"
fi
# The menu entry, the metainfo and the window's class name one another.
component=$(sed -n 's#^ *<id>\(.*\)</id>#\1#p' "$metainfo")
launchable=$(sed -n 's#^ *<launchable type="desktop-id">\(.*\)</launchable>#\1#p' "$metainfo")
[[ $launchable == "$(basename "$desktop_file")" && $(basename "$metainfo") == "$component.metainfo.xml" ]] ||
  fail "the metainfo $(basename "$metainfo") (id $component) launches $launchable, not $(basename "$desktop_file")"
[[ $(sed -n 's/^StartupWMClass=//p' "$desktop_file") == "$exec_name" ]] ||
  fail "the menu entry's window class is not the executable's name, $exec_name"
if grep -nE "$example_address" "$metainfo" "$desktop_file" "$share/doc/vellumar/copyright"; then
  fail "the metainfo, the menu entry or the copyright file names an example address"
fi
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/vellumar.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man -l: $warnings"
page=$(MANWIDTH=80 man -l "$share/man/man1/vellumar.1.gz" 2>/dev/null)
for section in SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES COPYRIGHT; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section section"
done

echo "== Licence, copyright file, changelog"
# LICENSE is the licence's own text, the one the copyright file points to on Debian.
if [[ -f /usr/share/common-licenses/GPL-3 ]]; then
  cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-3 ||
    fail "LICENSE is not the text of the GPL version 3"
fi
doc="$share/doc/vellumar"
# The copyright file in the machine-readable format: every paragraph of files has its
# copyright and a licence whose text is given; its patterns name files of the source; the
# program's own licence is the one the metainfo declares.
python3 - "$doc/copyright" "$source_dir" "$metainfo" <<'PY' || fail "the copyright file: see above"
import fnmatch, os, re, sys
path, source, metainfo = sys.argv[1:]
paragraphs = [p for p in re.split(r"\n\s*\n", open(path, encoding="utf-8").read().strip())]
def fields(paragraph):
    out, key = {}, None
    for line in paragraph.splitlines():
        if line[:1] in " \t" and key:
            out[key] += "\n" + line.strip()
        else:
            key, _, value = line.partition(":")
            out[key] = value.strip()
    return out
parsed = [fields(p) for p in paragraphs]
errors = []
if parsed[0].get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    errors.append("the first paragraph has no Format line of the machine-readable format")
texts = {f["License"].split("\n")[0] for f in parsed[1:] if "Files" not in f and "License" in f}
files = [f for f in parsed[1:] if "Files" in f]
tree = []
for d, dirs, names in os.walk(source):
    if d == source:  # not the repository's records nor build trees
        dirs[:] = [n for n in dirs if n != ".git" and not n.startswith("build")]
    tree += [os.path.relpath(os.path.join(d, n), source) for n in names]
for f in files:
    name, _, text = f.get("License", "").partition("\n")
    if not f.get("Copyright"):
        errors.append(f"Files: {f['Files']} has no Copyright")
    if not name or (not text and name not in texts):
        errors.append(f"Files: {f['Files']} has no licence text for {name!r}")
    for pattern in f["Files"].split():
        if not any(fnmatch.fnmatchcase(t, pattern) for t in tree):
            errors.append(f"Files: {pattern} matches no file of the source")
program = next((f for f in files if f["Files"].split() == ["*"]), None)
declared = re.search(r"<project_license>(.*)</project_license>", open(metainfo).read())
spdx_of = {"GPL-3+": "GPL-3.0-or-later", "GPL-3": "GPL-3.0-only"}
if not program or not declared or spdx_of.get(program["License"].split("\n")[0]) != declared.group(1):
    errors.append(f"the program's licence {program and program['License'].split()[0]} is not the "
                  f"metainfo's {declared and declared.group(1)}")
for e in errors:
    print("copyright:", e, file=sys.stderr)
sys.exit(1 if errors else 0)
PY
# The changelog's newest entry is this version, dated as the metainfo's newest release.
changelog_version=$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)
[[ $changelog_version == "$version" ]] || fail "the changelog's newest entry is $changelog_version"
changelog_date=$(date -u -d "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Date)" +%F)
release_date=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | sed 's/.*date="//;s/"//')
[[ $(grep -m1 -o '<release version="[^"]*"' "$metainfo") == "<release version=\"$version\"" ]] ||
  fail "the metainfo's newest release is not $version"
[[ $changelog_date == "$release_date" ]] ||
  fail "the changelog dates $version $changelog_date, the metainfo $release_date"

# Every tag is fixed or overridden with its reason; an override that no longer matches is
# reported too (unused-override). Only the package that is shipped, from an optimised build
# without sanitizers, is fortified and so meant to pass.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cache_value CMAKE_BUILD_TYPE)
if [[ -z $(cache_value VELLUMAR_SANITIZE) && $build_type =~ ^(Release|RelWithDebInfo|MinSizeRel)$ ]]; then
  echo "== lintian"
  # spelling-error-in-binary reads words out of machine code too ("wTH" one build, nothing the
  # next), so it is left out here.
  out=$(lintian -I -E --pedantic --suppress-tags spelling-error-in-binary "$deb" 2>&1 |
    grep -v '^running with root privileges' || true)
  [[ -z $out ]] || fail "lintian: $out"
else
  echo "== lintian: not for this build ($build_type, sanitizers $(cache_value VELLUMAR_SANITIZE))"
fi

# Installing and removing it touches the machine's own /usr, so only where asked to (a
# throw-away CI machine, as root): VELLUMAR_TEST_DPKG_INSTALL=1.
if [[ ${VELLUMAR_TEST_DPKG_INSTALL:-} == 1 && $(id -u) -eq 0 ]]; then
  echo "== Installed and removed with dpkg"
  dpkg-query -W -f='${Status}' vellumar 2>/dev/null | grep -q "ok installed" &&
    fail "a vellumar package is installed already"
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
  dpkg -L vellumar | while read -r path; do if [[ -f $path ]]; then echo "$path"; fi; done >"$work/files"
  grep -q /usr/bin/vellumar "$work/files" || fail "dpkg -L does not list /usr/bin/vellumar"
  mkdir "$work/installed" && cd "$work/installed"
  /usr/bin/vellumar --headless --seed 2 --keys "$keys" >/dev/null 2>err.txt ||
    fail "the installed program failed: $(cat err.txt)"
  cmp -s analysis.png "$work/reference/analysis.png" || fail "the installed program's screen differs"
  dpkg -P vellumar >"$work/dpkg.log" 2>&1 || fail "dpkg -P: $(cat "$work/dpkg.log")"
  while read -r path; do
    [[ ! -e $path ]] || fail "$path is left after dpkg -P"
  done <"$work/files"
  [[ -z $(dpkg-query -W -f='${Status}' vellumar 2>/dev/null | grep -v not-installed) ]] ||
    fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' vellumar)"
fi
echo "ok"
