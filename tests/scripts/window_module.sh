#!/usr/bin/env bash
# The window host is a module loaded on demand: the executable itself does not link SDL, a
# headless run works without the module, and a missing module is a clear failure, not a crash.
# The module holds the window host alone: no copy of the program, no C++ run-time of its own;
# the executable defines and exports everything C++ that the module takes from it.
set -euo pipefail
binary=${VELLUMAR_BINARY:?}
module="$(dirname "$binary")/libvellumar_window.so"
if [[ ! -f $module ]]; then
  echo "skipped: this build has no window module"
  exit 77
fi
# ldd's output is read whole: grep -q would stop reading early and, under pipefail, the
# SIGPIPE of ldd would fail the pipeline at random.
binary_libs=$(ldd "$binary")
module_libs=$(ldd "$module")
if [[ $binary_libs == *libSDL2* ]]; then
  echo "FAIL: the executable links SDL itself"; exit 1
fi
[[ $module_libs == *libSDL2* ]] || { echo "FAIL: the module does not link SDL"; exit 1; }

# The system's shared unwinder (libgcc_s) is allowed: the executable unwinds with it too.
needed=$(readelf -d "$module")
if [[ $needed == *libstdc++* ]]; then
  echo "FAIL: the module needs a C++ run-time of its own:"
  grep NEEDED <<<"$needed"
  exit 1
fi
# A few pieces of the program, the shell and the C++ run-time, each defined once: in the
# executable, never in the module.
module_defined=$(nm -C --defined-only "$module")
for piece in 'vellumar::RunVellumar(' 'vellumar::ShowAnalysis(' 'vellumar::ParseKeyScript(' \
  'vellumar::ScreenPngBytes' 'vellumar::ReadCommandLine(' 'operator new(unsigned long)' \
  'std::runtime_error::runtime_error('; do
  if [[ $module_defined == *"$piece"* ]]; then
    echo "FAIL: the module has its own copy of $piece"; exit 1
  fi
done
# Every C++ name the module leaves undefined is in the executable's dynamic symbols, or in the
# shared C++ run-time that an executable without its own links (a name with a version belongs to
# a system library).
mapfile -t wanted < <(nm -D --undefined-only --format=posix "$module" |
  awk '$1 !~ /@/ && $1 ~ /^(_Z|__cxa_|__gxx_|__dynamic_cast$)/ {print $1}')
((${#wanted[@]} > 0)) || { echo "FAIL: the module takes nothing from the executable"; exit 1; }
exported=$(nm -D --defined-only --format=posix "$binary" | awk '{print $1}')
for runtime in $(awk '/lib(stdc\+\+|gcc_s)\.so/ {print $3}' <<<"$binary_libs"); do
  exported+=$'\n'$(nm -D --defined-only --format=posix "$runtime" |
    awk '{sub(/@.*/, "", $1); print $1}')
done
missing=$(comm -23 <(printf '%s\n' "${wanted[@]}" | sort -u) <(sort -u <<<"$exported"))
if [[ -n $missing ]]; then
  echo "FAIL: the executable does not export what the module needs:"
  c++filt <<<"$missing" | head -n 20
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In a bin directory of its own, so that the module directory it looks in next,
# ../lib/vellumar, is this test's own too.
mkdir "$work/bin"
cp "$binary" "$work/bin/vellumar"
cd "$work/bin"
out=$(./vellumar --headless --keys 'Enter F10')
[[ $out == *"Until next time..."* ]] || { echo "FAIL: headless run without the module: $out"; exit 1; }
status=0
err=$(DISPLAY=:99 ./vellumar 2>&1 >/dev/null) || status=$?
if [[ $status -ne 1 || $err != *"window host could not be loaded"* ]]; then
  echo "FAIL: a missing module gave status $status and: $err"; exit 1
fi
echo "ok"
