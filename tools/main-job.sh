#!/bin/bash
# The main job: build Zorbel34i.dll and show what the interpreter sees of it, read through
# the real DLL under wine (name, version number, interface answer, function table).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target Zorbel34i zorbelinfo
export WINEDEBUG=-all
echo "built: build/win32/Zorbel34i.dll"
wine build/win32/zorbelinfo.exe
