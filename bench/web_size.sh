#!/usr/bin/env bash
# The size of the browser build's folder, raw and gzip-compressed (gzip -9), file by file.
# Usage: bench/web_size.sh [SITE_DIR]   (default build-web/site)
set -euo pipefail
site=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-web/site}
[[ -d $site ]] || { echo "no browser build in $site (cmake --preset web && cmake --build --preset web)" >&2; exit 1; }
total_raw=0 total_gz=0 program_raw=0 program_gz=0
printf '%-28s %10s %10s\n' file bytes gzip
while IFS= read -r f; do
  name=${f#"$site"/}
  raw=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  printf '%-28s %10d %10d\n' "$name" "$raw" "$gz"
  total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz))
  # The program: its script, with the module inside it or beside it.
  if [[ $name == vellumar.wasm || $name == vellumar.js ]]; then
    program_raw=$((program_raw + raw)) program_gz=$((program_gz + gz))
  fi
done < <(find "$site" -type f | sort)
printf '%-28s %10d %10d\n' "wasm + js" "$program_raw" "$program_gz"
printf '%-28s %10d %10d\n' "whole folder" "$total_raw" "$total_gz"
