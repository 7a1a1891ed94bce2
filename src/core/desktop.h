#pragma once

#include <QString>

namespace fvm {

// Opens a written file with the desktop's default application, and a folder
// in the desktop's file manager, without waiting for either.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Returns false when no application could be started; callers ignore it.
    virtual bool open_file(const QString& path) = 0;
    // Returns false when the folder couldn't be shown. A folder's default
    // application is the file manager.
    virtual bool open_folder(const QString& folder) { return open_file(folder); }
};

class SystemDesktop final : public Desktop {
public:
    bool open_file(const QString& path) override;
};

}  // namespace fvm
