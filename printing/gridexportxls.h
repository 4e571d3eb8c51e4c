#pragma once

#include "printing/gridexport.h"

#include <QStringList>

// A bare BIFF worksheet stream: BOF, the Windows-1252 code page, one cell
// record per cell (LABEL, NUMBER, RK or BLANK), left to right and top to
// bottom, then EOF. Integers become RK or NUMBER records and floating-point
// values NUMBER records; every other value is a LABEL with the text the grid
// shows. Raises before the file is kept when the grid has more rows or
// columns than the sheet holds, or a text the code page or a cell cannot hold.
class TDBGridEhExportAsXLS : public TDBGridEhExport
{
public:
    // Rows of a sheet, the title row included, and its columns: the limits of
    // the worksheet stream the header declares (readers keep to them).
    static constexpr int MaxRows = 16384;
    static constexpr int MaxColumns = 256;
    // Bytes of one cell's text.
    static constexpr int MaxLabel = 65527;

protected:
    void StartRun(const QList<TColumnEh> &columns) override;
    void WriteHeader() override;
    void WriteTrailer() override;
    void WriteTitleRow(const QList<TColumnEh> &columns) override;
    void WriteCell(const TColumnEh &column, const TColCellParamsEh &params) override;

private:
    void WriteCellRecord(quint16 opcode, const QByteArray &tail, quint16 format = 0);
    void WriteLabel(const QString &text, const QString &columnName);
    void WriteNumber(double value);
    void WriteInteger(qint64 value);

    int m_columnCount = 0;
    int m_column = 0;
    int m_row = 0;
};

// An XML document: "Records" holding one "Record" per record, each holding
// one element per column, named after the column's field, whose text is the
// field's value (binary values in Base64); a Null value gives an empty
// element. Field names that are not element names (blanks, brackets, signs
// such as "²", a leading digit) are made into such names, each character no
// name can hold replaced by "_", cut to the length readers take, unique
// within the record.
class TDBGridEhExportAsXML : public TDBGridEhExport
{
public:
    // The element names of these field names, in their order.
    static QStringList ElementNames(const QStringList &fieldNames);

protected:
    void StartRun(const QList<TColumnEh> &columns) override;
    void WriteHeader() override;
    void WriteTrailer() override;
    void WriteDataRow(const QList<TColumnEh> &columns) override;

private:
    QString Escaped(const QString &text, const TField &field) const;

    QStringList m_names;
};
