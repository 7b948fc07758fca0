// The list of work to finish before the process ends (see the header).
#include "ingestdesk/engines/state/UvoTeardown.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Keeps the finishing work of living objects in one process-wide list guarded by a lock. Entry
// adds an item and its destructor removes it, waiting on the condition variable if finishAll has
// already marked the item running. finishAll takes the newest idle item, calls it without the
// lock, erases it and wakes the waiters, until no idle item is left.
struct Item {
    uint64_t id;
    UvoTeardown::Finish finish;
    bool running = false;
};

struct List {
    std::mutex lock;
    std::condition_variable done;
    std::vector<Item> items;
    // Ids start at 1 because finishAll uses 0 for "nothing left to run".
    uint64_t next = 1;
};

// Never destroyed: it is used while the process exits.
List& list()
{
    static List& l = *new List;
    return l;
}

} // namespace

UvoTeardown::Entry::Entry(Finish finish)
{
    List& l = list();
    std::lock_guard<std::mutex> hold(l.lock);
    m_id = l.next++;
    l.items.push_back({m_id, std::move(finish)});
}

UvoTeardown::Entry::~Entry()
{
    List& l = list();
    std::unique_lock<std::mutex> hold(l.lock);
    for (auto it = l.items.begin(); it != l.items.end(); ++it) {
        if (it->id != m_id)
            continue;
        if (!it->running) {
            l.items.erase(it);
            return;
        }
        break;
    }
    // Running on another thread: what it finishes is still ours.
    l.done.wait(hold, [&l, this] {
        for (const Item& item : l.items)
            if (item.id == m_id)
                return false;
        return true;
    });
}

// Items already running do not count, so this can be false while finishAll is still busy.
bool UvoTeardown::pending()
{
    List& l = list();
    std::lock_guard<std::mutex> hold(l.lock);
    for (const Item& item : l.items)
        if (!item.running)
            return true;
    return false;
}

void UvoTeardown::finishAll()
{
    List& l = list();
    for (;;) {
        Finish finish;
        uint64_t id = 0;
        {
            // The lock covers the choice and the copy, not the call, so a finish function may
            // itself add entries or destroy other ones. It must not destroy its own Entry, whose
            // destructor would wait for the call it is in.
            std::lock_guard<std::mutex> hold(l.lock);
            for (auto it = l.items.rbegin(); it != l.items.rend(); ++it) {
                if (it->running)
                    continue;
                it->running = true;
                id = it->id;
                finish = it->finish;
                break;
            }
        }
        if (!id)
            return;
        if (finish)
            finish();
        {
            // The item is searched for again by id, since the vector may have changed during the
            // call and old iterators may no longer hold.
            std::lock_guard<std::mutex> hold(l.lock);
            for (auto it = l.items.begin(); it != l.items.end(); ++it)
                if (it->id == id) {
                    l.items.erase(it);
                    break;
                }
        }
        l.done.notify_all();
    }
}
