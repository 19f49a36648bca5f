// The faders of fixed size and artwork.
#include "kiv/widgets/fader.h"
#include "kiv/widgets/layout.h"
#include <QLabel>

namespace kiv {

namespace {
// A widget's style sheet also applies to its tooltip, so this rule is appended to each horizontal
// fader's own rules.
const char* tooltip_rule =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";

QString mark_word(bool centre_mark)
{
    // Fills the %1 of the image paths: true gives "fader_normal_center_mark.png", false gives
    // "fader_normal_no_center_mark.png".
    return centre_mark ? QString() : QStringLiteral("no_");
}
} // namespace

fader_small::fader_small(double min, double max, double default_v, bool log)
    : fader(min, max, default_v, log, ":/gui/fader/fader_small.png", ":/gui/fader/fader_small_disabled.png")
{
    // The same size as the rectangle in frame_source(), so that one frame covers the widget
    // exactly. Change both together.
    setFixedSize(81, 12);
    setStyleSheet(QString("QSlider{border: none;} ") + tooltip_rule);
}

QRect fader_small::frame_source(int n) const
{
    // Frames lie below one another in steps of 32 pixels, each with an offset of (2, 10). Frame
    // 120 starts at y = 3850.
    return QRect(2, 32 * n + 10, 81, 12);
}

fader_medium::fader_medium(double min, double max, double default_v, bool log)
    : fader(min, max, default_v, log, ":/gui/fader/fader_medium_no_center_mark.png")
{
    setFixedSize(185, 22);
    // The inherited paintEvent() draws neither groove nor handle. These rules give QSlider the
    // geometry for mouse handling: a handle 28 wide leaves 157 of the 185 pixels as travel.
    setStyleSheet(QString("QSlider::groove:horizontal{height:14px;background:rgba(255,255,255,64);margin: 2px 0;}"
                          "QSlider::handle:horizontal{background:rgba(127,127,127,127);width:28px;margin:-2px 0;}") +
                  tooltip_rule);
}

QRect fader_medium::frame_source(int n) const
{
    return QRect(8, 40 * n + 9, 185, 22);
}

fader_normal::fader_normal(double min, double max, double default_v, bool log, bool centre_mark)
    : fader(min, max, default_v, log, QString(":/gui/fader/fader_normal_%1center_mark.png").arg(mark_word(centre_mark)))
{
    // Set for this size but not for the small and medium faders, which report each change at once.
    queued_reports = true;
    setFixedSize(230, 22);
    setStyleSheet(
        QString("QSlider::groove:horizontal{height: 14px; background: rgba(255,255,255,64); margin: 2px 0;}"
                "QSlider::handle:horizontal{background: rgba(127,127,127,127); width: 35px; margin: -2px 0;}") +
        tooltip_rule);
}

QRect fader_normal::frame_source(int n) const
{
    return QRect(10, 40 * n + 9, 230, 22);
}

fader_normal_vertical::fader_normal_vertical(double min, double max, double default_v, bool log, bool centre_mark)
    : fader(min, max, default_v, log,
            QString(":/gui/fader/fader_normal_%1center_mark_vertical.png").arg(mark_word(centre_mark)))
{
    // The base constructor creates a horizontal slider, so the direction is changed here, which
    // the :vertical rules below depend on.
    setOrientation(Qt::Vertical);
    setFixedSize(22, 230);
    setStyleSheet("QSlider::groove:vertical{ width:14px;background:rgba(255,255,255, 64);margin:  0px   2px 0px   0px;}"
                  "QSlider::handle:vertical{height:35px;background:rgba(127,127,127,127);margin:  0px  -2px 0px   0px;}");
}

QRect fader_normal_vertical::frame_source(int n) const
{
    // The frames of the vertical sheet lie side by side, so the index moves x instead of y: frame
    // 3 starts at x = 129.
    return QRect(40 * n + 9, 10, 22, 230);
}

fader_normal_vertical_texts::fader_normal_vertical_texts(double min, double max, double default_v, bool log,
                                                         bool centre_mark, const QString& top_text,
                                                         const QString& bottom_text)
    : fader(new fader_normal_vertical(min, max, default_v, log, centre_mark))
{
    namespace p = kiv::qt::property;
    // 230 for the fader and 20 for each text: 270 with both, 250 with one and 230 with none.
    setFixedSize(22, 270 - (top_text.isEmpty() ? 20 : 0) - (bottom_text.isEmpty() ? 20 : 0));
    auto* grid = new kiv::qt::layout(this, 1, false);
    auto add_text = [&](const QString& text) {
        // An empty text adds no row, matching the 20 pixels taken off the height above.
        if (text.isEmpty())
            return;
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        grid->add(label, p::row_height(20));
    };
    add_text(top_text);
    grid->add(fader);
    add_text(bottom_text);
}

} // namespace kiv
