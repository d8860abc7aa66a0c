/*
 * Turns the words of a command line into a ParsedPitchArguments and supplies the tool's German
 * texts. The parser goes through the words once, from left to right, storing each value as soon as
 * it is checked. The first mistake ends the run with a usage result that carries the message,
 * while a request for help or the version returns at once. Only when all words are read does it
 * check that an input file was named.
 */
#include "tools/pitch_arguments.h"

#include <charconv>

namespace melo::pitchtool {

namespace {

// The position in this list is the filter number that the parser stores and filterName turns back
// into a name. The order therefore matters, and both loops and bounds count on six entries.
constexpr const char* kFilterNames[] = {"BASS", "MANN", "UMIT", "HMIT", "FRAU", "HOCH"};

// The whole word has to be a number: "440x", "+440", an empty word and a value too big for long
// are all refused. The limits low and high are themselves allowed.
bool wholeNumber(const std::string& word, long low, long high, long& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

// Changes only the ASCII letters, whatever the locale, and leaves the bytes of umlauts as they
// are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Starts from a fresh result, so options read before the mistake are not passed on.
ParsedPitchArguments usage(const std::string& error) {
    ParsedPitchArguments parsed;
    parsed.command = PitchCommand::Usage;
    parsed.error = error;
    return parsed;
}

}  // namespace

const char* filterName(int filter) { return filter >= 0 && filter < 6 ? kFilterNames[filter] : "?"; }

// Repeats the steps one by one, because the offset wraps round: 0 to 4 steps give about 0, 0.33,
// 0.66, -0.67 and -0.34. A fifth would reach -0.01, which is set to 0, so the cycle starts again.
float noteOffsetAfterSteps(int steps) {
    float offset = 0.0f;
    for (int k = 0; k < steps; ++k) {
        offset += 0.33f;
        if (offset > 0.67f) offset = -0.67f;
        if (offset > -0.12f && offset < 0.12f) offset = 0.0f;
    }
    return offset;
}

ParsedPitchArguments parsePitchArguments(const std::vector<std::string>& args) {
    ParsedPitchArguments parsed;
    // A reference into the result, so values land there directly. An option given twice keeps its
    // last value, whereas a second input file is an error.
    PitchToolOptions& o = parsed.options;
    bool inputGiven = false, optionsEnded = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (!optionsEnded && (a == "--help" || a == "-h")) return {PitchCommand::Help, o, ""};
        if (!optionsEnded && a == "--version") return {PitchCommand::Version, o, ""};
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // After "--" even a word with a leading dash is a file name. Before it, a lone "-" falls
        // through and is reported as an unknown option.
        if (optionsEnded || a.empty() || a[0] != '-') {
            if (inputGiven) return usage("Nur eine Audiodatei angeben, nicht auch \"" + a + "\".");
            o.input = a;
            inputGiven = true;
            continue;
        }
        // Every other option takes a value, as the next word or after "=".
        std::string name = a, value;
        // Tells "--csv=", whose value is empty, from "--csv" with the value still to come. Only
        // the first "=" divides, so "--csv=a=b.csv" names the file "a=b.csv".
        bool hasValue = false;
        if (const std::size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // Checked before the value is fetched, so that a mistyped last option is reported as
        // unknown and not as lacking a value. It also leaves just the three file options for the
        // final else below.
        const bool known = name == "--filter" || name == "--calib" || name == "--offset" || name == "--tracker" ||
                           name == "--csv" || name == "--notes" || name == "--midi";
        if (!known) return usage("Unbekannte Option \"" + a + "\".");
        if (!hasValue) {
            if (k + 1 >= args.size()) return usage("Nach " + name + " fehlt der Wert.");
            // The next word is taken whatever it looks like, and the loop skips it: in "--csv
            // --help" the second word is the file name.
            value = args[++k];
        }
        long number = 0;
        if (name == "--filter") {
            // Case does not matter, and the long form works too: "umit" and "Filter Umit" both
            // give 2.
            const std::string v = upper(value);
            int found = -1;
            for (int f = 0; f < 6; ++f)
                if (v == kFilterNames[f] || v == std::string("FILTER ") + kFilterNames[f]) found = f;
            if (found < 0) return usage("Unbekanntes Filter \"" + value + "\" (BASS, MANN, UMIT, HMIT, FRAU oder HOCH).");
            o.filter = found;
        } else if (name == "--calib") {
            if (!wholeNumber(value, 360, 520, number))
                return usage("Die Kalibrierung ist eine ganze Zahl von 360 bis 520 Hz, nicht \"" + value + "\".");
            o.calibrationHz = static_cast<std::int32_t>(number);
        } else if (name == "--offset") {
            if (!wholeNumber(value, 0, 4, number))
                return usage("Der Offset ist eine ganze Zahl von 0 bis 4, nicht \"" + value + "\".");
            o.offsetSteps = static_cast<int>(number);
        } else if (name == "--tracker") {
            if (value == "view") o.tracker = Tracker::View;
            else if (value == "yin") o.tracker = Tracker::Yin;
            else return usage("Das Verfahren ist view oder yin, nicht \"" + value + "\".");
        } else {
            if (value.empty()) return usage("Nach " + name + " fehlt der Dateiname.");
            (name == "--csv" ? o.csvPath : name == "--notes" ? o.notesPath : o.midiPath) = value;
        }
    }
    if (!inputGiven) return usage("Keine Audiodatei angegeben.");
    parsed.command = PitchCommand::Analyse;
    return parsed;
}

std::string usageText() {
    return "Aufruf: melodraxium-pitch DATEI.wav [--filter BASS|MANN|UMIT|HMIT|FRAU|HOCH] [--calib HZ]\n"
           "                         [--offset 0..4] [--tracker view|yin] [--csv AUS.csv]\n"
           "                         [--notes AUS.csv] [--midi AUS.mid]\n";
}

// The limits and filter names are written out in these texts by hand, so a change to the checks in
// parsePitchArguments has to be repeated here and in usageText.
std::string helpText() {
    return "melodraxium-pitch: Intonationsbericht einer Gesangsspur (16 Bit mono WAV).\n\n" + usageText() +
           "\n"
           "  --tracker T    yin: das YIN-Verfahren von aubio, Methode yinfast (Vorgabe);\n"
           "                 view: die Nulldurchgänge der Notenansicht, wie die Punkte im Programm\n"
           "  --filter F     mit view: Erkennungsfilter wie im Programm (Vorgabe UMIT)\n"
           "  --offset N     mit view: OFFSET wie N-mal F2 im Programm, 0 bis 4 (Vorgabe 0)\n"
           "  --calib HZ     Tonhöhe des A, 360 bis 520 Hz (Vorgabe 440)\n"
           "  --csv AUS      die Tonhöhenspur: eine Zeile je Analysefenster (yin) oder Periode (view)\n"
           "  --notes AUS    der Notenbericht als CSV\n"
           "  --midi AUS     die Noten als MIDI-Datei, die Abweichung als Pitch-Bend\n\n"
           "Der Notenbericht erscheint immer auf der Standardausgabe: jede Note von mindestens\n"
           "150 ms gleicher Tonhöhe mit Anfang, Ende, Name und mittlerer Abweichung in Cent.\n"
           "Rückgabewert: 0 fertig, 1 Datei abgelehnt, 2 falscher Aufruf, 3 Ausgabe nicht geschrieben.\n";
}

std::string versionText() { return "melodraxium-pitch (MELODRAXIUM V1.4 - 96)\n"; }

}  // namespace melo::pitchtool
