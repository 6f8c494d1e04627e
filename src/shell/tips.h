#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace Quadrel {

// The tip-of-the-day file in the program folder: one tip per line.
QString tipsFileName();

// The user's options in the program folder (section Options).
QString optionsFileName();

// What the tips dialog shows when the tips file cannot be read.
QString missingTipsText();

// The setting "在启动时显示提示" (section Options of optionsFileName() in the
// program folder); a missing value counts as shown.
bool tipsShownAtStartup();
void setTipsShownAtStartup(bool shown);

// The tips read from the tips file and the one being shown.
class TipList
{
public:
    // Appends every line of file (empty lines too) and draws a random tip.
    // False when file is empty or names no readable file.
    bool LoadTips(const QString &file);

    // Draws a random tip; the same one may come again.
    void nextTip();

    // The tip at the current index; empty while there are no tips.
    QString DisplayCurrentTip() const;

    const QStringList &tips() const { return m_tips; }
    int count() const { return int(m_tips.size()); }
    bool isEmpty() const { return m_tips.isEmpty(); }
    int currentIndex() const { return m_current; }

private:
    QStringList m_tips;
    int m_current = -1;
    QRandomGenerator m_random {QRandomGenerator::securelySeeded()};
};

} // namespace Quadrel
