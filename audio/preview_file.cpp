/*
 * Mixes the viewed stretch of the voice with the accompaniment, fades both ends and stores the
 * result as a temporary WAV file. The work has two halves: preparing reads the state without
 * changing it and returns the file's bytes with the limiter gain reached, and storing then puts
 * gain, path and success into app.preview. The gain therefore carries over from one audition to
 * the next. When the file cannot be written, the user gets a message instead of the short wait.
 */
#include "audio/preview_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "state/app_state.h"
#include "state/temp_files.h"
#include "audio/wav_format.h"
#include "display/messages.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kUnwrittenMessageMs = 10000;

constexpr long kFirstCut = 31766;   // above this the limiter cuts the gain once ...
constexpr long kSecondCut = 32466;  // ... and above this once more
constexpr float kMinimumGain = 0.3f;
constexpr double kCutFactor = 0.93;
constexpr double kRecovery = 1.0005;
constexpr long kOutputLimit = 32766;

// The fade lengths count values, not frames, so in stereo they last half as long as in mono.
constexpr std::size_t kFadeInValues = 8000;
constexpr std::size_t kFadeOutValues = 12000;
constexpr std::size_t kSecondFadeValues = 3000;
constexpr long kSecondFadeRamp = 2000;  // the second fade reaches 1.0 after 2000 values

// Joins two bytes, low one first; the caller makes sure that byte + 1 lies inside the data.
std::int16_t sampleAt(std::span<const std::uint8_t> data, std::size_t byte) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[byte] | (data[byte + 1] << 8)));
}

// The limiter on one value that has already been multiplied by the gain: each cut lowers the
// gain and scales the value by the lowered gain once more.
long limit(long v, float& gain) {
    // From gain 1.0, 32000 is cut once to 29760, while 40000 becomes 37200 and then 32174 at gain
    // 0.8649. Once the gain is down to the minimum nothing more is cut, and clampOutput holds the
    // rest.
    if (std::labs(v) > kFirstCut && gain > kMinimumGain) {
        gain = static_cast<float>(gain * kCutFactor);
        v = roundHalfEven(static_cast<double>(v) * gain);
    }
    if (std::labs(v) > kSecondCut && gain > kMinimumGain) {
        gain = static_cast<float>(gain * kCutFactor);
        v = roundHalfEven(static_cast<double>(v) * gain);
    }
    return v;
}

void recover(float& gain) {
    // Slow on purpose of the factor: after one cut to 0.93 it takes about 146 calls to be back at
    // 1.0.
    gain = static_cast<float>(gain * kRecovery);
    if (gain > 1.0f) gain = 1.0f;
}

std::int16_t clampOutput(long v) { return static_cast<std::int16_t>(std::clamp(v, -kOutputLimit, kOutputLimit)); }

// a * numerator / denominator rounded towards minus infinity, exactly (denominator > 0).
long floorScale(long a, long numerator, long denominator) {
    const long product = a * numerator;
    long q = product / denominator;
    // Division truncates towards zero, so a negative product with a remainder goes one lower: -5 *
    // 1 / 2 gives -3, not -2.
    if (product % denominator != 0 && product < 0) --q;
    return q;
}

}  // namespace

// Voice value k meets the accompaniment frame viewStart + k. The result holds one value per voice
// sample, or a left and right pair in stereo. limiterGain is both input and output.
std::vector<std::int16_t> mixPreviewSamples(std::span<const std::int16_t> voice, std::int64_t viewStart,
                                            float soloVolume, float accompVolume,
                                            const PreviewAccompaniment& accompaniment, float& limiterGain) {
    using Layout = PreviewAccompaniment::Layout;
    const double solo = soloVolume, accomp = accompVolume;
    const auto size = static_cast<std::int64_t>(accompaniment.data.size());
    std::vector<std::int16_t> out;

    // Without accompaniment the limiter is bypassed and limiterGain stays as it was; values are
    // only clamped to 16 bits.
    if (accompaniment.layout == Layout::None) {
        out.resize(voice.size());
        for (std::size_t k = 0; k < voice.size(); ++k)
            out[k] = static_cast<std::int16_t>(std::clamp(roundHalfEven(voice[k] * solo), -32768L, 32767L));
        return out;
    }

    float gain = limiterGain;
    if (accompaniment.layout == Layout::Mono) {
        out.resize(voice.size());
        for (std::size_t k = 0; k < voice.size(); ++k) {
            const std::int64_t n = viewStart + static_cast<std::int64_t>(k);  // sample s + i - 1
            // Before the start or past the end of the accompaniment the voice goes on alone, over
            // silence.
            const double a = n >= 0 && 2 * (n + 1) < size ? sampleAt(accompaniment.data, static_cast<std::size_t>(2 * n)) : 0;
            long v = roundHalfEven((voice[k] * solo + a * accomp) * gain);
            v = limit(v, gain);
            recover(gain);
            out[k] = clampOutput(v);
        }
    } else {
        out.resize(2 * voice.size());
        for (std::size_t k = 0; k < voice.size(); ++k) {
            const std::int64_t n = viewStart + static_cast<std::int64_t>(k);  // frame s + i - 1
            double left = 0, right = 0;
            if (n >= 0 && 4 * (n + 1) + 3 < size) {
                left = sampleAt(accompaniment.data, static_cast<std::size_t>(4 * n));
                right = sampleAt(accompaniment.data, static_cast<std::size_t>(4 * n + 2));
            }
            const double x = voice[k] * solo;
            // Both channels share one gain: a cut on the left also lowers the right of the same
            // frame. Recovery runs once per frame, between the two, so it takes as many frames as
            // in mono.
            long l = roundHalfEven((x + left * accomp) * gain);
            l = limit(l, gain);
            recover(gain);
            long r = roundHalfEven((x + right * accomp) * gain);
            r = limit(r, gain);
            out[2 * k] = clampOutput(l);
            out[2 * k + 1] = clampOutput(r);
        }
    }
    limiterGain = gain;
    return out;
}

// Works in place. In a short preview the fades overlap and their gains multiply.
void fadePreviewSamples(std::span<std::int16_t> values) {
    const std::size_t n = values.size();
    for (std::size_t j = 0; j < std::min(n, kFadeInValues); ++j) {
        // The factor is j / 8000 to the power 1.4: 0 at the first value, about 0.38 at j = 4000.
        const double g = std::pow(static_cast<double>(j) * 0.000125, 1.4);
        values[j] = static_cast<std::int16_t>(std::floor(values[j] * g));
    }
    // The fade-out gains j / 12000 and j / 2000 are exact ratios, so the products are rounded
    // down exactly.
    for (std::size_t j = 0; j < std::min(n, kFadeOutValues); ++j) {
        std::int16_t& v = values[n - 1 - j];
        v = static_cast<std::int16_t>(floorScale(v, static_cast<long>(j), static_cast<long>(kFadeOutValues)));
    }
    // This multiplies onto the fade above, making the very end steeper: 1000 values before the
    // last, 24000 has become 2000 and now becomes 1000. From j = 2000 on the factor is 1.
    for (std::size_t j = 0; j < std::min(n, kSecondFadeValues); ++j) {
        std::int16_t& v = values[n - 1 - j];
        v = static_cast<std::int16_t>(floorScale(v, std::min(static_cast<long>(j), kSecondFadeRamp), kSecondFadeRamp));
    }
}

std::string previewFilePath(const AppState& app) { return tempFilePath(app, "MELODRAXIUM_REHEARSAL", ".wav"); }

PreparedPreview preparePreview(const AppState& app, const OffsetArray<std::int16_t>& window) {
    // Window indices 1 .. N - 10, as far as the window holds them.
    long count = std::max(0L, static_cast<long>(app.view.lengthSamples) - 10);
    // Without index 1 there is no first sample to point at; the result is then a header with no
    // data.
    if (!window.contains(1)) count = 0;
    count = std::min(count, window.last());
    std::span<const std::int16_t> voice;
    // A view into the window, not a copy, so the window must stay unchanged until the mix is done.
    if (count > 0) voice = {window.at(1), static_cast<std::size_t>(count)};

    const AccompanimentTrack& acc = app.accompaniment;
    PreviewAccompaniment mixIn;
    // The header's channel count must match the mix: with no path the layout stays None, which
    // yields one value per sample, whatever channels still holds.
    const float channels = acc.path.empty() ? 1.0f : acc.channels;
    if (!acc.path.empty()) {
        mixIn.layout = acc.channels == 1.0f ? PreviewAccompaniment::Layout::Mono : PreviewAccompaniment::Layout::Stereo;
        mixIn.data = acc.data;
    }
    PreparedPreview prepared;
    // The mix advances this copy; the state gets it only in storePreviewFile.
    prepared.limiterGain = app.preview.limiterGain;
    std::vector<std::int16_t> values = mixPreviewSamples(voice, app.view.startSample, app.settings.soloVolume,
                                                         app.settings.accompVolume, mixIn, prepared.limiterGain);
    fadePreviewSamples(values);

    // Stereo values already contain both channels, so two bytes per value is right for either
    // layout.
    const auto dataBytes = static_cast<std::int32_t>(values.size() * 2);
    const auto header = buildWavHeader(channels, app.workTrack.sampleRate, dataBytes);
    std::vector<std::uint8_t>& bytes = prepared.bytes;
    bytes.assign(header.begin(), header.end());
    bytes.resize(header.size() + values.size() * 2);
    std::uint8_t* out = bytes.data() + header.size();
    // Written low byte first, as WAV wants it, whatever the machine's own byte order.
    for (const std::int16_t value : values) {
        const auto u = static_cast<std::uint16_t>(value);
        *out++ = static_cast<std::uint8_t>(u & 0xFF);
        *out++ = static_cast<std::uint8_t>(u >> 8);
    }
    return prepared;
}

void writePreviewFile(AppState& app, std::int16_t source) {
    PreviewFile& preview = app.preview;
    // A source of 0 counts as 1; only 2 takes the draft window.
    preview.source = source == 0 ? std::int16_t{1} : source;
    writePreviewFile(app, preparePreview(app, preview.source == 2 ? app.windows.draftWindow : app.windows.sourceWindow));
}

bool storePreviewFile(AppState& app, const PreparedPreview& prepared) {
    PreviewFile& preview = app.preview;
    if (preview.source == 0) preview.source = 1;
    if (app.accompaniment.path.empty()) app.accompaniment.channels = 1.0f;
    // Taken over before the write, so the gain moves on even when the file fails.
    preview.limiterGain = prepared.limiterGain;
    // When the claim fails, the path from before stays in use for the write.
    if (keepTempFolderClaimed(app)) preview.path = previewFilePath(app);
    preview.written = writeTempFile(preview.path, prepared.bytes);
    return preview.written;
}

void reportUnwrittenPreview(AppState& app) {
    // Nothing is played then: neither a cut file nor the last audition.
    showMessageBox(app, "Hörprobe kann nicht abgespielt werden."_cp437,
                   "Die Datei für die Hörprobe ließ sich nicht vollständig schreiben."_cp437,
                   "Ordner für temporäre Dateien fehlt, ist voll oder schreibgeschützt."_cp437);
    waitMs(app.platform, kUnwrittenMessageMs);
    // Drops keys left over from the wait so that they do not act as commands; a press of the close
    // button still counts.
    drainKeyboardActingOnClose(app);
    redrawScreen(app);
}

void writePreviewFile(AppState& app, const PreparedPreview& prepared) {
    if (!storePreviewFile(app, prepared)) {
        reportUnwrittenPreview(app);
        return;
    }
    waitMs(app.platform, kWrittenWaitMs);
}

}  // namespace melo
