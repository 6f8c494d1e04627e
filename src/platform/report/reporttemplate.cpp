/*
 * Reads and writes report templates as JSON that carries a format name and a version, checking the
 * type and range of every known key. Unknown keys are kept in each object's extra so that writing
 * back preserves them. Reader records the first fault together with a dotted key path.
 * loadFromText parses the text, checks format and version, reads page, bands, detail and column
 * header into a fresh template, verifies the header grid with placeHeaderCells, and replaces *this
 * only when nothing failed. toText writes the known keys on top of each extra object, and
 * saveToFile stores the result through QSaveFile.
 */
#include "platform/report/reporttemplate.h"

#include "platform/base/errortext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSizeF>

namespace Quadrel {

namespace {

// The value a file's "format" key must equal exactly.
const QString formatName = QStringLiteral("qdrt");
// The highest version this code reads; a higher one is refused, while a lower or missing version
// is accepted.
constexpr int formatVersion = 1;

// Reads one JSON object's known keys; the first fault is kept with the path
// of the key, so the message says where the file is wrong.
class Reader
{
public:
    // fault must be non-null and start empty, because failed() means "fault is not empty".
    explicit Reader(QString *fault) : m_fault(fault) {}

    bool failed() const { return !m_fault->isEmpty(); }
    // Only the first fault is kept. Reading goes on after a fault, with every getter returning its
    // fallback.
    void fail(const QString &path, const QString &what)
    {
        if (!failed())
            *m_fault = path + QStringLiteral("：") + what;
    }

    // The keys of obj that are not in known, kept for writing back.
    static QJsonObject unknown(const QJsonObject &obj, std::initializer_list<const char *> known)
    {
        QJsonObject rest = obj;
        for (const char *key : known)
            rest.remove(QLatin1String(key));
        return rest;
    }

    // A missing key silently gives the fallback; a wrong type or a value below the minimum records
    // a fault and also gives the fallback. The default minimum of 0 rejects negative margins and
    // rectangles.
    double number(const QJsonObject &obj, const QString &path, const char *key, double fallback,
                  double minimum = 0)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble()) {
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是数字"));
            return fallback;
        }
        if (v.toDouble() < minimum) {
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("小于%1").arg(minimum));
            return fallback;
        }
        return v.toDouble();
    }

    // number() checks the type and minimum first. A fractional value such as 1.5 then fails here,
    // while a fallback returned by number() is already whole.
    int integer(const QJsonObject &obj, const QString &path, const char *key, int fallback, int minimum)
    {
        const double v = number(obj, path, key, fallback, minimum);
        if (v != double(int(v))) {
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是整数"));
            return fallback;
        }
        return int(v);
    }

    QString text(const QJsonObject &obj, const QString &path, const char *key, const QString &fallback = {})
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString()) {
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是文字"));
            return fallback;
        }
        return v.toString();
    }

    bool flag(const QJsonObject &obj, const QString &path, const char *key, bool fallback)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool()) {
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是true或false"));
            return fallback;
        }
        return v.toBool();
    }

    // A value of the wrong type records a fault and yields an empty object, so the keys read from
    // it fall back to their defaults.
    QJsonObject object(const QJsonObject &obj, const QString &path, const char *key)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isObject())
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是对象"));
        return v.toObject();
    }

    // Like object(): a wrong type records a fault and yields an empty list.
    QJsonArray array(const QJsonObject &obj, const QString &path, const char *key)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("不是列表"));
        return v.toArray();
    }

    // For elements of a list, where the path already names the index.
    QJsonObject element(const QJsonValue &v, const QString &path)
    {
        if (!v.isObject())
            fail(path, QStringLiteral("不是对象"));
        return v.toObject();
    }

    // A missing or empty "align" means the fallback. Names are matched case-sensitively.
    ReportAlignment alignment(const QJsonObject &obj, const QString &path, ReportAlignment fallback)
    {
        const QString name = text(obj, path, "align");
        if (name.isEmpty())
            return fallback;
        if (name == QLatin1String("left"))
            return ReportAlignment::Left;
        if (name == QLatin1String("center"))
            return ReportAlignment::Center;
        if (name == QLatin1String("right"))
            return ReportAlignment::Right;
        fail(path + QStringLiteral(".align"), QStringLiteral("不是left、center或right：") + name);
        return fallback;
    }

    // A missing "font" object gives the ReportFont defaults; a size must be at least 1.
    ReportFont font(const QJsonObject &obj, const QString &path)
    {
        ReportFont f;
        const QString at = path + QStringLiteral(".font");
        const QJsonObject o = object(obj, path, "font");
        f.family = text(o, at, "family", f.family);
        f.size = number(o, at, "size", f.size, 1);
        f.bold = flag(o, at, "bold", f.bold);
        f.extra = unknown(o, {"family", "size", "bold"});
        return f;
    }

    // Bands sit at the root, so their path starts with the key itself, e.g. "title.boxes[0].rect".
    ReportBand band(const QJsonObject &obj, const char *key)
    {
        ReportBand b;
        const QString path = QLatin1String(key);
        const QJsonObject o = object(obj, {}, key);
        b.height = number(o, path, "height", 0);
        const QJsonArray boxes = array(o, path, "boxes");
        for (int i = 0; i < boxes.size(); ++i) {
            const QString at = path + QStringLiteral(".boxes[%1]").arg(i);
            const QJsonObject bo = element(boxes.at(i), at);
            ReportTextBox box;
            box.text = text(bo, at, "text");
            const QJsonObject r = object(bo, at, "rect");
            const QString rectAt = at + QStringLiteral(".rect");
            box.rect = QRectF(number(r, rectAt, "x", 0), number(r, rectAt, "y", 0),
                              number(r, rectAt, "width", 0), number(r, rectAt, "height", 0));
            box.font = font(bo, at);
            box.alignment = alignment(bo, at, ReportAlignment::Left);
            box.frame = flag(bo, at, "frame", false);
            box.extra = unknown(bo, {"text", "rect", "font", "align", "frame"});
            b.boxes.append(box);
        }
        b.extra = unknown(o, {"height", "boxes"});
        return b;
    }

private:
    QString *m_fault;
};

// Left, and any value outside the three cases, is written as "left".
QString alignmentName(ReportAlignment a)
{
    switch (a) {
    case ReportAlignment::Center:
        return QStringLiteral("center");
    case ReportAlignment::Right:
        return QStringLiteral("right");
    case ReportAlignment::Left:
        break;
    }
    return QStringLiteral("left");
}

QJsonObject fontObject(const ReportFont &f)
{
    // extra goes in first, so the known keys inserted after it win over any copy of theirs in
    // extra.
    QJsonObject o = f.extra;
    o.insert(QStringLiteral("family"), f.family);
    o.insert(QStringLiteral("size"), f.size);
    o.insert(QStringLiteral("bold"), f.bold);
    return o;
}

QJsonObject bandObject(const ReportBand &b)
{
    QJsonObject o = b.extra;
    o.insert(QStringLiteral("height"), b.height);
    QJsonArray boxes;
    for (const ReportTextBox &box : b.boxes) {
        QJsonObject bo = box.extra;
        bo.insert(QStringLiteral("text"), box.text);
        bo.insert(QStringLiteral("rect"), QJsonObject {{QStringLiteral("x"), box.rect.x()},
                                                       {QStringLiteral("y"), box.rect.y()},
                                                       {QStringLiteral("width"), box.rect.width()},
                                                       {QStringLiteral("height"), box.rect.height()}});
        bo.insert(QStringLiteral("font"), fontObject(box.font));
        bo.insert(QStringLiteral("align"), alignmentName(box.alignment));
        bo.insert(QStringLiteral("frame"), box.frame);
        boxes.append(bo);
    }
    o.insert(QStringLiteral("boxes"), boxes);
    return o;
}

bool isValidFormat(const QString &format)
{
    // Accepts "", "0", "0.0", "0.00" and so on; "0." is rejected because at least one 0 must
    // follow the point.
    static const QRegularExpression pattern(QStringLiteral("^(0(\\.0+)?)?$"));
    return pattern.match(format).hasMatch();
}

} // namespace

// Examples: "" → -1 (text as is), "0" → 0, "0.00" → 4 − 1 − 1 = 2 decimals.
int ReportColumn::decimals() const
{
    if (format.isEmpty())
        return -1;
    const int point = format.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(format.size()) - point - 1;
}

// The name is matched case-insensitively and the sizes are portrait millimetres. An unknown name
// gives the A4 size with *known false; known may be null.
QSizeF reportPageSizeMm(const QString &name, bool *known)
{
    static const struct
    {
        const char *name;
        double width, height;
    } sizes[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B4", 250, 353},
                 {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
    for (const auto &s : sizes) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
            if (known)
                *known = true;
            return QSizeF(s.width, s.height);
        }
    }
    if (known)
        *known = false;
    return QSizeF(210, 297);
}

// Places the cells left to right, each in the next free column of its row, skipping places that a
// rowSpan from above already covers. Example, 2 rows by 3 columns: row 0 holds A (rowSpan 2) and B
// (colSpan 2), row 1 holds C and D. A lands at (0,0) and covers (1,0), B covers (0,1) and (0,2), C
// skips to column 1 and D goes to column 2. cells is written only on success.
bool placeHeaderCells(const ReportColumnHeader &header, int columnCount, QVector<PlacedHeaderCell> *cells,
                      QString *error)
{
    const int rowCount = int(header.rows.size());
    QVector<PlacedHeaderCell> placed;
    // covered[row][column]: a cell already occupies that place.
    QVector<QVector<bool>> covered(rowCount, QVector<bool>(columnCount, false));
    for (int r = 0; r < rowCount; ++r) {
        int column = 0;
        for (int i = 0; i < header.rows.at(r).size(); ++i) {
            const ReportHeaderCell &cell = header.rows.at(r).at(i);
            const QString at = QStringLiteral("columnHeader.rows[%1][%2]").arg(r).arg(i);
            // column can reach columnCount here; the span check below then reports the overflow.
            while (column < columnCount && covered[r][column])
                ++column;
            if (cell.colSpan < 1 || cell.rowSpan < 1) {
                setError(error, at + QStringLiteral("：合并的行数或列数至少为1"));
                return false;
            }
            if (column + cell.colSpan > columnCount) {
                setError(error, at + QStringLiteral("：超出明细的%1列").arg(columnCount));
                return false;
            }
            if (r + cell.rowSpan > rowCount) {
                setError(error, at + QStringLiteral("：超出表头的%1行").arg(rowCount));
                return false;
            }
            // The block can still run into places taken by an earlier span, either later in the
            // same row or in rows below.
            for (int rr = r; rr < r + cell.rowSpan; ++rr) {
                for (int cc = column; cc < column + cell.colSpan; ++cc) {
                    if (covered[rr][cc]) {
                        setError(error, at + QStringLiteral("：与其他单元格重叠"));
                        return false;
                    }
                    covered[rr][cc] = true;
                }
            }
            placed.append({cell.text, r, column, cell.rowSpan, cell.colSpan});
            column += cell.colSpan;
        }
        // Every place of the row must be covered, so the cells have to fill each row exactly; the
        // message counts columns from 1.
        for (int c = 0; c < columnCount; ++c) {
            if (!covered[r][c]) {
                setError(error, QStringLiteral("columnHeader.rows[%1]：第%2列没有单元格").arg(r).arg(c + 1));
                return false;
            }
        }
    }
    if (cells)
        *cells = placed;
    return true;
}

namespace {

// Qt words its parse errors in English; the user reads Chinese.
QString parseFaultText(QJsonParseError::ParseError fault)
{
    switch (fault) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("对象没有结束（缺少 } 或逗号）");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("名称后缺少冒号");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("列表没有结束（缺少 ] 或逗号）");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("值之间缺少逗号");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("无法识别的值");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("文件在数字处中断");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("数字写法错误");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("文字中的转义符错误");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("文字不是UTF-8编码");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("文字没有结束引号");
    case QJsonParseError::MissingObject:
        return QStringLiteral("应为对象");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("嵌套层次太深");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("结尾有多余的内容");
    case QJsonParseError::NoError:
        break;
    }
    return QStringLiteral("格式错误");
}

// Where a parse stopped, as an editor shows it: line and column (in
// characters, not bytes), both from 1.
QString placeOf(const QByteArray &text, int offset)
{
    const QByteArray before = text.left(qBound(0, offset, int(text.size())));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const int line = int(before.count('\n')) + 1;
    const int column = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
    return QStringLiteral("第%1行第%2列").arg(line).arg(column);
}

} // namespace

bool ReportTemplate::loadFromText(const QByteArray &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // A file that stops short (a copy broken off) is what users meet;
        // the parser names whatever it was reading when the text ran out.
        int end = int(text.size());
        // Trailing whitespace is ignored. A parse that stopped at or past the last non-space byte
        // means the text ran out, so the fault is placed at that end. Blank text gives end 0 and
        // keeps the parser's own fault.
        while (end > 0 && QChar::isSpace(uchar(text.at(end - 1))))
            --end;
        const bool cutOff = end > 0 && parseError.offset >= end;
        const QString fault = cutOff ? QStringLiteral("内容不完整，文件在此处中断") : parseFaultText(parseError.error);
        setError(error, QStringLiteral("不是报表模板：%1，%2").arg(placeOf(text, cutOff ? end : parseError.offset), fault));
        return false;
    }
    if (!document.isObject()) {
        setError(error, QStringLiteral("不是报表模板：文件中没有JSON对象"));
        return false;
    }
    const QJsonObject root = document.object();
    // A missing or non-text "format" reads as empty and fails this check.
    if (root.value(QStringLiteral("format")).toString() != formatName) {
        setError(error, QStringLiteral("不是报表模板：\"format\"不是\"%1\"").arg(formatName));
        return false;
    }
    // A missing or non-integer version reads as 0 and is accepted.
    if (root.value(QStringLiteral("version")).toInt(0) > formatVersion) {
        setError(error, QStringLiteral("报表模板的版本%1比本程序能读取的版本(%2)新")
                            .arg(root.value(QStringLiteral("version")).toInt())
                            .arg(formatVersion));
        return false;
    }

    QString fault;
    Reader read(&fault);
    // t starts from ReportTemplate's defaults; these are the fallbacks passed to the getters
    // below.
    ReportTemplate t;

    const QJsonObject page = read.object(root, {}, "page");
    t.page.size = read.text(page, QStringLiteral("page"), "size", t.page.size);
    bool knownSize = false;
    // The size is looked up only to check the name; the layout uses the name itself.
    reportPageSizeMm(t.page.size, &knownSize);
    if (!knownSize)
        read.fail(QStringLiteral("page.size"), QStringLiteral("未知的纸张大小") + t.page.size);
    const QString orientation = read.text(page, QStringLiteral("page"), "orientation", QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        read.fail(QStringLiteral("page.orientation"), QStringLiteral("不是portrait或landscape：") + orientation);
    // An invalid orientation has already recorded a fault and leaves landscape false.
    t.page.landscape = orientation == QLatin1String("landscape");
    const QJsonObject margins = read.object(page, QStringLiteral("page"), "margins");
    const QString mAt = QStringLiteral("page.margins");
    t.page.marginLeft = read.number(margins, mAt, "left", t.page.marginLeft);
    t.page.marginTop = read.number(margins, mAt, "top", t.page.marginTop);
    t.page.marginRight = read.number(margins, mAt, "right", t.page.marginRight);
    t.page.marginBottom = read.number(margins, mAt, "bottom", t.page.marginBottom);
    t.page.marginsExtra = Reader::unknown(margins, {"left", "top", "right", "bottom"});
    t.page.extra = Reader::unknown(page, {"size", "orientation", "margins"});

    t.background = read.flag(root, {}, "background", false);
    // The table name is stored trimmed and in upper case.
    t.table = read.text(root, {}, "table").trimmed().toUpper();
    t.query = read.text(root, {}, "query");
    t.allItems = read.flag(root, {}, "allItems", false);
    t.borderWidth = read.number(root, {}, "borderWidth", 1);
    t.fillBlankRows = read.flag(root, {}, "fillBlankRows", false);
    t.title = read.band(root, "title");
    t.header = read.band(root, "header");
    t.footer = read.band(root, "footer");

    const QJsonObject detail = read.object(root, {}, "detail");
    const QString dAt = QStringLiteral("detail");
    t.detail.rowHeight = read.number(detail, dAt, "rowHeight", t.detail.rowHeight, 1);
    t.detail.font = read.font(detail, dAt);
    const QJsonArray columns = read.array(detail, dAt, "columns");
    for (int i = 0; i < columns.size(); ++i) {
        const QString at = QStringLiteral("detail.columns[%1]").arg(i);
        const QJsonObject co = read.element(columns.at(i), at);
        ReportColumn c;
        c.field = read.text(co, at, "field");
        c.caption = read.text(co, at, "caption");
        c.width = read.number(co, at, "width", c.width, 1);
        c.alignment = read.alignment(co, at, ReportAlignment::Left);
        c.format = read.text(co, at, "format");
        if (!isValidFormat(c.format))
            read.fail(at + QStringLiteral(".format"),
                      QStringLiteral("不是\"\"、\"0\"或\"0.\"加若干个0：") + c.format);
        c.wrap = read.flag(co, at, "wrap", false);
        c.extra = Reader::unknown(co, {"field", "caption", "width", "align", "format", "wrap"});
        t.detail.columns.append(c);
    }
    // At least 1, and a whole number.
    t.detail.blocks = read.integer(detail, dAt, "blocks", 1, 1);
    const QJsonObject blockBreak = read.object(detail, dAt, "blockBreak");
    t.detail.breakField = read.text(blockBreak, dAt + QStringLiteral(".blockBreak"), "field");
    t.detail.breakValue = read.text(blockBreak, dAt + QStringLiteral(".blockBreak"), "value");
    t.detail.extra = Reader::unknown(detail, {"rowHeight", "font", "columns", "blocks", "blockBreak"});

    const QJsonObject head = read.object(root, {}, "columnHeader");
    const QString hAt = QStringLiteral("columnHeader");
    t.columnHeader.rowHeight = read.number(head, hAt, "rowHeight", t.columnHeader.rowHeight, 1);
    t.columnHeader.font = read.font(head, hAt);
    const QJsonArray rows = read.array(head, hAt, "rows");
    // Too many rows records a fault, and only the first ReportMaxHeaderRows are read.
    if (rows.size() > ReportMaxHeaderRows)
        read.fail(hAt + QStringLiteral(".rows"), QStringLiteral("超过%1行").arg(ReportMaxHeaderRows));
    for (int r = 0; r < rows.size() && r < ReportMaxHeaderRows; ++r) {
        const QString rowAt = QStringLiteral("columnHeader.rows[%1]").arg(r);
        // A row that is not a list records a fault and is read as an empty row.
        if (!rows.at(r).isArray())
            read.fail(rowAt, QStringLiteral("不是列表"));
        const QJsonArray cells = rows.at(r).toArray();
        QVector<ReportHeaderCell> row;
        for (int i = 0; i < cells.size(); ++i) {
            const QString at = rowAt + QStringLiteral("[%1]").arg(i);
            const QJsonObject ce = read.element(cells.at(i), at);
            ReportHeaderCell cell;
            cell.text = read.text(ce, at, "text");
            cell.colSpan = read.integer(ce, at, "colSpan", 1, 1);
            cell.rowSpan = read.integer(ce, at, "rowSpan", 1, 1);
            cell.extra = Reader::unknown(ce, {"text", "colSpan", "rowSpan"});
            row.append(cell);
        }
        t.columnHeader.rows.append(row);
    }
    t.columnHeader.extra = Reader::unknown(head, {"rowHeight", "font", "rows"});

    // The grid is checked only when no fault has been recorded, so the reported message is still
    // the first one. A placement error becomes the fault.
    if (!read.failed()) {
        QString placeError;
        if (!placeHeaderCells(t.columnHeader, int(t.detail.columns.size()), nullptr, &placeError))
            fault = placeError;
    }
    if (read.failed()) {
        setError(error, QStringLiteral("报表模板：") + fault);
        return false;
    }

    // *this is replaced only here, so a failed load leaves the template unchanged.
    t.extra = Reader::unknown(root, {"format", "version", "page", "background", "table", "query", "allItems",
                                     "borderWidth", "fillBlankRows", "title", "header", "footer", "detail",
                                     "columnHeader"});
    *this = t;
    return true;
}

bool ReportTemplate::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取%1：%2").arg(path, file.errorString()));
        return false;
    }
    QString message;
    // The message is wrapped with the path so that batch errors name their file.
    if (!loadFromText(file.readAll(), &message)) {
        setError(error, QStringLiteral("报表模板文件[%1]：%2").arg(path, message));
        return false;
    }
    return true;
}

QByteArray ReportTemplate::toText() const
{
    // extra is written first, so known keys overwrite stray copies. version is always written as
    // formatVersion.
    QJsonObject root = extra;
    root.insert(QStringLiteral("format"), formatName);
    root.insert(QStringLiteral("version"), formatVersion);

    QJsonObject margins = page.marginsExtra;
    margins.insert(QStringLiteral("left"), page.marginLeft);
    margins.insert(QStringLiteral("top"), page.marginTop);
    margins.insert(QStringLiteral("right"), page.marginRight);
    margins.insert(QStringLiteral("bottom"), page.marginBottom);
    QJsonObject pageObject = page.extra;
    pageObject.insert(QStringLiteral("size"), page.size);
    pageObject.insert(QStringLiteral("orientation"),
                      page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    pageObject.insert(QStringLiteral("margins"), margins);
    root.insert(QStringLiteral("page"), pageObject);

    root.insert(QStringLiteral("background"), background);
    root.insert(QStringLiteral("table"), table);
    root.insert(QStringLiteral("query"), query);
    root.insert(QStringLiteral("allItems"), allItems);
    root.insert(QStringLiteral("borderWidth"), borderWidth);
    root.insert(QStringLiteral("fillBlankRows"), fillBlankRows);
    root.insert(QStringLiteral("title"), bandObject(title));
    root.insert(QStringLiteral("header"), bandObject(header));
    root.insert(QStringLiteral("footer"), bandObject(footer));

    QJsonObject head = columnHeader.extra;
    head.insert(QStringLiteral("rowHeight"), columnHeader.rowHeight);
    head.insert(QStringLiteral("font"), fontObject(columnHeader.font));
    QJsonArray rows;
    for (const QVector<ReportHeaderCell> &row : columnHeader.rows) {
        QJsonArray cells;
        for (const ReportHeaderCell &cell : row) {
            QJsonObject ce = cell.extra;
            ce.insert(QStringLiteral("text"), cell.text);
            ce.insert(QStringLiteral("colSpan"), cell.colSpan);
            ce.insert(QStringLiteral("rowSpan"), cell.rowSpan);
            cells.append(ce);
        }
        rows.append(cells);
    }
    head.insert(QStringLiteral("rows"), rows);
    root.insert(QStringLiteral("columnHeader"), head);

    QJsonObject detailObject = detail.extra;
    detailObject.insert(QStringLiteral("rowHeight"), detail.rowHeight);
    detailObject.insert(QStringLiteral("font"), fontObject(detail.font));
    QJsonArray columns;
    for (const ReportColumn &c : detail.columns) {
        QJsonObject co = c.extra;
        co.insert(QStringLiteral("field"), c.field);
        co.insert(QStringLiteral("caption"), c.caption);
        co.insert(QStringLiteral("width"), c.width);
        co.insert(QStringLiteral("align"), alignmentName(c.alignment));
        co.insert(QStringLiteral("format"), c.format);
        co.insert(QStringLiteral("wrap"), c.wrap);
        columns.append(co);
    }
    detailObject.insert(QStringLiteral("columns"), columns);
    // blocks and blockBreak are written only when not at their defaults; the reader restores those
    // defaults when the keys are absent. An empty breakField drops breakValue as well.
    if (detail.blocks > 1)
        detailObject.insert(QStringLiteral("blocks"), detail.blocks);
    if (!detail.breakField.isEmpty())
        detailObject.insert(QStringLiteral("blockBreak"), QJsonObject {{QStringLiteral("field"), detail.breakField},
                                                                      {QStringLiteral("value"), detail.breakValue}});
    root.insert(QStringLiteral("detail"), detailObject);

    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReportTemplate::saveToFile(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was. A short write or a failed commit is reported.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray text = toText();
    if (file.write(text) != text.size() || !file.commit()) {
        setError(error, QStringLiteral("无法写入%1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace Quadrel
