// The notes of the intonation report as a standard MIDI file, byte for byte: header chunk,
// tempo, the pitch-bend range, and per note a bend, a note-on and a note-off with
// variable-length delta times.
#include "audio/midi_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace melo {
namespace {

TEST(MidiFile, WritesFormatZeroWithTempoBendRangeAndTheNotes) {
    const std::vector<SteadyNote> notes = {
        {.startSeconds = 0.5, .endSeconds = 1.0, .semitone = 21, .medianCents = -50.0},   // A4, MIDI 69
        {.startSeconds = 3.0, .endSeconds = 4.0, .semitone = 120, .medianCents = 0.0},    // above MIDI 127: left out
        {.startSeconds = 20.0, .endSeconds = 20.25, .semitone = -13, .medianCents = 25.0},  // H1, MIDI 35
    };
    const std::vector<std::uint8_t> file = buildMidiFile(notes);
    ASSERT_EQ(file.size(), 22u + 64u);
    const std::uint8_t velocityA = file[22 + 39], velocityB = file[22 + 54];
    EXPECT_GT(velocityA, 0);
    EXPECT_EQ(velocityA, velocityB);
    const std::vector<std::uint8_t> expected = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,  // format 0, one track, 480 per quarter
        'M', 'T', 'r', 'k', 0, 0, 0, 64,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us per quarter: 960 ticks per second
        0x00, 0xB0, 101, 0, 0x00, 0xB0, 100, 0,    // registered parameter 0, the bend range:
        0x00, 0xB0, 6, 2, 0x00, 0xB0, 38, 0,       // two semitones, no cents
        0x00, 0xB0, 101, 127, 0x00, 0xB0, 100, 127,
        0x83, 0x60, 0xE0, 0x00, 0x30,              // at 480: bend 6144, 50 cents down
        0x00, 0x90, 69, velocityA,
        0x83, 0x60, 0x80, 69, 0x00,                // at 960
        0x81, 0x8E, 0x40, 0xE0, 0x00, 0x48,        // at 19200 (delta 18240): bend 9216, 25 cents up
        0x00, 0x90, 35, velocityB,
        0x81, 0x70, 0x80, 35, 0x00,                // at 19440
        0x00, 0xFF, 0x2F, 0x00,
    };
    EXPECT_EQ(file, expected);
}

TEST(MidiFile, BendValuesForTwoSemitonesEachWay) {
    EXPECT_EQ(midiBendFor(0.0), 8192);
    EXPECT_EQ(midiBendFor(50.0), 10240);
    EXPECT_EQ(midiBendFor(-50.0), 6144);
    EXPECT_EQ(midiBendFor(-200.0), 0);
    EXPECT_EQ(midiBendFor(200.0), 16383);  // 16384 does not fit in 14 bits
}

}  // namespace
}  // namespace melo
