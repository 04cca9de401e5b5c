#pragma once

// Whether a server controller takes the remote calls that change map or address data. Reading is
// always served; changing only after the hosting program was started to allow it, so that a
// server reachable by others is not changed by whoever connects.
class VIZEditingGate {
public:
    void setEditingAllowed(bool allowed) noexcept { allowed_ = allowed; }
    bool editingAllowed() const noexcept { return allowed_; }
    // YES while editing is allowed; otherwise NO, logged with the operation refused.
    bool admits(const char* operation) const;

private:
    bool allowed_ = false;
};
