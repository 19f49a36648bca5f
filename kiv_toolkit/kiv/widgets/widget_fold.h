#pragma once
// A section that folds away to its header row and back, with its height
// animated. Open means the header button is checked.
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QWidget>

namespace kiv {

class widget_fold : public QWidget {
    Q_OBJECT
public:
    // Without a button the fold makes a check box titled `title`.
    widget_fold(const QString& title, QAbstractButton* button = nullptr, int duration_ms = 300,
                bool initially_open = true, QWidget* parent = nullptr);
    ~widget_fold() override;

    void set_content_layout(QLayout* content_layout);
    void set_alternate_button_design();
    QHBoxLayout* get_fold_row_layout();
    // Before the trailing stretch (after the title) or at the header's right end.
    void insert_into_header_before_stretch(QWidget* widget, int stretch = 0,
                                           QFlags<Qt::AlignmentFlag> alignment = QFlags<Qt::AlignmentFlag>());
    void insert_into_header_after_stretch(QWidget* widget, int stretch = 0,
                                          QFlags<Qt::AlignmentFlag> alignment = QFlags<Qt::AlignmentFlag>());

    bool is_folded() const;
    void set_folded(bool folded);
    QAbstractButton* header_button() const { return button; }
    QScrollArea* content_area() { return &scroll; }

public slots:
    void open();
    void close();
    void toggle();

signals:
    void opened();
    void closed();
    void state_changed(bool open);

private:
    void on_clicked(bool checked);
    void on_finished();

    QAbstractButton* button;
    QParallelAnimationGroup animations;
    QScrollArea scroll;
    int duration;
    bool initially_open;
    QHBoxLayout* header_row = nullptr;
};

} // namespace kiv
