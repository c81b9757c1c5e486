#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, only those that are missing.
#   scripts/deps.sh build|run|demo|test|fuzz|package ...
set -euo pipefail

build=(cmake ninja-build g++ pkg-config ccache clang-format
       qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qtmultimedia5-dev
       libqt5websockets5-dev libqt5x11extras5-dev libqt5svg5-dev qttranslations5-l10n
       libhidapi-dev libudev-dev libqrencode-dev libbenchmark-dev libxcb-xinput-dev)
run=(fonts-noto-cjk libqt5multimedia5-plugins libqt5svg5 qtwayland5
     xvfb xauth openbox xcompmgr trayer dbus dbus-x11 x11-utils)
# The Debian package: CPack's tools (dpkg-shlibdeps, file, readelf) and the
# validators.
package=(dpkg-dev file binutils desktop-file-utils appstream lintian)
test=(python3 python3-aiohttp desktop-file-utils pulseaudio pulseaudio-utils
      sox libsox-fmt-all espeak-ng xdotool imagemagick openssl zbar-tools
      "${run[@]}" "${package[@]}")
# The demo: the cloud simulator, a virtual microphone with a spoken sample
# sentence, and key strokes for the on-screen remote's page keys.
demo=(python3 python3-aiohttp pulseaudio pulseaudio-utils espeak-ng xdotool)
fuzz=(clang libclang-rt-14-dev)

wanted=()
for purpose in "$@"; do
    case "$purpose" in
        build) wanted+=("${build[@]}") ;;
        run) wanted+=("${run[@]}") ;;
        demo) wanted+=("${demo[@]}") ;;
        test) wanted+=("${test[@]}") ;;
        fuzz) wanted+=("${fuzz[@]}") ;;
        package) wanted+=("${package[@]}") ;;
        *) echo "deps.sh: unknown purpose '$purpose'" >&2; exit 2 ;;
    esac
done

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# De-duplicate.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
