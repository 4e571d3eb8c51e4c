#pragma once

#include <QIcon>

// Lets saved files name the five tab classes.
void RegisterTabClasses();
// The page icon of a tab's image index.
QIcon TabIcon(int imageIndex);
