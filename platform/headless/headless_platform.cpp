/*
 * Drives the program on a microsecond counter that moves only in clock and sleepMs, and applies
 * scripted events as that counter reaches them. Input queries go through poll, which takes in due
 * events, then checks for a kill, then presents and hands out snapshots. Presenting copies the
 * canvas into shown_, the frame that snapshots receive. mutex_ covers time, events and input
 * because other threads may read the clock; methods ending in Locked expect the caller to hold it,
 * while canvas work and the snapshot handler run without it.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "platform/key_names.h"

namespace melo {
namespace {

constexpr std::uint64_t kDefaultRandomSeed = 0x4D454C4F44524158u;  // fixed, so runs repeat
constexpr std::size_t kKeyBufferSize = 16;

std::int64_t msToUs(std::int64_t ms) { return ms * 1000; }

}  // namespace

// Uses the palette stored with the frame, so later palette changes on the canvas do not alter it.
std::vector<std::uint8_t> ShownFrame::toRgb() const {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint8_t index : pixels) {
        const Rgb& c = palette[index];
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    return rgb;
}

// The constructing thread becomes the program thread, the one that may present, take snapshots and
// receive the exceptions.
HeadlessPlatform::HeadlessPlatform()
    : programThread_(std::this_thread::get_id()), randomState_(kDefaultRandomSeed) {
    // The initial canvas counts as already shown, so presentCount_ stays 0 until something is
    // presented.
    shown_.pixels.assign(canvas_.pixels(),
                         canvas_.pixels() + static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight);
    shown_.palette = canvas_.palette();
    shownVersion_ = canvas_.version();
    canvas_.setPresentHook([this] { present(); });
}

HeadlessPlatform::~HeadlessPlatform() { canvas_.setPresentHook(nullptr); }

// --- Time ------------------------------------------------------------------------------------

double HeadlessPlatform::clock() {
    std::int64_t now;
    {
        std::lock_guard lock(mutex_);
        // Time moves before events are applied, so an event due exactly at the new time is
        // included in this read.
        ++nowUs_;
        applyEventsUntilLocked(nowUs_);
        now = nowUs_;
    }
    // Other threads leave here, before anything that could throw or touch the canvas. `now` was
    // copied under the lock, so each caller gets the time of its own read.
    if (!onProgramThread()) return static_cast<double>(now) / 1e6;
    checkTimeLimit();
    poll();
    return static_cast<double>(now) / 1e6;
}

void HeadlessPlatform::sleepMs(int ms) {
    // Shows what was drawn before the sleep, so that snapshots falling inside it see that frame.
    presentIfChanged();
    {
        std::lock_guard lock(mutex_);
        buttonLatch_.sleeping();
        // A negative duration counts as 0, so time cannot run backwards.
        const std::int64_t until = nowUs_ + msToUs(std::max(ms, 0));
        applyEventsUntilLocked(until);
        // Applying events leaves time at the last one applied; this covers the rest. A 50 ms sleep
        // from 1000 ms with an event at 1020 ms goes to 1020, then 1050.
        nowUs_ = until;
    }
    // Checked before snapshots are handed out: if this sleep reached a kill or passed the limit,
    // the exception leaves first.
    checkTimeLimit();
    takePendingSnapshots();
}

// A kill takes precedence over the limit, and killed_ is not reset, so later checks throw again.
// Reaching the limit exactly is still allowed: with 100 ms, 100000 us passes and 100001 us throws.
void HeadlessPlatform::checkTimeLimit() {
    std::int64_t now, limit;
    bool killed;
    {
        std::lock_guard lock(mutex_);
        now = nowUs_;
        limit = limitUs_;
        killed = killed_;
    }
    if (killed) throw ProgramKilled{now - kStartUs};
    if (now - kStartUs > limit) throw VirtualTimeLimitReached{limit / 1000};
}

void HeadlessPlatform::setTimeLimitMs(std::int64_t limitMs) {
    std::lock_guard lock(mutex_);
    limitUs_ = msToUs(limitMs);
}

std::int64_t HeadlessPlatform::elapsedUs() const {
    std::lock_guard lock(mutex_);
    return nowUs_ - kStartUs;
}

// --- Timeline ----------------------------------------------------------------------------------

void HeadlessPlatform::schedule(TimelineEvent event) {
    std::lock_guard lock(mutex_);
    // Finds the first strictly later event, so a new event at 20 goes behind those already at 20
    // and before one at 30. applyEventsUntilLocked relies on this order, as it looks only at the
    // front.
    const auto at = std::upper_bound(events_.begin(), events_.end(), event.atMs,
                                     [](std::int64_t t, const TimelineEvent& e) { return t < e.atMs; });
    events_.insert(at, std::move(event));
}

void HeadlessPlatform::schedule(const std::vector<TimelineEvent>& events) {
    for (const TimelineEvent& e : events) schedule(e);
}

std::size_t HeadlessPlatform::pendingEventCount() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void HeadlessPlatform::applyEventsUntilLocked(std::int64_t untilUs) {
    while (!events_.empty() && kStartUs + msToUs(events_.front().atMs) <= untilUs) {
        const TimelineEvent event = std::move(events_.front());
        events_.pop_front();
        // An event added after its time has passed must not turn the clock back: one for 30 ms,
        // applied at 50 ms, leaves time at 50 ms.
        nowUs_ = std::max(nowUs_, kStartUs + msToUs(event.atMs));
        applyLocked(event);
    }
}

void HeadlessPlatform::pushKeyLocked(std::string entry) {
    // readKey returns an empty string for "no key", so an empty entry could not be told apart from
    // that.
    if (entry.empty()) return;
    // When the buffer is full the oldest entry gives way: a 17th unread key pushes out the first.
    if (keyBuffer_.size() == kKeyBufferSize) keyBuffer_.pop_front();
    keyBuffer_.push_back(std::move(entry));
}

void HeadlessPlatform::applyLocked(const TimelineEvent& event) {
    // Codes outside the table would index past held_, so key events carrying them are ignored.
    const bool validKey = event.code >= 0 && event.code < scan::Count;
    switch (event.kind) {
        case TimelineEventKind::KeyDown:
            if (!validKey) break;
            // Marked as held before the entry is built, so a shift key's own press already counts
            // as shifted. A repeated KeyDown without a KeyUp adds another entry.
            held_[static_cast<std::size_t>(event.code)] = true;
            pushKeyLocked(keyBufferEntry(event.code, held_[scan::LShift] || held_[scan::RShift]));
            break;
        case TimelineEventKind::KeyUp:
            if (validKey) held_[static_cast<std::size_t>(event.code)] = false;
            break;
        // The whole text is one buffer entry, returned by a single readKey.
        case TimelineEventKind::Type: pushKeyLocked(event.text); break;
        case TimelineEventKind::PointerMove:
            pointer_.x = event.x;
            pointer_.y = event.y;
            break;
        case TimelineEventKind::ButtonDown:
            // For buttons the code is a bit mask: pressing 1 and then 2 gives 3, and releasing 1
            // leaves 2.
            pointer_.buttons |= event.code;
            buttonLatch_.pressed(event.code);
            break;
        case TimelineEventKind::ButtonUp: pointer_.buttons &= ~event.code; break;
        // Wheel steps add up over the whole run; pointer() reports the running total and does not
        // reset it.
        case TimelineEventKind::Wheel: pointer_.wheel += event.code; break;
        case TimelineEventKind::Close: pushKeyLocked(kCloseKey); break;
        // Only the name is noted here, because the lock is held and this may be another thread;
        // takePendingSnapshots does the rest.
        case TimelineEventKind::Snapshot: pendingSnapshots_.push_back(event.text); break;
        case TimelineEventKind::Memory: memoryBytes_ = event.bytes; break;
        case TimelineEventKind::Kill: killed_ = true; break;
    }
}

void HeadlessPlatform::poll() {
    {
        std::lock_guard lock(mutex_);
        // Time does not move here; this picks up events that were scheduled at or before the
        // current time.
        applyEventsUntilLocked(nowUs_);
    }
    if (!onProgramThread()) return;
    {
        // A kill takes effect at the query that reaches it, before the program acts on anything.
        std::lock_guard lock(mutex_);
        if (killed_) throw ProgramKilled{nowUs_ - kStartUs};
    }
    presentIfChanged();
    takePendingSnapshots();
}

void HeadlessPlatform::takePendingSnapshots() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        // The names are taken out under the lock and the handler runs after its release, so it may
        // call methods that lock mutex_ themselves, such as elapsedUs.
        names.swap(pendingSnapshots_);
    }
    if (names.empty()) return;
    // Brings the shown frame up to date first; while the canvas is locked, the snapshot gets the
    // last frame shown.
    presentIfChanged();
    if (snapshotHandler_)
        for (const std::string& name : names) snapshotHandler_(name, shown_);
}

// --- Presenting ----------------------------------------------------------------------------------

void HeadlessPlatform::present() {
    if (canvas_.locked()) return;  // nothing drawn while locked is shown
    shown_.pixels.assign(canvas_.pixels(),
                         canvas_.pixels() + static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight);
    shown_.palette = canvas_.palette();
    // Remembering the version keeps presentIfChanged quiet until the canvas changes again. A
    // direct call to present still copies and counts.
    shownVersion_ = canvas_.version();
    ++presentCount_;
}

void HeadlessPlatform::presentIfChanged() {
    if (!canvas_.locked() && canvas_.version() != shownVersion_) present();
}

// --- Input -----------------------------------------------------------------------------------------

PointerState HeadlessPlatform::pointer() {
    // Has to come before the lock below: poll locks mutex_ itself, and a std::mutex cannot be
    // locked twice by one thread.
    poll();
    std::lock_guard lock(mutex_);
    PointerState state = pointer_;
    state.buttons = buttonLatch_.report(pointer_.buttons);
    return state;
}

void HeadlessPlatform::movePointer(int x, int y) {
    // Due scripted moves are applied first, so the program's own move wins over them.
    poll();
    // Limits the target to the window, so x = 1000 becomes 949; the recorded warp holds the
    // limited position.
    x = std::clamp(x, 0, Canvas::kWidth - 1);
    y = std::clamp(y, 0, Canvas::kHeight - 1);
    std::lock_guard lock(mutex_);
    pointer_.x = x;
    pointer_.y = y;
    pointerWarps_.emplace_back(x, y);
}

bool HeadlessPlatform::keyHeld(int scanCode) {
    poll();
    if (scanCode < 0 || scanCode >= scan::Count) return false;
    std::lock_guard lock(mutex_);
    return held_[static_cast<std::size_t>(scanCode)];
}

std::string HeadlessPlatform::readKey() {
    poll();
    std::lock_guard lock(mutex_);
    if (keyBuffer_.empty()) return "";
    std::string key = std::move(keyBuffer_.front());
    keyBuffer_.pop_front();
    return key;
}

bool HeadlessPlatform::keyAvailable() {
    poll();
    std::lock_guard lock(mutex_);
    return !keyBuffer_.empty();
}

// --- Window --------------------------------------------------------------------------------------

void HeadlessPlatform::setCursor(SystemCursor cursor) { cursorHistory_.push_back(cursor); }

void HeadlessPlatform::setWindowTitle(const std::string& utf8Title) {
    title_ = utf8Title;
    titleHistory_.push_back(utf8Title);
    // Kept in step with titleHistory_: entry i of both belongs to the same call.
    titleTimesUs_.push_back(elapsedUs());
}

std::int64_t HeadlessPlatform::wallClockSeconds() { return wallStartSeconds_ + (elapsedUs() / 1000000); }

// --- Random numbers ------------------------------------------------------------------------------

double HeadlessPlatform::random() {
    // splitmix64: small, fast, and the same sequence on every machine.
    std::uint64_t z = (randomState_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53, giving a value from
    // 0 up to but not including 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void HeadlessPlatform::seedRandom(double seed) {
    // Uses the bit pattern of the seed, so fractional seeds differ too and the same seed restarts
    // the same sequence. Seed 0.0 gives the state of a new platform.
    randomState_ = std::bit_cast<std::uint64_t>(seed) ^ kDefaultRandomSeed;
}

// --- Audio ---------------------------------------------------------------------------------------

int HeadlessPlatform::audioOpen(const std::string& path, LinkPolicy links) { return audio_.open(path, links); }

double HeadlessPlatform::audioLengthMs() { return audio_.lengthMs(); }

// The player is handed virtual time, so playback follows the script's clock and not real time.
void HeadlessPlatform::audioPlay() { audio_.play(elapsedUs()); }

double HeadlessPlatform::audioPositionMs() {
    // Asking takes no virtual time; the player is given the same time again until a sleep or clock
    // read moves it.
    poll();
    return audio_.positionMs(elapsedUs());
}

void HeadlessPlatform::audioStop() { audio_.stop(elapsedUs()); }

void HeadlessPlatform::audioClose() { audio_.close(); }

// --- Dialogs, memory, environment ------------------------------------------------------------------

void HeadlessPlatform::queueDialogAnswer(std::string answer, bool windowClosedMeanwhile) {
    dialogAnswers_.push_back({std::move(answer), windowClosedMeanwhile});
}

std::string HeadlessPlatform::fileDialog(const FileDialogRequest& request) {
    // Recorded before an answer is looked for, so cancelled dialogs appear in the history too.
    dialogRequests_.push_back(request);
    dialogTimesUs_.push_back(elapsedUs());
    if (dialogAnswers_.empty()) return "";
    DialogAnswer answer = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    // The close key joins the end of the buffer, behind keys that are still unread.
    if (answer.windowClosedMeanwhile) {
        std::lock_guard lock(mutex_);
        pushKeyLocked(kCloseKey);
    }
    return answer.path;
}

void HeadlessPlatform::setAvailableMemoryBytes(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    memoryBytes_ = bytes;
}

std::uint32_t HeadlessPlatform::availableMemoryBytes() {
    poll();
    std::lock_guard lock(mutex_);
    // Limited before the cast, which would otherwise wrap: 5 GiB would be reported as 1 GiB.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(memoryBytes_, kDefaultMemoryBytes));
}

void HeadlessPlatform::setEnvironment(const std::string& name, const std::string& value) {
    environment_[name] = value;
}

std::optional<std::string> HeadlessPlatform::environment(const std::string& name) {
    // Only values given to setEnvironment are found; the real process environment is not
    // consulted.
    const auto it = environment_.find(name);
    if (it == environment_.end()) return std::nullopt;
    return it->second;
}

}  // namespace melo
