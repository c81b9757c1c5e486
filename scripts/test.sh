#!/usr/bin/env bash
# Installs what the build and the tests need, builds the project with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build test fuzz

# The compiler cache keys on paths relative to the checkout, so a clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Formatting is a gate of its own: it fails fast, before anything is built.
./scripts/check-format.sh

build_dir=${PELMAR_TEST_BUILD_DIR:-build-asan}
jobs=$(nproc)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMAR_SANITIZE=ON \
    -DPELMAR_BUILD_TESTS=ON -DPELMAR_BUILD_BENCH=ON
cmake --build "$build_dir" -j"$jobs"

# Widget-free tests run on the offscreen platform (set per test); tests of real
# windows need the virtual display (with a window manager, a compositor and a
# notification area for the tray icon), which also serves every other test.
status=0
dbus-run-session -- ./scripts/with-display.sh \
    bash -c "cd '$build_dir' && ctest --output-on-failure -LE gui -j$jobs && ctest --output-on-failure -L gui" \
    || status=$?

# Short fuzzing runs of every fuzz target.
if [[ $status -eq 0 && "${PELMAR_SKIP_FUZZ:-0}" != 1 ]]; then
    ./scripts/fuzz.sh "${PELMAR_FUZZ_SECONDS:-20}" || status=$?
fi

if [[ $status -eq 0 ]]; then
    echo "All tests passed."
else
    echo "Some tests failed." >&2
fi
exit $status
