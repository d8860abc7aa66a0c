#include "analysis/filtering_pass.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/parallel_filter.h"
#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "display/messages.h"
#include "state/program_exit.h"
#include "display/text_decoration.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

std::string filteringPanelPathText(const std::string& path) {
    // In code page 437 every character is one byte, so lengths and cuts count characters.
    const std::string drawn = toCp437(path);
    const std::string text = " " + drawn + " ";
    if (text.size() <= 90) return text;
    return text.substr(0, 12) + "...." + drawn.substr(drawn.size() - 74);
}

namespace {

void drawCentredText(Canvas& canvas, int row, const std::string& text) {
    const long column = nearestRatio(98 - static_cast<long>(text.size()), 2);
    drawEmbossedText(canvas, row, static_cast<int>(column), text);
}

void drawFilteringPanel(AppState& app) {
    Canvas& c = app.canvas;
    c.fillBox(50, 60, 780, 290, 29);
    for (int i = 1; i <= 9; ++i) c.drawBox(50 - i, 60 - i, 780 + i, 290 + i, 29 - i);  // darker outwards
    c.drawBox(60, 250, 770, 265, 0);

    const std::string tip1 = "Tipp: bearbeiten Sie zunächst Stellen, die gut erkannt werden"_cp437;
    const std::string tip2 = "      und wechseln später in ein anderes Filter."_cp437;
    const std::string workKept = "Die bisherige Arbeit bleibt erhalten.";
    drawCentredText(c, 14, " F I L T E R U N G  D E R   D A T E N ");
    switch (app.filteredTrack.passMode) {
        case 0:
            drawCentredText(c, 20, filteringPanelPathText(app.workTrack.path));
            drawCentredText(c, 25, tip1);
            drawCentredText(c, 27, tip2);
            break;
        case 1:
            drawCentredText(c, 18, "Änderung der Erkennung der Tonhöhe. "_cp437);
            drawCentredText(c, 20, workKept);
            drawCentredText(c, 25, tip1);
            drawCentredText(c, 27, tip2);
            break;
        case 2:
            drawCentredText(c, 20, "Neuberechnung der Erkennung der Tonhöhe. "_cp437);
            drawCentredText(c, 25, workKept);
            break;
        default: break;
    }
}

long progressBarEnd(long j, long sampleCount) {
    const double x = static_cast<double>(j) / static_cast<double>(sampleCount) * 706 + 62;
    return std::min(roundHalfEven(x), 768L);
}

// The pause after a key during the pass. Returns when the pass is to go on; `barEnd` is the
// end of the progress bar shown so far (-1: none yet), to draw the panel again after the exit
// question has redrawn the screen.
void pauseForKey(AppState& app, long barEnd) {
    Platform& p = app.platform;
    const double began = p.clock();
    showMessageBox(app, "Abbruch durch Benutzer.", "Das Programm wird beendet:    ESC-Taste  drücken."_cp437,
                   "Das Programm wird fotgesetzt:   beliebige Taste drücken."_cp437);
    // The window's close button, whether it caused the pause or ends it, counts as Esc.
    const bool closed = drainKeyboard(p);
    std::string key;
    while (!closed) {
        key = p.readKey();
        if (!key.empty() || p.clock() - began >= 4.0) break;
        p.sleepMs(10);
    }
    if (closed || key == "\x1b" || key == kCloseKey) {
        // Nothing may be lost unasked: with unsaved work the exit question comes first, and
        // staying there goes on with the pass.
        if (app.unsavedChanges == 0) endProgram(app);
        confirmExit(app);
        drawFilteringPanel(app);
        if (barEnd >= 0) app.canvas.fillBox(62, 252, barEnd, 263, 9);
    }
    showMessageBox(app, "", "", "");
}

// The kernel of the app, with missing entries read as 0.
PreparedKernel prepareKernel(const AppState& app) {
    const int n = app.detectionKernel.halfLength;
    const std::vector<float>& coefficients = app.detectionKernel.coefficients;
    if (coefficients.size() >= static_cast<std::size_t>(2 * n + 1)) return PreparedKernel(coefficients.data(), n);
    std::vector<float> padded(coefficients);
    padded.resize(static_cast<std::size_t>(2 * n + 1), 0.0f);
    return PreparedKernel(padded.data(), n);
}

}  // namespace

void runFilteringPass(AppState& app) { runFilteringPass(app, FilteringPassOptions{}); }

void runFilteringPass(AppState& app, const FilteringPassOptions& options) {
    Platform& p = app.platform;
    drawFilteringPanel(app);
    app.preview.limiterGain = 1.8f;
    app.view.startSample = 1;

    const long n = app.detectionKernel.halfLength;
    const long sampleCount = app.workTrack.sampleCount;
    const long outputs = sampleCount - n + 1;  // j = N .. sampleCount
    if (n < 0 || outputs <= 0) return;

    OffsetArray<std::int16_t>& filtered = app.filteredTrack.samples;
    if (!filtered.contains(n) || !filtered.contains(sampleCount)) filtered.reset(-500, sampleCount + 500, 0);
    // Output j reads samples j - N .. j + N; above sampleCount the track reads 0.
    const std::vector<std::int16_t>& work = app.workTrack.samples;
    std::vector<std::int16_t> padded;
    const std::int16_t* source = work.data();
    if (work.size() < static_cast<std::size_t>(sampleCount + n + 1)) {
        padded.assign(static_cast<std::size_t>(sampleCount + n + 1), 0);
        std::copy(work.begin(), work.begin() + static_cast<long>(std::min(work.size(), padded.size())), padded.begin());
        source = padded.data();
    }
    const PreparedKernel kernel = prepareKernel(app);

    FilterWorkers workers(source + n, filtered.at(n), outputs, kernel,
                          options.threads > 0 ? options.threads : defaultFilterThreadCount());
    double mark = 0.0;
    long barEnd = -1;
    for (long done = 0; done < outputs;) {
        // Between two looks at the clock and the keyboard this thread waits for the workers,
        // without taking any time of the program's clock. The steps are fixed counts of
        // outputs (the workers may be further on), so the panel behaves the same whatever
        // the number and speed of the threads.
        done = std::min(done + kFilteringProgressStep, outputs);
        workers.waitUntilDone(done);
        const long j = n - 1 + done;  // the outputs up to j are done
        const double now = p.clock();
        if (now > mark) {
            mark = now + 0.3;
            barEnd = progressBarEnd(j, sampleCount);
            app.canvas.fillBox(62, 252, barEnd, 263, 9);
        }
        if (p.keyAvailable()) {
            workers.pause();
            pauseForKey(app, barEnd);
            workers.resume();
        }
    }
}

void refilterVisibleWindow(AppState& app) {
    setCursorShape(app, CursorShape::Wait);
    const long start = app.view.startSample;
    const long length = app.view.lengthSamples;
    const long n = app.detectionKernel.halfLength;
    const std::vector<std::int16_t>& work = app.workTrack.samples;
    OffsetArray<std::int16_t>& window = app.windows.refilterWindow;
    OffsetArray<std::int16_t>& filtered = app.filteredTrack.samples;
    const long outputs = length - 2 * n + 1;  // i = N .. lengthSamples - N
    const bool fits = start >= 0 && length >= 0 && start + length < static_cast<long>(work.size()) &&
                      window.contains(0) && window.contains(length) &&
                      (outputs <= 0 || (filtered.contains(start + n) && filtered.contains(start + length - n)));
    assert(fits);
    if (fits) {
        std::copy(work.begin() + start, work.begin() + start + length + 1, window.at(0));
        app.filteredEnvelope = 0;
        if (outputs > 0) filterSamplesParallel(window.at(n), filtered.at(start + n), outputs, prepareKernel(app));
    }
    setCursorShape(app, CursorShape::Normal);
}

void refilterTrackStretch(AppState& app, long first, long last) {
    const long n = app.detectionKernel.halfLength;
    const std::vector<std::int16_t>& work = app.workTrack.samples;
    OffsetArray<std::int16_t>& filtered = app.filteredTrack.samples;
    first = std::max(first, n);
    last = std::min<long>(last, app.workTrack.sampleCount);
    if (first > last) return;
    // Output j reads work[j - N .. j + N]: inside the track and its guard entries.
    const bool fits = last + n < static_cast<long>(work.size()) && filtered.contains(first) &&
                      filtered.contains(last);
    assert(fits);
    if (!fits) return;
    filterSamplesParallel(work.data() + first, filtered.at(first), last - first + 1, prepareKernel(app));
}

}  // namespace melo
