// Reference-counted pointer of the model library: the pointee and a
// separately allocated count. The count is atomic, so copies may be made and
// dropped on different threads; the pointee itself is not guarded.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

template <class T>
class KxSharedPtr {
public:
    KxSharedPtr() = default;
    // Takes ownership of p; a null p gives an empty pointer.
    explicit KxSharedPtr(T* p) { Adopt(p); }
    KxSharedPtr(const KxSharedPtr& other) : m_p(other.m_p), m_pCount(other.m_pCount) { Retain(); }
    KxSharedPtr(KxSharedPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr)), m_pCount(std::exchange(other.m_pCount, nullptr)) {}
    ~KxSharedPtr() { Release(); }

    KxSharedPtr& operator=(KxSharedPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        std::swap(m_pCount, other.m_pCount);
        return *this;
    }

    void reset(T* p = nullptr)
    {
        Release();
        Adopt(p);
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool IsNull() const { return m_p == nullptr; }
    // Number of KxSharedPtr holding the pointee; 0 when empty.
    long use_count() const { return m_pCount ? m_pCount->load(std::memory_order_acquire) : 0; }

    friend bool operator==(const KxSharedPtr& a, const KxSharedPtr& b) { return a.m_p == b.m_p; }
    friend bool operator!=(const KxSharedPtr& a, const KxSharedPtr& b) { return a.m_p != b.m_p; }

private:
    void Adopt(T* p)
    {
        if (!p)
            return;
        try {
            m_pCount = new std::atomic<long>(1);
        } catch (...) {
            delete p;
            throw;
        }
        m_p = p;
    }
    void Retain()
    {
        if (m_pCount)
            m_pCount->fetch_add(1, std::memory_order_relaxed);
    }
    void Release()
    {
        if (m_pCount && m_pCount->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete m_p;
            delete m_pCount;
        }
        m_p = nullptr;
        m_pCount = nullptr;
    }

    T* m_p = nullptr;
    std::atomic<long>* m_pCount = nullptr;
};
