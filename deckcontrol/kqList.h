// A doubly linked list that carries its own re-entrant lock. The list never
// allocates or frees elements: callers allocate them, append them, and free
// what a removal hands back.
#pragma once

#include "deckcontrol/kqOSLock.h"

#include <cstdint>

struct kqList;

// Header that every list element begins with; the payload follows.
struct kqListElement {
    kqListElement* prev; // older
    kqListElement* next; // newer
    kqList* owner;       // null while in no list
};

struct kqList {
    kqListElement* first; // oldest
    kqListElement* last;  // newest
    int32_t count;
    uint32_t flags;       // 0x100: initialised
    kqCriticalSection lock;
};

#define KQ_LIST_INITIALISED 0x100u

int32_t kqListInit(kqList* list);
int32_t kqListLock(kqList* list);
int32_t kqListUnlock(kqList* list);
int32_t kqListAppend(kqList* list, kqListElement* element);
int32_t kqListCount(kqList* list);
kqListElement* kqListFirst(kqList* list);
kqListElement* kqListLast(kqList* list);
kqListElement* kqListNext(kqListElement* element);
kqListElement* kqListPrev(kqListElement* element);
kqListElement* kqListRemoveFirst(kqList* list);
kqListElement* kqListRemoveLast(kqList* list);
