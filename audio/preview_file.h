// The audition file: the visible stretch of the track, unedited or with the draft, with the
// accompaniment mixed in through a simple limiter, faded in and out at its ends and written
// as a 16-bit WAV file with the plain 44-byte header.
//
// The mixing and the fades are kept apart from the file so that they can be tested and timed
// on their own; writePreviewFile puts them together with the program's state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/offset_array.h"

namespace melo {

struct AppState;

// The accompaniment as the mix sees it: the raw bytes of its data chunk (16-bit little-endian
// samples, left then right in a stereo frame) and how it is read.
struct PreviewAccompaniment {
    enum class Layout { None, Mono, Stereo };
    Layout layout = Layout::None;
    std::span<const std::uint8_t> data;
};

// Mixes the voice values for window indices 1, 2, ..., voice.size() (voice[0] is index 1) of
// a view starting at track sample `viewStart`; window index i lines up with accompaniment
// sample (or frame) viewStart + i - 1, counted from 0.
//  - None: each value is voice x soloVolume, rounded halves to even; no limiter, no clamp.
//  - Mono: (voice x soloVolume + accompaniment x accompVolume) x limiterGain, limited (the
//    gain is cut by 0.93 above 31766 and again above 32466 while it is above 0.3, and the
//    value scaled by the cut gain), the gain recovered by 0.05 % up to 1.0, the value clamped
//    to +-32766.
//  - Stereo: the same for the left and right values of each frame, the gain recovering once
//    per frame after the left value; the output interleaves left and right.
// An accompaniment sample counts only while its data reach past it (a mono sample n needs
// 2 (n + 1) < data size, a stereo frame n needs 4 (n + 1) + 3 < data size); beyond, it is 0.
// `limiterGain` is carried in and out: it lives from one audition to the next.
std::vector<std::int16_t> mixPreviewSamples(std::span<const std::int16_t> voice, std::int64_t viewStart,
                                            float soloVolume, float accompVolume,
                                            const PreviewAccompaniment& accompaniment, float& limiterGain);

// The three fades over the finished values, counted in values (not frames), each product
// rounded towards minus infinity: in over the first 8000 values by (j / 8000)^1.4, out over
// the last 12000 by j / 12000 and once more over the last 3000 by min(j / 2000, 1), j counted
// from the first value or back from the last one. A shorter stretch is faded over its whole
// length by each.
void fadePreviewSamples(std::span<std::int16_t> values);

// The audition file of this copy: tempFolder + "/MELODRAXIUM_REHEARSAL" + the copy's name
// suffix + ".wav".
std::string previewFilePath(const AppState& app);

// Renders the window of `source` (kept as preview.source; 0 counts as 1: sourceWindow;
// 2: draftWindow) for the
// view, mixes in the accompaniment with the volumes of the settings, fades it and writes the
// file at preview.path (writeTempFile: a new file of mode 0600, never through a link), then
// waits 20 ms. When the temporary folder had to be claimed again under other names
// (keepTempFolderClaimed), preview.path follows them first. Without an accompaniment its
// channel count is set to 1. When the file cannot be written completely (the temporary folder
// missing, unwritable or full), preview.written is false, no file is left, and a message box
// says so for 10 s (a key ends it) before the screen is redrawn; playPreview then plays
// nothing.
void writePreviewFile(AppState& app, std::int16_t source);

// The audition file's bytes, ready to write: what writePreviewFile writes for `window` (the
// draft or the unedited window), and the limiter's gain after them. Reads the state only, so
// it may run on a worker thread while the program waits.
struct PreparedPreview {
    std::vector<std::uint8_t> bytes;
    float limiterGain = 1.0f;
};
PreparedPreview preparePreview(const AppState& app, const OffsetArray<std::int16_t>& window);

// writePreviewFile with bytes prepared for the window of preview.source.
void writePreviewFile(AppState& app, const PreparedPreview& prepared);

// writePreviewFile in its parts, for a caller that writes the file during a wait of its own:
// storePreviewFile writes the prepared bytes (setting preview.written) and returns at once;
// after it the file wants kWrittenWaitMs before it is touched again. reportUnwrittenPreview
// shows the message of a file that could not be written, as writePreviewFile does.
constexpr int kWrittenWaitMs = 20;
bool storePreviewFile(AppState& app, const PreparedPreview& prepared);
void reportUnwrittenPreview(AppState& app);

}  // namespace melo
