#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the application.
# Without an X display it starts a virtual one so that it also runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."

# --demo: the program with an on-screen remote, a simulated receiver and a
# demo account on the local cloud simulator (scripts/demo.sh).
if [[ "${1:-}" == --demo ]]; then
    shift
    exec ./scripts/demo.sh "$@"
fi

./scripts/deps.sh build run

# The compiler cache keys on paths relative to the checkout, so a clone in
# another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

build_dir=${PELMAR_RUN_BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELMAR_BUILD_TESTS=OFF -DPELMAR_BUILD_BENCH=OFF
cmake --build "$build_dir" -j"$(nproc)"

# Overlays need the global cursor position and stay-on-top windows, which Qt 5
# only has through X11: on a Wayland session the program runs through XWayland.
if [[ -n "${WAYLAND_DISPLAY:-}" || "${XDG_SESSION_TYPE:-}" == wayland ]]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
fi

cd "$build_dir"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting PelmarDesk on a virtual X display (Xvfb with openbox)."
    exec dbus-run-session -- ../scripts/with-display.sh ./pelmardesk "$@"
fi
exec ./pelmardesk "$@"
