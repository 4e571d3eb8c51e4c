#pragma once

#include "platform/streaming/filer.h"

#include <QStringList>

class QIODevice;

// A component reader that skips every property or child it cannot read and
// goes on; with ShowErrors set it first shows each such error in the error box.
class TFormReader : public TReader
{
public:
    explicit TFormReader(bool showErrors, const TClassRegistry<TComponent> &classes = RegisteredClasses());

    bool ShowErrors;

protected:
    bool Error(const QString &message) override;
};

// Writes the component with its children as object text, replacing the lines.
bool ComponentToStrings(const TComponent &component, QStringList &lines);

// Reads object text into an existing root component (names in the text are
// not checked). Text that is not object text raises EParserError and leaves
// the root untouched; properties and children that cannot be read are
// skipped (shown first when showErrors is set).
bool StringsToComponent(TComponent &root, const QStringList &lines, bool showErrors);

// Object text to its binary resource form (resource header, then the object
// stream) and back; both devices are rewound before and after.
bool TextToBinary(QIODevice &text, QIODevice &binary);
bool BinaryToText(QIODevice &binary, QIODevice &text);
