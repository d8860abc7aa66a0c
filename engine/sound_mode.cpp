/*
 * Keeps the chosen sound mode in app.settings.klang and carries it between the settings file, the
 * window title and the screen. Names go both ways through one pair of functions, so what a switch
 * writes can be read back at a later start. A switch sets the mode first; the file, the title, the
 * notice and the new render of a waiting draft all follow from it.
 */
#include "engine/sound_mode.h"

#include <algorithm>
#include <cctype>

#include "display/messages.h"
#include "display/redraw_screen.h"
#include "engine/draft.h"
#include "platform/cp437.h"
#include "state/settings_file.h"

namespace melo {

using namespace literals;

namespace {

constexpr const char* kSettingName = "Klang";
constexpr const char* kBandTitle = "MELODRAXIUM  V1.4 - 96";
constexpr const char* kStimmeTitle = "MELODRAXIUM  -  Klang: Stimme";

}  // namespace

std::optional<SoundMode> soundModeFromName(const std::string& name) {
    std::string lower = name;
    // tolower is undefined for negative values other than EOF, so each char goes in as unsigned.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "band") return SoundMode::Band;
    if (lower == "stimme") return SoundMode::Stimme;
    return std::nullopt;
}

const char* soundModeName(SoundMode mode) { return mode == SoundMode::Stimme ? "Stimme" : "Band"; }

SoundMode startingSoundMode(const AppState& app) {
    // An unknown name on the command line counts as none given, and the search goes on to the
    // settings file.
    if (const auto given = soundModeFromName(app.commandLineKlang)) return *given;
    if (app.settingsPath.empty()) return SoundMode::Band;
    const std::optional<std::string> stored = readSetting(app.settingsPath, kSettingName);
    // An unknown stored name starts in Band, just as a missing line does.
    return stored ? soundModeFromName(*stored).value_or(SoundMode::Band) : SoundMode::Band;
}

void showSoundModeInTitle(AppState& app) {
    const std::string wanted = app.settings.klang == SoundMode::Stimme ? kStimmeTitle : kBandTitle;
    if (app.windowTitle == wanted) return;
    app.windowTitle = wanted;
    app.platform.setWindowTitle(app.windowTitle);
}

void switchSoundMode(AppState& app) {
    Settings& s = app.settings;
    s.klang = s.klang == SoundMode::Stimme ? SoundMode::Band : SoundMode::Stimme;
    // Without a settings path the switch lasts only for this run.
    if (!app.settingsPath.empty()) writeSetting(app.settingsPath, kSettingName, soundModeName(s.klang));
    showSoundModeInTitle(app);
    const bool draftWaits = app.editDraft.exists == 1;
    if (s.klang == SoundMode::Stimme) {
        app.messages.notice1 = "KLANG: Stimme (Klangfarbe bleibt)"_cp437;
        app.messages.notice2 = "       Dauer bleibt.  KORREKTUR, TOL, BAS, FLA und LEI wirken nur bei Band.  (F12)"_cp437;
    } else {
        app.messages.notice1 = "KLANG: Band (wie Tonband)"_cp437;
        app.messages.notice2 = "       Tonhöhe und Tempo ändern sich zusammen.  (F12)"_cp437;
    }
    if (draftWaits) {
        // The draft is heard in the new sound at once; the notice follows the audition.
        app.draftPitchDots.clear();  // the new render measures them anew
        redrawScreen(app);
        rerenderDraft(app);
    }
    showFlashNotice(app);
}

}  // namespace melo
