// quadrel_mkdata OUTPUT SOURCE.sql...
// Creates OUTPUT afresh and runs each SQL source into it in one transaction.
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Quadrel;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: quadrel_mkdata OUTPUT SOURCE.sql...\n");
        return 2;
    }
    const QString output = args.at(1);
    const QString temporary = output + QStringLiteral(".part");
    QFile::remove(temporary);

    Database db;
    QString error;
    if (!db.create(temporary, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(temporary), qPrintable(error));
        return 1;
    }
    {
        Transaction transaction(db);
        for (int i = 2; i < args.size(); ++i) {
            QFile source(args.at(i));
            if (!source.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(i)));
                return 1;
            }
            const QString sql = QString::fromUtf8(source.readAll());
            if (!db.execScript(sql, &error)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(i)), qPrintable(error));
                return 1;
            }
        }
        if (!transaction.commit(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    db.execScript(QStringLiteral("VACUUM"));
    db.close();
    QFile::remove(output);
    if (!QFile::rename(temporary, output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
