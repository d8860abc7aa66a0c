/*
 * Checks the player's command words and the file dialog against a headless platform. The player
 * test sends its commands in order to one opened file, so each result depends on the state the
 * earlier ones left. The dialog test queues three answers, makes three calls that take them in
 * that order, then reads back the requests the platform recorded.
 */
#include "audio/media_player.h"

#include <gtest/gtest.h>

#include "state/app_state.h"
#include "audio/file_dialog.h"
#include "platform/headless/headless_platform.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

TEST(MediaPlayer, CommandWordsAreTrimmedAndLowerCased) {
    session::Session s;
    AppState app(s.platform);
    const std::string path = s.musicFolder + "a.wav";
    session::writeWav(path, {.seconds = 9.0});
    EXPECT_EQ(mciOpen(app, path, "Musike_P"), 0);
    // Lengths and positions count milliseconds, so 9.0 seconds give 9000. The alias is found in
    // lower case too.
    EXPECT_EQ(mciCommand(app, " LEN ", "musike_p"), 9000);
    EXPECT_EQ(mciCommand(app, "Length", "Musike_P"), 9000);
    EXPECT_EQ(mciCommand(app, "pos", "Musike_P"), 0);
    EXPECT_EQ(mciCommand(app, "An", "Musike_P"), 0);
    s.platform.sleepMs(1500);
    EXPECT_EQ(mciCommand(app, "position", "Musike_P"), 1500);
    EXPECT_EQ(mciCommand(app, "weiter", "Musike_P"), 0);  // not a command: nothing happens
    EXPECT_EQ(mciCommand(app, "position", "Musike_P"), 1500);
    EXPECT_EQ(mciCommand(app, "stop", "Musike_P"), 0);
    s.platform.sleepMs(500);
    // Stopping holds the position: the 500 ms slept since then are not added, so it stays at 1500,
    // not 2000.
    EXPECT_EQ(mciCommand(app, "pos", "Musike_P"), 1500);
    EXPECT_EQ(mciCommand(app, "aus", "Musike_P"), 0);
    EXPECT_EQ(mciCommand(app, "len", "Musike_P"), 0);
    // A file the player cannot read opens with an error and has no length.
    EXPECT_NE(mciOpen(app, s.musicFolder + "fehlt.wav", "Musike_P"), 0);
    EXPECT_EQ(mciCommand(app, "len", "Musike_P"), 0);
}

TEST(FileDialog, TitlesFolderAndTrimmedResult) {
    HeadlessPlatform platform;
    AppState app(platform);
    platform.queueDialogAnswer("   /musik/lied.wav  ");
    platform.queueDialogAnswer("");
    platform.queueDialogAnswer("/x.wav");
    app.dialogKind = 1;
    EXPECT_EQ(fileDialog(app, false, "WAV-Audio", "*.WAV", 1, "", ""), "/musik/lied.wav");
    app.dialogKind = 2;
    EXPECT_EQ(fileDialog(app, false, "WAV-Audio", "*.WAV", 1, "/musik/", ""), "");
    // dialogKind is still 2 here, yet the save request gets its own title.
    EXPECT_EQ(fileDialog(app, true, "WAV-Audio", "*.WAV", 1, "/musik/", ""), "/x.wav");
    const auto& r = platform.dialogRequests();
    // Ends the test on a wrong count, because r[0] to r[2] are indexed below.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].title, "MELODRAXIUM - Datei öffnen  (WAV)");
    // The empty folder argument reaches the platform as the current directory.
    EXPECT_EQ(r[0].initialFolder, ".");
    EXPECT_EQ(r[1].title, "MELODRAXIUM - Begleitung wählen (WAV)");
    EXPECT_EQ(r[1].initialFolder, "/musik/");
    EXPECT_EQ(r[2].title, "Dateien Speichern  (WAV)");
    EXPECT_TRUE(r[2].save);
    EXPECT_EQ(r[2].filterName, "WAV-Audio");
    EXPECT_EQ(r[2].pattern, "*.WAV");
}

}  // namespace
}  // namespace melo
