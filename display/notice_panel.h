// The two-line notice in the top strip (status help, TUNE prompts, refusals).
#pragma once

namespace melo {

struct AppState;

// Draws messages.notice1/notice2 as black text with a light shadow on colour 115. When
// either line is empty nothing is drawn.
void drawNoticePanel(AppState& app);

}  // namespace melo
