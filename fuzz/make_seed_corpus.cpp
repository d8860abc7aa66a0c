// Writes the seed corpus of the fuzz targets, made with the program's own writers so that the
// fuzzers start from the files the program meets: WAV headers as the program writes them and
// in the variants recordings come in, and replay scripts using every command.
//
//   make_seed_corpus OUTDIR    (writes OUTDIR/work_header, OUTDIR/accompaniment_header,
//                               OUTDIR/replay_script)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wav_format.h"

using namespace std::string_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v low byte first, as RIFF fields need, whatever the host's byte order. It overwrites in
// place and does not grow b, so at + 1 must already be a valid index.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    // Byte i takes bits 8i to 8i + 7: 144000 (0x00023280) is stored as 80 32 02 00.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// A file's first bytes: the program's own 44-byte header and a few samples.
Bytes wavStart(float channels, std::int32_t rate, std::int32_t dataBytes) {
    // dataBytes is only what the header declares; 64 sample bytes follow whatever it says, so a
    // seed stays small while describing a recording of several seconds.
    const auto header = melo::buildWavHeader(channels, rate, dataBytes);
    Bytes b(header.begin(), header.end());
    // The cast keeps the product modulo 256 (i = 7 gives 259, stored as 3); 37 is odd, so all 64
    // bytes differ.
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<std::uint8_t>(i * 37));
    return b;
}

// The same with another chunk between "fmt " and "data", as recorders write them.
Bytes withChunkBeforeData(Bytes b, const std::string& tag, const std::string& body) {
    Bytes chunk;
    append(chunk, tag);
    // Makes room for the length field, since put32 writes only over existing bytes; this relies on
    // a four-character tag.
    chunk.resize(8);
    put32(chunk, 4, static_cast<std::uint32_t>(body.size()));
    append(chunk, body);
    // RIFF chunks start on even offsets, so an odd body gets a pad byte that its length field does
    // not count: body "x" declares 1 and takes 10 bytes in all.
    if (body.size() % 2) chunk.push_back(0);
    // Offset 36 is where "data" begins in the 44-byte header: 12 bytes of RIFF header, then 8 + 16
    // of "fmt ".
    b.insert(b.begin() + 36, chunk.begin(), chunk.end());
    // Must follow the insertion, because the RIFF length counts everything after its own field.
    put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
}

bool write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here as false, since the stream is then already in a failed state.
    return static_cast<bool>(out);
}
bool write(const std::filesystem::path& file, const Bytes& bytes) {
    return write(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_corpus OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::pair<std::string, Bytes>> headers;
    headers.emplace_back("mono_44100", wavStart(1, 44100, 44100 * 2 * 10));
    headers.emplace_back("mono_96000", wavStart(1, 96000, 96000 * 2 * 9));
    headers.emplace_back("stereo_48000", wavStart(2, 48000, 48000 * 4 * 10));
    headers.emplace_back("mono_22050", wavStart(1, 22050, 22050 * 2 * 10));
    Bytes bits24 = wavStart(1, 48000, 48000 * 3 * 10);
    // Block align, bits per sample and byte rate change together so that the header agrees with
    // itself: 3 bytes a frame, 24 bits, 144000 bytes a second.
    put16(bits24, 32, 3), put16(bits24, 34, 24), put32(bits24, 28, 48000 * 3);
    headers.emplace_back("mono_24bit", bits24);
    // The s suffix keeps the zero bytes inside the body; a plain literal would end at the first
    // one.
    headers.emplace_back("list_before_data",
                         withChunkBeforeData(wavStart(1, 44100, 882000), "LIST", "INFOISFT\x0e\0\0\0Recorder 1.0\0\0"s));
    headers.emplace_back("odd_chunk_before_data", withChunkBeforeData(wavStart(2, 44100, 1764000), "bext", "x"s));
    // The text "data" sits at offset 52 with 0x7FFFFFFF after it, ahead of the real chunk at 60;
    // only stepping from chunk to chunk passes over it.
    headers.emplace_back("data_text_inside_list",
                         withChunkBeforeData(wavStart(1, 44100, 882000), "LIST", "INFOICMTdata\xff\xff\xff\x7f"s));
    Bytes extensible = wavStart(1, 44100, 882000);
    put16(extensible, 20, 0xFFFE);
    headers.emplace_back("extensible_tag", extensible);
    Bytes noData = wavStart(1, 44100, 882000);
    // Cuts right after "fmt ", dropping the data tag, its length and the samples.
    noData.resize(36);
    headers.emplace_back("no_data_chunk", noData);
    Bytes rifx = wavStart(1, 44100, 882000);
    rifx[3] = 'X';
    headers.emplace_back("not_riff", rifx);

    std::vector<std::pair<std::string, std::string>> scripts = {
        {"readme_example",
         "# Press a key, click twice, turn the wheel, take a picture, close the window.\n"
         "wait 2000\nkey F5\nclick 200 300\nclick 400 250 right\nwheel 3\nwait 500\nsnap after_input\nclose\n"},
        {"every_command",
         "limit 120\nenv TEMP ${OUTDIR}/tmp\nmemory 512.5\ndialog ${SCRIPTDIR}/DEMO.WAV\ndialog cancel\n"
         "wait 7000\nkey Space\ndown LShift\nmove 100 200\npress left\nwait 40\nrelease\nup LShift\n"
         "press right\nrelease\ntype Jörg ß\nkey Esc # done\nwheel -2\nmove -1 0\nsnap a.1\nsnap b-2\n"
         "key F10\nkey PageDown\nkey Home\nkey Z\nkey 9\nclose\n"},
        {"keys", "key Enter\nkey Backspace\nkey Tab\nkey F1\nkey F12\nkey End\nkey PageUp\nkey Left\n"
                 "key Right\nkey Up\nkey Down\ndown RShift\ndown Ctrl\ndown Alt\nkey Insert\nkey Delete\n"},
        {"bad_line", "wait 100\nclick 2000 5\n"},
    };

    bool ok = true;
    // Has to run before the writes, as ofstream does not create folders; existing ones are
    // accepted.
    for (const char* folder : {"work_header", "accompaniment_header", "replay_script"})
        std::filesystem::create_directories(out / folder);
    for (const auto& [name, bytes] : headers) {
        // write stands left of && so that it still runs after an earlier failure.
        ok = write(out / "work_header" / (name + ".wav"), bytes) && ok;
        ok = write(out / "accompaniment_header" / (name + ".wav"), bytes) && ok;
    }
    // The accompaniment reader also finds "RIFF" a little way into the file.
    Bytes shifted(13, 0);
    // Index 2 is stereo_48000, so this depends on the order of the list above. The 13 zero bytes
    // move its "data" tag from 36 to 49.
    const Bytes& stereo = headers[2].second;
    shifted.insert(shifted.end(), stereo.begin(), stereo.end());
    ok = write(out / "accompaniment_header" / "riff_after_junk.wav", shifted) && ok;
    for (const auto& [name, text] : scripts) ok = write(out / "replay_script" / (name + ".txt"), text) && ok;
    if (!ok) std::fprintf(stderr, "make_seed_corpus: could not write to %s\n", argv[1]);
    return ok ? 0 : 1;
}
