#pragma once

#include <QStringList>

namespace Quadrel {

// The fields of a delimited text as the files written for the program lay
// them out (MainPro.ini, version files, the price-file index): a field ends at a comma or a line end,
// blanks around an unquoted field are dropped, a field in double quotes may
// hold commas and loses its quotes (anything after the closing quote up to the
// next delimiter is ignored). A CR LF line end counts as one. At most
// maxFields are read; 0 reads them all.
QStringList readDelimitedFields(const QString &text, int maxFields = 0);

} // namespace Quadrel
