#pragma once

#include "engine/supplementarymaterial.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Quadrel {

// Frmbczc ("增加"): a supplementary main material for the 表四 master list.
// Value in, value out: setMaterial() fills the boxes, material() reads them;
// the entry writes the row after OK. The rules (next code, Enter look-up,
// the checks of OK, 保存到库) are the form's; the dialog only wires them.
class Frmbczc : public QDialog
{
    Q_OBJECT

public:
    explicit Frmbczc(SupplementaryMaterialForm &form, QWidget *parent = nullptr);

    void setMaterial(const SupplementaryMaterial &material);
    SupplementaryMaterial material() const;

    // The widgets a test drives.
    QLineEdit *codeBox() const { return m_code; }
    QComboBox *categoryList() const { return m_category; }
    QComboBox *nameBox() const { return m_name; }
    QComboBox *specBox() const { return m_modelSize; }
    QLineEdit *priceBox() const { return m_price; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QComboBox *unitBox() const { return m_unit; }
    QComboBox *sourceList() const { return m_source; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

    // "增加"
    static QString caption();

private:
    void lookUpCode();

    SupplementaryMaterialForm &m_form;
    QLineEdit *m_code = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_name = nullptr;
    QComboBox *m_modelSize = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_quantity = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_source = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace Quadrel
