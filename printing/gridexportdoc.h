#pragma once

#include "printing/gridexport.h"

#include <QList>
#include <QStringList>

// An HTML 3.2 page holding one table in the grid's look: the column widths,
// alignments, fonts and colours. Written in UTF-8, which the page declares.
class TDBGridEhExportAsHTML : public TDBGridEhExport
{
protected:
    void WriteHeader() override;
    void WriteTrailer() override;
    void WriteTitleRow(const QList<TColumnEh> &columns) override;
    void WriteDataRow(const QList<TColumnEh> &columns) override;
    void WriteCell(const TColumnEh &column, const TColCellParamsEh &params) override;

private:
    void WriteStyledText(const TExportFont &font, const QString &text);
};

// An RTF document holding one table in the grid's look. Characters beyond
// ASCII and control characters other than line breaks and tabs are written
// as {\uN?} escapes.
class TDBGridEhExportAsRTF : public TDBGridEhExport
{
protected:
    void StartRun(const QList<TColumnEh> &columns) override;
    void WriteHeader() override;
    void WriteTrailer() override;
    void WriteTitleRow(const QList<TColumnEh> &columns) override;
    void WriteDataRow(const QList<TColumnEh> &columns) override;
    void WriteCell(const TColumnEh &column, const TColCellParamsEh &params) override;

private:
    // One cell of a table row.
    struct Cell
    {
        int Width;
        QColor Shading;
        Qt::Alignment Alignment;
        TExportFont Font;
        QString Text;
        QColor Background;
    };
    static QList<Cell> TitleCells(const QList<TColumnEh> &columns);
    // Enters the colours and fonts of a row into the tables, in the order
    // WriteRow first uses them.
    void AddToTables(const QList<Cell> &cells);
    void WriteRow(const QList<Cell> &cells);
    void WriteStyledText(const TExportFont &font, const QString &text, const QColor &background);
    int ColorIndex(const QColor &color);
    int FontIndex(const QString &name);

    QList<Cell> m_row;
    QList<QRgb> m_colors;
    QStringList m_fonts;
    int m_dpi = 96;
};
