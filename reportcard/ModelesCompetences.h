#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The three layouts of the competence-only report card in the report
// engine's format ("BulletinFullCompetencePart1": the subjects and their
// teachers, "BulletinFullCompetence": the competences per period,
// "BulletinFullCompetencePart2": absences, communication and signatures).
// The official layouts are not shipped; these are the program's own.
QByteArray ModeleBulletinCompetences(const QString &nom);
const QStringList &NomsModelesCompetences();
