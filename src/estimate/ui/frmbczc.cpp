/*
 * Builds the "增加" dialog for a supplementary main material: eight boxes in a form layout and three
 * buttons, with every rule left to the SupplementaryMaterialForm held by reference. setMaterial()
 * writes a SupplementaryMaterial into the boxes and material() reads a fresh one back, so the
 * dialog keeps no copy of the value. Enter in the code box asks the form to look the code up, a
 * change of category asks it for the next code, OK closes only when the form confirms, and 保存到库
 * hands the material over without closing.
 */
#include "estimate/ui/frmbczc.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Quadrel {

namespace {

// Converts the UTF-8 literals of this source, so the Chinese captions appear as written.
QString t(const char *text)
{
    return QString::fromUtf8(text);
}

// Editable boxes (name, model size, unit) take any typed text; the fixed lists (category, source)
// only pick an entry.
QComboBox *comboBox(QWidget *parent, const QStringList &items, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setEditable(editable);
    box->addItems(items);
    return box;
}

// A list value the list does not hold (a copied row's own category) is
// shown as it stands rather than replaced by the first entry.
void showText(QComboBox *box, const QString &text)
{
    // For a fixed list lacking "X", "X" is appended and selected, so the list grows by one; an
    // editable box just shows the text, listed or not.
    int index = box->findText(text);
    if (index < 0 && !box->isEditable()) {
        box->addItem(text);
        index = box->count() - 1;
    }
    if (box->isEditable())
        box->setCurrentText(text);
    else
        box->setCurrentIndex(index);
}

// Enter in a box must not press OK for the user.
QPushButton *button(const QString &text, const QString &tip, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setToolTip(tip);
    // Every button of this dialog is made here, so none becomes the default one when it gets the
    // focus.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

QString Frmbczc::caption()
{
    return t("增加");
}

Frmbczc::Frmbczc(SupplementaryMaterialForm &form, QWidget *parent)
    : QDialog(parent), m_form(form)
{
    setWindowTitle(caption());
    setModal(true);

    m_code = new QLineEdit(this);
    m_code->setToolTip(t("录入用户补充编号按回车可以直接查询"));
    m_category = comboBox(this, supplementaryCategories(), false);
    m_name = comboBox(this, {}, true);
    m_modelSize = comboBox(this, {}, true);
    m_price = new QLineEdit(this);
    m_quantity = new QLineEdit(this);
    m_unit = comboBox(this, supplementaryUnits(), true);
    m_source = comboBox(this, supplementarySources(), false);

    auto *boxes = new QFormLayout;
    boxes->addRow(t("编码"), m_code);
    boxes->addRow(t("主材类型"), m_category);
    boxes->addRow(t("名称"), m_name);
    boxes->addRow(t("型号规格"), m_modelSize);
    boxes->addRow(t("单价"), m_price);
    boxes->addRow(t("工程量"), m_quantity);
    boxes->addRow(t("单位"), m_unit);
    boxes->addRow(t("主材来源"), m_source);

    m_save = button(t("保存到库(&S)"), t("补充到库中,方便下次使用"), this);
    m_ok = button(t("确定"), t("确定"), this);
    m_cancel = button(t("取消"), t("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // Connected after the lists are filled, so filling them in the constructor never asks the form
    // for a code.
    connect(m_code, &QLineEdit::returnPressed, this, &Frmbczc::lookUpCode);
    connect(m_category, &QComboBox::currentIndexChanged, this,
            [this] { m_code->setText(m_form.nextCode(m_code->text())); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // When confirm answers false the dialog stays open with the boxes as they are.
        if (m_form.confirm(material()))
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Saving leaves the dialog open, so OK or Cancel still decides the entry.
    connect(m_save, &QPushButton::clicked, this, [this] { m_form.saveToLibrary(material()); });
}

void Frmbczc::setMaterial(const SupplementaryMaterial &material)
{
    // Filling the category list is no pick: the code stays as given.
    const QSignalBlocker blocker(m_category);
    m_code->setText(material.code);
    showText(m_category, material.category);
    m_name->setCurrentText(material.name);
    m_modelSize->setCurrentText(material.modelSize);
    m_price->setText(material.price);
    m_quantity->setText(material.quantity);
    showText(m_unit, material.unit);
    showText(m_source, material.source);
}

SupplementaryMaterial Frmbczc::material() const
{
    SupplementaryMaterial material;
    // Only the code is trimmed; the other values go out exactly as typed or picked.
    material.code = m_code->text().trimmed();
    material.category = m_category->currentText();
    material.name = m_name->currentText();
    material.modelSize = m_modelSize->currentText();
    material.price = m_price->text();
    material.quantity = m_quantity->text();
    material.unit = m_unit->currentText();
    material.source = m_source->currentText();
    return material;
}

void Frmbczc::lookUpCode()
{
    // found starts as the boxes' current value; the boxes are refilled only when lookUp answers
    // true, otherwise they stay as typed.
    SupplementaryMaterial found = material();
    if (m_form.lookUp(m_code->text(), &found))
        setMaterial(found);
}

} // namespace Quadrel
