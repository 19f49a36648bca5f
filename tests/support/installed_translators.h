#pragma once
// The translators start-up installs for a language code (Qt's, the
// application's and the toolkit's) with the language of numbers, for the life
// of the scope; afterwards the texts are the sources' English again and the
// numbers as they were.
#include "kiv/ui/language.h"
#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace kiv_test {

struct installed_translators {
    explicit installed_translators(const QString& code) : installed(kiv::install_translators(code)) {}
    ~installed_translators()
    {
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(numbers_before);
    }
    installed_translators(const installed_translators&) = delete;
    installed_translators& operator=(const installed_translators&) = delete;

    const QLocale numbers_before = QLocale();
    bool installed; // all three were found
};

} // namespace kiv_test
