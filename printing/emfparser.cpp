/*
 * Holds one page recording and replays it onto the target painter through a scale-then-shift
 * transform, passing each text run to OnParseText.
 */
#include "printing/emfparser.h"

#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"

TEMFParser::TEMFParser(QPainter &target)
    : m_target(target)
{
}

void TEMFParser::LoadMetafile(const PageRecording &metafile)
{
    m_metafile = metafile;
}

void TEMFParser::Play()
{
    if (!m_metafile)
        throw Exception(QStringLiteral("Metafile not loaded"));
    // The left factor applies first: with factors 2 and offsets 5, the point (10, 20) lands at
    // (25, 45).
    const QTransform pageToTarget = QTransform::fromScale(FactorX, FactorY)
                                    * QTransform::fromTranslate(OffsetX, OffsetY);
    PageTextHook hook;
    if (OnParseText)
        hook = [this](QString &text) { OnParseText(this, text); };
    playPageRecording(*m_metafile, m_target, pageToTarget, hook);
}
