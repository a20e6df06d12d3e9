#!/usr/bin/env bash
# The executable and the window module ask the system for nothing newer than the oldest systems
# they are built for: C library symbols up to GLIBC_2.34, no libstdc++ at all (the executable
# carries its own, the module uses the executable's), and libgcc_s symbols of GCC 7 or older.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
module="$(dirname "$binary")/libvellumar_window.so"
command -v objdump >/dev/null || { echo "SKIPPED: needs objdump (binutils)"; exit 77; }
if [[ $(objdump -p "$binary") == *libasan* ]]; then
  echo "SKIPPED: a sanitizer build links the sanitizers' run-times"; exit 77
fi
if grep -q 'NEEDED *libstdc++' <<<"$(objdump -p "$binary")"; then
  echo "SKIPPED: this build links the shared C++ run-time (VELLUMAR_STATIC_CXX_RUNTIME=OFF)"; exit 77
fi

readonly glibc_floor=2.34 gcc_floor=7.0.0
faults=0
# version_above A B: whether dotted version A is above B.
version_above() { [[ $1 != "$2" && $(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n1) == "$1" ]]; }

check() {
  local file=$1 listing symbol version
  listing=$(objdump -T "$file")
  while read -r version symbol; do
    case $version in
      GLIBC_*)
        if version_above "${version#GLIBC_}" "$glibc_floor"; then
          echo "FAIL: $(basename "$file") needs $symbol@$version, above GLIBC_$glibc_floor"
          faults=$((faults + 1))
        fi ;;
      GCC_*)
        if version_above "${version#GCC_}" "$gcc_floor"; then
          echo "FAIL: $(basename "$file") needs $symbol@$version, above GCC_$gcc_floor"
          faults=$((faults + 1))
        fi ;;
      GLIBCXX_*|CXXABI_*)
        echo "FAIL: $(basename "$file") needs the shared C++ run-time: $symbol@$version"
        faults=$((faults + 1)) ;;
    esac
  done < <(awk 'NF >= 2 && $(NF-1) ~ /^\(?[A-Z]+_[0-9]/ {v = $(NF-1); gsub(/[()]/, "", v); print v, $NF}' \
             <<<"$listing")
}

check "$binary"
[[ -f $module ]] && check "$module"
if ((faults > 0)); then
  echo "$faults symbol(s) above the floor"
  exit 1
fi
echo "ok: nothing above GLIBC_$glibc_floor or GCC_$gcc_floor, no shared C++ run-time"
