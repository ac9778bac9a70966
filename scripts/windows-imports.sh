#!/usr/bin/env bash
# windows-imports.sh EXE: prints the DLLs EXE imports and fails, naming each, if it needs
# one that is not part of every Windows (the static link leaves no runtime DLL behind).
set -euo pipefail
exe="$1"
allowed=" kernel32.dll msvcrt.dll user32.dll gdi32.dll winmm.dll ole32.dll oleaut32.dll shell32.dll windowscodecs.dll "
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z\n' 'a-z ')
echo "$(basename "$exe") imports: $imports"
status=0
for dll in $imports; do
  if [[ "$allowed" != *" $dll "* ]]; then
    echo "$(basename "$exe") needs $dll, which is not part of Windows" >&2
    status=1
  fi
done
exit "$status"
