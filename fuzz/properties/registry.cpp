#include "properties/properties.h"

#include <QCoreApplication>

#include "core/account/settings.h"

namespace fvm::fuzz {

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"settings", &check_settings},       {"amount", &check_amount},   {"recovery_code", &check_recovery_code},
        {"repair_date", &check_repair_date}, {"pdf_text", &check_pdf_text}, {"csv", &check_csv},
        {"sort_key", &check_sort_key},       {"csv_import", &check_csv_import}, {"xlsx_import", &check_xlsx_import},
    };
    return all;
}

const Target& target(const std::string& name)
{
    for (const Target& t : targets())
        if (name == t.name)
            return t;
    throw std::out_of_range("no fuzz target named " + name);
}

void prepare()
{
    // The database driver and the file layer want an application object;
    // a test program has its own already.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fvm-fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    // A settings save hashes a clear-text password; the cheapest cost keeps
    // the fuzzer at thousands of inputs a second.
    set_hash_cost(lowest_hash_cost());
}

void expect(bool condition, const std::string& message)
{
    if (!condition)
        throw PropertyFailure(message);
}

}  // namespace fvm::fuzz
