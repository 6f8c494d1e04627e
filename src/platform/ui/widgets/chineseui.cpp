/*
 * Sets the default locale to Chinese (China) without group separators, then loads Qt's zh_CN base
 * translations from Qt's translation folder and installs them on the application.
 */
#include "platform/ui/widgets/chineseui.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Quadrel {

bool useChineseForQt(QCoreApplication &app)
{
    // The locale is set even when the translations fail to load.
    QLocale chinese(QLocale::Chinese, QLocale::China);
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chinese);

    // Parented to app, so the application owns the installed translator; on failure it is deleted
    // here instead.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace Quadrel
