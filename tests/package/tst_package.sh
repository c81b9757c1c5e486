#!/usr/bin/env bash
# Packs the build tree into a Debian package, checks the package with Debian's
# validators, unpacks it into a temporary root and starts the unpacked program
# from an unrelated working directory on the display in $DISPLAY. The program
# must load its library, Qt's English catalogue, its table layouts and its
# resources from the unpacked tree, show its window and end on SIGTERM.
#   tst_package.sh <cpack> <build dir>
set -euo pipefail

cpack=$1
build=$(cd "$2" && pwd -P)
app_id=com.pelmardesk.PelmarDesk

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-package.XXXXXX")
work=$(cd "$work" && pwd -P)
pid=
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2> /dev/null; then
        kill -KILL "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

for tool in dpkg-deb readelf desktop-file-validate appstreamcli lintian xdotool; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/deps.sh test installs it)"
done
[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY: run under scripts/with-display.sh"

step "packing $build"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/pelmardesk_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
echo "$deb"

step "control fields"
[[ $(dpkg-deb -f "$deb" Package) == pelmardesk ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the binaries, and the two that no computation can see.
for needed in libc6 libqt5widgets5 libqt5multimedia5 libhidapi-hidraw0 libudev1 fonts-noto-cjk \
    libqt5multimedia5-plugins; do
    [[ ",$depends," =~ [,\ ]$needed[\ ,] ]] || fail "Depends lacks $needed: $depends"
done

step "unpacking"
root=$work/root
dpkg-deb -x "$deb" "$root"
for file in \
    usr/bin/pelmardesk \
    usr/lib/pelmardesk/libpelmarcore.so \
    usr/lib/udev/rules.d/70-pelmardesk.rules \
    usr/share/applications/$app_id.desktop \
    usr/share/metainfo/$app_id.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/$app_id.png \
    usr/share/icons/hicolor/48x48/apps/$app_id.png \
    usr/share/icons/hicolor/256x256/apps/$app_id.png \
    usr/share/pelmardesk/translations/qt_en.qm \
    usr/share/pelmardesk/config/uiConfig/table/AudioRecordVO.xml \
    usr/share/man/man1/pelmardesk.1.gz \
    usr/share/doc/pelmardesk/copyright \
    usr/share/doc/pelmardesk/changelog.Debian.gz; do
    [[ -f "$root/$file" ]] || fail "the package lacks /$file"
done
runpath=$(readelf -d "$root/usr/bin/pelmardesk" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ "$runpath" == '$ORIGIN/../lib/pelmardesk' ]] || fail "RUNPATH of the program is '$runpath'"
if readelf -d "$root/usr/lib/pelmardesk/libpelmarcore.so" | grep -q 'R.*PATH'; then
    fail "the library keeps a search path of the build"
fi

step "validators"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
# Errors and warnings fail; the informational tags are shown.
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$lintian_out"; fail "lintian"; }
grep -v 'running with root privileges' <<< "$lintian_out" || true

step "starting the unpacked program"
app=$work/app
mkdir -p "$app/config" "$work/home" "$work/elsewhere" "$work/run"
chmod 700 "$work/run"
# English, and every service at a closed local port: nothing leaves the machine.
cat > "$app/config/volto.ini" << 'INI'
[Setting]
Language=en
LogLevel=trace
[Cloud]
ServiceBaseUrl=http://127.0.0.1:9/api/
UpdateUrl=http://127.0.0.1:9/getUpdateInfo
RecordShareUrl=http://127.0.0.1:9/record-share/index.html?code=%1
UserAgreementUrl=http://127.0.0.1:9/user-policy.html
PrivacyPolicyUrl=http://127.0.0.1:9/privacy-agreement.html
[Oss]
Endpoint=http://127.0.0.1:9
[Asr]
Url=ws://127.0.0.1:9/v1/aiui
[Translate]
Url=http://127.0.0.1:9/v1/its
INI
# A remote plugged in: its tab holds the record list, which reads the table
# layout.
cat > "$work/receiver.script" << 'SCRIPT'
plug /sim/r1 vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar name="Laser Pointer" serial=S1
SCRIPT

log=$app/log/log.txt
cd "$work/elsewhere"
env -u LD_LIBRARY_PATH \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_DIRS="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" \
    PELMARDESK_APPDIR="$app" PELMARDESK_HID_SCRIPT="$work/receiver.script" \
    QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none ASAN_OPTIONS=detect_leaks=0 \
    "$root/usr/bin/pelmardesk" > "$work/program.out" 2>&1 &
pid=$!

# Waits (up to 120 s) until the command succeeds; fails when the program ended.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 1 240); do
        if "$@"; then
            return 0
        fi
        kill -0 "$pid" 2> /dev/null || { cat "$work/program.out" "$log" 2> /dev/null; fail "the program ended before: $what"; }
        sleep 0.5
    done
    cat "$work/program.out" "$log" 2> /dev/null
    fail "timed out waiting for: $what"
}
window_shown() { [[ -n $(xdotool search --onlyvisible --pid "$pid" --name '^PelmarDesk$' 2> /dev/null) ]]; }
remote_added() { grep -q '开始初始化设备界面' "$log" 2> /dev/null; }
wait_for "the main window" window_shown
wait_for "the remote's tab" remote_added

step "where it loaded from"
maps=$(cat "/proc/$pid/maps")
grep -q "$root/usr/lib/pelmardesk/libpelmarcore.so" <<< "$maps" || fail "the library of the package is not loaded"
! grep -q "$build" <<< "$maps" || fail "a file of the build tree is loaded: $(grep "$build" <<< "$maps" | head -1)"

if [[ -n "${PELMAR_SCREENSHOT_DIR:-}" ]] && command -v import > /dev/null; then
    mkdir -p "$PELMAR_SCREENSHOT_DIR"
    import -window root "$PELMAR_SCREENSHOT_DIR/installed-program.png" || true
fi

step "ending it"
kill -TERM "$pid"
status=0
for _ in $(seq 1 60); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.5
done
kill -0 "$pid" 2> /dev/null && fail "the program did not end on SIGTERM"
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || { cat "$work/program.out"; fail "the program ended with status $status"; }

step "its log"
# English: its own catalogue (in its library) is installed, and Qt's is the
# one of the unpacked tree.
grep -q '界面语言: en 已安装翻译: [1-9]' "$log" || { grep '界面语言' "$log"; fail "the English catalogue was not installed"; }
grep -qF "翻译文件: $root/usr/share/pelmardesk/translations/qt_en.qm" "$log" \
    || { grep '翻译文件' "$log"; fail "Qt's English catalogue of the package was not found"; }
if grep 'UI配置文件不存在' "$log"; then
    fail "the table layouts were not found"
fi
if grep -i 'sanitizer' "$work/program.out"; then
    fail "the sanitizers reported a fault"
fi
echo "PASS"
