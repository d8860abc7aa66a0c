// melodraxium-pitch as a user runs it: sung-like tones with known deviations, the demonstration
// file, an ensemble for the YIN tracker, refused files and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/note_grid.h"
#include "audio/midi_file.h"
#include "tests/audio/wav_test_files.h"
#include "tests/session/session_support.h"
#include "tools/demo_melody.h"
#include "tools/pitch_arguments.h"
#include "tools/pitch_report.h"

namespace melo::pitchtool {
namespace {

// What one call of the tool leaves behind: its exit code and the full text of its two streams. The
// tests compare these texts literally, so the wording of a message is part of what they hold
// fixed.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

// Takes over the stream: it is closed here and must not be used afterwards. The rewind is needed
// because the tool has just written and the position stands at the end; C also demands a
// repositioning between writing and reading one stream.
std::string readStream(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Calls the tool's entry function inside the test process, with temporary files in place of stdout
// and stderr. The arguments start with the first real one; no program name goes in front.
ToolRun runTool(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ToolRun run;
    run.code = runPitchTool(args, out, err);
    run.out = readStream(out);
    run.err = readStream(err);
    return run;
}

struct ReportedNote {
    double start = 0, end = 0;
    std::string name;
    double cents = 0;
};

// Reads a report back, one note per row after the checked header line. A missing file fails the
// header check and gives an empty list, which is why callers assert the size before they index. A
// field that is no number makes stod throw.
std::vector<ReportedNote> readNotesCsv(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "anfang_s,ende_s,note,cent");
    std::vector<ReportedNote> notes;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        ReportedNote n;
        std::string start, end, cents;
        std::getline(fields, start, ',');
        std::getline(fields, end, ',');
        std::getline(fields, n.name, ',');
        std::getline(fields, cents, ',');
        n.start = std::stod(start), n.end = std::stod(end), n.cents = std::stod(cents);
        notes.push_back(n);
    }
    return notes;
}

// The frequency of a note given as semitones above C3 plus cents, with A4 at 440 Hz.
double hzOf(int semitone, double cents) { return 440.0 * std::pow(2.0, (semitone - 21 + cents / 100.0) / 12.0); }

void writeMono16(const std::string& path, const std::vector<double>& signal, int rate) {
    wavtest::writeMono16(path, rate, static_cast<long>(signal.size()),
                         [&](long n) { return signal[static_cast<std::size_t>(n)]; });
}

// --- The default tracker on sung-like tones -----------------------------------------------------

// Tones as a voice gives them: a glottal pulse rich in harmonics (falling 6 dB per octave up to
// 5 kHz, as a sawtooth), either as it is or shaped into the vowel "a" by three formant
// resonators (700, 1220 and 2600 Hz), with a slight vibrato of +-8 cents at 5.5 Hz. Four notes
// of 1 s each, 0.5 s apart, from 1 s on; 9.5 s in all.
enum class Voicing { Harmonics, Vowel };

// A note to synthesise, in semitones above C3 (7 is G3) and cents of deviation, positive for
// sharp.
struct SungNote {
    int semitone;
    double cents;
};

// The first harmonics of a chest voice, relative to a sawtooth's 1/h: the second and third
// stronger than the fundamental.
constexpr double kChest[] = {0.5, 2.0, 2.4, 2.0, 1.5};

// Builds the whole recording in memory, working note by note: oscillator, optional formants,
// envelope, then scaling. The buffer is fixed at 9.5 s and note k ends at 2 + 1.5 k seconds, so at
// most six notes fit; a seventh would write past the end.
std::vector<double> sungTones(Voicing voicing, const std::vector<SungNote>& notes, int rate) {
    std::vector<double> signal(static_cast<std::size_t>(rate * 19 / 2), 0.0);
    for (std::size_t k = 0; k < notes.size(); ++k) {
        const double f = hzOf(notes[k].semitone, notes[k].cents);
        const long first = rate + static_cast<long>(k) * rate * 3 / 2, length = rate;
        double phase = 0.0;
        // Two-pole resonators, one per formant, in series.
        struct Resonator {
            // Feedback coefficients, input gain and the last two outputs. The state starts at
            // zero, and as the resonators are built anew for each note, no ringing carries over
            // from the note before.
            double a1, a2, gain, y1 = 0, y2 = 0;
            double operator()(double x) {
                const double y = gain * x - a1 * y1 - a2 * y2;
                y2 = y1, y1 = y;
                return y;
            }
        };
        std::vector<Resonator> formants;
        for (const auto& [centre, bandwidth] : {std::pair{450.0, 80.0}, {800.0, 90.0}, {2830.0, 160.0}}) {
            // The pole radius follows from the bandwidth and the pole angle from the centre
            // frequency. At 44100 Hz a bandwidth of 80 Hz gives r of about 0.9943. Any positive
            // bandwidth keeps r below 1, without which the feedback would grow instead of dying
            // away.
            const double r = std::exp(-3.14159265 * bandwidth / rate);
            formants.push_back({-2.0 * r * std::cos(6.28318531 * centre / rate), r * r, 1.0 - r});
        }
        for (long n = 0; n < length; ++n) {
            const double t = static_cast<double>(n) / rate;
            // The phase is summed up sample by sample, since the vibrato changes the frequency all
            // the time; multiplying the current frequency by t would make the phase jump. The
            // swing is even in cents, up as far as down, so it leaves the note's centre where it
            // was.
            phase += 6.28318531 * f * std::pow(2.0, 8.0 * std::sin(6.28318531 * 5.5 * t) / 1200.0) / rate;
            double v = 0.0;
            if (voicing == Voicing::Harmonics) {
                // Harmonics from the fifth on share the last factor, 1.5. Stopping at 5 kHz stays
                // far below half the sample rate, so nothing folds back: G3 at -20 cents is about
                // 193.7 Hz and gets 25 harmonics, the 26th lying at about 5037 Hz.
                for (int h = 1; h * f < 5000.0; ++h) v += kChest[std::min(h, 5) - 1] * std::sin(h * phase) / h;
            } else {
                for (int h = 1; h * f < 5000.0; ++h) v += std::sin(h * phase) / h;
                // Each resonator filters the output of the one before. The factor 4 has no effect
                // on the result's level, because the note is scaled to a fixed peak below.
                for (Resonator& r : formants) v = r(v) * 4.0;
            }
            // Ramps of 40 ms at both ends, so the note starts and stops without a click: 0 at t =
            // 0, 0.5 at 0.02 s, 1 from 0.04 s to 0.96 s.
            const double envelope = std::min({1.0, t / 0.04, (1.0 - t) / 0.04});
            signal[static_cast<std::size_t>(first + n)] = v * envelope;
        }
        // The same loudness for every note and voicing.
        double peak = 0.0;
        for (long n = 0; n < length; ++n) peak = std::max(peak, std::fabs(signal[static_cast<std::size_t>(first + n)]));
        for (long n = 0; n < length; ++n) signal[static_cast<std::size_t>(first + n)] *= 0.6 / peak;
    }
    return signal;
}

TEST(PitchTool, NamesSungTonesRightByDefault) {
    // The deviations stay under 50 cents, so the nearest note is the one sung and the reported
    // name and cents can be compared with these values directly.
    const std::vector<SungNote> notes = {{7, -20.0}, {9, 15.0}, {12, 35.0}, {15, -40.0}};  // G3 A3 C4 D#4
    const char* names[] = {"G3", "A3", "C4", "D#4"};
    wavtest::TempFolder folder;
    for (const Voicing voicing : {Voicing::Harmonics, Voicing::Vowel}) {
        SCOPED_TRACE(voicing == Voicing::Harmonics ? "harmonics" : "vowel");
        const std::string wav = folder.file("sung.wav"), notesCsv = folder.file("notes.csv");
        writeMono16(wav, sungTones(voicing, notes, 44100), 44100);
        // No --tracker and no --calib here: the line checked below shows which method and which A
        // the tool takes by itself.
        const ToolRun run = runTool({wav, "--notes", notesCsv});
        ASSERT_EQ(run.code, kExitDone) << run.err;
        EXPECT_NE(run.out.find("Verfahren: YIN (aubio), Methode yinfast, A = 440 Hz\n"), std::string::npos)
            << run.out;
        const std::vector<ReportedNote> reported = readNotesCsv(notesCsv);
        ASSERT_EQ(reported.size(), notes.size()) << run.out;
        for (std::size_t k = 0; k < notes.size(); ++k) {
            SCOPED_TRACE(names[k]);
            EXPECT_EQ(reported[k].name, names[k]);
            EXPECT_NEAR(reported[k].cents, notes[k].cents, 3.0);
            EXPECT_NEAR(reported[k].start, 1.0 + 1.5 * static_cast<double>(k), 0.08);
        }
    }
}

// --- The note report of the note view's tracker on solo tones ---------------------------------

// Four tones (0.8 s each, 0.5 s apart) with deviations of 0, +40, -55 and +30 cents. -55 cents
// from E4 is nearer D#4, which the report names: 45 cents sharp.
struct SoloTone {
    // The first two fields say what is synthesised, the last two what the report must say about
    // it. They differ where the deviation passes 50 cents: 16 - 0.55 = 15.45 semitones is 0.45
    // above D#4.
    int semitone;
    double cents;
    const char* name;
    double reportedCents;
};
constexpr SoloTone kSoloTones[] = {
    {9, 0.0, "A3", 0.0}, {12, 40.0, "C4", 40.0}, {16, -55.0, "D#4", 45.0}, {7, 30.0, "G3", 30.0}};

TEST(PitchTool, ListsEachSoloToneWithItsNameAndMedianCents) {
    if (!wavtest::soxAvailable()) GTEST_SKIP() << "sox is not installed";
    wavtest::TempFolder folder;
    std::string parts;
    for (std::size_t k = 0; k < std::size(kSoloTones); ++k) {
        const std::string part = folder.file("tone" + std::to_string(k) + ".wav");
        char synth[160];
        // Each part lasts 1.3 s: the 0.8 s tone, faded inside its length, with 0.25 s of silence
        // on both sides. Two neighbouring pads make the 0.5 s gap between tones.
        std::snprintf(synth, sizeof synth,
                      "synth 0.8 sawtooth %.4f lowpass 1200 vol 0.6 fade h 0.04 0.8 0.06 pad 0.25 0.25",
                      hzOf(kSoloTones[k].semitone, kSoloTones[k].cents));
        ASSERT_TRUE(wavtest::sox("-n -r 44100 -b 16 -c 1 " + wavtest::quoted(part) + " " + synth));
        parts += wavtest::quoted(part) + " ";
    }
    const std::string tones = folder.file("tones.wav");
    // Given several inputs, sox joins them in order. Four parts of 1.3 s plus 1 s before and 3 s
    // after pass the 8 s below which the tool refuses a file.
    ASSERT_TRUE(wavtest::sox(parts + wavtest::quoted(tones) + " pad 1 3"));  // 9.2 s: long enough

    const std::string notesCsv = folder.file("notes.csv"), trackCsv = folder.file("track.csv");
    const ToolRun run = runTool({tones, "--tracker", "view", "--notes", notesCsv, "--csv", trackCsv});
    ASSERT_EQ(run.code, kExitDone) << run.err;
    EXPECT_NE(run.out.find("Verfahren: Nulldurchgänge der Notenansicht, FILTER UMIT"), std::string::npos) << run.out;

    const std::vector<ReportedNote> notes = readNotesCsv(notesCsv);
    ASSERT_EQ(notes.size(), std::size(kSoloTones)) << run.out;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        SCOPED_TRACE(kSoloTones[k].name);
        EXPECT_EQ(notes[k].name, kSoloTones[k].name);
        EXPECT_NEAR(notes[k].cents, kSoloTones[k].reportedCents, 3.0);
        // Each tone starts 1 s + k * 1.3 s + 0.25 s into the file and lasts 0.8 s.
        EXPECT_NEAR(notes[k].start, 1.25 + 1.3 * static_cast<double>(k), 0.08);
        EXPECT_NEAR(notes[k].end - notes[k].start, 0.8, 0.12);
    }

    // The pitch track: one row per period, each a time, a frequency, a name and its cents.
    std::ifstream track(trackCsv);
    std::string line;
    std::getline(track, line);
    EXPECT_EQ(line, "zeit_s,frequenz_hz,note,cent,pegel");
    int rowsOnA3 = 0;
    while (std::getline(track, line)) {
        double t = 0, hz = 0, cents = 0;
        char name[8] = {};
        long level = 0;
        // The %7[^,] leaves room for the terminating zero in the 8 characters of name. All five
        // fields must convert, so a row with an empty name fails here too.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%7[^,],%lf,%ld", &t, &hz, name, &cents, &level), 5) << line;
        // A stretch inside the first tone, which sounds from 1.25 s to 2.05 s, so neither fade
        // touches the rows that are counted and compared.
        if (t > 1.4 && t < 1.9) {
            ++rowsOnA3;
            EXPECT_NEAR(hz, 220.0, 2.0) << line;
            EXPECT_STREQ(name, "A3");
            EXPECT_GE(level, 1000);
        }
    }
    // A 220 Hz tone has 110 periods in half a second.
    EXPECT_NEAR(rowsOnA3, 110, 3);
}

TEST(PitchTool, CalibrationMovesTheCents) {
    if (!wavtest::soxAvailable()) GTEST_SKIP() << "sox is not installed";
    wavtest::TempFolder folder;
    const std::string tone = folder.file("a.wav");
    // A3 at A = 440 Hz is 31 cents sharp when A is 432 Hz.
    ASSERT_TRUE(wavtest::sox("-n -r 48000 -b 16 -c 1 " + wavtest::quoted(tone) +
                             " synth 2 sawtooth 220 lowpass 1200 vol 0.6 pad 3 4"));
    const std::string notesCsv = folder.file("notes.csv");
    // The expected shift is 1200 * log2(440 / 432), about 31.8 cents. That is less than half a
    // semitone, so the name stays A3 and the calibration shows in the cents alone.
    const ToolRun run = runTool({tone, "--tracker", "view", "--calib", "432", "--notes", notesCsv});
    ASSERT_EQ(run.code, kExitDone) << run.err;
    const std::vector<ReportedNote> notes = readNotesCsv(notesCsv);
    ASSERT_EQ(notes.size(), 1u) << run.out;
    EXPECT_EQ(notes[0].name, "A3");
    EXPECT_NEAR(notes[0].cents, 1200.0 * std::log2(440.0 / 432.0), 3.0);
}

// --- DEMO.WAV and its MIDI file ----------------------------------------------------------------

// A small reader of what the MIDI file holds: per note its key, start and end tick and the
// pitch bend in force at its start.
struct MidiNote {
    // Equal on and off ticks mark a note that has not ended yet. 8192 is the middle of the 14-bit
    // bend range, no bend at all.
    int key = 0;
    std::uint32_t on = 0, off = 0;
    int bend = 8192;
};
// The values set here stay when the header is not accepted or no bend range is sent, so the
// comparisons in the test fail instead of passing by chance.
struct MidiContents {
    int format = -1, tracks = 0, division = 0;
    int bendRange = -1;
    std::vector<MidiNote> notes;
};

// Reads a file of one track in which every event carries its own status byte; a data byte in that
// place ends in the default case as a failure. The at() calls throw on a file that breaks off
// early, so a wrong length cannot read past the bytes.
MidiContents readMidi(const std::vector<std::uint8_t>& b) {
    MidiContents m;
    // Reads n bytes from a position as a big-endian number, the byte order of MIDI files: 00 00 00
    // 06 gives 6.
    const auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int k = 0; k < n; ++k) v = (v << 8) | b.at(at + static_cast<std::size_t>(k));
        return v;
    };
    if (b.size() < 22 || std::string(b.begin(), b.begin() + 4) != "MThd" || be(4, 4) != 6) return m;
    m.format = static_cast<int>(be(8, 2));
    m.tracks = static_cast<int>(be(10, 2));
    m.division = static_cast<int>(be(12, 2));
    if (std::string(b.begin() + 14, b.begin() + 18) != "MTrk") return m;
    // The first 22 bytes are the 14 of the file header and the 8 of the track's own head, whose
    // last four hold the length. The check that follows demands that the track ends exactly with
    // the file.
    const std::size_t end = 22 + be(18, 4);
    EXPECT_EQ(end, b.size());
    std::size_t p = 22;
    std::uint32_t tick = 0;
    int bend = 8192, rpn = -1;
    while (p < end) {
        // A delta time has seven bits per byte, high part first, and a set top bit says that
        // another byte follows. The bytes 87 40 give 7 * 128 + 64 = 960 ticks.
        std::uint32_t delta = 0;
        do delta = (delta << 7) | (b.at(p) & 0x7F);
        while (b.at(p++) & 0x80);
        tick += delta;
        const int status = b.at(p++);
        if (status == 0xFF) {
            // Declarators in one statement are evaluated from left to right, so the type is read
            // before the length. The length is taken as a single byte, which is enough for events
            // of up to 127 bytes.
            const int type = b.at(p++), length = b.at(p++);
            p += static_cast<std::size_t>(length);
            if (type == 0x2F) break;
            continue;
        }
        const int d1 = b.at(p++), d2 = b.at(p++);
        switch (status & 0xF0) {
            // The low seven bits come first: 00 40 gives 64 * 128 = 8192, the middle.
            case 0xE0: bend = d1 | (d2 << 7); break;
            // A note keeps the bend in force when it starts, so a bend sent after its note-on
            // would go to the next note. Velocity is not looked at: a note-on with velocity 0
            // counts as a new note here, not as an end.
            case 0x90: m.notes.push_back({d1, tick, tick, bend}); break;
            case 0x80:
                // Closes the open notes of this key. Earlier notes of the same key already have an
                // end tick and keep it.
                for (MidiNote& n : m.notes)
                    if (n.key == d1 && n.off == n.on) n.off = tick;
                break;
            case 0xB0:
                // The bend range is registered parameter 0: controller 101 selects it and
                // controller 6 then sets the semitones. Without the selection a controller 6 is
                // passed over, as are the other controllers.
                if (d1 == 101) rpn = d2 == 0 ? 0 : -1;
                if (d1 == 6 && rpn == 0) m.bendRange = d2;
                break;
            default: ADD_FAILURE() << "unexpected status " << status;
        }
    }
    return m;
}

TEST(PitchTool, FindsTheNotesOfTheDemoFileAndWritesThemAsMidi) {
    wavtest::TempFolder folder;
    const std::string notesCsv = folder.file("notes.csv"), midiPath = folder.file("demo.mid");
    const ToolRun run = runTool({MELODRAXIUM_DEMO_WAV, "--tracker", "view", "--notes", notesCsv, "--midi", midiPath});
    ASSERT_EQ(run.code, kExitDone) << run.err;
    const std::vector<ReportedNote> notes = readNotesCsv(notesCsv);

    // The generator's melody, with repeated notes run together as the report runs them (they
    // follow each other without a gap): the name and the deviation of each.
    struct Sung {
        std::string name;
        double cents;
    };
    std::vector<Sung> melody;
    for (const demo::Note& n : demo::kMelody) {
        // The generator counts from A4 and noteName from C3, and A4 lies 21 semitones above C3.
        const std::string name = noteName(n.semitonesFromA4 + 21);
        // A note with the name of the one before extends that entry instead of adding one. If it
        // deviates from pitch, its deviation becomes the expected value for the whole run.
        if (melody.empty() || melody.back().name != name) melody.push_back({name, n.centsOff});
        else if (n.centsOff != 0) melody.back().cents = n.centsOff;
    }
    ASSERT_EQ(notes.size(), melody.size()) << run.out;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        SCOPED_TRACE(std::to_string(k) + ": " + melody[k].name);
        EXPECT_EQ(notes[k].name, melody[k].name);
        // Within 5 cents of what was sung; the vibrato and the glides in from the notes before
        // move the median a little.
        EXPECT_NEAR(notes[k].cents, melody[k].cents, 5.0);
    }
    EXPECT_EQ(melody[2].cents, 40.0);  // the third note, sung sharp
    EXPECT_EQ(melody.back().cents, -35.0);  // the last, sung flat

    const MidiContents midi = readMidi(wavtest::readBytes(midiPath));
    EXPECT_EQ(midi.format, 0);
    EXPECT_EQ(midi.tracks, 1);
    EXPECT_EQ(midi.division, kMidiTicksPerQuarter);
    EXPECT_EQ(midi.bendRange, kMidiBendRangeSemitones);
    ASSERT_EQ(midi.notes.size(), notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k) {
        SCOPED_TRACE(notes[k].name);
        // C4 is MIDI note 60.
        EXPECT_EQ(noteName(midi.notes[k].key - 48), notes[k].name);
        // At 960 ticks per second one tick is about 1.04 ms, so the tolerance of 0.002 s allows
        // for rounding to a tick but not for a shifted note.
        EXPECT_NEAR(midi.notes[k].on / 960.0, notes[k].start, 0.002);
        EXPECT_NEAR(midi.notes[k].off / 960.0, notes[k].end, 0.002);
        // A bend of 8192 +- 4096 per semitone at a range of two.
        EXPECT_NEAR((midi.notes[k].bend - 8192) / 4096.0 * 100.0, notes[k].cents, 0.1);
    }
    // Fixed values besides the comparison with the report, so that an error shared by the CSV and
    // the MIDI output shows as well. The limits work out as 8192 + 1433 = 9625 for the sharp note,
    // where 40 cents give about 9830, and 8192 - 1228 = 6964 for the flat one, where 35 cents give
    // about 6758.
    EXPECT_EQ(midi.notes.front().key, 55);  // G3
    EXPECT_GT(midi.notes[2].bend, 8192 + 4096 * 35 / 100);  // E4 bent up by about 40 cents
    EXPECT_LT(midi.notes.back().bend, 8192 - 4096 * 30 / 100);
}

// --- An ensemble for the YIN tracker -----------------------------------------------------------

TEST(PitchTool, YinListsEveryNoteOfAnEnsembleWithinSixCents) {
    constexpr int kRate = 44100;
    struct EnsembleNote {
        int semitone;
        double cents;
    };
    const EnsembleNote kNotes[] = {{9, 0}, {12, 25}, {16, -30}, {14, 15}, {7, -20}};
    // The mean of the three is about -0.3 cents, so the voices together stay centred on the
    // written note, well inside the 6 cents allowed.
    const double kDetune[] = {-9.0, 0.0, 8.0};  // cents of the three voices
    // The fixed seed makes the signal the same on every run with the same standard library.
    std::mt19937 random(15);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::uniform_real_distribution<double> phase0(0.0, 6.283);

    std::vector<double> signal(kRate, 0.0);  // 1 s of silence first
    for (const EnsembleNote& note : kNotes) {
        const int length = kRate * 8 / 10;
        std::vector<double> tone(static_cast<std::size_t>(length), 0.0);
        for (int v = 0; v < 3; ++v) {
            const double f = hzOf(note.semitone, note.cents + kDetune[v]);
            // The voices swing at 4.8, 5.5 and 6.2 Hz from random phases, so their vibratos drift
            // against each other as singers' do.
            const double vibratoRate = 4.8 + 0.7 * v, vibratoPhase = phase0(random);
            double phase = phase0(random);
            for (int i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double fi = f * std::pow(2.0, 12.0 * std::sin(6.283 * vibratoRate * t + vibratoPhase) / 1200.0);
                phase += 6.283185307 * fi / kRate;
                double s = 0.0;
                // Eight harmonics falling as 1/k, with one raised by 1/0.6 per voice: the
                // fundamental in the first, the second harmonic in the second, the third in the
                // third. This gives the voices different colours at the same pitch.
                for (int k = 1; k <= 8; ++k) s += std::sin(k * phase) / (k * (v + 1 == k ? 0.6 : 1.0));
                // Even if all 24 partials peaked at once, the factor 0.09 would keep the sum of
                // the three voices at about 0.84.
                tone[static_cast<std::size_t>(i)] += 0.09 * s;
            }
        }
        for (int i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double envelope = std::min({1.0, t / 0.05, (0.8 - t) / 0.05});
            // The noise is added after the envelope, so it does not fade with the tone.
            signal.push_back(tone[static_cast<std::size_t>(i)] * envelope + noise(random));
        }
        signal.insert(signal.end(), kRate * 4 / 10, 0.0);
    }
    // Comes before the last two seconds are appended: the gaps between the notes get faint noise,
    // a fifth as strong as that in the tones, while the end stays fully silent.
    for (double& s : signal) s += noise(random) * 0.2;
    signal.insert(signal.end(), kRate * 2, 0.0);  // 9.0 s in all

    wavtest::TempFolder folder;
    const std::string wav = folder.file("choir.wav"), notesCsv = folder.file("notes.csv");
    writeMono16(wav, signal, kRate);
    const ToolRun run = runTool({wav, "--tracker", "yin", "--notes", notesCsv});
    ASSERT_EQ(run.code, kExitDone) << run.err;
    EXPECT_NE(run.out.find("Verfahren: YIN (aubio)"), std::string::npos) << run.out;
    const std::vector<ReportedNote> notes = readNotesCsv(notesCsv);
    ASSERT_EQ(notes.size(), std::size(kNotes)) << run.out;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        // Turns the sung frequency into a name and cents through the program's own rounding, so a
        // deviation of more than 50 cents added to kNotes would still be compared with the right
        // neighbour.
        const NotePitch truth = nearestNote(hzOf(kNotes[k].semitone, kNotes[k].cents), 440.0);
        SCOPED_TRACE(noteName(truth.semitone));
        EXPECT_EQ(notes[k].name, noteName(truth.semitone));
        EXPECT_NEAR(notes[k].cents, truth.cents, 6.0);
    }
}

// --- Refused files and the command line -------------------------------------------------------

TEST(PitchTool, RefusesWhatTheProgramRefusesWithItsMessage) {
    // One kind of recording and the exact lines the tool must print for it. A spec names the one
    // property that differs; the rest keep their defaults.
    struct Case {
        const char* what;
        session::WavSpec spec;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"stereo", {.channels = 2},
         {"Problem mit der zu bearbeitenden Audiodatei.", "MELODRAXIUM nimmt nur MONO.",
          "Beispiel: Solospur aus Mehrspur-Projekt."}},
        {"8 bit", {.bits = 8}, {"Problem mit der zu bearbeitenden Audiodatei.", "Quantisierung nur 16 Bit erlaubt"}},
        {"5 s", {.seconds = 5.0}, {"Datei ist zu kurz.  8 Sekunden minimal.", "Das Programm wird beendet."}},
    };
    wavtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is used in each round, so each recording replaces the one before.
        const std::string path = folder.file("take.wav");
        session::writeWav(path, c.spec);
        const std::string notesCsv = folder.file("notes.csv");
        const ToolRun run = runTool({path, "--notes", notesCsv});
        EXPECT_EQ(run.code, kExitRefused);
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        // The whole of stderr is compared, so an additional line would fail too, and stdout must
        // stay empty.
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::ifstream(notesCsv).good()) << "no report for a refused file";
    }
    // The shortened path in this message is empty, unlike the one for the text file below, which
    // shows its last nine characters, "tizen.wav". That second message also lacks the line about
    // the program ending.
    const ToolRun missing = runTool({folder.file("nothing.wav")});
    EXPECT_EQ(missing.code, kExitRefused);
    EXPECT_EQ(missing.err, "Datei ...nicht vorhanden oder nicht WAV.\nDas Programm wird beendet.\n");
    // A file that is no WAV at all: the program names it and goes back to its start screen.
    const std::string text = folder.file("Notizen.wav");
    std::ofstream(text) << "keine Audiodaten\n";
    const ToolRun notWav = runTool({text});
    EXPECT_EQ(notWav.code, kExitRefused);
    EXPECT_EQ(notWav.err, "Datei ...tizen.wavnicht vorhanden oder nicht WAV.\n");
}

TEST(PitchTool, ShowsProgressForLongFilesOnly) {
    wavtest::TempFolder folder;
    const std::string shortFile = folder.file("short.wav"), longFile = folder.file("long.wav");
    // The two lengths lie one second on either side of a minute. Progress goes to stderr, so the
    // report on stdout stays free of it.
    session::writeWav(shortFile, {.seconds = 59.0});
    session::writeWav(longFile, {.seconds = 61.0});
    const ToolRun quiet = runTool({shortFile});
    EXPECT_EQ(quiet.code, kExitDone);
    EXPECT_EQ(quiet.err, "");
    // The file is read, filtered and measured in one pass, whose progress is shown in tenths.
    for (const char* tracker : {"yin", "view"}) {
        SCOPED_TRACE(tracker);
        const ToolRun shown = runTool({longFile, "--tracker", tracker});
        EXPECT_EQ(shown.code, kExitDone);
        EXPECT_TRUE(shown.err.starts_with("Analyse: ")) << shown.err;
        EXPECT_TRUE(shown.err.ends_with("Analyse: 100 %\n")) << shown.err;
    }
}

TEST(PitchTool, ReportsAnOutputThatCannotBeWritten) {
    wavtest::TempFolder folder;
    const std::string wav = folder.file("take.wav");
    session::writeWav(wav, {});
    // The folder does not exist, so opening the file fails whatever rights the test runs with. The
    // recording itself is accepted, which makes this exit code differ from that of a refused file.
    const std::string unwritable = folder.file("no-such-folder") + "/notes.csv";
    const ToolRun run = runTool({wav, "--notes", unwritable});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.err, "Die Datei " + unwritable + " kann nicht geschrieben werden.\n");
}

TEST(PitchTool, NeverWritesAnOutputOverTheRecording) {
    wavtest::TempFolder folder;
    const std::string wav = folder.file("take.wav");
    session::writeWav(wav, {});
    // Kept from before the first run and compared after each one, so even a file that was opened
    // and cut to nothing would be noticed.
    const std::vector<std::uint8_t> recording = wavtest::readBytes(wav);
    for (const char* option : {"--csv", "--notes", "--midi"}) {
        SCOPED_TRACE(option);
        // Also under another spelling of the same path.
        const std::string same = folder.file(".") + "/take.wav";
        const ToolRun run = runTool({wav, option, same});
        EXPECT_EQ(run.code, kExitUsage);
        EXPECT_EQ(run.err, std::string("melodraxium-pitch: ") + option + " " + same +
                               " würde die Audiodatei überschreiben.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(wavtest::readBytes(wav), recording);
    }
}

TEST(PitchArguments, ParsesOptionsAndRefusesWrongOnes) {
    // Mixes both ways to give a value, "--calib=430" and "--offset 2", and takes the filter name
    // in lower case.
    const ParsedPitchArguments all = parsePitchArguments(
        {"take.wav", "--filter", "hoch", "--calib=430", "--offset", "2", "--tracker", "yin", "--csv", "t.csv",
         "--notes", "n.csv", "--midi", "m.mid"});
    ASSERT_EQ(all.command, PitchCommand::Analyse) << all.error;
    EXPECT_EQ(all.options.input, "take.wav");
    EXPECT_EQ(all.options.filter, 5);
    EXPECT_EQ(all.options.calibrationHz, 430);
    EXPECT_EQ(all.options.offsetSteps, 2);
    EXPECT_EQ(all.options.tracker, Tracker::Yin);
    EXPECT_EQ(all.options.csvPath, "t.csv");
    EXPECT_EQ(all.options.notesPath, "n.csv");
    EXPECT_EQ(all.options.midiPath, "m.mid");

    // After "--" nothing is read as an option, so a file name may begin with a dash.
    const ParsedPitchArguments plain = parsePitchArguments({"--", "-odd.wav"});
    ASSERT_EQ(plain.command, PitchCommand::Analyse);
    EXPECT_EQ(plain.options.input, "-odd.wav");
    EXPECT_EQ(plain.options.filter, 2);  // FILTER UMIT, as the program starts
    EXPECT_EQ(plain.options.tracker, Tracker::Yin);
    EXPECT_EQ(parsePitchArguments({"a.wav", "--tracker=view"}).options.tracker, Tracker::View);

    EXPECT_EQ(parsePitchArguments({"--help"}).command, PitchCommand::Help);
    EXPECT_NE(helpText().find("yin: das YIN-Verfahren von aubio, Methode yinfast (Vorgabe)"), std::string::npos);
    // The version is asked for although an input file is named too; the request wins over the
    // analysis.
    EXPECT_EQ(parsePitchArguments({"x.wav", "--version"}).command, PitchCommand::Version);
    // In order: no input, two inputs, an unknown filter, a calibration too low, one that is not a
    // whole number, an offset past the four steps, an unknown tracker, an option without its value
    // and an unknown option.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"a.wav", "b.wav"},
        {"a.wav", "--filter", "TENOR"},
        {"a.wav", "--calib", "359"},
        {"a.wav", "--calib", "440.5"},
        {"a.wav", "--offset", "5"},
        {"a.wav", "--tracker", "fft"},
        {"a.wav", "--midi"},
        {"a.wav", "--loud"},
    };
    for (const auto& args : wrong) {
        const ParsedPitchArguments parsed = parsePitchArguments(args);
        // back() must not be called on the empty list of the first case, hence the choice of text.
        EXPECT_EQ(parsed.command, PitchCommand::Usage) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(parsed.error.empty());
    }
    // The file a.wav does not exist, yet the message is about the option: the command line is
    // judged before a file is opened.
    const ToolRun run = runTool({"a.wav", "--loud"});
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_EQ(run.err, "melodraxium-pitch: Unbekannte Option \"--loud\".\n" + usageText());
}

TEST(PitchArguments, OffsetStepsAsTheProgramStepsThem) {
    // The last two values are 0.33 and 0.66 less one, so the steps run up, drop below zero and
    // climb back.
    const float expected[] = {0.0f, 0.33f, 0.66f, -0.67f, -0.34f};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(noteOffsetAfterSteps(k), expected[k], 1e-5f) << k;
    // Compared exactly, unlike the others: adding 0.33 once more to -0.34 would leave -0.01, and
    // the offset must return to a true zero.
    EXPECT_EQ(noteOffsetAfterSteps(5), 0.0f);  // a fifth press is back at 0
}

}  // namespace
}  // namespace melo::pitchtool
