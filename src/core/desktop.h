#pragma once

#include <QString>

namespace fvm {

// Opens a written file with the desktop's default application, without waiting for it.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Returns false when no application could be started; callers ignore it.
    virtual bool open_file(const QString& path) = 0;
};

class SystemDesktop final : public Desktop {
public:
    bool open_file(const QString& path) override;
};

}  // namespace fvm
