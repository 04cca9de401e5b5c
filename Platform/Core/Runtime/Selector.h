#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The name of an operation ("valueForKey:allowArray:"), interned so that selectors compare and hash
// as pointers. Names from outside the process (network, archives, markup) are looked up with
// `existing`, which never grows the table: a name that no class registered cannot be performed.
class Selector {
public:
    explicit Selector(std::string_view name);
    static std::optional<Selector> existing(std::string_view name);

    const std::string& name() const noexcept { return *name_; }
    // One argument per ":" in the name.
    size_t argumentCount() const noexcept;

    bool operator==(const Selector& other) const noexcept { return name_ == other.name_; }
    size_t hash() const noexcept { return reinterpret_cast<uintptr_t>(name_); }

private:
    explicit Selector(const std::string* name) : name_(name) {}
    const std::string* name_;
};

template <>
struct std::hash<Selector> {
    size_t operator()(const Selector& selector) const noexcept { return selector.hash(); }
};
