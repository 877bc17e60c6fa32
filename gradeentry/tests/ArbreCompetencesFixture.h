#pragma once

// The teacher workspace's school with its secondary report-card model coded
// by competences (TYPE_TOTAL 7, period 2 open): teacher A's first subject has
// three competences in classeA and none in classeB. `AutreModele` moves
// classeB to a model of another type whose period 2 is open too.

#include "gradeentry/tests/EspaceProfesseurFixture.h"

namespace arbrecompetencesfixture {

using namespace espacefixture;

constexpr int kModeleArbreCodes = 320; // the fixture's secondary model
constexpr int kModeleArbreChiffre = 9161;
constexpr int kPremiereCompetenceArbre = 9701;
inline const QStringList &LibellesCompetences()
{
    static const QStringList l{QStringLiteral("Lire un texte"), QStringLiteral("Écrire une lettre"),
                               QStringLiteral("Parler en public")};
    return l;
}

inline void PrepareArbreCompetences(const TEcoleEspace &e)
{
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = ? WHERE MODELEID = ?"),
               {7, kModeleArbreCodes});
    for (int i = 0; i < LibellesCompetences().size(); ++i)
        ExecEspace(
            QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {kPremiereCompetenceArbre + i, QStringLiteral("Français"), QString::number(i + 1),
             LibellesCompetences().at(i), QStringLiteral(".")});
    const QList<int> cours =
        IdsEspace(QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? AND "
                                 "MATIEREID = ? AND CODEETUDE = ?"),
                  {kAnneeEspace, e.school.subjectIds.at(0), e.classeA});
    int id = 9800;
    for (int mc : cours)
        for (int i = 0; i < LibellesCompetences().size(); ++i)
            ExecEspace(
                QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                               "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (?, ?, ?, ?)"),
                {++id, kPremiereCompetenceArbre + i, mc, i + 1});
}

// classeB's cards follow a model of type 0 with the same periods.
inline void AutreModele(const TEcoleEspace &e)
{
    ExecEspace(
        QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, TYPE_ENSEIGNEMENT) "
                       "VALUES (?, ?, 0, 1)"),
        {kModeleArbreChiffre, QStringLiteral("Bulletin chiffré")});
    ExecEspace(
        QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                       "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, "
                       "FLG_PARENT) SELECT ?, PERIODENUM, LIBELLE, COTE_TOTAL, COTE_COMPOR, "
                       "TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, FLG_PARENT FROM "
                       "BULLETIN_MODELE_PERIODE WHERE MODELEID = ?"),
        {kModeleArbreChiffre, kModeleArbreCodes});
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = ? WHERE ANNEESCOLAIRE = ? AND CODEETUDE = ?"),
        {kModeleArbreChiffre, kAnneeEspace, e.classeB});
}

inline void FermePeriodes(int modele)
{
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = ? WHERE MODELEID = ?"),
               {QStringLiteral("0"), modele});
}

// The stored evaluation of the competence on the pupil's line of the
// subject in period 2; "-" when there is no row.
inline QString EvaluationStockee(int eleveId, int matiereId, int competenceId)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral(
        "SELECT COALESCE(c.EVALUATION, '') FROM BULLETIN_ELEVE_MATIERE_COMPET c JOIN BULLETIN_ELEVE b ON "
        "b.BULLETINID = c.BULLETIN_ID JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = c.MATIERE_ID WHERE "
        "b.ELEVEID = ? AND b.ANNEESCOLAIRE = ? AND c.PERIODE_NUM = 2 AND mc.MATIEREID = ? AND "
        "c.COMPETENCE_ID = ?"));
    for (const QVariant &v :
         {QVariant(eleveId), QVariant(kAnneeEspace), QVariant(matiereId), QVariant(competenceId)})
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList valeurs;
    while (q.next())
        valeurs << q.value(0).toString();
    return valeurs.isEmpty() ? QStringLiteral("-") : valeurs.join(QLatin1Char('|'));
}

} // namespace arbrecompetencesfixture
