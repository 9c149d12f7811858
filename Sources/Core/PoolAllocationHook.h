#pragma once
// A hook on every request to the pool allocator, for tests that count what a path allocates.
// The hook is called with the request's size on the requesting thread and must not allocate.
namespace lumo {

using PoolAllocationHook = void (*)(unsigned long size);

// Null (the default) turns it off.
void setPoolAllocationHook(PoolAllocationHook hook);

} // namespace lumo
