#pragma once

#include <QString>

class QWidget;
class TIniFile;

// The program's own ini file: the program file's name with ".ini".
QString GetIniFileName();

// A value of an ini file (at most 4096 characters); the default when the
// file or the key is missing. Never raises.
QString ReadIniString(const QString &fileName, const QString &section, const QString &key,
                      const QString &defaultValue);

// "Left|Top|Right|Bottom|Maximised" of a window's normal position.
QString FormPlacementToString(const QWidget *form);
// Restores a placement text (";" also separates); a position outside the
// desktop, or a size that does not fit on it, is not applied. Never raises.
void ApplyFormPlacement(QWidget *form, const QString &text);
// Section "FormPlacement", key = the form's object name.
void SaveFormPlacement(const QWidget *form, TIniFile &ini);
void LoadFormPlacement(QWidget *form, const TIniFile &ini);
