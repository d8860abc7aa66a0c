/*
 * Scales fixed durations by the work track's sample rate into view lengths, the detection kernel
 * and buffer bounds; the longest zoom has to be set before the buffers that it sizes.
 */
#include "analysis/derived_sizes.h"

#include "analysis/detection_filter.h"
#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "platform/rounding.h"

namespace melo {

void setDerivedSizes(AppState& app) {
    const long rate = app.workTrack.sampleRate;
    ViewState& v = app.view;
    // Seconds written as integer fractions: 1.55 s at 44100 Hz gives 68355 samples.
    v.zoomF5 = static_cast<std::int32_t>(nearestRatio(rate * 155, 100));
    v.zoomF6 = static_cast<std::int32_t>(nearestRatio(rate * 255, 100));
    v.zoomF7 = static_cast<std::int32_t>(nearestRatio(rate * 435, 100));
    v.zoomF8 = static_cast<std::int32_t>(nearestRatio(rate * 74, 10));
    v.zoomF9 = static_cast<std::int32_t>(nearestRatio(rate * 125, 10));
    v.zoomF10 = static_cast<std::int32_t>(rate * 21);
    v.zoomDetail = static_cast<std::int32_t>(nearestRatio(rate, 12));

    // Keeps the kernel's duration nearly constant: 160 taps each side at 44100 Hz, 174 at 48000.
    app.detectionKernel.halfLength = static_cast<std::int16_t>(nearestRatio(rate * 160, 44100));
    app.detectionKernel.span = static_cast<std::int16_t>(2 * app.detectionKernel.halfLength);
    // Must precede the design, which reads this filter and halfLength and resets voiceRange, here
    // to 0.
    app.settings.detectionFilter = DetectionFilter::Umit;
    designDetectionKernel(app);

    // At 44100 Hz the longest zoom is 926100 samples, so the buffers end at 928100.
    const long last = v.zoomF10 + 2000;
    app.windows.sourceWindow.reset(-2000, last);
    app.windows.draftWindow.reset(-2000, last);
    app.windows.filteredWindow.reset(-2000, last);
    app.windows.refilterWindow.reset(-2000, last);
    app.editCurve.ratioPerSample.reset(EditCurve::firstIndex(), EditCurve::lastIndex(v.zoomF10), 1.0f);
    app.blendLength = static_cast<std::int32_t>(nearestRatio(rate, 50));
    computeNoteGrid(app);
}

}  // namespace melo
