// Throughput of the detection filter, in samples per second: the defining loop written plainly
// in double precision, the fast core on one core and on several, and for comparison sox's
// FFT-based `fir` effect with the same coefficients on the same 60 s file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/parallel_filter.h"

namespace melo {
namespace {

// Scales a half length of 160 samples at 44100 Hz to the given rate, so the filter spans the same
// time at each rate. At 96000 Hz, 348.3 rounds to 348, which makes 697 coefficients against 321 at
// 44100 Hz.
int halfLengthFor(int rate) { return static_cast<int>(std::lround(rate * 160.0 / 44100.0)); }

// A voice-like test signal of `seconds` at `rate`, with N readable samples before and after.
struct Track {
    int rate = 0;
    int n = 0;
    // Samples to be filtered; the margins on both sides are not counted here.
    long count = 0;
    std::vector<std::int16_t> samples;  // count + 2N
    std::vector<float> kernel;          // FILTER UMIT
    // Start of the filtered part. For i from 0 to count - 1, the filter may read centre()[i - n]
    // up to centre()[i + n] without leaving the vector.
    const std::int16_t* centre() const { return samples.data() + n; }
};

Track makeTrack(int rate, double seconds) {
    Track t;
    t.rate = rate;
    t.n = halfLengthFor(rate);
    t.count = std::lround(seconds * rate);
    t.samples.resize(static_cast<std::size_t>(t.count + 2 * t.n));
    // The seed is fixed, so each run filters the same signal and timings stay comparable.
    std::mt19937 random(5);
    double phase = 0.0;
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
        const double time = static_cast<double>(i) / rate;
        // The phase is summed step by step because the pitch itself swings by 2 % five times a
        // second, between 215.6 and 224.4 Hz; the wave stays continuous while the frequency moves.
        phase += 6.283185307179586 * 220.0 * (1.0 + 0.02 * std::sin(6.283185307179586 * 5.0 * time)) / rate;
        double v = 0.0;
        // Eight harmonics falling off as 1/h add up to at most about 19025, and the noise adds at
        // most 1000, so the peak stays below the 16-bit limit.
        for (int h = 1; h <= 8; ++h) v += 7000.0 / h * std::sin(h * phase);
        // The remainder is unsigned, so it becomes an int before 1000 is taken off; otherwise
        // values under 1000 would wrap round. The result lies in -1000 to 1000.
        v += static_cast<double>(static_cast<int>(random() % 2001) - 1000);
        t.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    t.kernel.resize(static_cast<std::size_t>(2 * t.n + 1));
    designKernelCoefficients(2, rate, t.n, t.kernel.data());
    return t;
}

// Both tracks are built once, on the first call, and shared by the later runs; the library may
// enter a benchmark function several times while it settles the iteration count. Callers fetch the
// track before their timed loop. A rate other than 44100 gets the 96000 Hz track.
const Track& trackAt(int rate) {
    static const Track at44100 = makeTrack(44100, 10.0);
    static const Track at96000 = makeTrack(96000, 10.0);
    return rate == 44100 ? at44100 : at96000;
}

// The defining loop as it reads, in double precision.
std::int16_t literalDouble(const std::int16_t* centre, const float* c, int n) {
    std::int32_t acc = 0;
    // The sum is rounded to a whole number after each product, not once at the end, so the order
    // of the coefficients affects the result. With acc at 10, a sample of 3 and a coefficient of
    // 0.5 give 11.5, kept as 12; a further 0.5 gives 12.5, which the default rounding mode takes
    // to the even 12.
    for (int k = 0; k <= 2 * n; ++k) acc = static_cast<std::int32_t>(std::nearbyint(acc + centre[k - n] * static_cast<double>(c[k])));
    // The limit is 32760 on both sides, a little inside the 16-bit range: a sum of 32765 comes out
    // as 32760.
    return static_cast<std::int16_t>(std::clamp(acc, -32760, 32760));
}

void BM_FilterLiteralDouble(benchmark::State& state) {
    const Track& t = trackAt(static_cast<int>(state.range(0)));
    // A short stretch at the start of the 10 s track. The rate below is computed from this same
    // count, so it can still be compared with the runs over the whole track.
    const long count = 20000;
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (auto _ : state) {
        for (long i = 0; i < count; ++i)
            out[static_cast<std::size_t>(i)] = literalDouble(t.centre() + i, t.kernel.data(), t.n);
        benchmark::DoNotOptimize(out.data());
    }
    // The library multiplies this count by the iterations and divides by the measured time: 100
    // passes of 20000 samples in one second show as 2 million per second.
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["taps"] = 2 * t.n + 1;
}
BENCHMARK(BM_FilterLiteralDouble)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond);

// One core, with each build of the fast core this processor has.
void BM_FilterFastOneCore(benchmark::State& state) {
    const Track& t = trackAt(static_cast<int>(state.range(0)));
    const auto core = static_cast<FilterCore>(state.range(1));
    if (!filterCoreAvailable(core)) {
        // After an error is set the timed loop must not run, hence the return.
        state.SkipWithError("this processor lacks that vector unit");
        return;
    }
    // Prepared once ahead of the loop, so its cost stays out of the timing.
    const PreparedKernel kernel(t.kernel.data(), t.n);
    std::vector<std::int16_t> out(static_cast<std::size_t>(t.count));
    for (auto _ : state) {
        filterSamples(t.centre(), out.data(), t.count, kernel, core);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(t.count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilterFastOneCore)
    ->ArgsProduct({{44100, 96000},
                   {static_cast<long>(FilterCore::Portable), static_cast<long>(FilterCore::Avx2),
                    static_cast<long>(FilterCore::Avx512)}})
    ->ArgNames({"rate", "core"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The workers as the pass uses them; threads 0 means one per processor the process may use
// (run it under taskset to see the count follow).
void BM_FilterFastThreads(benchmark::State& state) {
    const Track& t = trackAt(static_cast<int>(state.range(0)));
    const int threads = state.range(1) == 0 ? defaultFilterThreadCount() : static_cast<int>(state.range(1));
    const PreparedKernel kernel(t.kernel.data(), t.n);
    std::vector<std::int16_t> out(static_cast<std::size_t>(t.count));
    for (auto _ : state) {
        filterSamplesParallel(t.centre(), out.data(), t.count, kernel, threads);
        benchmark::DoNotOptimize(out.data());
    }
    // Shows the count really used, which matters when the argument is 0.
    state.counters["threads"] = threads;
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(t.count), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall-clock time is needed here: by default the library counts the processor time of the calling
// thread, which would leave out the work of the others.
BENCHMARK(BM_FilterFastThreads)
    ->ArgsProduct({{44100, 96000}, {1, 2, 0}})
    ->ArgNames({"rate", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two threads with the AVX2 build only: what a two-core machine without AVX-512 would do.
void BM_FilterTwoThreadsAvx2(benchmark::State& state) {
    const Track& t = trackAt(static_cast<int>(state.range(0)));
    if (!filterCoreAvailable(FilterCore::Avx2)) {
        state.SkipWithError("no AVX2");
        return;
    }
    const PreparedKernel kernel(t.kernel.data(), t.n);
    std::vector<std::int16_t> out(static_cast<std::size_t>(t.count));
    const long half = t.count / 2;
    for (auto _ : state) {
        // The second half takes count - half, so an odd count loses no sample. Near the seam both
        // threads read the same input, but they write to separate parts of the output and need no
        // lock. Starting the thread is part of the measured time.
        std::thread second([&] { filterSamples(t.centre() + half, out.data() + half, t.count - half, kernel, FilterCore::Avx2); });
        filterSamples(t.centre(), out.data(), half, kernel, FilterCore::Avx2);
        // Joined within the iteration, so the time covers both halves and the next pass cannot
        // overlap this one.
        second.join();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(t.count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilterTwoThreadsAvx2)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 20-minute track at 96 kHz (115.2 million samples) on two threads, as on a two-core machine.
void BM_Filter20MinutesAt96kTwoThreads(benchmark::State& state) {
    const int n = halfLengthFor(96000);
    const long count = 20L * 60 * 96000;
    // Input and output take about 230 MB each.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count + 2 * n));
    const Track& t = trackAt(96000);
    // Repeats the 10 s track, margins included, every 960696 samples.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = t.samples[i % t.samples.size()];
    const PreparedKernel kernel(t.kernel.data(), n);
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (auto _ : state) {
        filterSamplesParallel(samples.data() + n, out.data(), count, kernel, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Filter20MinutesAt96kTwoThreads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// --- sox for comparison ---------------------------------------------------------------------

void writeMonoWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream f(path, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // The size fields are 32 bits wide, so the sample data must stay below 4 GB.
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 gives 36, plus the
    // data.
    put32(36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(16);
    // Format 1 is plain PCM; the next field is the channel count.
    put16(1);
    put16(1);
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * 2));
    put16(2);
    put16(16);
    f.write("data", 4);
    put32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));  // little-endian host
}

void BM_SoxFir60s(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    if (std::system("sox --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("sox is not installed");
        return;
    }
    const Track t = makeTrack(rate, 60.0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("melodraxium-filter-bench-" + std::to_string(rate));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "in.wav").string(), out = (folder / "out.wav").string();
    const std::string coefficients = (folder / "coefficients.txt").string();
    // The margins are written too, so sox gets 2646320 samples at 44100 Hz rather than 2646000;
    // the rate below counts them all.
    writeMonoWav(in, t.samples, rate);
    {
        // The inner block closes the file, so the coefficients are on disc before sox reads them.
        std::ofstream c(coefficients);
        char text[32];
        for (float v : t.kernel) {
            // Nine significant digits are enough to bring a float back exactly.
            std::snprintf(text, sizeof text, "%.9g\n", static_cast<double>(v));
            c << text;
        }
    }
    const std::string command = "sox '" + in + "' '" + out + "' fir '" + coefficients + "'";
    for (auto _ : state) {
        // Timed by hand around the child process, so starting sox and reading and writing its
        // files are included.
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("sox failed");
            // Leaves the loop rather than the function, so the folder is still removed below.
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(t.samples.size()), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SoxFir60s)->Arg(44100)->Arg(96000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The fast core on the same 60 s signal, one thread and two.
void BM_FilterFast60s(benchmark::State& state) {
    // Everything is in memory before timing starts, so unlike the sox figure this one holds no
    // file access or process start.
    const Track t = makeTrack(static_cast<int>(state.range(0)), 60.0);
    const PreparedKernel kernel(t.kernel.data(), t.n);
    std::vector<std::int16_t> out(static_cast<std::size_t>(t.count));
    for (auto _ : state) {
        filterSamplesParallel(t.centre(), out.data(), t.count, kernel, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(t.count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilterFast60s)
    ->ArgsProduct({{44100, 96000}, {1, 2}})
    ->ArgNames({"rate", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace melo
