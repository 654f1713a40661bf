#!/usr/bin/env bash
# Runs a Windows program of the build under Wine as if it were a Linux one:
# arguments, standard streams and exit code pass through, Wine's own chatter
# does not. WINEPREFIX must name a prepared prefix.
#   scripts/windows/wine-run.sh PROGRAM.exe [ARGUMENT...]
export WINEDEBUG=-all
exec wine "$@"
