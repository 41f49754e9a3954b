#!/bin/sh
# Installs the build into a scratch prefix, builds an example host
# (examples/minimalhost on the driver, examples/qtlinkhost on the link library)
# against the installed tree (with CMake's package, or with pkg-config alone)
# and runs it against the installed simulator, `snpx sim --pty`, on a good
# line and (the minimal host's CMake build) on one with late and damaged replies.
# Usage: examplehost.sh cmake|pkg-config CMAKE BUILD_DIR WORK_DIR EXAMPLE_DIR CXX "CXX_FLAGS" [TOOLCHAIN]
set -eu
how=$1 cmake=$2 build=$3 work=$4 example=$5 cxx=$6 flags=$7 toolchain=${8:-}
prefix=$work/prefix
name=$(basename "$example")
case $name in
qtlinkhost) module=snpxlink ;;
*) module=snpxdriver ;;
esac
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

case $how in
cmake)
    set -- -S "$example" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
    # The build's own compiler: sanitizer and fuzzer flags differ between compilers.
    if [ -n "$toolchain" ]; then
        set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    else
        set -- "$@" -DCMAKE_CXX_COMPILER="$cxx"
    fi
    "$cmake" "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
    "$cmake" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
    host=$work/build/$name
    ;;
pkg-config)
    # The installed tree alone: no CMake, no path but the .pc file's own.
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    export PKG_CONFIG_PATH
    host=$work/$name
    # shellcheck disable=SC2046,SC2086
    "$cxx" -std=c++17 $flags "$example/$name.cpp" $(pkg-config --cflags --libs $module) \
        -Wl,-rpath,"$prefix/lib" -o "$host"
    ;;
*)
    echo "unknown build '$how'" >&2
    exit 2
    ;;
esac

# The installed tool finds the installed library from its own place.
"$prefix/bin/snpx" poll --cycles 1 --json >"$work/poll.out" || { echo "the installed snpx does not poll"; exit 1; }

sim=
trap 'if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi' EXIT

# Runs the host against `snpx sim --pty` with these options; it must read back what it wrote.
run_host() {
    # The file is there before the simulator: on a busy machine its own redirection may come late.
    : >"$work/sim.out"
    "$prefix/bin/snpx" sim --pty --duration 120 "$@" >>"$work/sim.out" 2>"$work/sim.err" &
    sim=$!
    pty=
    for _ in $(seq 600); do   # up to a minute on a loaded machine
        pty=$(sed -n 's/^pty: //p' "$work/sim.out")
        [ -n "$pty" ] && break
        sleep 0.1
    done
    [ -n "$pty" ] || { echo "the installed simulator did not start:"; cat "$work/sim.err"; exit 1; }
    out=$("$host" "$pty") || { echo "$out"; echo "the host failed against snpx sim $*"; exit 1; }
    echo "$out"
    echo "$out" | grep -qx '%R5 = 4660' || { echo "the host did not read back its write against snpx sim $*"; exit 1; }
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    sim=
}

run_host
# The same source either way: the minimal host's own handling of a bad line is tried once
# (the link library's is tested with the library).
[ "$how" = cmake ] && [ "$name" = minimalhost ] || exit 0
# Replies that now and then come after the host's timeout, as on a loaded machine: the host
# must not take a late one for the reply to its next request.
run_host --faults delay=0.3 --delay-ms 700 --seed 5
# Damaged replies until the write is given up (this seed does that): the host queues it again.
run_host --faults corrupt=0.5 --seed 8
