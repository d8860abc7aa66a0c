/*
 * Keeps the window scale as a single digit in the settings file: read back as a number, written
 * after a step that yields one.
 */
#include "app/window_scale_setting.h"

#include <string>

#include "platform/platform.h"
#include "platform/window_scale.h"
#include "state/app_state.h"
#include "state/settings_file.h"

namespace melo {
namespace {

constexpr const char* kSettingName = "Fenster";

}  // namespace

int readWindowScaleSetting(const std::string& settingsPath) {
    const std::optional<std::string> value = readSetting(settingsPath, kSettingName);
    // Exactly one character counts, so "12" or an empty value gives 0.
    if (!value || value->size() != 1) return 0;
    const int scale = (*value)[0] - '0';
    return scale >= kMinWindowScale && scale <= kMaxWindowScale ? scale : 0;
}

void stepWindowScale(AppState& app) {
    const int scale = app.platform.stepWindowScale();
    if (scale > 0 && !app.settingsPath.empty())
        writeSetting(app.settingsPath, kSettingName, std::to_string(scale));
}

}  // namespace melo
