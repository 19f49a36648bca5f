/*
 * Logs the window's problems and shows them in a modal box or in the notice strip; report()
 * chooses by whether the work is unattended at that moment. Critical boxes of the toolkit meet the
 * same choice once a handler is hooked into kiv::critical_box_shower. A refused press has a word
 * of its own: showing it starts a hold, withdrawing it marks it to go, and it comes down once it
 * is marked and the hold has passed.
 */
#include "window/problem_reporter.h"

#include "kiv/base/critical_box.h"
#include "kiv/ui/message_box.h"
#include "window/problem_notice.h"
#include <QCoreApplication>
#include <QThread>

namespace {

// The toolkit's critical-box handler while a reporter holds it; the handler
// it replaced is kept, so reporters that go in any order unhook cleanly.
struct unattended_critical_box {
    problem_reporter* reporter;
    std::function<bool(const QString&, const QString&)> earlier;

    bool operator()(const QString& title, const QString& text) const
    {
        // Off the GUI thread neither the depth count nor the strip, a widget, may be touched, so
        // the earlier handler answers. qApp is null without an application, hence the first test.
        const bool gui_thread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
        if (gui_thread && reporter->works_unattended()) {
            reporter->report(QMessageBox::Critical, title, text);
            return true;
        }
        return earlier && earlier(title, text);
    }
};

} // namespace

problem_reporter::~problem_reporter()
{
    if (!took_over_)
        return;
    // Take this reporter's handler out of the chain, wherever it stands.
    std::function<bool(const QString&, const QString&)>* link = &kiv::critical_box_shower;
    // With reporter A hooked first and B second, the chain is B, A, earlier handler. If A goes
    // first, the walk passes B and puts the earlier handler in A's place.
    while (auto* handler = link->target<unattended_critical_box>()) {
        if (handler->reporter == this) {
            // Moved out first, because the assignment below destroys the handler that owns it.
            auto earlier = std::move(handler->earlier);
            *link = std::move(earlier);
            return;
        }
        link = &handler->earlier;
    }
}

void problem_reporter::take_over_critical_boxes()
{
    // A second hook would stay behind, as the destructor takes out one.
    if (took_over_)
        return;
    took_over_ = true;
    kiv::critical_box_shower = unattended_critical_box{this, std::move(kiv::critical_box_shower)};
}

problem_notice* problem_reporter::build_notice()
{
    notice_ = new problem_notice;
    return notice_;
}

void problem_reporter::report(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& line)
{
    const QByteArray logged = (title + ": " + text).toUtf8();
    if (icon == QMessageBox::Critical)
        qCritical("%s", logged.constData());
    else
        qWarning("%s", logged.constData());

    if (works_unattended()) {
        if (notice_)
            notice_->show_problem(title, text, line);
        return;
    }
    if (icon == QMessageBox::Critical)
        kiv::message_box::critical(window_, title, text);
    else
        kiv::message_box::warning(window_, title, text);
}

void problem_reporter::tell(const QString& title, const QString& text, const QString& line)
{
    qWarning("%s", qUtf8Printable(title + ": " + text));
    if (notice_)
        notice_->show_problem(title, text, line);
}

problem_reporter::problem_reporter(QWidget* window) : window_(window)
{
    word_hold_.setSingleShot(true);
    word_hold_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&word_hold_, &QTimer::timeout, [this] {
        if (word_withdrawn_)
            take_word_down();
    });
}

void problem_reporter::show_word(const QString& title, const QString& text)
{
    qInfo("%s", qUtf8Printable(title + ": " + text));
    word_up_ = true;
    word_withdrawn_ = false;
    word_title_ = title;
    word_text_ = text;
    // Calls off a countdown begun by an earlier withdrawal; the word now waits for the next one.
    word_hold_.stop();
    word_until_ = QDeadlineTimer(word_hold_ms);
    if (notice_)
        notice_->show_word(title, text);
    if (word_over_)
        word_over_->show_word(title, text);
}

void problem_reporter::withdraw_word()
{
    if (!word_up_)
        return;
    word_withdrawn_ = true;
    // With a hold of 4000 ms, the last press at 0 and the work ending at 1500, the timer runs the
    // remaining 2500 ms.
    if (word_until_.hasExpired())
        take_word_down();
    else
        word_hold_.start(static_cast<int>(word_until_.remainingTime()));
}

void problem_reporter::take_word_down()
{
    word_up_ = false;
    word_withdrawn_ = false;
    word_hold_.stop();
    if (notice_)
        notice_->withdraw_word();
    if (word_over_)
        word_over_->deleteLater();
    // deleteLater leaves the strip alive until the event loop runs; with the pointer cleared now,
    // show_word_over builds a new one instead of reusing it.
    word_over_.clear();
}

void problem_reporter::show_word_over(QWidget* window)
{
    if (!word_up_ || !window || window == window_)
        return;
    if (word_over_ && word_over_->parentWidget() != window) {
        word_over_->deleteLater();
        word_over_.clear();
    }
    if (!word_over_) {
        word_over_ = new problem_notice(window);
        // Across the top of that window, over what is there.
        word_over_->lay_over(window);
        word_over_->show_word(word_title_, word_text_);
    }
    word_over_->raise();
}
