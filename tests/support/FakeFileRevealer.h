#pragma once

#include <QStringList>

#include "platform/FileRevealer.h"

// Remembers every path it was asked to show.
class FakeFileRevealer : public platform::FileRevealer
{
public:
    QStringList revealed;
    void reveal(const QString& path) override { revealed.append(path); }
};
