#include "shell/tips.h"

#include "common/fileutil.h"
#include "common/programfolder.h"
#include "common/textfile.h"

#include <QSettings>

namespace Quadrel {

namespace {

const char *const startupKey = "Options/在启动时显示提示";

// Kept in the program folder with every other setting of the program, so a
// program folder carried to another machine or account takes it along and
// nothing is left in the user's home configuration.
QSettings userSettings()
{
    return QSettings(programFile(optionsFileName()), QSettings::IniFormat);
}

} // namespace

QString tipsFileName()
{
    return QStringLiteral("TIPOFDAY.TXT");
}

QString optionsFileName()
{
    return QStringLiteral("options.ini");
}

QString missingTipsText()
{
    const QString crlf = QStringLiteral("\r\n");
    return QString::fromUtf8("文件 ") + tipsFileName() + QString::fromUtf8(" 没有被找到吗? ") + crlf + crlf
        + QString::fromUtf8("创建文本文件名为 ") + tipsFileName() + QString::fromUtf8(" 使用记事本每行写一条提示。 ")
        + QString::fromUtf8("然后将它存放在应用程序所在的目录 ");
}

bool tipsShownAtStartup()
{
    const QVariant value = userSettings().value(QString::fromUtf8(startupKey));
    if (!value.isValid())
        return true;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return !(ok && number == 0);
}

void setTipsShownAtStartup(bool shown)
{
    QSettings settings = userSettings();
    settings.setValue(QString::fromUtf8(startupKey), shown ? QStringLiteral("1") : QStringLiteral("0"));
    settings.sync();
}

bool TipList::LoadTips(const QString &file)
{
    if (file.isEmpty() || !FileExists(file))
        return false;
    bool ok = false;
    QString text = readTextFile(file, &ok);
    if (!ok)
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A final line break ends the last tip; it does not start an empty one.
    const bool hasLines = !text.isEmpty();
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (hasLines)
        m_tips.append(text.split(QLatin1Char('\n')));
    nextTip();
    return true;
}

void TipList::nextTip()
{
    if (m_tips.isEmpty())
        return;
    m_current = int(m_random.bounded(quint32(m_tips.size())));
}

QString TipList::DisplayCurrentTip() const
{
    if (m_current < 0 || m_current >= m_tips.size())
        return QString();
    return m_tips.at(m_current);
}

} // namespace Quadrel
