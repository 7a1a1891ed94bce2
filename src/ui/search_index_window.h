#pragma once

#include <QtGlobal>

class QWidget;

namespace fvm {

class Database;
class Dialogs;

// At the start: fills a search index that is missing, stale or damaged, in a
// progress window that appears when the work lasts longer than
// progress_delay_ms. When it can't be filled the user is told, and searches
// go on reading every piece. Does nothing when the index is whole.
void bring_search_index_up_to_date(Database& db, Dialogs& dialogs, QWidget* parent);

namespace search_index_window {
// How long the work runs before the window shows; tests shorten it.
inline int progress_delay_ms = 500;
// From how many pieces the window shows at once: about what is filled in
// that time.
inline qint64 show_at_once_from = 10000;
}  // namespace search_index_window

}  // namespace fvm
