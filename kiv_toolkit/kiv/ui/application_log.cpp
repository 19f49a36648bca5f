/*
 * Moves captured standard output and error into tabbed text views, where they can be filtered,
 * saved and cleared. A timer polls the capture while the window is visible, and add_data() appends
 * what it took to the category's stored text, trims that and updates the view. The stored text is
 * the source for filtering and saving; a view is just a picture of it and is rebuilt when the
 * filter or the tab changes. The shared instance sits behind a mutex, and both the destructor and
 * an exit handler can stop the capture.
 */
#include "kiv/ui/application_log.h"

#include "kiv/ui/dark_style.h"
#include "kiv/ui/message_box.h"
#include "kiv/ui/scrollbars.h"
#include "kiv/log/kept_text.h"
#include "kiv/log/stream_capture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace kiv {

namespace {

// A function-local static is built on first use, so the lock also works for callers that run
// during static initialisation.
std::mutex& holder_lock()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference so that callers can replace the pointer as well as read it. Hold
// holder_lock() for as long as the reference is used.
application_log*& holder()
{
    static application_log* log = nullptr;
    return log;
}

// Set by the first install() and not reset here, so a single log per process captures the streams.
std::atomic<bool> any_log_installed{false};

// The capture that an exit without the log's destructor (exit() from anywhere)
// must still stop, so that the last lines reach the terminal.
std::atomic<stream_capture*> capture_at_exit{nullptr};

// The exchange reads and clears the pointer in one step, so the capture is not stopped twice
// through this path. After the log's destructor has run, the pointer is null and nothing happens
// here.
void stop_capture_at_exit()
{
    if (stream_capture* capture = capture_at_exit.exchange(nullptr))
        capture->stop();
}

const QString separator = QString(80, QLatin1Char('-'));

// The log window's fields, text views and tabs on top of the dark box look.
const char* const log_window_style =
    "QLineEdit, QTextEdit { background-color: rgb(33,33,33); border: 1px solid rgb(99,99,99);"
    " selection-background-color: rgb(0,0,0); selection-color: #f0f0f0; }"
    "QTabWidget::pane { border: 1px solid rgb(99,99,99); }"
    "QTabBar::tab { background-color: rgb(40,40,40); border: 1px solid rgb(99,99,99); padding: 4px 12px; }"
    "QTabBar::tab:selected { background-color: rgb(60,60,60); color: #f0f0f0; }";

} // namespace

// The timer starts before there is a capture; transfer() returns at once until install() has made
// one and the window is visible.
application_log::application_log(QObject* parent) : QObject(parent), kept_text(kept_log_characters)
{
    transfer_timer = new QTimer(this);
    transfer_timer->setInterval(100);
    connect(transfer_timer, &QTimer::timeout, this, &application_log::transfer);
    transfer_timer->start();

    // The window has no parent and is not owned by this object through Qt, so the destructor has
    // to dispose of it.
    window = new QWidget;
    window->resize(800, 300);
    window->setWindowTitle(tr("Application Log"));
    // Without this, an open log window would keep the application running after its last ordinary
    // window is closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // The order matters: of two rules with equal specificity the later one wins, so the log's own
    // colours must follow the general QWidget rule.
    window->setStyleSheet(QString::fromLatin1(dark_box_style) + QString::fromLatin1(log_window_style));

    auto* layout = new QGridLayout(window);
    filter = new QLineEdit(window);
    filter->setPlaceholderText(tr("Filter..."));
    filter->setClearButtonEnabled(true);
    button_save = new QPushButton(QIcon::fromTheme("document-save"), tr("Save to disk"), window);
    button_clear = new QPushButton(QIcon::fromTheme("edit-delete"), tr("Clear log"), window);
    button_network = new QPushButton(tr("Network report"), window);
    tabs = new QTabWidget(window);
    // The tab bar stays hidden while the application's own tab is the only one.
    tabs->setTabBarAutoHide(true);
    layout->addWidget(filter, 0, 0);
    layout->addWidget(button_save, 0, 2);
    layout->addWidget(button_clear, 0, 3);
    layout->addWidget(button_network, 0, 4);
    layout->addWidget(tabs, 1, 0, 1, 5);

    connect(filter, &QLineEdit::textChanged, this, &application_log::filter_step);
    connect(filter, &QLineEdit::returnPressed, this, &application_log::command_step);
    connect(button_save, &QPushButton::clicked, this, &application_log::save_clicked);
    connect(button_clear, &QPushButton::clicked, this, &application_log::clear_clicked);
    connect(button_network, &QPushButton::clicked, this, &application_log::network_clicked);
    connect(tabs, &QTabWidget::currentChanged, this, &application_log::tab_step);

    // Creates the application's tab first. transfer() reads the application name again each time,
    // so the name should be set before the log is built; a later change would open a second tab.
    category_for(QCoreApplication::applicationName());
}

// The exit handler's pointer is cleared before the capture is stopped, because the capture is
// destroyed with this object and the handler must not reach it afterwards. The holder is reset
// only if it names this log, so destroying a separately built log leaves the shared one in place.
application_log::~application_log()
{
    if (capture) {
        capture_at_exit.store(nullptr);
        capture->stop();
    }
    {
        std::lock_guard<std::mutex> guard(holder_lock());
        if (holder() == this)
            holder() = nullptr;
    }
    transfer_timer->stop();
    window->close();
    window->deleteLater();
}

// Does nothing if a log already exists. The lock is held through construction and install(), so
// other threads see either null or a finished log. Code called from those two must not call init()
// or instance(), since the mutex is not recursive.
void application_log::init(QObject* parent)
{
    std::lock_guard<std::mutex> guard(holder_lock());
    if (holder())
        return;
    holder() = new application_log(parent);
    holder()->install();
}

application_log* application_log::instance()
{
    std::lock_guard<std::mutex> guard(holder_lock());
    return holder();
}

// Starts the capture and registers the "help" command, once per process. If the capture cannot
// start, it is reset to null; transfer() and sync_capture() then do nothing, while the window and
// the commands keep working.
void application_log::install()
{
    if (installed || any_log_installed.exchange(true))
        return;
    installed = true;
    capture = std::make_unique<stream_capture>();
    if (capture->start()) {
        capture_at_exit.store(capture.get());
        // The static's initialiser runs once, so the handler is not registered with atexit a
        // second time.
        static const bool registered = std::atexit(stop_capture_at_exit) == 0;
        (void)registered;
    } else {
        capture.reset();
        std::fprintf(stderr, "application_log: could not capture the standard streams.\n");
    }

    // The list goes to std::cout and so reaches the window through the capture, at the next
    // transfer. The map is sorted, so the names come out in order.
    register_command("help", [this](QString) {
        std::cout << "List of commands:\n" << std::flush;
        for (const auto& entry : commands) {
            if (!entry.second.hidden)
                std::cout << "    " << entry.first.toStdString() << '\n' << std::flush;
        }
    });
}

void application_log::sync_capture()
{
    if (capture)
        capture->sync();
}

// Names are stored in lower case because command_step() compares them with the lower-cased input.
void application_log::register_command(QString name, std::function<void(QString)> handler, bool hidden)
{
    // emplace keeps the first handler of a name.
    commands.emplace(name.toLower(), log_command{std::move(handler), hidden});
}

// Finds the category or creates it together with its tab. The reference stays usable because no
// category is removed while the log lives; clearing the log empties texts only.
log_category& application_log::category_for(const QString& name)
{
    auto it = categories.find(name);
    if (it != categories.end())
        return it.value();
    log_category& category = categories[name];
    category.name = name;
    category.view = new QTextEdit(window);
    category.view->setReadOnly(true);
    // Logs carry file names and tool output: never interpret them as markup.
    category.view->setAcceptRichText(false);
    style_scrollbars(category.view);
    // Adding the first tab makes it current and runs tab_step() at once, so the view must already
    // be set in the category for the lookup there to find it.
    category.tab_index = tabs->addTab(category.view, name);
    return category;
}

// Keeps the lines that contain the filter text, ignoring case. Empty lines are skipped and each
// kept line ends in a newline: "start\n\nDisk error\n" with the filter "ERR" gives "Disk error\n".
// With an empty filter the text comes back unchanged, blank lines included.
QString application_log::filtered(const QString& text) const
{
    const QString pattern = filter->text();
    if (pattern.isEmpty())
        return text;
    QString result;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(pattern, Qt::CaseInsensitive)) {
            result += line;
            result += QLatin1Char('\n');
        }
    }
    return result;
}

void application_log::add_data(QString name, QString data)
{
    log_category& category = category_for(name);
    category.text += data;
    // A session prints without end: the oldest lines go, from the view too.
    const bool dropped = drop_oldest_lines(category.text, kept_text);
    // Appending is right only while the view shows the whole stored text. With a filter set, or
    // after old lines were dropped, the view has to be rebuilt.
    if (filter->text().isEmpty() && !dropped) {
        // A separate cursor does not overwrite what the user has selected. insertText() adds no
        // paragraph break, so a line that arrives in two pieces stays one line.
        QTextCursor cursor(category.view->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(data);
    } else {
        category.view->setPlainText(filtered(category.text));
    }
    // A view with the focus is probably being read, so its scroll position is left alone;
    // otherwise the newest line is kept in sight.
    if (!category.view->hasFocus())
        category.view->verticalScrollBar()->setValue(category.view->verticalScrollBar()->maximum());
}

void application_log::open_log_window()
{
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        // Output captured while the window was hidden appears at the next timer tick.
        window->show();
    }
}

void application_log::transfer()
{
    // Returning before take() leaves the bytes in the capture, so hidden output waits there until
    // the window is shown.
    if (!window->isVisible() || !capture)
        return;
    const std::string bytes = capture->take();
    if (bytes.empty())
        return;
    add_data(QCoreApplication::applicationName(), QString::fromUtf8(bytes.data(), int(bytes.size())));
}

void application_log::show_filtered(log_category& category)
{
    category.view->setPlainText(filtered(category.text));
    // Replacing the text resets the scroll position, so the view is moved back to its end.
    category.view->verticalScrollBar()->setValue(category.view->verticalScrollBar()->maximum());
}

// Refilters the current tab only; the others catch up through tab_step() when they are selected.
void application_log::filter_step()
{
    if (tabs->currentIndex() < 0)
        return;
    tab_step(tabs->currentIndex());
}

// The category is found by its view and not by index: the map is sorted by name, while tabs stand
// in the order of their creation. An index of -1 gives a null page, which matches no category.
void application_log::tab_step(int index)
{
    QWidget* page = tabs->widget(index);
    for (log_category& category : categories) {
        if (category.view == page) {
            show_filtered(category);
            return;
        }
    }
}

// Runs the command whose name is the longest prefix of the typed line, ignoring case. With
// commands "show" and "show all", the line "Show All Files" picks the second (8 characters against
// 4), and its handler gets " Files" with the leading space and the original case. If no name
// matches, the text simply stays as a filter.
void application_log::command_step()
{
    if (tabs->currentIndex() < 0)
        return;
    const QString line = filter->text();
    const QString lower = line.toLower();
    const log_command* winner = nullptr;
    int winner_length = -1;
    for (const auto& entry : commands) {
        if (lower.startsWith(entry.first) && entry.first.size() > winner_length) {
            winner = &entry.second;
            winner_length = entry.first.size();
        }
    }
    if (!winner)
        return;
    // Copy first: the handler may register commands.
    const std::function<void(QString)> handler = winner->handler;
    handler(line.mid(winner_length));
    // Clearing emits textChanged, so filter_step() brings back the lines that the typed command
    // had filtered out.
    filter->clear();
}

QString application_log::network_report()
{
    static const std::pair<QNetworkInterface::InterfaceFlag, const char*> flag_names[] = {
        {QNetworkInterface::IsUp, "IsUp"},
        {QNetworkInterface::IsRunning, "IsRunning"},
        {QNetworkInterface::CanBroadcast, "CanBroadcast"},
        {QNetworkInterface::IsLoopBack, "IsLoopBack"},
        {QNetworkInterface::IsPointToPoint, "IsPointToPoint"},
        {QNetworkInterface::CanMulticast, "CanMulticast"},
    };
    QString report;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        report += QString("Interface: %1 (%2) HW: %3\n")
                      .arg(iface.name(), iface.humanReadableName(), iface.hardwareAddress());
        QStringList flags;
        // The names are joined in table order, so an active loopback interface typically reads
        // "IsUp|IsRunning|IsLoopBack".
        for (const auto& flag : flag_names) {
            if (iface.flags() & flag.first)
                flags << flag.second;
        }
        report += "\t" + flags.join("|") + "\n";
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            report += QString("\tAddress: %1/%2\n").arg(entry.ip().toString()).arg(entry.prefixLength());
    }
    return report;
}

// Puts a header and the network report before the application's own text, then adds the other
// categories in name order. category_for() creates the application's tab if it is not there yet,
// which is why this method is not const.
QString application_log::log_text()
{
    const QString app_name = QCoreApplication::applicationName();
    QString text;
    text += "Application: " + app_name + " (" + QCoreApplication::applicationVersion() + ")\n";
    text += "Installed at: " + QCoreApplication::applicationDirPath() + "\n";
    text += "Date: " + QDateTime::currentDateTime().toString() + "\n";
    text += separator + "\n";
    text += network_report();
    text += separator + "\n\n";
    text += category_for(app_name).text;
    for (const log_category& category : categories) {
        if (category.name == app_name)
            continue;
        text += "\n\n" + separator + "\nApplication: " + category.name + "\n" + category.text;
    }
    return text;
}

// Returns the path of the file, or an empty string after a failure, which the user has then
// already been told about.
QString application_log::save_log()
{
    const QString file_name = QString("%1 Log %2.log")
                                  .arg(QCoreApplication::applicationName())
                                  .arg(QDateTime::currentSecsSinceEpoch());
    // A desktop folder that is missing is made; where that fails, the home folder takes the file.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    const QString path = folder + "/" + file_name;

    const QByteArray content = log_text().toUtf8();
    // Unbuffered, so that the write reports what really reached the file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        message_box::warning(window, tr("Failed to save application logs"),
                             tr("Can't save the application logs to\n%1\n\nYou might not have write permission "
                                "or the disk might be full.")
                                 .arg(path),
                             QMessageBox::Ok);
        return QString();
    }
    const qint64 written = file.write(content);
    // write() returns -1 on an error, which differs from the size just as a short write does.
    bool complete = written == content.size();
    if (!file.flush()) {
        qDebug() << "Failed to flush logfile QFile instance.";
        complete = false;
    }
    file.close();
    // Read after close(), so that an error that shows up only on closing also counts as an
    // incomplete save.
    if (file.error() != QFileDevice::NoError)
        complete = false;
    if (!complete) {
        // The partial file stays for what it holds, but the save is not reported as done.
        message_box::warning(window, tr("Failed to save application logs"),
                             tr("Failed to write the complete application logs to\n%1\n\nCould only write %2/%3 "
                                "bytes. The disk might be full.")
                                 .arg(path)
                                 .arg(written)
                                 .arg(content.size()),
                             QMessageBox::Ok);
        return QString();
    }
    return path;
}

void application_log::save_clicked()
{
    const QString path = save_log();
    // save_log() has shown its own warning by now, so a failure ends here without a second
    // message.
    if (path.isEmpty())
        return;
    message_box::information(window, tr("Application logs saved"), tr("The application logs were saved to\n%1").arg(path),
                             QMessageBox::Ok);
}

void application_log::clear_clicked()
{
    const auto answer = message_box::question(window, tr("Clear application logs"),
                                              tr("Do you really want to clear the application logs?"),
                                              QMessageBox::Yes | QMessageBox::No);
    // Any answer but Yes keeps the log.
    if (answer != QMessageBox::Yes)
        return;
    // Text and view are emptied together, since the view would otherwise show lines that a save no
    // longer contains. The tabs stay.
    for (log_category& category : categories) {
        category.text.clear();
        category.view->clear();
    }
}

void application_log::network_clicked()
{
    auto* view = new QTextEdit;
    view->setWindowTitle(tr("Network report"));
    view->setWindowModality(Qt::ApplicationModal);
    // The window has no parent, so this attribute is what frees it; show() returns at once, while
    // the user is still reading.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setReadOnly(true);
    view->setLineWrapMode(QTextEdit::NoWrap);
    QFont font("monospace");
    // The hint makes Qt look for another fixed-width font where no family called "monospace"
    // exists.
    font.setStyleHint(QFont::Monospace);
    view->setFont(font);
    view->setPlainText(network_report());
    view->setMinimumSize(view->sizeHint());
    view->show();
}

} // namespace kiv
