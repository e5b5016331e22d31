// Held<T>: the window's view of an object the session owns (the archive, the palette), so that
// the window's fields keep their names while the session alone owns and replaces the objects.
// Reads like the pointer it stands for; never owns.
#pragma once

#include <cstddef>
#include <memory>

template <class T> class Held {
public:
    explicit Held(const std::unique_ptr<T>& owner) : owner_(owner) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    T* get() const { return owner_.get(); }
    operator T*() const { return owner_.get(); }
    T* operator->() const { return owner_.get(); }
    T& operator*() const { return *owner_; }
    explicit operator bool() const { return owner_ != nullptr; }

    friend bool operator==(const Held& held, std::nullptr_t) { return held.get() == nullptr; }
    friend bool operator==(const Held& held, const T* other) { return held.get() == other; }

private:
    const std::unique_ptr<T>& owner_;
};
