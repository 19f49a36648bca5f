#pragma once
// The translators start-up installs for a language code (Qt's, the
// application's and the toolkit's), for the life of the scope; afterwards the
// texts are the sources' English again.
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
    }
    installed_translators(const installed_translators&) = delete;
    installed_translators& operator=(const installed_translators&) = delete;

    bool installed; // all three were found
};

} // namespace kiv_test
