// The test programs' command-server names: no two share a port, so the
// programs that listen can run at the same time.
#include "kiv/ipc/ipc_v2.h"
#include "support/test_endpoints.h"

#include <QMap>
#include <gtest/gtest.h>

TEST(test_endpoints, no_two_names_share_a_port)
{
    QMap<quint16, QString> taken;
    for (const QString& name : kiv_test::all_endpoints()) {
        const quint16 port = kiv::ipc_v2::name_to_port(name);
        EXPECT_FALSE(taken.contains(port)) << name.toStdString() << " and " << taken.value(port).toStdString()
                                           << " both take port " << port;
        taken.insert(port, name);
    }
    EXPECT_EQ(taken.value(2521), QStringLiteral("kiv.moravel.ipc")); // the application's own, as the companion knows it
}
