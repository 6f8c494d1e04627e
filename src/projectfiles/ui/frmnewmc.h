#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Quadrel {

// Frmnewmc: the name prompt of the project browser. The caller gives the
// caption and the name to start from and reads the name afterwards: the
// typed text after 确定, empty after 取消.
class Frmnewmc : public QDialog
{
    Q_OBJECT

public:
    explicit Frmnewmc(const QString &caption, const QString &name = QString(), QWidget *parent = nullptr);

    QString name() const;
    QLineEdit *nameEdit() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shows the prompt modally and returns the name.
    static QString ask(QWidget *parent, const QString &caption, const QString &name);

private:
    QLineEdit *m_text = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Quadrel
