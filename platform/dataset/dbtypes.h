#pragma once

#include <QFlags>
#include <QString>

// The enumerations of the dataset framework. Their order and their names are
// the class library's, so that stored field types and states read the same.

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
    ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
    ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd,
    ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval
};

// "ftString" for ftString and so on.
QString FieldTypeName(TFieldType type);
// The type of a name written by FieldTypeName; ftUnknown for any other text.
TFieldType FieldTypeFromName(const QString &name);

bool IsStringFieldType(TFieldType type);   // string, fixed, wide, GUID
bool IsMemoFieldType(TFieldType type);     // memo, formatted and wide memo
bool IsBlobFieldType(TFieldType type);     // memo types, blob, graphic, OLE, typed binary
bool IsNumericFieldType(TFieldType type);  // integers, float, currency, BCD

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
    dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// What a subclass's GetRecord is asked for, and what it answers.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// Where a record buffer stands: on a record, before the first or after the
// last one, or holding a record that is being inserted.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// What a dataset tells its data sources and their links.
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll,
    deLayoutChange, deUpdateRecord, deUpdateState, deCheckBrowseMode,
    dePropertyChange, deFieldListChange, deFocusControl
};

// What an error handler of Post, Edit or Delete decides.
enum TDataAction { daFail, daAbort, daRetry };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
