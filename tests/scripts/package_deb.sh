#!/usr/bin/env bash
# The Debian package: cpack makes vellumar_<version>_<arch>.deb with computed dependencies and
# the right control fields; everything in it lies under /usr; extracted anywhere, the program
# runs from it with its texts; its menu entry, metainfo and manual page pass Debian's checks.
set -euo pipefail
build=${VELLUMAR_BUILD_DIR:?}
source_dir=${VELLUMAR_SOURCE_DIR:?}
binary=${VELLUMAR_BINARY:?}
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man; do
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
version=$("$binary" --version | awk '{print $2}')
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
description=$(field Description)
[[ $(head -n1 <<<"$description") == *trigonometric* && $(wc -l <<<"$description") -gt 3 ]] ||
  fail "Description: $description"
# Computed from the binaries: the C++ runtime unless the executable carries its own (the window
# module uses the executable's), SDL for the window; the screens are packed by the program
# itself, so zlib is not among them.
depends=$(field Depends)
wanted=(libc6)
if readelf -d "$binary" | grep -q 'NEEDED.*libstdc++'; then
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
if grep -v '^usr/' "$work/contents.txt" | grep -q .; then
  fail "files outside /usr: $(grep -v '^usr/' "$work/contents.txt" | tr '\n' ' ')"
fi
expected=(
  usr/bin/vellumar usr/share/vellumar/vgarus.fnt usr/share/vellumar/readme.txt
  usr/share/applications/example.vellumar.Vellumar.desktop
  usr/share/metainfo/example.vellumar.Vellumar.metainfo.xml
  usr/share/man/man1/vellumar.1.gz usr/share/doc/vellumar/copyright
  usr/share/doc/vellumar/GUIDE.md usr/share/doc/vellumar/GUIDE.ru.md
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
desktop_file="$share/applications/example.vellumar.Vellumar.desktop"
out=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop_file")
[[ -x "$work/root/usr/bin/$exec_name" ]] || fail "the menu entry runs $exec_name, not in the package"
icon_name=$(sed -n 's/^Icon=//p' "$desktop_file")
[[ -f "$share/icons/hicolor/48x48/apps/$icon_name.png" ]] || fail "no icon named $icon_name"
for line in 'Terminal=false' 'Name\[ru\]=.+' 'Comment=.+' 'Comment\[ru\]=.+' \
  'Categories=(.*;)?Education;(.*;)?' 'Categories=(.*;)?Math;(.*;)?'; do
  grep -qxE "$line" "$desktop_file" || fail "the menu entry has no line $line"
done
out=$(appstreamcli validate --no-net --explain "$share/metainfo/example.vellumar.Vellumar.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/vellumar.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man -l: $warnings"
page=$(MANWIDTH=80 man -l "$share/man/man1/vellumar.1.gz" 2>/dev/null)
for section in SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section section"
done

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
