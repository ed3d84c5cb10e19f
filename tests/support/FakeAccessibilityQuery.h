#pragma once

#include "platform/AccessibilityQuery.h"

class FakeAccessibilityQuery : public platform::AccessibilityQuery
{
public:
    bool trusted = true;
    int queries = 0; // asked without prompt
    int prompts = 0; // prompts shown: asked with prompt while not trusted

    bool isTrusted(bool prompt) override
    {
        if (!prompt)
            ++queries;
        else if (!trusted)
            ++prompts;
        return trusted;
    }
};
