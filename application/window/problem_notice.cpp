#include "window/problem_notice.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

problem_notice::problem_notice(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("problem_notice"));
    setStyleSheet(QStringLiteral("#problem_notice{background-color:rgb(122,74,28);border:1px solid rgb(214,150,60);}"
                                 "QLabel{color:rgb(250,240,225);background:transparent;border:none;}"));
    // Never takes the focus from what the user is doing.
    setFocusPolicy(Qt::NoFocus);

    title_label = new QLabel;
    QFont bold = title_label->font();
    bold.setBold(true);
    title_label->setFont(bold);
    // File names may hold anything: never read as markup.
    title_label->setTextFormat(Qt::PlainText);
    text_label = new QLabel;
    text_label->setTextFormat(Qt::PlainText);
    text_label->setWordWrap(true);
    text_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    more_label = new QLabel;
    more_label->setTextFormat(Qt::PlainText);
    more_label->hide();

    close_button = new QPushButton(tr("Close"));
    close_button->setFocusPolicy(Qt::NoFocus);
    close_button->setStyleSheet(QStringLiteral("QPushButton{color:rgb(250,240,225);background-color:rgb(90,52,18);"
                                               "border:1px solid rgb(214,150,60);padding:2px 10px;}"));
    connect(close_button, &QPushButton::clicked, this, &problem_notice::dismiss);

    auto* words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(2);
    words->addWidget(title_label);
    words->addWidget(text_label);
    words->addWidget(more_label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->addLayout(words, 1);
    row->addWidget(close_button, 0, Qt::AlignTop);
    hide();
}

void problem_notice::lay_over(QWidget* host)
{
    if (parentWidget() != host)
        setParent(host);
    laid_over = true;
    host->installEventFilter(this);
    fit_to_host();
}

bool problem_notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit_to_host();
    return false;
}

void problem_notice::fit_to_host()
{
    QWidget* host = parentWidget();
    if (!laid_over || !host)
        return;
    const int width = host->width();
    const int wanted = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(0, 0, width, std::min(host->height(), wanted));
    raise();
}

void problem_notice::show_problem(const QString& title, const QString& text)
{
    ++problems;
    problem_title = title;
    problem_text = text;
    word_shown = false;
    show_last_problem();
}

void problem_notice::show_last_problem()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false); // its Close is pressed
    show_text(problem_title, problem_text);
    if (problems > 1) {
        const int earlier = problems - 1;
        more_label->setText(earlier == 1 ? tr("1 earlier problem since this notice was closed; the log window "
                                              "(Ctrl+Shift+L) lists it.")
                                         : tr("%1 earlier problems since this notice was closed; the log window "
                                              "(Ctrl+Shift+L) lists them all.")
                                               .arg(earlier));
        more_label->show();
    } else {
        more_label->hide();
    }
    fit_to_host();
}

void problem_notice::show_word(const QString& title, const QString& text)
{
    word_shown = true;
    more_label->hide();
    // A word goes by itself: a press meant for what lies under it reaches that.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    show_text(title, text);
}

void problem_notice::withdraw_word()
{
    if (!word_shown)
        return;
    word_shown = false;
    if (problems == 0) {
        hide();
        return;
    }
    // The problem comes back as it was, with its count.
    show_last_problem();
}

void problem_notice::show_text(const QString& title, const QString& text)
{
    title_label->setText(title);
    text_label->setText(text);
    fit_to_host();
    show();
}

void problem_notice::dismiss()
{
    problems = 0;
    word_shown = false;
    hide();
}

QString problem_notice::title() const
{
    return title_label->text();
}

QString problem_notice::text() const
{
    return text_label->text();
}
