/*
 * Each function has an empty body or returns its argument as given.
 */
#include "foundation/translate.h"

QString Translate(const QString &text)
{
    return text;
}

void TranslateForm(QWidget *)
{
}

void TranslateComponent(QObject *)
{
}

void TranslateControls(QWidget *)
{
}
