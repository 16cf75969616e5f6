#!/bin/sh
# Runs a Windows program under wine: the emulator of the win32 build (the tests, their
# discovery, wilrun's drivers). The first wine program of a session starts the wine server
# and its desktop services, which keep the output they were given open until they exit;
# started from a test or its discovery they would hold ctest's pipes. So a new session is
# started here first, detached from every pipe, and kept a minute after its last program.
# "wine-run.sh --start" only makes sure of the session (the win32 tests' fixture).
export WINEDEBUG="${WINEDEBUG:--all}"
if wineserver -p60 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
[ "$1" = --start ] && exit 0
exec wine "$@"
