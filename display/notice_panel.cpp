/*
 * Clears the strip first, then draws each line twice: in colour 28 one pixel right and down, then
 * in black over it.
 */
#include "display/notice_panel.h"

#include "state/app_state.h"

namespace melo {

void drawNoticePanel(AppState& app) {
    const MessageLines& m = app.messages;
    if (m.notice1.empty() || m.notice2.empty()) return;
    Canvas& c = app.canvas;
    c.fillBox(0, 0, 827, 31, 115);
    c.setTextColours(0, 115);
    c.drawText(17, 7, m.notice1, 28);
    c.drawText(16, 6, m.notice1, 0);
    c.drawText(17, 19, m.notice2, 28);
    c.drawText(16, 18, m.notice2, 0);
}

}  // namespace melo
