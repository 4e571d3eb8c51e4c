#pragma once

// XML from outside the program (files, field values) is read without loading
// document type definitions or expanding entities, and no deeper than this
// many nested elements: a reader that met more would need memory or stack
// without bound.
constexpr int MaxXmlDepth = 256;

// Raises Exception "The XML text is nested deeper than 256 elements." when
// depth passes MaxXmlDepth.
void CheckXmlDepth(int depth);
