#pragma once
// The record a notifier hands to its listeners. Senders append fields of their own after
// these two; the filter decides which listeners hear the update.
namespace lumo {

struct CUpdateData {
    const void* sender = nullptr; // chosen by the sender, usually the object that caused the change
    long filter = 0;
};

} // namespace lumo
