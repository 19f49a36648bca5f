/*
 * Makes outside text fit for a log line by escaping control characters and cutting it at a limit,
 * with the full length noted after the cut.
 */
#include "kiv/base/loggable.h"
#include <algorithm>

namespace kiv {

bool is_control_character(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString loggable(const QString& text, int max_characters)
{
    const int shown = std::max(0, std::min(int(text.size()), max_characters));
    QString out;
    out.reserve(shown + 40);
    for (int i = 0; i < shown; ++i) {
        const QChar c = text[i];
        if (is_control_character(c))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (shown < text.size())
        out += QStringLiteral("... (%1 characters in all)").arg(text.size());
    return out;
}

} // namespace kiv
