#pragma once

// The report-card layouts the program carries for its built-in models,
// held by name as the two template holders always held them, and handed to
// the database upgrade, which stores them in the LAYOUT of the models that
// exist (it never creates a model). The official layouts are not shipped:
// one generic report card of the report engine's format (docs/report-engine.md)
// answers every name, showing the variables that every report card fills.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The first holder's templates.
class TFrmUpdateBulletin
{
public:
    static const QStringList &Noms();
    // Empty when the holder has no template of that name.
    static QByteArray Modele(const QString &nom);
};

// The second holder's templates.
class TFrmUpdateBullletin2
{
public:
    static const QStringList &Noms();
    static QByteArray Modele(const QString &nom);
};

// The generic report card, named `nom` in the engine's messages.
QByteArray ModeleBulletinGenerique(const QString &nom);

// The upgrade's source of layouts: the first holder that has the name
// answers, whatever the version asked; empty for a name neither holds.
QByteArray ModeleBulletinIntegre(const QString &nom, const QString &version);

// Makes the holders the upgrade's source of layouts.
void InstallModelesBulletinsIntegres();
