#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace Quadrel {

class Prompter;

// Frmsort ("排序"): up to three columns the 表四 master list is sorted by,
// one per frame, from the fixed list of materialSortColumns. Value out:
// keys() after OK; the window sorts. OK with nothing picked says so and
// stays open; so does No to the question.
class Frmsort : public QDialog
{
    Q_OBJECT

public:
    explicit Frmsort(Prompter &prompter, QWidget *parent = nullptr);

    // The column of the option picked in frame 1, 2, 3, in this order.
    QStringList keys() const;

    static constexpr int FrameCount = 3;
    QRadioButton *option(int frame, int index) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString caption();

private:
    void confirm();

    Prompter &m_prompter;
    QButtonGroup *m_frames[FrameCount] = {};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
