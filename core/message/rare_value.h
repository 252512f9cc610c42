#pragma once

// A value that most of millions of rows leave empty (an error text, findings, a selection),
// held outside the row: 8 bytes where it is empty instead of a string's or vector's 24 or 32.
// It reads as the value (an empty one while none is held); changing it makes it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::message {

template <typename T>
class tRare {
 public:
  tRare() = default;
  tRare(T value) { *this = std::move(value); }  // NOLINT: reads and assigns as a T
  tRare(const tRare& other) : fValue(other.fValue ? std::make_unique<T>(*other.fValue) : nullptr) {}
  tRare(tRare&&) noexcept = default;
  tRare& operator=(const tRare& other) {
    if (this != &other) fValue = other.fValue ? std::make_unique<T>(*other.fValue) : nullptr;
    return *this;
  }
  tRare& operator=(tRare&&) noexcept = default;
  tRare& operator=(T value) {
    if (value.empty())
      fValue.reset();
    else if (fValue)
      *fValue = std::move(value);
    else
      fValue = std::make_unique<T>(std::move(value));
    return *this;
  }

  const T& Value() const { return fValue ? *fValue : Empty(); }
  operator const T&() const { return Value(); }  // NOLINT: reads as a T
  // The value to change in place, made when none is held.
  T& Edit() {
    if (!fValue) fValue = std::make_unique<T>();
    return *fValue;
  }

  bool empty() const { return !fValue || fValue->empty(); }
  std::size_t size() const { return fValue ? fValue->size() : 0; }
  void clear() { fValue.reset(); }
  auto begin() const { return Value().begin(); }
  auto end() const { return Value().end(); }
  // Changing values in place makes nothing: an empty one gives an empty range.
  auto begin() { return fValue ? fValue->begin() : typename T::iterator{}; }
  auto end() { return fValue ? fValue->end() : typename T::iterator{}; }
  decltype(auto) operator[](std::size_t i) const { return Value()[i]; }
  decltype(auto) operator[](std::size_t i) { return (*fValue)[i]; }
  decltype(auto) front() const { return Value().front(); }
  decltype(auto) back() const { return Value().back(); }

  // For a text.
  template <typename S>
  tRare& operator+=(const S& more) {
    Edit() += more;
    return *this;
  }
  const char* c_str() const { return Value().c_str(); }
  const char* data() const { return Value().data(); }
  template <typename... A>
  auto find(A&&... a) const {
    return Value().find(std::forward<A>(a)...);
  }
  template <typename... A>
  auto substr(A&&... a) const {
    return Value().substr(std::forward<A>(a)...);
  }
  friend bool operator==(const tRare& a, std::string_view b) { return std::string_view(a.Value()) == b; }
  friend std::string operator+(const tRare& a, std::string_view b) { return a.Value() + std::string(b); }
  friend std::string operator+(std::string_view a, const tRare& b) { return std::string(a) + b.Value(); }

  // For a list.
  template <typename V>
  void push_back(V&& v) {
    Edit().push_back(std::forward<V>(v));
  }

 private:
  static const T& Empty() {
    static const T empty;
    return empty;
  }
  std::unique_ptr<T> fValue;  // owned; null while empty
};

// Written as its value.
template <typename O, typename T>
auto operator<<(O& out, const tRare<T>& a) -> decltype(out << a.Value()) {
  return out << a.Value();
}

}  // namespace velmora::message
