#pragma once

#include <optional>

#include <QString>

namespace platform {

// Whether the application starts with the user's session.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    virtual bool isRegistered() const = 0;
    // Registers or unregisters; answers the reason when that failed.
    virtual std::optional<QString> setRegistered(bool registered) = 0;
};

} // namespace platform
