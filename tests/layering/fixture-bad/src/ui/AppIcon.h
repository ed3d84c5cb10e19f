#pragma once

#include <QIcon>
