/*
 * Keeps the places in a linked list that grows by claim and is freed only by the destructor, so a
 * place handed out stays valid for the workspace's life; claim marks it as held, and leave parks
 * the state before freeing it.
 */
#include "CCabinetWorkspace.h"

namespace lumo {

CCabinetWorkspace::~CCabinetWorkspace()
{
    while (CPlace* place = places) {
        // Read before the delete, which takes the link with it.
        places = place->next;
        delete place;
    }
}

CCabinetWorkspace::CPlace* CCabinetWorkspace::claim(const void* def, int group, int element)
{
    CPlace* place = places;
    while (place != nullptr && !(place->def == def && place->group == group && place->element == element))
        place = place->next;
    if (place == nullptr) {
        place = new CPlace;
        place->def = def;
        place->group = group;
        place->element = element;
        place->next = places;
        places = place;
    }
    if (place->isClaimed)
        return nullptr;
    place->isClaimed = true;
    return place;
}

void CCabinetWorkspace::leave(CPlace* place, CCabinetPlayState& state)
{
    place->parked.takeFrom(state);
    place->isClaimed = false;
}

int CCabinetWorkspace::getPlaceCount() const
{
    int count = 0;
    for (const CPlace* place = places; place != nullptr; place = place->next)
        ++count;
    return count;
}

} // namespace lumo
