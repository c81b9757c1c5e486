#!/usr/bin/env bash
# Builds the Debian package of PelmarDesk and prints its path:
#   scripts/package.sh
# Installs what is missing, makes a release build with Debian's hardening
# flags, packs it with CPack (dpkg-shlibdeps computes the dependencies) and
# checks the result with desktop-file-validate, appstreamcli and lintian.
# The build folder is build-package (PELMAR_PACKAGE_BUILD_DIR to change it);
# the package is written into it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh build package

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

build_dir=${PELMAR_PACKAGE_BUILD_DIR:-build-package}

# Debian's flags: fortified functions, stack protector, read-only relocations
# bound at start. Without -g: the package ships stripped binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1" | sed -e 's/\(^\| \)-g\( \|$\)/\1/'; }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELMAR_BUILD_TESTS=OFF -DPELMAR_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build "$build_dir" -j"$(nproc)"

rm -f "$build_dir"/pelmardesk_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/pelmardesk_*.deb)
deb=${debs[0]}

check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/*.metainfo.xml
# Errors and warnings stop here; lintian's informational notes are shown.
lintian --fail-on error,warning --display-info "$deb"

echo "Package: $(realpath "$deb")"
