#pragma once

#include <functional>

#include <QtGlobal>

namespace fvm {

// Told how far a long piece of work has come: done of total steps. An empty
// function is allowed and means nobody is watching.
using Progress = std::function<void(qint64 done, qint64 total)>;

inline void report_progress(const Progress& progress, qint64 done, qint64 total)
{
    if (progress)
        progress(done, total);
}

}  // namespace fvm
