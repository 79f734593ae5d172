#!/usr/bin/env bash
# Builds everything and runs every test: a plain build under a virtual X display,
# then the platform and common libraries again under AddressSanitizer+UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
bash scripts/prepare-test-env.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --timeout 900)

sanitized_folders="platform/base;platform/math;platform/stream;platform/toolkit;platform/projection;platform/model;platform/fileparser;platform/gltf;platform/engine;common;tools"
cmake -S . -B build-asan -G Ninja -DVELMOR_SANITIZER=address "-DVELMOR_FOLDERS=$sanitized_folders"
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --timeout 900)
