/*
 * Takes the work track from the save dialog to a finished WAV file. saveResult settles the name,
 * asks through confirmOverwrite when that file exists, and hands the final path to writeSavedFile,
 * which fills a replacement file and commits it. On failure the errno from there becomes a message
 * through saveFailureReason; only after a successful commit is the unsaved mark cleared and the
 * save recorded.
 */
#include "audio/save_result.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "audio/edit_journal.h"
#include "audio/file_dialog.h"
#include "audio/wav_format.h"
#include "display/buttons.h"
#include "display/cursor_shape.h"
#include "display/messages.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/checked_file.h"
#include "state/file_lookup.h"
#include "state/text_util.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kReportWaitMs = 12000;

void setLines(AppState& app, const std::string& line1, const std::string& line2, const std::string& line3) {
    app.messages.line1 = line1;
    app.messages.line2 = line2;
    app.messages.line3 = line3;
}

// Asks before an existing file is replaced; true for J or j.
bool confirmOverwrite(AppState& app) {
    Platform& p = app.platform;
    setLines(app, "Datei existiert bereits."_cp437, "Windows hat eventuell schon darauf hingewiesen."_cp437,
             "Trotzdem speichern?      J=ja     andre Taste=nein"_cp437);
    showMessageBox(app);
    // Keys typed before the question appeared are dropped here, so that none of them can answer
    // it.
    app.input.lastKey.clear();
    drainKeyboard(p);
    for (;;) {
        app.input.lastKey = p.readKey();
        if (!app.input.lastKey.empty()) break;
        p.sleepMs(50);
    }
    return app.input.lastKey == "J" || app.input.lastKey == "j";
}

// Stores v lowest byte first on any machine, as WAV size fields need it: 2036 (0x7F4) becomes F4
// 07 00 00.
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// The header with its two size fields as placeholders, the samples, then the sizes from the
// length the file has.
bool writeSavedFile(const WorkTrack& track, const std::string& target, int& error) {
    ReplacementFile out(target);
    CheckedFile& file = out.file();
    std::array<std::uint8_t, 44> header = buildWavHeader(track.channels, track.sampleRate, 4);
    put32(header.data() + 4, 0);
    file.write(header.data(), header.size());

    const auto count = static_cast<std::size_t>(std::max(track.sampleCount, 0));
    // Samples are numbered from 1 and element 0 is not written, so the vector must hold at least
    // count + 1 elements.
    if (count > 0 && track.samples.size() > count) {
        if constexpr (std::endian::native == std::endian::little) {
            file.write(track.samples.data() + 1, count * 2);
        } else {
            std::vector<std::uint8_t> bytes(count * 2);
            for (std::size_t i = 0; i < count; ++i) {
                const auto v = static_cast<std::uint16_t>(track.samples[i + 1]);
                bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            file.write(bytes.data(), bytes.size());
        }
    }
    // The sizes come from the file itself, not from count. With 1000 sample values the file has 44
    // + 2000 = 2044 bytes, so offset 4 gets 2036 and offset 40 gets 2000.
    const std::int64_t length = file.length();
    std::uint8_t size[4];
    put32(size, static_cast<std::uint32_t>(length - 8));
    file.writeAt(4, size, 4);
    put32(size, static_cast<std::uint32_t>(length - 44));
    file.writeAt(40, size, 4);
    const bool written = out.commit();
    // Read after the commit, so that an error met while committing is reported too.
    error = out.file().error();
    return written;
}

namespace {

std::string saveFailureReason(int err) {
    switch (classifyWriteError(err)) {
        case WriteFailure::DiscFull: return "Auf dem Datenträger ist kein Platz mehr frei."_cp437;
        case WriteFailure::NotAllowed: return "In diesen Ordner darf nicht geschrieben werden."_cp437;
        case WriteFailure::NoFolder: return "Der gewählte Ordner existiert nicht."_cp437;
        case WriteFailure::FolderInTheWay: return "Unter diesem Namen gibt es bereits einen Ordner."_cp437;
        case WriteFailure::Other: break;
    }
    return "Fehler beim Schreiben auf den Datenträger."_cp437;
}

}  // namespace

// "lied.wav" stays as it is, while "lied.mp3" becomes "lied.mp3.WAV".
std::string savedFileName(const std::string& chosen) {
    return toUpperAscii(lastChars(chosen, 4)) == ".WAV" ? chosen : chosen + ".WAV";
}

void saveResult(AppState& app) {
    Platform& p = app.platform;
    const std::string chosen = fileDialog(app, true, "WAV-Audio", "*.WAV", 1, app.lastFolder, "");
    if (chosen.empty()) return;
    // The ending is added before the lookup, so the question about replacing concerns the file
    // that would really be written.
    const std::string name = savedFileName(chosen);
    const std::string folder = folderOf(name);
    const FoundFile existing = lookUpInFolder(folder, name.substr(folder.size()));
    // Names compare ignoring case: the file found is the one that is replaced.
    const std::string target = existing.found ? existing.realPath : name;
    // Any answer but J or j leaves here, before anything is written.
    if (existing.found && !confirmOverwrite(app)) return;

    setCursorShape(app, CursorShape::Wait);
    int error = 0;
    if (!writeSavedFile(app.workTrack, target, error)) {
        setLines(app, "Datei konnte nicht gespeichert werden."_cp437, saveFailureReason(error),
                 "Eine vorhandene Datei bleibt unverändert, die Arbeit geht nicht verloren."_cp437);
        showMessageBox(app);
        // The wait below is for the user to read the box, so the pointer must not show a busy
        // program.
        setCursorShape(app, CursorShape::Normal);
        waitMs(p, kReportWaitMs);
        // The key that ended the wait must not act as well; a close of the window still
        // does, and with the changes unsaved it asks first.
        drainKeyboardActingOnClose(app);
        // unsavedChanges is left as it was, so the work still counts as unsaved.
        return;
    }
    // The 1.6 s count from here, so the time spent drawing the box is part of them; with the 400
    // ms below the message stays for about 2 s.
    const double closedAt = p.clock();
    setLines(app, "", "Gespeichert", "");
    showMessageBox(app);
    while (p.clock() - closedAt < 1.6) p.sleepMs(50);
    waitMs(p, 400);
    setCursorShape(app, CursorShape::Normal);

    Canvas& c = app.canvas;
    c.drawBox(50, 410, 600, 510, 27);
    c.drawBox(51, 411, 601, 511, 0);
    c.drawBox(52, 412, 602, 512, 27);
    c.fillBox(53, 413, 703, 509, 14);
    c.setTextColours(0, 14);
    redrawScreen(app);
    app.unsavedChanges = 0;
    // Records target, not name: when the lookup found the file in another case, target is the path
    // that was written.
    recordSaved(app, target);
    drawButton(app, Button::Save);
}

}  // namespace melo
