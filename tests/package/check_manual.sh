#!/usr/bin/env bash
# The manual page renders with groff's man macros and every warning on, silently.
set -euo pipefail
groff=$1 page=$2
warnings=$("$groff" -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
