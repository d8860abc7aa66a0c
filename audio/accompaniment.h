// Loading the accompaniment: a second WAV file (mono or stereo, the work file's rate) that is
// played along with every audition and never edited or saved.
#pragma once

namespace melo {

struct AppState;

// Acts on app.accompanimentAnswer, set by the accompaniment page: "nix" keeps the current
// accompaniment; otherwise the user chooses a file, which is checked and loaded, or refused
// with a message (after which no accompaniment is loaded).
void loadAccompaniment(AppState& app);

}  // namespace melo
