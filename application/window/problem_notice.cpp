#include "window/problem_notice.h"
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

// One line of the text: its line breaks read as spaces.
QString as_one_line(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.simplified();
}

} // namespace

int problem_notice::line_height()
{
    return 26;
}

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
    // It takes the room the line has left, and shows what fits of the text.
    text_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_label->installEventFilter(this);
    more_label = new QLabel;
    more_label->setTextFormat(Qt::PlainText);
    more_label->hide();

    close_button = new QPushButton(tr("Close"));
    close_button->setFocusPolicy(Qt::NoFocus);
    close_button->setStyleSheet(QStringLiteral("QPushButton{color:rgb(250,240,225);background-color:rgb(90,52,18);"
                                               "border:1px solid rgb(214,150,60);padding:1px 10px;}"));
    connect(close_button, &QPushButton::clicked, this, &problem_notice::dismiss);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 1, 2, 1);
    row->setSpacing(10);
    row->addWidget(title_label);
    row->addWidget(text_label, 1);
    row->addWidget(more_label);
    row->addWidget(close_button);
    hide();
}

void problem_notice::lay_over(QWidget* host)
{
    if (parentWidget() != host)
        setParent(host);
    laid_over = true;
    // Over a dialog there is no line kept for it: the word is wrapped whole.
    text_label->setWordWrap(true);
    text_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (auto* row = qobject_cast<QHBoxLayout*>(layout())) {
        row->setContentsMargins(10, 6, 10, 6);
        row->setAlignment(title_label, Qt::AlignTop);
    }
    host->installEventFilter(this);
    fit_to_host();
}

bool problem_notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_label && event->type() == QEvent::Resize)
        fit_text();
    if (laid_over && watched == parentWidget() && event->type() == QEvent::Resize)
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

void problem_notice::fit_text()
{
    if (laid_over) {
        text_label->setText(shown_text);
        return;
    }
    const QString fits =
        text_label->fontMetrics().elidedText(shown_line, Qt::ElideRight, std::max(0, text_label->width()));
    text_label->setText(fits);
    // The line leaves out what the text says more (the folders, the rest of
    // a list), or is cut: the whole text stays at hand, under the pointer
    // and in the log.
    const bool cut = fits != shown_line || shown_line != shown_text.simplified();
    text_label->setToolTip(cut ? shown_text : QString());
    if (word_shown) {
        more_label->hide();
        return;
    }
    const int earlier = problems - 1;
    QString more;
    if (earlier == 1)
        more = tr("1 earlier problem; all in the log window (Ctrl+Shift+L)");
    else if (earlier > 1)
        more = tr("%1 earlier problems; all in the log window (Ctrl+Shift+L)").arg(earlier);
    else if (cut)
        more = tr("The whole text is in the log window (Ctrl+Shift+L)");
    if (more != more_label->text())
        more_label->setText(more);
    more_label->setVisible(!more.isEmpty());
}

void problem_notice::show_problem(const QString& title, const QString& text, const QString& line)
{
    ++problems;
    problem_title = title;
    problem_text = text;
    problem_line = line;
    word_shown = false;
    show_last_problem();
}

void problem_notice::show_last_problem()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false); // its Close is pressed
    close_button->show();
    show_text(problem_title, problem_text, problem_line);
}

void problem_notice::show_word(const QString& title, const QString& text)
{
    word_shown = true;
    // A word goes by itself: nothing on it to press, and over a dialog a
    // press meant for what lies under it reaches that.
    close_button->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    show_text(title, text, QString());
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

void problem_notice::show_text(const QString& title, const QString& text, const QString& line)
{
    title_label->setText(title);
    shown_text = text;
    shown_line = as_one_line(line.isEmpty() ? text : line);
    fit_text();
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
