#!/usr/bin/env bash
# Every include of the program runs down its layers, and no program file reaches a host or SDL.
set -euo pipefail

src="${VELLUMAR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$src"

# From the bottom up: a file may include its own layer and the ones before it in this list.
layers=(platform input ui plot analysis app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0
for layer in "${layers[@]}"; do
  while IFS= read -r line; do
    file="${line%%:*}"
    target="$(sed -E 's/.*#include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$line")"
    case "$target" in
      SDL*|*/SDL*|hosts/*)
        echo "FAIL: $file includes $target: program code never sees a host"
        faults=$((faults + 1))
        continue
        ;;
    esac
    [[ "$line" == *'<'* ]] && continue  # a standard or system header
    top="${target%%/*}"
    if [[ -z "${rank[$top]+set}" ]]; then
      echo "FAIL: $file includes $target, which belongs to no layer"
      faults=$((faults + 1))
    elif (( rank[$top] > rank[$layer] )); then
      echo "FAIL: $file ($layer) includes $target ($top lies above it)"
      faults=$((faults + 1))
    fi
  done < <(grep -HE '^[[:space:]]*#[[:space:]]*include' "$layer"/*.h "$layer"/*.cpp)
done

if (( faults > 0 )); then
  echo "$faults include(s) run the wrong way"
  exit 1
fi
echo "every include runs down: ${layers[*]}"
