#pragma once

#include "platform/pagerecord/pagerecording.h"

#include <QObject>

#include <functional>
#include <optional>

class QPainter;

// The text hook of a replay: may replace the text of every text run.
using TOnParseText = std::function<void(QObject *sender, QString &text)>;

// Replays one recorded page onto a target painter with every coordinate
// multiplied by the factors and then shifted by the offsets (target
// pixels). Lengths scale with the coordinates, fonts included; a pen of one
// page pixel or less stays that thin. Every text passes through OnParseText.
class TEMFParser : public QObject
{
    Q_OBJECT
public:
    explicit TEMFParser(QPainter &target);

    QPainter &Target() const { return m_target; }

    double FactorX = 1.0;
    double FactorY = 1.0;
    int OffsetX = 0;
    int OffsetY = 0;
    TOnParseText OnParseText;

    void LoadMetafile(const PageRecording &metafile);
    // Raises "Metafile not loaded" before LoadMetafile.
    void Play();

private:
    QPainter &m_target;
    std::optional<PageRecording> m_metafile;
};
