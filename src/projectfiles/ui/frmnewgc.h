#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace Quadrel {

// Frmnewgc: the item dialog. The caller sets the caption ("新建项目",
// "新建工程", "项目属性") and, for 项目属性, the current code and name; it reads
// back what was typed. The dialog writes nothing: the check handed in by the
// caller decides whether 确定 closes it.
class Frmnewgc : public QDialog
{
    Q_OBJECT

public:
    using Check = std::function<bool(const QString &code, const QString &name)>;

    explicit Frmnewgc(QWidget *parent = nullptr);

    void setValues(const QString &code, const QString &name);
    // Called by 确定 with the typed code and name; false keeps the dialog open.
    void setCheck(Check check) { m_check = std::move(check); }

    QString code() const;
    QString name() const;

    QLineEdit *codeEdit() const { return m_code; }   // Text1(0)
    QLineEdit *nameEdit() const { return m_name; }   // Text1(1)
    QPushButton *okButton() const { return m_ok; }   // cmdex(1)
    QPushButton *cancelButton() const { return m_cancel; }  // cmdex(2)

private:
    void onOk();

    QLineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    Check m_check;
};

} // namespace Quadrel
