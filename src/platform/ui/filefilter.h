#pragma once

#include <QString>

namespace Quadrel {

// Turns the program's filter form, description and pattern pairs separated by
// "|" with patterns separated by ";" ("通信概预算|*.qdrp|表格|*.xls;*.xlsx"),
// into Qt's form ("通信概预算 (*.qdrp);;表格 (*.xls *.xlsx)"). A description
// left without its pattern is dropped, as the Windows dialog ignored it.
QString toQtFileFilter(const QString &programFilter);

} // namespace Quadrel
