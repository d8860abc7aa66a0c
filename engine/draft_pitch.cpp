#include "engine/draft_pitch.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "analysis/detection_filter.h"
#include "analysis/pitch_rules.h"
#include "analysis/window_measurement.h"

namespace melo {

namespace {

CrossingScanSettings viewScan(const AppState& app) {
    return {.sampleRate = app.workTrack.sampleRate,
            .calibrationHz = app.settings.calibrationHz,
            .noteOffset = app.settings.noteOffset,
            .filter = app.settings.detectionFilter};
}

std::vector<ScreenPoint> centres(const WindowMeasurement& m, long first, long last) {
    std::vector<ScreenPoint> out;
    for (const MeasuredDot& d : m.dots)
        if (d.sample >= first && d.sample <= last)
            out.push_back({static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.dot.row)});
    return out;
}

// Guard samples the measurement reads beyond both ends of the filtered window.
constexpr long kGuard = 8;

// Everything the draft's measurement reads, copied from the program's state.
struct DraftPitchJob {
    long length = 0, first = 0, last = 0;
    int voiceRange = 0;
    long envelope = 0;
    CrossingScanSettings scan;
    int halfLength = 0;
    std::vector<float> coefficients;
    std::vector<std::int16_t> draft;     // window index -halfLength - ... : see `draftBase`
    long draftBase = 0;                  // window index of draft[0]
    std::vector<std::int16_t> filtered;  // window index -kGuard .. length + kGuard

    std::vector<ScreenPoint> run() const {
        if (length < 1) return {};
        std::vector<std::int16_t> window(filtered);
        // The draft differs from the track only inside its stretch: only the filtered samples
        // whose kernel reaches into it change.
        const long a = std::max(-kGuard, first - halfLength), b = std::min(length + kGuard, last + halfLength);
        if (a <= b && halfLength > 0) {
            const PreparedKernel kernel(coefficients.data(), halfLength);
            filterSamples(draft.data() + (a - draftBase), window.data() + (a + kGuard), b - a + 1, kernel);
        }
        const WindowMeasurement m = measureWindow({window.data() + kGuard, draft.data() - draftBase, length}, scan,
                                                  voiceRange, envelope);
        return centres(m, first, last);
    }
};

// Copies array[from .. to] to out[0 ..], the indices the array holds (the rest stays as it is).
void copyStretch(const OffsetArray<std::int16_t>& array, long from, long to, std::int16_t* out) {
    const long a = std::max(from, array.first()), b = std::min(to, array.last());
    if (a <= b) std::copy_n(array.at(a), b - a + 1, out + (a - from));
}

DraftPitchJob draftPitchJob(const AppState& app) {
    DraftPitchJob job;
    const WindowBuffers& w = app.windows;
    const long len = app.view.lengthSamples;
    job.length = len;
    job.first = app.editDraft.startIndex;
    job.last = app.editDraft.endIndex;
    job.voiceRange = app.settings.voiceRange;
    job.envelope = app.filteredEnvelope;
    job.scan = viewScan(app);
    job.halfLength = app.detectionKernel.halfLength;
    job.coefficients = app.detectionKernel.coefficients;
    job.coefficients.resize(static_cast<std::size_t>(2 * std::max(0, job.halfLength) + 1), 0.0f);
    // The draft from the reach of the first filtered sample to that of the last: the draft
    // window over 0 .. length, the unedited window's margins beyond.
    job.draftBase = std::min(0L, job.first - 2 * job.halfLength) - kGuard;
    const long top = std::max(len, job.last + 2 * job.halfLength) + kGuard;
    job.draft.assign(static_cast<std::size_t>(top - job.draftBase + 1), 0);
    copyStretch(w.sourceWindow, job.draftBase, top, job.draft.data());
    if (len >= 0) copyStretch(w.draftWindow, 0, len, job.draft.data() + (0 - job.draftBase));
    job.filtered.assign(static_cast<std::size_t>(len + 2 * kGuard + 1), 0);
    copyStretch(w.filteredWindow, -kGuard, len + kGuard, job.filtered.data());
    return job;
}

}  // namespace

std::vector<ScreenPoint> shownPitchDots(const AppState& app, long envelopeBefore) {
    const WindowBuffers& w = app.windows;
    const long len = app.view.lengthSamples;
    if (len < 1 || !w.filteredWindow.contains(-kGuard) || !w.filteredWindow.contains(len + kGuard) ||
        !w.sourceWindow.contains(0) || !w.sourceWindow.contains(len))
        return {};
    const WindowMeasurement m =
        measureWindow({w.filteredWindow.at(0), w.sourceWindow.at(0), len}, viewScan(app), app.settings.voiceRange, envelopeBefore);
    return centres(m, 0, len);
}

DraftPitchMeasurement::~DraftPitchMeasurement() {
    if (worker_.joinable()) worker_.join();
}

void DraftPitchMeasurement::start(const AppState& app) {
    if (worker_.joinable()) worker_.join();
    dots_.clear();
    DraftPitchJob job = draftPitchJob(app);
    try {
        worker_ = std::thread([this, job = std::move(job)] { dots_ = job.run(); });
    } catch (const std::system_error&) {
        dots_ = draftPitchJob(app).run();
    }
}

std::vector<ScreenPoint> DraftPitchMeasurement::collect() {
    if (worker_.joinable()) worker_.join();
    return std::move(dots_);
}

std::vector<ScreenPoint> measureDraftPitch(const AppState& app) { return draftPitchJob(app).run(); }

}  // namespace melo
