#include "engine/render_draft.h"

#include <algorithm>
#include <string>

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
        drawNew(marks);
        for (std::size_t n = barsDrawn_; n < marks.offsetBars.size(); ++n) drawBox(marks.offsetBars[n]);
        barsDrawn_ = marks.offsetBars.size();
        app_.platform.sleepMs(40);
    }

    void endMoved(long lineEnd, long newEnd, const DraftMarks& marks) override {
        drawNew(marks);
        for (std::size_t n = quietDrawn_; n < marks.quietBars.size(); ++n) drawBox(marks.quietBars[n]);
        quietDrawn_ = marks.quietBars.size();
        app_.editDraft.lineEnd = static_cast<std::int32_t>(lineEnd);
        app_.editDraft.endIndex = static_cast<std::int32_t>(newEnd);
        plotDraftCurve(app_);
    }

    // Draws the marks not drawn yet in the order they arose: a jump marker over the pixels
    // before it, the pixels after it (the VIBRATO plot and its base line) over the marker.
    void drawNew(const DraftMarks& marks) {
        for (; jumpsDrawn_ < marks.jumps.size(); ++jumpsDrawn_) {
            const DraftJump& jump = marks.jumps[jumpsDrawn_];
            drawPixelsUpTo(marks, static_cast<std::size_t>(jump.pixelsBefore));
            drawBox(jump.marker);
        }
        drawPixelsUpTo(marks, marks.pixels.size());
    }

private:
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

void refuseAtRightEdge(AppState& app, bool& closeRead) {
    Platform& p = app.platform;
    app.messages.line1 = "LEIDER NICHT MACHBAR."_cp437;
    app.messages.line2 = "Die Zeitverschiebung überschreitet den rechten Bildrand."_cp437;
    app.messages.line3 = "Eventuell zoomen oder den Bereich schieben (Maus-Scrollrad)."_cp437;
    showMessageBox(app);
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

// Step 12 of every ending. The keys typed meanwhile are dropped, but a press of the window's
// close button is acted on, as it would be had the render not read it.
void endRender(AppState& app, bool closeRead) {
    showBusyIndicator(app, false);
    if (drainKeyboard(app.platform) || closeRead) actOnWindowClose(app);
}

}  // namespace

void fillSourceWindow(AppState& app) {
    OffsetArray<std::int16_t>& window = app.windows.sourceWindow;
    const long start = app.view.startSample, length = app.view.lengthSamples;
    const long count = app.workTrack.sampleCount;
    const std::vector<std::int16_t>& track = app.workTrack.samples;
    for (long i = 0; i <= length && window.contains(i); ++i) {
        const long n = start + i;
        window[i] = n >= 1 && n <= count && n < static_cast<long>(track.size()) ? track[static_cast<std::size_t>(n)] : 0;
    }
    fillSourceMargins(IndexedSpan<std::int16_t>(window), track, count, start, length);
}

void renderDraft(AppState& app) {
    Platform& p = app.platform;
    EditDraft& d = app.editDraft;
    app.draftPitchDots.clear();  // the dots of an earlier render of this draft
    showBusyIndicator(app, true);
    setCursorShape(app, CursorShape::Wait);

    p.random();  // two numbers are drawn; the second one is the phase
    const auto randomPhase = static_cast<float>(p.random());
    const double startTime = p.clock();
    if (d.lineEnd > 0) {
        // Each render starts from the drawn line, not from an earlier quiet end.
        d.endIndex = d.lineEnd;
        d.lineEnd = 0;
        redrawScreen(app);
    }
    fillSourceWindow(app);

    bool closeRead = false;
    RenderScreen screen(app, startTime, closeRead);
    const DraftRenderResult r = renderDraftPass(
        IndexedSpan<float>(app.editCurve.ratioPerSample), IndexedSpan<const std::int16_t>(app.windows.sourceWindow),
        IndexedSpan<std::int16_t>(app.windows.draftWindow), d.startIndex, d.endIndex, renderSettings(app, randomPhase),
        screen);
    d.startIndex = static_cast<std::int32_t>(r.startIndex);
    d.endIndex = static_cast<std::int32_t>(r.endIndex);
    d.lineEnd = static_cast<std::int32_t>(r.lineEnd);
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
    writePreviewFile(app);
    showBusyIndicator(app, false);
    setCursorShape(app, CursorShape::Normal);
    playPreview(app, [&] {
        app.draftPitchDots = pitch.collect();
        drawDraftPitchDots(app);
    });
    d.exists = 1;
    drawButton(app, Button::Speichern);
    endRender(app, closeRead);
}

}  // namespace melo
