#!/usr/bin/env bash
# Sets up and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./setup.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
