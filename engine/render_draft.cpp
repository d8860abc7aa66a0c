#include "engine/render_draft.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/preview_file.h"
#include "audio/preview_playback.h"
#include "display/buttons.h"
#include "display/busy_indicator.h"
#include "display/cursor_shape.h"
#include "display/draft_curve.h"
#include "display/messages.h"
#include "display/redraw_screen.h"
#include "engine/draft.h"
#include "engine/draft_pitch.h"
#include "engine/draft_render.h"
#include "engine/source_margins.h"
#include "engine/voice_render.h"
#include "platform/cp437.h"
#include "platform/wait.h"
#include "state/app_state.h"

namespace melo {

using namespace literals;

namespace {

constexpr double kEscGraceSeconds = 0.4;
constexpr double kKeyboardLookSeconds = 0.01;
constexpr long kCallsPerClockLook = 16;  // progress calls come every 30 samples

// Draws the marks of the pass as they come and watches for Esc.
class RenderScreen : public DraftRenderObserver {
public:
    RenderScreen(AppState& app, double startTime, bool& closeRead)
        : app_(app), startTime_(startTime), closeRead_(closeRead) {}

    // How much of the marks the screen is shown at a moment of a render computed ahead.
    struct Counts {
        std::size_t pixels = 0, jumps = 0, offsetBars = 0, quietBars = 0;
    };
    void showUpTo(const Counts& c) { limit_ = c; }

    bool progress(long i, const DraftMarks& marks) override {
        (void)i;
        drawNew(marks);
        Platform& p = app_.platform;
        // The keyboard is looked at about every 10 ms (the clock itself only every 480 samples):
        // each look takes in the window's events and may show the screen, far too costly every
        // 30 samples of a long render.
        if (++calls_ % kCallsPerClockLook != 0) return false;
        const double now = p.clock();
        if (now - lastLook_ < kKeyboardLookSeconds) return false;
        lastLook_ = now;
        // Every key typed meanwhile is read; an Esc counts only once the render has run a while,
        // so the key that ended an earlier wait cannot stop it.
        bool esc = false;
        while (p.keyAvailable()) {
            const std::string key = p.readKey();
            esc = esc || key == "\x1b";
            closeRead_ = closeRead_ || key == kCloseKey;
        }
        return esc && now - startTime_ > kEscGraceSeconds;
    }

    void passFinished(int pass, const DraftMarks& marks) override {
        (void)pass;
        drawPassEnd(marks);
        app_.platform.sleepMs(kPassWaitMs);
    }

    // The end of the last pass of a render that is kept: `during` runs in the wait, which still
    // lasts at least as long as after any other pass.
    void lastPassFinished(const DraftMarks& marks, const std::function<void()>& during) {
        drawPassEnd(marks);
        Platform& p = app_.platform;
        const double start = p.clock();
        during();
        const double left = (start + kPassWaitMs / 1000.0 - p.clock()) * 1000.0;
        if (left > 0) p.sleepMs(static_cast<int>(std::ceil(left)));
    }

    void endMoved(long lineEnd, long newEnd, const DraftMarks& marks) override {
        drawNew(marks);
        const std::size_t bars = std::min(marks.quietBars.size(), limit_.quietBars);
        for (std::size_t n = quietDrawn_; n < bars; ++n) drawBox(marks.quietBars[n]);
        quietDrawn_ = std::max(quietDrawn_, bars);
        app_.editDraft.lineEnd = static_cast<std::int32_t>(lineEnd);
        app_.editDraft.endIndex = static_cast<std::int32_t>(newEnd);
        plotDraftCurve(app_);
    }

    // Draws the marks not drawn yet in the order they arose: a jump marker over the pixels
    // before it, the pixels after it (the VIBRATO plot and its base line) over the marker.
    void drawNew(const DraftMarks& marks) {
        for (; jumpsDrawn_ < std::min(marks.jumps.size(), limit_.jumps); ++jumpsDrawn_) {
            const DraftJump& jump = marks.jumps[jumpsDrawn_];
            drawPixelsUpTo(marks, static_cast<std::size_t>(jump.pixelsBefore));
            drawBox(jump.marker);
        }
        drawPixelsUpTo(marks, std::min(marks.pixels.size(), limit_.pixels));
    }

private:
    static constexpr int kPassWaitMs = 40;

    void drawPassEnd(const DraftMarks& marks) {
        drawNew(marks);
        const std::size_t bars = std::min(marks.offsetBars.size(), limit_.offsetBars);
        for (std::size_t n = barsDrawn_; n < bars; ++n) drawBox(marks.offsetBars[n]);
        barsDrawn_ = std::max(barsDrawn_, bars);
    }

    void drawPixelsUpTo(const DraftMarks& marks, std::size_t end) {
        Canvas& c = app_.canvas;
        for (; pixelsDrawn_ < std::min(end, marks.pixels.size()); ++pixelsDrawn_) {
            const DraftPixel& px = marks.pixels[pixelsDrawn_];
            if (px.xorValue == 0) {
                c.setPixel(px.x, px.y, px.colour);
                continue;
            }
            for (int n = 0; n < px.count; ++n) {
                const int present = c.getPixel(px.x, px.y);
                if (present >= 0) c.setPixel(px.x, px.y, present ^ px.xorValue);
            }
        }
    }

    void drawBox(const DraftBox& b) { app_.canvas.fillBox(b.x0, b.y0, b.x1, b.y1, b.colour); }

    AppState& app_;
    double startTime_;
    bool& closeRead_;  // the window's close button was among the keys read
    double lastLook_ = -1e9;
    long calls_ = 0;
    Counts limit_{~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0}, ~std::size_t{0}};
    std::size_t pixelsDrawn_ = 0, jumpsDrawn_ = 0, barsDrawn_ = 0, quietDrawn_ = 0;
};

DraftRenderSettings renderSettings(AppState& app, float randomPhase) {
    const Settings& s = app.settings;
    DraftRenderSettings r;
    r.tool = s.tool;
    r.korrektur = s.korrektur;
    r.tol = s.tol;
    r.bas = s.bas;
    r.lei = s.lei;
    r.flatLimit = s.flatLimit;
    r.vibratoRate = s.vibratoRate;
    r.vibratoStrength = s.vibratoStrength;
    r.randomPhase = randomPhase;
    r.sampleRate = app.workTrack.sampleRate;
    r.blendLength = app.blendLength;
    r.lengthSamples = app.view.lengthSamples;
    r.firstY = app.editCurve.firstY;
    r.pixelsPerOctave = app.noteGrid.pixelsPerOctave;
    return r;
}

bool sameSettings(const DraftRenderSettings& a, const DraftRenderSettings& b) {
    return a.tool == b.tool && a.korrektur == b.korrektur && a.tol == b.tol && a.bas == b.bas && a.lei == b.lei &&
           a.flatLimit == b.flatLimit && a.vibratoRate == b.vibratoRate && a.vibratoStrength == b.vibratoStrength &&
           a.sampleRate == b.sampleRate && a.blendLength == b.blendLength &&
           a.lengthSamples == b.lengthSamples && a.firstY == b.firstY && a.pixelsPerOctave == b.pixelsPerOctave;
}

void refuseAtRightEdge(AppState& app, bool& closeRead) {
    Platform& p = app.platform;
    showMessageBox(app, "LEIDER NICHT MACHBAR."_cp437, "Die Zeitverschiebung überschreitet den rechten Bildrand."_cp437,
                   "Eventuell zoomen oder den Bereich schieben (Maus-Scrollrad)."_cp437);
    const double until = p.clock() + 1.0;
    while (p.clock() < until) {
        const std::string key = p.readKey();
        closeRead = closeRead || key == kCloseKey;
        if (!key.empty()) break;
        p.sleepMs(20);
    }
    waitMs(p, 3000);
    while (p.keyHeld(scan::Space)) p.sleepMs(10);
}

// The unedited view of the work track from startSample on, its margins included.
void fillUneditedWindow(const WorkTrack& track, long start, long length, OffsetArray<std::int16_t>& window) {
    const long count = track.sampleCount;
    const std::vector<std::int16_t>& samples = track.samples;
    for (long i = 0; i <= length && window.contains(i); ++i) {
        const long n = start + i;
        window[i] = n >= 1 && n <= count && n < static_cast<long>(samples.size()) ? samples[static_cast<std::size_t>(n)] : 0;
    }
    fillSourceMargins(IndexedSpan<std::int16_t>(window), samples, count, start, length);
}

// What the screen of a render computed ahead is told, in order.
struct RenderEvent {
    enum class Kind { Progress, PassFinished, EndMoved } kind = Kind::Progress;
    long i = 0;
    int pass = 0;
    long lineEnd = 0, newEnd = 0;
    RenderScreen::Counts counts;
};

RenderScreen::Counts countsOf(const DraftMarks& m) {
    return {m.pixels.size(), m.jumps.size(), m.offsetBars.size(), m.quietBars.size()};
}

// The observer of a render computed ahead: notes every call, never abandons.
class RenderRecorder : public DraftRenderObserver {
public:
    explicit RenderRecorder(std::vector<RenderEvent>& events) : events_(events) {}
    bool progress(long i, const DraftMarks& marks) override {
        events_.push_back({RenderEvent::Kind::Progress, i, 0, 0, 0, countsOf(marks)});
        return false;
    }
    void passFinished(int pass, const DraftMarks& marks) override {
        events_.push_back({RenderEvent::Kind::PassFinished, 0, pass, 0, 0, countsOf(marks)});
    }
    void endMoved(long lineEnd, long newEnd, const DraftMarks& marks) override {
        events_.push_back({RenderEvent::Kind::EndMoved, 0, 0, lineEnd, newEnd, countsOf(marks)});
    }

private:
    std::vector<RenderEvent>& events_;
};

}  // namespace

struct RenderAhead::Work {
    long startIndex = 0, endIndex = 0;
    DraftRenderSettings settings;  // its random phase is 0 (SHIFT and TUNE do not use it)
    OffsetArray<float> curve;
    OffsetArray<std::int16_t> source, draft;
    DraftRenderResult result;
    std::vector<RenderEvent> events;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;

    void run(const AppState& app, long viewStart) {
        curve = app.editCurve.ratioPerSample;
        source.reset(app.windows.sourceWindow.first(), app.windows.sourceWindow.last(), 0);
        draft.reset(app.windows.draftWindow.first(), app.windows.draftWindow.last(), 0);
        fillUneditedWindow(app.workTrack, viewStart, settings.lengthSamples, source);
        RenderRecorder recorder(events);
        result = renderDraftPass(IndexedSpan<float>(curve), IndexedSpan<const std::int16_t>(source),
                                 IndexedSpan<std::int16_t>(draft), startIndex, endIndex, settings, recorder);
        std::lock_guard lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        doneChanged.wait(lock, [this] { return done; });
    }
};

RenderAhead::RenderAhead() = default;

RenderAhead::~RenderAhead() {
    if (work_ && work_->worker.joinable()) work_->worker.join();
}

void RenderAhead::start(AppState& app, long startIndex, long endIndex) {
    if (work_ && work_->worker.joinable()) work_->worker.join();
    work_.reset();
    if (app.settings.tool != EditTool::Shift && app.settings.tool != EditTool::Tune) return;
    if (app.settings.klang != SoundMode::Band) return;  // the voice render is not computed ahead
    work_ = std::make_unique<Work>();
    Work& w = *work_;
    w.startIndex = startIndex;
    w.endIndex = endIndex;
    w.settings = renderSettings(app, 0.0f);
    const long viewStart = app.view.startSample;
    try {
        w.worker = std::thread([&w, &app, viewStart] { w.run(app, viewStart); });
    } catch (const std::system_error&) {
        w.run(app, viewStart);
    }
}

namespace {

// Shows a render computed ahead as renderDraft shows its own: the marks at the moments they
// arose, the waits after each pass, the quiet end's bars and curve, Esc read as it goes.
// Returns the result with the outcome the user gave it. `duringLastWait`, when given, runs in
// the wait after the last pass of a render that is kept (no key is read after that wait).
DraftRenderResult replayRender(AppState& app, RenderAhead::Work& w, RenderScreen& screen,
                               const std::function<void()>& duringLastWait) {
    DraftRenderResult& r = w.result;
    bool moved = false;  // the quiet end has moved the end of the stretch
    for (std::size_t n = 0; n < w.events.size(); ++n) {
        const RenderEvent& e = w.events[n];
        const bool last = n + 1 == w.events.size();
        screen.showUpTo(e.counts);
        switch (e.kind) {
            case RenderEvent::Kind::Progress:
                if (screen.progress(e.i, r.marks)) {
                    DraftRenderResult abandoned;
                    abandoned.outcome = DraftOutcome::Abandoned;
                    abandoned.startIndex = r.startIndex;
                    abandoned.endIndex = moved || r.lineEnd == 0 ? r.endIndex : r.lineEnd;
                    abandoned.lineEnd = moved ? r.lineEnd : 0;
                    abandoned.timeOffset = r.timeOffset;
                    abandoned.marks = std::move(r.marks);
                    return abandoned;
                }
                break;
            case RenderEvent::Kind::PassFinished:
                if (last && duringLastWait && r.outcome == DraftOutcome::Rendered)
                    screen.lastPassFinished(r.marks, duringLastWait);
                else
                    screen.passFinished(e.pass, r.marks);
                break;
            case RenderEvent::Kind::EndMoved: {
                // The curve is 1.0 behind the drawn line from here on, as in the pass.
                OffsetArray<float>& curve = app.editCurve.ratioPerSample;
                const long len = app.view.lengthSamples;
                for (long n = std::max(e.lineEnd, curve.first()); n <= std::min(len, curve.last()); ++n) curve[n] = 1.0f;
                moved = true;
                screen.endMoved(e.lineEnd, e.newEnd, r.marks);
                break;
            }
        }
    }
    screen.showUpTo(countsOf(r.marks));
    OffsetArray<std::int16_t>& draft = app.windows.draftWindow;
    const long len = app.view.lengthSamples;
    const long a = std::max(0L, std::max(draft.first(), w.draft.first()));
    const long b = std::min(len, std::min(draft.last(), w.draft.last()));
    if (a <= b) std::copy_n(w.draft.at(a), b - a + 1, draft.at(a));
    return std::move(r);
}

// The end of every render, whether it kept a draft, was abandoned or refused: the busy
// indicator goes off and the keys typed meanwhile are dropped, but a press of the window's
// close button is acted on, as it would be had the render not read it.
void endRender(AppState& app, bool closeRead) {
    showBusyIndicator(app, false);
    if (drainKeyboard(app.platform) || closeRead) actOnWindowClose(app);
}

}  // namespace

void fillSourceWindow(AppState& app) {
    fillUneditedWindow(app.workTrack, app.view.startSample, app.view.lengthSamples, app.windows.sourceWindow);
}

void renderDraft(AppState& app, RenderAhead* ahead) {
    Platform& p = app.platform;
    EditDraft& d = app.editDraft;
    app.draftPitchDots.clear();  // the dots of an earlier render of this draft
    showBusyIndicator(app, true);
    setCursorShape(app, CursorShape::Wait);

    RenderAhead::Work* computed = ahead ? ahead->work_.get() : nullptr;
    p.random();  // two numbers are drawn; the second one is the phase
    const auto randomPhase = static_cast<float>(p.random());
    const double startTime = p.clock();
    if (d.lineEnd > 0) {
        // Each render starts from the drawn line, not from an earlier quiet end (or the joins
        // of a Stimme render).
        d.endIndex = d.lineEnd;
        if (d.lineStart > 0) d.startIndex = d.lineStart;
        d.lineEnd = 0;
        redrawScreen(app);
    }
    d.lineStart = 0;
    const std::int32_t drawnStart = d.startIndex, drawnEnd = d.endIndex;
    fillSourceWindow(app);

    bool closeRead = false;
    RenderScreen screen(app, startTime, closeRead);
    DraftRenderResult r;
    if (computed) computed->wait();
    // The audition file of a render computed ahead is prepared while its marks are shown.
    PreparedPreview prepared;
    std::thread previewWorker;
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable()) t.join();
        }
    } joiner{previewWorker};
    // The audition file of a render computed ahead is written, and the player opened, during
    // the wait after its last pass: each step still waits its own time, but the waits overlap.
    bool writtenAhead = false;
    PreviewOpening opening;
    const auto writeDuringLastWait = [&] {
        previewWorker.join();
        writtenAhead = true;
        app.preview.source = 2;
        if (!storePreviewFile(app, prepared)) return;
        waitMs(p, kWrittenWaitMs);
        opening = openPreview(app);
    };
    const bool voice = app.settings.klang == SoundMode::Stimme;
    // The render computed ahead stands only for this very render (always a tape render).
    if (voice) {
        r = renderVoicePass(IndexedSpan<float>(app.editCurve.ratioPerSample),
                            IndexedSpan<const std::int16_t>(app.windows.sourceWindow),
                            IndexedSpan<std::int16_t>(app.windows.draftWindow), d.startIndex, d.endIndex,
                            renderSettings(app, randomPhase), screen);
    } else if (computed && computed->startIndex == d.startIndex && computed->endIndex == d.endIndex &&
        sameSettings(computed->settings, renderSettings(app, randomPhase))) {
        if (computed->result.outcome == DraftOutcome::Rendered) {
            try {
                previewWorker = std::thread([&app, &prepared, computed] { prepared = preparePreview(app, computed->draft); });
            } catch (const std::system_error&) {
                // Written after the render as usual.
            }
        }
        r = replayRender(app, *computed, screen,
                         previewWorker.joinable() ? std::function<void()>(writeDuringLastWait) : std::function<void()>());
    } else {
        r = renderDraftPass(IndexedSpan<float>(app.editCurve.ratioPerSample),
                            IndexedSpan<const std::int16_t>(app.windows.sourceWindow),
                            IndexedSpan<std::int16_t>(app.windows.draftWindow), d.startIndex, d.endIndex,
                            renderSettings(app, randomPhase), screen);
    }
    d.startIndex = static_cast<std::int32_t>(r.startIndex);
    d.endIndex = static_cast<std::int32_t>(r.endIndex);
    d.lineEnd = static_cast<std::int32_t>(r.lineEnd);
    if (voice && (r.startIndex != drawnStart || r.endIndex != drawnEnd)) {
        // The joins widened the stretch: the next render starts from the drawn line again.
        d.lineStart = drawnStart;
        d.lineEnd = drawnEnd;
    }
    d.timeOffset = r.timeOffset;
    screen.drawNew(r.marks);

    if (r.outcome == DraftOutcome::Refused) refuseAtRightEdge(app, closeRead);
    if (r.outcome != DraftOutcome::Rendered) {
        discardDraftAndRedraw(app);
        endRender(app, closeRead);
        return;
    }
    // The draft's pitch is measured while the audition file is written and starts to play.
    DraftPitchMeasurement pitch;
    pitch.start(app);
    app.preview.source = 2;
    if (writtenAhead) {
        if (!app.preview.written) reportUnwrittenPreview(app);
    } else if (previewWorker.joinable()) {
        previewWorker.join();
        writePreviewFile(app, prepared);
    } else {
        writePreviewFile(app, app.preview.source);
    }
    showBusyIndicator(app, false);
    setCursorShape(app, CursorShape::Normal);
    playPreview(app, [&] {
        app.draftPitchDots = pitch.collect();
        drawDraftPitchDots(app);
    }, opening);
    d.exists = 1;
    drawButton(app, Button::Speichern);
    endRender(app, closeRead);
}

}  // namespace melo
