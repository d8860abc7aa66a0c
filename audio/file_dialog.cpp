#include "audio/file_dialog.h"

#include "display/messages.h"
#include "state/app_state.h"
#include "state/text_util.h"

namespace melo {

std::string fileDialog(AppState& app, bool save, const std::string& filterName,
                       const std::string& pattern, int filterIndex,
                       const std::string& initialFolder, const std::string& defaultExtension) {
    // One filter only, so its index is always the first; no default extension is appended.
    (void)filterIndex;
    (void)defaultExtension;
    FileDialogRequest request;
    request.save = save;
    if (save)
        request.title = "Dateien Speichern  (WAV)";
    else if (app.dialogKind == 2)
        request.title = "MELODRAXIUM - Begleitung wählen (WAV)";
    else
        request.title = "MELODRAXIUM - Datei öffnen  (WAV)";
    request.filterName = filterName;
    request.pattern = pattern;
    request.initialFolder = initialFolder.empty() ? "." : initialFolder;
    std::string chosen = trimBlanks(app.platform.fileDialog(request));
    // The window's close button pressed while the dialog was open is kept until now.
    drainKeyboardActingOnClose(app);
    return chosen;
}

}  // namespace melo
