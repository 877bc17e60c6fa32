/*
 * Builds a populated school database for the statistics tests and puts the process-wide state back
 * afterwards. The constructor registers the table schemas, opens the data module, writes the
 * school and its report cards and stops the clock; the destructor restores parameters, settings
 * and clock. Tests then shape the data through static helpers that write straight to the tables:
 * Sql does the binding, while Carte and Cours turn a pupil into the keys that the mark helpers
 * need. Call the helpers from inside a test, once the constructor has filled the tables.
 */
#pragma once

// The small fixture school of 2024 with report cards, the absence, discipline
// and certificate tables, eight periods a day (mornings 1-5, thresholds 3
// and 2) and the clock on 15 January 2025; the rows the tests add.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <memory>
#include <vector>

class StatistiquesDb : public ::testing::Test
{
protected:
    // A school year is named by the year it starts in, so the fixed clock of January 2025 falls
    // inside it. The school, the year object and the card lookup take the value from here and
    // cannot drift apart.
    static constexpr int kAnnee = 2024;

    StatistiquesDb()
    {
        // Copied before any setup runs, so that the destructor puts back the values from before
        // the fixture and not those the setup left.
        savedParams = GlobalParams;
        // The registrations come before the data module is created and the school is written; a
        // new schema belongs in this group, ahead of both.
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 60, .year = kAnnee});
        // The report cards are written in one transaction, committed here so that a test does not
        // start inside it.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
    }
    // The body runs while the members still exist, since they are destroyed after it. What it
    // restores lives outside the object and would otherwise reach the next test of the same
    // process.
    ~StatistiquesDb() override
    {
        GlobalParams = savedParams;
        // QSettings is persistent storage, so anything left under this key would still be there in
        // a later run. remove takes the key together with its sub-keys.
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    static TDateTime Jour(int a, int m, int j) { return TDateTime::EncodeDate(a, m, j); }

    static std::unique_ptr<TEcole> Annee(bool passee = false)
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                        std::nullopt, passee);
    }

    static int Modele(const QString &libelle, int type, const QString &code)
    {
        TModeleJustificatifs modeles;
        auto *m = new TModeleJustificatif;
        m->Libelle = libelle;
        m->Type = type;
        m->Code = code;
        m->Valide = true;
        modeles.Add(m);
        modeles.Save();
        // The Id is read after Save and while the list still lives: the return value is worked out
        // first, the local list is destroyed afterwards.
        return m->Id;
    }

    static int Justificatif(int modeleId)
    {
        // The key is drawn from the counter before the insert, so it can be returned without a
        // read back, ready for the justif argument of Periodes.
        const int id = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                           "VALIDE) VALUES (:iId, :iModele, 0, 'SECR', 1)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modeleId);
        q.ExecSQL();
        return id;
    }

    // Periods of one day of one kind (1 absent, 2 late); 0: no justification.
    static void Periodes(int eleveId, TDateTime jour, const std::vector<int> &periodes, int type,
                         int justif = 0, const char *table = "ABSENCES")
    {
        // One query serves the whole list and is bound again on each turn: {1, 2, 5} adds three
        // rows for the same pupil and day, an empty list adds none.
        TQueryInternal q;
        // A table name cannot be a bound parameter, so it goes into the text through %1 while the
        // values stay bound. Another table passed here needs the same five columns.
        q.SQL().Add(QStringLiteral("INSERT INTO %1 (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                                   "VALUES (:iEleve, :dJour, :iHeure, :iType, :iJustif)")
                        .arg(QLatin1String(table)));
        for (int p : periodes) {
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
            // 0 has to become NULL, because a stored 0 would read as a reference to a
            // justification numbered 0.
            if (justif)
                q.ParamByName(QStringLiteral("iJustif")).SetAsInteger(justif);
            else
                q.ParamByName(QStringLiteral("iJustif")).Clear();
            q.ExecSQL();
        }
    }

    // A statement with its values bound by name: an int, a text, a QDate, or
    // a null QVariant for NULL.
    static void Sql(const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> valeurs = {})
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        for (const auto &[nom, v] : valeurs) {
            TParam &p = q.ParamByName(QLatin1String(nom));
            // Null is tested first, as an empty variant is neither a QDate nor an Int and would
            // end up bound as text. In Qt 6 a QVariant holding an empty QString is not null, so
            // callers that want NULL pass QVariant() itself. Other types, a double for instance,
            // are bound as text.
            if (v.isNull())
                p.Clear();
            else if (v.typeId() == QMetaType::QDate)
                p.SetAsDateTime(TDateTime::FromDate(v.toDate()));
            else if (v.typeId() == QMetaType::Int)
                p.SetAsInteger(v.toInt());
            else
                p.SetAsString(v.toString());
        }
        q.ExecSQL();
    }

    static int Carte(int eleveId)
    {
        return FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND "
                                         "ANNEESCOLAIRE = %2")
                              .arg(eleveId)
                              .arg(kAnnee))
            .toInt();
    }

    // The class subjects of the pupil's card (MATIERESCLASSEID), by position.
    static QList<int> Cours(int eleveId)
    {
        QList<int> cours;
        TQueryInternal q;
        q.SetRequestLive(false);
        // The card holds a row per subject and period, so without DISTINCT a subject would come
        // back once for each period. POS is selected because the ordering of a DISTINCT query
        // relies on it; only the first column is read.
        q.SQL().Add(QStringLiteral(
            "SELECT DISTINCT MC.MATIERESCLASSEID, MC.POS FROM BULLETIN_ELEVE_MATIERE BM JOIN "
            "MATIERES_CLASSES MC "
            "ON MC.MATIERESCLASSEID = BM.MATIEREID WHERE BM.BULLETINID = :iCarte ORDER BY MC.POS"));
        q.ParamByName(QStringLiteral("iCarte")).SetAsInteger(Carte(eleveId));
        for (q.Open(); !q.Eof(); q.Next())
            cours << q.Fields(0).AsInteger();
        return cours;
    }

    // A mark of the class subject at `position` of the pupil's card; an
    // empty text clears it.
    static void Cote(int eleveId, int periode, int position, const QString &cote)
    {
        // position counts from 0 in the list of Cours. Past its end, value() gives 0, and the
        // update then looks for subject 0. This is an UPDATE, so a mark is not created where the
        // card has no row for that period.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = :sCote WHERE BULLETINID = :iCarte AND "
                           "PERIODE_NUM = :iPeriode AND MATIEREID = :iCours"),
            {{"sCote", cote.isEmpty() ? QVariant() : QVariant(cote)},
             {"iCarte", Carte(eleveId)},
             {"iPeriode", periode},
             {"iCours", Cours(eleveId).value(position)}});
    }

    // Every mark of the graded periods.
    static void CotesPartout(int eleveId, const QString &cote)
    {
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = :sCote WHERE BULLETINID = :iCarte AND "
                           "PERIODE_NUM IN (1, 2)"),
            {{"sCote", cote.isEmpty() ? QVariant() : QVariant(cote)}, {"iCarte", Carte(eleveId)}});
    }

    // Periods 4 and 5 on every model, definition and card, ungraded, as the
    // third period is.
    static void AjoutePeriodesJuin()
    {
        // Both passes copy from period 3, so the second is not affected by what the first added.
        // Nothing looks for existing rows: call this once per test.
        for (int n : {4, 5}) {
            Sql(QStringLiteral(
                    "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                    "COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, "
                    "FLG_PARENT) SELECT MODELEID, :iNum, LIBELLE, COTE_TOTAL, COTE_COMPOR, "
                    "TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, FLG_PARENT FROM "
                    "BULLETIN_MODELE_PERIODE WHERE PERIODENUM = 3"),
                {{"iNum", n}});
            Sql(QStringLiteral(
                    "INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, "
                    "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN) SELECT "
                    "BULLETINCLASSEID, :iNum, LIBELLE, COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, "
                    "DATE_DEBUT, DATE_FIN FROM BULLETIN_CLASSE_PERIODE WHERE PERIODENUM = 3"),
                {{"iNum", n}});
            Sql(QStringLiteral(
                    "INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) SELECT "
                    "BULLETINID, :iNum, 0 FROM BULLETIN_ELEVE_PERIODE WHERE PERIODE_NUM = 3"),
                {{"iNum", n}});
            // COTE is not in the column list, so a mark that a test gave to period 3 is not
            // carried over to the new periods.
            Sql(QStringLiteral(
                    "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) SELECT "
                    "BULLETINID, :iNum, MATIEREID FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = 3"),
                {{"iNum", n}});
        }
    }

    // The secondary class code with the most present pupils.
    QString ClassePeuplee() const
    {
        QHash<QString, int> presents;
        // Several entries may share a class code, so their present pupils are added up per code.
        // Types 10 and 11 are left out, which keeps the result to secondary classes.
        for (const SchoolFixtureClass &c : school.classList)
            if (c.typeEnseignement != 10 && c.typeEnseignement != 11)
                presents[c.classCode] += c.present;
        QString meilleure;
        // The iteration order of a QHash can change between runs, so a tie needs a rule: with 9
        // pupils each, "1 D1 1C" wins over "1 D2 3 G" because it sorts first. Without a secondary
        // class the result stays empty.
        for (auto it = presents.cbegin(); it != presents.cend(); ++it)
            if (meilleure.isEmpty() || it.value() > presents.value(meilleure) ||
                (it.value() == presents.value(meilleure) && it.key() < meilleure))
                meilleure = it.key();
        return meilleure;
    }

    // Present pupils of the year of a class code, in the year's order.
    static QList<int> Presents(TEcole &ecole, const QString &classeCode)
    {
        QList<int> ids;
        for (int c = 0; c < ecole.NbClasses(); ++c)
            for (int i = 0; i < ecole.GetClasse(c)->NbEleves(); ++i) {
                const TEleve *e = ecole.GetClasse(c)->GetEleve(i);
                // An empty classeCode lifts the class filter and gives the present pupils of the
                // whole year; those who left are skipped either way.
                if (!e->FlgSortie && (classeCode.isEmpty() || e->CLASSE_CODE == classeCode))
                    ids << e->ELEVE_ID;
            }
        return ids;
    }

    // Declared first and therefore destroyed last, after the members below it. Keep it at the top
    // when adding members.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TdmComposant module;
    ScriptedMessageResponder boxes; // a box no test expects fails the test
};
