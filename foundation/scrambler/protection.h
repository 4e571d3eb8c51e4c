#pragma once

#include "platform/core/exceptions.h"

#include <QByteArray>
#include <memory>

class QIODevice;

TARVEL_EXCEPTION(EProtection, Exception)

// What a coding call does. The action set also holds the values 2 to 4,
// which no caller here passes.
enum TCodingAction : quint8 { caEncode = 0, caDecode = 1 };

// Something that codes data in chunks. Another protection may be chained to
// it: the chained one sees every chunk too, before this one when encoding and
// after it when decoding.
class TProtection
{
public:
    explicit TProtection(std::shared_ptr<TProtection> protection = {});
    virtual ~TProtection() = default;
    TProtection(const TProtection &) = delete;
    TProtection &operator=(const TProtection &) = delete;

    const std::shared_ptr<TProtection> &Protection() const { return m_protection; }
    // EProtection when the chain would lead back to this object.
    void SetProtection(std::shared_ptr<TProtection> protection);

    // The allowed actions as a bit set (bit n: action n); all five at first.
    quint8 Actions() const { return m_actions; }
    void SetActions(quint8 actions) { m_actions = actions; }
    bool IsAllowed(TCodingAction action) const { return m_actions & (1u << action); }

    virtual void StartCoding(TCodingAction action);
    virtual void FinishCoding(TCodingAction action);
    virtual void CodeChunk(char *buffer, qsizetype size, TCodingAction action);

    // Codes Size bytes of Source from its position (all of it from 0 when Size
    // is negative) into Dest at Dest's own position; Dest may be Source.
    void ProcessStream(QIODevice *source, QIODevice *dest, qint64 size, TCodingAction action);
    // Encoding gives the coded bytes as text in the string format FormatId
    // (-1: the default); decoding reads Source as such text first.
    QByteArray ProcessString(const QByteArray &source, TCodingAction action, int formatId = -1);

private:
    std::shared_ptr<TProtection> m_protection;
    quint8 m_actions = 0x1F;
};
