/*
 * Builds a school database in which tests can attribute report-card models to grids, and gives
 * them short helpers to write and read its rows. Constructing AttributionEcole fills the school,
 * empties the definition and card tables, writes the models and lists the grids of the year. A
 * test then picks a grid and its pupils from that object, and adds a definition first and cards on
 * it second with the free functions. Those functions share one binding routine, which turns a list
 * of name and value pairs into query parameters. The object can also plant a trigger that makes a
 * chosen write fail, so that error paths can be exercised.
 */
#pragma once

// The fixture school for the report-card model assignments: class subjects
// on every grid (those of the report-card fixture) but no definition nor
// card, and six models: three periods (a second one with other maxima), four
// periods, a primary one, an obsolete one and the "Forme 3" model 11.

#include "core/Database.h"
#include "core/base/TDateTime.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace AttributionFixture {

// These ids go straight into MODELEID, so a test can name a model without looking it up. Each must
// stay distinct, because the period rows and the definitions find their model by this number
// alone.
constexpr int kModeleTrois = 9301;
constexpr int kModeleTroisBis = 9302;
constexpr int kModeleQuatre = 9303;
constexpr int kModelePrimaire = 9304;
constexpr int kModeleObsolete = 9305;
constexpr int kModeleForme3 = 11;

using TParamsAttrib = std::initializer_list<std::pair<const char *, QVariant>>;

// Picks the setter from the type held by the variant, so the caller's literal decides how the
// value is bound: 20.0 goes as a float, 20 as an integer. A type not tested here, bool for
// example, ends in the integer branch.
inline void LieParamsAttrib(TQuery &q, TParamsAttrib params)
{
    for (const auto &[nom, valeur] : params) {
        TParam &p = q.ParamByName(QString::fromLatin1(nom));
        // A default-constructed QVariant stands for SQL NULL. An empty QString is still valid and
        // is bound as text, so the two are not interchangeable.
        if (!valeur.isValid())
            p.Clear();
        else if (valeur.typeId() == QMetaType::QDate)
            p.SetAsDateTime(TDateTime::FromDate(valeur.toDate()));
        else if (valeur.typeId() == QMetaType::QString)
            p.SetAsString(valeur.toString());
        else if (valeur.typeId() == QMetaType::QByteArray)
            p.SetAsBytes(valeur.toByteArray());
        else if (valeur.typeId() == QMetaType::Double)
            p.SetAsFloat(valeur.toDouble());
        else
            p.SetAsInteger(valeur.toLongLong());
    }
}

inline void ExecAttrib(const QString &sql, TParamsAttrib params = {})
{
    TQueryInternal q;
    q.SQL().Add(sql);
    LieParamsAttrib(q, params);
    q.ExecSQL();
}

// Reads the first column of the first row with no end-of-data test, so the query has to be one
// that yields a row even when nothing matches, as SELECT COUNT(*) does.
inline int CompteAttrib(const QString &sql, TParamsAttrib params = {})
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    LieParamsAttrib(q, params);
    q.Open();
    return q.Fields(0).AsInteger();
}

inline QString TexteAttrib(const QString &sql, TParamsAttrib params = {})
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    LieParamsAttrib(q, params);
    q.Open();
    // The marker keeps an absent row apart from a row whose text is empty, so a failed comparison
    // shows which of the two happened.
    return q.Eof() ? QStringLiteral("<aucune ligne>") : q.Fields(0).AsString();
}

// A period of a model: number, label, maxima, TYPE_COTE_COMPORT, TYPE_PERIODE.
struct TPeriodeAttrib
{
    int num;
    // Decoded as UTF-8 on insertion, which keeps accented labels such as "Noël" intact.
    const char *libelle;
    double coteTotal;
    double coteCompor;
    int typeComport;
    int typePeriode;
};

inline void InsereModeleAttrib(int annee, int id, const QString &libelle,
                               const QList<TPeriodeAttrib> &periodes, bool fondamental = false,
                               bool obsolete = false)
{
    // A false flag is stored as NULL rather than 0: OBSOLETE is either '1' or NULL,
    // FLG_FONDAMENTAL either 1 or NULL. Queries on these models therefore meet the NULL case.
    ExecAttrib(QStringLiteral(
                   "INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, OBSOLETE, FLG_FONDAMENTAL, "
                   "TYPE_ENSEIGNEMENT) VALUES (:iId, :sLibelle, 0, :sObsolete, :iFondamental, 1)"),
               {{"iId", id},
                {"sLibelle", libelle},
                {"sObsolete", obsolete ? QVariant(QStringLiteral("1")) : QVariant()},
                {"iFondamental", fondamental ? QVariant(1) : QVariant()}});
    for (const TPeriodeAttrib &p : periodes) {
        // One period a trimester from September on.
        const QDate debut = QDate(annee, 9, 1).addMonths((p.num - 1) * 3);
        // The end is the day before the next period starts, so periods neither overlap nor leave a
        // gap. For 2024, period 1 runs from 1 September to 30 November 2024 and period 2 from 1
        // December 2024 to 28 February 2025.
        ExecAttrib(QStringLiteral(
                       "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                       "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE) VALUES "
                       "(:iModele, :iNum, :sLibelle, :nTotal, :nCompor, :iComport, :dtDebut, :dtFin, '0', "
                       ":iType)"),
                   {{"iModele", id},
                    {"iNum", p.num},
                    {"sLibelle", QString::fromUtf8(p.libelle)},
                    {"nTotal", p.coteTotal},
                    {"nCompor", p.coteCompor},
                    {"iComport", p.typeComport},
                    {"dtDebut", debut},
                    {"dtFin", debut.addMonths(3).addDays(-1)},
                    {"iType", p.typePeriode}});
    }
}

// A definition of the year with the model's periods, written as rows.
inline void InsereDefinitionAttrib(int id, const QString &classe, const QString &grille, int modele,
                                   int annee)
{
    ExecAttrib(
        QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                       "ANNEESCOLAIRE) VALUES (:iId, :sClasse, :sGrille, :iModele, :iAnnee)"),
        {{"iId", id}, {"sClasse", classe}, {"sGrille", grille}, {"iModele", modele}, {"iAnnee", annee}});
    // The periods are copied from the model's rows, so the model must be inserted beforehand; an
    // unknown model id gives a definition without periods and no error. Later changes to the model
    // do not reach this copy.
    ExecAttrib(QStringLiteral(
                   "INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                   "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN) SELECT :iId, PERIODENUM, LIBELLE, "
                   "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN FROM "
                   "BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele"),
               {{"iId", id}, {"iModele", modele}});
}

// A card of that definition for the pupil: `periodes` periods, each line of
// the grid's class subjects graded `cote`.
inline void InsereCarteAttrib(int id, int eleve, int definition, int annee, const QString &classe,
                              const QString &grille, int periodes, const QString &cote)
{
    ExecAttrib(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (:iId, :iEleve, :iAnnee, :iDefinition)"),
        {{"iId", id}, {"iEleve", eleve}, {"iAnnee", annee}, {"iDefinition", definition}});
    for (int n = 1; n <= periodes; ++n) {
        ExecAttrib(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) VALUES "
                           "(:iId, :iNum, 0)"),
            {{"iId", id}, {"iNum", n}});
        // One row per class subject of the grid and year, in each period: 12 subjects over 3
        // periods give 36 rows. If class, grid or year match nothing, the card keeps its periods
        // but gets no subject line, and no error is raised.
        ExecAttrib(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) "
                           "SELECT :iId, :iNum, MATIERESCLASSEID, :sCote FROM MATIERES_CLASSES WHERE "
                           "CODEETUDE = :sClasse AND CODEGRILLE = :sGrille AND ANNEESCOLAIRE = :iAnnee"),
            {{"iId", id},
             {"iNum", n},
             {"sCote", cote},
             {"sClasse", classe},
             {"sGrille", grille},
             {"iAnnee", annee}});
    }
}

class AttributionEcole
{
public:
    explicit AttributionEcole(int annee = 2024, int eleves = 40)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = eleves, .year = annee});
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        // AddReportCards also leaves definitions and cards, which are removed here from the detail
        // tables up to their parents. MATIERES_CLASSES is kept because InsereCarteAttrib draws its
        // lines from it.
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            ExecAttrib(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        InsereModeleAttrib(annee, kModeleTrois, QStringLiteral("Trois périodes"),
                           {{1, "Noël", 20, 10, 1, 1}, {2, "Pâques", 30, 0, 2, 1}, {3, "Juin", 40, 0, 0, 7}});
        // Same number of periods as the previous model but different maxima and labels, so a
        // change from one to the other is visible in the copied periods.
        InsereModeleAttrib(annee, kModeleTroisBis, QStringLiteral("Trois autres"),
                           {{1, "T1", 50, 5, 1, 1}, {2, "T2", 60, 5, 1, 1}, {3, "T3", 70, 5, 1, 1}});
        InsereModeleAttrib(
            annee, kModeleQuatre, QStringLiteral("Quatre périodes"),
            {{1, "Q1", 20, 0, 0, 1}, {2, "Q2", 20, 0, 0, 1}, {3, "Q3", 20, 0, 0, 1}, {4, "Q4", 20, 0, 0, 1}});
        InsereModeleAttrib(annee, kModelePrimaire, QStringLiteral("Primaire"),
                           {{1, "P1", 10, 0, 0, 1}, {2, "P2", 10, 0, 0, 1}, {3, "P3", 10, 0, 0, 1}}, true);
        InsereModeleAttrib(annee, kModeleObsolete, QStringLiteral("Ancien modèle"), {{1, "A1", 10, 0, 0, 1}},
                           false, true);
        InsereModeleAttrib(annee, kModeleForme3, QStringLiteral("Forme 3"),
                           {{1, "F1", 20, 0, 0, 1}, {2, "F2", 20, 0, 0, 1}, {3, "F3", 20, 0, 0, 1}});
        TQueryInternal g;
        g.SetRequestLive(false);
        // The sort makes the list order stable, and so also the grid that Grille returns for a
        // prefix shared by several classes.
        g.SQL().Add(QStringLiteral(
            "SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
            "AND GRILLE_CODE IS NOT NULL ORDER BY CLASSE_CODE, GRILLE_CODE"));
        g.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        for (g.Open(); !g.Eof(); g.Next())
            grilles.append({g.Fields(0).AsString(), g.Fields(1).AsString()});
    }
    // Members would otherwise be destroyed in reverse order, env last; the explicit reset ends the
    // data module while the other members still exist.
    ~AttributionEcole() { env.reset(); }

    bool PostgreSQL() const
    {
        return DataModule1->DBItm->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    }

    // A trigger refusing that write of the rows whose `colonne` is `valeur`
    // (operation INSERT, UPDATE or DELETE), the fault a test injects.
    void RefuseEcriture(const QString &table, const QString &colonne, int valeur, const char *operation)
    {
        const QString op = QString::fromLatin1(operation);
        // A deleted row exists only as OLD and an inserted one only as NEW. For an UPDATE the test
        // is on the value after the change.
        const QString ligne = op == QLatin1String("DELETE") ? QStringLiteral("OLD.") : QStringLiteral("NEW.");
        // The dataset layer cuts a text at its semicolons: the driver takes
        // the trigger's body whole.
        QStringList sql;
        // PostgreSQL triggers call a function, which must exist first, hence two statements; the
        // other dialect holds the body inline. The four-argument arg call fills %1 to %4, then the
        // second fills %5: INSERT, BULLETIN_CLASSE, MODELEID and 9301 give a condition of
        // NEW.MODELEID = 9301.
        if (PostgreSQL())
            sql << QStringLiteral(
                       "CREATE OR REPLACE FUNCTION attrib_refus() RETURNS trigger AS $$ BEGIN RAISE "
                       "EXCEPTION 'refus de test'; END $$ LANGUAGE plpgsql")
                << QStringLiteral("CREATE TRIGGER attrib_refus BEFORE %1 ON %2 FOR EACH ROW WHEN (%3%4 = %5) "
                                  "EXECUTE FUNCTION attrib_refus()")
                       .arg(op, table, ligne, colonne)
                       .arg(valeur);
        else
            sql << QStringLiteral("CREATE TRIGGER attrib_refus BEFORE %1 ON %2 WHEN %3%4 = %5 BEGIN SELECT "
                                  "RAISE(ABORT, 'refus de test'); END")
                       .arg(op, table, ligne, colonne)
                       .arg(valeur);
        for (const QString &s : sql) {
            QSqlQuery q(DataModule1->DBItm->Connection());
            // ASSERT_TRUE leaves only this function, not the calling test, which goes on after the
            // recorded failure.
            ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
        }
    }
    void RetireRefus(const QString &table)
    {
        // PostgreSQL attaches a trigger name to its table, so the drop must name it; the other
        // dialect ignores the parameter. The PostgreSQL function stays behind, which CREATE OR
        // REPLACE tolerates next time.
        ExecAttrib(PostgreSQL() ? QStringLiteral("DROP TRIGGER IF EXISTS attrib_refus ON ") + table
                                : QStringLiteral("DROP TRIGGER IF EXISTS attrib_refus"));
    }

    // The first grid whose class code starts with `prefixe` ("1G", "P1").
    QPair<QString, QString> Grille(const QString &prefixe) const
    {
        for (const auto &g : grilles)
            if (g.first.startsWith(prefixe))
                return g;
        // Marks the test as failed without stopping it; the caller carries on with two empty
        // codes.
        ADD_FAILURE() << "pas de grille " << prefixe.toStdString();
        return {};
    }

    // The pupils whose open study row of the year is in that grid.
    QList<int> ElevesGrille(const QPair<QString, QString> &g) const
    {
        QList<int> ids;
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE = "
                           ":sClasse AND GRILLE_CODE = :sGrille AND DATE_SORTIE IS NULL ORDER BY ELEVE_ID"));
        // The year comes from the built school, not from a parameter. Ordering by pupil id lets a
        // test take pupils by position and get the same ones on each run.
        LieParamsAttrib(q, {{"iAnnee", school.year}, {"sClasse", g.first}, {"sGrille", g.second}});
        for (q.Open(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
        return ids;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QList<QPair<QString, QString>> grilles;
};

} // namespace AttributionFixture
