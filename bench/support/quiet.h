/*
 * Answers for a window that nobody attends: each call returns at once, so no modal box holds up a
 * measurement. A question gets no, a choice its caller's own escape value, and a file or folder
 * prompt a null string.
 */
#pragma once

#include "core/desktop.h"
#include "ui/dialogs.h"

namespace fvm::bench {

// Dialogs that answer nothing and a desktop that opens nothing, for a main
// window under a benchmark.
class QuietDialogs final : public Dialogs {
public:
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString&) override {}
    // The Answer passed in is ignored, even the default Yes.
    bool question(QWidget*, const QString&, const QString&, Answer = Answer::Yes) override { return false; }
    int choice(QWidget*, const QString&, const QString&, const QStringList&, int, int escape) override
    {
        return escape;
    }
    QString open_file(QWidget*, const QString&, const QString&, const FileFilters&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const FileFilters&) override { return {}; }
    QString choose_folder(QWidget*, const QString&, const QString&) override { return {}; }
};

class QuietDesktop final : public Desktop {
public:
    // Returns true although nothing is opened.
    bool open_file(const QString&) override { return true; }
};

}  // namespace fvm::bench
