// The locked doubly linked list.
#include "deckcontrol/kqList.h"

namespace {

// Keeps elements in order of arrival under a lock stored in the list itself. Public functions
// first test the initialised flag through this check and answer 0 or null for a list that is null
// or not set up. Append sets an element's owner and removal clears it, which keeps an element in
// one list at a time.
bool ready(const kqList* list)
{
    return list && (list->flags & KQ_LIST_INITIALISED);
}

// The caller holds the lock. A missing neighbour means the element is at an end, so that end of
// the list moves instead; removing a sole element leaves first and last null.
kqListElement* unlink(kqList* list, kqListElement* e)
{
    if (!e)
        return nullptr;
    if (e->prev)
        e->prev->next = e->next;
    else
        list->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        list->last = e->prev;
    e->prev = e->next = nullptr;
    e->owner = nullptr;
    if (list->count > 0)
        --list->count;
    return e;
}

} // namespace

// Must not run on a list in use: it forgets the elements without freeing them.
int32_t kqListInit(kqList* list)
{
    if (!list)
        return 0;
    kqOSInitLock(&list->lock);
    list->first = list->last = nullptr;
    list->count = 0;
    list->flags = KQ_LIST_INITIALISED;
    return 1;
}

int32_t kqListLock(kqList* list)
{
    if (!ready(list))
        return 0;
    kqOSLock(&list->lock);
    return 1;
}

int32_t kqListUnlock(kqList* list)
{
    if (!ready(list))
        return 0;
    kqOSUnlock(&list->lock);
    return 1;
}

int32_t kqListAppend(kqList* list, kqListElement* element)
{
    if (!ready(list) || !element)
        return 0;
    kqOSLockGuard g(&list->lock);
    // An element still in a list is refused, since relinking it would break its neighbours'
    // pointers.
    if (element->owner)
        return 0;
    element->prev = list->last;
    element->next = nullptr;
    if (list->last)
        list->last->next = element;
    else
        list->first = element;
    list->last = element;
    element->owner = list;
    ++list->count;
    return 1;
}

int32_t kqListCount(kqList* list)
{
    if (!ready(list))
        return 0;
    kqOSLockGuard g(&list->lock);
    return list->count;
}

kqListElement* kqListFirst(kqList* list)
{
    if (!ready(list))
        return nullptr;
    kqOSLockGuard g(&list->lock);
    return list->first;
}

kqListElement* kqListLast(kqList* list)
{
    if (!ready(list))
        return nullptr;
    kqOSLockGuard g(&list->lock);
    return list->last;
}

// The lock is released on return, so a caller walking a shared list holds kqListLock for the whole
// walk; otherwise another thread could remove and free the element.
kqListElement* kqListNext(kqListElement* element)
{
    if (!element || !ready(element->owner))
        return nullptr;
    kqOSLockGuard g(&element->owner->lock);
    return element->next;
}

kqListElement* kqListPrev(kqListElement* element)
{
    if (!element || !ready(element->owner))
        return nullptr;
    kqOSLockGuard g(&element->owner->lock);
    return element->prev;
}

kqListElement* kqListRemoveFirst(kqList* list)
{
    if (!ready(list))
        return nullptr;
    kqOSLockGuard g(&list->lock);
    return unlink(list, list->first);
}

kqListElement* kqListRemoveLast(kqList* list)
{
    if (!ready(list))
        return nullptr;
    kqOSLockGuard g(&list->lock);
    return unlink(list, list->last);
}
