#pragma once
// The names the test programs' command servers listen under. A server's port is
// the byte sum of its name (the companion relies on that rule), so two names
// can share a port. Every name here is spelled so that its port is its own, and
// the programs that listen run side by side without waiting for each other;
// test_endpoints_test checks it. A test program that listens takes a name of
// its own from here (start_server refuses any other) and adds one when it is new.
#include <QString>
#include <QStringList>

namespace kiv_test {

namespace endpoint {
// The application's own name, whose port (2521) the companion connects to.
// No test takes that port: a Moravel running beside the tests may hold it. A
// test that starts remote mode gives the program a free port through
// MORAVEL_REMOTE_PORT (ipc_peer.h: free_local_port).
inline const QString application = QStringLiteral("kiv.moravel.ipc");
inline const QString ipc_v2 = QStringLiteral("moravel-test.ipc-v2");            // ipc_v2_test
inline const QString colour_pick = QStringLiteral("moravel-test.colour-pick");  // main_window_colour_pick_test
inline const QString save = QStringLiteral("moravel-test.save");                // main_window_save_test
inline const QString remove = QStringLiteral("moravel-test.delete");            // main_window_delete_test
inline const QString commands = QStringLiteral("moravel-test.commands");        // main_window_ipc_test
inline const QString load_paths = QStringLiteral("moravel-test.load-paths");    // main_window_load_paths_test
inline const QString unattended = QStringLiteral("moravel-test.unattended");    // main_window_unattended_test
inline const QString brush_write = QStringLiteral("moravel-test.brush-write");  // brush_write_test
inline const QString unwritable_brush = QStringLiteral("moravel-test.unwritable-brush"); // main_window_unwritable_brush_test
inline const QString folder_batch = QStringLiteral("moravel-test.folder-batch"); // main_window_save_folder_test
inline const QString refused_photo = QStringLiteral("moravel-test.refused-photo"); // refused_photo_views_test
} // namespace endpoint

inline const QStringList& all_endpoints()
{
    static const QStringList names{endpoint::application, endpoint::ipc_v2, endpoint::colour_pick,
                                   endpoint::save,        endpoint::remove, endpoint::commands,
                                   endpoint::load_paths, endpoint::unattended, endpoint::brush_write,
                                   endpoint::unwritable_brush, endpoint::folder_batch, endpoint::refused_photo};
    return names;
}

} // namespace kiv_test
