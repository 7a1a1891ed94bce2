#pragma once

#include <functional>

#include <stdexcept>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include "core/file_ops.h"

namespace fvm {

class Clock;
class Row;

// The five photo slots of an item, in slot order.
struct PhotoSlot {
    int number;       // 1 to 5
    QString key;      // record key: hoofdfoto, foto2 .. foto5
    QString name;     // "Hoofdfoto", "Detailfoto", ...
};

int max_item_photos();
const PhotoSlot& photo_slot(int index);  // index 0 to 4
// "Geen detailfoto geselecteerd"
QString empty_slot_text(const PhotoSlot& slot);
// "Kies foto 2"
QString choose_photo_title(const PhotoSlot& slot);
// "{naam}_foto2"
QString slot_photo_name(const QString& item_name, const PhotoSlot& slot);

// The item's photos whose files exist, in slot order, without gaps.
QStringList get_item_photo_paths(const Row& item);

// Whether a file is one of the pictures the photo dialog offers (by its
// extension: png, jpg, jpeg, webp, bmp, in any case).
bool is_picture_file(const QString& path);

// Where files chosen or dropped at once go among the slots: the first picture
// into `into` (a slot given), the others, or all when no slot is given (-1),
// into the free slots in slot order. What finds no free slot is left over;
// files that are no picture are passed over.
struct PhotoPlacement {
    QList<std::pair<int, QString>> placed;  // slot index, file
    QStringList left_over;
    QStringList not_pictures;
};
PhotoPlacement place_photos(const QStringList& slots, int into, const QStringList& files);

class PhotoError : public std::runtime_error {
public:
    explicit PhotoError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The extension of a path's last component, dot included, in lower case:
// "IMG_01.JPG" gives ".jpg"; ".hidden" and "noext" give nothing.
QString photo_extension(const QString& path);

// Keeps letters and digits of any script, blanks, "-" and "_"; then trims the
// blanks at both ends and turns the remaining ones into "_".
QString clean_photo_name(const QString& name);

// Whether path names a file below folder, compared by whole path components
// ("photos_oud/kerk.jpg" is not in "photos"), with "." and ".." resolved and
// names compared as the platform's file systems do (file_name_case()).
bool lies_in_folder(const QString& path, const QString& folder, Qt::CaseSensitivity name_case);
bool lies_in_folder(const QString& path, const QString& folder);

// The longest file name a stored photo gets, in UTF-16 units as Windows
// counts them. A backup puts the file at its deepest, in
// "{app-data}\Ovelto Software\Flonkerveld Manager\backups\.FVM_Backup_{stamp}.partial\photos\":
// 136 characters with an app-data folder of up to 48 (C:\Users\{name of up
// to 25}\AppData\Local), so every path the program makes there stays under
// Windows' 260 without the long-path setting.
inline constexpr int MAX_STORED_PHOTO_NAME = 120;

// The {clean name} part of a stored photo's name: the cleaned name text cut
// so that, with "_{stamp}", a counter "_NNN" and the extension, the file name
// keeps within MAX_STORED_PHOTO_NAME and within the 255 bytes of UTF-8 that
// Linux allows a name.
QString stored_photo_base(const QString& name, const QString& extension);

// folder/{base}{extension}, or, when that name is taken, the first free one of
// folder/{base}_2{extension}, _3, ...: a stored file is never overwritten.
QString free_storage_path(const QString& folder, const QString& base, const QString& extension);

// Copies a chosen photo into the photo folder as {clean name}_{stamp}{ext},
// keeping its times and permissions, and returns the new path. A path that
// already lies in the photo folder (lies_in_folder) comes back unchanged; an
// empty one gives an empty one. A name already taken gets "_2", "_3", ...
// before the extension, so no stored photo is ever overwritten. The clean
// name is cut to keep the file name within MAX_STORED_PHOTO_NAME, and an
// extension longer than a picture's (over 16 characters) is left out. The
// copy is writable, whatever the source's read-only mark. Throws PhotoError
// on failure.
// before_copy, when given, is told the stored path before the copy begins
// (see PhotoCopyJournal); when it throws, nothing is copied.
QString copy_photo_to_storage(const QString& source_path, const QString& item_name, const QString& photos_dir,
                              const Clock& clock, FileOps& ops = system_file_ops(),
                              const std::function<void(const QString&)>& before_copy = {});

// Copies a file to destination (which must not exist), keeping its
// modification and access times, writable and for its owner only; the destination appears
// only once the copy is whole. Throws PhotoError.
void copy_file_keeping_times(const QString& source_path, const QString& destination_path,
                             FileOps& ops = system_file_ops());

}  // namespace fvm
