#pragma once

// What must hold for every input of each parser of outside input. The fuzz
// targets (fuzz/target_main.cpp) hand each input the fuzzer makes to one of
// these; the test suite hands them every input a fuzzer once broke
// (fuzz/regressions/<target>/). A broken property throws PropertyFailure.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fvm::fuzz {

class PropertyFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct Target {
    const char* name;
    void (*check)(const std::uint8_t* data, std::size_t size);
};

// Every target, by the name its fuzzer, corpus and regression folders carry.
const std::vector<Target>& targets();
// The target of that name; throws std::out_of_range for an unknown one.
const Target& target(const std::string& name);

// What every target may need before the first input: an application object,
// the cheapest password hash.
void prepare();

// Throws PropertyFailure with the message when the condition is false.
void expect(bool condition, const std::string& message);

void check_settings(const std::uint8_t* data, std::size_t size);
void check_amount(const std::uint8_t* data, std::size_t size);
void check_recovery_code(const std::uint8_t* data, std::size_t size);
void check_repair_date(const std::uint8_t* data, std::size_t size);
void check_pdf_text(const std::uint8_t* data, std::size_t size);
void check_csv(const std::uint8_t* data, std::size_t size);
void check_sort_key(const std::uint8_t* data, std::size_t size);
void check_csv_import(const std::uint8_t* data, std::size_t size);
void check_xlsx_import(const std::uint8_t* data, std::size_t size);

}  // namespace fvm::fuzz
