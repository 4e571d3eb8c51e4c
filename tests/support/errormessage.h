#pragma once

#include <QString>

#include <functional>

// The message of the Exception an operation raises; empty when it raises none.
QString ErrorOf(const std::function<void()> &operation);
