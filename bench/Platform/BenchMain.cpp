// The main() shared by the benchmark programs (see BenchMain.h).

#include "BenchMain.h"

#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>

namespace zp::bench {
namespace {

struct Hooks
{
    bool (*setUp)() = nullptr;
    void (*tearDown)() = nullptr;
};

// A function-local object: the programs' BenchHooks run during static initialisation, in an
// order relative to this file that the language leaves open.
Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

} // namespace

BenchHooks::BenchHooks(bool (*setUp)(), void (*tearDown)())
{
    TheHooks().setUp = setUp;
    TheHooks().tearDown = tearDown;
}

} // namespace zp::bench

int main(int argc, char** argv)
{
    if (!zp::Platform::Init(false))
        return 1;
    const zp::bench::Hooks& hooks = zp::bench::TheHooks();
    if (hooks.setUp && !hooks.setUp()) {
        zp::Platform::Shutdown(false);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (hooks.tearDown)
        hooks.tearDown();
    zp::Platform::Shutdown(false);
    return 0;
}
