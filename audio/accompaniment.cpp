#include "audio/accompaniment.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "state/app_state.h"
#include "state/file_lookup.h"
#include "display/messages.h"
#include "state/text_util.h"
#include "audio/accompaniment_header.h"
#include "audio/file_dialog.h"
#include "audio/media_player.h"
#include "audio/wav_format.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

namespace {

constexpr std::uint32_t kMemoryReserve = 10000000;

// A refusal of the chosen file, under the line that says so.
void reportRefusal(AppState& app, const std::string& line2, const std::string& line3, int waitForMs) {
    showReport(app, "Begleitmusik kann nicht geladen werden."_cp437, line2, line3, waitForMs);
}

// How many of `declared` bytes from the 1-based file position `start` the file really holds.
std::size_t bytesPresent(const std::string& path, std::int64_t start, std::uint32_t declared) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || start < 1 || static_cast<std::uint64_t>(start - 1) >= size) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(declared, size - static_cast<std::uint64_t>(start - 1)));
}

// Reads `count` bytes from the 1-based file position `start` (fewer where the file ends).
// The mix plays silence past the end of the data, so nothing is made up for the rest.
std::vector<std::uint8_t> readData(const std::string& path, std::int64_t start, std::size_t count) {
    std::vector<std::uint8_t> data(count, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in || start < 1) return {};
    in.seekg(start - 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(count));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// The chunk walk's look at the file behind its first bytes.
FileBytesAt fileBytesAt(const std::string& path) {
    return [path](std::int64_t pos, std::size_t count) { return readData(path, pos, count); };
}

// The steps from choosing the file to accepting it; false when it is refused or none chosen.
bool chooseAndLoad(AppState& app) {
    Platform& p = app.platform;
    AccompanimentTrack& acc = app.accompaniment;
    app.accompanimentAnswer.clear();
    app.settings.accompVolume = 0.0f;
    app.dialogKind = 2;
    const std::string chosen = fileDialog(app, false, "WAV-Audio", "*.WAV", 1, app.lastFolder, "");
    if (chosen.empty()) {
        showReport(app, "Keine Begleit-Datei ausgewählt."_cp437, "", "Man kann  mit F3  jederzeit eine laden."_cp437,
                   5000);
        return false;
    }

    const ChosenWavFile chosenFile = lookUpChosenWavFile(chosen);
    if (!chosenFile.usable()) {
        showReport(app, chosenFile.missingLine(), "", "Man kann  mit F3  jederzeit eine Begleitmusik laden."_cp437,
                   5000);
        return false;
    }

    acc.path = chosenFile.path;
    acc.realPath = chosenFile.file.realPath;
    mciOpen(app, acc.realPath, kPlayerAlias);
    acc.durationMs = static_cast<double>(mciCommand(app, "len", kPlayerAlias));
    mciCommand(app, "aus", kPlayerAlias);
    p.sleepMs(10);

    const double difference = acc.durationMs - app.workTrack.durationMs;
    if (difference > 30000) {
        reportRefusal(app, "Begleitdatei ist zu lang."_cp437, "Maximal 30 Sekunden Differenz ist erlaubt."_cp437, 7000);
        return false;
    }
    if (std::fabs(difference) > 200) {
        showReport(app, "Achtung."_cp437, "Spieldauer ist nicht identisch."_cp437,
                   "Begleitdatei wird trotzdem geladen."_cp437, 7000);
    }
    if (equalsIgnoringCase(app.workTrack.path, acc.path)) {
        showReport(app, "Die Dateien Bearbeitung und Begleitmusik sind identisch."_cp437, "",
                   "Viel Spass trotzdem !"_cp437, 4500);
    }

    const auto head = readFileHead(acc.realPath, kAccompanimentHeaderBytes);
    const AccompanimentHeader header =
        parseAccompanimentHeader(head ? *head : std::vector<std::uint8_t>{}, fileBytesAt(acc.realPath));
    if (header.outcome == AccompanimentHeader::Outcome::NotRiffWave) {
        reportRefusal(app, "", "Datei ist vermutlich nicht RIFF WAVE."_cp437, 10000);
        return false;
    }
    if (header.outcome == AccompanimentHeader::Outcome::ChunkMissing) {
        reportRefusal(app, "Ladeprozedur der Begleitdatei : Entwicklungsstand."_cp437,
                      "Data-Chunk oder fmt-Chunk nicht auffindbar."_cp437, 10000);
        return false;
    }
    acc.dataStart = header.dataStart;
    acc.dataBytes = header.dataBytes;

    // Only what the file holds of the declared data is kept in memory: a size field that
    // claims gigabytes in a small file costs nothing.
    const std::uint32_t available = p.availableMemoryBytes();
    const std::size_t present =
        bytesPresent(acc.realPath, acc.dataStart, static_cast<std::uint32_t>(acc.dataBytes));
    if (available < kMemoryReserve || available - kMemoryReserve < present) {
        showReport(app, "Achtung."_cp437, "Speicherplatz des PC (RAM) zu klein."_cp437,
                   "Begleitdatei wird nicht geladen."_cp437, 12000);
        return false;
    }

    acc.channels = header.channels;
    std::string refusal;
    if (acc.channels != 1.0f && acc.channels != 2.0f)
        refusal = "Begleitmusik nur in MONO & Stereo.";
    else if (header.sampleRate != app.workTrack.sampleRate)
        refusal = "Samplerate nicht identisch.";
    else if (header.bitsPerSample != 16)
        refusal = "Quantisierung nur 16 Bit.";
    if (!refusal.empty()) {
        reportRefusal(app, "", toCp437(refusal), 7000);
        return false;
    }

    acc.data = readData(acc.realPath, acc.dataStart, present);
    app.settings.accompVolume = 0.505f;
    return true;
}

}  // namespace

void loadAccompaniment(AppState& app) {
    if (app.accompanimentAnswer != "nix" && !chooseAndLoad(app)) {
        // Refused or nothing chosen: no accompaniment, also not one loaded before.
        app.accompaniment.channels = 1.0f;
        app.accompaniment.path.clear();
        app.accompaniment.realPath.clear();
        app.accompaniment.data.clear();
    }
    app.accompanimentAnswer.clear();
    drainKeyboardActingOnClose(app);
    redrawScreen(app);
}

}  // namespace melo
