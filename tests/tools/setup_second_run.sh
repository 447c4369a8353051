#!/usr/bin/env bash
# tools/setup a second time prints nothing and leaves whisper-cli as it was.
set -euo pipefail
root="$1"
program="$root/.cache/whisper.cpp/bin/whisper-cli"
if [ ! -x "$program" ]; then
  echo "whisper-cli was not built by tools/setup (see $root/.cache/whisper.cpp/build.log)"
  exit 77
fi
before="$(stat -c '%i %Y' "$program")"
output="$("$root/tools/setup" 2>&1)"
if [ -n "$output" ]; then
  echo "tools/setup did work on its second run:"
  echo "$output"
  exit 1
fi
if [ "$(stat -c '%i %Y' "$program")" != "$before" ]; then
  echo "whisper-cli was built again"
  exit 1
fi
