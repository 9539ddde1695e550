#!/usr/bin/env bash
# Set-up shared by run.sh and test.sh: installs the Debian packages the build needs when
# they are missing, then configures and builds into build/. Quick when nothing changed.
#   ./setup.sh              builds everything (the program, its tools, tests and benchmarks)
#   ./setup.sh TARGET...    builds only the targets named
#   ./setup.sh --packages   only installs what is missing
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev
          libsqlcipher-dev libsodium-dev libxss-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
[ "${1:-}" != "--packages" ] || exit 0

if [ ! -f build/build.ninja ]; then
    # A compiler cache, where the machine has one, makes a build of an unchanged tree quick.
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
if [ $# -gt 0 ]; then
    cmake --build build -j "$(nproc)" --target "$@"
else
    cmake --build build -j "$(nproc)"
fi
