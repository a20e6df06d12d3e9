#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each
# one for a bounded time on a copy of its committed seed corpus. Fails on any crash.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 30)
# FUZZ_TARGETS="fuzz_key_script fuzz_session" limits the run to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "usage: tools/fuzz.sh [SECONDS_PER_TARGET]" >&2
  exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

build_dir=build-fuzz
mapfile -t all_targets < <(for src in fuzz/*.cpp; do basename "$src" .cpp; done)
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"

work=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

failed=()
summary=()
for target in "${targets[@]}"; do
  binary="$build_dir/$target"
  if [[ ! -x "$binary" ]]; then
    echo "no fuzz target $target" >&2
    failed+=("$target")
    continue
  fi
  # A scratch copy of the seeds: what the run finds stays out of the committed corpus.
  corpus="$work/$target/corpus"
  artifacts="$work/$target/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d "fuzz/corpus/$target" ]]; then
    cp -R "fuzz/corpus/$target/." "$corpus/"
  fi
  log="$work/$target/log"
  echo "== $target: ${seconds} s =="
  status=0
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$target: ${runs:-?} executions in ${seconds} s, exit status $status")
  if (( status != 0 )) || compgen -G "$artifacts/*" >/dev/null; then
    echo "$target FAILED (exit status $status); the end of its log:" >&2
    tail -n 60 "$log" >&2
    for artifact in "$artifacts"/*; do
      [[ -e "$artifact" ]] || continue
      keep="$build_dir/fuzz-artifacts/$target"
      mkdir -p "$keep"
      cp "$artifact" "$keep/"
      echo "crashing input kept as $keep/$(basename "$artifact")" >&2
    done
    failed+=("$target")
  fi
done

printf '%s\n' "${summary[@]}"
if (( ${#failed[@]} > 0 )); then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed"
