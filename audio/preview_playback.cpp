#include "audio/preview_playback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "audio/media_player.h"
#include "display/messages.h"
#include "display/note_view_geometry.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/pointer_input.h"

namespace melo {

namespace {

constexpr int kLineTop = 40;
constexpr int kLineBottom = 632;
constexpr int kLineStep = 4;
constexpr int kLinePoints = (kLineBottom - kLineTop) / kLineStep + 1;
constexpr double kStopGuardSeconds = 0.15;
constexpr int kSizesWaitMs = 19;  // after setting the size fields
constexpr int kOpenWaitMs = 19;   // after opening the player

void put32(int fd, off_t offset, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    (void)!::pwrite(fd, bytes, sizeof bytes, offset);
}

// Sets the RIFF and data sizes to what the file really holds (a write cut short leaves them
// too large).
void fixFileSizes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 44) {
        const auto length = static_cast<std::uint32_t>(info.st_size);
        put32(fd, 4, length - 8);
        put32(fd, 40, length - 44);
    }
    ::close(fd);
}

struct ButtonOrigin {
    int x0, y0;
};

ButtonOrigin playButton(std::int16_t source) { return source == 2 ? ButtonOrigin{899, 378} : ButtonOrigin{852, 378}; }

void drawPlayButton(Canvas& c, ButtonOrigin b, int face, int triangle) {
    c.drawBox(b.x0 - 1, b.y0 - 1, b.x0 + 32, b.y0 + 32, 0);
    c.fillBox(b.x0, b.y0, b.x0 + 31, b.y0 + 31, face);
    for (int k = 0; k <= 11; ++k)
        c.drawLine(b.x0 + 11 + k, b.y0 + 15 - (11 - k), b.x0 + 11 + k, b.y0 + 15 + (11 - k), triangle);
}

// The dotted position line and the colours it covers.
class PositionLine {
public:
    explicit PositionLine(AppState& app) : app_(app) {}

    void restore() {
        const int x = app_.preview.playCursorX;
        if (x == 0) return;
        for (int k = 0; k < kLinePoints; ++k) app_.canvas.setPixel(x, kLineTop + k * kLineStep, saved_[k]);
    }

    void drawAt(int x) {
        app_.preview.playCursorX = x;
        for (int k = 0; k < kLinePoints; ++k) {
            const int y = kLineTop + k * kLineStep;
            saved_[k] = app_.canvas.getPixel(x, y);
            app_.canvas.setPixel(x, y, saved_[k] ^ 10);
        }
    }

private:
    AppState& app_;
    std::array<int, kLinePoints> saved_{};
};

}  // namespace

PreviewOpening openPreview(AppState& app) {
    PreviewOpening opening;
    if (!app.preview.written) return opening;
    fixFileSizes(app.preview.path);
    waitMs(app.platform, kSizesWaitMs);
    mciOpen(app, app.preview.path, kPlayerAlias, LinkPolicy::Refuse);
    opening.done = true;
    opening.openedAt = app.platform.clock();
    return opening;
}

void playPreview(AppState& app, const std::function<void()>& started) { playPreview(app, started, {}); }

void playPreview(AppState& app, const std::function<void()>& started, const PreviewOpening& opening) {
    Platform& p = app.platform;
    Canvas& canvas = app.canvas;
    PreviewFile& preview = app.preview;
    // writePreviewFile has said why there is nothing to play.
    if (!preview.written) return;

    if (opening.done) {
        // Opened ahead: what is left of the wait after the opening.
        const double left = (opening.openedAt + kOpenWaitMs / 1000.0 - p.clock()) * 1000.0;
        if (left > 0) waitMs(p, static_cast<int>(std::ceil(left)));
    } else {
        openPreview(app);
        waitMs(p, kOpenWaitMs);
    }
    // The player's length as a signed 16-bit number of milliseconds: ample for the longest
    // window of 21 s.
    const auto lengthMs = static_cast<std::int16_t>(mciCommand(app, "len", kPlayerAlias));
    preview.playEndTime = p.clock() + lengthMs / 1000.0;
    const double guardEnd = p.clock() + kStopGuardSeconds;
    mciCommand(app, "an", kPlayerAlias);

    const ButtonOrigin button = playButton(preview.source);
    drawPlayButton(canvas, button, 45, 24);
    if (started) started();
    // A close of the window stops the audition and is acted on once the button is at rest.
    bool closePressed = drainKeyboard(p);
    preview.playCursorX = 0;

    PositionLine line(app);
    while (p.clock() < preview.playEndTime) {
        // Moving the line is one change on screen: the frame without it is never shown.
        const bool lockHere = !canvas.locked();
        if (lockHere) canvas.lockScreen();
        line.restore();
        const long positionMs = mciCommand(app, "pos", kPlayerAlias);
        line.drawAt(static_cast<int>(playCursorColumn(static_cast<double>(positionMs), lengthMs)));
        if (lockHere) canvas.unlockScreen();

        waitMs(p, 24);
        const PointerState pointer = pollPointer(app);
        const bool guardPassed = p.clock() > guardEnd;
        if (guardPassed && pointer.buttons != 0 && pointer.x >= button.x0 && pointer.x <= button.x0 + 30 &&
            pointer.y >= button.y0 && pointer.y <= button.y0 + 30)
            break;
        if (closePressed || p.readKey() == kCloseKey) {
            closePressed = true;
            break;
        }
        if ((p.keyHeld(scan::Space) || p.keyHeld(scan::Esc)) && p.clock() > guardEnd) break;
    }

    line.restore();
    preview.playCursorX = 0;
    mciCommand(app, "aus", kPlayerAlias);
    drawPlayButton(canvas, button, 27, 10);
    if (closePressed) actOnWindowClose(app);
}

}  // namespace melo
