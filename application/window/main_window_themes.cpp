// The theme panel: saved pairs of a background image and a colour look,
// re-applied with one click and kept in the "themes" setting.
#include "kiv/base/profiling_timer.h"
#include "kiv/ui/message_box.h"
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/ui/scrollbars.h"
#include "kiv/widgets/widget_fold.h"
#include "window/main_window.h"
#include "window/wrap_in_panel.h"
#include "window/theme_list.h"
#include "window/widget_theme.h"
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

void MainWindow::add_theme_cell(QVBoxLayout* column)
{
    theme_fold = add_panel_cell(column, tr("Theme")).fold;

    auto* strip = new QWidget;
    theme_row = new QHBoxLayout(strip);
    theme_row->setSpacing(12);
    theme_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    theme_row->setContentsMargins(0, 5, 0, 5);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignTop);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(styleSheet());
    scroll->setFixedHeight(100);
    scroll->setWidget(strip);
    kiv::style_scrollbars(scroll);

    auto* content = new QHBoxLayout;
    content->setContentsMargins(10, 0, 15, 0);
    content->setSpacing(0);
    content->addWidget(scroll);
    theme_fold->set_content_layout(content);

    auto* create = new kiv::button_dark(nullptr);
    create->setFixedSize(20, 20);
    create->setToolTip(tr("Create a new theme from current lookup table (Photo section) and background image"));
    create->custom_paint = [](QPainter& p) {
        QFont font = p.font();
        font.setPixelSize(24);
        p.setFont(font);
        p.drawText(QPoint(3, 16), "+");
    };
    theme_fold->insert_into_header_before_stretch(create);
    connect(create, &QPushButton::clicked, this, [this] {
        add_theme(background_path_edit ? background_path_edit->text() : QString(),
                  lut_path_edit ? lut_path_edit->text() : QString());
        save_themes();
    });
}

void MainWindow::add_theme(const QString& background, const QString& lut)
{
    if (!theme_row)
        return;
    // The tile builds its buttons when it is first shown.
    auto* tile = new widget_theme(background, lut);
    theme_row->addWidget(tile);
    connect(tile, &widget_theme::apply_clicked, this, [this, tile] { apply_theme(tile); });
    connect(tile, &widget_theme::save_clicked, this, [this, tile] { update_theme(tile); });
    connect(tile, &widget_theme::delete_clicked, this, [this, tile] { delete_theme(tile); });
}

void MainWindow::save_themes()
{
    if (!theme_row)
        return;
    std::vector<theme_entry> list;
    for (int i = 0; i < theme_row->count(); ++i)
        if (auto* tile = qobject_cast<widget_theme*>(theme_row->itemAt(i)->widget()))
            list.push_back({tile->background_path, tile->lut_path});
    settings.setValue("themes", themes_to_json(list));
}

void MainWindow::restore_themes()
{
    const QString text = settings.value("themes", "[]").toString();
    std::vector<theme_entry> list;
    QString problem;
    if (!themes_from_json(text, list, problem)) {
        qWarning("The stored themes are ignored: %s", qUtf8Printable(problem));
        return;
    }
    for (const theme_entry& t : list)
        add_theme(t.background, t.lut);
}

void MainWindow::apply_theme(widget_theme* tile)
{
    kiv::profiling_timer timer("select theme", true);
    const QString current = lut_path_edit ? lut_path_edit->text() : engine().lut_file.path;
    if (!(QFileInfo(tile->lut_path).isFile() && tile->lut_path != current)) {
        // Drop the current look first, so the theme's file is read afresh and
        // a theme whose file is gone leaves no look behind.
        if (lut_path_edit)
            lut_path_edit->clear();
        engine().lut_file = kiv::lut_source();
        engine().lut = kiv::lut_rgba_variable::identity(17);
        engine().calc_lut_full();
    }
    engine().load_lut(tile->lut_path);
    timer.lap("");
    load_background(tile->background_path, true, true);
    timer.lap("");
    if (engine().lut_disabled) {
        engine().lut_disabled = false;
        settings.setValue("lut_disabled", false);
    }
    engine().update_images();
}

void MainWindow::update_theme(widget_theme* tile)
{
    const QString background = background_path_edit ? background_path_edit->text() : QString();
    const QString lut_path = lut_path_edit ? lut_path_edit->text() : QString();
    tile->preview = widget_theme::make_preview(background, true);
    tile->background_path = background;
    tile->lut_path = lut_path;
    tile->update();
    if (tile->apply_button)
        tile->apply_button->update();
    save_themes();
}

void MainWindow::delete_theme(widget_theme* tile)
{
    if (kiv::message_box::question(this, tr("Delete theme?"), tr("Are you sure you want to delete this theme?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        remove_theme(tile);
}

void MainWindow::remove_theme(widget_theme* tile)
{
    theme_row->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
    save_themes();
}
