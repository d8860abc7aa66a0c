#include "app/command_line.h"

#include <filesystem>
#include <system_error>

namespace melo {

ProgramArguments parseProgramArguments(const std::vector<std::string>& args) {
    ProgramArguments parsed;
    bool optionsEnded = false, fileGiven = false;
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string& a = args[n];
        if (!optionsEnded && a == "--klang") {
            // The sound of the renders for this run: the tape or the voice-keeping shift.
            const std::string value = n + 1 < args.size() ? args[++n] : "";
            if (value != "band" && value != "stimme")
                return {ProgramCommand::Usage, "", "Nach --klang \"band\" oder \"stimme\" angeben, nicht \"" + value + "\".", ""};
            parsed.klang = value;
        } else if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            return {ProgramCommand::Help, "", "", ""};
        } else if (!optionsEnded && a == "--version") {
            return {ProgramCommand::Version, "", "", ""};
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return {ProgramCommand::Usage, "", "Unbekannte Option \"" + a + "\".", ""};
        } else if (a.empty()) {
            return {ProgramCommand::Usage, "", "Der Dateiname ist leer.", ""};
        } else if (fileGiven) {
            return {ProgramCommand::Usage, "", "Nur eine Datei angeben, nicht auch \"" + a + "\".", ""};
        } else {
            parsed.file = a;
            fileGiven = true;
        }
    }
    return parsed;
}

int answerProgramArguments(const ProgramArguments& parsed, std::FILE* out, std::FILE* err) {
    switch (parsed.command) {
        case ProgramCommand::Help: std::fputs(programHelpText().c_str(), out); return kExitAnswered;
        case ProgramCommand::Version: std::fputs(programVersionText().c_str(), out); return kExitAnswered;
        case ProgramCommand::Usage:
            std::fprintf(err, "melodraxium: %s\n%s", parsed.error.c_str(), programUsageText().c_str());
            return kExitWrongUsage;
        case ProgramCommand::Run: break;
    }
    return kExitAnswered;
}

std::string commandLineFilePath(const std::string& file) {
    if (file.empty()) return file;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.lexically_normal().string();
}

std::string programUsageText() {
    return "Aufruf: melodraxium [DATEI.wav]   (oder --help, --version)\n"
           "        melodraxium --klang band|stimme [DATEI.wav]\n";
}

std::string programHelpText() {
    return "MELODRAXIUM: Tonhöhen-Editor für eine Gesangsspur (WAV, mono, 44-96 kHz, 16 Bit).\n\n"
           "Aufruf: melodraxium [DATEI.wav]\n"
           "        melodraxium --klang band|stimme [DATEI.wav]\n\n"
           "  DATEI.wav    wird nach Startbild und Begrüßung ohne Öffnen-Dialog geöffnet\n"
           "  --klang band     Bearbeitungen klingen wie ein Tonband (Voreinstellung)\n"
           "  --klang stimme   Bearbeitungen behalten Dauer und Klangfarbe der Stimme\n"
           "                   (sonst gilt die letzte Wahl mit F12)\n"
           "  --help       zeigt diese Hilfe\n"
           "  --version    zeigt die Programmversion\n\n"
           "Ohne Datei fragt das Programm im Öffnen-Dialog nach der zu bearbeitenden Datei.\n";
}

std::string programVersionText() { return "MELODRAXIUM  V1.4 - 96\n"; }

}  // namespace melo
