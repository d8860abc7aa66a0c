// Stretches of steady pitch from a pitch track: what joins points into a note and what ends it.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/note_report.h"

namespace melo {
namespace {

// Points every 5 ms from `from` to `to` seconds at a pitch given as semitones above C3.
void addRun(std::vector<PitchPoint>& track, double from, double to, double semitones) {
    for (double t = from; t <= to + 1e-9; t += 0.005)
        track.push_back({t, 440.0 * std::pow(2.0, (semitones - 21.0) / 12.0), 5000});
}

TEST(NoteReport, StrayPointsAGlideAndGapsAsASingerHearsThem) {
    std::vector<PitchPoint> track;
    addRun(track, 0.0, 0.5, 21.2);             // A4, 20 cents sharp ...
    track.push_back({0.502, 880.0, 5000});     // ... with one octave slip inside
    track.push_back({0.504, 110.0, 5000});     // and one an octave below,
    addRun(track, 0.506, 1.0, 21.2);           // which do not end the note
    for (int k = 1; k <= 8; ++k)               // a 40 ms glide up to H4
        track.push_back({1.0 + 0.005 * k, 440.0 * std::pow(2.0, (0.2 + 1.8 * k / 8.0) / 12.0), 5000});
    addRun(track, 1.045, 1.6, 22.9);           // H4, 10 cents flat
    addRun(track, 1.65, 1.75, 12.0);           // after a gap: C4 for only 100 ms, no note
    addRun(track, 1.80, 2.10, 12.0);           // after another gap: C4 for 300 ms

    const std::vector<SteadyNote> notes = findSteadyNotes(track, 440.0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].semitone, 21);
    EXPECT_NEAR(notes[0].medianCents, 20.0, 0.5);
    EXPECT_NEAR(notes[0].startSeconds, 0.0, 1e-9);
    EXPECT_NEAR(notes[0].endSeconds, 1.02, 0.011);  // the start of the glide stays with it
    EXPECT_EQ(notes[1].semitone, 23);
    EXPECT_NEAR(notes[1].medianCents, -10.0, 0.5);
    EXPECT_NEAR(notes[1].endSeconds, 1.6, 0.006);
    EXPECT_EQ(notes[2].semitone, 12);
    EXPECT_NEAR(notes[2].startSeconds, 1.80, 1e-9);
    EXPECT_NEAR(notes[2].medianCents, 0.0, 0.5);

    // The calibration moves the notes: with A = 430 Hz the first is about 60 cents sharp of A4,
    // so it is named A#4, 40 cents flat.
    const std::vector<SteadyNote> at430 = findSteadyNotes(track, 430.0);
    ASSERT_FALSE(at430.empty());
    EXPECT_EQ(at430[0].semitone, 22);
    EXPECT_NEAR(at430[0].medianCents, 20.0 + 1200.0 * std::log2(440.0 / 430.0) - 100.0, 0.5);
}

TEST(NoteReport, NothingFromAnEmptyOrScatteredTrack) {
    EXPECT_TRUE(findSteadyNotes({}, 440.0).empty());
    std::vector<PitchPoint> scattered;
    for (int k = 0; k < 200; ++k)  // every point a fifth away from the one before
        scattered.push_back({0.005 * k, k % 2 ? 220.0 : 330.0, 5000});
    EXPECT_TRUE(findSteadyNotes(scattered, 440.0).empty());
}

}  // namespace
}  // namespace melo
