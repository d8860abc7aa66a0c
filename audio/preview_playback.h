// Playing the audition file with a moving position line over the note view.
#pragma once

#include <functional>

namespace melo {

struct AppState;

// Plays the file at preview.path from its start and returns when it has ended or was stopped.
// First the file's two size fields are set to its real length. The PLAY button of
// preview.source shows its playing state meanwhile, and a dotted line (every fourth pixel,
// y 40 to 632, the colours XOR 10) marks the position over the note view; the pixels under it
// are put back exactly. Playback counts as finished at preview.playEndTime, the start plus the
// length the player reports; it stops earlier on a click on the same button or on Space or
// Esc held down, but only once 0.15 s have passed, so that the click or key that started it
// cannot end it. A file the player cannot open (it is never opened through a link) has length
// 0: the button flashes once. Nothing happens when the last writePreviewFile failed.
// `started`, when given, runs once the player plays, before the audition's loop.
void playPreview(AppState& app, const std::function<void()>& started = {});

// The first steps of playPreview taken ahead, by a caller that has written the file during a
// wait of its own: the size fields set, 19 ms, the player opened. Handed to playPreview, which
// then only waits until 19 ms after that opening. Nothing is done when the file was not written.
struct PreviewOpening {
    bool done = false;
    double openedAt = 0.0;  // clock time of the opening
};
PreviewOpening openPreview(AppState& app);
void playPreview(AppState& app, const std::function<void()>& started, const PreviewOpening& opening);

}  // namespace melo
