// The intonation report of the longest file the program takes, 20 minutes at 96 kHz: the
// detection filter on two worker threads, the crossing scan with the note view's rules over the
// whole track, the note report; the same in blocks, as the report runs it; the YIN tracker over
// the same track; and the whole tool on the track written as a WAV file, for both trackers
// (its peak memory is measured on the tool itself, see the README).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/note_report.h"
#include "analysis/parallel_filter.h"
#include "analysis/pitch_track.h"
#include "audio/wav_format.h"
#include "tools/pitch_report.h"
#include "tools/yin_tracker.h"

namespace melo {
namespace {

constexpr int kRate = 96000;
constexpr long kCount = 20L * 60L * kRate;
constexpr int kGuard = 512;

// A sung line: notes of 0.6 s stepping through an octave, with vibrato, harmonics and breath.
struct LongTrack {
    std::vector<std::int16_t> samples, filtered;  // kCount + 2 * kGuard, sample 0 at kGuard
    const std::int16_t* source() const { return samples.data() + kGuard; }
};

const LongTrack& longTrack() {
    static const LongTrack track = [] {
        LongTrack t;
        t.samples.assign(kCount + 2 * kGuard, 0);
        t.filtered.assign(kCount + 2 * kGuard, 0);
        std::mt19937 random(7);
        const int steps[] = {0, 2, 4, 5, 7, 9, 7, 5, 4, 2};
        double phase = 0.0;
        for (long i = 0; i < kCount; ++i) {
            const double time = static_cast<double>(i) / kRate;
            const int note = steps[static_cast<long>(time / 0.6) % 10];
            const double f = 220.0 * std::pow(2.0, note / 12.0) * (1.0 + 0.012 * std::sin(6.2831853 * 5.3 * time));
            phase += 6.2831853 * f / kRate;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h) v += 6000.0 / h * std::sin(h * phase);
            v += static_cast<double>(static_cast<int>(random() % 801) - 400);
            t.samples[static_cast<std::size_t>(i + kGuard)] = static_cast<std::int16_t>(std::lround(v));
        }
        return t;
    }();
    return track;
}

void BM_PitchReportViewTracker20MinAt96kHzOnTwoThreads(benchmark::State& state) {
    const LongTrack& t = longTrack();
    const int n = static_cast<int>(std::lround(kRate * 160.0 / 44100.0));
    std::vector<float> coefficients(static_cast<std::size_t>(2 * n + 1));
    designKernelCoefficients(2, kRate, n, coefficients.data());
    const PreparedKernel kernel(coefficients.data(), n);
    std::vector<std::int16_t> filtered = t.filtered;
    std::size_t notes = 0;
    for (auto _ : state) {
        filterSamplesParallel(t.source(), filtered.data() + kGuard, kCount, kernel, 2);
        const std::vector<PitchPoint> points =
            measurePitchTrack(filtered.data() + kGuard, t.source(), kCount, {.sampleRate = kRate}, 0);
        notes = findSteadyNotes(points, 440.0).size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(kCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PitchReportViewTracker20MinAt96kHzOnTwoThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PitchReportViewTrackerInBlocks20MinAt96kHzOnTwoThreads(benchmark::State& state) {
    const LongTrack& t = longTrack();
    const int n = static_cast<int>(std::lround(kRate * 160.0 / 44100.0));
    std::vector<float> coefficients(static_cast<std::size_t>(2 * n + 1));
    designKernelCoefficients(2, kRate, n, coefficients.data());
    const PreparedKernel kernel(coefficients.data(), n);
    const SampleBlockReader read = [&t](long first, long length, std::int16_t* dest) {
        std::fill_n(dest, length, std::int16_t{0});
        const long from = std::max(first, 0L), to = std::min(first + length, kCount);
        if (from < to) std::copy(t.source() + from, t.source() + to, dest + (from - first));
    };
    std::size_t notes = 0;
    for (auto _ : state) {
        const std::vector<PitchPoint> points =
            measurePitchTrackInBlocks(read, kCount, kernel, {.sampleRate = kRate}, 0, 2);
        notes = findSteadyNotes(points, 440.0).size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_PitchReportViewTrackerInBlocks20MinAt96kHzOnTwoThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PitchReportMeasureOnly20MinAt96kHz(benchmark::State& state) {
    const LongTrack& t = longTrack();
    // The crossing scan on the unfiltered signal is as costly as on the filtered one.
    for (auto _ : state) {
        const std::vector<PitchPoint> points = measurePitchTrack(t.source(), t.source(), kCount, {.sampleRate = kRate}, 0);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_PitchReportMeasureOnly20MinAt96kHz)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PitchReportYinTracker20MinAt96kHz(benchmark::State& state) {
    const LongTrack& t = longTrack();
    std::size_t notes = 0;
    for (auto _ : state) {
        const std::vector<PitchPoint> points =
            trackPitchYin(t.source(), kCount, kRate, {}, {}, static_cast<int>(state.range(0)));
        notes = findSteadyNotes(points, 440.0).size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_PitchReportYinTracker20MinAt96kHz)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The long track as a WAV file in the temporary folder, written once and removed at exit.
struct LongTrackFile {
    std::string path;
    ~LongTrackFile() { std::remove(path.c_str()); }
};

std::string writeLongTrackFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/melodraxium-bench-XXXXXX.wav";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd >= 0) ::close(fd);
    const LongTrack& t = longTrack();
    const auto bytes = static_cast<std::int32_t>(kCount * 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto header = buildWavHeader(1.0f, kRate, bytes);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(t.source()), bytes);  // little-endian on this machine
    return path;
}

const std::string& longTrackFile() {
    static const LongTrackFile file{writeLongTrackFile()};
    return file.path;
}

// melodraxium-pitch on the file as a user runs it: intake, reading in blocks, the tracker on as
// many threads as the process may use (run under taskset for a number of cores), the report.
void BM_PitchToolOnFile20MinAt96kHz(benchmark::State& state) {
    const std::string& path = longTrackFile();
    const char* tracker = state.range(0) == 0 ? "view" : "yin";
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        const int code = pitchtool::runPitchTool({path, "--tracker", tracker}, sink, sink);
        if (code != pitchtool::kExitDone) state.SkipWithError("the report failed");
    }
    std::fclose(sink);
    state.SetLabel(tracker);
}
BENCHMARK(BM_PitchToolOnFile20MinAt96kHz)->ArgName("yin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A note held for the whole 20 minutes: one stretch of 264000 points, whose median must not be
// taken afresh for every point.
void BM_NoteReportOneNoteHeld20Min(benchmark::State& state) {
    std::vector<PitchPoint> points;
    for (long k = 0; k < 264000; ++k)
        points.push_back({k / 220.0, 220.0 * (1.0 + 0.01 * std::sin(k * 0.15)), 8000});
    for (auto _ : state) benchmark::DoNotOptimize(findSteadyNotes(points, 440.0).size());
}
BENCHMARK(BM_NoteReportOneNoteHeld20Min)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace melo
