#pragma once

#include <memory>

// A record a pupil holds only once it is read or written: most pupils of a
// loaded year never need theirs, and an empty one would cost its whole size
// in every pupil.
template <class T> class TLazyRecord
{
public:
    TLazyRecord() = default;
    TLazyRecord(const TLazyRecord &) = delete;
    TLazyRecord &operator=(const TLazyRecord &) = delete;

    bool Exists() const { return m_value != nullptr; }
    // The record, or an empty one while it was never made.
    const T &Value() const { return m_value ? *m_value : Empty(); }
    // The record to write into, made empty first when missing.
    T &Made()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    T *operator->() { return &Made(); }
    TLazyRecord &operator=(const T &value)
    {
        Made() = value;
        return *this;
    }

private:
    static const T &Empty()
    {
        static const T empty;
        return empty;
    }
    std::unique_ptr<T> m_value;
};
