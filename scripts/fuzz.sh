#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
./scripts/deps.sh build fuzz

# The compiler cache keys on paths relative to the checkout, so a clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

build_dir=${PELMAR_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMAR_BUILD_FUZZ=ON -DPELMAR_BUILD_TESTS=OFF -DPELMAR_BUILD_BENCH=OFF >/dev/null
# Only the fuzz targets and what they link, not the program.
shopt -s nullglob
names=()
for src in tests/fuzz/fuzz_*.cpp; do
    names+=("$(basename "$src" .cpp)")
done
if ((${#names[@]} == 0)); then
    echo "No fuzz targets."
    exit 0
fi
cmake --build "$build_dir" -j"$(nproc)" --target "${names[@]}"
targets=()
for name in "${names[@]}"; do
    targets+=("$build_dir/tests/fuzz/$name")
done

status=0
for target in "${targets[@]}"; do
    [[ -x "$target" && -f "$target" ]] || continue
    name=$(basename "$target")
    corpus="$build_dir/corpus-$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [[ -d "$seeds" ]] && args+=("$seeds")
    echo "== $name: ${seconds}s"
    if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build_dir/$name-" \
        "${args[@]}" >"$build_dir/$name.log" 2>&1; then
        echo "$name found a fault:" >&2
        tail -n 60 "$build_dir/$name.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build_dir/$name.log" || true
    fi
done
exit $status
