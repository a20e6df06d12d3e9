#!/usr/bin/env bash
# The size of the browser build's folder, raw, gzip-compressed (gzip -9) and as the build's brotli copies, file by file.
# Usage: bench/web_size.sh [SITE_DIR]   (default build-web/site)
set -euo pipefail
site=${1:-$(cd "$(dirname "$0")/.." && pwd)/build-web/site}
[[ -d $site ]] || { echo "no browser build in $site (cmake --preset web && cmake --build --preset web)" >&2; exit 1; }
total_raw=0 total_gz=0 total_br=0 program_raw=0 program_gz=0 program_br=0
printf '%-34s %10s %10s %10s\n' file bytes gzip brotli
# The build's own .gz and .br copies are what a server sends, not more of the site.
while IFS= read -r f; do
  name=${f#"$site"/}
  raw=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  # A file without a brotli copy (the PNG icons) is sent as it is.
  if [[ -f $f.br ]]; then br=$(stat -c %s "$f.br"); else br=$raw; fi
  printf '%-34s %10d %10d %10d\n' "$name" "$raw" "$gz" "$br"
  total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz)) total_br=$((total_br + br))
  # The program: its script and the module beside it (names carry their hash: vellumar.HASH.js).
  if [[ $name =~ ^vellumar\.[0-9a-f]{8,}\.(wasm|js)$ ]]; then
    program_raw=$((program_raw + raw)) program_gz=$((program_gz + gz)) program_br=$((program_br + br))
  fi
done < <(find "$site" -type f ! -name '*.gz' ! -name '*.br' | sort)
printf '%-34s %10d %10d %10d\n' "wasm + js" "$program_raw" "$program_gz" "$program_br"
printf '%-34s %10d %10d %10d\n' "whole folder" "$total_raw" "$total_gz" "$total_br"
