/*
 * Turns the argument list into one ProgramArguments value and answers the commands that only
 * print. Parsing reads no file and writes to no stream: it walks the list once, and a mistake,
 * --help or --version returns at once with a fresh result, dropping what was gathered before. The
 * answering step then chooses text, stream and exit code from the command. The usage and help
 * texts are written out separately from the parser, so a changed option must be changed there too.
 */
#include "app/command_line.h"

#include <filesystem>
#include <system_error>

namespace melo {

namespace {

// "1" to "4" as the scale, else 0.
int scaleValue(const std::string& value) {
    // The size test turns away "12" as well as ""; 0 can stand for failure because no valid scale
    // has that value.
    return value.size() == 1 && value[0] >= '1' && value[0] <= '4' ? value[0] - '0' : 0;
}

}  // namespace

ProgramArguments parseProgramArguments(const std::vector<std::string>& args) {
    ProgramArguments parsed;
    bool optionsEnded = false, fileGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && (a == "--scale" || a.starts_with("--scale="))) {
            const bool joined = a != "--scale";
            if (!joined && i + 1 == args.size())
                return {ProgramCommand::Usage, "", "Nach --scale fehlt der Wert (1, 2, 3 oder 4).", 0, ""};
            // "--scale=" has 8 characters, so "--scale=3" leaves "3" and a bare "--scale=" leaves
            // "", which fails below. In the separate form ++i consumes the value, which would
            // otherwise be taken as the file name.
            const std::string value = joined ? a.substr(8) : args[++i];
            parsed.scale = scaleValue(value);
            if (parsed.scale == 0)
                return {ProgramCommand::Usage, "",
                        "Ungültiger Wert für --scale: \"" + value + "\" (erlaubt: 1, 2, 3 oder 4).", 0, ""};
        } else if (!optionsEnded && a == "--klang") {
            // The sound of the renders for this run: the tape or the voice-keeping shift.
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            // A missing value has become "" and is refused here along with wrong words.
            if (value != "band" && value != "stimme")
                return {ProgramCommand::Usage, "", "Nach --klang \"band\" oder \"stimme\" angeben, nicht \"" + value + "\".", 0, ""};
            parsed.klang = value;
        } else if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            return {ProgramCommand::Help, "", "", 0, ""};
        } else if (!optionsEnded && a == "--version") {
            return {ProgramCommand::Version, "", "", 0, ""};
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            // Must come after the known options, since it catches whatever else starts with "-". A
            // lone "-" has size 1 and goes on as a file name, as does "-a.wav" after "--".
            return {ProgramCommand::Usage, "", "Unbekannte Option \"" + a + "\".", 0, ""};
        } else if (a.empty()) {
            return {ProgramCommand::Usage, "", "Der Dateiname ist leer.", 0, ""};
        } else if (fileGiven) {
            return {ProgramCommand::Usage, "", "Nur eine Datei angeben, nicht auch \"" + a + "\".", 0, ""};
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
    // Only Run gets here, with nothing printed.
    return kExitAnswered;
}

std::string commandLineFilePath(const std::string& file) {
    if (file.empty()) return file;
    // With the error code, a failure to find the current folder throws no filesystem error and the
    // name is returned as typed.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // Normalised by text alone, without following links: "/a/b/../x.wav" becomes "/a/x.wav".
    return ec ? file : absolute.lexically_normal().string();
}

std::string programUsageText() {
    return "Aufruf: melodraxium [--scale 1|2|3|4] [DATEI.wav]   (oder --help, --version)\n"
           "        weitere Option: --klang band|stimme\n";
}

std::string programHelpText() {
    return "MELODRAXIUM: Tonhöhen-Editor für eine Gesangsspur (WAV, mono, 44-96 kHz, 16 Bit).\n\n"
           "Aufruf: melodraxium [--scale 1|2|3|4] [DATEI.wav]\n"
           "        melodraxium [--scale 1|2|3|4] --klang band|stimme [DATEI.wav]\n\n"
           "  DATEI.wav    wird nach Startbild und Begrüßung ohne Öffnen-Dialog geöffnet\n"
           "  --scale N    zeigt jeden Bildpunkt als Quadrat von N x N Pixeln (Fenster 950 x 704\n"
           "               mal N); ohne --scale die größte Stufe, die in 90 % der Arbeitsfläche\n"
           "               passt, oder die zuletzt mit F11 gewählte. F11 schaltet weiter.\n"
           "  --klang band     Bearbeitungen klingen wie ein Tonband\n"
           "  --klang stimme   Bearbeitungen behalten Dauer und Klangfarbe der Stimme\n"
           "                   (ohne --klang gilt die zuletzt mit F12 gewählte, sonst Band)\n"
           "  --help       zeigt diese Hilfe\n"
           "  --version    zeigt die Programmversion\n\n"
           "Ohne Datei fragt das Programm im Öffnen-Dialog nach der zu bearbeitenden Datei.\n";
}

std::string programVersionText() { return "MELODRAXIUM  V1.4 - 96\n"; }

}  // namespace melo
