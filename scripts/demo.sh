#!/usr/bin/env bash
# Tries PelmarDesk without a remote and without an account:
#   scripts/demo.sh [--keep] [program arguments...]   (./scripts/run.sh --demo does the same)
#
# Builds the program and the on-screen remote (release build), then starts,
# all in a temporary folder (mktemp -d, "pelmardesk-demo.XXXXXX" in $TMPDIR or
# /tmp; removed at the end unless --keep):
# - the local cloud simulator on a free port, with a demo account;
# - the program with its own application folder signed in to that account
#   and pointed at the simulator, reading its receiver from a FIFO;
# - the on-screen remote, which plugs a simulated receiver in and sends the
#   remote's keys through that FIFO.
# Without a sound server a private PulseAudio with a silent virtual
# microphone is started, and the remote says a sample sentence into it when
# subtitles or a recording start. Without a display everything runs on a
# virtual one (Xvfb). Quitting the program or closing the remote ends the
# demo and everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

keep=0
args=()
for arg in "$@"; do
    case "$arg" in
        --keep) keep=1 ;;
        *) args+=("$arg") ;;
    esac
done

if [[ -z "${PELMAR_DEMO_ON_VIRTUAL_DISPLAY:-}" ]]; then
    ./scripts/deps.sh build run demo

    # The compiler cache keys on paths relative to the checkout.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    build_dir=${PELMAR_RUN_BUILD_DIR:-build-release}
    if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
        cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DPELMAR_BUILD_TESTS=OFF -DPELMAR_BUILD_BENCH=OFF
    fi
    cmake --build "$build_dir" -j"$(nproc)" --target pelmardesk pelmardesk-demo-remote
    export PELMAR_DEMO_BUILD_DIR=$PWD/$build_dir

    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
        echo "demo: no display found: running the demo on a virtual X display (Xvfb with openbox)."
        export PELMAR_DEMO_ON_VIRTUAL_DISPLAY=1
        exec dbus-run-session -- ./scripts/with-display.sh "$source_dir/scripts/demo.sh" "$@"
    fi
fi
build_dir=${PELMAR_DEMO_BUILD_DIR:?}

# Overlays need the global cursor position, which Qt 5 only has through X11.
if [[ -n "${WAYLAND_DISPLAY:-}" || "${XDG_SESSION_TYPE:-}" == wayland ]]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
fi
# Everything the demo talks to is on this machine.
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmardesk-demo.XXXXXX")
pids=()
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    # Newest first, each to its end: the remote and the program (which saves
    # its settings) before the services they use.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    if ((keep)); then
        echo "demo: kept $work (app: application folder, program.log, simulator.log)"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "demo: working in $work"
app=$work/app
mkdir -p "$app/config/setting" "$work/run"
chmod 700 "$work/run"

# The cloud simulator on a free port; its first line on stdout names the
# port. Its standard input is a FIFO that only this script holds open for
# writing: it ends with this script, however this script ends.
sim_in=$work/simulator.in
sim_out=$work/simulator.port
mkfifo "$sim_in" "$sim_out"
exec 4<>"$sim_in"
/usr/bin/python3 tools/cloudsim/cloudsim.py --port 0 --allow-path-style --quiet --exit-on-stdin-eof \
    <"$sim_in" >"$sim_out" 2>"$work/simulator.log" 4>&- &
pids+=($!)
port=
if read -r -t 20 line <"$sim_out" && [[ "$line" =~ listening\ on\ 127\.0\.0\.1:([0-9]+) ]]; then
    port=${BASH_REMATCH[1]}
fi
if [[ -z "$port" ]]; then
    echo "demo: the cloud simulator did not start, see $work/simulator.log" >&2
    keep=1
    exit 1
fi
base=http://127.0.0.1:$port
echo "demo: cloud simulator at $base"

# The demo account, created on the simulator and signed in to as an earlier
# sign-in leaves it.
phone=13800138000
password=demo-1234
user_id=$(/usr/bin/python3 - "$base/__sim/users" "$phone" "$password" <<'PY'
import json, sys, urllib.request
url, phone, password = sys.argv[1:4]
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
request = urllib.request.Request(url, data=json.dumps({"phone": phone, "password": password}).encode(),
                                 headers={"Content-Type": "application/json"})
print(json.load(opener.open(request, timeout=10))["id"])
PY
)
printf '{"id": %s, "phone": "%s", "name": "%s"}\n' "$user_id" "$phone" "$phone" >"$app/config/user"
cat >"$app/config/volto.ini" <<INI
[Cloud]
ServiceBaseUrl=$base/api/
UpdateUrl=$base/getUpdateInfo
RecordShareUrl=$base/record-share/index.html?code=%1
[Oss]
Endpoint=$base
PathStyle=true
[Asr]
Url=ws://127.0.0.1:$port/v1/aiui
[Translate]
Url=$base/v1/its
INI
# The remote's M key starts with the spotlight; a double click goes on to the
# magnifier, the cursor and back.
cat >"$app/config/setting/Pelmar-Laser Pointer-51720-43976.json" <<'JSON'
{"serialNumber": "Pelmar-Laser Pointer-51720-43976", "deviceName": "Laser Pointer",
 "mKey_functions": "0,1,2", "mKey_functionIndex": 0, "mKey_function": -1}
JSON
echo "demo: signed in as $phone (password $password) on the simulator"

# A sound server that is there is used with its microphone; without one a
# private server with a silent virtual microphone stands in, and the remote
# says a sample sentence into it.
sample_command=()
if command -v pactl >/dev/null && pactl info >/dev/null 2>&1; then
    echo "demo: using the sound server's microphone for subtitles and recordings"
    # The program gets a runtime folder of its own (below), so the server is
    # named explicitly.
    if [[ -z "${PULSE_SERVER:-}" && -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]]; then
        export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    fi
else
    pulse=$work/pulse
    mkdir -p "$pulse/home" "$pulse/run"
    chmod 700 "$pulse/run"
    export PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/home PULSE_SERVER=unix:$pulse/run/native
    echo "autospawn = no" >"$pulse/client.conf"
    export PULSE_CLIENTCONFIG=$pulse/client.conf
    cat >"$pulse/server.pa" <<'PA'
load-module module-null-sink sink_name=demomic rate=16000 channels=1
set-default-sink demomic
set-default-source demomic.monitor
load-module module-native-protocol-unix auth-anonymous=1
PA
    HOME=$pulse/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=false \
        --disallow-exit --log-level=error -F "$pulse/server.pa" 3>&- 4>&- &
    pids+=($!)
    for _ in $(seq 100); do
        if pactl info 2>/dev/null | grep -q 'Default Source: demomic.monitor'; then break; fi
        sleep 0.1
    done
    if espeak-ng -v zh -s 140 -w "$work/sample.wav" "大家好，今天我们介绍新的产品。它可以帮助演讲者更好地展示。" \
        2>/dev/null; then
        sample_command=(--sample-command "paplay '$work/sample.wav'")
        echo "demo: no sound server found: a virtual microphone hears a sample sentence when subtitles or a recording start"
    else
        echo "demo: no sound server and no espeak-ng: subtitles hear silence"
    fi
fi

# The receiver's reports go through a FIFO. This script holds it open, so
# that the program never reads its end while the demo runs.
fifo=$work/receiver
mkfifo "$fifo"
exec 3<>"$fifo"

cd "$build_dir"
# A runtime folder of its own: a PelmarDesk that is already running does not
# keep the demo's copy from starting. The session bus is named explicitly for
# the same reason.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
fi
XDG_RUNTIME_DIR=$work/run PELMARDESK_APPDIR=$app PELMARDESK_HID_SCRIPT=$fifo \
    ./pelmardesk "${args[@]}" >"$work/program.log" 2>&1 3>&- 4>&- &
program=$!
pids+=($program)
echo "demo: PelmarDesk started (log: $work/program.log)"

./tools/demoremote/pelmardesk-demo-remote --plug "${sample_command[@]}" "$fifo" 3>&- 4>&- &
remote=$!
pids+=($remote)
echo "demo: the on-screen remote is at the top left. Quit PelmarDesk (tray menu) or close the remote to end."

# Whichever ends first ends the demo; the program is asked to quit like from
# its tray, so that it saves its settings.
wait -n "$program" "$remote" || true
if kill -0 "$program" 2>/dev/null; then
    kill -TERM "$program" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
fi
echo "demo: finished"
