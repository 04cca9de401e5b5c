#pragma once

// State that must be restored on every way out of a scope, also when an exception passes: a
// nesting depth, a suppression switch, an assumed value.

// Runs the callback when the scope ends.
template <class Callback>
class ScopeGuard {
public:
    explicit ScopeGuard(Callback callback) : callback_(static_cast<Callback&&>(callback)) {}
    ~ScopeGuard() { callback_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Callback callback_;
};

// Sets the variable for the scope and puts its old value back when the scope ends.
template <class T>
class TemporaryChange {
public:
    TemporaryChange(T& variable, T value) : variable_(variable), oldValue_(variable) { variable_ = value; }
    ~TemporaryChange() { variable_ = oldValue_; }
    TemporaryChange(const TemporaryChange&) = delete;
    TemporaryChange& operator=(const TemporaryChange&) = delete;

private:
    T& variable_;
    T oldValue_;
};
