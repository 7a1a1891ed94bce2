// One libFuzzer target; FVM_FUZZ_TARGET names the property it checks (see
// properties/properties.h). A broken property aborts, so the fuzzer keeps
// the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "properties/properties.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fvm::fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fvm::fuzz::Target& target = fvm::fuzz::target(FVM_FUZZ_TARGET);
    try {
        target.check(data, size);
    } catch (const fvm::fuzz::PropertyFailure& failure) {
        std::fprintf(stderr, "\n%s: property broken: %s\n", target.name, failure.what());
        std::abort();
    }
    return 0;
}
