#!/usr/bin/env bash
# Test-only set-up: a comma-decimal locale for the number-format tests.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# The Khronos glTF validator that the glTF and b3dm tests run (tools/validator).
if [ ! -d tools/validator/node_modules ]; then
  CI=true npm ci --prefix tools/validator --no-audit --no-fund </dev/null
fi
