#!/usr/bin/env bash
# What the spotlight costs while the presenter moves the mouse, for the working
# tree against an earlier commit, in one run.
#
#   scripts/measure-spotlight.sh [--baseline <git ref>] [--sizes 1920x1080,3840x2160]
#                                [--runs 3] [--seconds 20] [--rate 25]
#
# For every screen size and run: a fresh virtual display (Xvfb with openbox and
# xcompmgr), the cursor moved along a circle `rate` times a second for
# `seconds` seconds with xdotool, first without the program (the X server's
# own cost of the motion), then with each build of the program, the spotlight
# on. Both builds are release builds: the working tree in build-release/, the
# baseline in a worktree of its own under build-measure/ (kept, so later runs
# only rebuild what changed).
#
# The spotlight is switched on by the simulated receiver's M key (a FIFO of
# receiver commands), or by `pelmardesk --function spotlight on` where the
# build has that command. Reported, as medians over the runs:
#   CPU ms/move     the program's CPU (utime + stime of /proc/<pid>/stat)
#                   during the motion, divided by the number of moves
#   X ms/move       the X server's CPU during the motion above its CPU for the
#                   same motion without the program, per move
#   comp ms/move    the same for the compositing manager (xcompmgr)
#   still ms/s      the program's CPU per second while the cursor stands still
#                   with the spotlight on
#   peak RSS MiB    the program's VmHWM at the end of the run
#   cmd->map ms     from writing the command to the X server reporting a
#                   full-screen window mapped (a MapNotify on the root window)
#   cmd->frame ms   from writing the command to the dimmed screen being visible:
#                   a pixel far from the cursor, read back from the composited
#                   root window every half millisecond, changes
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
baseline=51fe3ea14bfa330f3e3efb33ed0c7de10cfea9bf
sizes=1920x1080,3840x2160
runs=3
seconds=20
rate=25

usage() {
    sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit "${1:-0}"
}

while (($#)); do
    case "$1" in
        --baseline) baseline=$2; shift 2 ;;
        --sizes) sizes=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --rate) rate=$2; shift 2 ;;
        -h|--help) usage 0 ;;
        *) echo "measure-spotlight: unknown option '$1'" >&2; usage 2 >&2 ;;
    esac
done

for tool in Xvfb openbox xcompmgr xdotool cc cmake ninja git; do
    command -v "$tool" >/dev/null || { echo "measure-spotlight: '$tool' is missing (scripts/deps.sh build test)" >&2; exit 1; }
done

work="$root/build-measure"
mkdir -p "$work"
log="$work/measure.log"
: >"$log"
say() { echo "$*" >&2; echo "$*" >>"$log"; }

# --- Builds ------------------------------------------------------------------

build_release() { # <source dir> <build dir>
    if [[ ! -f "$2/build.ninja" ]]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DPELMAR_BUILD_TESTS=OFF -DPELMAR_BUILD_BENCH=OFF >>"$log" 2>&1
    fi
    cmake --build "$2" --target pelmardesk >>"$log" 2>&1 || {
        echo "measure-spotlight: the build in $2 failed, see $log" >&2
        exit 1
    }
}

sha=$(git -C "$root" rev-parse --verify "$baseline^{commit}")
base_tree="$work/base-${sha:0:12}"
if [[ ! -d "$base_tree" ]]; then
    git -C "$root" worktree add --detach "$base_tree" "$sha" >>"$log" 2>&1
fi
say "Building the baseline ${sha:0:12} and the working tree (release) ..."
# The build folders sit beside the sources as build-release/, as the working
# tree's does, so that the compiler cache serves both.
build_release "$base_tree" "$base_tree/build-release"
build_release "$root" "$root/build-release"
declare -A program=([baseline]="$base_tree/build-release/pelmardesk" [current]="$root/build-release/pelmardesk")
builds=(baseline current)

# A build that has the command line control switches the spotlight on with it.
# One without it would start the program instead of printing help: it runs
# offscreen, in a home of its own, and is stopped after a few seconds.
declare -A has_command
for build in "${builds[@]}"; do
    scratch=$(mktemp -d "$work/help.XXXXXX")
    chmod 700 "$scratch"
    if timeout 8 env QT_QPA_PLATFORM=offscreen HOME="$scratch" XDG_RUNTIME_DIR="$scratch" \
        PELMARDESK_APPDIR="$scratch" "${program[$build]}" --help 2>&1 | grep -q -- "--function"; then
        has_command[$build]=1
    else
        has_command[$build]=0
    fi
    rm -rf "$scratch"
    say "$build: switched on by $( ((has_command[$build])) && echo "pelmardesk --function spotlight on" || echo "the receiver's M key")"
done

# --- The first-frame probe ---------------------------------------------------

probe="$work/firstframe"
cat >"$work/firstframe.c" <<'C'
// firstframe X Y fifo <path> <line> | firstframe X Y run <command> [args]
// Sends the command, then prints the milliseconds until a window of the
// screen's size is mapped and until the root window's pixel (X, Y) changes.
#include <xcb/xcb.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static uint32_t pixel(xcb_connection_t* c, xcb_window_t root, int x, int y)
{
    uint32_t value = 0;
    xcb_get_image_reply_t* r
        = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), NULL);
    if (r) {
        int n = xcb_get_image_data_length(r);
        memcpy(&value, xcb_get_image_data(r), n < 4 ? n : 4);
        free(r);
    }
    return value;
}

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const uint32_t before = pixel(c, s->root, x, y);

    const double start = now_ms();
    if (strcmp(argv[3], "fifo") == 0 && argc >= 6) {
        int fd = open(argv[4], O_WRONLY);
        if (fd < 0)
            return 2;
        dprintf(fd, "%s\n", argv[5]);
        close(fd);
    } else if (strcmp(argv[3], "run") == 0) {
        if (fork() == 0) {
            execvp(argv[4], argv + 4);
            _exit(127);
        }
    } else {
        return 2;
    }

    double mapped = -1, frame = -1;
    while (now_ms() - start < 5000 && frame < 0) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0) {
                const double at = now_ms();
                xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)e;
                xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), NULL);
                if (g && g->width >= s->width_in_pixels && g->height >= s->height_in_pixels)
                    mapped = at - start;
                free(g);
            }
            free(e);
        }
        if (pixel(c, s->root, x, y) != before)
            frame = now_ms() - start;
        else
            usleep(500);
    }
    printf("%.1f %.1f\n", mapped, frame);
    xcb_disconnect(c);
    return 0;
}
C
cc -O2 -o "$probe" "$work/firstframe.c" -lxcb

# --- One display -------------------------------------------------------------

stamp() { # <pid>: utime + stime in clock ticks
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
ticks=$(getconf CLK_TCK)
ms() { # <ticks> -> milliseconds
    awk -v t="$1" -v hz="$ticks" 'BEGIN { printf "%.3f", t * 1000 / hz }'
}

display_pids=()
start_display() { # <WxH>
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp +extension Composite 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    xcompmgr >/dev/null 2>&1 &
    comp_pid=$!
    display_pids=("$comp_pid" "$wm_pid" "$xvfb_pid")
    for _ in $(seq 50); do
        if xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then break; fi
        sleep 0.1
    done
    sleep 1
}
stop_display() {
    local pid
    for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${display_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    display_pids=()
}
cleanup() {
    stop_display
}
trap cleanup EXIT

# The cursor's path: a circle around the screen's centre, one revolution in
# two seconds.
motion_args() { # <W> <H>
    awk -v w="$1" -v h="$2" -v n="$((seconds * rate))" -v rate="$rate" 'BEGIN {
        r = (w < h ? w : h) / 4
        for (i = 0; i < n; i++) {
            a = 2 * 3.14159265 * i / (2 * rate)
            printf "mousemove %d %d sleep %.3f ", w / 2 + r * cos(a), h / 2 + r * sin(a), 1 / rate
        }
    }'
}

# Runs the motion; prints the CPU ticks of the given processes during it.
move_cursor() { # <W> <H> <pid>...
    local w=$1 h=$2
    shift 2
    local pid before=() after=()
    for pid in "$@"; do before+=("$(stamp "$pid")"); done
    # shellcheck disable=SC2046
    xdotool $(motion_args "$w" "$h")
    local i=0
    for pid in "$@"; do
        after+=("$(stamp "$pid")")
        echo -n "$((after[i] - before[i])) "
        i=$((i + 1))
    done
    echo
}

run_program() { # <build> <W> <H>: prints cpu x comp still rss map frame
    local build=$1 w=$2 h=$3
    local dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    mkdir -p "$dir/app/config/setting" "$dir/home" "$dir/run"
    chmod 700 "$dir/run"
    # Nothing reaches the network; the M key stands for the spotlight.
    cat >"$dir/app/config/volto.ini" <<INI
[Setting]
LogLevel=info
[Cloud]
ServiceBaseUrl=http://127.0.0.1:9/api/
UpdateUrl=http://127.0.0.1:9/getUpdateInfo
[Oss]
Endpoint=http://127.0.0.1:9
[Asr]
Url=ws://127.0.0.1:9/v1/aiui
[Translate]
Url=http://127.0.0.1:9/v1/its
INI
    echo '{"mKey_function":0,"serialNumber":"Pelmar-Laser Pointer-51720-43976"}' \
        >"$dir/app/config/setting/Pelmar-Laser Pointer-51720-43976.json"
    mkfifo "$dir/fifo"
    xdotool mousemove $((w / 2 + h / 4)) $((h / 2))
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" PELMARDESK_APPDIR="$dir/app" PELMARDESK_HID_SCRIPT="$dir/fifo" \
        "${program[$build]}" >"$dir/out.log" 2>&1 &
    app_pid=$!
    trap 'kill "$app_pid" 2>/dev/null' EXIT
    exec 4>"$dir/fifo"
    echo 'plug /sim/r1 vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar name="Laser Pointer" serial=S1' >&4
    for _ in $(seq 200); do
        grep -q "消息处理中" "$dir/out.log" && break
        sleep 0.1
    done
    sleep 2

    local trigger=(fifo "$dir/fifo" "key /sim/r1 0x72")
    if ((has_command[$build])); then
        trigger=(run env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" PELMARDESK_APPDIR="$dir/app"
            "${program[$build]}" --function spotlight on)
    fi
    local latency
    latency=$("$probe" 16 16 "${trigger[@]}")
    sleep 1

    local still_before still_after
    still_before=$(stamp "$app_pid")
    sleep 5
    still_after=$(stamp "$app_pid")

    local moved
    read -r -a moved <<<"$(move_cursor "$w" "$h" "$app_pid" "$xvfb_pid" "$comp_pid")"
    local rss
    rss=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status")

    echo "key /sim/r1 0x73" >&4
    exec 4>&-
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    trap - EXIT
    app_pid=
    rm -rf "$dir"
    echo "${moved[0]} ${moved[1]} ${moved[2]} $((still_after - still_before)) $rss $latency"
}

# --- The runs ----------------------------------------------------------------

moves=$((seconds * rate))
results="$work/results.txt"
: >"$results"
say "Load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
IFS=, read -r -a size_list <<<"$sizes"
for size in "${size_list[@]}"; do
    w=${size%x*}
    h=${size#*x}
    for run in $(seq "$runs"); do
        start_display "$size"
        read -r -a idle <<<"$(move_cursor "$w" "$h" "$xvfb_pid" "$comp_pid")"
        for build in "${builds[@]}"; do
            read -r cpu x comp still rss map frame <<<"$(run_program "$build" "$w" "$h")"
            line="$size $build $(ms "$cpu") $(ms "$((x - idle[0]))") $(ms "$((comp - idle[1]))") $(ms "$still") $rss $map $frame"
            say "run $run: $line (X idle ${idle[0]} ticks)"
            echo "$line" >>"$results"
        done
        stop_display
    done
done
say "Load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- The table ---------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '\n%-10s %-9s %12s %12s %13s %11s %13s %10s %12s\n' size build "CPU ms/move" "X ms/move" "comp ms/move" "still ms/s" "peak RSS MiB" "cmd->map" "cmd->frame"
for size in "${size_list[@]}"; do
    for build in "${builds[@]}"; do
        row=()
        for column in 3 4 5 6 7 8 9; do
            value=$(awk -v s="$size" -v b="$build" -v c="$column" '$1 == s && $2 == b { print $c }' "$results" | median)
            row+=("$value")
        done
        printf '%-10s %-9s %12.3f %12.3f %13.3f %11.2f %13.1f %10.1f %12.1f\n' "$size" "$build" \
            "$(awk -v v="${row[0]}" -v n="$moves" 'BEGIN { print v / n }')" \
            "$(awk -v v="${row[1]}" -v n="$moves" 'BEGIN { print v / n }')" \
            "$(awk -v v="${row[2]}" -v n="$moves" 'BEGIN { print v / n }')" \
            "$(awk -v v="${row[3]}" 'BEGIN { print v / 5 }')" \
            "${row[4]}" "${row[5]}" "${row[6]}"
    done
done
echo
echo "Medians of $runs runs, $moves moves in ${seconds}s each; the baseline is ${sha:0:12}. Details: $log"
