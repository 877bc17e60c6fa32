// Country names the school's country table does not know (a new database's
// table is empty): the transfer reports them and keeps the pupil's stored
// birth country, nationality, address country and second responsable's
// country; a name the table knows (typed in, or loaded from the reference
// lists' files) is written.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/ImportListesReference.h"
#include "organisation/tests/fixtures/ListesReferenceFixture.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "statistics/SielImport.h"
#include "statistics/SielTransfert.h"
#include "statistics/tests/SielFixture.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace siel_test;

namespace {

// Transfers one file of three pupils twice against a database built anew for each case: the first
// pass creates them, the second updates them. Each case names the rows of the country table, the
// "Pays inconnu" messages expected and the four country codes expected after each pass. Transfere
// reads and transfers the file and hands back the reader, whose messages are compared; PaysStockes
// then reads the codes back from the database. Between the passes SQL sets every code to FR, which
// no pupil's line mentions, so a kept code can be told from a written or an erased one. The
// fixture puts back the global parameters and the clock that the cases change.
constexpr int kAnneePi = 2024;
constexpr int kElevesPi = 3;

// CODE_PAYS_NAIS, CODE_NATIONALITE, the address's CODE_PAYS and
// RESPONSABLE2_CODE_PAYS of the pupil, joined by "|".
QString PaysStockes(const QString &matricule)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(
        QStringLiteral("SELECT E.CODE_PAYS_NAIS, E.CODE_NATIONALITE, A.CODE_PAYS, A.RESPONSABLE2_CODE_PAYS "
                       "FROM ELEVES E JOIN ADRESSE A ON A.ELEVE_ID = E.ELEVE_ID "
                       "WHERE E.MATRICULE = :sMatricule"));
    q.ParamByName(QStringLiteral("sMatricule")).SetAsString(matricule);
    q.Open();
    // Stays in place when the query finds no row, for want of the pupil or of his address (the
    // join needs both), so that a missing pupil does not read like four empty codes, "|||".
    QStringList pays{QStringLiteral("absent")};
    if (!q.IsEmpty()) {
        pays.clear();
        // Follows the column order of the SELECT: birth country, nationality, address, second
        // responsable. Padding round a code does not count in the comparison.
        for (int i = 0; i < 4; ++i)
            pays << q.Fields(i).AsString().trimmed();
    }
    q.Close();
    return pays.join(u'|');
}

QString Matricule(int n)
{
    // Pads the number to five digits: 1 gives "M00001".
    return QStringLiteral("M%1").arg(n, 5, 10, QChar(u'0'));
}

// Holds what outlives a single case. The database is not among it: the test builds one per case,
// so that the country rows of one case cannot reach the next.
class SielPaysInconnus : public ::testing::Test
{
protected:
    // The copy is taken here, before the test body writes its own year and file source into
    // GlobalParams.
    SielPaysInconnus() : avant(GlobalParams)
    {
        // A date inside school year 2024, so that the result does not depend on the day the test
        // runs.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 10, 0, 0));
    }
    ~SielPaysInconnus() override
    {
        Clock::Reset();
        GlobalParams = avant;
    }

    // Pupils 1 to kElevesPi born in Morocco, Italians, living in Belgium,
    // their second responsable in Spain, read with the school's own country
    // table and transferred.
    std::unique_ptr<TSiel> Transfere(TBilanTransfertSiel &bilan)
    {
        QList<QStringList> lignes;
        for (int n = 1; n <= kElevesPi; ++n) {
            // The address country is left as EleveValide gives it; the other three countries are
            // set below.
            Eleve e = EleveValide(TSourceSiel::Ordinaire, kAnneePi, n);
            e.insert(TChampSiel::CodePaysNais, QStringLiteral("Maroc"));
            // The spaces are deliberate: the name must still match "Italie" in the table, and the
            // message must quote it without them.
            e.insert(TChampSiel::CodeNationalite, QStringLiteral(" Italie "));
            e.insert(TChampSiel::Resp2CodePays, QStringLiteral("Espagne"));
            lignes.append(CellulesEleve(TSourceSiel::Ordinaire, e));
        }
        // The tables of a year of its own: the transfer frees and reloads its year.
        const std::unique_ptr<TEcole> lecture = Annee();
        auto siel = std::make_unique<TSiel>(ParametresDeTest(QStringLiteral("Siel (ordinaire)"), kAnneePi),
                                            ReferentielsSiel(*lecture));
        siel->SetStudentList({}, false);
        // The counter gives every pass its own file, f1.csv, f2.csv and so on, in the one
        // temporary directory.
        EXPECT_TRUE(siel->OpenFile(EcritFichier(dir, QStringLiteral("f%1.csv").arg(++fichiers),
                                                ContenuFichier(TSourceSiel::Ordinaire, lignes))));
        std::unique_ptr<TEcole> ecole = Annee();
        TDialoguesSiel d;
        // An empty date means no exit. All the pupils are in the file anyway.
        d.dateSortie = [](TEleve *) { return TDateTime(); };
        // The new year is built first, then the assignment frees the old one, so a pointer to the
        // former year is dead once this returns. The local variable keeps the ownership.
        d.rechargeEcole = [&ecole] {
            ecole = Annee();
            return ecole.get();
        };
        TEcole *annee = ecole.get();
        TTransfertSiel t(*siel, annee, d);
        bilan = t.Transfer();
        // The reader is handed back because the messages and the rows in error are checked on it
        // after the transfer object is gone.
        return siel;
    }

    static std::unique_ptr<TEcole> Annee()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneePi, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    TQuioGlobalParams avant;
    QTemporaryDir dir;
    int fichiers = 0;
};

TEST_F(SielPaysInconnus, UnknownNamesAreReportedAndTheStoredCodesKept)
{
    // In the four templates %1 stands for the pupil's number, used twice, and %2 for his
    // matricule. Only the country and the last words differ.
    const QString naissanceGardee = QStringLiteral("Pays inconnu pour l'élève Elève%1 Prénom%1 (matricule "
                                                   "%2) : « Maroc » n'est pas dans la liste des pays, "
                                                   "le pays de naissance enregistré est conservé.");
    const QString nationaliteGardee = QStringLiteral("Pays inconnu pour l'élève Elève%1 Prénom%1 (matricule "
                                                     "%2) : « Italie » n'est pas dans la liste des pays, "
                                                     "la nationalité enregistrée est conservée.");
    const QString adresseGardee = QStringLiteral("Pays inconnu pour l'élève Elève%1 Prénom%1 (matricule "
                                                 "%2) : « Belgique » n'est pas dans la liste des pays, "
                                                 "le pays de l'adresse enregistré est conservé.");
    const QString resp2Garde = QStringLiteral("Pays inconnu pour l'élève Elève%1 Prénom%1 (matricule "
                                              "%2) : « Espagne » n'est pas dans la liste des pays, "
                                              "le pays du second responsable enregistré est conservé.");
    struct Cas
    {
        const char *nom;
        QString listePays; // the rows of LISTE_PAYS, none in a new database
        // Codes in the form PaysStockes returns. After creation an unknown country is empty; after
        // the update it is the FR set by hand.
        QString apresCreation, apresMiseAJour;
        // Points at the templates above, in the order in which one pupil's messages must come.
        QList<const QString *> lignes;
        bool listesImportees = false; // the sample reference lists' files loaded
    };
    // In the third case Italy and Spain are missing from the table: creation stores "MA||BE|", and
    // the update keeps FR in those two places, "MA|FR|BE|FR". In the second case "Italie" and
    // "Espagne" stand only in LIBELLE_PAYS2, so both label columns have to be searched.
    const Cas cas[] = {
        {"liste vide",
         QString(),
         QStringLiteral("|||"),
         QStringLiteral("FR|FR|FR|FR"),
         {&naissanceGardee, &nationaliteGardee, &adresseGardee, &resp2Garde}},
        {"pays connus",
         QStringLiteral("('MA', 'Maroc', NULL), ('IT', 'Italia', 'Italie'), ('BE', 'Belgique', NULL), "
                        "('ES', 'España', 'Espagne')"),
         QStringLiteral("MA|IT|BE|ES"),
         QStringLiteral("MA|IT|BE|ES"),
         {}},
        {"nationalité et second responsable inconnus",
         QStringLiteral("('MA', 'Maroc', NULL), ('BE', 'Belgique', NULL)"),
         QStringLiteral("MA||BE|"),
         QStringLiteral("MA|FR|BE|FR"),
         {&nationaliteGardee, &resp2Garde}},
        {"listes importées",
         QString(),
         QStringLiteral("MA|IT|BE|ES"),
         QStringLiteral("MA|IT|BE|ES"),
         {},
         true},
    };
    for (const Cas &c : cas) {
        RegisterDemoSchema();
        TestDataModule env;
        // No pupils of its own: those in the database all come from the file, so the counts and
        // the updates without a WHERE concern these three alone.
        BuildSchoolFixture({.students = 0, .year = kAnneePi});
        GlobalParams.ANNEE = kAnneePi;
        GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
        GlobalParams.NOCHK_GRIL = false;
        GlobalParams.IMPLANTA.clear();
        // With no rows to add, the statement would end at VALUES and be invalid SQL.
        if (!c.listePays.isEmpty())
            DataModule1->DBItm->Execute(
                QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS, LIBELLE_PAYS2) VALUES ") +
                c.listePays);
        if (c.listesImportees) {
            // The import runs under a user with all rights. The former user is put back before the
            // ASSERT below, which leaves the test at once when it fails.
            const TUser sauveUser = CurrentUser;
            CurrentUser = UtilisateurTousDroits();
            const TImportWBEResultat r =
                ImportListesCsvDossier(*DataModule1->DBItm, ListesReferenceFixtureDir(), ListesReference());
            CurrentUser = sauveUser;
            ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
        }
        // Has no answers scripted and covers both passes: it is there to show at the end that no
        // box was opened.
        ScriptedMessageResponder boites;
        // The file's pupils are created, then the secretary sets their codes
        // by hand; the next file updates them.
        for (const bool creation : {true, false}) {
            TBilanTransfertSiel bilan;
            const std::unique_ptr<TSiel> siel = Transfere(bilan);
            EXPECT_TRUE(bilan.termine) << c.nom;
            EXPECT_EQ(creation ? bilan.nouveaux : bilan.anciens, kElevesPi) << c.nom;
            // An unknown country is only reported; it does not put the pupil's row in error.
            EXPECT_TRUE(siel->LignesEnErreur().isEmpty()) << c.nom;
            QStringList attendues;
            // Grouped by pupil, then by country: the empty table gives 3 x 4 = 12 messages, the
            // third case 3 x 2 = 6. The first arg() fills both %1, the second %2.
            for (int n = 1; n <= kElevesPi; ++n)
                for (const QString *ligne : c.lignes)
                    attendues.append(ligne->arg(n).arg(Matricule(n)));
            QStringList signalees;
            // Other messages of the reader are left out of the comparison.
            for (const QString &m : siel->Messages())
                if (m.startsWith(QStringLiteral("Pays inconnu")))
                    signalees.append(m);
            EXPECT_EQ(signalees, attendues) << c.nom;
            for (int n = 1; n <= kElevesPi; ++n)
                EXPECT_EQ(PaysStockes(Matricule(n)), creation ? c.apresCreation : c.apresMiseAJour)
                    << c.nom << " " << n;
            // Without this step the second pass could not show that a code is kept: the codes left
            // empty by the creation would look the same whether kept or erased.
            if (creation) {
                DataModule1->DBItm->Execute(
                    QStringLiteral("UPDATE ELEVES SET CODE_PAYS_NAIS = 'FR', CODE_NATIONALITE = 'FR'"));
                DataModule1->DBItm->Execute(
                    QStringLiteral("UPDATE ADRESSE SET CODE_PAYS = 'FR', RESPONSABLE2_CODE_PAYS = 'FR'"));
            }
        }
        EXPECT_TRUE(boites.Shown().isEmpty()) << c.nom;
    }
}

} // namespace
