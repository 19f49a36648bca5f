#pragma once
// A decoder program of a test's own (a shell script) in place of the real one
// while an object of this lives: every file the isolated decoder takes (all
// but JPEG and PNG) goes to it. stuck_decoder never finishes, as a file that
// hung a reader would make the real one do: tests of what arrives during a
// long decode use it, as no file known here makes the real one hang any more.
// It waits without computing, so the limit on the clock stops it: at 5 s (or
// the time given) while it lives, not at the default minute.
#include "kiv/io/isolated_decode.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace kiv_test {

class fake_decoder {
public:
    // script: the program's text after "#!/bin/sh".
    explicit fake_decoder(const char* script)
        : had_(qEnvironmentVariableIsSet("KIV_DECODER")), before_(qgetenv("KIV_DECODER"))
    {
        const QString program = dir_.filePath("fake-decoder");
        QFile file(program);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + script);
        file.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KIV_DECODER", program.toUtf8());
    }
    ~fake_decoder()
    {
        if (had_)
            qputenv("KIV_DECODER", before_);
        else
            qunsetenv("KIV_DECODER");
    }
    fake_decoder(const fake_decoder&) = delete;
    fake_decoder& operator=(const fake_decoder&) = delete;

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray before_;
};

class stuck_decoder : public fake_decoder {
public:
    explicit stuck_decoder(int wall_ms = 5000) : fake_decoder("exec sleep 600\n")
    {
        kiv::set_isolated_decode_wall_limit(wall_ms);
    }
    ~stuck_decoder() { kiv::set_isolated_decode_wall_limit(0); }
};

} // namespace kiv_test
