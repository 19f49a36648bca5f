#include "window/dialog_saving.h"
#include "kiv/base/event_turns.h"
#include "kiv/widgets/button_dark.h"
#include "window/main_window.h"
#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

namespace {

const char* const progress_style =
    "QProgressBar {border:1px solid rgb(99,99,99); border-radius:2px; background-color:rgb(35,35,35);"
    " color:rgb(198,213,210); text-align:center; height:16px;}"
    "QProgressBar::chunk {background-color:rgb(78,128,120);}";

} // namespace

sv_dialog_saving::sv_dialog_saving(MainWindow* parent) : QDialog(parent), timer("", true)
{
    setStyleSheet("background-color:rgb(47,47,47);color:rgb(198,213,210);border-color:rgb(99,99,99);"
                  "font:bold 12px;");
    setFixedSize(285, 130);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Saving..."));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 15, 10, 10);
    outer->setSpacing(4);

    auto* title = new QLabel(tr("Saving... please wait."), this);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setStyleSheet("font-size:14px;");
    title->setFixedHeight(20);
    // The title and the told line under it, whose room is kept while
    // nothing is told: a line told during a save moves neither the bar nor
    // Cancel, which the person may be about to press, and the window keeps
    // its size.
    auto* head = new QVBoxLayout;
    head->setSpacing(0);
    head->addWidget(title);
    told_label = new QLabel(QString(), this);
    told_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    told_label->setWordWrap(true);
    told_label->setStyleSheet("font:normal 11px;");
    QSizePolicy kept_room = told_label->sizePolicy();
    kept_room.setRetainSizeWhenHidden(true);
    told_label->setSizePolicy(kept_room);
    told_label->hide();
    head->addWidget(told_label);
    outer->addLayout(head);

    progress_bar = new QProgressBar(this);
    progress_bar->setStyleSheet(progress_style);
    outer->addWidget(progress_bar);

    auto* row_holder = new QWidget(this);
    row_holder->setFixedHeight(30);
    auto* row = new QHBoxLayout(row_holder);
    row->setContentsMargins(0, 0, 0, 0);
    time_label = new QLabel(QString(), row_holder);
    time_label->setAlignment(Qt::AlignCenter);
    row->addWidget(time_label, 1);
    cancel_button = new kiv::button_dark(tr("Cancel"), row_holder);
    cancel_button->setFixedWidth(100);
    row->addWidget(cancel_button);
    outer->addWidget(row_holder);
    title_label = title;

    connect(cancel_button, &QPushButton::clicked, this, [this] {
        cancelled = true;
        hide();
    });
}

void sv_dialog_saving::fit_words()
{
    // 285 x 130 and a 100-pixel Cancel hold the English words; where a
    // language needs more room for its words, in the fonts the dialog has
    // now, the button and the dialog grow. The time label's room is that of
    // a long run's estimate.
    ensurePolished();
    const int cancel_width = std::max(100, cancel_button->sizeHint().width());
    cancel_button->setFixedWidth(cancel_width);
    const QString long_estimate = tr("%1s / ~%2s").arg(QStringLiteral("9999.9"), QStringLiteral("9999.9"));
    const int spacing = cancel_button->parentWidget()->layout()->spacing();
    const int row = time_label->fontMetrics().horizontalAdvance(long_estimate) + std::max(spacing, 0) + cancel_width;
    const QMargins margins = layout()->contentsMargins();
    const int words = std::max(title_label->sizeHint().width(), row) + margins.left() + margins.right();
    const int width = std::max(285, words);
    // Two lines of room for a told line, whatever is told.
    told_label->ensurePolished();
    const QFontMetrics told = told_label->fontMetrics();
    told_label->setFixedHeight(told.lineSpacing() + told.height());
    layout()->activate();
    setFixedSize(width, std::max(130, layout()->minimumSize().height()));
}

void sv_dialog_saving::tell(const QString& text)
{
    if (text == told_label->text() && told_label->isVisibleTo(this) == !text.isEmpty())
        return;
    told_label->setText(text);
    told_label->setToolTip(text);
    told_label->setVisible(!text.isEmpty());
}

void sv_dialog_saving::show(bool counted)
{
    cancel_button->setVisible(counted);
    time_label->setVisible(counted);
    if (!counted) {
        progress_bar->setRange(0, 0);
        progress_bar->reset();
    }
    time_label->setText(QString());
    told_label->clear();
    told_label->hide();
    cancelled = false;
    // One image: the window waits, as the save holds its input anyway. A
    // folder, or a save within a load nobody at the window started (whose
    // waits let the input through to be refused): the window is not
    // blocked, so that its close and Ctrl+Q still arrive, to be put off, and
    // a press gets its word; Qt drops what a modal window blocks unseen.
    const bool input_held = !counted && !kiv::input_screened();
    setWindowModality(input_held ? Qt::ApplicationModal : Qt::NonModal);
    fit_words();
    QWidget::show();
    timer.start = kiv::profiling_timer::now();
}

void sv_dialog_saving::calc_eta()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(kiv::profiling_timer::now() - timer.start).count();
    const float elapsed = static_cast<float>(micros) / 1000000.0f;
    const int maximum = progress_bar->maximum();
    const float done = maximum > 0 ? static_cast<float>(progress_bar->value()) / static_cast<float>(maximum) : 0.0f;
    // Before anything is done the run is at least as long as it has been so far.
    const float total = done > 0.0f ? std::max(elapsed, elapsed / done) : elapsed;
    time_label->setText(tr("%1s / ~%2s").arg(QString::number(elapsed, 'f', 1), QString::number(total, 'f', 1)));
}

void centre_on(QWidget& dialog, const QWidget& window)
{
    const QRect frame = window.geometry();
    QRect r = dialog.geometry();
    const int cx = (frame.left() + frame.right()) / 2;
    const int cy = (frame.top() + frame.bottom()) / 2;
    r.moveTo(cx - r.width() / 2, cy - r.height() / 2);
    const QRect desk = QApplication::desktop()->availableGeometry(&window);
    if (desk.contains(r))
        dialog.setGeometry(r);
}
