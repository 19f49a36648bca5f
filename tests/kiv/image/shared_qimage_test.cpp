/*
 * Checks that the shared QImage helpers return a usable pointer even when there is no image to
 * give, so callers need only test isNull. A recorder stands in for the message box and shows that
 * asking for an empty size stays silent while a failed allocation reports its size.
 */
#include "kiv/base/critical_box.h"
#include "kiv/image/shared_qimage.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The hook captures this object, so the destructor must clear it before the recorder goes; one is
// made for each row.
struct box_recorder {
    QStringList boxes;
    box_recorder()
    {
        kiv::critical_box_hook = [this](const QString& title, const QString& text) { boxes << title + "|" + text; };
    }
    ~box_recorder() { kiv::critical_box_hook = nullptr; }
};

TEST(shared_qimage, never_null_pointers_and_the_box_only_for_a_failed_allocation)
{
    struct row {
        QSize size;
        bool image_null;
        bool box;
    };
    const row table[] = {
        {QSize(3, 2), false, false},
        {QSize(0, 0), true, false},
        {QSize(1000000000, 1), true, true}, // rows longer than a QImage can hold
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.size.width());
        box_recorder recorder;
        const auto image = kiv::make_shared_qimage(r.size, QImage::Format_ARGB32);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->isNull(), r.image_null);
        // Asserted, because the next check reads the first entry of the list.
        ASSERT_EQ(recorder.boxes.size(), r.box ? 1 : 0);
        if (r.box) {
            EXPECT_TRUE(recorder.boxes[0].endsWith(QStringLiteral("1000000000 1")));
        }
    }

    // Conversions and loads of nothing give null images, not null pointers.
    EXPECT_TRUE(kiv::convert_shared_qimage(nullptr, QImage::Format_ARGB32)->isNull());
    EXPECT_TRUE(kiv::load_shared_qimage(QStringLiteral("/nonexistent/picture.png"))->isNull());

    auto grey = kiv::make_shared_qimage(QSize(2, 1), QImage::Format_ARGB32);
    grey->setPixel(0, 0, 0xff101010u);
    grey->setPixel(1, 0, 0xfffefefeu);
    // Entry i is the opaque grey of level i: 0x10 gives 0xff101010. The index therefore equals the
    // grey level.
    QVector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = 0xff000000u + static_cast<unsigned>(i) * 0x010101u;
    const auto indexed = kiv::convert_shared_qimage(grey, QImage::Format_Indexed8, ramp);
    ASSERT_EQ(indexed->format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed->pixelIndex(0, 0), 0x10);
    EXPECT_EQ(indexed->pixelIndex(1, 0), 0xfe);
}

} // namespace
