#!/usr/bin/env bash
# Sets up, builds and runs the reader or its tests on Debian.
#   ./reader.sh run ARGS...  installs what is missing, builds and starts the reader with ARGS
#   ./reader.sh test    installs what is missing, builds and runs every test: the suite, the checks of the
#                       installed tree and of the Debian package, the same suite under AddressSanitizer
#                       and UndefinedBehaviorSanitizer, and each fuzz target for FUZZ_SECONDS (default 30)
#   ./reader.sh fuzz N  runs each fuzz target for N seconds
#   ./reader.sh bench   runs the benchmarks and prints their ratios
#   ./reader.sh sample  serves a small novel site on 127.0.0.1:8808 to try the reader with
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libcurl4-openssl-dev libgtest-dev
          libbenchmark-dev libcpp-httplib-dev libicu-dev libfontconfig-dev fonts-noto-cjk fonts-hanazono qt6-translations-l10n xvfb xauth clang clang-format
          libclang-rt-14-dev git xdg-utils
          librsvg2-bin desktop-file-utils appstream dpkg-dev file # icon sizes; install and package checks
          libzip-dev epubcheck # book files and their check
          libsqlite3-dev # the shelf
          python3 # the named character references are generated from its html.entities
          qt6-base-private-dev at-spi2-core dbus python3-pyatspi gir1.2-atspi-2.0) # accessibility tests and bench

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() { # build-dir, extra cmake arguments...
    local dir=$1 log
    shift
    # Quiet when it works; everything cmake said when it does not.
    if ! log=$(cmake -S . -B "$dir" -G Ninja "$@" 2>&1); then
        echo "$log" >&2
        echo "configuring $dir failed" >&2
        exit 1
    fi
}

build() { # build-dir, extra cmake arguments...
    configure "$@"
    cmake --build "$1" --parallel
}

case "${1:-}" in
run)
    install_missing
    configure build -DREADER_BUILD_TESTS=OFF -DREADER_BUILD_BENCH=OFF
    cmake --build build --parallel --target mozhou-reader
    shift
    exec ./build/app/mozhou-reader "$@"
    ;;
test)
    install_missing
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror # one layout for every file
    build build-test -DREADER_WERROR=ON -DREADER_BUILD_BENCH=OFF
    ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
    packaging/check_install.sh build-test
    build build-sanitize -DREADER_WERROR=ON -DREADER_BUILD_BENCH=OFF -DREADER_SANITIZE=ON
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
    fuzz/run.sh "${FUZZ_SECONDS:-30}"
    ;;
fuzz)
    install_missing
    fuzz/run.sh "${2:-600}"
    ;;
bench)
    install_missing
    build build-bench -DREADER_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo # as the reader ships
    ./build-bench/bench/parsing_bench
    ./build-bench/bench/decode_bench
    ./build-bench/bench/book_download_bench
    ./build-bench/bench/shelf_bench
    QT_QPA_PLATFORM=offscreen ./build-bench/bench/update_check_bench
    QT_QPA_PLATFORM=offscreen ./build-bench/bench/search_bench # builds a whole shelf's index, about 2 minutes
    ./build-bench/bench/host_pacing_bench # about 5 minutes; "full" runs its 2,000-chapter pair at full politeness
    # The fill benchmark opens a page with accessibility on as well, so it gets a session bus and the
    # accessibility bus on it, which is ended once the benchmarks are done. That open starts the
    # accessibility registry, which takes about 16 ms off the bare window's start: start-up is
    # measured before it, and again after it, as on a desktop where assistive technology has run.
    xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb dbus-run-session -- sh -c \
        "/usr/libexec/at-spi-bus-launcher --launch-immediately &
         ./build-bench/bench/startup_bench build-bench/bench off &&
         ./build-bench/bench/window_fill_bench &&
         ./build-bench/bench/shelf_open_bench &&
         ./build-bench/bench/startup_bench build-bench/bench up; kill \$!"
    ;;
sample)
    install_missing
    configure build -DREADER_BUILD_TESTS=OFF -DREADER_BUILD_BENCH=OFF
    cmake --build build --parallel --target sample-site
    exec ./build/tests/sample/sample-site
    ;;
*)
    echo "usage: $0 run [ARGS...]|test|sample|fuzz SECONDS|bench" >&2
    exit 2
    ;;
esac
