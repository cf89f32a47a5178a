#pragma once

// Move-only owner of one GObject reference.

#include <glib-object.h>

#include <utility>

namespace quolvex::gtk {

template <class T>
class gobject_ptr {
public:
    gobject_ptr() noexcept = default;
    gobject_ptr(const gobject_ptr&) = delete;
    gobject_ptr& operator=(const gobject_ptr&) = delete;
    gobject_ptr(gobject_ptr&& other) noexcept : object_(other.release()) {}
    gobject_ptr& operator=(gobject_ptr&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~gobject_ptr() { reset(); }

    // Takes over a reference the caller already owns (a "new" or "transfer full" result).
    static gobject_ptr adopt(T* object) noexcept { return gobject_ptr(object); }
    // Adds a reference of its own to a borrowed object; sinks a floating one.
    static gobject_ptr retain(T* object) noexcept {
        if (object != nullptr) g_object_ref_sink(object);
        return gobject_ptr(object);
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Hands the reference on to the caller.
    [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }

    void reset(T* object = nullptr) noexcept {
        if (T* old = std::exchange(object_, object)) g_object_unref(old);
    }

private:
    explicit gobject_ptr(T* object) noexcept : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace quolvex::gtk
