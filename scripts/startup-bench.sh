#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Measures how long the daemon takes from exec to its first submitted overlay
# against a simulated camera, in both modes, next to exec'ing /bin/true in the
# same run: scripts/startup-bench.sh [BUILD] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-30}
cmake --build "$build" --target stampel stampel-mkroot stampel_startup_probe >/dev/null
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
"$build/bin/stampel-mkroot" "$root/camera" >/dev/null
# One run first, so that the buffer file and the log folder exist.
STAMPEL_SIM_ROOT="$root/camera" timeout 1 "$build/bin/stampel" -r -s 0,1 >/dev/null 2>&1 || true
echo "daemon: $(stat -c %s "$build/bin/stampel") bytes; linked: $(ldd "$build/bin/stampel" 2>/dev/null | awk '/=>/ {print $1}' | tr '\n' ' ')"
"$build/bin/stampel_startup_probe" "$build/bin" "$root/camera" "$runs"
