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

// Raised whenever generate_collection makes different collections, so that
// no collection made by an older generator is taken from the cache.
inline constexpr int GENERATOR_VERSION = 1;

// The folder where generated collections are kept between runs: FVM_BENCH_CACHE
// when set, else bench/generated in the build folder.
QString generated_cache_dir();

// A generated collection of n_items pieces (the default seed) in the cache
// folder, made at its first use and kept, so that every run measures the same
// file. Benchmarks that write copy it first.
QString generated_database(int n_items);

}  // namespace fvm::bench
