#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

// An input device. Two records of the same device are equal whatever their name or default
// flag says.
struct AudioDevice
{
    QString id; // the sound server's source name
    QString name;
    bool isDefault = false;

    friend bool operator==(const AudioDevice& a, const AudioDevice& b) { return a.id == b.id; }
};

inline size_t qHash(const AudioDevice& device, size_t seed = 0)
{
    return qHash(device.id, seed);
}

Q_DECLARE_METATYPE(AudioDevice)
