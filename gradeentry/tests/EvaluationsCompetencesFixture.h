#pragma once

// The teacher workspace's school with report cards of calculation type 14:
// competences of A's subject for classeA and A's evaluations of the open
// period (2) over them.

#include "core/Database.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "platform/TDatabase.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>

#include <cstdint>

namespace competencesfixture {

using namespace espacefixture;

// The fixture's secondary model: numbered outside 500-550.
constexpr int kModeleCompetences = 320;
constexpr int kPeriodeOuverteCompetences = 2;

struct TEcoleCompetences
{
    TEcoleEspace espace;
    int matiere = 0;          // A's subject
    QList<int> competences;   // of the subject for classeA, by number
};

// `competences` competences numbered "C01"... for A's subject in classeA.
inline TEcoleCompetences ConstruitEcoleCompetences(int competences = 4)
{
    TEcoleCompetences c;
    c.espace = ConstruitEcoleEspace();
    c.matiere = c.espace.school.subjectIds.at(0);
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 14 WHERE MODELEID = ?"),
               {kModeleCompetences});
    // The evaluations are given to the class without sub-class.
    ExecEspace(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = NULL WHERE ANNEE_SCOLAIRE = ? AND CLASSE_CODE = ?"),
               {kAnneeEspace, c.espace.classeA});
    for (int i = 0; i < competences; ++i) {
        const int id = DataModule1->NextCounter(QStringLiteral("COMPETENCE_MATIERE"));
        ExecEspace(QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, "
                                  "NUMERO, LIBELLE) VALUES (?, ?, ?, ?, ?)"),
                   {id, c.matiere, c.espace.classeA, QStringLiteral("C%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                    QStringLiteral("Compétence\nnuméro %1").arg(i + 1)});
        c.competences << id;
    }
    return c;
}

// A's evaluation in classeA (no sub-class) over the given competences;
// returns its identifier.
inline int AjouteEvaluationCompetences(const TEcoleCompetences &c, int professeurId, int periode,
                                       std::uint8_t type, int pointMax, const QList<int> &competences,
                                       const QString &libelle = QStringLiteral("Interrogation"))
{
    TEvaluationsMatiere liste(kAnneeEspace);
    TCompetencesMatieresReduite comps(c.matiere, true);
    auto *e = new TEvaluationMatiere;
    e->MatiereId = c.matiere;
    e->PeriodeNum = periode;
    e->Libelle = libelle;
    e->DateEvaluation = TDateTime::FromDate(QDate(kAnneeEspace + 1, 1, 15));
    e->PointMax = pointMax;
    e->ClasseCode = c.espace.classeA;
    e->TypeEvaluation = type;
    e->ProfesseurId = professeurId;
    for (int id : competences)
        if (const TCompetenceMatiere *cm = comps.FindById(id))
            e->AddCompetence(cm);
    liste.Add(e);
    liste.Save();
    return e->Id;
}

// Bare rows of results: every pupil gets `points` and level
// 1 + (pupil + competence) % 4 in each competence of each evaluation.
inline void RemplitResultats(const QList<int> &eleves, const QList<int> &evaluations,
                             const QList<int> &competences, const QString &points)
{
    DataModule1->DBItm->StartTransaction();
    int resultat = DataModule1->NextCounters(QStringLiteral("EVALUATION_ELEVE"),
                                             int(eleves.size() * evaluations.size()));
    int niveau = DataModule1->NextCounters(QStringLiteral("EVALUATION_ELEVE_COMPETENCE"),
                                           int(eleves.size() * evaluations.size() * competences.size()));
    QSqlQuery r(DataModule1->DBItm->Connection());
    r.prepare(QStringLiteral("INSERT INTO EVALUATION_ELEVE (EVALUATION_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                             "EVALUATION_MATIERE_ID, POINTS) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery n(DataModule1->DBItm->Connection());
    n.prepare(QStringLiteral("INSERT INTO EVALUATION_ELEVE_COMPETENCE (EVALUATION_ELEVE_COMPETENCE_ID, "
                             "EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID, RESULTAT) VALUES (?, ?, ?, ?)"));
    for (int e = 0; e < eleves.size(); ++e)
        for (int evaluation : evaluations) {
            r.addBindValue(resultat);
            r.addBindValue(eleves[e]);
            r.addBindValue(kAnneeEspace);
            r.addBindValue(evaluation);
            r.addBindValue(points);
            if (!r.exec())
                throw std::runtime_error(r.lastError().text().toStdString());
            for (int k = 0; k < competences.size(); ++k) {
                n.addBindValue(niveau++);
                n.addBindValue(resultat);
                n.addBindValue(competences[k]);
                n.addBindValue(1 + (e + k) % 4);
                if (!n.exec())
                    throw std::runtime_error(n.lastError().text().toStdString());
            }
            ++resultat;
        }
    DataModule1->DBItm->Commit();
}

} // namespace competencesfixture
