#!/bin/bash
# Builds vornelle.exe of the commit in WORK/commit.pack (a pack of it and its
# history; its hash in WORK/commit) with the commit's own tools/build-product, into WORK/out:
# vornelle.exe and BUILDINFO (the commit's own release/buildinfo.py). The check
# runs it as its own identity, here or inside a root (WORK is then /work).
#   rebuild.sh WORK
set -euo pipefail
work=$1
git init -q -- "$work/source"
git -C "$work/source" index-pack --stdin < "$work/commit.pack" >/dev/null
git -C "$work/source" -c advice.detachedHead=false checkout -q "$(cat -- "$work/commit")"
"$work/source/tools/build-product" "$work/source" "$work/build"
mkdir -p -- "$work/out"
cp -- "$work/build/app/vornelle.exe" "$work/out/vornelle.exe"
python3 -I -B "$work/source/release/buildinfo.py" "$work/build" > "$work/out/BUILDINFO"
