#!/bin/bash
# The main job: build Zorbel34i.dll and wilrun.exe, then run the demo script
# (examples/demo.wil, every function once) through the real DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target Zorbel34i wilrun
export WINEDEBUG=-all
# Wine's desktop services start with their output detached, so that they hold no pipe of
# whoever runs this job.
wineserver -p60 2>/dev/null || true   # already running: fine
wine build/win32/wilrun.exe -e "ZorbelVersion(0)" >/dev/null 2>&1 </dev/null || true
echo "built: build/win32/Zorbel34i.dll, build/win32/wilrun.exe"
echo "wine build/win32/wilrun.exe examples/demo.wil"
wine build/win32/wilrun.exe examples/demo.wil
