// The headless backend: the whole program runs on a virtual clock with scripted input, a
// virtual audio player, scripted dialog answers and settable memory, environment and folders.
//
// Virtual time is a count of microseconds. clock() starts at 1000 s; every clock read adds
// one microsecond, so that a loop polling the clock always gets on, and sleepMs(n) adds n ms.
// Nothing else takes virtual time. Scheduled input events are applied once virtual time has
// reached them: inside sleeps, each at its own time and in order, and at every query.
//
// The canvas is "shown" the way the SDL window shows it: on unlock and, while the canvas is
// unlocked and has changed, inside every sleep and query. Tests look at the shown frame.
//
// All methods are meant for the program's thread, except clock(), which worker threads may
// read: off that thread it only advances time and takes in input, and never presents, takes
// snapshots or throws.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/button_latch.h"
#include "platform/canvas.h"
#include "platform/headless/timeline.h"
#include "platform/headless/virtual_audio_player.h"
#include "platform/platform.h"

namespace melo {

// Thrown by sleepMs and clock once virtual time has passed the limit set with
// setTimeLimitMs. Deliberately not a std::exception, so the program cannot swallow it.
struct VirtualTimeLimitReached {
    std::int64_t limitMs = 0;
};

// Thrown by sleepMs and clock once a Kill event of the timeline was reached: the program stops
// where it is, with no clean-up of its own (what a kill or a crash leaves). Not a
// std::exception either.
struct ProgramKilled {
    std::int64_t atUs = 0;  // virtual time since the start
};

// A frame as the window showed it: palette indices and the palette in force.
struct ShownFrame {
    std::vector<std::uint8_t> pixels;  // Canvas::kWidth * Canvas::kHeight
    std::array<Rgb, 256> palette{};

    Rgb at(int x, int y) const {
        return palette[pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)]];
    }
    std::vector<std::uint8_t> toRgb() const;  // kWidth * kHeight RGB triples
};

class HeadlessPlatform : public Platform {
public:
    static constexpr std::int64_t kStartUs = 1'000'000'000;  // clock() at start: 1000 s
    static constexpr std::uint64_t kDefaultMemoryBytes = 4294967295u;
    static constexpr std::int64_t kStartWallSeconds = 1797681600;  // 2026-12-19 12:00 UTC

    HeadlessPlatform();
    ~HeadlessPlatform() override;
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // --- Platform -------------------------------------------------------------------------
    double clock() override;
    void sleepMs(int ms) override;
    // The calendar time: kStartWallSeconds (or what setWallClockStart set) plus virtual time.
    std::int64_t wallClockSeconds() override;
    double random() override;
    void seedRandom(double seed) override;
    PointerState pointer() override;
    void movePointer(int x, int y) override;
    bool keyHeld(int scanCode) override;
    std::string readKey() override;
    bool keyAvailable() override;
    void setCursor(SystemCursor cursor) override;
    void setWindowTitle(const std::string& utf8Title) override;
    void present() override;
    int audioOpen(const std::string& path, LinkPolicy links) override;
    double audioLengthMs() override;
    void audioPlay() override;
    double audioPositionMs() override;
    void audioStop() override;
    void audioClose() override;
    std::string fileDialog(const FileDialogRequest& request) override;
    std::uint32_t availableMemoryBytes() override;
    std::optional<std::string> environment(const std::string& name) override;
    std::string programFolder() override { return programFolder_; }
    std::string configFolder() override { return configFolder_; }
    Canvas& canvas() override { return canvas_; }

    // --- Script and settings ----------------------------------------------------------------
    // Events are kept in time order; events at the same time keep the order they were added in.
    // An event whose time has already passed is applied at the next sleep or query.
    void schedule(TimelineEvent event);
    void schedule(const std::vector<TimelineEvent>& events);
    // Virtual time (ms after the start) past which sleepMs and clock throw.
    void setTimeLimitMs(std::int64_t limitMs);
    // Answers for the coming dialogs, in order: a path, or "" for cancel. Once they are used
    // up every dialog is cancelled. With `windowClosedMeanwhile` the window's close button is
    // pressed while that dialog is open: it is in the keyboard buffer when the dialog returns.
    void queueDialogAnswer(std::string answer, bool windowClosedMeanwhile = false);
    void setAvailableMemoryBytes(std::uint64_t bytes);  // limited to 4294967295
    void setWallClockStart(std::int64_t seconds) { wallStartSeconds_ = seconds; }
    void setEnvironment(const std::string& name, const std::string& value);
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
    void setConfigFolder(std::string folder) { configFolder_ = std::move(folder); }
    // Called for every snapshot event with its name and the frame shown at that moment.
    using SnapshotHandler = std::function<void(const std::string& name, const ShownFrame& frame)>;
    void setSnapshotHandler(SnapshotHandler handler) { snapshotHandler_ = std::move(handler); }

    // --- Observations for tests and the runner ----------------------------------------------
    // Virtual time since the start, without advancing it.
    std::int64_t elapsedUs() const;
    const ShownFrame& shownFrame() const { return shown_; }
    int presentCount() const { return presentCount_; }
    std::size_t pendingEventCount() const;
    SystemCursor cursor() const { return cursorHistory_.empty() ? SystemCursor::Arrow : cursorHistory_.back(); }
    const std::vector<SystemCursor>& cursorHistory() const { return cursorHistory_; }
    const std::string& windowTitle() const { return title_; }
    const std::vector<std::string>& titleHistory() const { return titleHistory_; }
    // When each title of titleHistory() was set, in microseconds since the start.
    const std::vector<std::int64_t>& titleTimesUs() const { return titleTimesUs_; }
    const std::vector<FileDialogRequest>& dialogRequests() const { return dialogRequests_; }
    // When each dialog of dialogRequests() was opened, in microseconds since the start.
    const std::vector<std::int64_t>& dialogTimesUs() const { return dialogTimesUs_; }
    const std::vector<std::pair<int, int>>& pointerWarps() const { return pointerWarps_; }
    const std::vector<PlayedFile>& playedFiles() const { return audio_.played(); }
    const VirtualAudioPlayer& audioPlayer() const { return audio_; }

private:
    bool onProgramThread() const { return std::this_thread::get_id() == programThread_; }
    // Applies every event due at `untilUs`, moving virtual time to each one's own time.
    void applyEventsUntilLocked(std::int64_t untilUs);
    void applyLocked(const TimelineEvent& event);
    // Takes in due input, presents a changed unlocked canvas and takes pending snapshots.
    void poll();
    void presentIfChanged();
    void takePendingSnapshots();
    void checkTimeLimit();
    void pushKeyLocked(std::string entry);

    Canvas canvas_;
    std::thread::id programThread_;

    mutable std::mutex mutex_;  // guards time, the timeline and the input state
    std::int64_t nowUs_ = kStartUs;  // absolute: clock() is nowUs_ / 1e6
    std::int64_t limitUs_ = INT64_MAX;
    std::deque<TimelineEvent> events_;  // not yet applied, sorted by time
    std::vector<std::string> pendingSnapshots_;
    std::array<bool, scan::Count> held_{};
    std::deque<std::string> keyBuffer_;
    PointerState pointer_;  // buttons: those held now
    ButtonLatch buttonLatch_;
    std::uint64_t memoryBytes_ = kDefaultMemoryBytes;
    std::int64_t wallStartSeconds_ = kStartWallSeconds;
    bool killed_ = false;

    ShownFrame shown_;
    std::uint64_t shownVersion_ = 0;
    int presentCount_ = 0;
    SnapshotHandler snapshotHandler_;

    std::uint64_t randomState_ = 0;
    VirtualAudioPlayer audio_;
    struct DialogAnswer {
        std::string path;
        bool windowClosedMeanwhile = false;
    };
    std::deque<DialogAnswer> dialogAnswers_;
    std::vector<FileDialogRequest> dialogRequests_;
    std::vector<std::int64_t> dialogTimesUs_;
    std::map<std::string, std::string> environment_;
    std::string programFolder_ = "./";
    std::string configFolder_ = "./";
    std::vector<SystemCursor> cursorHistory_;
    std::string title_;
    std::vector<std::string> titleHistory_;
    std::vector<std::int64_t> titleTimesUs_;
    std::vector<std::pair<int, int>> pointerWarps_;
};

}  // namespace melo
