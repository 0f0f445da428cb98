#pragma once

// Every benchmark program shares one main() (BenchMain.cpp): it starts the platform, runs the
// program's set-up, the cases Google Benchmark selects from the command line, the program's
// clean-up, and stops the platform. A program that needs its own set-up (cases registered at run
// time, a file to read, a library to start) declares one BenchHooks object at namespace scope.

namespace zp::bench {

struct BenchHooks
{
    // setUp runs after the platform has started; false ends the program with status 1.
    // tearDown (optional) runs after the last case, before the platform stops.
    BenchHooks(bool (*setUp)(), void (*tearDown)() = nullptr);
};

} // namespace zp::bench
