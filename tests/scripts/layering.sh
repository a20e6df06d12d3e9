#!/usr/bin/env bash
# Every include of the program runs down its layers, no program file reaches a host or SDL, the
# shared host library stays apart from the program above the platform and from the systems'
# headers, and no host includes another.
set -euo pipefail

src="${VELLUMAR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$src"

# From the bottom up: a file may include its own layer and the ones before it in this list.
layers=(platform input ui plot analysis app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0
fault() {
  echo "FAIL: $1"
  faults=$((faults + 1))
}

# "file:line" from grep, the included name, whether it is a <system> header.
includes() {
  grep -HE '^[[:space:]]*#[[:space:]]*include' "$@" 2>/dev/null || true
}
target_of() { sed -E 's/.*#include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$1"; }

for layer in "${layers[@]}"; do
  while IFS= read -r line; do
    [[ -z $line ]] && continue
    file="${line%%:*}"
    target="$(target_of "$line")"
    case "$target" in
      SDL*|*/SDL*|hosts/*|shell/*|emscripten*|X11/*)
        fault "$file includes $target: program code never sees a host or the hosts' library"
        continue
        ;;
    esac
    [[ "$line" == *'<'* ]] && continue  # a standard or system header
    top="${target%%/*}"
    if [[ -z "${rank[$top]+set}" ]]; then
      fault "$file includes $target, which belongs to no layer"
    elif (( rank[$top] > rank[$layer] )); then
      fault "$file ($layer) includes $target ($top lies above it)"
    fi
  done < <(includes "$layer"/*.h "$layer"/*.cpp)
done

# The shared host library: the platform and itself, standard headers, nothing of a system's
# window, page or Linux-only interface in its headers.
while IFS= read -r line; do
  [[ -z $line ]] && continue
  file="${line%%:*}"
  target="$(target_of "$line")"
  if [[ "$line" == *'<'* ]]; then
    case "$target" in
      SDL*|*/SDL*|emscripten*|X11/*)
        fault "$file includes $target: the shared host library has no window or page code" ;;
      sys/*|unistd.h|fcntl.h|dlfcn.h|spawn.h)
        [[ $file == *.h ]] && fault "$file includes $target: the library's interface is portable" ;;
    esac
    continue
  fi
  case "${target%%/*}" in
    platform|shell) ;;
    *) fault "$file includes $target: the shared host library sits on the platform alone" ;;
  esac
done < <(includes shell/*.h shell/*.cpp)

# A host uses the program, the platform and the shared library, never another host.
for host in headless sdl web; do
  while IFS= read -r line; do
    [[ -z $line ]] && continue
    file="${line%%:*}"
    target="$(target_of "$line")"
    [[ "$line" == *'<'* ]] && continue
    if [[ $target == hosts/* && $target != hosts/$host/* ]]; then
      fault "$file includes $target: hosts never include each other"
    fi
  done < <(includes hosts/$host/*.h hosts/$host/*.cpp hosts/$host/*/*.cpp)
done

if (( faults > 0 )); then
  echo "$faults include(s) run the wrong way"
  exit 1
fi
echo "every include runs down: ${layers[*]}; shell on platform; hosts apart"
