#include "analysis/pitch_detection.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "display/note_view.h"
#include "display/time_axis.h"
#include "platform/rounding.h"

namespace melo {

namespace {

constexpr int kWhite = 31;
constexpr int kDetailColour = 2;

// The waveform pixels of one column as vertical runs over white pixels.
void drawWaveformColumn(Canvas& canvas, const WaveformCloud& cloud, long x) {
    const std::uint8_t* pixels = canvas.pixels();
    long runStart = -1, runColour = 0;
    const auto endRun = [&](long y) {
        if (runStart >= 0) canvas.fillBox(x, runStart, x, y - 1, static_cast<int>(runColour));
        runStart = -1;
    };
    for (long y = WaveformCloud::kTop; y <= WaveformCloud::kBottom; ++y) {
        const std::uint8_t colour = cloud.at(x, y);
        const bool paint = colour != 0 && pixels[static_cast<std::size_t>(y * Canvas::kWidth + x)] == kWhite;
        if (!paint || colour != runColour) endRun(y);
        if (paint && runStart < 0) {
            runStart = y;
            runColour = colour;
        }
    }
    endRun(WaveformCloud::kBottom + 1);
}

void drawDot(Canvas& canvas, const MeasuredDot& d) {
    const double x = static_cast<double>(d.x), y = d.dot.row;
    canvas.fillBox(x - 1, y - 2, x + 1, y + 2, d.dot.colour);
    canvas.setPixel(x, y, 0);
}

}  // namespace

void drawWindowMeasurement(Canvas& canvas, const WindowMeasurement& m) {
    // The cloud goes only on white pixels, the dots and the filtered signal over anything. The
    // measurement draws both in the order of their samples, a sample's filtered pixel before its
    // dot, so a later one covers an earlier one where they meet.
    if (!m.waveform.empty())
        for (long x = m.waveform.firstColumn(); x <= m.waveform.lastColumn(); ++x)
            drawWaveformColumn(canvas, m.waveform, x);
    auto trace = m.filteredTrace.begin();
    for (const MeasuredDot& d : m.dots) {
        for (; trace != m.filteredTrace.end() && trace->sample <= d.sample; ++trace)
            canvas.setPixel(static_cast<double>(trace->x), static_cast<double>(trace->y), kDetailColour);
        drawDot(canvas, d);
    }
    for (; trace != m.filteredTrace.end(); ++trace)
        canvas.setPixel(static_cast<double>(trace->x), static_cast<double>(trace->y), kDetailColour);
}

std::vector<SampleRun> keptEditsInWindow(const UndoStore& undo, long startSample) {
    std::vector<SampleRun> runs;
    // The list fills entries 1 .. historyCount.
    const std::size_t last = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<int>(undo.historyCount, 0)),
        std::min(undo.historyStart.size(), undo.historyEnd.size()) - 1);
    for (std::size_t k = 1; k <= last; ++k) {
        // Strictly inside: first < startSample + i < last.
        const long from = static_cast<long>(undo.historyStart[k]) - startSample + 1;
        const long to = static_cast<long>(undo.historyEnd[k]) - startSample - 1;
        if (from <= to) runs.push_back({from, to});
    }
    return runs;
}

WindowPicture notePicture(const AppState& app) {
    WindowPicture picture;
    picture.waveform = true;
    picture.keptEdits = keptEditsInWindow(app.undo, app.view.startSample);
    picture.filteredTrace = app.view.detailMode;
    return picture;
}

struct VisibleWindowMeasurement::Work {
    WindowSamples samples;
    CrossingScanSettings scan;
    int voiceRange = 0;
    long envelope = 0;
    WindowPicture picture;
    WindowMeasurement result;
    std::exception_ptr failure;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;

    void run() {
        try {
            result = measureWindow(samples, scan, voiceRange, envelope, picture);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
    void wait() {
        {
            std::unique_lock lock(mutex);
            doneChanged.wait(lock, [this] { return done; });
        }
        if (worker.joinable()) worker.join();
    }
};

VisibleWindowMeasurement::VisibleWindowMeasurement() = default;

VisibleWindowMeasurement::~VisibleWindowMeasurement() {
    if (work_) work_->wait();
}

void VisibleWindowMeasurement::start(AppState& app) {
    if (work_) work_->wait();
    work_.reset();
    const long fs = app.workTrack.sampleRate;
    const long len = app.view.lengthSamples;
    const long s0 = app.view.startSample;
    const long w = static_cast<long>(std::floor(static_cast<double>(fs) * 2.1 / 44100.0));

    // The filtered track exists once a file is loaded and filtered; until then, or for a
    // window the buffers do not hold, there is nothing to measure.
    const bool measurable =
        fs > 0 && len > 0 && s0 >= 0 && app.filteredTrack.samples.contains(s0) &&
        app.filteredTrack.samples.contains(s0 + len) &&
        static_cast<long>(app.workTrack.samples.size()) > s0 + len &&
        app.windows.filteredWindow.contains(std::min(-w, 0L)) &&
        app.windows.filteredWindow.contains(std::max(len, 2L) + w) &&
        app.windows.sourceWindow.contains(0) && app.windows.sourceWindow.contains(std::max(len, 2L));
    if (!measurable) return;

    // The window buffers, the source the editing engine renders from.
    std::copy_n(app.filteredTrack.samples.at(s0), len + 1, app.windows.filteredWindow.at(0));
    std::copy_n(app.workTrack.samples.data() + s0, len + 1, app.windows.sourceWindow.at(0));

    work_ = std::make_unique<Work>();
    Work& k = *work_;
    k.samples = {app.windows.filteredWindow.at(0), app.windows.sourceWindow.at(0), len};
    k.scan = {.sampleRate = fs,
              .calibrationHz = app.settings.calibrationHz,
              .noteOffset = app.settings.noteOffset,
              .filter = app.settings.detectionFilter};
    k.voiceRange = app.settings.voiceRange;
    k.envelope = app.filteredEnvelope;
    k.picture = notePicture(app);
    try {
        k.worker = std::thread([&k] { k.run(); });
    } catch (const std::system_error&) {
        k.run();  // no thread to be had: measure here
    }
}

void VisibleWindowMeasurement::finish(AppState& app) {
    if (work_) {
        std::unique_ptr<Work> k = std::move(work_);
        k->wait();
        if (k->failure) std::rethrow_exception(k->failure);
        drawWindowMeasurement(app.canvas, k->result);
        app.filteredEnvelope = static_cast<std::int16_t>(k->result.envelope);
    }

    // Over the dots: the dotted semitone lines, then the time axis.
    drawSemitoneDots(app);
    drawTimeAxis(app);
}

void analyseVisibleWindow(AppState& app) {
    VisibleWindowMeasurement measurement;
    measurement.start(app);
    measurement.finish(app);
}

}  // namespace melo
