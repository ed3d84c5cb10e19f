/*
 * Fakes the login item: every setRegistered() call is counted, and while `refusal` is set it is
 * returned and `registered` stays unchanged.
 */
#pragma once

#include "platform/LoginItem.h"

class FakeLoginItem final : public platform::LoginItem
{
public:
    bool registered = false;
    std::optional<QString> refusal;
    int changes = 0;

    bool isRegistered() const override { return registered; }
    std::optional<QString> setRegistered(bool value) override
    {
        ++changes;
        if (refusal) return refusal;
        registered = value;
        return std::nullopt;
    }
};
