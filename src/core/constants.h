/*
 * Holds the program's fixed texts and time formats as inline constants, so all sources that
 * include them share one object each.
 */
#pragma once

#include <QString>

#include "build_config.h"

namespace fvm {

inline const QString APP_NAME = QStringLiteral("Flonkerveld Manager");
inline const QString APP_VERSION = QStringLiteral("1.9.0 RC4b");
inline const QString DEFAULT_USERNAME = QStringLiteral("admin");
// This macro and the two below must expand to string literals, as QStringLiteral requires.
inline const QString SUPPORT_EMAIL = QStringLiteral(FVM_SUPPORT_EMAIL);
inline const QString WEBSITE = QStringLiteral(FVM_WEBSITE);
inline const QString PUBLISHER_LINE = QStringLiteral(FVM_PUBLISHER_LINE);

// Time formats, in QDateTime::toString notation.
inline const QString RECORD_TIME_FORMAT = QStringLiteral("yyyy-MM-dd HH:mm:ss");  // %Y-%m-%d %H:%M:%S
// Free of colons and spaces, so it fits file names, and stamps sort by time: 20240305_140709.
inline const QString FILE_STAMP_FORMAT = QStringLiteral("yyyyMMdd_HHmmss");       // %Y%m%d_%H%M%S
inline const QString FORM_DATE_FORMAT = QStringLiteral("dd-MM-yyyy");             // %d-%m-%Y
inline const QString SETTINGS_TIME_FORMAT = QStringLiteral("dd-MM-yyyy HH:mm");   // %d-%m-%Y %H:%M

}  // namespace fvm
