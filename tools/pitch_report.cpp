/*
 * Measures the pitch of a sung WAV file and turns it into CSV tables, a MIDI file and a printed
 * summary. runPitchTool drives the steps: intakeReportFile fills the work track in the session and
 * opens its samples, and measureLoadedTrack reads both, so it may run only after an intake that
 * returned empty. The resulting points are grouped into steady notes, and the text builders format
 * points and notes without touching any file. Refusals take another path: their lines are put into
 * the message lines of the app state and converted to UTF-8 on the way out.
 */
#include "tools/pitch_report.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <fstream>

#include "analysis/derived_sizes.h"
#include "analysis/detection_filter.h"
#include "analysis/note_grid.h"
#include "analysis/parallel_filter.h"
#include "audio/midi_file.h"
#include "audio/wav_format.h"
#include "platform/cp437.h"
#include "platform/sdl/system_info.h"
#include "platform/wav_probe.h"
#include "state/file_lookup.h"
#include "tools/yin_tracker.h"

namespace melo::pitchtool {

namespace {

using namespace literals;

// Progress is shown for files longer than this.
constexpr double kLongFileSeconds = 60.0;

// The message lines are held in CP437 and converted one by one. A message that uses only line1 and
// line3 comes out as two entries, with no blank between them.
std::vector<std::string> shownLines(const MessageLines& m) {
    std::vector<std::string> lines;
    for (const std::string* line : {&m.line1, &m.line2, &m.line3})
        if (!line->empty()) lines.push_back(fromCp437(*line));
    return lines;
}

// A file that cannot be read as audio after all: the program's line for a missing file, naming
// the file while it is still there.
std::vector<std::string> unreadableLines(MessageLines& m, const ChosenWavFile& chosen, bool stillThere) {
    ChosenWavFile shown = chosen;
    if (!stillThere) shown.file = FoundFile{};
    m.line1 = shown.missingLine();
    m.line2.clear();
    m.line3.clear();
    return shownLines(m);
}

// A failed stat gives 0, so the caller cannot tell it from an empty file.
std::int64_t fileLength(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Prints "WHAT: N %" each time another tenth is done.
class ProgressLines {
public:
    ProgressLines(std::FILE* out, const char* what) : out_(out), what_(what) {}
    void operator()(double share) {
        // A share of 0.37 gives tenth 3 and prints "30 %". The clamp keeps a share outside 0 to 1
        // from printing less than 0 or more than 100 %.
        const int tenth = static_cast<int>(std::floor(std::clamp(share, 0.0, 1.0) * 10.0));
        // A tenth is printed only when it exceeds the last one shown, so a jump from 0.08 to 0.35
        // prints just "30 %", and a share that falls back prints nothing. A null stream silences
        // the object.
        if (!out_ || tenth <= shown_) return;
        shown_ = tenth;
        std::fprintf(out_, "%s: %d %%\n", what_, tenth * 10);
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    const char* what_;
    // Starts at 0, so "0 %" is never printed.
    int shown_ = 0;
};

// The result is cut at 255 characters, so text of unbounded length, such as the input path, is
// joined with + instead. The values pass through C variadic arguments: strings must be given as
// c_str(), and each type must match its conversion.
std::string format(const char* pattern, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

}  // namespace

std::optional<std::vector<std::string>> intakeReportFile(ReportSession& session, const std::string& path,
                                                         std::uint32_t availableMemoryBytes) {
    AppState& app = session.app;
    MessageLines& m = app.messages;
    const ChosenWavFile chosen = lookUpChosenWavFile(path);
    if (!chosen.usable()) {
        m.line1 = chosen.missingLine();
        m.line2.clear();
        m.line3 = "Das Programm wird beendet."_cp437;
        return shownLines(m);
    }
    WorkTrack& track = app.workTrack;
    track.path = chosen.path;
    track.realPath = chosen.file.realPath;
    // The length as the program's audio player reports it: 0 when it cannot read the file.
    const std::optional<WavProbe> probe = probeWavFile(track.realPath);
    // A file the player cannot open at all is no WAV file (a text file named .wav, another
    // format): the program names it, as it does a missing file, and takes the next one.
    if (!probe) return unreadableLines(m, chosen, true);
    track.durationMs = probe->lengthMs;
    // This first check uses the length from the probe. The second one below works on the length
    // computed from the header's data size, once the header has been accepted.
    if (const DurationCheck d = checkWorkDuration(track.durationMs); d != DurationCheck::Accept) {
        setDurationRejectionLines(m, d);
        return shownLines(m);
    }
    // The field has 32 bits: a file of 3 GiB is recorded as 2147483647 bytes instead of wrapping
    // to a negative number.
    track.fileBytes = static_cast<std::int32_t>(std::min<std::int64_t>(fileLength(track.realPath), INT32_MAX));
    const std::optional<std::vector<std::uint8_t>> head = readFileHead(track.realPath, kWorkHeaderBytes);
    if (!head) return unreadableLines(m, chosen, false);
    const std::vector<std::uint8_t>& header = *head;
    // Set before the header check because a rejection returns the lines straight away. Clearing
    // the other two keeps text from an earlier message out of this one.
    m.line1 = "Problem mit der zu bearbeitenden Audiodatei."_cp437;
    m.line2.clear();
    m.line3.clear();
    if (checkWorkHeader(app, header, availableMemoryBytes) != HeaderRejection::None) return shownLines(m);
    setDerivedSizes(app);
    // Two bytes make one sample, and floor drops an odd last byte: 88201 data bytes at 44100 Hz
    // are 44100 samples, or 1000 ms.
    const double samplesMs = std::floor(track.dataBytes / 2.0) * 1000.0 / track.sampleRate;
    if (const DurationCheck d = checkWorkDuration(samplesMs); d != DurationCheck::Accept) {
        setDurationRejectionLines(m, d);
        return shownLines(m);
    }
    // The program would load the samples now; the report reads them in blocks as it goes.
    track.sampleCount = std::max<std::int32_t>(track.dataBytes, 0) / 2;
    if (!session.samples.open(track.realPath, track.dataStart, track.sampleCount))
        return unreadableLines(m, chosen, false);
    // Nothing is drawn or edited here: the window buffers of the derived sizes (tens of MB at
    // 96 kHz) are given back before the analysis needs its own.
    app.windows = WindowBuffers{};
    app.editCurve.ratioPerSample = OffsetArray<float>{};
    // Set only after the last check that can refuse the file.
    app.trackLoaded = true;
    return std::nullopt;
}

std::vector<PitchPoint> measureLoadedTrack(ReportSession& session, const PitchToolOptions& options,
                                           std::FILE* progress) {
    AppState& app = session.app;
    const WorkTrack& track = app.workTrack;
    const long count = track.sampleCount;
    // The limit is compared in samples: at 44100 Hz, progress starts above 2646000 samples, so a
    // file of exactly 60 s stays silent.
    const bool showProgress = progress && count > track.sampleRate * kLongFileSeconds;
    ProgressLines report(showProgress ? progress : nullptr, "Analyse");
    const WorkFileBlocks& file = session.samples;
    // The YIN tracker calls this from several threads at once. Its lead-in asks for samples before
    // index 0, and its last hop may reach past the end, so file.read has to serve such ranges too.
    const SampleBlockReader read = [&file](long first, long length, std::int16_t* dest) {
        file.read(first, length, dest);
    };

    // YIN returns before the settings are touched, so filter and offset have no effect on it.
    // std::ref hands over this one report object; a copy would keep its own count of the tenths
    // already shown.
    if (options.tracker == Tracker::Yin)
        return trackPitchYinInBlocks(read, count, track.sampleRate, {}, std::ref(report), defaultFilterThreadCount());

    // The program's kernel, filtering and crossing scan, without its panel and its tracks.
    app.settings.detectionFilter = static_cast<DetectionFilter>(options.filter);
    app.settings.calibrationHz = options.calibrationHz;
    app.settings.noteOffset = noteOffsetAfterSteps(options.offsetSteps);
    // Takes its input from app alone, so the settings above must be stored first, and the prepared
    // kernel below can be built only afterwards.
    designDetectionKernel(app);
    const PreparedKernel kernel(app.detectionKernel.coefficients.data(), app.detectionKernel.halfLength);
    return measurePitchTrackInBlocks(read, count, kernel,
                                     {.sampleRate = track.sampleRate,
                                      .calibrationHz = app.settings.calibrationHz,
                                      .noteOffset = app.settings.noteOffset,
                                      .filter = static_cast<DetectionFilter>(options.filter)},
                                     app.settings.voiceRange, defaultFilterThreadCount(), std::ref(report));
}

std::string pitchTrackCsv(const std::vector<PitchPoint>& track, double calibrationHz) {
    std::string text = "zeit_s,frequenz_hz,note,cent,pegel\n";
    // About 36 bytes are reserved per row to avoid repeated regrowth on long tracks. It is only a
    // hint: longer rows still fit.
    text.reserve(track.size() * 36 + text.size());
    for (const PitchPoint& p : track) {
        const NotePitch note = nearestNote(p.frequencyHz, calibrationHz);
        // The cents carry their sign even when positive, so 7.86 is written as +7.9.
        text += format("%.4f,%.2f,%s,%+.1f,%ld\n", p.timeSeconds, p.frequencyHz, noteName(note.semitone).c_str(),
                       note.cents, p.level);
    }
    return text;
}

// Without notes the result is the header row alone, so a requested file is still written.
std::string noteReportCsv(const std::vector<SteadyNote>& notes) {
    std::string text = "anfang_s,ende_s,note,cent\n";
    for (const SteadyNote& n : notes)
        text += format("%.3f,%.3f,%s,%+.1f\n", n.startSeconds, n.endSeconds, noteName(n.semitone).c_str(),
                       n.medianCents);
    return text;
}

std::string reportSummary(const std::string& input, const PitchToolOptions& options, std::size_t points,
                          const std::vector<SteadyNote>& notes) {
    std::string text = "Intonationsbericht: " + input + "\n";
    if (options.tracker == Tracker::Yin)
        text += format("Verfahren: YIN (aubio), Methode %s, A = %d Hz\n", kYinMethod,
                       static_cast<int>(options.calibrationHz));
    else
        text += format("Verfahren: Nulldurchgänge der Notenansicht, FILTER %s, OFFSET %.2f, A = %d Hz\n",
                       filterName(options.filter), static_cast<double>(noteOffsetAfterSteps(options.offsetSteps)),
                       static_cast<int>(options.calibrationHz));
    // The first number counts track points. With YIN these are accepted analysis frames, although
    // the label speaks of periods.
    text += format("Erkannte Perioden: %zu, Noten: %zu\n", points, notes.size());
    if (notes.empty()) return text;
    text += "\n  Anfang     Ende  Note    Cent\n";
    for (const SteadyNote& n : notes)
        text += format("%8.3f %8.3f  %-4s %+7.1f\n", n.startSeconds, n.endSeconds, noteName(n.semitone).c_str(),
                       n.medianCents);
    return text;
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    // Truncation happens on opening, so an existing file loses its old content even if the write
    // then fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers its output, so a full disk may show only on flushing. The state is
    // therefore read after the flush, and once more after close.
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}

int runPitchTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const ParsedPitchArguments parsed = parsePitchArguments(args);
    switch (parsed.command) {
        case PitchCommand::Help: std::fputs(helpText().c_str(), out); return kExitDone;
        case PitchCommand::Version: std::fputs(versionText().c_str(), out); return kExitDone;
        case PitchCommand::Usage:
            std::fprintf(err, "melodraxium-pitch: %s\n%s", parsed.error.c_str(), usageText().c_str());
            return kExitUsage;
        case PitchCommand::Analyse: break;
    }
    // A reference into parsed, which lives until the function returns.
    const PitchToolOptions& options = parsed.options;
    ReportSession session;
    const std::uint32_t memory = sdl::availableMemoryBytes();
    if (const auto refusal = intakeReportFile(session, options.input, memory)) {
        for (const std::string& line : *refusal) std::fprintf(err, "%s\n", line.c_str());
        return kExitRefused;
    }
    // An output named like the recording (a slip of the hand on the command line) would
    // overwrite it: nothing is written then.
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--csv", &options.csvPath}, {"--notes", &options.notesPath}, {"--midi", &options.midiPath}};
    // Runs after the intake, which fills realPath, and before the long analysis.
    for (const auto& [option, path] : outputs) {
        std::error_code ec;
        // equivalent compares the files themselves, not the spelling of their paths, so a link to
        // the recording is caught as well. For an output that does not exist yet it reports an
        // error through ec, which here counts as no conflict.
        if (!path->empty() && std::filesystem::equivalent(*path, session.app.workTrack.realPath, ec) && !ec) {
            std::fprintf(err, "melodraxium-pitch: %s %s würde die Audiodatei überschreiben.\n", option, path->c_str());
            return kExitUsage;
        }
    }
    // Progress goes to err, so out carries nothing but the report.
    const std::vector<PitchPoint> track = measureLoadedTrack(session, options, err);
    const std::vector<SteadyNote> notes = findSteadyNotes(track, options.calibrationHz);

    int code = kExitDone;
    // An empty path means the output was not asked for. A failure only sets the exit code, so the
    // remaining files and the summary are still produced.
    const auto write = [&](const std::string& path, const std::string& bytes) {
        if (path.empty() || writeWholeFile(path, bytes)) return;
        std::fprintf(err, "Die Datei %s kann nicht geschrieben werden.\n", path.c_str());
        code = kExitFailed;
    };
    // The track table has a row for every point, so it is built only when asked for. The notes
    // table is small and is built either way.
    write(options.csvPath, options.csvPath.empty() ? "" : pitchTrackCsv(track, options.calibrationHz));
    write(options.notesPath, noteReportCsv(notes));
    if (!options.midiPath.empty()) {
        const std::vector<std::uint8_t> midi = buildMidiFile(notes);
        // The string serves as a plain byte container here: it keeps zero bytes, and
        // writeWholeFile opens in binary mode, so the MIDI data arrives unchanged.
        write(options.midiPath, std::string(midi.begin(), midi.end()));
    }
    std::fputs(reportSummary(options.input, options, track.size(), notes).c_str(), out);
    return code;
}

}  // namespace melo::pitchtool
