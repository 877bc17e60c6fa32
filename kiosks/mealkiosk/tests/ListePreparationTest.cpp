// The numbered sandwich list: shelf letters by service, numbers given once
// and for good, the rows and columns of the list, and two workstations
// numbering one day at once.

#include "kiosks/mealkiosk/ListePreparation.h"

#include "core/Class_LogTechnique.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/MealsSchema.h"
#include "meals/NumerosServices.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Classe2.h"
#include "platform/DbError.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/AutrePoste.h"

#include <QHash>

namespace {

// A database fixture for the list tests: a school year with one pupil from each of three classes
// and two staff members, plus helpers that set class services, store meals, build the list and
// read back what was stored. Tests compare the list returned by ConstruitListePreparation with the
// REPAS_ELEVE rows themselves, so a number shown but not saved, or saved but not shown, is caught.
class ListePreparationDb : public RepasAnneeDb
{
protected:
    ListePreparationDb()
    {
        {
            // The year lives only in this inner block. Identifiers, codes and names are copied
            // out, because pointers into it would dangle once it is released.
            auto ecole = LoadYear();
            m1 = PupilOfClass(*ecole, 'M');
            p = PupilOfClass(*ecole, 'P');
            s = PupilOfClass(*ecole, '1');
            codeM = ecole->GetEleveById(m1)->CLASSE_CODE;
            codeP = ecole->GetEleveById(p)->CLASSE_CODE;
            codeS = ecole->GetEleveById(s)->CLASSE_CODE;
            nomM = ecole->GetEleveById(m1)->GetNomPrenom();
            nomP = ecole->GetEleveById(p)->GetNomPrenom();
            nomS = ecole->GetEleveById(s)->GetNomPrenom();
        }
        staff1 = school.staffIds.value(0);
        staff2 = school.staffIds.value(1);
        // Puts the second staff member in service 2, which the tests expect on list 8002, while
        // the first appears on list 8000.
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET NUM_SERVICE = 2 WHERE PERSONNEL_ID = %1").arg(staff2));
    }

    // Hides the base method of the same name and returns the identifier instead of a pointer, so
    // the result outlives the year it was looked up in. The qualified call is what keeps it from
    // calling itself.
    int PupilOfClass(TEcole &ecole, char first) const
    {
        return RepasAnneeDb::PupilOfClass(ecole, first)->ELEVE_ID;
    }

    // The class codes' services: the pupils' classes on their own site.
    static void Services(const QList<std::pair<QString, int>> &codes)
    {
        auto ecole = LoadYear();
        TClasses2 *classes2 = ecole->GetClasses2();
        // A code may exist on several sites, so each class carrying it gets a row for its own
        // site. A class that already has a row is skipped and keeps its service: calling this
        // again cannot change a service already set.
        for (const auto &[code, service] : codes)
            for (int c = 0; c < ecole->NbClasses(); ++c)
                if (ecole->GetClasse(c)->ClasseCode == code &&
                    !classes2->Find(code, ecole->GetClasse(c)->CodeImplantation)) {
                    auto *l = new TClasse2;
                    l->CODE_CLASSE = code;
                    l->IMPLANTATION = ecole->GetClasse(c)->CodeImplantation;
                    l->NUM_SERVICE = service;
                    classes2->Add(l);
                }
        // A failed ASSERT leaves only this helper, not the calling test. Callers must load the
        // year again after this call to work with the new services.
        ASSERT_TRUE(classes2->SaveKeepIds());
    }

    // A meal of today: a pupil's (staff 0) or a staff member's.
    int Repas(int eleve, int personnel, int type, QList<int> supplements = {}, const QString &lettre = {},
              int numero = 0) const
    {
        TRepasEleves l(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = jour;
        r->FLG_RESERVATION = true;
        // With the defaults, an empty letter and 0, the meal is not numbered yet. Passing both
        // stores a row that looks numbered earlier, such as "B" and 1 for B1.
        r->CODE_RANGEE = lettre;
        r->NUMERO = numero;
        for (int i = 0; i < supplements.size(); ++i)
            r->TYPE_SUPPLEMENT[size_t(i)] = supplements[i];
        l.Add(r);
        EXPECT_TRUE(l.Save());
        // Read after Save and while the list still exists, since the row belongs to it.
        return r->Id;
    }

    // "letter number" of each row, by identifier, as stored.
    static QHash<int, QString> Rangees()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT REPAS_ELEVE_ID, CODE_RANGEE, NUMERO FROM REPAS_ELEVE"));
        q.Open();
        QHash<int, QString> r;
        // A row without a number comes out as "0": no letter, then number 0. An identifier that is
        // not in the table gives an empty string instead, so the two cases stay distinct in the
        // tests.
        for (; !q.Eof(); q.Next())
            r.insert(q.Fields(0).AsInteger(),
                     q.Fields(1).AsString().trimmed() + QString::number(q.Fields(2).AsInteger()));
        return r;
    }

    // Reads the year and the day afresh on each call, so it sees whatever was stored before.
    // Building the list also numbers its rows in the database. A negative nbServices means the
    // year's own count; passing 0 forces the case where no services are in use.
    TListePreparation Liste(int service, bool trie = false, int nbServices = -1) const
    {
        auto ecole = LoadYear();
        TRepasDateDuJour repasDuJour(kYear, jour, false);
        TOptionsListePreparation o;
        o.Service = service;
        o.NbServices = nbServices >= 0 ? nbServices : ecole->GetNbServicesRepas();
        o.SortPreparationList = trie;
        return ConstruitListePreparation(*ecole, repasDuJour, *ecole->GetTypesRepas(), o);
    }

    static QStringList Colonne(const TListePreparation &l, int c)
    {
        QStringList v;
        // value() gives an empty string for a row that is too short, so a missing cell shows up as
        // a failed comparison rather than a crash.
        for (const QStringList &ligne : l.Lignes)
            v << ligne.value(c);
        return v;
    }

    const TDateTime jour = Day(2025, 1, 15);
    int m1 = 0, p = 0, s = 0, staff1 = 0, staff2 = 0;
    QString codeM, codeP, codeS, nomM, nomP, nomS;
};

} // namespace

TEST(ListePreparationLettres, EachServiceHasItsShelfLetter)
{
    // Services 1 to 20 run from A to T, and 0 shares A with 1. The staff lists 8000 and 8002 take
    // Z and Y from the other end of the alphabet. The values just outside, 21, 8001 and -1, must
    // give no letter.
    const std::pair<int, const char *> cas[] = {{0, "A"}, {1, "A"},    {2, "B"},    {3, "C"},   {20, "T"},
                                                {21, ""}, {8000, "Z"}, {8002, "Y"}, {8001, ""}, {-1, ""}};
    for (const auto &[service, lettre] : cas)
        EXPECT_EQ(LettreRangeeService(service), QString::fromLatin1(lettre)) << service;
}

TEST_F(ListePreparationDb, NumbersFollowTheListAndKeepThoseAlreadyGiven)
{
    Services({{codeM, 2}, {codeP, 2}, {codeS, 3}});
    // Three sandwiches of service 2, the second numbered already; a hot meal
    // of the same service; a sandwich of service 3.
    const int premier = Repas(m1, 0, sandwich.id, {crudites.id});
    // Stored as B1 in advance, so the row listed before it cannot take 1.
    const int deuxieme = Repas(p, 0, sandwich.id, {}, QStringLiteral("B"), 1);
    const int troisieme = Repas(m1, 0, sandwich.id, {sauce.id});
    const int chaud = Repas(p, 0, repas.id);
    const int autre = Repas(s, 0, sandwich.id);

    const TListePreparation l = Liste(2);
    EXPECT_EQ(l.Lettre, QStringLiteral("B"));
    EXPECT_EQ(l.Numerotes, 2);
    // The first row finds 1 taken and gets 2, and the second keeps its 1. The third gets 4, not 3:
    // numbers need not be consecutive, only unique and stable. Numerotes counts just the two rows
    // numbered by this call.
    EXPECT_EQ(Colonne(l, 0), QStringList({"2", "1", "4"}));
    EXPECT_EQ(Colonne(l, 1), QStringList({nomM, nomP, nomM}));
    QHash<int, QString> r = Rangees();
    EXPECT_EQ(r.value(premier), QStringLiteral("B2"));
    EXPECT_EQ(r.value(deuxieme), QStringLiteral("B1"));
    EXPECT_EQ(r.value(troisieme), QStringLiteral("B4"));
    // The hot meal is in the same service but is no sandwich, and the other row belongs to service
    // 3; neither may be touched by the list of service 2.
    EXPECT_EQ(r.value(chaud), QStringLiteral("0"));
    EXPECT_EQ(r.value(autre), QStringLiteral("0"));

    // Printed again, for this service or another: no number changes.
    const TListePreparation encore = Liste(2, true);
    EXPECT_EQ(encore.Numerotes, 0);
    // With sorting on, the same three rows come out in number order, still holding the numbers
    // from the first run.
    EXPECT_EQ(Colonne(encore, 0), QStringList({"1", "2", "4"}));
    const TListePreparation service3 = Liste(3);
    // Numbering starts again at 1 under the letter C, independently of what B has used.
    EXPECT_EQ(Colonne(service3, 0), QStringList({"1"}));
    r = Rangees();
    EXPECT_EQ(r.value(premier), QStringLiteral("B2"));
    EXPECT_EQ(r.value(troisieme), QStringLiteral("B4"));
    EXPECT_EQ(r.value(autre), QStringLiteral("C1"));
}

TEST_F(ListePreparationDb, WhoIsListedFollowsTheServicesInUse)
{
    const int mS = Repas(m1, 0, sandwich.id);
    const int sS = Repas(s, 0, sandwich.id);
    const int st1 = Repas(0, staff1, sandwich.id);
    const int st2 = Repas(0, staff2, sandwich.id);
    const struct
    {
        const char *cas;
        bool services; // codeM 1, codeS 2
        int service;
        QList<int> listes; // meal rows in list order
        const char *lettre;
    } cas[] = {
        {"sans services, service 2 demandé", false, 2, {mS, sS, st1, st2}, "B"},
        {"sans services, service hors table", false, 8001, {mS, sS, st1, st2}, ""},
        {"service 1", true, 1, {mS}, "A"},
        {"service 2", true, 2, {sS}, "B"},
        {"personnel 1", true, 8000, {st1}, "Z"},
        {"personnel 2", true, 8002, {st2}, "Y"},
    };
    bool servicesPoses = false;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        if (c.services && !servicesPoses) {
            Services({{codeM, 1}, {codeS, 2}});
            servicesPoses = true;
        }
        // Numbers already given are kept, so without this reset a row would carry its letter and
        // number from one case into the next.
        ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 0, CODE_RANGEE = NULL"));
        const TListePreparation l = Liste(c.service);
        EXPECT_EQ(l.Lettre, QString::fromLatin1(c.lettre));
        ASSERT_EQ(l.Lignes.size(), c.listes.size());
        const QHash<int, QString> r = Rangees();
        // Every row was cleared, so numbers follow list order from 1. For service 8001 the letter
        // is empty and the first row reads just "1".
        for (int i = 0; i < c.listes.size(); ++i)
            EXPECT_EQ(r.value(c.listes[i]), QString::fromLatin1(c.lettre) + QString::number(i + 1)) << i;
    }
}

TEST_F(ListePreparationDb, ColumnsAreTheSandwichesThenTheSupplementsAndShareThePageWhenTooWide)
{
    const TypeFixture autre1 = AddType("Fromage", kTypeRepasSandwich, 3, 30);
    const TypeFixture vieux = AddType("Ancien pain", kTypeRepasSandwich, 0, 200);
    // An obsolete type must get no column, so "Ancien pain" is absent from the titles below.
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_OBSOLETE = 1 WHERE REPAS_TYPE_ID = %1").arg(vieux.id));
    {
        TTypesRepas types;
        QStringList titres;
        QList<int> largeurs, ids;
        ColonnesListePreparation(types, 760, titres, largeurs, ids);
        EXPECT_EQ(titres, QStringList({"", "", "Sandwich", "Fromage", "Crudités", "Sauce"}));
        EXPECT_EQ(largeurs, QList<int>({25, 185, 40, 40, 40, 40}));
        // The first two columns stand for no meal type, so only the identifiers from the third on
        // are compared.
        EXPECT_EQ(ids.mid(2), QList<int>({sandwich.id, autre1.id, crudites.id, sauce.id}));
    }
    // Eighteen type columns (720) keep their width; twenty (800) share it.
    const std::pair<int, int> cas[] = {{18, 40}, {20, 34}};
    // Four type columns exist already: Sandwich, Fromage, Crudités and Sauce. The counter carries
    // over between cases, so the first adds 14 types and the second only 2 more.
    int ajoutes = 4;
    for (const auto &[colonnes, largeur] : cas) {
        SCOPED_TRACE(colonnes);
        for (; ajoutes < colonnes; ++ajoutes)
            AddType(QStringLiteral("Garniture %1").arg(ajoutes).toUtf8().constData(), kTypeRepasSandwich, 4,
                    10);
        TTypesRepas types;
        QStringList titres;
        QList<int> largeurs, ids;
        ColonnesListePreparation(types, 760, titres, largeurs, ids);
        ASSERT_EQ(largeurs.size(), colonnes + 2);
        EXPECT_EQ(largeurs.mid(0, 2), QList<int>({25, 185}));
        for (int c = 2; c < largeurs.size(); ++c)
            EXPECT_EQ(largeurs[c], largeur) << c;
    }
}

TEST_F(ListePreparationDb, CrossesStandUnderTheSandwichAndItsSupplements)
{
    const TypeFixture jambon = AddType("Jambon", kTypeRepasSandwich, 0, 300);
    // Entered first but expected last: Jambon was created after the other types, and rows are
    // ordered by meal type before identifier.
    Repas(m1, 0, jambon.id, {sauce.id});
    Repas(p, 0, sandwich.id, {crudites.id, sauce.id});
    // A supplement ordered alone is a sandwich-family row: listed, no cross under itself.
    Repas(s, 0, crudites.id);
    // A service count of 0 lists all three pupils without setting up any class services.
    const TListePreparation l = Liste(0, false, 0);
    EXPECT_EQ(l.Titres.mid(2), QStringList({"Sandwich", "Jambon", "Crudités", "Sauce"}));
    // Rows by meal type, then identifier.
    EXPECT_EQ(l.Lignes, QList<QStringList>({{"1", nomP, "X", " ", "X", "X"},
                                            {"2", nomS, " ", " ", " ", " "},
                                            {"3", nomM, " ", "X", " ", "X"}}));
}

TEST_F(ListePreparationDb, TwoWorkstationsNeverGiveOneNumberTwice)
{
    // Services 0 and 1 share the letter A, and so one numbering.
    Services({{codeP, 1}, {codeS, 3}});
    // This pupil's class is given no service, so the meal belongs to list 0, while the next one
    // belongs to list 1.
    const int repasM = Repas(m1, 0, sandwich.id);
    const int repasP = Repas(p, 0, sandwich.id);
    auto ecole = LoadYear();
    const int nbServices = ecole->GetNbServicesRepas();
    TOptionsListePreparation service0{.Service = 0, .NbServices = nbServices};
    TOptionsListePreparation service1{.Service = 1, .NbServices = nbServices};
    // This workstation read the day before the other numbered it.
    TRepasDateDuJour lu0(kYear, jour, false);
    TRepasDateDuJour lu1(kYear, jour, false);

    TAutrePoste autre;
    autre.Execute([&] {
        TRepasDateDuJour leur(kYear, jour, false);
        const TListePreparation l =
            ConstruitListePreparation(*ecole, leur, *ecole->GetTypesRepas(), service0);
        EXPECT_EQ(Colonne(l, 0), QStringList({"1"}));
    });
    // Service 1 here: A1, free in what this one read, was taken; A2 is given.
    const TListePreparation ici = ConstruitListePreparation(*ecole, lu1, *ecole->GetTypesRepas(), service1);
    EXPECT_EQ(Colonne(ici, 0), QStringList({"2"}));
    // Service 0 here: the row the other numbered keeps its number.
    const TListePreparation encore =
        ConstruitListePreparation(*ecole, lu0, *ecole->GetTypesRepas(), service0);
    EXPECT_EQ(Colonne(encore, 0), QStringList({"1"}));
    // Zero shows that the stored A1 was taken over from the database and not given again, even
    // though lu0 holds that row without a number.
    EXPECT_EQ(encore.Numerotes, 0);
    const QHash<int, QString> r = Rangees();
    EXPECT_EQ(r.value(repasM), QStringLiteral("A1"));
    EXPECT_EQ(r.value(repasP), QStringLiteral("A2"));
}

TEST_F(ListePreparationDb, ANumberGivenMeanwhileIsSkippedOnceTheOtherCommits)
{
    Services({{codeP, 1}, {codeS, 3}});
    const int repasM = Repas(m1, 0, sandwich.id);
    const int repasP = Repas(p, 0, sandwich.id);
    auto ecole = LoadYear();
    TRepasDateDuJour lu(kYear, jour, false);
    // The other workstation gives A1 and commits a moment later.
    TPosteEnParallele autre(
        [repasM](TDatabase &db) {
            TQuery q(&db);
            q.SQL().Add(QStringLiteral("UPDATE REPAS_ELEVE SET CODE_RANGEE = 'A', NUMERO = 1 "
                                       "WHERE REPAS_ELEVE_ID = :iId"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(repasM);
            q.ExecSQL();
        },
        600);
    // Makes sure the other update is already holding its lock. Otherwise the list could be built
    // first and take A1 itself, and the test would depend on timing.
    autre.AttendVerrou();
    TOptionsListePreparation o{.Service = 1, .NbServices = ecole->GetNbServicesRepas()};
    const TListePreparation l = ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), o);
    // Ends the parallel work before the stored rows are read, and checks that it reported nothing.
    EXPECT_TRUE(autre.Fin().isEmpty());
    EXPECT_EQ(Colonne(l, 0), QStringList({"2"}));
    const QHash<int, QString> r = Rangees();
    EXPECT_EQ(r.value(repasM), QStringLiteral("A1"));
    EXPECT_EQ(r.value(repasP), QStringLiteral("A2"));
}

TEST_F(ListePreparationDb, AnOlderDatabaseHoldingANumberTwiceIsToldAndIndexedOnceResolved)
{
    TDatabase &db = *DataModule1->DBItm;
    // PostgreSQL folds unquoted names to lower case, hence the UPPER; SQLite keeps the name as it
    // was written.
    const QString indexSql =
        TestDatabase::UsesPostgres()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE UPPER(indexname) = 'UX_REPAS_ELEVE_1'")
            : QStringLiteral(
                  "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'UX_REPAS_ELEVE_1'");
    const QString rapports =
        QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE TYPE_LOG = %1 AND TYPE_ACTION = %2")
            .arg(kLogRangeesEnDoubleType)
            .arg(kLogRangeesEnDoubleAction);
    ASSERT_EQ(FirstValue(indexSql).toInt(), 1);
    // Rows without a letter are never compared.
    Repas(m1, 0, sandwich.id);
    Repas(p, 0, sandwich.id);
    const int double1 = Repas(s, 0, sandwich.id, {}, QStringLiteral("B"), 5);
    EXPECT_ANY_THROW(Repas(m1, 0, sandwich.id, {}, QStringLiteral("B"), 5));

    // Recreates the state of a database from before the index: with it gone, a second B5 on the
    // same day can be stored.
    ExecSql(QStringLiteral("DROP INDEX UX_REPAS_ELEVE_1"));
    const int double2 = Repas(m1, 0, sandwich.id, {}, QStringLiteral("B"), 5);
    // Each pass stands for one program start. Startup must succeed, leave the index out while the
    // duplicate exists, and change no row. The report count stays at 1 after the second pass, so a
    // known duplicate is not logged at every start.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_THROW(Schema::Ensure(db));
        EXPECT_EQ(FirstValue(indexSql).toInt(), 0);
        ASSERT_EQ(FirstValue(rapports).toInt(), 1);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT MESSAGE FROM LOG_TECHNIQUE WHERE TYPE_ACTION = %1")
                                 .arg(kLogRangeesEnDoubleAction))
                      .toString(),
                  QStringLiteral("Numéros de sandwichs en double, gardés : 15/01/2025 B5 (2 lignes)"));
    }
    // Put right by hand: the next start makes the index.
    ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 6 WHERE REPAS_ELEVE_ID = %1").arg(double2));
    ASSERT_NO_THROW(Schema::Ensure(db));
    EXPECT_EQ(FirstValue(indexSql).toInt(), 1);
    try {
        ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 5 WHERE REPAS_ELEVE_ID = %1").arg(double2));
        // Reached only if the update back to B5 goes through.
        ADD_FAILURE() << "the unique index must refuse a number given twice";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
    }
    // The row that held B5 first has kept it throughout; only the row changed by hand is
    // different.
    EXPECT_EQ(Rangees().value(double1), QStringLiteral("B5"));
}

TEST_F(ListePreparationDb, NumberingNeedsTheChangeRightAndTheMealsModule)
{
    const int sandwichM = Repas(m1, 0, sandwich.id);
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        if (u.manque == TManqueDroit::AnneePassee)
            continue;
        SCOPED_TRACE(u.nom);
        // The previous user may have been allowed to number the meal. Without this reset, A1 would
        // still be stored and a refusal could not be told from a success.
        ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 0, CODE_RANGEE = NULL"));
        auto ecole = LoadYear();
        TRepasDateDuJour lu(kYear, jour, false);
        TOptionsListePreparation o{.Service = 0, .NbServices = 0};
        // Opened after the year and the day are loaded, so that the user's rights bear on the
        // numbering and not on the preparation of the test.
        SessionDroits session(u.user);
        if (RefuseAttendu(u.manque, {.module = true})) {
            EXPECT_THROW(ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), o), EDroitRefuse);
            // A refusal must come before any change: neither the copy in memory nor the stored row
            // may have received a number.
            EXPECT_EQ(lu.GetItem(0)->NUMERO, 0);
            EXPECT_EQ(Rangees().value(sandwichM), QStringLiteral("0"));
        } else {
            EXPECT_EQ(Colonne(ConstruitListePreparation(*ecole, lu, *ecole->GetTypesRepas(), o), 0),
                      QStringList({"1"}));
            EXPECT_EQ(Rangees().value(sandwichM), QStringLiteral("A1"));
        }
    }
}
