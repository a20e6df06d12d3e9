#!/usr/bin/env bash
# The pictures of the user's guide are the program's own screens as they are now: the script
# that makes them, run again, gives the committed files byte for byte, and the guides show
# every one of them.
set -euo pipefail
source_dir=${VELLUMAR_SOURCE_DIR:?}
binary=${VELLUMAR_BINARY:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$source_dir/tools/make_guide_images.sh" "$binary" "$work/guide" >/dev/null
committed="$source_dir/docs/guide"
made=$(cd "$work/guide" && ls)
[[ $made == "$(cd "$committed" && ls)" ]] ||
  fail "the script makes $(echo $made), the tree holds $(cd "$committed" && echo *)"
stale=()
for picture in $made; do
  cmp -s "$work/guide/$picture" "$committed/$picture" || stale+=("$picture")
done
((${#stale[@]} == 0)) ||
  fail "out of date: ${stale[*]} (remake them with tools/make_guide_images.sh and look at them)"
for guide in GUIDE.md GUIDE.ru.md; do
  for picture in $made; do
    grep -qF "(guide/$picture)" "$source_dir/docs/$guide" || fail "docs/$guide does not show $picture"
  done
done
echo "ok"
