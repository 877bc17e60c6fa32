/*
 * Writes report rows straight into the database through two routes: ExecRpve binds named
 * parameters, and ExecSql takes complete SQL text. Reference rows carry fixed identifiers, and
 * ratings refer to them by those numbers, so InsereReferenceRpve belongs before the calls that add
 * a pupil's ratings or internships. Ratings, decisions and internships draw their identifiers from
 * one shared counter and are all stamped with kAnneeRpve. CommentaireRpve differs from the rest:
 * it updates report cards that must already exist.
 */
#pragma once

// The company-pathway rows of the report tests and benchmark: the three
// general criteria with the indicators attributed to option 1234, ratings,
// jury decisions, internships and PVE comments.

#include "core/Database.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace FixtureRapportsPVE {

// A query on the ratings, decisions or internships below has to ask for this year to find them.
inline constexpr int kAnneeRpve = 2024;
inline constexpr int kModeleRpve = 331;
// Criterion 1: 11 (year 4), 12 (5), 13 (6), 14 (456); criterion 2: 21;
// criterion 3: 31, 32.
inline constexpr int kRpveInd11 = 11, kRpveInd12 = 12, kRpveInd13 = 13, kRpveInd14 = 14, kRpveInd21 = 21,
                     kRpveInd31 = 31, kRpveInd32 = 32;

// Binds each parameter by the type its QVariant holds, so callers can mix numbers and text in one
// list.
inline void ExecRpve(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    TQueryInternal q;
    q.SQL().Add(sql);
    for (const auto &p : params) {
        // Only a plain int takes the integer branch. Other types go in as text: a bool, for
        // example, would be bound as "true".
        if (p.second.typeId() == QMetaType::Int)
            q.ParamByName(p.first).SetAsInteger(p.second.toInt());
        else
            q.ParamByName(p.first).SetAsString(p.second.toString());
    }
    q.ExecSQL();
}

// The secondary classes of the fixture school taught as professional, their
// grids on option 1234.
inline void ClassesProfessionnellesRpve()
{
    // The same pattern selects the rows of both tables, so a class and its grids change together;
    // a code that does not end in G keeps its type and option.
    ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 2 WHERE CLASSE_CODE LIKE '%G'"));
    ExecSql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '1234' WHERE CLASSE_CODE LIKE '%G'"));
    // The updates above bypass these two datasets, so an open one could go on serving rows read
    // before them.
    if (DataModule1->TBLGRILLE.Active())
        DataModule1->TBLGRILLE.Close();
    if (DataModule1->TBLCLASSE.Active())
        DataModule1->TBLCLASSE.Close();
}

// The reference lists and the grid's attributions of option 1234.
inline void InsereReferenceRpve()
{
    // Row 1 is the parent of the three criteria below. Rows 2 and 3 are two units of the same
    // option 1234, and row 4 belongs to option 5678, which also gets attributions below.
    ExecSql(QStringLiteral(
        "INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, NOM_CQ) VALUES "
        "(1, 'P', '0001', 'Formation générale', 1, NULL), "
        "(2, 'P', '1234', 'Restauration', 1, 'Commis de cuisine'), "
        "(3, 'P', '1234', 'Restauration', 2, 'Cuisinier de collectivité'), "
        "(4, 'P', '5678', 'Vente', 1, 'Vendeur')"));
    // Moves the counter past the identifiers 1 to 4 written by hand, so that a number drawn from
    // it does not collide with them.
    ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'LISTE_UAA'"));
    ExecSql(QStringLiteral("INSERT INTO UAA_CRITERE (UAA_CRITERE_ID, LISTE_UAA_ID, NUMERO, LIBELLE) VALUES "
                           "(1, 1, 1, 'Communication en entreprise'), (2, 1, 2, 'Comportement et sécurité'), "
                           "(3, 1, 3, 'Etre en entreprise')"));
    // An identifier is its label without the dot: '2.1' is 21, under criterion 2. The kRpveInd
    // constants rely on this.
    ExecSql(QStringLiteral(
        "INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE) VALUES "
        "(11, 1, '1.1', 'Se présenter'), (12, 1, '1.2', 'Ecouter'), (13, 1, '1.3', 'Rendre compte'), "
        "(14, 1, '1.4', 'Argumenter'), (21, 2, '2.1', 'Respecter les consignes'), "
        "(31, 3, '3.1', 'Etre ponctuel'), (32, 3, '3.2', 'Utiliser les outils numériques')"));
    // Indicator 14 has a single row with year 456, so a plain comparison with 6 finds 13, 21, 31
    // and 32 for option 1234 but misses 14. Indicator 11 is attributed twice, in year 4 for 1234
    // and in year 6 for 5678, so option and year have to be read together.
    ExecSql(
        QStringLiteral("INSERT INTO EVALUATION_PVE_OBG (EVALUATION_PVE_OBG_ID, TYPE_ETUDE, NUM_OPTION, "
                       "ANNEE_ETUDE, INDICATEUR_ID) VALUES (1, 'P', '1234', 4, 11), (2, 'P', '1234', 5, 12), "
                       "(3, 'P', '1234', 6, 13), (4, 'P', '1234', 456, 14), (5, 'P', '1234', 6, 21), "
                       "(6, 'P', '1234', 6, 31), (7, 'P', '1234', 6, 32), (8, 'P', '5678', 6, 11), "
                       "(9, 'P', '5678', 6, 21), (10, 'P', '5678', 6, 31)"));
    ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'EVALUATION_PVE_OBG'"));
    // These numbers are what StageRpve expects as its employer argument.
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Brasserie du Parc'), "
                           "(2, 'Hôtel des Ardennes'), (3, 'Traiteur Lambert')"));
}

// One sequence serves every table, so the table name has no effect on the number returned.
inline int IdRpve(const char *table)
{
    // A static in an inline function is a single variable for the whole program and is not reset
    // between tests. The first identifier is 1001, and later values depend on which tests ran
    // before, so no test should expect a particular one.
    static int suivant = 1000;
    Q_UNUSED(table);
    return ++suivant;
}

// One rating row of the school year.
inline void NoteRpve(int eleve, int periode, int indicateur, const QString &eleveNote, const QString &ecole,
                     const QString &entreprise, const QString &option = QStringLiteral("1234"))
{
    // The study type is fixed to 'P', like the reference rows. There is no search for an earlier
    // rating: a second call with the same pupil, period and indicator issues another insert under
    // a new identifier.
    ExecRpve(
        QStringLiteral("INSERT INTO EVALUATION_PVE_ELEVE (EVALUATION_PVE_ELEVE_ID, ELEVE_ID, TYPE_ETUDE, "
                       "NUM_OPTION, ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID, RESULTAT_ELEVE, RESULTAT_ECOLE, "
                       "RESULTAT_ENTREPRISE) VALUES (:iId, :iEleve, 'P', :sOption, :iAnnee, :iPeriode, "
                       ":iInd, :sEleve, :sEcole, :sEntreprise)"),
        {{QStringLiteral("iId"), IdRpve("EVALUATION_PVE_ELEVE")},
         {QStringLiteral("iEleve"), eleve},
         {QStringLiteral("sOption"), option},
         {QStringLiteral("iAnnee"), kAnneeRpve},
         {QStringLiteral("iPeriode"), periode},
         {QStringLiteral("iInd"), indicateur},
         {QStringLiteral("sEleve"), eleveNote},
         {QStringLiteral("sEcole"), ecole},
         {QStringLiteral("sEntreprise"), entreprise}});
}

// Each call inserts a new decision row and does not replace an earlier one of the same pupil.
inline void DecisionRpve(int eleve, int ecrit, int orale, const QString &sujet, const QString &commentaire)
{
    ExecRpve(QStringLiteral(
                 "INSERT INTO EVALUATION_PVE_RESULTAT (EVALUATION_PVE_RESULTAT_ID, ELEVE_ID, "
                 "ANNEE_SCOLAIRE, TYPE_RESULTAT_PROD_ECRIT, TYPE_RESULTAT_PROD_ORALE, SUJET_EVALUATION, "
                 "COMMENTAIRE_JURY) VALUES (:iId, :iEleve, :iAnnee, :iEcrit, :iOrale, :sSujet, "
                 ":sCommentaire)"),
             {{QStringLiteral("iId"), IdRpve("EVALUATION_PVE_RESULTAT")},
              {QStringLiteral("iEleve"), eleve},
              {QStringLiteral("iAnnee"), kAnneeRpve},
              {QStringLiteral("iEcrit"), ecrit},
              {QStringLiteral("iOrale"), orale},
              {QStringLiteral("sSujet"), sujet},
              {QStringLiteral("sCommentaire"), commentaire}});
}

// An internship; `rupture` empty when it was not broken off (dates
// "yyyy-mm-dd").
inline void StageRpve(int eleve, int employeur, const QString &debut, const QString &fin,
                      const QString &rupture = {})
{
    // The single-argument calls fill %1 to %4 in turn, then the last call fills %5 to %7 together.
    // The template leaves %7 without quotes because the value brings its own: a date arrives
    // quoted, while an empty `rupture` becomes the keyword NULL and not the text 'NULL'.
    ExecSql(
        QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, "
                       "DATE_FIN, DATE_RUPTURE) VALUES (%1, %2, %3, %4, '%5 00:00:00', '%6 00:00:00', %7)")
            .arg(IdRpve("STAGE"))
            .arg(eleve)
            .arg(kAnneeRpve)
            .arg(employeur)
            .arg(debut, fin,
                 rupture.isEmpty() ? QStringLiteral("NULL")
                                   : QLatin1Char('\'') + rupture + QStringLiteral(" 00:00:00'")));
}

// The PVE comment of the pupil's card period (list index).
inline void CommentaireRpve(int eleve, int periodeIndex, const QString &texte)
{
    // The index counts from 0 and PERIODE_NUM from 1, so index 0 writes period 1. The subquery
    // does not filter on the year, so every card of the pupil receives the text for that period.
    // If the pupil has no card, the update changes no row and reports nothing.
    ExecRpve(
        QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET COMMENTAIRE_PVE = :sTexte WHERE PERIODE_NUM = "
                       ":iPeriode AND BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = "
                       ":iEleve)"),
        {{QStringLiteral("sTexte"), texte},
         {QStringLiteral("iPeriode"), periodeIndex + 1},
         {QStringLiteral("iEleve"), eleve}});
}

} // namespace FixtureRapportsPVE
