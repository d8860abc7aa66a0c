/*
 * Builds the bytes of a MIDI file in memory from a list of notes. Absolute times become ticks, and
 * the track writer turns these into distances from the event before. The track is finished first,
 * because its byte length stands ahead of it in the file.
 */
#include "audio/midi_file.h"

#include <algorithm>
#include <cmath>

namespace melo {

namespace {

constexpr int kChannel = 0;
constexpr int kVelocity = 96;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF));
}

// Seven bits a byte, highest group first, the top bit set on all but the last: 960 becomes 0x87
// 0x40. Five groups hold any 32-bit value.
void putVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

// Events in time order; each is written with the ticks since the one before.
class TrackWriter {
public:
    void event(std::uint32_t tick, std::initializer_list<std::uint8_t> bytes) {
        // A tick before the last one gives a distance of 0 instead of wrapping round to a huge
        // one.
        putVariableLength(data_, tick - std::min(tick, lastTick_));
        lastTick_ = std::max(tick, lastTick_);
        data_.insert(data_.end(), bytes);
    }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::uint32_t lastTick_ = 0;
};

std::uint32_t tickOf(double seconds) {
    // The upper clamp keeps the result within 32 bits: 4.0e6 s make 3840000000 ticks.
    return static_cast<std::uint32_t>(std::llround(std::clamp(seconds, 0.0, 4.0e6) * kMidiTicksPerSecond));
}

}  // namespace

int midiBendFor(double cents) {
    // 50 cents give 8192 + 2048 = 10240; 200 cents would give 16384 and are held at 16383.
    const double value = 8192.0 + cents / (100.0 * kMidiBendRangeSemitones) * 8192.0;
    return static_cast<int>(std::clamp(std::lround(value), 0L, 16383L));
}

std::vector<std::uint8_t> buildMidiFile(const std::vector<SteadyNote>& notes) {
    constexpr std::uint8_t controller = 0xB0 | kChannel, noteOn = 0x90 | kChannel, noteOff = 0x80 | kChannel,
                           bend = 0xE0 | kChannel;
    TrackWriter track;
    track.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us per quarter: 120 per minute
    // Pitch-bend range (registered parameter 0) of two semitones, then no parameter selected.
    track.event(0, {controller, 101, 0});
    track.event(0, {controller, 100, 0});
    track.event(0, {controller, 6, kMidiBendRangeSemitones});
    track.event(0, {controller, 38, 0});
    track.event(0, {controller, 101, 127});
    track.event(0, {controller, 100, 127});

    std::uint32_t end = 0;
    for (const SteadyNote& note : notes) {
        const int key = kMidiNoteOfC3 + note.semitone;
        if (key < 0 || key > 127) continue;
        // Notes never overlap: an early one waits for the end of the last, and each lasts at least
        // one tick. With end at 960, ticks 864 to 912 become 960 to 961.
        const std::uint32_t on = std::max(tickOf(note.startSeconds), end);
        const std::uint32_t off = std::max(tickOf(note.endSeconds), on + 1);
        const int value = midiBendFor(note.medianCents);
        // Sent ahead of the note-on so that the note starts at its pitch; low seven bits first,
        // 10240 as 0 and 80.
        track.event(on, {bend, static_cast<std::uint8_t>(value & 0x7F), static_cast<std::uint8_t>(value >> 7)});
        track.event(on, {noteOn, static_cast<std::uint8_t>(key), kVelocity});
        track.event(off, {noteOff, static_cast<std::uint8_t>(key), 0});
        end = off;
    }
    track.event(end, {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    putBigEndian(file, 6, 4);
    putBigEndian(file, 0, 2);  // format 0
    putBigEndian(file, 1, 2);  // one track
    putBigEndian(file, kMidiTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBigEndian(file, static_cast<std::uint32_t>(track.data().size()), 4);
    file.insert(file.end(), track.data().begin(), track.data().end());
    return file;
}

}  // namespace melo
