// A host callback and its context published together as one atomic pointer,
// so a thread calling it never sees the function of one registration with
// the context of another. Replacing or clearing waits until no call through
// the old pair is running (unless asked from inside such a call), so a host
// may free its context as soon as unregistration returns. Replaced pairs are
// kept until the slot is destroyed: a reader may still hold one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <typename Fn>
class ZWCCallbackSlot {
public:
    struct Binding {
        Fn callback;
        void* context;
    };

    ZWCCallbackSlot() = default;
    ZWCCallbackSlot(const ZWCCallbackSlot&) = delete;
    ZWCCallbackSlot& operator=(const ZWCCallbackSlot&) = delete;

    // Publishes (callback, context); null callback clears. `caller` is the
    // thread that makes the calls, so a registration from inside a call does
    // not wait for itself.
    void Set(Fn callback, void* context, std::thread::id caller = std::thread::id()) {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        Binding* next = nullptr;
        if (callback) {
            m_bindings.push_back(std::make_unique<Binding>(Binding{callback, context}));
            next = m_bindings.back().get();
        }
        m_current.exchange(next, std::memory_order_seq_cst);
        if (std::this_thread::get_id() == caller) return;
        while (m_callsRunning.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }

    bool IsSet() const { return m_current.load(std::memory_order_acquire) != nullptr; }

    // Calls the published pair when both the function and the context are
    // set; false when nothing was called.
    template <typename... Args>
    bool Call(Args... args) {
        m_callsRunning.fetch_add(1, std::memory_order_seq_cst);
        const Binding* b = m_current.load(std::memory_order_seq_cst);
        const bool called = b && b->callback && b->context;
        if (called) b->callback(b->context, args...);
        m_callsRunning.fetch_sub(1, std::memory_order_seq_cst);
        return called;
    }

private:
    std::atomic<const Binding*> m_current{nullptr};
    std::atomic<int> m_callsRunning{0};
    std::mutex m_writeMutex;
    std::vector<std::unique_ptr<Binding>> m_bindings;
};
