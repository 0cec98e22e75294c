#pragma once
// The one object of type T a benchmark program keeps between its benchmarks (its installation),
// destroyed with the application object, as one of its post routines. A function-local static
// would be destroyed by the exit handlers after main() has returned and the application object
// has gone: its database connection, windows and fakes would be torn down without it.
#include <QCoreApplication>

#include <memory>

namespace BenchSupport {

template <typename T>
std::unique_ptr<T>& heldUntilAppEnds()
{
    static std::unique_ptr<T> held;
    static const bool registered = [] {
        qAddPostRoutine([] { heldUntilAppEnds<T>().reset(); });
        return true;
    }();
    Q_UNUSED(registered);
    return held;
}

}  // namespace BenchSupport
