#include "audio/media_player.h"

#include <cmath>

#include "state/app_state.h"
#include "state/text_util.h"

namespace melo {

int mciOpen(AppState& app, const std::string& path, const std::string& alias, LinkPolicy links) {
    mciCommand(app, "close", alias);
    return app.platform.audioOpen(path, links);
}

long mciCommand(AppState& app, const std::string& word, const std::string& alias) {
    const std::string command = toLowerAscii(trimBlanks(word));
    // Only one file is ever open under the one alias, so the player needs no name for it.
    (void)alias;
    Platform& p = app.platform;
    if (command == "play" || command == "on" || command == "an") {
        p.audioPlay();
    } else if (command == "close" || command == "off" || command == "aus") {
        p.audioClose();
    } else if (command == "stop") {
        p.audioStop();
    } else if (command == "length" || command == "len") {
        return std::lrint(p.audioLengthMs());
    } else if (command == "position" || command == "pos") {
        return std::lrint(p.audioPositionMs());
    }
    return 0;
}

}  // namespace melo
