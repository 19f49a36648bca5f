/*
 * Builds a header row above a scroll area and animates their heights when the header button is
 * clicked. The button's checked state is the only record of open or closed. set_content_layout
 * measures the content and fills in the animations' durations and end points; after that a click
 * merely picks the direction. Changes made by code emit the button's clicked signal themselves, so
 * they follow the same path through on_clicked and on_finished, which sends the fold's own
 * signals.
 */
#include "kiv/widgets/widget_fold.h"
#include <QCheckBox>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace kiv {

namespace {
// Goes down through nested layouts and shows widgets that are hidden only because they were never
// shown. One hidden by an explicit call carries the attribute tested here and stays hidden.
void show_laid_out_widgets(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
        } else if (QLayout* nested = item->layout()) {
            show_laid_out_widgets(nested);
        }
    }
}

const char* tooltip_rule =
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}";
}

widget_fold::widget_fold(const QString& title, QAbstractButton* given, int duration_ms, bool open_at_start,
                         QWidget* parent)
    : QWidget(parent), button(given), duration(duration_ms), initially_open(open_at_start)
{
    setStyleSheet("*{color:rgb(150,150,150);}");
    if (!button) {
        button = new QCheckBox(title);
        button->setStyleSheet(QString("QCheckBox{font-size: 16px;}"
                                      "QCheckBox::indicator:unchecked{image:url(:/gui/fold_closed.png);}"
                                      "QCheckBox::indicator:checked{image:url(:/gui/fold_open.png);}") +
                              tooltip_rule);
    }
    // Nothing is connected yet, and setChecked does not emit clicked, so setting the starting
    // state runs no animation.
    button->setCheckable(true);
    button->setChecked(initially_open);

    scroll.setObjectName("kiv--widget_fold.scroll");
    scroll.setStyleSheet("kiv--widget_fold.scroll { border: none; }");
    scroll.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setMinimumHeight(0);
    // Even a fold that starts open has no room for content until set_content_layout raises this
    // limit.
    scroll.setMaximumHeight(0);

    // The order matters: set_content_layout takes the last animation as the scroll area's and
    // gives the others the height of the whole fold. Moving minimum and maximum together pins the
    // fold to the animated height.
    animations.addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    animations.addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    animations.addAnimation(new QPropertyAnimation(&scroll, "maximumHeight"));

    auto* outer = new QVBoxLayout;
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    header_row = new QHBoxLayout;
    header_row->setContentsMargins(10, 5, 10, 5);
    header_row->setSpacing(10);
    header_row->addWidget(button);
    if (given) {
        auto* label = new QLabel(title);
        label->setStyleSheet("QLabel{font-size: 16px; }");
        header_row->addWidget(label);
    }
    header_row->addStretch(1);
    outer->addLayout(header_row);
    outer->addWidget(&scroll, 1);
    setLayout(outer);

    connect(button, &QAbstractButton::clicked, this, &widget_fold::on_clicked);
    connect(&animations, &QAbstractAnimation::finished, this, &widget_fold::on_finished);
}

widget_fold::~widget_fold()
{
    // The scroll area is a member: take it out of the layout before the
    // layout and the children go, so nothing deletes it twice.
    if (layout())
        layout()->removeWidget(&scroll);
    scroll.setParent(nullptr);
}

void widget_fold::set_content_layout(QLayout* content_layout)
{
    // QWidget does not accept a second layout while it still has one, so the old one has to go
    // first.
    delete scroll.layout();
    scroll.setLayout(content_layout);
    // On a shown fold the new widgets only show later, and hidden ones count
    // nothing towards the height taken below.
    if (scroll.isVisible())
        show_laid_out_widgets(content_layout);

    const int content_h = content_layout->sizeHint().height();
    // The header row's own height: the fold's hint less the content's share
    // would depend on how the scroll area sizes itself.
    const int header_h = header_row->sizeHint().height();
    // With a header of 30 and content of 200, a fold that starts open is pinned at 230 here, and
    // its animations run from 230 to 30 and from 200 to 0. One that starts closed gets the
    // reverse, 30 to 230 and 0 to 200.
    if (initially_open) {
        scroll.setMaximumHeight(content_h);
        setMinimumHeight(header_h + content_h);
        setMaximumHeight(header_h + content_h);
    }
    const int last = animations.animationCount() - 1;
    for (int i = 0; i < last; ++i) {
        auto* a = static_cast<QPropertyAnimation*>(animations.animationAt(i));
        a->setDuration(duration);
        a->setStartValue(initially_open ? header_h + content_h : header_h);
        a->setEndValue(initially_open ? header_h : header_h + content_h);
    }
    auto* content = static_cast<QPropertyAnimation*>(animations.animationAt(last));
    content->setDuration(duration);
    content->setStartValue(initially_open ? content_h : 0);
    content->setEndValue(initially_open ? 0 : content_h);
}

void widget_fold::set_alternate_button_design()
{
    // This replaces the button's whole sheet, so the tooltip rule has to be added again. The check
    // box rules do not match a given button of another class.
    button->setStyleSheet(
        QString("QCheckBox{font-size:16px;spacing:7px;}"
                "QCheckBox::indicator:unchecked{image:url(:/gui/checkbox/icon_arrow_down_2.png);width:14px;height:14px;}"
                "QCheckBox::indicator:checked  {image:url(:/gui/checkbox/icon_arrow_up_2.png);width:14px;height:14px;}") +
        tooltip_rule);
}

QHBoxLayout* widget_fold::get_fold_row_layout()
{
    return header_row;
}

void widget_fold::insert_into_header_before_stretch(QWidget* widget, int stretch, QFlags<Qt::AlignmentFlag> alignment)
{
    header_row->insertWidget(header_row->count() - 1, widget, stretch, alignment);
}

void widget_fold::insert_into_header_after_stretch(QWidget* widget, int stretch, QFlags<Qt::AlignmentFlag> alignment)
{
    header_row->addWidget(widget, stretch, alignment);
}

bool widget_fold::is_folded() const
{
    return !button->isChecked();
}

void widget_fold::set_folded(bool folded)
{
    if (is_folded() == folded)
        return;
    button->setChecked(!folded);
    // setChecked alone does not emit clicked, so it is emitted here to start the animation. The
    // early return above keeps a call that changes nothing from sending signals.
    emit button->clicked(!folded);
}

void widget_fold::open()
{
    if (button->isChecked())
        return;
    button->setChecked(true);
    emit button->clicked(true);
}

void widget_fold::close()
{
    if (!button->isChecked())
        return;
    button->setChecked(false);
    emit button->clicked(false);
}

void widget_fold::toggle()
{
    const bool checked = !button->isChecked();
    button->setChecked(checked);
    emit button->clicked(checked);
}

void widget_fold::on_clicked(bool checked)
{
    // Nothing to animate yet: the state has changed all the same.
    if (!scroll.layout()) {
        on_finished();
        return;
    }
    // Forward always leads away from the state the fold was built in.
    animations.setDirection(checked != initially_open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A click during a run turns the animation round where it stands: setDirection has already
    // reversed it, and start does nothing on a running group.
    animations.start();
}

void widget_fold::on_finished()
{
    // Reading the button rather than the direction reports the state that holds when the run ends,
    // after any clicks made on the way.
    if (button->isChecked())
        emit opened();
    else
        emit closed();
    emit state_changed(button->isChecked());
}

} // namespace kiv
