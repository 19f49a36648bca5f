#pragma once
// Small photo files in a temporary folder for the loading and stepping tests,
// and a count of how often the loaders decoded a file.
#include "support/std_stream_capture.h"
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiv_test {

class photo_folder {
public:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString folder() const { return dir.path() + "/"; }

    // A w x h picture of one colour, written by Qt ("PNG", "JPEG").
    QString picture(const QString& name, int w, int h, QRgb colour, const char* format = "PNG") const
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        // A marker in the top left corner shows how the picture was turned.
        image.setPixel(0, 0, qRgb(255, 255, 255));
        EXPECT_TRUE(image.save(path(name), format, 100)) << name.toStdString();
        return path(name);
    }

    // A file that starts like a JPEG and holds nothing that decodes.
    QString broken(const QString& name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + QByteArray(300, '\x5a'));
        return path(name);
    }

    QTemporaryDir dir;
};

// The loaders' timer names say where each photo came from.
struct load_sources {
    int drive = 0;
    int buffer = 0;
};

inline load_sources count_sources(const QByteArray& out)
{
    return {static_cast<int>(out.count("<- load photo from drive")),
            static_cast<int>(out.count("<- load photo from buffered images"))};
}

} // namespace kiv_test
