#pragma once

// The characters of an XML element name that every XML 1.0 reader takes.
// The fifth edition of XML 1.0 widened NameStartChar and NameChar; readers
// that keep the earlier editions' classes (expat, and so Python's
// ElementTree) still refuse the characters that were added, so a name keeps
// to those classes: Letter and "_" to start it, then also Digit, "-", ".",
// CombiningChar and Extender. The fifth edition's ranges hold them all. ":"
// is left out: readers that know namespaces take it for a prefix.
bool IsXmlNameStartChar(char32_t c);
bool IsXmlNameChar(char32_t c);

// The longest name libxml2 takes, in bytes of UTF-8 (it refuses longer ones
// unless told to take huge documents).
inline constexpr int XmlNameMaxBytes = 50000;
