// KLANG through the whole program: SHIFT lines of +2, -3 and +7 semitones rendered as Band and
// as Stimme on a sung vowel, a synthesised voice and a diphone voice from real recordings,
// measured on the audition; F12 with a draft waiting; the settings file and --klang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/cp437.h"
#include "state/settings_file.h"
#include "tests/engine/voice_probe.h"
#include "tests/session/line_session.h"

namespace melo::session {
namespace {

using namespace probe;

constexpr double kRate = 44100;
constexpr double kRowsPerSemitone = 381.0 * 0.69314718055994530942 / 12.0;

long indexAt(int x, long length = 170914) { return std::lround(std::nearbyint((x - 26) * static_cast<double>(length) / 774.0)); }

// A voice made by an outside speech program at 44.1 kHz mono, scaled by `gain`, or nothing
// where the program, its voice or sox is missing. `make` writes `raw` (any rate sox reads).
// Without dither (-D): sox's dither is random, and would give other figures at each run.
std::vector<double> sampledVoice(const wavtest::TempFolder& folder, const std::string& name,
                                 const std::function<std::string(const std::string& raw)>& make, double gain) {
    const std::string raw = folder.file(name + "-raw.wav"), wav = folder.file(name + ".wav");
    if (std::system(make(raw).c_str()) != 0 ||
        !wavtest::sox("-D " + wavtest::quoted(raw) + " -r 44100 -c 1 -b 16 " + wavtest::quoted(wav)))
        return {};
    const std::vector<std::uint8_t> bytes = wavtest::readBytes(wav);
    std::vector<double> v;
    for (std::size_t k = 44; k + 1 < bytes.size(); k += 2)
        v.push_back(static_cast<double>(static_cast<std::int16_t>(bytes[k] | bytes[k + 1] << 8)) * gain);
    return v;
}

// A spoken voice from espeak-ng (German, slow, five syllables with pauses), a formant synthesiser.
std::vector<double> spokenVoice(const wavtest::TempFolder& folder) {
    return sampledVoice(
        folder, "espeak",
        [](const std::string& raw) {
            return "espeak-ng -v de -s 90 -p 40 -g 25 -w " + wavtest::quoted(raw) +
                   " 'Taa Paa Kaa Taa Paa Kaa Taa Paa' >/dev/null 2>&1";
        },
        1.5);
}

// A voice cut from a real speaker's recordings: festival's diphone voice kal_diphone (residual
// excited LPC, 16 kHz), slowed down; six sustained syllables, the commas give the pauses that
// the onsets are measured at, and the 4.5 s cover the held part of the line.
std::vector<double> diphoneVoice(const wavtest::TempFolder& folder) {
    const std::string setup = folder.file("festival.scm"), text = folder.file("festival.txt");
    std::ofstream(setup) << "(voice_kal_diphone)\n(Parameter.set 'Duration_Stretch 1.6)\n";
    std::ofstream(text) << "mama, nana, lala, mama, nana, lala.\n";
    return sampledVoice(
        folder, "festival",
        [&](const std::string& raw) {
            return "text2wave -eval " + wavtest::quoted(setup) + " -o " + wavtest::quoted(raw) + " " +
                   wavtest::quoted(text) + " >/dev/null 2>&1";
        },
        1.0);
}

struct Figures {
    double pitchCents = 0;  // median error against the intended shift over the held part
    double f1 = 0, f2 = 0;  // median formant movement (cents)
    double worstOnsetMs = 0;
    std::size_t onsets = 0;
    JoinFigures in, out;
};

Figures measure(const AppState& app, const std::vector<std::int16_t>& heard, double semitones, bool keepsTime,
                const std::function<double(long)>& reference, bool sungVowelFit) {
    const auto& src = app.windows.sourceWindow;
    const long len = app.view.lengthSamples;
    const auto in = [&](long i) { return i >= 0 && i <= len ? static_cast<double>(src[i]) : 0.0; };
    const auto out = [&](long i) {
        return i >= 1 && i <= static_cast<long>(heard.size()) ? static_cast<double>(heard[static_cast<std::size_t>(i - 1)]) : 0.0;
    };
    Figures f;
    const long hold0 = indexAt(206) + 2000, hold1 = indexAt(600) - 1000, frame = std::lround(0.04 * kRate);
    std::vector<double> errors, hzIn, hzOut, f1, f2;
    for (long k = hold0; k + frame < hold1; k += 441) {
        const bool voicedIn = rms(in, k, k + frame) > 2000, voicedOut = rms(out, k, k + frame) > 1000;
        const double a = voicedIn ? measurePitchHz(in, k, frame, kRate, 70, 700) : 0;
        const double b = voicedOut ? measurePitchHz(out, k, frame, kRate, 70, 700) : 0;
        if (a > 0) hzIn.push_back(a);
        if (b > 0) hzOut.push_back(b);
        // A frame where the measure itself slips (an octave or more on a consonant or a
        // breathy onset of speech) is left out; the sung vowel has none.
        if (keepsTime && a > 0 && b > 0 && std::fabs(cents(b, a) - 100.0 * semitones) < 300) errors.push_back(cents(b, a) - 100.0 * semitones);
        if (a > 0 && b > 0 && (k - hold0) % 2205 == 0) {
            if (sungVowelFit) {
                const Formants o = fittedVowelFormantShift(out, reference, k, kRate);
                f1.push_back(o.f1);
                f2.push_back(o.f2);
            } else {
                const Formants r = measureFormants(reference, k, kRate), o = measureFormants(out, k, kRate);
                if (r.f1 > 0 && o.f1 > 0) f1.push_back(cents(o.f1, r.f1));
                if (r.f2 > 0 && o.f2 > 0) f2.push_back(cents(o.f2, r.f2));
            }
        }
    }
    // The tape plays another part of the voice at each moment: its median against the voice's.
    f.pitchCents = keepsTime ? median(errors) : cents(median(hzOut), median(hzIn)) - 100.0 * semitones;
    f.f1 = median(f1);
    f.f2 = median(f2);
    const std::vector<double> onIn = noteOnsets(in, hold0, hold1, kRate);
    f.onsets = onIn.size();
    for (const double onset : onIn) f.worstOnsetMs = std::max(f.worstOnsetMs, 1000 * std::fabs(attackLagSeconds(in, out, onset, kRate)));
    const long x = std::lround(0.02 * kRate);
    const long s = app.editDraft.startIndex, e = app.editDraft.endIndex;
    f.in = measureJoin(out, in, s, s + x, kRate);
    f.out = measureJoin(out, in, e - x, e, kRate);
    return f;
}

// The table: each voice, each shift, each sound. Band is checked for its pitch only (it plays
// faster or slower, and its formants move with the pitch); Stimme for everything.
TEST(Klang, ShiftsInBothSoundsOnASungVowelAndASpokenVoice) {
    wavtest::TempFolder scratch;
    const std::vector<double> vowel = sungVowel(kRate, 30.0, 147.0, 15.0, 0.55, 0.1, 14000.0);
    const std::vector<double> voice = spokenVoice(scratch);
    const std::vector<double> diphones = diphoneVoice(scratch);
    if (voice.empty()) std::printf("espeak-ng or sox missing: the spoken voice is not rendered\n");
    if (diphones.empty())
        std::printf("festival (text2wave), its voice festvox-kallpc16k or sox missing: the diphone voice is not rendered\n");
    struct Voice {
        const char* name;
        const std::vector<double>* samples;
        double hz;
    };
    for (const Voice v : {Voice{"sung vowel", &vowel, 147.0}, Voice{"spoken voice", &voice, 0.0},
                          Voice{"diphone voice", &diphones, 0.0}}) {
        if (v.samples->empty()) continue;
        const std::vector<double>& samples = *v.samples;
        // The track file takes values of -1 .. 1.
        const auto track = [&](long n) {
            return n < static_cast<long>(samples.size()) ? samples[static_cast<std::size_t>(n)] / 32767.0 : 0.0;
        };
        for (const double semitones : {2.0, -3.0, 7.0}) {
            // The voice sung at the new pitch, for the formants (the sung vowel only; the spoken
            // voice's formants are measured against the voice itself).
            const std::vector<double> higher =
                v.hz > 0 ? sungVowel(kRate, 4.2, v.hz * std::pow(2.0, semitones / 12.0), 15.0, 0.55, 0.1, 14000.0) : samples;
            // Window index i is track sample startSample + i, which the track's value of
            // startSample + i - 1 made (the view starts at the track's beginning).
            long viewStart = 1;
            const auto reference = [&](long i) {
                const long n = viewStart + i - 1;
                return n >= 0 && n < static_cast<long>(higher.size()) ? higher[static_cast<std::size_t>(n)] : 0.0;
            };
            for (const SoundMode mode : {SoundMode::Band, SoundMode::Stimme}) {
                SCOPED_TRACE(std::string(v.name) + " " + std::to_string(semitones) + (mode == SoundMode::Stimme ? " Stimme" : " Band"));
                LineSession l;
                l.useTrack(30.0, track);
                l.chooseTool(LineSession::kStart, EditTool::Shift);
                const int y = 400 - static_cast<int>(std::lround(semitones * kRowsPerSemitone));
                const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{200, 400}, {206, y}, {600, y}});
                l.run(last + 12000, [mode](AppState& app) { app.settings.klang = mode; });
                const AppState& app = l.app();
                viewStart = app.view.startSample;
                ASSERT_EQ(app.editDraft.exists, 1);
                ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
                const std::vector<std::int16_t> heard = l.playedValues(0);
                // The audition covers window indices 1 .. N - 10, one value each: as long as
                // the unedited window's.
                EXPECT_EQ(static_cast<long>(heard.size()), app.view.lengthSamples - 10);
                const double shift = 100.0 * (400 - y) / kRowsPerSemitone / 100.0;  // as drawn
                const Figures f = measure(app, heard, shift, mode == SoundMode::Stimme, reference, v.hz > 0);
                std::printf("%-12s %+g %-6s pitch %+.2f c  F1 %+.0f c F2 %+.0f c  onsets %zu worst %.1f ms  "
                            "join in HF %+.1f dB level %+.2f dB  join out HF %+.1f dB level %+.2f dB\n",
                            v.name, semitones, mode == SoundMode::Stimme ? "Stimme" : "Band", f.pitchCents, f.f1, f.f2,
                            f.onsets, f.worstOnsetMs, f.in.highBandRiseDb, f.in.levelDb, f.out.highBandRiseDb, f.out.levelDb);
                if (mode == SoundMode::Band) {
                    if (v.hz > 0) {
                        EXPECT_LE(std::fabs(f.pitchCents), 5.0);
                    }
                    continue;
                }
                EXPECT_LE(std::fabs(f.pitchCents), 5.0);
                EXPECT_LE(f.worstOnsetMs, 10.0);
                EXPECT_LE(f.in.highBandRiseDb, 6.0);
                EXPECT_LE(f.out.highBandRiseDb, 6.0);
                EXPECT_LE(std::fabs(f.in.levelDb), 1.0);
                EXPECT_LE(std::fabs(f.out.levelDb), 1.0);
                // The formants stay: F1 and F2 move by at most a quarter of the shift, or 80 cents.
                const double formantLimit = std::max(80.0, 0.25 * 100.0 * std::fabs(semitones));
                EXPECT_LE(std::fabs(f.f1), formantLimit);
                EXPECT_LE(std::fabs(f.f2), formantLimit);
            }
        }
    }
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// F12 with a draft waiting renders it again in the other sound (a second audition, other
// samples, the same drawn line), shows the notice and the title, and keeps the choice in the
// settings file; F12 again goes back to the tape, whose draft is the first one again.
TEST(Klang, F12RendersAWaitingDraftAgainAndIsKept) {
    LineSession l;
    l.useTrack(30.0, [](long n) { return sungTone(n, 44100); });
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{200, 400}, {206, 334}, {500, 334}});
    l.s.keyAt(last + 7000, scan::F12);   // to Stimme: rendered and heard again
    l.s.keyAt(last + 14000, scan::F12);  // a key ends the notice; the next F12 back to Band
    l.s.keyAt(last + 14100, scan::F12);
    l.run(last + 30000);  // after the notice's 10 s
    const AppState& app = l.app();
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_EQ(app.settings.klang, SoundMode::Band);
    ASSERT_EQ(l.s.platform.playedFiles().size(), 3u);
    // Stimme gives other samples; the tape's draft of the same line is the first one again,
    // from the drawn line (not from the wider stretch of the Stimme joins).
    EXPECT_NE(l.playedValues(1), l.playedValues(0));
    EXPECT_EQ(l.playedValues(2), l.playedValues(0));
    EXPECT_EQ(app.editDraft.startIndex, indexAt(200) - 800);
    EXPECT_EQ(l.s.platform.windowTitle(), "MELODRAXIUM  V1.4 - 96");
    EXPECT_NE(l.s.settingsFileText().find("Klang=Band\r\n"), std::string::npos);
}

// One F12: the title shows Stimme and the settings file keeps it; the window's close button
// pressed while the notice is up ends the program at once.
TEST(Klang, F12WithoutADraftSwitchesTitleAndSettings) {
    LineSession l;
    l.s.keyAt(LineSession::kStart + 500, scan::F12);
    l.run(LineSession::kStart + 3000);  // during the notice
    EXPECT_EQ(l.s.exitCode, 0);
    EXPECT_LT(l.s.endUs, (LineSession::kStart + 3500) * 1000);
    EXPECT_EQ(l.app().settings.klang, SoundMode::Stimme);
    EXPECT_EQ(l.s.platform.windowTitle(), "MELODRAXIUM  -  Klang: Stimme");
    EXPECT_NE(l.s.settingsFileText().find("Klang=Stimme\r\n"), std::string::npos);
    EXPECT_EQ(l.s.platform.playedFiles().size(), 0u);
}

// The settings file's choice holds at the next start, and --klang overrides it for the run.
TEST(Klang, TheSettingsFileAndTheCommandLineSetTheSound) {
    struct Case { const char* stored; const char* argument; SoundMode expected; };
    for (const Case c : {Case{"Stimme", "", SoundMode::Stimme}, Case{"Stimme", "band", SoundMode::Band},
                         Case{"", "stimme", SoundMode::Stimme}, Case{"Orgel", "", SoundMode::Band}}) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.argument);
        LoopSession l;
        if (*c.stored) writeSetting(l.s.configFolder + "melodraxium.inf", "Klang", c.stored);
        l.s.commandLineKlang = c.argument;
        l.run(LoopSession::kStart + 1000);
        const Session& s = l.s;
        EXPECT_EQ(s.app->settings.klang, c.expected);
        EXPECT_EQ(s.platform.windowTitle() == "MELODRAXIUM  -  Klang: Stimme", c.expected == SoundMode::Stimme);
    }
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// The replay runner passes --klang: a run started in Stimme goes to Band with F12 (and the
// settings file says so); a wrong value is answered with the usage and exit code 2.
TEST(Klang, TheReplayRunnerPassesKlang) {
    Session s;  // for its folders
    writeWav(s.musicFolder + "take.wav", {});
    const auto runner = [&](const std::string& script, std::string& stdoutText) {
        std::ofstream(s.musicFolder + "script.txt") << script;
        const std::string command = std::string("'") + MELODRAXIUM_REPLAY + "' '" + s.musicFolder + "script.txt' '" +
                                    s.musicFolder + "out' >'" + s.musicFolder + "stdout' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(s.musicFolder + "stdout");
        stdoutText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string text;
    EXPECT_EQ(runner("argument --klang\nargument stimme\nargument ${SCRIPTDIR}/take.wav\n"
                     "wait 1000\nkey Space\nwait 1000\nkey Space\nwait 1000\nkey Space\nwait 2000\nkey Esc\n"
                     "wait 3000\nkey F12\nwait 15000\nclose\nwait 500\nkey Enter\n",
                     text),
              0)
        << text;
    EXPECT_EQ(text.rfind("exit code 0, virtual time ", 0), 0u) << text;
    EXPECT_NE(wavtest::readText(s.musicFolder + "out/config/melodraxium.inf").find("Klang=Band\r\n"), std::string::npos);

    EXPECT_EQ(runner("argument --klang\nargument orgel\n", text), 0);
    EXPECT_NE(text.find("Nach --klang \"band\" oder \"stimme\" angeben"), std::string::npos) << text;
    EXPECT_NE(text.find("exit code 2, virtual time 0.000 s"), std::string::npos) << text;
}

}  // namespace
}  // namespace melo::session
