#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;
class QWidget;

namespace kiv {

class stream_capture;

// One tab of the log window.
struct log_category {
    QString name;
    QTextEdit* view = nullptr;
    QString text;
    int tab_index = -1;
};

// A command typed into the log window's filter field.
struct log_command {
    std::function<void(QString)> handler;
    bool hidden = false; // runs, but "help" does not list it
};

// The process-wide log: copies standard output and standard error into a
// window with one tab per source, a filter that doubles as command line, and
// buttons to save the log to the desktop, clear it and show the network interfaces.
class application_log : public QObject {
    Q_OBJECT
public:
    explicit application_log(QObject* parent);
    ~application_log() override;

    static void init(QObject* parent);
    static application_log* instance();

    void install();
    void register_command(QString name, std::function<void(QString)> handler, bool hidden = false);
    log_category& category_for(const QString& name);
    QString filtered(const QString& text) const;
    static QString network_report();
    QString log_text();

    // Makes sure that everything written to the standard streams so far is in
    // the capture buffer (the window still shows it at its next transfer).
    void sync_capture();

    QWidget* window = nullptr;
    QLineEdit* filter = nullptr;
    QPushButton* button_save = nullptr;
    QPushButton* button_clear = nullptr;
    QPushButton* button_network = nullptr;
    QTabWidget* tabs = nullptr;
    QTimer* transfer_timer = nullptr;
    // Characters of each category's text kept at most; older lines are dropped.
    std::size_t kept_text;

public slots:
    void add_data(QString name, QString data);
    QString save_log();
    void open_log_window();

private slots:
    void transfer();
    void filter_step();
    void tab_step(int index);
    void command_step();
    void save_clicked();
    void clear_clicked();
    void network_clicked();

private:
    void show_filtered(log_category& category);

    bool installed = false;
    std::unique_ptr<stream_capture> capture;
    QMap<QString, log_category> categories;
    std::map<QString, log_command> commands;
};

} // namespace kiv
