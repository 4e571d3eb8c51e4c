#pragma once

#include <QString>

class QObject;
class QWidget;

// The hook through which user-interface texts would pass to a translation
// engine. None is ever installed: texts come back unchanged and the form
// and control passes do nothing.
QString Translate(const QString &text);
void TranslateForm(QWidget *form);
void TranslateComponent(QObject *component);
void TranslateControls(QWidget *control);
