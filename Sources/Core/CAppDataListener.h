#pragma once
// Follows one key of an application-data store: attach it with
// setUpdateNotifier(&store, &key). The update record's sender tells an owner its own writes.
#include "COwnedUpdateListener.h"

namespace lumo {

template <class T>
class CAppDataListener : public COwnedUpdateListener<T> {
public:
    using COwnedUpdateListener<T>::COwnedUpdateListener;
};

} // namespace lumo
