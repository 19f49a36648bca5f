#pragma once
// A decoder program that never finishes, in place of the real one while an
// object of this lives: every file the isolated decoder takes (all but JPEG
// and PNG) then decodes until its time limit, as a file that hung a reader
// would. Tests of what arrives during a long decode use it; the real readers
// no longer hang on any file known here.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace kiv_test {

class stuck_decoder {
public:
    stuck_decoder() : had_(qEnvironmentVariableIsSet("KIV_DECODER")), before_(qgetenv("KIV_DECODER"))
    {
        const QString program = dir_.filePath("stuck-decoder");
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KIV_DECODER", program.toUtf8());
    }
    ~stuck_decoder()
    {
        if (had_)
            qputenv("KIV_DECODER", before_);
        else
            qunsetenv("KIV_DECODER");
    }
    stuck_decoder(const stuck_decoder&) = delete;
    stuck_decoder& operator=(const stuck_decoder&) = delete;

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray before_;
};

} // namespace kiv_test
