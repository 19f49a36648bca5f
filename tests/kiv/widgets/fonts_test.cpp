/*
 * Checks that the application's own fonts are registered and that FreeSansBold is a family in its
 * own right, comparing text widths to show which face is really used.
 */
#include "kiv/widgets/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(fonts, freesansbold_gives_the_bold_face_at_any_weight)
{
    ASSERT_TRUE(kiv::add_application_fonts());
    EXPECT_TRUE(kiv::add_application_fonts()); // a second call is harmless
    const QStringList families = QFontDatabase().families();
    EXPECT_TRUE(families.contains("FreeSans"));
    EXPECT_TRUE(families.contains("FreeSansBold"));

    const QFont regular("FreeSans", 14);
    const QFont bold_family("FreeSansBold", 14);
    // 75 is the number behind QFont::Bold here. Asking for bold on a face that is already bold
    // must not widen it further.
    const QFont caption("FreeSansBold", 14, 75);
    const QFont bold_weight("FreeSans", 14, QFont::Bold);
    EXPECT_EQ(QFontInfo(regular).family(), "FreeSans");
    EXPECT_EQ(QFontInfo(bold_family).family(), "FreeSansBold");
    EXPECT_EQ(QFontInfo(caption).family(), "FreeSansBold");

    const QString text = "Version: 2.6.1 Moravel";
    const int w_regular = QFontMetrics(regular).horizontalAdvance(text);
    const int w_bold = QFontMetrics(bold_weight).horizontalAdvance(text);
    // Without this difference the two equalities below would also hold for the regular face.
    EXPECT_GT(w_bold, w_regular);
    EXPECT_EQ(QFontMetrics(bold_family).horizontalAdvance(text), w_bold);
    EXPECT_EQ(QFontMetrics(caption).horizontalAdvance(text), w_bold);
}

} // namespace
