#pragma once
#include <QInputDialog>
#include <QLineEdit>

namespace kiv {

// Dresses a QInputDialog in the dark or the flat style (and drops its
// context-help button).
void style_dialog(QInputDialog& dialog);
void style_dialog_flat(QInputDialog& dialog);

// QInputDialog's one-value questions in the dark theme. Each runs a modal
// dialog and returns its value; on cancel a number question returns the given
// value, get_item the item it started with and the text questions "".
class input_dialog {
public:
    input_dialog() = delete;

    // When set, the questions use the flat style instead of the dark one.
    static bool new_flat_style;

    static double get_double(QWidget* parent, const QString& title, const QString& label, double value = 0,
                             double minimum = -2147483647, double maximum = 2147483647, int decimals = 1,
                             bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static int get_int(QWidget* parent, const QString& title, const QString& label, int value = 0,
                       int minimum = -2147483647, int maximum = 2147483647, int step = 1, bool* ok = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    static QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                            int current = 0, bool editable = true, bool* ok = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags(),
                            Qt::InputMethodHints hints = Qt::ImhNone);
    static QString get_multi_line_text(QWidget* parent, const QString& title, const QString& label,
                                       const QString& text = QString(), bool* ok = nullptr,
                                       Qt::WindowFlags flags = Qt::WindowFlags(),
                                       Qt::InputMethodHints hints = Qt::ImhNone);
    static QString get_text(QWidget* parent, const QString& title, const QString& label,
                            QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(),
                            bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                            Qt::InputMethodHints hints = Qt::ImhNone, QString ok_text = QString(),
                            QString cancel_text = QString());
};

} // namespace kiv
