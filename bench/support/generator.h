#pragma once

#include <QString>

namespace fvm::bench {

struct GeneratedCollection {
    int items = 0;
    int repairs = 0;
};

// Fills a real database file (created with the program's own schema when it
// doesn't exist) with n_items realistic pieces: Dutch names, brands,
// categories, series, years, storage numbers, prices, some sold, some old rows
// with year and location only in the legacy twins; and about one repair per
// repair_every pieces. The same seed gives the same collection.
GeneratedCollection generate_collection(const QString& db_path, int n_items, unsigned seed = 20251215,
                                        int repair_every = 8);

// A generated collection of n_items pieces in a temporary folder that lives
// as long as the process, made once per size.
QString generated_database(int n_items);

}  // namespace fvm::bench
