#pragma once

// A value or an error carrying its message. Errors travel up unchanged: callers
// return them as they are, without adding text of their own.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace quolvex {

enum class error_kind {
    invalid_input,  // a value that breaks the client's own rules
    url_parse,      // the URL parser refused the text
    platform,       // the window shell or the operating system failed
};

struct error {
    error_kind kind;
    std::string message;

    friend bool operator==(const error&, const error&) = default;
};

template <class T>
class [[nodiscard]] result {
public:
    result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    result(quolvex::error failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const quolvex::error& error() const& { return std::get<1>(state_); }
    quolvex::error&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, quolvex::error> state_;
};

template <>
class [[nodiscard]] result<void> {
public:
    result() = default;
    result(quolvex::error failure) : failure_(std::move(failure)), failed_(true) {}

    bool has_value() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return has_value(); }

    const quolvex::error& error() const& {
        assert(failed_);
        return failure_;
    }
    quolvex::error&& error() && { return std::move(failure_); }

private:
    quolvex::error failure_{};
    bool failed_ = false;
};

using status = result<void>;

}  // namespace quolvex
