#pragma once

#include "platform/recordmanager/keycodec.h"

#include <QByteArray>
#include <QList>

namespace RecordManager {

// The data buffer of an extended get or step operation: where to start,
// the filter (terms joined by AND and OR, read strictly left to right), how
// many records to return and which bytes of each to extract.
class ExtendedRequest
{
public:
    static constexpr uint16_t DefaultMaxRejects = 4095;

    // Reads the descriptor; returns the status (62 for a malformed one).
    int16_t parse(const char *data, uint32_t length);

    bool useCurrent() const { return m_useCurrent; }
    uint16_t maxRecords() const { return m_maxRecords; }
    uint16_t maxRejects() const { return m_maxRejects; }
    bool matches(const QByteArray &record, const KeyCodec &codec) const;
    QByteArray extract(const QByteArray &record) const;

private:
    struct Term
    {
        uint8_t type = 0;
        uint16_t length = 0;
        uint16_t offset = 0;
        uint8_t comparison = 0;
        uint8_t connector = 0;
        QByteArray value;       // the constant, or
        uint16_t otherOffset = 0; // the second field's offset
    };
    struct Field
    {
        uint16_t length = 0;
        uint16_t offset = 0;
    };

    bool holds(const Term &term, const QByteArray &record, const KeyCodec &codec) const;

    bool m_useCurrent = false;
    uint16_t m_maxRejects = DefaultMaxRejects;
    QList<Term> m_terms;
    uint16_t m_maxRecords = 0;
    QList<Field> m_fields;
};

} // namespace RecordManager
