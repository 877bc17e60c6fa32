// Draws one counter many times from its own process and prints the values,
// so that a test can run several workstations against one database.
#include <QCoreApplication>
#include <QTextStream>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/base/Messages.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    SetUnattended(true);
    TConnectionProfile p;
    if (args[1] == QLatin1String("sqlite")) {
        p.path = args[2];
    } else {
        p.kind = SqlDialect::Kind::PostgreSQL;
        const QStringList parts = args[2].split(QLatin1Char(':'));  // host:port:user:database
        p.host = parts.value(0);
        p.port = parts.value(1).toInt();
        p.user = parts.value(2);
        p.database = parts.value(3);
    }
    auto db = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    db->SetProfile(p);
    TDataModule1 module(std::move(db));
    DataModule1 = &module;
    QTextStream out(stdout);
    const int draws = args[4].toInt();
    for (int i = 0; i < draws; ++i)
        out << module.NextCounter(args[3]) << '\n';
    return 0;
}
