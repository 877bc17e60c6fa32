#pragma once

// Marks an export: everything else of the library stays hidden.
#define QUIO_COMM_EXPORT extern "C" __attribute__((visibility("default")))

// No exception may cross the boundary: an export's body runs inside this,
// and a failure gives the export's documented failure value.
template <typename Result, typename Body>
Result CommGuarded(Result onFailure, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

template <typename Body>
void CommGuardedVoid(Body &&body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}
