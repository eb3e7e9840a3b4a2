#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, builds the program folder, then either starts
# the program (run) or runs the whole test suite (test).
set -euo pipefail

mode="${1:-}"
if [[ "$mode" != run && "$mode" != test ]]; then
    echo "usage: $0 run|test" >&2
    exit 2
fi
shift || true

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

lists=(scripts/packages-test.txt)
[[ "$mode" == run ]] && lists+=(scripts/packages-run.txt)

missing=()
while read -r package; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done < <(cat "${lists[@]}")

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [[ "$(id -u)" -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake --preset dev
cmake --build --preset dev --parallel "$(nproc)"

if [[ "$mode" == test ]]; then
    ctest --preset dev --parallel "$(nproc)"
    # The same suite under AddressSanitizer and UndefinedBehaviorSanitizer: a fault that only shows
    # as a crash, or not at all, in the normal build is caught here.
    cmake --preset asan
    cmake --build --preset asan --parallel "$(nproc)"
    exec ctest --preset asan --parallel "$(nproc)"
fi

program="$root/build/dev/program/tarvolin"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting Tarvolin under Xvfb (a virtual screen of 1600x900)."
    exec xvfb-run -a -s "-screen 0 1600x900x24" "$program" "$@"
fi
exec "$program" "$@"
