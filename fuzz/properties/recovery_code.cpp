#include <QString>
#include <QStringList>

#include "core/account/recovery_code.h"
#include "properties/properties.h"

namespace fvm::fuzz {

// Any typed code normalises to one spelling: no white space and no "_" left,
// groups of four joined by "-" (the last may be shorter), and normalising
// that spelling again changes nothing.
void check_recovery_code(const std::uint8_t* data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString code = normalize_code(typed);
    expect(normalize_code(code) == code, "normalising a normalised code changed it");
    for (const QChar c : code)
        expect(!c.isSpace() && c != QLatin1Char('_'), "white space or '_' is left in a normalised code");
    if (code.isEmpty())
        return;
    const QStringList groups = code.split(QLatin1Char('-'));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype length = groups[i].size();
        // The message only when it fails: built for every group, it made the
        // check of a long input take time in the square of its length.
        if (i + 1 < groups.size() ? length != RECOVERY_CODE_GROUP : length < 1 || length > RECOVERY_CODE_GROUP)
            expect(false, "a normalised code is not in groups of four: " + code.toStdString());
    }
}

}  // namespace fvm::fuzz
