#pragma once

#include <QFont>
#include <QString>

namespace Quadrel {

struct ReportFont;

// The family a template's font is drawn in: the family itself when it is
// installed; otherwise (宋体, 黑体, … of templates made on Chinese Windows)
// the installed font for simplified Chinese, so the texts never come out as
// empty boxes and a PDF embeds a font that has the characters.
QString reportFontFamily(const QString &family);

// The font of a template box or band, at its size in points.
QFont reportFont(const ReportFont &font);

} // namespace Quadrel
