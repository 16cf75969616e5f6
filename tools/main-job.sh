#!/bin/bash
# The main job: build Zorbel34i.dll and wilrun.exe, and the native wilrun and Zorbel34i.so
# (the README's lines for trying the functions need both), then run the demo script
# (examples/demo.wil, every function once) through the real DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target Zorbel34i wilrun
cmake --preset native >/dev/null
cmake --build --preset native --target Zorbel34i wilrun
export WINEDEBUG=-all
echo "built: build/win32/Zorbel34i.dll, build/win32/wilrun.exe, build/native/wilrun, build/native/Zorbel34i.so"
echo "wine build/win32/wilrun.exe examples/demo.wil"
# The wine session starts detached from this job's output (cmake/wine-run.sh).
sh cmake/wine-run.sh build/win32/wilrun.exe examples/demo.wil
