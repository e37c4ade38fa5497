#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace zoduze::internal {

// A member of a model whose type the model's public header only declares (a store's configuration, a package
// mark): the value lives on the heap, so that the views including the model never compile the stores' headers.
// The model defines its constructors and destructor where the type is complete.
template <typename T>
class Held {
public:
    template <typename... Args>
    explicit Held(Args&&... args)
        : m_value(std::make_unique<T>(std::forward<Args>(args)...))
    {
    }

    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<T> m_value;
};

// The same for an optional value, read and written as the optional itself.
template <typename T>
class HeldOptional {
public:
    HeldOptional()
        : m_value(std::make_unique<std::optional<T>>())
    {
    }
    HeldOptional(std::optional<T> value)
        : m_value(std::make_unique<std::optional<T>>(std::move(value)))
    {
    }
    template <typename U>
    HeldOptional& operator=(U&& value)
    {
        *m_value = std::forward<U>(value);
        return *this;
    }

    const std::optional<T>& get() const { return *m_value; }
    operator const std::optional<T>&() const { return *m_value; }
    explicit operator bool() const { return m_value->has_value(); }
    bool has_value() const { return m_value->has_value(); }
    void reset() { m_value->reset(); }
    T& operator*() { return **m_value; }
    const T& operator*() const { return **m_value; }
    T* operator->() { return &**m_value; }
    const T* operator->() const { return &**m_value; }

private:
    std::unique_ptr<std::optional<T>> m_value;
};

}  // namespace zoduze::internal
