/*
 * Tries the catalog names in order with the same locale and folder, and stops at the first that
 * loads.
 */
#include "core/translations.h"

#include <QTranslator>

namespace fvm {

bool load_qt_translations(QTranslator& translator, const QLocale& locale, const QString& folder)
{
    for (const QString& catalog : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
        if (translator.load(locale, catalog, QStringLiteral("_"), folder))
            return true;
    }
    return false;
}

}  // namespace fvm
