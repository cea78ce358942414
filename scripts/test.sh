#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer,
# UndefinedBehaviorSanitizer, libstdc++ assertions) into build-test/ and runs every test.
# Widget tests run offscreen; tests labelled gl run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAMOLT_SANITIZE=ON -DBRAMOLT_TESTS=ON >/dev/null
cmake --build build-test
cd build-test
jobs=$(nproc)
# One CTest run for everything, under Xvfb so that the gl tests have a display. The server
# must not reset when its last client leaves: a gl test connecting during the reset is
# refused ("could not connect to display") and fails.
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" "$@"
