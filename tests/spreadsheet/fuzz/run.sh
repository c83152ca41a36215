#!/usr/bin/env bash
# Builds the compound-file and record-stream fuzz target with clang and runs it for a
# bounded time over the seeds in corpus/ (new inputs go to a scratch folder).
#   FUZZ_SECONDS   how long to run (default 60)
#   FUZZ_BUILD_DIR where to build (default build-fuzz in the repository, shared by the
#                  workbook library's three fuzz targets)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

# FUZZ_BUILD_ONLY=1 only builds; FUZZ_SKIP_BUILD=1 runs what an earlier call built.
if [ -z "${FUZZ_SKIP_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build "$build" --target CFileFuzz -j "$(nproc)"
fi
[ -z "${FUZZ_BUILD_ONLY:-}" ] || exit 0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/CFileFuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$build/" -print_final_stats=1 "$scratch" "$here/corpus"
