#!/bin/sh
# Moves a program's debug information into ROOT/.build-id/xx/yyyy.debug,
# the layout distributions use for their debug files and where
# `stubctl crash-report` looks beside the binary, and strips the program.
#
#   split-debug.sh PROGRAM ROOT
set -eu
program=$1
id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
[ -n "$id" ] || { echo "split-debug: $program has no build id" >&2; exit 1; }
folder="$2/.build-id/$(echo "$id" | cut -c1-2)"
mkdir -p "$folder"
debug="$folder/$(echo "$id" | cut -c3-).debug"
objcopy --only-keep-debug --compress-debug-sections=zlib "$program" "$debug"
chmod 644 "$debug"
# --strip-all keeps the dynamic symbols: the web-log exports stay.
objcopy --strip-all "$program"
