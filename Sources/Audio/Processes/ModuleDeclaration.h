#pragma once
// How every node type of the graph is declared: a definition class CModXDef over
// CAudioProcessDefBase whose createProcessObject makes the node CModX, and the two functions
// of its creator row, CModX_create (a new, empty definition; null when the pool has no memory)
// and CModX_registerHandlers (CObject's handlers only, the event "release-child-bridged"; a
// type's own attributes are read by name from the definition, never through handlers).
//
// A type's definition header declares with LUMO_MODULE_DEF_DECLARE(CModX); its source file
// defines with LUMO_MODULE_DEF_DEFINE(CModX) once the node class CModX exists, or with
// LUMO_MODULE_DEF_DEFINE_WITHOUT_NODE(CModX) while the type's node is still to be written (the
// definition then loads, and making its node fails with null, as an exhausted pool would).
#include "CAudioProcessDefBase.h"
#include "CObject.h"

#define LUMO_MODULE_DEF_DECLARE(Type)                                                                          \
    class Type##Def : public CAudioProcessDefBase {                                                            \
    public:                                                                                                    \
        CAudioProcessBase* createProcessObject() const override;                                               \
    };                                                                                                         \
    CObject* Type##_create();                                                                                  \
    void Type##_registerHandlers(CObjectHandlers& handlers)

#define LUMO_MODULE_DEF_FUNCTIONS(Type)                                                                        \
    CObject* Type##_create() { return new Type##Def; }                                                         \
    void Type##_registerHandlers(CObjectHandlers& handlers) { CObject::registerHandlers(handlers); }

#define LUMO_MODULE_DEF_DEFINE(Type)                                                                           \
    CAudioProcessBase* Type##Def::createProcessObject() const { return new Type; }                             \
    LUMO_MODULE_DEF_FUNCTIONS(Type)

#define LUMO_MODULE_DEF_DEFINE_WITHOUT_NODE(Type)                                                              \
    CAudioProcessBase* Type##Def::createProcessObject() const { return nullptr; }                              \
    LUMO_MODULE_DEF_FUNCTIONS(Type)
