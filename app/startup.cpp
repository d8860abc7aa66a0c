#include "app/startup.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/filtering_pass.h"
#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "analysis/derived_sizes.h"
#include "state/undo_depth.h"
#include "state/file_lookup.h"
#include "display/messages.h"
#include "state/program_exit.h"
#include "state/session_journal.h"
#include "state/settings_file.h"
#include "state/temp_files.h"
#include "audio/accompaniment.h"
#include "audio/file_dialog.h"
#include "audio/media_player.h"
#include "audio/preview_file.h"
#include "audio/wav_format.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "display/text_decoration.h"
#include "engine/sound_mode.h"
#include "help/help_pages.h"
#include "help/recovery_page.h"
#include "state/help_topics.h"
#include "platform/cp437.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

namespace {

// After the message box is shown: drains the keyboard first or not, waits (a key ends the wait
// early) and ends the program.
[[noreturn]] void endAfterReport(AppState& app, int waitForMs, bool drainFirst) {
    if (drainFirst) drainKeyboard(app.platform);
    waitMs(app.platform, waitForMs);
    endProgram(app);
}

// A file that cannot be read as audio after all (the player cannot open it, or it went away
// after its checks): the message of a missing file, then back to the start screen.
bool reportUnreadable(AppState& app, const ChosenWavFile& chosenFile, bool stillThere) {
    ChosenWavFile shown = chosenFile;
    if (!stillThere) shown.file = FoundFile{};
    showReport(app, shown.missingLine(), "", "", 12000);
    return false;
}

[[noreturn]] void reportDurationAndEnd(AppState& app, DurationCheck result) {
    setDurationRejectionLines(app.messages, result);
    showMessageBox(app);
    endAfterReport(app, 12000, false);
}

std::int64_t fileLength(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

}  // namespace

std::string firstRunFolder(const std::string& programFolder) {
    if (lookUpInFolder(programFolder, "DEMO.WAV").found) return programFolder;
    const std::string shared =
        std::filesystem::path(programFolder + "../share/melodraxium/").lexically_normal().string();
    return lookUpInFolder(shared, "DEMO.WAV").found ? shared : programFolder;
}

std::string readSettingsFile(AppState& app) { return readSettingsFolder(app.settingsPath); }

void writeSettingsFile(AppState& app, const std::string& folder) {
    writeSettingsFolder(app.settingsPath, folder);
}

void startScreen(AppState& app) {
    Platform& p = app.platform;
    Canvas& c = app.canvas;
    c.setTextColours(0, 7);
    c.clearScreen();
    drawEmbossedText(c, 22, 5, "Programm wird gestartet.  Beliebige Taste drücken."_cp437);
    const double deadline = p.clock() + 7.0;
    for (;;) {
        p.sleepMs(20);
        c.locate(30, 6);
        c.printAt(std::to_string(static_cast<long>(std::floor(deadline - p.clock() + 1.1))) + " sec. ");
        const std::string key = p.readKey();
        if (key == kCloseKey) {
            c.clearScreen();
            endProgram(app);
        }
        if (!key.empty() || p.clock() > deadline) return;
    }
}

bool intakeWorkFile(AppState& app) {
    Platform& p = app.platform;
    if (app.settingsPath.size() > 3) {
        const std::string stored = readSettingsFile(app);
        if (!stored.empty()) app.lastFolder = stored;
    }
    drainKeyboardActingOnClose(app);
    app.dialogKind = 1;
    // A file named on the command line answers the first dialog; every check below still runs.
    std::string chosen;
    if (!app.commandLineFile.empty())
        chosen = std::exchange(app.commandLineFile, std::string());
    else
        chosen = fileDialog(app, false, "WAV-Audio", "*.WAV", 1, app.lastFolder, "");

    if (chosen.size() > 3) {
        app.lastFolder = folderOf(chosen);
        if (!app.settingsPath.empty() && !app.lastFolder.empty())
            writeSettingsFile(app, app.lastFolder);
    }
    if (chosen.empty()) {
        showMessageBox(app, "Keine Datei ausgewählt.  Das Programm wird beendet."_cp437, "", "");
        endAfterReport(app, 12000, true);
    }

    // The path is kept in capitals; the name as it is on disk is what gets opened.
    const ChosenWavFile chosenFile = lookUpChosenWavFile(chosen);
    if (!chosenFile.usable()) {
        showMessageBox(app, chosenFile.missingLine(), "", "Das Programm wird beendet."_cp437);
        endAfterReport(app, 12000, true);
    }

    WorkTrack& track = app.workTrack;
    track.path = chosenFile.path;
    track.realPath = chosenFile.file.realPath;
    setCursorShape(app, CursorShape::Wait);
    const int openError = mciOpen(app, track.realPath, kPlayerAlias);
    track.durationMs = static_cast<double>(mciCommand(app, "length", kPlayerAlias));
    mciCommand(app, "close", kPlayerAlias);
    p.sleepMs(20);
    setCursorShape(app, CursorShape::Normal);
    // A file the player cannot open at all is no WAV file (a text file named .wav, another
    // format); only a WAV file that opens can be too short.
    if (openError != 0) return reportUnreadable(app, chosenFile, true);
    if (const DurationCheck d = checkWorkDuration(track.durationMs); d != DurationCheck::Accept)
        reportDurationAndEnd(app, d);

    setCursorShape(app, CursorShape::Wait);
    track.fileBytes = static_cast<std::int32_t>(std::min<std::int64_t>(fileLength(track.realPath), INT32_MAX));
    const std::optional<std::vector<std::uint8_t>> head = readFileHead(track.realPath, kWorkHeaderBytes);
    if (!head) {
        setCursorShape(app, CursorShape::Normal);
        return reportUnreadable(app, chosenFile, false);
    }
    const std::vector<std::uint8_t>& headerBytes = *head;
    app.messages.line1 = "Problem mit der zu bearbeitenden Audiodatei."_cp437;
    app.messages.line2.clear();
    setCursorShape(app, CursorShape::Normal);
    const HeaderRejection rejection = checkWorkHeader(app, headerBytes, p.availableMemoryBytes());
    if (rejection != HeaderRejection::None) {
        if (headerRejectionClearsScreen(rejection)) app.canvas.clearScreen();
        showMessageBox(app);
        waitMs(p, headerRejectionWaitMs(rejection));
        mciCommand(app, "close", kPlayerAlias);
        return false;
    }
    setDerivedSizes(app);

    // The player's length and the header can disagree on malformed files; the samples
    // themselves must also last between 8 s and 20 minutes.
    const double samplesMs = std::floor(track.dataBytes / 2.0) * 1000.0 / track.sampleRate;
    if (const DurationCheck d = checkWorkDuration(samplesMs); d != DurationCheck::Accept)
        reportDurationAndEnd(app, d);

    if (track.dataBytes > 22000000) setCursorShape(app, CursorShape::Wait);
    if (!loadWorkSamples(app, track.realPath)) {
        // Removed (or made unreadable) since its header was read: nothing is loaded.
        setCursorShape(app, CursorShape::Normal);
        return reportUnreadable(app, chosenFile, false);
    }
    app.trackLoaded = true;
    setCursorShape(app, CursorShape::Normal);
    return true;
}

void runStartup(AppState& app) {
    Platform& p = app.platform;
    Canvas& c = app.canvas;
    app.startTime = p.clock();
    app.windowTitle = " M E L O D R A X I U M";
    p.setWindowTitle(app.windowTitle);
    loadVgaPalette(c);
    c.setTextColours(0, 31);
    c.clearScreen();

    setUndoDepth(app);
    app.view.lengthSamples = 170914;
    prepareTempFolder(app);
    app.preview.path = previewFilePath(app);
    app.lastFolder = firstRunFolder(p.programFolder());
    app.settingsPath = p.configFolder() + "melodraxium.inf";
    if (const std::optional<std::string> follows = readSetting(app.settingsPath, kTuneFollowsDotsSetting))
        app.settings.tuneFollowsDots = *follows != "0";
    app.settings.klang = startingSoundMode(app);
    app.unsavedChanges = 0;
    app.settings.tool = EditTool::Tune;
    computeNoteGrid(app);
    loadColourRamps(c);

    for (;;) {
        app.windowTitle = "MELODRAXIUM  V1.4 - 96";
        p.setWindowTitle(app.windowTitle);
        showSoundModeInTitle(app);
        startScreen(app);
        redrawScreen(app);
        showHelpPage(app, topic::Welcome);
        app.helpTopic.reset();
        if (intakeWorkFile(app)) break;
        // A key that cut the last wait short must not also end the next count; the close
        // button ends the program as it would on the start screen.
        drainKeyboardActingOnClose(app);
    }
    beginSessionJournal(app);  // ties the journal to the file as it was just read

    // A close pressed while the file was read still ends the program.
    drainKeyboardActingOnClose(app);
    app.view.startSample = 1;
    redrawScreen(app);
    setCursorShape(app, CursorShape::Wait);
    app.filteredTrack.passMode = 0;
    runFilteringPass(app);
    setCursorShape(app, CursorShape::Normal);
    p.sleepMs(10);
    app.view.startSample = 1;
    redrawScreen(app);

    showHelpPage(app, topic::AccompanimentQuestion);
    redrawScreen(app);
    app.accompaniment.channels = 1.0f;
    loadAccompaniment(app);
    redrawScreen(app);
    offerJournalRecovery(app);

    drainKeyboardActingOnClose(app);
    app.helpTopic.reset();
    app.settings.flatLimit = 190;
    redrawScreen(app);
}

}  // namespace melo
