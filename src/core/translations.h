#pragma once

#include <QLocale>
#include <QString>

class QTranslator;

namespace fvm {

// Loads Qt's own texts (standard buttons, dialogs) for the locale from the
// folder: first the merged catalog "qt_<lang>.qm" that Qt's deploy tool ships
// on Windows (on Debian a small catalog that pulls in the module files beside
// it), else the Qt base module's own "qtbase_<lang>.qm". False when neither
// loads; the texts then stay English.
bool load_qt_translations(QTranslator& translator, const QLocale& locale, const QString& folder);

}  // namespace fvm
