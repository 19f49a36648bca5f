// Newcomers of the kinds the program does not take (1 and 4 bits a pixel,
// signed 16-bit TIFF samples) ended the program where they arrived during a
// tethered shoot. Each is passed over as an undecodable photo is, with the
// word in the notice strip, and the photos after it are loaded and saved.
#include "support/event_wait.h"
#include "support/message_box_recorder.h"
#include "support/odd_pictures.h"
#include "watched_folder.h"
#include "window/problem_notice.h"
#include <QDir>
#include <QFile>

using kiv_test::wait_for;
using newcomer_test::watched_window;

TEST(main_window_odd_newcomers, each_is_passed_over_and_the_next_photo_is_saved)
{
    watched_window w;
    message_box_recorder boxes(QMessageBox::Ok);
    QTemporaryDir out;
    w.save_each_newcomer_to(out.path());
    int arrived = 0;
    for (const kiv_test::odd_picture& odd : kiv_test::odd_pictures()) {
        SCOPED_TRACE(odd.file_name);
        // Written beside the folder, then renamed into it, as camera software
        // delivers it; a photo that sorts after it.
        const QString name = QStringLiteral("%1_%2").arg(arrived, 2, 10, QLatin1Char('0')).arg(odd.file_name);
        ASSERT_TRUE(odd.write(w.staging + "/" + name));
        ASSERT_TRUE(QFile::rename(w.staging + "/" + name, w.path(name)));
        const QString next = QStringLiteral("%1_zz_next.png").arg(arrived, 2, 10, QLatin1Char('0'));
        w.arrive(next, arrived + 1);
        arrived += 2;
        ASSERT_TRUE(wait_for([&] { return w.settled_with(arrived); }, 60000)) << w.loaded().join('\n').toStdString();
        EXPECT_EQ(w.log.matching("Photo not loaded: \"" + w.path(name)).size(), 1);
        EXPECT_EQ(w.window.workflow().photo_path.toStdString(), w.path(next).toStdString());
        EXPECT_TRUE(QFile::exists(out.path() + "/" + QFileInfo(next).completeBaseName() + "_mv_transparent_background.png"));
    }
    // Nothing of the refused pictures was saved.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), int(kiv_test::odd_pictures().size()));
    EXPECT_TRUE(boxes.boxes.empty());
}
