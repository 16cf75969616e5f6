#!/bin/sh
# The native Zorbel34i.so defines exactly WILExtender2 and WILExtenderQuery in its dynamic
# symbol table: everything else stays hidden, as the DLL exports nothing else.
set -e
found=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TtDdBbRrVvWw]$/ {print $3}' | sort | tr '\n' ' ')
if [ "$found" != "WILExtender2 WILExtenderQuery " ]; then
  echo "unexpected dynamic symbols in $1: $found"
  exit 1
fi
echo "exports: $found"
