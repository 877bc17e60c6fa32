#pragma once

// The fixture school with its report cards and three teachers of report-card
// subjects: A grades the first subject in every grid, B the second one in one
// class only, and the retired teacher the third one. One pupil of A's class
// has a retake result (TYPE_RESULTAT 3).

#include "core/Database.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

namespace espacefixture {

constexpr int kAnneeEspace = 2024;

inline void ExecEspace(const QString &sql, const QVariantList &valeurs = {})
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

inline QList<int> IdsEspace(const QString &sql, const QVariantList &valeurs = {})
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

struct TEcoleEspace
{
    SchoolFixtureResult school;
    int profA = 0;
    int profB = 0;
    QString classeA;         // a secondary class of A with at least three present pupils
    QString classeB;         // another one, the only class of B
    QList<int> elevesA;      // present pupils of classeA, by identifier
    QList<int> elevesB;      // present pupils of classeB
    int eleveRattrapage = 0; // in classeA, TYPE_RESULTAT 3
    QString siteA;
};

// Runs in its own transaction; call after the test database exists.
inline TEcoleEspace ConstruitEcoleEspace()
{
    TEcoleEspace e;
    e.school = BuildSchoolFixture({.students = 60, .year = kAnneeEspace});
    DataModule1->DBItm->StartTransaction();
    AddReportCards(e.school);
    DataModule1->DBItm->Commit();
    e.profA = e.school.teacherIds.at(0);
    e.profB = e.school.teacherIds.at(1);
    auto presents = [&](const QString &classe) {
        return IdsEspace(
            QStringLiteral("SELECT e.ELEVE_ID FROM ETUDES e JOIN BULLETIN_ELEVE b ON b.ELEVEID = "
                           "e.ELEVE_ID AND b.ANNEESCOLAIRE = e.ANNEE_SCOLAIRE WHERE "
                           "e.ANNEE_SCOLAIRE = ? AND e.CLASSE_CODE = ? AND e.DATE_SORTIE IS NULL "
                           "ORDER BY e.ELEVE_ID"),
            {kAnneeEspace, classe});
    };
    for (const SchoolFixtureClass &c : e.school.classList) {
        if (c.site != e.school.secondarySite)
            continue;
        const QList<int> ids = presents(c.classCode);
        if (ids.size() < 3)
            continue;
        if (e.classeA.isEmpty()) {
            e.classeA = c.classCode;
            e.siteA = c.site;
            e.elevesA = ids;
        } else if (e.classeB.isEmpty() && c.classCode != e.classeA) {
            e.classeB = c.classCode;
            e.elevesB = ids;
        }
    }
    if (e.classeB.isEmpty())
        return e;
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE ANNEESCOLAIRE = ? AND MATIEREID = ?"),
        {e.profA, kAnneeEspace, e.school.subjectIds.at(0)});
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE ANNEESCOLAIRE = ? AND MATIEREID = ? "
                       "AND CODEETUDE = ?"),
        {e.profB, kAnneeEspace, e.school.subjectIds.at(1), e.classeB});
    ExecEspace(
        QStringLiteral("UPDATE MATIERES_CLASSES SET PROFID = ? WHERE ANNEESCOLAIRE = ? AND MATIEREID = ?"),
        {e.school.obsoleteTeacherId, kAnneeEspace, e.school.subjectIds.at(2)});
    e.eleveRattrapage = e.elevesA.at(1);
    ExecEspace(
        QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 3 WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"),
        {e.eleveRattrapage, kAnneeEspace});
    return e;
}

// A's subject in classeA taught in two class groups: "G1" the first pupil,
// "G2" the others. Returns the pupils of G1 then of G2.
inline QList<QList<int>> AjouteGroupesEspace(const TEcoleEspace &e)
{
    QList<QList<int>> groupes{{}, {}};
    for (int i = 0; i < e.elevesA.size(); ++i) {
        const int eleve = e.elevesA[i];
        const QList<int> cours = IdsEspace(
            QStringLiteral(
                "SELECT mc.MATIERESCLASSEID FROM MATIERES_CLASSES mc JOIN ETUDES et ON et.GRILLE_CODE = "
                "mc.CODEGRILLE AND et.CLASSE_CODE = mc.CODEETUDE AND et.ANNEE_SCOLAIRE = mc.ANNEESCOLAIRE "
                "WHERE et.ELEVE_ID = ? AND mc.MATIEREID = ? AND et.DATE_SORTIE IS NULL"),
            {eleve, e.school.subjectIds.at(0)});
        if (cours.isEmpty())
            continue;
        const int groupe = i == 0 ? 0 : 1;
        ExecEspace(
            QStringLiteral(
                "INSERT INTO GROUPE_CLASSES (GROUPE_CLASSE_ID, ELEVE_ID, MATIERECLASSE_ID, NOM_GROUPE, "
                "PROFESSEUR_ID, CODE_CLASSE, IMPLANTATION, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?)"),
            {DataModule1->NextCounter(QStringLiteral("GROUPE_CLASSES")), eleve, cours.first(),
             groupe == 0 ? QStringLiteral("G1") : QStringLiteral("G2"), e.profA, e.classeA, e.siteA,
             kAnneeEspace});
        groupes[groupe] << eleve;
    }
    return groupes;
}

} // namespace espacefixture
