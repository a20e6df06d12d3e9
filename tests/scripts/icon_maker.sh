#!/usr/bin/env bash
# The icons and the window's built-in icon are what tools/make_icon.py makes: run again, it
# gives the committed files byte for byte.
set -euo pipefail
source_dir=${VELLUMAR_SOURCE_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/tools/make_icon.py" --out-dir "$work"
status=0
for file in $(cd "$work" && find . -type f | sort); do
  if ! cmp -s "$work/$file" "$source_dir/$file"; then
    echo "FAIL: $file differs from what tools/make_icon.py makes" >&2
    status=1
  fi
done
count=$(cd "$work" && find . -type f | wc -l)
[[ $count -eq 11 ]] || { echo "FAIL: the tool made $count files, not 11" >&2; status=1; }
[[ $status -eq 0 ]] && echo "ok"
exit $status
