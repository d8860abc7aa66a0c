// AppState: the one state object of a running program, with all its records. Every operation
// takes it by reference as its first argument; it also holds the platform and the canvas the
// program runs on. Several AppStates can live in one process (tests run many sessions).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/offset_array.h"
#include "platform/platform.h"
#include "state/session_journal.h"

namespace melo {

enum class CursorShape { Normal, Cross, Hand, Wait, NoEntryBlink, NoEntry };

enum class EditTool : std::int16_t { None = 0, Shift = 1, Vibrato = 2, Tune = 3, Detune = 4 };

// The sound of every render (KLANG, F12): the tape, which changes pitch and speed together, or
// the voice-keeping shift, which keeps the duration and the colour of the voice.
enum class SoundMode { Band, Stimme };

// The detection filter (FILTER BASS .. FILTER HOCH); its number indexes the kernels and names.
enum class DetectionFilter { Bass = 0, Mann = 1, Umit = 2, Hmit = 3, Frau = 4, Hoch = 5 };

// The filter one step up or down, as the panel's plus and minus step it: past HOCH comes BASS
// again, and before BASS comes HOCH.
constexpr DetectionFilter nextDetectionFilter(DetectionFilter filter) {
    return filter == DetectionFilter::Hoch ? DetectionFilter::Bass
                                           : static_cast<DetectionFilter>(static_cast<int>(filter) + 1);
}
constexpr DetectionFilter previousDetectionFilter(DetectionFilter filter) {
    return filter == DetectionFilter::Bass ? DetectionFilter::Hoch
                                           : static_cast<DetectionFilter>(static_cast<int>(filter) - 1);
}

// The loaded mono 16-bit work file.
struct WorkTrack {
    std::string path;          // full path, upper case (for display and comparisons)
    std::string realPath;      // the name as it is found on disk, used to open the file
    std::int32_t sampleRate = 0;
    float channels = 0.0f;
    std::int16_t bitsPerSample = 0;
    std::int32_t dataStart = 0;   // 1-based byte position of the first sample byte
    std::int32_t dataBytes = 0;
    std::int32_t fileBytes = 0;
    std::int32_t sampleCount = 0;
    // The audio at indices 1..sampleCount; index 0 and the 500 entries above read 0.
    std::vector<std::int16_t> samples;
    double durationMs = 0.0;
};

struct FilteredTrack {
    OffsetArray<std::int16_t> samples;  // -500 .. sampleCount + 500
    std::int16_t passMode = 0;          // 0 after loading, 1 filter changed, 2 Ctrl+F
};

struct DetectionKernel {
    std::int16_t halfLength = 0;
    std::int16_t span = 0;
    std::vector<float> coefficients = std::vector<float>(713, 0.0f);
};

struct AccompanimentTrack {
    std::string path;           // upper case, empty when none is loaded
    std::string realPath;
    float channels = 1.0f;
    double durationMs = 0.0;
    std::int32_t dataStart = 0;
    std::int32_t dataBytes = 0;
    std::vector<std::uint8_t> data;  // raw 16-bit little-endian frames
};

struct ViewState {
    std::int32_t startSample = 1;
    std::int32_t lengthSamples = 170914;
    std::int32_t zoomF5 = 0, zoomF6 = 0, zoomF7 = 0, zoomF8 = 0, zoomF9 = 0, zoomF10 = 0;
    std::int32_t zoomDetail = 0;
    std::int32_t savedLength = 0;
    std::int32_t savedStart = 0;
    bool detailMode = false;
    std::int32_t markerLeft = 0, markerRight = 0;
    bool partialRedraw = false;
    double nextIdleRedraw = 0.0;
    double idleRedrawInterval = 12.0;
};

struct WindowBuffers {
    OffsetArray<std::int16_t> sourceWindow;    // -2000 .. zoomF10 + 2000 each
    OffsetArray<std::int16_t> draftWindow;
    OffsetArray<std::int16_t> filteredWindow;
    OffsetArray<std::int16_t> refilterWindow;
};

struct Settings {
    EditTool tool = EditTool::Tune;
    bool korrektur = true;
    bool tol = false;
    bool bas = false;
    bool lei = true;
    std::int16_t flatLimit = 190;
    std::int16_t calibrationHz = 440;
    DetectionFilter detectionFilter = DetectionFilter::Umit;
    std::int32_t voiceRange = 0;
    float noteOffset = 0.0f;
    float soloVolume = 1.0f;
    float accompVolume = 0.0f;
    float vibratoRate = 5.0f;
    std::int16_t vibratoStrength = 1;
    float maxShiftOctaves = 1.3f;
    bool tuneFollowsDots = true;  // TUNE: a click takes the row of the pitch dots near it (F4)
    SoundMode klang = SoundMode::Band;
};

// One clicked point of a line: screen position and the pitch ratio it stands for.
struct ControlPoint {
    std::int32_t x = 0, y = 0;
    float ratio = 1.0f;
};

// The drawn line: a pitch ratio per window index (1.0 = unchanged).
struct EditCurve {
    // Window indices the curve covers: from below the earliest start (index 10) minus the
    // smoothing margin, to past the latest end (0.95 of the longest window, plus a tail of a
    // 16-bit count, plus the smoothing margin), and over every index of the longest window.
    static long firstIndex() { return -1601 - 800; }
    static long lastIndex(long zoomF10) { return zoomF10 + 32767 + 1601 + 800; }

    OffsetArray<float> ratioPerSample;  // sized once the sample rate is known
    std::array<ControlPoint, 21> points{};
    std::int16_t pointCount = 0;
    std::int32_t firstY = 0;       // screen row of point 0, the reference of every ratio
    float lastRatio = 1.0f;        // ratio of the last point (TUNE: curve value at the end)
    std::int16_t tailDotColour = 35;
    std::int16_t cancelled = 0;
};

// A pixel position on the screen.
struct ScreenPoint {
    std::int32_t x = 0, y = 0;
};

// The rendered edit that waits to be kept.
struct EditDraft {
    std::int16_t exists = 0;
    std::int32_t startIndex = 0, endIndex = 0;  // window indices of the stretch, inclusive
    std::int32_t lineEnd = 0;      // the drawn end while a quiet end point moved endIndex
    std::int32_t lineStart = 0;    // with lineEnd: the drawn start while a Stimme render widened the stretch
    std::int32_t timeOffset = 0;   // drift of the read position at the end of the last pass
};

inline constexpr std::int16_t kMaxHistoryEntries = 2001;

// Which file a slot was written to: an UNDO reads it back only while the file under the slot's
// name is still that one, unchanged (not removed and made anew, by this copy or another).
struct SlotIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    bool operator==(const SlotIdentity&) const = default;
};

// The ring of undo slots 1 .. maxEntries (each a file of the temporary folder) and the list
// of committed stretches.
struct UndoStore {
    std::int16_t maxEntries = 21;
    std::int16_t currentSlot = 0;      // newest slot that can still be undone; 0 before any
    std::int16_t lastWrittenSlot = 0;  // slot written by the newest commit
    std::int16_t count = 0;            // undo steps available, up to maxEntries - 1
    std::array<std::int32_t, 22> slotLength{};
    std::array<std::int32_t, 22> slotStart{};
    std::array<SlotIdentity, 22> slotIdentity{};
    // The committed stretches in entries 1 .. historyCount, per entry the absolute first and
    // last sample; entry 0 is unused.
    std::int16_t historyCount = 0;
    std::vector<std::int32_t> historyStart = std::vector<std::int32_t>(kMaxHistoryEntries + 1, 0);
    std::vector<std::int32_t> historyEnd = std::vector<std::int32_t>(kMaxHistoryEntries + 1, 0);
};

// Maps frequencies to screen rows: row = rowIntercept - rowSlope * ln f + rangeOffset.
struct NoteGrid {
    float referenceHz = 130.813f;  // C3 of the grid
    std::int16_t rowIntercept = 2365;
    std::int16_t rowSlope = 381;
    std::int32_t rangeOffset = 0;  // 0, +154 for voiceRange -1, -154 for +1
    OffsetArray<float> rows = OffsetArray<float>(-20, 30);  // row of the note n semitones above C3
    float rowC3 = 0.0f, rowC4 = 0.0f;
    float pixelsPerOctave = 0.0f;
};

struct PreviewFile {
    std::string path;
    std::int16_t source = 1;  // 1 the visible unedited stretch, 2 the draft
    float limiterGain = 1.8f;  // gain of the audition's limiter
    double playEndTime = 0.0;  // clock time at which the running playback counts as finished
    std::int32_t playCursorX = 0;  // x of the position line, 0 while none is drawn
    bool written = false;  // the last writePreviewFile wrote the whole file
};

struct InputState {
    std::int32_t mouseX = -1, mouseY = 0;
    std::int32_t mouseButtons = 0;
    std::int32_t wheel = 0;
    std::int32_t lastWheel = 0;
    std::string lastKey;
    std::int32_t arrowStep = 0;
};

struct MessageLines {
    std::string line1, line2, line3;  // the message box (code-page-437 text)
    std::string notice1, notice2;     // the two-line notice at the top
};

// Search tables of the time correction, filled with i * 8 + 70, i * 15 + 100, i * 24 + 130.
struct SearchTables {
    std::array<std::int16_t, 101> a{}, b{}, c{};
};

// A file descriptor closed when its holder goes (the lock on the temporary folder).
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }
    void reset(int fd = -1);
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

struct AppState {
    explicit AppState(Platform& p);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    Platform& platform;
    Canvas& canvas;

    WorkTrack workTrack;
    FilteredTrack filteredTrack;
    DetectionKernel detectionKernel;
    AccompanimentTrack accompaniment;
    ViewState view;
    WindowBuffers windows;
    Settings settings;
    EditCurve editCurve;
    EditDraft editDraft;
    UndoStore undo;
    NoteGrid noteGrid;
    PreviewFile preview;
    InputState input;
    MessageLines messages;
    SearchTables searchTables;
    JournalState journal;  // the session journal of kept edits (state/session_journal.h)

    double startTime = 0.0;
    std::string windowTitle = " M E L O D R A X I U M";
    std::string settingsPath;
    std::string lastFolder;
    std::string tempFolder;
    std::string tempNameSuffix;  // "-" + process id when another copy holds the folder
    bool tempFolderMadeForThisRun = false;  // a mkdtemp folder, removed at the end
    FileHandle tempLock;
    // The folder the lock was taken in, held open: once it has been removed (and perhaps made
    // again) it is no longer the folder under tempFolder's name.
    FileHandle tempFolderHandle;
    std::int8_t dialogKind = 0;
    // A work file named on the command line: the answer of the first open dialog, which is then
    // not shown. Emptied when it is taken.
    std::string commandLineFile;
    // The sound named on the command line (--klang band|stimme); "" when none was.
    std::string commandLineKlang;
    // The topic (state/help_topics.h) of the element under the pointer, topic::None over no
    // element. Empty while the pointer has not been read since start-up: the redraw then writes
    // no status help.
    std::optional<int> helpTopic;
    std::int16_t lastHelpTopic = -1;  // the topic whose status help was written last
    std::int16_t unsavedChanges = 0;
    CursorShape cursorShape = CursorShape::Normal;
    std::int16_t backgroundColour = 31;
    std::int32_t blendLength = 882;
    std::string accompanimentAnswer;
    // Decaying peak of the filtered signal; carries over from one analysis pass to the next.
    std::int16_t filteredEnvelope = 0;
    // The pitch of the waiting draft over its stretch, measured as the note view measures the
    // track: the centres of its dots, drawn in their own colour while the draft waits.
    std::vector<ScreenPoint> draftPitchDots;
    bool trackLoaded = false;  // samples are in memory (the analysis may run)
    bool mainLoopRunning = false;  // start-up is over: a close asks the exit question
    // 0 while the screen is not locked, otherwise the owner that locked it: 1 the full
    // redraw, 5 the position drag.
    int screenLockOwner = 0;
};

// The waiting draft is forgotten: editDraft.exists 0, lineEnd 0. Nothing is written or drawn.
void discardDraft(AppState& app);

}  // namespace melo
