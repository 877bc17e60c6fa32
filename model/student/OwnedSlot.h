#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

// One object kept for later use whose class its holder may only forward-declare:
// the deleter is captured where the object is stored, with its complete type.
// This lets the student object of this library own lists whose classes belong
// to libraries built on top of it.
class TOwnedSlot
{
public:
    TOwnedSlot() = default;
    ~TOwnedSlot() { Release(); }
    TOwnedSlot(const TOwnedSlot &) = delete;
    TOwnedSlot &operator=(const TOwnedSlot &) = delete;

    bool IsEmpty() const { return m_object == nullptr; }

    // The object held; null when the slot is empty or holds another class.
    template <class T> T *Get() const { return m_tag == &kTag<T> ? static_cast<T *>(m_object) : nullptr; }

    // Takes the object over, freeing the one held before.
    template <class T> T *Put(std::unique_ptr<T> object)
    {
        Release();
        m_object = object.release();
        m_delete = [](void *p) { delete static_cast<T *>(p); };
        m_tag = &kTag<T>;
        return static_cast<T *>(m_object);
    }

    // The object held, made by `make` (returning std::unique_ptr<T>) when there is none.
    template <class T, class Make> T *GetOrCreate(Make &&make)
    {
        if (T *held = Get<T>())
            return held;
        return Put<T>(std::forward<Make>(make)());
    }

    void Release()
    {
        if (!m_object)
            return;
        // Emptied before the delete: a destructor that reaches back into its
        // holder sees an empty slot, not a dangling one.
        void *object = m_object;
        void (*destroy)(void *) = m_delete;
        m_object = nullptr;
        m_delete = nullptr;
        m_tag = nullptr;
        destroy(object);
    }

private:
    template <class T> static constexpr char kTag = 0;

    void *m_object = nullptr;
    void (*m_delete)(void *) = nullptr;
    const void *m_tag = nullptr;
};

// A pointer that owns its object like std::unique_ptr, but whose holder may only
// forward-declare T: the deleter is captured where the object is given, with
// T complete there. Members of an earlier library typed after a later one's
// classes are held so; the later library makes and hands over the objects.
template <class T> class TOwnedPtr
{
public:
    TOwnedPtr() = default;
    ~TOwnedPtr() { reset(); }
    TOwnedPtr(const TOwnedPtr &) = delete;
    TOwnedPtr &operator=(const TOwnedPtr &) = delete;

    TOwnedPtr &operator=(std::unique_ptr<T> object)
    {
        reset();
        m_object = object.release();
        m_delete = [](T *p) { delete p; };
        return *this;
    }

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const TOwnedPtr &p, std::nullptr_t) { return p.m_object == nullptr; }

    void reset()
    {
        if (!m_object)
            return;
        // Emptied before the delete, as TOwnedSlot::Release does.
        T *object = m_object;
        void (*destroy)(T *) = m_delete;
        m_object = nullptr;
        m_delete = nullptr;
        destroy(object);
    }

private:
    T *m_object = nullptr;
    void (*m_delete)(T *) = nullptr;
};

// Slots grouped by a key, each group emptied at once: one release operation
// may free several objects (the three absence registers, current and earlier
// report cards...), told apart by their index in the group.
template <class Group> class TOwnedSlots
{
public:
    TOwnedSlot &Slot(Group group, int index = 0) { return m_slots.try_emplace({group, index}).first->second; }

    void Release(Group group)
    {
        for (auto &[key, slot] : m_slots)
            if (key.first == group)
                slot.Release();
    }

    bool IsEmpty(Group group) const
    {
        for (const auto &[key, slot] : m_slots)
            if (key.first == group && !slot.IsEmpty())
                return false;
        return true;
    }

private:
    std::map<std::pair<Group, int>, TOwnedSlot> m_slots;
};
