#pragma once

// Report-card models over the fixture school's grids, for the lock tests:
// model A (four periods, the fourth without a label) for the first grids of
// the year, model B (two periods) for the others, model C used by no grid.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace VerrouillageFixture {

// Fixed ids let a test name a model directly, without reading back what was inserted.
constexpr int kModeleA = 9101;
constexpr int kModeleB = 9102;
constexpr int kModeleC = 9103;

// One character a period: '1', '0' or '-' for NULL.
inline void VerrouTexteOuNull(TParam &p, QChar c, bool texte)
{
    // The two flag columns differ in type: with texte true, '1' is bound as the text "1" for
    // OUVERT, otherwise as the integer 1 for FLG_PARENT.
    if (c == QLatin1Char('-'))
        p.Clear();
    else if (texte)
        p.SetAsString(QString(c));
    else
        p.SetAsInteger(c.digitValue());
}

// The number of labels decides how many periods are created; ouverts and parents must each have at
// least that many characters, since they are read at the same index.
inline void InsereModeleVerrou(TDatabase &db, int id, const QString &libelle, const QStringList &periodes,
                               const QString &ouverts, const QString &parents)
{
    TQuery m(&db);
    m.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, TYPE_ENSEIGNEMENT) "
                       "VALUES (:iId, :sLibelle, 0, 1)"));
    m.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    m.ParamByName(QStringLiteral("sLibelle")).SetAsString(libelle);
    m.ExecSQL();
    for (int i = 0; i < periodes.size(); ++i) {
        TQuery p(&db);
        p.SQL().Add(
            QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                           "OUVERT, TYPE_PERIODE, FLG_PARENT) VALUES (:iModele, :iNum, :sLibelle, 20, "
                           ":sOuvert, 1, :iParent)"));
        p.ParamByName(QStringLiteral("iModele")).SetAsInteger(id);
        // Periods are numbered from 1 while the list starts at 0: index 3 of model A becomes
        // period 4, the one without a label.
        p.ParamByName(QStringLiteral("iNum")).SetAsInteger(i + 1);
        // An empty label is stored as NULL, not as empty text.
        if (periodes.at(i).isEmpty())
            p.ParamByName(QStringLiteral("sLibelle")).Clear();
        else
            p.ParamByName(QStringLiteral("sLibelle")).SetAsString(periodes.at(i));
        VerrouTexteOuNull(p.ParamByName(QStringLiteral("sOuvert")), ouverts.at(i), true);
        VerrouTexteOuNull(p.ParamByName(QStringLiteral("iParent")), parents.at(i), false);
        p.ExecSQL();
    }
}

// The periods of a model rewritten with these flags.
inline void RemetPeriodes(TDatabase &db, int modele, const QString &ouverts, const QString &parents)
{
    // The length of ouverts sets how many periods are rewritten, and parents must be at least as
    // long. "0100" opens period 2 and closes 1, 3 and 4. Periods beyond the string keep their
    // flags, and a number without a row changes nothing.
    for (int i = 0; i < ouverts.size(); ++i) {
        TQuery p(&db);
        p.SQL().Add(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = :sOuvert, FLG_PARENT = :iParent "
                           "WHERE MODELEID = :iModele AND PERIODENUM = :iNum"));
        VerrouTexteOuNull(p.ParamByName(QStringLiteral("sOuvert")), ouverts.at(i), true);
        VerrouTexteOuNull(p.ParamByName(QStringLiteral("iParent")), parents.at(i), false);
        p.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele);
        p.ParamByName(QStringLiteral("iNum")).SetAsInteger(i + 1);
        p.ExecSQL();
    }
}

// The stored flags of a model's periods, in PERIODENUM order: OUVERT as
// stored ('-' for NULL), then FLG_PARENT the same way.
inline QPair<QString, QString> FlagsStockes(TDatabase &db, int modele)
{
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("SELECT OUVERT, FLG_PARENT FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele "
                       "ORDER BY PERIODENUM"));
    q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele);
    QString ouverts, parents;
    for (q.Open(); !q.Eof(); q.Next()) {
        // NULL is kept apart from "0", so a test can tell a flag that was written as closed from
        // one never set. A model without periods gives two empty strings.
        ouverts += q.Fields(0).IsNull() ? QStringLiteral("-") : q.Fields(0).AsString();
        parents += q.Fields(1).IsNull() ? QStringLiteral("-") : QString::number(q.Fields(1).AsInteger());
    }
    return {ouverts, parents};
}

// The fixture school with the three models; the first half of the year's
// grids use A, the others B.
class VerrouillageEcole
{
public:
    explicit VerrouillageEcole(int annee = 2024)
    {
        // The order matters: schemas are registered before the data module is created, and the
        // module must exist before Db() is used, since Db() goes through DataModule1.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = annee});
        TDatabase &db = Db();
        // All periods start closed and unpublished; a test that needs another state calls
        // RemetPeriodes.
        InsereModeleVerrou(
            db, kModeleA, QStringLiteral("Modèle A"),
            {QStringLiteral("Noël"), QStringLiteral("Pâques"), QStringLiteral("Juin"), QString()},
            QStringLiteral("0000"), QStringLiteral("0000"));
        InsereModeleVerrou(db, kModeleB, QStringLiteral("Modèle B"),
                           {QStringLiteral("Semestre 1"), QStringLiteral("Semestre 2")}, QStringLiteral("00"),
                           QStringLiteral("00"));
        InsereModeleVerrou(db, kModeleC, QStringLiteral("Modèle C"), {QStringLiteral("Unique")},
                           QStringLiteral("0"), QStringLiteral("0"));
        TQuery g(&db);
        // Pupils share grids, hence DISTINCT; the ORDER BY keeps the split between the two models
        // the same from run to run.
        g.SQL().Add(
            QStringLiteral("SELECT DISTINCT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                           ":iAnnee ORDER BY CLASSE_CODE, GRILLE_CODE"));
        g.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        for (g.Open(); !g.Eof(); g.Next())
            grilles.append({g.Fields(0).AsString(), g.Fields(1).AsString()});
        for (int i = 0; i < grilles.size(); ++i) {
            TQuery d(&db);
            d.SQL().Add(QStringLiteral(
                "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, "
                "MODELEID, ANNEESCOLAIRE) VALUES (:iId, :sClasse, :sGrille, :iModele, :iAnnee)"));
            d.ParamByName(QStringLiteral("iId")).SetAsInteger(95000 + i);
            d.ParamByName(QStringLiteral("sClasse")).SetAsString(grilles.at(i).first);
            d.ParamByName(QStringLiteral("sGrille")).SetAsString(grilles.at(i).second);
            // The division is whole: with 5 grids, 5 / 2 = 2, so indexes 0 and 1 get model A and 2
            // to 4 get model B. With a single grid the half is 0 and model A would go unused, so a
            // test expecting both models needs two grids or more.
            d.ParamByName(QStringLiteral("iModele"))
                .SetAsInteger(i < grilles.size() / 2 ? kModeleA : kModeleB);
            d.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            d.ExecSQL();
        }
    }
    // The data module is released first, while school and grilles still exist; by declaration
    // order alone it would go last.
    ~VerrouillageEcole() { env.reset(); }

    // The program's connection.
    TDatabase &Db() { return *DataModule1->DBItm; }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // Class code and grid code, in the order of the query that the split relies on.
    QList<QPair<QString, QString>> grilles;
};

// A platform engine whose answer the test sets; it records what it was asked.
struct PlateformeVerrou
{
    // Returned by the two model-sending calls only; the other operations answer false or 0
    // whatever is set here.
    bool reponse = true;
    // Calls in the order received, arguments included where noted. It is never emptied here, so a
    // test clears it between cases.
    QStringList appels;
};

// Holds a reference to the record, which must therefore outlive the engine. This lets a factory
// create a new engine for a send while the test keeps one record.
class SynchroVerrou : public TSynchronisationPlateforme
{
public:
    explicit SynchroVerrou(PlateformeVerrou &s) : m_s(s) {}
    void InitParam(TEcole *ecole, int mode) override
    {
        // A null school is noted as year 0 instead of being dereferenced; for 2024 and mode 1 the
        // entry is "InitParam 2024 1".
        m_s.appels << QStringLiteral("InitParam %1 %2").arg(ecole ? ecole->AnneeScolaire : 0).arg(mode);
    }
    int VerifiePlateforme(QString &) override { return Note("VerifiePlateforme"); }
    bool RecupereNouvellesCotes() override { return Note("RecupereNouvellesCotes"); }
    int GetAnneeScolairePlateforme() override { return Note("GetAnneeScolairePlateforme"); }
    bool EnvoieParents(const TParent *, bool) override { return Note("EnvoieParents"); }
    bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override
    {
        return Note("EnvoieLiensParents");
    }
    bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
    {
        return Note("EnvoieAccesParent");
    }
    bool SynchroniseModelesBulletins(bool force) override
    {
        // The flag is written as a number, so a forced send reads "SynchroniseModelesBulletins 1".
        m_s.appels << QStringLiteral("SynchroniseModelesBulletins %1").arg(force);
        return m_s.reponse;
    }
    bool SyncBulletinModels() override
    {
        m_s.appels << QStringLiteral("SyncBulletinModels");
        return m_s.reponse;
    }

private:
    // For operations the lock tests do not expect: the call still shows up in appels, so comparing
    // the list reveals it. The false becomes 0 in the methods that return int.
    bool Note(const char *operation)
    {
        m_s.appels << QString::fromLatin1(operation);
        return false;
    }
    PlateformeVerrou &m_s;
};

} // namespace VerrouillageFixture
