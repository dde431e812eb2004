#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 30)
# on a copy of its seed corpus, after replaying every kept regression input. Fails on any crash,
# leak or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build="build-fuzz"
# Quiet when it works; everything cmake said when it does not.
if ! log=$(cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DREADER_BUILD_FUZZ=ON -DREADER_BUILD_TESTS=OFF \
      -DREADER_BUILD_BENCH=OFF -DREADER_BUILD_WINDOW=OFF -DREADER_BUILD_SAMPLE=OFF 2>&1); then
    echo "$log" >&2
    echo "configuring $build failed" >&2
    exit 1
fi
cmake --build "$build" --parallel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in chapter_index chapter_text text_primitives charset markup_cleanup page_layout layout_file; do
    fuzzer="$build/fuzz/fuzz_$target"
    regressions=(fuzz/regressions/"$target"-*)
    if [ -e "${regressions[0]}" ]; then
        "$fuzzer" "${regressions[@]}" >"$work/$target.replay" 2>&1 || { cat "$work/$target.replay"; exit 1; }
    fi
    mkdir -p "$work/$target"
    cp -r fuzz/corpus/"$target"/. "$work/$target/"
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$work/" "$work/$target" >"$work/$target.log" 2>&1; then
        tail -n 40 "$work/$target.log"
        ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null || true
        echo "fuzz_$target found a fault" >&2
        exit 1
    fi
    echo "fuzz_$target: $(grep -E '^#[0-9]+.*DONE' "$work/$target.log" | tail -n 1)"
done
