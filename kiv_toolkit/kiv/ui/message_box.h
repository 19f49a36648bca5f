#pragma once
#include <QMessageBox>
#include <functional>

namespace kiv {

// The application's dark question/information/warning/error box. The static
// functions mirror QMessageBox's and return the standard button that closed
// the box (Cancel when the modal run fails).
class message_box : public QMessageBox {
    Q_OBJECT
public:
    message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons, QWidget* parent);
    ~message_box() override;

    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton default_button = NoButton);
    // Two named answers; escape_button, when given, is also what Escape and
    // the box's close answer.
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no, StandardButton default_button = NoButton,
                                   StandardButton escape_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no, const QString& cancel,
                                   StandardButton default_button = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no, const QString& yes_to_all,
                                   const QString& no_to_all, StandardButton default_button = NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton default_button = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   const QString& yes, const QString& no, StandardButton default_button = NoButton);

    // Test hook: while set, every box built by the static functions is handed
    // to it once fully set up (title, text, buttons, default); the box then
    // runs modally and is closed at once by clicking the button the hook
    // returns (NoButton, or a button the box lacks, closes it unanswered).
    // Pass an empty function to go back to real modal boxes.
    using test_hook = std::function<StandardButton(const message_box& box)>;
    static void set_test_hook(test_hook hook);
};

} // namespace kiv
