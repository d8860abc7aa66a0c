#!/bin/sh
# Measures the wait after a line in the real window: Xvfb, two cores (0 and 1), SDL's disk
# audio driver; from the Shift release that ends a SHIFT line over the F10 window to the
# first audition sample handed to the audio device, at 44.1 and 96 kHz.
#   bench/window_latency.sh [BUILD_FOLDER] [RUNS]
build=${1:-build}
runs=${2:-5}
here=$(dirname "$0")
MELODRAXIUM_MEASURE_LATENCY=1 MELODRAXIUM_LATENCY_RUNS=$runs \
    exec taskset -c 0,1 "$here/../tests/sdl/run_window_test.sh" "$build/melodraxium_window_test" \
    --gtest_filter='RealWindowLatency.*'
