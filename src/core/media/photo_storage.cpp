/*
 * Stores chosen photos and assigns files to an item's photo slots. The slot list is built from the
 * item table's photo fields, and the functions that take or walk slots share it.
 * copy_photo_to_storage runs the chain: a path already in the photo folder comes back as it is;
 * for others it builds the name from cut base, stamp and extension, makes the folder, finds a free
 * path, reports it through before_copy and then copies. A FileError from making the folder or
 * copying leaves as a PhotoError. place_photos only plans and touches no file.
 */
#include "core/media/photo_storage.h"

#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/clock.h"
#include "core/constants.h"
#include "core/platform.h"
#include "core/store/items/item_fields.h"
#include "core/store/row.h"

namespace fvm {

namespace {

// The photo columns of the item table, numbered from 1.
const std::vector<PhotoSlot>& slots()
{
    // Built once, at the first call, and unchanged after that, so the references photo_slot hands
    // out stay valid while the program runs.
    static const std::vector<PhotoSlot> list = [] {
        std::vector<PhotoSlot> made;
        for (const ItemField* field : photo_fields())
            made.push_back({int(made.size()) + 1, field->key, field->label});
        return made;
    }();
    return list;
}

}  // namespace

int max_item_photos()
{
    return int(slots().size());
}

const PhotoSlot& photo_slot(int index)
{
    // index counts from 0 and PhotoSlot::number from 1: index 1 gives the slot numbered 2. The
    // caller keeps it in range, as Q_ASSERT checks nothing in a release build.
    Q_ASSERT(index >= 0 && index < max_item_photos());
    return slots()[static_cast<size_t>(index)];
}

QString empty_slot_text(const PhotoSlot& slot)
{
    return QStringLiteral("Geen %1 geselecteerd").arg(slot.name.toLower());
}

QString choose_photo_title(const PhotoSlot& slot)
{
    return QStringLiteral("Kies foto %1").arg(slot.number);
}

QString slot_photo_name(const QString& item_name, const PhotoSlot& slot)
{
    return item_name + QStringLiteral("_foto") + QString::number(slot.number);
}

QStringList get_item_photo_paths(const Row& item)
{
    QStringList paths;
    for (int i = 0; i < max_item_photos(); ++i) {
        const QString path = row_text(item, photo_slot(i).key);
        // A skipped slot closes up, so a place in the result is not a slot index: with only the
        // third photo present, it is paths[0].
        if (!path.isEmpty() && QFileInfo::exists(path))
            paths << path;
    }
    return paths;
}

QString photo_extension(const QString& path)
{
    const QString normalized = QDir::fromNativeSeparators(path);
    QString name = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
    // Leading dots belong to the name, not to an extension: in ".hidden" start is 1 and the last
    // dot 0, so there is none. Without a dot lastIndexOf gives -1, which is below start too.
    qsizetype start = 0;
    while (start < name.size() && name[start] == QLatin1Char('.'))
        ++start;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < start)
        return {};
    return name.mid(dot).toLower();
}

QString clean_photo_name(const QString& name)
{
    QString kept;
    // Goes by whole code points, as a letter outside the basic plane is two QChars and neither
    // half counts as a letter.
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U' ' || c == U'-' || c == U'_')
            kept += QString::fromUcs4(&c, 1);
    }
    // Trimmed after the filter, since dropping a sign can bare a blank: "(1) Kerk & toren" becomes
    // "1_Kerk__toren", and "! Kerk" becomes "Kerk".
    qsizetype begin = 0;
    qsizetype end = kept.size();
    while (begin < end && kept[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && kept[end - 1] == QLatin1Char(' '))
        --end;
    return kept.mid(begin, end - begin).replace(QLatin1Char(' '), QLatin1Char('_'));
}

void copy_file_keeping_times(const QString& source_path, const QString& destination_path, FileOps& ops)
{
    if (!QFileInfo::exists(source_path))
        throw PhotoError(QStringLiteral("Het bestand bestaat niet (meer): %1").arg(QDir::toNativeSeparators(source_path)));
    try {
        ops.copy_to_new_file(to_path(source_path), to_path(destination_path));
    } catch (const FileError& e) {
        throw PhotoError(QStringLiteral("%1 kon niet worden gekopieerd naar %2: %3")
                             .arg(QDir::toNativeSeparators(source_path), QDir::toNativeSeparators(destination_path),
                                  e.text()));
    }
}

bool lies_in_folder(const QString& path, const QString& folder, Qt::CaseSensitivity name_case)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString prefix = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // The closing slash makes the comparison end at a whole component; a root folder already has
    // it. The size test below leaves out a path that is just the folder with its slash. Only text
    // is compared: links are not followed and a relative path is not made absolute.
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return file.size() > prefix.size() && file.startsWith(prefix, name_case);
}

bool lies_in_folder(const QString& path, const QString& folder)
{
    return lies_in_folder(path, folder, file_name_case());
}

namespace {

// "_20251215_101530" and room for a counter "_NNN".
constexpr int STAMP_AND_COUNTER = 16 + 4;
constexpr int MAX_PHOTO_EXTENSION = 16;
constexpr int MAX_NAME_BYTES = 255;
constexpr int PASSING_SUFFIX = 12;  // ".copying-NN"

}  // namespace

QString stored_photo_base(const QString& name, const QString& extension)
{
    QString base = clean_photo_name(name);
    // With ".jpg" this leaves 120 - 20 - 4 = 96 units.
    const qsizetype room = MAX_STORED_PHOTO_NAME - STAMP_AND_COUNTER - extension.size();
    if (base.size() > room) {
        base.truncate(room);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    // Linux takes at most 255 bytes of UTF-8 for a name, also for the copy's
    // passing name "{name}.copying-N": fewer characters of a script of three
    // bytes each.
    const qsizetype byte_room = MAX_NAME_BYTES - PASSING_SUFFIX - STAMP_AND_COUNTER - extension.toUtf8().size();
    // With ".jpg" byte_room is 255 - 12 - 20 - 4 = 219, so 96 characters of three bytes each are
    // cut to 73. A surrogate pair goes as a whole, so no half character remains.
    while (!base.isEmpty() && base.toUtf8().size() > byte_room)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return base;
}

QString free_storage_path(const QString& folder, const QString& base, const QString& extension)
{
    QString path = folder + QLatin1Char('/') + base + extension;
    for (int n = 2; exists_at_all(to_path(path)); ++n)
        path = folder + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(n) + extension;
    return path;
}

QString copy_photo_to_storage(const QString& source_path, const QString& item_name, const QString& photos_dir,
                              const Clock& clock, FileOps& ops, const std::function<void(const QString&)>& before_copy)
{
    if (source_path.isEmpty())
        return {};
    // Returns before before_copy is called, so a photo that was already stored is not put in the
    // journal and can't be removed as an unclaimed copy.
    if (lies_in_folder(source_path, photos_dir))
        return source_path;

    QString extension = photo_extension(source_path);
    // Cleared before the base is cut, so stored_photo_base has at least 120 - 20 - 16 = 84 units
    // left for the name.
    if (extension.size() > MAX_PHOTO_EXTENSION)
        extension.clear();
    const QString base =
        stored_photo_base(item_name, extension) + QLatin1Char('_') + clock.now().toString(FILE_STAMP_FORMAT);
    try {
        ops.make_folder(to_path(photos_dir));
    } catch (const FileError&) {
        throw PhotoError(QStringLiteral("De fotomap %1 kon niet worden aangemaakt.").arg(QDir::toNativeSeparators(photos_dir)));
    }
    // The path must be final before before_copy hears it: the journal has to name the very file
    // that is copied next.
    const QString destination = free_storage_path(photos_dir, base, extension);
    if (before_copy)
        before_copy(destination);
    copy_file_keeping_times(source_path, destination, ops);
    return destination;
}

}  // namespace fvm

namespace fvm {

bool is_picture_file(const QString& path)
{
    static const QStringList pictures{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                      QStringLiteral(".webp"), QStringLiteral(".bmp")};
    return pictures.contains(photo_extension(path));
}

PhotoPlacement place_photos(const QStringList& slots, int into, const QStringList& files)
{
    PhotoPlacement placement;
    QList<bool> taken;
    for (const QString& path : slots)
        taken << !path.isEmpty();
    // An index outside the slots counts as no slot given. Files that are no picture are skipped
    // before this is used up, so the first real picture gets the slot, even when it already holds
    // a photo.
    bool into_filled = into < 0 || into >= slots.size();
    for (const QString& file : files) {
        if (!is_picture_file(file)) {
            placement.not_pictures << file;
            continue;
        }
        int slot = -1;
        if (!into_filled) {
            slot = into;
            into_filled = true;
        } else {
            for (int i = 0; i < taken.size() && slot < 0; ++i)
                if (!taken[i] && i != into)
                    slot = i;
        }
        if (slot < 0) {
            placement.left_over << file;
            continue;
        }
        // Keeps the next file out of this slot. With slots {a, "", ""}, into 0 and files b.jpg,
        // c.jpg, d.jpg, e.jpg, b goes to 0, c to 1, d to 2 and e is left over.
        taken[slot] = true;
        placement.placed.append({slot, file});
    }
    return placement;
}

}  // namespace fvm
