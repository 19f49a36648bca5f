/*
 * Builds the scrolling row of theme tiles and keeps the stored list in step with it. The row
 * itself is the list of themes: tiles are added, changed or taken out there, and saving reads the
 * paths back from them. The row must be built before stored themes are restored, because adding a
 * tile does nothing without it. The current paths and the apply action come from function members
 * that may be empty.
 */
#include "window/theme_strip.h"

#include "kiv/ui/message_box.h"
#include "kiv/ui/scrollbars.h"
#include "kiv/widgets/button.h"
#include "kiv/widgets/button_dark.h"
#include "kiv/widgets/widget_fold.h"
#include "window/theme_list.h"
#include "window/widget_theme.h"
#include "window/wrap_in_panel.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

void theme_strip::build(QVBoxLayout* column)
{
    fold_ = add_panel_cell(column, tr("Theme")).fold;

    auto* strip = new QWidget;
    row_ = new QHBoxLayout(strip);
    row_->setSpacing(12);
    row_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row_->setContentsMargins(0, 5, 0, 5);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignTop);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(window_->styleSheet());
    scroll->setFixedHeight(100);
    scroll->setWidget(strip);
    kiv::style_scrollbars(scroll);

    auto* content = new QHBoxLayout;
    content->setContentsMargins(10, 0, 15, 0);
    content->setSpacing(0);
    content->addWidget(scroll);
    fold_->set_content_layout(content);

    auto* create = new kiv::button_dark(nullptr);
    create->setFixedSize(20, 20);
    create->setToolTip(tr("Create a new theme from current lookup table (Photo section) and background image"));
    create->custom_paint = [](QPainter& p) {
        QFont font = p.font();
        font.setPixelSize(24);
        p.setFont(font);
        p.drawText(QPoint(3, 16), "+");
    };
    fold_->insert_into_header_before_stretch(create);
    connect(create, &QPushButton::clicked, this, [this] {
        // A hook that is not set counts as an empty path. add does not store, which lets restore
        // use it tile by tile without rewriting the setting, so a new theme needs the save here.
        add(current_background ? current_background() : QString(), current_look ? current_look() : QString());
        save();
    });
}

void theme_strip::add(const QString& background, const QString& look)
{
    if (!row_)
        return;
    // The tile builds its buttons when it is first shown.
    auto* tile = new widget_theme(background, look);
    row_->addWidget(tile);
    // The paths are read from the tile at the click, not captured here, because update may have
    // replaced them since.
    connect(tile, &widget_theme::apply_clicked, this, [this, tile] {
        if (apply)
            apply(tile->background_path, tile->lut_path);
    });
    connect(tile, &widget_theme::save_clicked, this, [this, tile] { update(tile); });
    connect(tile, &widget_theme::delete_clicked, this, [this, tile] { ask_to_remove(tile); });
}

void theme_strip::save()
{
    if (!row_)
        return;
    std::vector<theme_entry> list;
    // Layout items without a widget give null, which qobject_cast passes on, so they are skipped.
    for (int i = 0; i < row_->count(); ++i)
        if (auto* tile = qobject_cast<widget_theme*>(row_->itemAt(i)->widget()))
            list.push_back({tile->background_path, tile->lut_path});
    store_.setValue("themes", themes_to_json(list));
}

void theme_strip::restore()
{
    // A missing setting reads as an empty array: no tiles and no warning.
    const QString text = store_.value("themes", "[]").toString();
    std::vector<theme_entry> list;
    QString problem;
    // Nothing is written on failure, so the damaged text stays in the setting until the next save
    // replaces it.
    if (!themes_from_json(text, list, problem)) {
        qWarning("The stored themes are ignored: %s", qUtf8Printable(problem));
        return;
    }
    for (const theme_entry& t : list)
        add(t.background, t.lut);
}

void theme_strip::update(widget_theme* tile)
{
    const QString background = current_background ? current_background() : QString();
    const QString look = current_look ? current_look() : QString();
    tile->preview = widget_theme::make_preview(background, true);
    tile->background_path = background;
    tile->lut_path = look;
    tile->update();
    if (tile->apply_button)
        tile->apply_button->update();
    save();
}

void theme_strip::ask_to_remove(widget_theme* tile)
{
    if (kiv::message_box::question(window_, tr("Delete theme?"), tr("Are you sure you want to delete this theme?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        remove(tile);
}

void theme_strip::remove(widget_theme* tile)
{
    // The tile leaves the layout first so that save no longer finds it. It is hidden because
    // removeWidget leaves it a visible child of the strip, and deleted later because its own click
    // signal may still be running.
    row_->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
    save();
}
