#!/usr/bin/env bash
# Sets up and runs the whole test suite headless.
#   ./test.sh              the whole suite, built in build/
#   ./test.sh --sanitize   the station server's tests and the whole program's start and end,
#                          built with the address and undefined-behaviour sanitizers in
#                          build-asan/; any report fails
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

if [ "${1:-}" = "--sanitize" ]; then
    ./setup.sh --packages
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # Configured every time (quick when nothing changed), so that a folder configured before
    # gets the tests added since.
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DKOV_SANITIZED=ON >/dev/null
    # Only the programs of the tests run here and what they link: the server's tests, and the
    # end-signal test that runs the whole program.
    cmake --build build-asan -j "$(nproc)" --target tests/server/all tst_endsignal
    # A report ends the test program with a failure; leaks are looked for at its end. The
    # program a test starts in a process of its own inherits the same options.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    cd build-asan
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -L sanitize
    exit
fi

./setup.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
