// Build-time generator of DEMO.WAV, the file a first run can open at once: a sung-like tone,
// 44100 Hz mono 16-bit, about 19 s, the melody of demo_melody.h with a natural vibrato.
//
//   demo_wav_gen OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/demo_melody.h"

namespace {

using namespace melo::demo;
constexpr double kPi = 3.14159265358979323846;

// Gain of a harmonic at frequency f: two broad vowel formants over a falling slope.
double formantGain(double f) {
    const auto peak = [](double f, double centre, double width) {
        const double d = (f - centre) / width;
        return std::exp(-d * d);
    };
    return 0.35 + 1.2 * peak(f, 700, 180) + 0.8 * peak(f, 1150, 220) + 0.3 * peak(f, 2600, 400);
}

void put16(std::FILE* f, int v) { std::fputc(v & 0xFF, f), std::fputc((v >> 8) & 0xFF, f); }
void put32(std::FILE* f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_wav_gen OUTPUT.wav\n");
        return 2;
    }
    std::vector<double> signal(static_cast<std::size_t>(noteStartSample(0)), 0.0);  // lead-in silence
    double phase = 0.0;
    std::uint32_t noise = 12345;
    for (int n = 0; n < kNoteCount; ++n) {
        const Note& note = kMelody[n];
        const double target = sungFrequency(note);
        const double previous = n > 0 ? sungFrequency(kMelody[n - 1]) : target;
        const int length = static_cast<int>(note.seconds * kRate);
        const double vibratoRate = 5.2 + 0.3 * std::sin(n * 1.7);
        for (int i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A short glide from the previous note, then a vibrato that grows in.
            const double glide = std::exp(-t / 0.035);
            double f = target * std::pow(previous / target, glide);
            const double depthCents =
                kVibratoCents * std::min(1.0, std::max(0.0, (t - kVibratoStartSeconds) / 0.35));
            f *= std::pow(2.0, depthCents * std::sin(2 * kPi * vibratoRate * t) / 1200.0);
            phase += 2 * kPi * f / kRate;
            if (phase > 2 * kPi * 64) phase -= 2 * kPi * 64;
            double v = 0.0;
            for (int k = 1; k * f < 5000.0; ++k) v += formantGain(k * f) / k * std::sin(k * phase);
            noise = noise * 1664525u + 1013904223u;
            v += 0.01 * ((noise >> 8) / 16777216.0 - 0.5);  // breath
            // Attack and release, with a tiny dip between repeated notes.
            const double attack = std::min(1.0, t / 0.04);
            const double release = std::min(1.0, (note.seconds - t) / 0.05);
            const double swell = 0.85 + 0.15 * std::sin(kPi * t / note.seconds);
            signal.push_back(v * attack * release * swell);
        }
    }
    signal.resize(signal.size() + static_cast<std::size_t>(kLeadInSeconds * kRate), 0.0);

    double peak = 0.0;
    for (double v : signal) peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0 ? 0.6 * 32767.0 / peak : 0.0;

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(signal.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(out, dataBytes + 36);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    std::fwrite("data", 1, 4, out);
    put32(out, dataBytes);
    for (double v : signal) put16(out, static_cast<int>(std::lround(v * scale)));
    return std::fclose(out) == 0 ? 0 : 1;
}
