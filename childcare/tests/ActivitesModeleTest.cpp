// The school outings: their states and transitions, costs, supervisors,
// conflicts, period filter, pupils, fee link and storage on the database,
// the year's cached lists, the summaries and the demo.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/DemoActivites.h"
#include "childcare/ResumeActivite.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "fees/ListeTypeFrais.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace activites_modele_test {

// Gives midnight of the day: the time part is zero, which lets a date be compared directly with a
// stored DATE_ field and lets an hour be added to it.
TDateTime J(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Gives a time of day on the zero date, that is a fraction of a day. A full moment is made by
// adding its Value() to a date, as in J(2025, 3, 12) + H(16, 0).Value().
TDateTime H(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0);
}

// Amounts are parsed from text with a decimal comma, "12,5" for twelve and a half, so that the
// expected values do not go through a floating-point literal.
Currency E(const char *texte)
{
    return Currency::FromString(QString::fromLatin1(texte));
}

// ---------------------------------------------------------------- items alone

TEST(ActiviteItem, StateFollowsDatesRefusalAndNotice)
{
    struct Cas
    {
        const char *nom;
        TDateTime dd, da, impression;
        bool refus;
        TEtatActivite etat;
        const char *libelle;
        bool enTraitement, acceptee, modifiable;
    };
    const TDateTime d = J(2024, 10, 1);
    // Without a request date the state is EnCreation, whatever the refusal flag or the notice date
    // hold. Once there is a request, refusal, acceptance and notice decide. The organiser may
    // change the activity in EnCreation and Refusee only. Adding 2 to a TDateTime moves it two
    // days on.
    const Cas cas[] = {
        {"brouillon", {}, {}, {}, false, TEtatActivite::EnCreation, "En création", false, false, true},
        {"brouillon refusé", {}, {}, {}, true, TEtatActivite::EnCreation, "En création", false, false, true},
        {"envoyée", d, {}, {}, false, TEtatActivite::EnTraitement, "En traitement", true, false, false},
        {"refusée", d, {}, {}, true, TEtatActivite::Refusee, "Refusé", false, false, true},
        {"acceptée", d, d + 2, {}, false, TEtatActivite::Acceptee, "Accepté", false, true, false},
        {"avis envoyé", d, d + 2, d + 3, false, TEtatActivite::Imprimee, "Imprimé", false, true, false},
        // The notice of an activity taken back to revision no longer counts.
        {"avis puis révision", {}, {}, d + 3, false, TEtatActivite::EnCreation, "En création", false, false, true},
    };
    for (const Cas &c : cas) {
        TActivite a;
        a.DATE_DEMANDE = c.dd;
        a.DATE_ACCEPTATION = c.da;
        a.IMPRESSION_DATE = c.impression;
        a.FLG_REFUS = c.refus;
        EXPECT_EQ(a.GetEtat(), c.etat) << c.nom;
        EXPECT_EQ(a.GetLibelleEtat(), QString::fromUtf8(c.libelle)) << c.nom;
        EXPECT_EQ(a.IsEnTraitement(), c.enTraitement) << c.nom;
        EXPECT_EQ(a.IsAcceptee(), c.acceptee) << c.nom;
        EXPECT_EQ(a.IsModifiableParOrganisateur(), c.modifiable) << c.nom;
    }
}

TEST(ActiviteItem, TransitionsWriteOnlyTheirFields)
{
    // One activity goes through the whole cycle, so each step starts from the fields the previous
    // one left and the order of the calls matters. The hour 15:30 is there to show that it gets
    // dropped.
    const TDateTime jour = TDateTime::EncodeDateTime(2024, 11, 4, 15, 30, 0, 0);
    TActivite a;
    a.Soumet(jour);
    EXPECT_EQ(a.DATE_DEMANDE, J(2024, 11, 4)); // the day, not the hour
    EXPECT_EQ(a.GetEtat(), TEtatActivite::EnTraitement);
    a.Refuse();
    EXPECT_EQ(a.GetEtat(), TEtatActivite::Refusee);
    // The second request is dated 5 November, replacing the 4th, and lifts the refusal; without
    // that the activity would stay in Refusee.
    a.Soumet(jour + 1); // sent again by the organiser
    EXPECT_FALSE(a.FLG_REFUS);
    a.Accepte(jour + 2);
    EXPECT_EQ(a.DATE_ACCEPTATION, J(2024, 11, 6));
    EXPECT_EQ(a.GetEtat(), TEtatActivite::Acceptee);
    a.MarqueAvisEnvoye(jour + 3, QStringLiteral("Marie Durant"));
    EXPECT_EQ(a.GetEtat(), TEtatActivite::Imprimee);
    EXPECT_EQ(a.IMPRESSION_USER, QStringLiteral("Marie Durant"));
    // Refusing an accepted activity clears its acceptance date but keeps the request date, here
    // the 5 November of the second request.
    a.Refuse();
    EXPECT_TRUE(a.DATE_ACCEPTATION.IsZero());
    EXPECT_EQ(a.DATE_DEMANDE, J(2024, 11, 5));
    // Going back to revision clears the request date, and that alone is enough to bring the state
    // back to EnCreation.
    a.DemandeRevision();
    EXPECT_TRUE(a.DATE_DEMANDE.IsZero());
    EXPECT_FALSE(a.FLG_REFUS);
    EXPECT_EQ(a.GetEtat(), TEtatActivite::EnCreation);
}

TEST(ActiviteItem, FinalCostAndItsWholeEuroSummary)
{
    struct Cas
    {
        const char *cout, *amicale, *final, *resume;
    };
    // The final cost is COUT_SANS_AMICALE less COUT_AMICALE and is not held at zero: 5 - 8,5 gives
    // -3,5. The summary rounds halves away from zero, so 12,5 gives 13, where rounding to even
    // would give 12, and -3,5 gives -4, where rounding up would give -3.
    const Cas cas[] = {
        {"12,5", "0", "12,5", "13"}, {"12,49", "0", "12,49", "12"}, {"20", "7,5", "12,5", "13"},
        {"10", "10", "0", "0"},      {"5", "8,5", "-3,5", "-4"},     {"0", "0", "0", "0"},
    };
    for (const Cas &c : cas) {
        TActivite a;
        a.COUT_SANS_AMICALE = E(c.cout);
        a.COUT_AMICALE = E(c.amicale);
        EXPECT_EQ(a.GetCoutFinal(), E(c.final)) << c.cout << " " << c.amicale;
        EXPECT_EQ(CoutFinalResume(a), QString::fromLatin1(c.resume)) << c.cout << " " << c.amicale;
    }
}

TEST(ActiviteItem, SupervisorsAndSubjectsTexts)
{
    struct Cas
    {
        QStringList encadrants;
        const char *texte;
        int nombre;
    };
    // The first slot is written as it stands and each later filled slot is added with ", " before
    // it. An empty first slot therefore leaves a leading comma, and a first slot of two spaces is
    // kept in the text. The count takes non-blank names only, hence 1 for "  , B. Roy".
    const Cas cas[] = {
        {{"A. Noël", "", "", "", ""}, "A. Noël", 1},
        {{"", "B. Roy", "", "", ""}, ", B. Roy", 1},
        {{"A. Noël", "", "C. Lenoir", "", "E. Blanc"}, "A. Noël, C. Lenoir, E. Blanc", 3},
        {{"  ", "B. Roy", "", "", ""}, "  , B. Roy", 1},
        {{"", "", "", "", ""}, "", 0},
    };
    for (const Cas &c : cas) {
        TActivite a;
        // The loop reads five names without looking at the size, so each row of the table has to
        // give all five, empty ones included.
        for (int i = 0; i < 5; ++i)
            a.ENCADREMENT[i] = c.encadrants[i];
        EXPECT_EQ(a.GetEncadrants(), QString::fromUtf8(c.texte));
        EXPECT_EQ(a.GetNombreEncadrants(), c.nombre) << c.texte;
    }
    TActivite a;
    // The first and the last of the seven subject slots are filled; the five empty ones between
    // them add neither text nor separator.
    a.MATIERE[0] = QStringLiteral("Histoire");
    a.MATIERE[6] = QStringLiteral("Latin");
    EXPECT_EQ(a.GetMatieres(), QStringLiteral("Histoire, Latin"));
    EXPECT_EQ(a.GetTypeActivite(), QStringLiteral("extra-muros"));
    a.FLG_ACTIVITE_ECOLE = true;
    EXPECT_EQ(a.GetTypeActivite(), QStringLiteral("intra-muros"));
}

TEST(ActiviteItem, PeriodEndsOnTheStartDayWithoutReturnDate)
{
    TActivite a;
    a.DATE_DEPART = J(2025, 3, 12);
    a.HEURE_DEPART = H(8, 30);
    a.HEURE_RETOUR = H(16, 0);
    // With no return date the end is the departure day at the return hour: 12 March at 16:00.
    // Giving the same day as return date changes nothing.
    EXPECT_EQ(a.GetDateFin(), J(2025, 3, 12));
    EXPECT_EQ(a.GetFin(), J(2025, 3, 12) + H(16, 0).Value());
    a.DATE_RETOUR = J(2025, 3, 12);
    EXPECT_EQ(a.GetFin(), J(2025, 3, 12) + H(16, 0).Value());
    // A later return date moves only the end: the outing then runs from 12 March 8:30 to 14 March
    // 16:00.
    a.DATE_RETOUR = J(2025, 3, 14);
    EXPECT_EQ(a.GetDebut(), J(2025, 3, 12) + H(8, 30).Value());
    EXPECT_EQ(a.GetFin(), J(2025, 3, 14) + H(16, 0).Value());
}

// ---------------------------------------------------------------- on the database

struct ActSchemas
{
    // Registration sits in a constructor so that it can run as a base class, ahead of the members
    // of the fixture.
    ActSchemas()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
    }
};

// ActSchemas comes first among the bases because C++ builds bases before members: the three
// modules are registered by the time env is constructed. Turning it into a member placed after env
// would break that order.
class ActivitesDb : private ActSchemas, public ::testing::Test
{
protected:
    // A school year is named after the calendar year it starts in, so outings of March 2025 belong
    // to 2024 and one of October 2025 to 2025.
    static constexpr int kAnnee = 2024;

    ActivitesDb() : savedUser(CurrentUser), savedParams(GlobalParams) {}
    ~ActivitesDb() override
    {
        // The fee hook is global and, once installed by a test, holds a lambda that captures that
        // test object. It is emptied here so that no later test calls into a destroyed fixture.
        SetDetachFee({});
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        // ActivitesEcole fixes the clock; the reset is done here, for every test of both fixtures.
        Clock::Reset();
    }

    // Saved through the list, so that the identifier is drawn.
    static TActivite *Activite(TAllActivite &l, const QString &nom, TDateTime jour, TDateTime debut, TDateTime fin,
                               const QStringList &encadrants = {}, TDateTime retour = {})
    {
        auto *a = new TActivite;
        a->NOM_ACTIVITE = nom;
        a->ANNEE_ACTIVITE = l.Annee;
        a->DATE_DEPART = jour;
        a->HEURE_DEPART = debut;
        a->HEURE_RETOUR = fin;
        a->DATE_RETOUR = retour;
        // Names past the fifth are ignored, and slots without a name keep their default.
        for (int i = 0; i < encadrants.size() && i < 5; ++i)
            a->ENCADREMENT[i] = encadrants[i];
        // The list keeps the object, and callers go on using the returned pointer to change it, so
        // the list has to outlive that use.
        l.Add(a);
        // EXPECT and not ASSERT: the fatal macros of GoogleTest return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(l.Save());
        return a;
    }

    // Adds the row without saving it. The caller saves, which lets several rows go in one Save and
    // lets the rights test watch that Save fail.
    static void Participation(TAllActiviteEleve &l, int eleve, int activite, bool etude)
    {
        auto *e = new TActiviteEleve;
        e->ELEVE_ID = eleve;
        e->ACTIVITE_ID = activite;
        e->FLG_ETUDE = etude;
        l.Add(e);
    }

    // Asks the database directly, past the lists, so that a check sees what was really written and
    // not what an object still holds in memory.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are built in the order they are declared, not in the order of the constructor's
    // list: the user and the parameters are copied once env exists. The destructor body puts them
    // back while env is still alive.
    TestDataModule env;
    TUser savedUser;
    TQuioGlobalParams savedParams;
};

TEST_F(ActivitesDb, EveryColumnComesBackAndTheStorageKeepsOneOrZeroAndTheZeroDate)
{
    TAllActivite l(kAnnee);
    auto *a = new TActivite;
    a->NOM_ACTIVITE = QStringLiteral("Château de Bouillon");
    a->ANNEE_ACTIVITE = kAnnee;
    a->DATE_DEPART = J(2025, 4, 2);
    a->HEURE_DEPART = H(8, 15);
    a->LIEU_DEPART = QStringLiteral("L'école");
    a->HEURE_RETOUR = H(17, 45);
    a->LIEU_RETOUR = QStringLiteral("Gare de Namur");
    a->ORGANISATEUR_CODE = QStringLiteral("SECR");
    a->COUT_AMICALE = E("2,5");
    // Four decimals, the full precision of a Currency, so a column that kept only cents would make
    // the comparison below fail.
    a->COUT_SANS_AMICALE = E("14,1234");
    a->TYPE_TRANSPORT = ttCarPrive;
    a->INFO_TRANSPORT = QStringLiteral("Autocars Léon");
    a->REMARQUE = QStringLiteral("Pique-nique");
    a->ADRESSE = QStringLiteral("Rue du Château");
    a->NUMERO = QStringLiteral("10");
    a->BOITE = QStringLiteral("b");
    a->LOCALITE = QStringLiteral("Bouillon");
    a->CODE_POSTAL = QStringLiteral("6830");
    a->PAYS = QStringLiteral("Belgique");
    a->TELEPHONE = QStringLiteral("061 46 42 02");
    a->MAIL = QStringLiteral("info@chateau.be");
    a->RAISON = QStringLiteral("Le Moyen Âge");
    // Each slot gets its own text, so two columns swapped between writing and reading would show
    // up.
    for (int i = 0; i < 5; ++i)
        a->ENCADREMENT[i] = QStringLiteral("Encadrant %1").arg(i);
    for (int i = 0; i < 7; ++i)
        a->MATIERE[i] = QStringLiteral("Cours %1").arg(i);
    a->NOTE = QStringLiteral("Forteresse");
    a->DATE_DEMANDE = J(2025, 3, 1);
    a->FLG_MODIF = true;
    a->FRAIS_ID = 77;
    a->FLG_ACTIVITE_ECOLE = false;
    l.Add(a);
    ASSERT_TRUE(l.Save());
    // The identifier is drawn during Save; it is needed below to compare with the row read back.
    ASSERT_GT(a->Id, 0);

    // A second list of the same year reads the rows anew, so the comparisons are made with the
    // stored values and not with the object just filled.
    TAllActivite relu(kAnnee);
    ASSERT_EQ(relu.Count(), 1);
    const TActivite *r = relu.GetItem(0);
    EXPECT_EQ(r->Id, a->Id);
    EXPECT_EQ(r->NOM_ACTIVITE, a->NOM_ACTIVITE);
    EXPECT_EQ(r->DATE_DEPART, a->DATE_DEPART);
    EXPECT_EQ(r->HEURE_DEPART, a->HEURE_DEPART);
    EXPECT_EQ(r->HEURE_RETOUR, a->HEURE_RETOUR);
    // These three dates were left unset above and have to come back as zero dates.
    EXPECT_TRUE(r->DATE_RETOUR.IsZero());
    EXPECT_TRUE(r->DATE_ACCEPTATION.IsZero());
    EXPECT_TRUE(r->IMPRESSION_DATE.IsZero());
    EXPECT_EQ(r->DATE_DEMANDE, a->DATE_DEMANDE);
    EXPECT_EQ(r->COUT_SANS_AMICALE, E("14,1234"));
    EXPECT_EQ(r->COUT_AMICALE, E("2,5"));
    EXPECT_EQ(r->TYPE_TRANSPORT, ttCarPrive);
    EXPECT_EQ(r->ORGANISATEUR_CODE, QStringLiteral("SECR"));
    EXPECT_EQ(r->ORGANISATEUR_ID, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r->ENCADREMENT[i], a->ENCADREMENT[i]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r->MATIERE[i], a->MATIERE[i]);
    // The text fields are walked through pointers to members, which works because they all have
    // the same type. A new text column has to be added to this list and given a value above, or it
    // goes unchecked.
    for (auto m : {&TActivite::LIEU_DEPART, &TActivite::LIEU_RETOUR, &TActivite::INFO_TRANSPORT, &TActivite::REMARQUE,
                   &TActivite::ADRESSE, &TActivite::NUMERO, &TActivite::BOITE, &TActivite::LOCALITE,
                   &TActivite::CODE_POSTAL, &TActivite::PAYS, &TActivite::TELEPHONE, &TActivite::MAIL,
                   &TActivite::RAISON, &TActivite::NOTE})
        EXPECT_EQ(r->*m, a->*m);
    EXPECT_TRUE(r->FLG_MODIF);
    EXPECT_FALSE(r->FLG_REFUS);
    EXPECT_EQ(r->FRAIS_ID, 77);

    // Flags 1 or 0 and missing dates as the date 0, never NULL.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE FLG_MODIF = 1 AND FLG_REFUS = 0 AND "
                                    "FLG_ACTIVITE_ECOLE = 0")),
              1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE DATE_RETOUR IS NULL OR DATE_ACCEPTATION "
                                    "IS NULL OR IMPRESSION_DATE IS NULL")),
              0);
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT DATE_RETOUR FROM ACTIVITE"));
    q.Open();
    // Day 0 of a TDateTime is 30 December 1899, so this is what an unset date looks like when the
    // column is read as a calendar date.
    EXPECT_EQ(q.Fields(0).AsDateTime().ToDate(), QDate(1899, 12, 30));

    // A row another program wrote with NULLs reads as 0 and false.
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, NOM_ACTIVITE, ANNEE_ACTIVITE) VALUES (900, 'Nue', "
                           "2024)"));
    // The lists above were loaded before the INSERT and do not know row 900; a new one is needed
    // to see it.
    TAllActivite avecNulle(kAnnee);
    const TActivite *n = avecNulle.FindById(900);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->DATE_DEPART.IsZero());
    EXPECT_TRUE(n->DATE_DEMANDE.IsZero());
    EXPECT_FALSE(n->FLG_REFUS);
    EXPECT_EQ(n->FRAIS_ID, 0);
    EXPECT_EQ(n->GetEtat(), TEtatActivite::EnCreation);
}

// A database of the weekly activities only gets the outings' tables and
// counters, its rows kept.
TEST_F(ActivitesDb, ASecondVersionDatabaseGetsTheOutings)
{
    // ACTIVITES holds the weekly activities and ACTIVITE the outings: the names differ by one
    // letter. The Judo row has to survive the upgrade.
    ExecSql(QStringLiteral("INSERT INTO ACTIVITES (ACTIVITE_ID, LIBELLE, ANNEE_SCOLAIRE, DATE_DEBUT, DATE_FIN) "
                           "VALUES (1, 'Judo', 2024, '2024-09-01 00:00:00', '2025-06-30 00:00:00')"));
    TDatabase &db = *DataModule1->DBItm;
    for (const char *table : {"ACTIVITE_ELEVE", "ACTIVITE"})
        db.Execute(QStringLiteral("DROP TABLE ") + QLatin1String(table));
    db.Execute(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME IN ('ACTIVITE', 'ACTIVITE_ELEVE')"));
    // The recorded version is taken back along with the tables and the counters, so that Ensure
    // finds an upgrade from 2 to do.
    db.Execute(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 2 WHERE MODULE = 'childcare'"));

    ASSERT_NO_THROW(Schema::Ensure(db));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM COUNTERS WHERE TABLE_NAME IN ('ACTIVITE', "
                                    "'ACTIVITE_ELEVE')")),
              2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITES")), 1);
    // Saving an outing needs both the new table and a working counter, since the identifier is
    // drawn on the way.
    TAllActivite l(kAnnee);
    Activite(l, QStringLiteral("Sortie"), J(2025, 3, 12), H(8, 0), H(16, 0));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE")), 1);
}

TEST_F(ActivitesDb, PupilsRowsFromTheYearsFirstActivityOn)
{
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, ANNEE_ACTIVITE) VALUES (10, 2023)"));
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, ANNEE_ACTIVITE) VALUES (20, 2024)"));
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, ANNEE_ACTIVITE) VALUES (30, 2025)"));
    int id = 100;
    // Makes rows 101 to 106, pupils 1 and 2 in each of the three activities, with pupil 2 at
    // study.
    for (int activite : {10, 20, 30})
        for (int eleve : {1, 2})
            ExecSql(QStringLiteral("INSERT INTO ACTIVITE_ELEVE (ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID, FLG_ETUDE) "
                                   "VALUES (%1, %2, %3, %4)")
                        .arg(++id)
                        .arg(eleve)
                        .arg(activite)
                        .arg(eleve == 2 ? 1 : 0));
    // FLG_ETUDE is left out on purpose, so it is NULL for pupil 3.
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE_ELEVE (ACTIVITE_ELEVE_ID, ELEVE_ID, ACTIVITE_ID) VALUES (200, 3, 20)"));

    struct Cas
    {
        int annee, premiere, lignes;
    };
    // The list loads the rows whose activity number is at least the first one of its year. There
    // are 7 rows: 2 for activity 10, 3 for 20 and 2 for 30. Year 2024 starts at 20 and gets 3 + 2
    // = 5, later years included. Year 2030 has no activity, so it starts at 0 and gets all 7.
    for (const Cas &c : {Cas{2023, 10, 7}, Cas{2024, 20, 5}, Cas{2025, 30, 2}, Cas{2030, 0, 7}}) {
        TAllActiviteEleve l(c.annee);
        EXPECT_EQ(l.PremiereActivite(), c.premiere) << c.annee;
        EXPECT_EQ(l.Count(), c.lignes) << c.annee;
    }

    TAllActiviteEleve l(2024);
    QList<TActiviteEleve *> lignes;
    EXPECT_EQ(l.GetParticipants(20, lignes), 2); // the NULL flag is a participant
    // The same list is passed again and is refilled, not extended: its first row is now pupil 2,
    // the only one at study.
    EXPECT_EQ(l.GetEtudes(20, lignes), 1);
    EXPECT_EQ(lignes[0]->ELEVE_ID, 2);
    // The flag is part of the search: pupil 2 is found in activity 20 as being at study and not as
    // a participant.
    EXPECT_NE(l.Find(2, 20, true), nullptr);
    EXPECT_EQ(l.Find(2, 20, false), nullptr);
    // Takes the 3 rows of activity 20 out of the 5 loaded, which leaves the 2 of activity 30.
    // After Save the table holds 4 rows, because the 2 of activity 10 were not in this list and
    // stay untouched.
    l.SupprimeActivite(20);
    EXPECT_EQ(l.Count(), 2);
    ASSERT_TRUE(l.Save());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE WHERE ACTIVITE_ID = 20")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE")), 4);

    Participation(l, 5, 30, true);
    ASSERT_TRUE(l.Save());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE_ELEVE WHERE ELEVE_ID = 5 AND FLG_ETUDE = 1")), 1);
}

// Touching periods do not conflict; names match trimmed, case kept; the
// activity being edited is left out and the last match wins.
TEST_F(ActivitesDb, SupervisorConflicts)
{
    TAllActivite l(kAnnee);
    const TDateTime jour = J(2025, 3, 12);
    // The two outings overlap from 10:00 to 11:00 with the same supervisor, held in the first slot
    // of one and in the third of the other, there with spaces around the name. The third outing
    // has the same hours a day later, so comparing hours alone would give false conflicts.
    TActivite *matin = Activite(l, QStringLiteral("Matin"), jour, H(9, 0), H(12, 0), {QStringLiteral("Mme Roy")});
    TActivite *tard = Activite(l, QStringLiteral("Tard"), jour, H(10, 0), H(11, 0),
                               {QString(), QString(), QStringLiteral(" Mme Roy  ")});
    Activite(l, QStringLiteral("Autre jour"), jour + 1, H(9, 0), H(12, 0), {QStringLiteral("Mme Roy")});

    struct Cas
    {
        const char *nom;
        const char *encadrant;
        TDateTime debut, fin;
        const TActivite *exclue;
        const TActivite *attendue;
    };
    // From 11:59 the period meets Matin, which ends at 12:00, but not Tard, over at 11:00. From
    // 10:30 to 10:45 it meets both and Tard, added later, is returned; with Tard excluded, Matin
    // is found.
    const Cas cas[] = {
        {"commence à la fin", "Mme Roy", jour + H(12, 0).Value(), jour + H(14, 0).Value(), nullptr, nullptr},
        {"une minute avant", "Mme Roy", jour + H(11, 59).Value(), jour + H(14, 0).Value(), nullptr, matin},
        {"finit au début", "Mme Roy", jour + H(7, 0).Value(), jour + H(9, 0).Value(), nullptr, nullptr},
        {"les deux: la dernière", "Mme Roy", jour + H(10, 30).Value(), jour + H(10, 45).Value(), nullptr, tard},
        {"espaces", "  Mme Roy ", jour + H(11, 30).Value(), jour + H(13, 0).Value(), nullptr, matin},
        {"casse", "mme roy", jour + H(10, 30).Value(), jour + H(10, 45).Value(), nullptr, nullptr},
        {"la sienne exclue", "Mme Roy", jour + H(10, 30).Value(), jour + H(10, 45).Value(), tard, matin},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(l.FindConflitEncadrant(QString::fromUtf8(c.encadrant), c.exclue, c.debut, c.fin), c.attendue)
            << c.nom;
}

TEST_F(ActivitesDb, PeriodFilterAttachesKeepsUnknownAndDropsTheOthers)
{
    TAllActivite l(kAnnee);
    TActivite *a = Activite(l, QStringLiteral("A"), J(2025, 3, 12), H(8, 0), H(16, 0));
    TActivite *b = Activite(l, QStringLiteral("B"), J(2025, 3, 20), H(8, 0), H(16, 0));
    // C leaves before the period and returns on its last day: an overlap is enough to be kept, the
    // outing need not start within the dates.
    TActivite *c = Activite(l, QStringLiteral("C"), J(2025, 3, 10), H(8, 0), H(16, 0), {}, J(2025, 3, 13));

    // An entry is the activity number as text with a pointer that starts null. The filter fills
    // the pointer with the list's own object, so the entries must not outlive the list.
    TListeEntreesActivites liste = {{QString::number(a->Id), nullptr},
                                    {QString::number(b->Id), nullptr},
                                    {QStringLiteral("999"), nullptr},
                                    {QString::number(c->Id), nullptr}};
    l.FiltrePeriode(liste, J(2025, 3, 12), J(2025, 3, 13));
    // Only B, on the 20th, is dropped and the order of the others is kept. Number 999 matches
    // nothing in the list, so its dates cannot be judged: it stays, with its null pointer.
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[0].second, a);
    EXPECT_EQ(liste[1].first, QStringLiteral("999"));
    EXPECT_EQ(liste[1].second, nullptr);
    EXPECT_EQ(liste[2].second, c);

    // A text that is not a number is not treated as an unknown activity: the conversion error
    // reaches the caller.
    TListeEntreesActivites mauvaise = {{QStringLiteral("douze"), nullptr}};
    EXPECT_THROW(l.FiltrePeriode(mauvaise, J(2025, 3, 12), J(2025, 3, 13)), EConvertError);
}

TEST_F(ActivitesDb, BillableActivitiesIgnoreTheFeeAlreadyMade)
{
    TAllActivite l(kAnnee);
    struct Cas
    {
        const char *nom;
        bool soumise, acceptee, refusee;
        const char *cout, *amicale;
        int frais;
        bool facturable;
    };
    // Billable means accepted, not flagged as refused and with a final cost above zero: 10 - 2 = 8
    // passes, 10 - 10 = 0 does not. A fee number, 55 here, does not remove the activity, so a
    // caller that cares has to look at FRAIS_ID itself.
    const Cas cas[] = {
        {"acceptée", true, true, false, "10", "2", 0, true},
        {"déjà facturée", true, true, false, "10", "0", 55, true},
        {"gratuite", true, true, false, "10", "10", 0, false},
        {"en traitement", true, false, false, "10", "0", 0, false},
        {"acceptée puis marquée refusée", true, true, true, "10", "0", 0, false},
        {"brouillon", false, false, false, "10", "0", 0, false},
    };
    for (const Cas &c : cas) {
        TActivite *a = Activite(l, QString::fromUtf8(c.nom), J(2025, 3, 12), H(8, 0), H(16, 0));
        if (c.soumise)
            a->Soumet(J(2025, 2, 1));
        if (c.acceptee)
            a->Accepte(J(2025, 2, 2));
        // The flag is set directly because Refuse() would also clear the acceptance date, and the
        // row with both would not be tested.
        a->FLG_REFUS = c.refusee;
        a->COUT_SANS_AMICALE = E(c.cout);
        a->COUT_AMICALE = E(c.amicale);
        a->FRAIS_ID = c.frais;
        // The helper has already saved the activity once. Adding the same object again hands its
        // changes to the next Save and does not make a second row: two billable rows are found
        // below, not four.
        l.Add(a);
    }
    ASSERT_TRUE(l.Save());
    TAllActivite relu(kAnnee);
    // The list starts with one item to show that it is emptied first; if results were appended,
    // the second entry would not be the one already billed.
    QList<TActivite *> liste{relu.GetItem(0)};
    ASSERT_EQ(relu.GetActivitesFacturables(liste), 2);
    EXPECT_EQ(liste[0]->NOM_ACTIVITE, QStringLiteral("acceptée"));
    EXPECT_EQ(liste[1]->NOM_ACTIVITE, QStringLiteral("déjà facturée"));
}

TEST_F(ActivitesDb, OtherActivitiesOfThePupilsInTheYear)
{
    TAllActivite l(kAnnee);
    TActivite *a = Activite(l, QStringLiteral("A"), J(2025, 3, 12), H(8, 0), H(16, 0));
    TActivite *b = Activite(l, QStringLiteral("B"), J(2025, 3, 13), H(8, 0), H(16, 0));
    TActivite *etude = Activite(l, QStringLiteral("Étude"), J(2025, 3, 14), H(8, 0), H(16, 0));
    // C belongs to the next year, yet pupil 1's row for it goes into the list of this year. Its
    // absence from the results below shows that only activities of the year are reported.
    TAllActivite suivante(kAnnee + 1);
    TActivite *c = Activite(suivante, QStringLiteral("C"), J(2025, 10, 1), H(8, 0), H(16, 0));
    TAllActiviteEleve p(kAnnee);
    Participation(p, 1, a->Id, false);
    Participation(p, 2, a->Id, false);
    Participation(p, 2, b->Id, false);
    Participation(p, 1, etude->Id, true);
    Participation(p, 1, c->Id, false);
    ASSERT_TRUE(p.Save());

    struct Cas
    {
        const char *nom;
        int activite;
        QList<int> eleves;
        QStringList attendu;
    };
    // The first number is the activity to leave out, 0 for one not yet saved. A is shared by
    // pupils 1 and 2 but listed once. Pupil 1 alone gives only A: the study row and the outing of
    // the next year do not count.
    const Cas cas[] = {
        {"nouvelle", 0, {1, 2}, {QString::number(a->Id), QString::number(b->Id)}},
        {"sans elle-même", a->Id, {1, 2}, {QString::number(b->Id)}},
        {"à l'étude ne compte pas", 0, {1}, {QString::number(a->Id)}},
        {"aucun élève", 0, {}, {}},
        {"élève inconnu", 0, {42}, {}},
    };
    for (const Cas &cs : cas) {
        // Results are added after what the list already holds, unlike GetParticipants, which
        // refills it. The return value is false in all these cases, whether or not something was
        // found, so the answer is read from the list.
        QStringList r{QStringLiteral("déjà là")};
        EXPECT_FALSE(p.GetAutresActivites(cs.activite, cs.eleves, &r)) << cs.nom;
        EXPECT_EQ(r, QStringList{QStringLiteral("déjà là")} + cs.attendu) << cs.nom;
    }
    // A null list is accepted, even though pupil 1 has another activity to report.
    EXPECT_FALSE(p.GetAutresActivites(0, {1}, nullptr));
}

TEST_F(ActivitesDb, ADeletedFeeLetsGoOfItsOutingOnly)
{
    TAllActivite l(kAnnee);
    TActivite *a = Activite(l, QStringLiteral("A"), J(2025, 3, 12), H(8, 0), H(16, 0));
    TActivite *b = Activite(l, QStringLiteral("B"), J(2025, 3, 13), H(8, 0), H(16, 0));
    a->FRAIS_ID = 41;
    b->FRAIS_ID = 42;
    l.Add(a);
    l.Add(b);
    ASSERT_TRUE(l.Save());

    // A fee that no outing carries gives false and leaves the list unmodified, so there is nothing
    // to save afterwards.
    EXPECT_FALSE(l.SupprimeLienFrais(99));
    EXPECT_FALSE(l.IsModified());
    EXPECT_EQ(a->FRAIS_ID, 41);

    // The fee's deletion is the fees' right: no activity right needed.
    TUser frais = UtilisateurTousDroits();
    // Autorisation is a bit mask with one bit for each module; this leaves the fees module alone.
    // The cast comes before the shift so that it is done on 64 bits.
    frais.Autorisation = qint64(1) << ModuleDroit::FraisScolaire;
    CurrentUser = frais;
    EXPECT_TRUE(l.SupprimeLienFrais(41));
    EXPECT_EQ(a->FRAIS_ID, 0);
    // The link is written to the database at once, and no change is left waiting for a Save, which
    // this user would be refused.
    EXPECT_FALSE(l.IsModified());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE FRAIS_ID = 0")), 1);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE FRAIS_ID = 42")), 1);

    // That user may not change an activity otherwise.
    b->NOM_ACTIVITE = QStringLiteral("B bis");
    l.Add(b);
    EXPECT_THROW(l.Save(), EDroitRefuse);
}

// A teacher writes his own requests and their pupils without the change
// right; nobody's else; a user needs the activities module.
TEST_F(ActivitesDb, RightsOfTheWrites)
{
    // The outing of organiser 8 is created before the user is switched, with the rights that were
    // in force at the start of the test.
    TAllActivite l(kAnnee);
    TActivite *autre = Activite(l, QStringLiteral("D'un autre"), J(2025, 3, 12), H(8, 0), H(16, 0));
    autre->ORGANISATEUR_ID = 8;
    l.Add(autre);
    ASSERT_TRUE(l.Save());

    // This user has a session and a teacher number and is given no module right. What he may write
    // depends on ORGANISATEUR_ID being equal to his number, 7.
    TUser prof;
    prof.SessionOuverte = true;
    prof.ProfesseurId = 7;
    CurrentUser = prof;
    auto *sienne = new TActivite;
    sienne->NOM_ACTIVITE = QStringLiteral("La sienne");
    sienne->ORGANISATEUR_ID = 7;
    l.Add(sienne);
    ASSERT_TRUE(l.Save());
    // The pupils' list receives the activities as well. A pupil's row follows the organiser of its
    // outing: accepted for the outing of teacher 7, refused for that of teacher 8.
    TAllActiviteEleve p(kAnnee, nullptr, &l);
    Participation(p, 1, sienne->Id, false);
    EXPECT_TRUE(p.Save());
    Participation(p, 1, autre->Id, false);
    EXPECT_THROW(p.Save(), EDroitRefuse);
    p.CancelEdits();

    autre->NOM_ACTIVITE = QStringLiteral("Changée");
    l.Add(autre);
    EXPECT_THROW(l.Save(), EDroitRefuse);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE NOM_ACTIVITE = 'Changée'")), 0);

    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // Users lacking only the finance, account or past-year right are skipped: this loop says
        // nothing about them. Among the others, only the one who lacks nothing is expected to
        // save.
        if (u.manque == TManqueDroit::Finance || u.manque == TManqueDroit::Compte ||
            u.manque == TManqueDroit::AnneePassee)
            continue;
        CurrentUser = u.user;
        // A new list for each user, so that an edit refused to one is not still waiting when the
        // next one saves.
        TAllActivite m(kAnnee);
        TActivite *a = m.FindById(autre->Id);
        a->NOM_ACTIVITE = QString::fromUtf8(u.nom);
        m.Add(a);
        if (u.manque == TManqueDroit::Rien)
            EXPECT_TRUE(m.Save()) << u.nom;
        else
            EXPECT_THROW(m.Save(), EDroitRefuse) << u.nom;
    }
}

// ---------------------------------------------------------------- with the school

class ActivitesEcole : public ActivitesDb
{
protected:
    // The school has to be in the database and the clock fixed before the year is opened. The
    // date, 15 January 2025, falls within school year 2024. The full-rights user is set last; the
    // base fixture copied the earlier one and restores it.
    ActivitesEcole()
    {
        school = BuildSchoolFixture({30, 0, kAnnee});
        CreateDemoAdministrator();
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        y = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                     false);
        CurrentUser = UtilisateurTousDroits();
    }
    // The year is destroyed before the base destructor runs, so while the database is still open
    // and the user of the test still current.
    ~ActivitesEcole() override { y.reset(); }

    SchoolFixtureResult school;
    std::unique_ptr<TEcole> y;
};

TEST_F(ActivitesEcole, TheYearCachesItsListsUntilReleased)
{
    TAllActivite *l = y->GetAllActivite();
    EXPECT_EQ(y->GetAllActivite(), l);
    EXPECT_EQ(l->Annee, kAnnee);
    Activite(*l, QStringLiteral("A"), J(2025, 3, 12), H(8, 0), H(16, 0));
    // This row goes in behind the back of the cached list, which still counts 1. Only after
    // ReleaseActivites is a new list loaded, with 2. The pointer l is not used again after the
    // release.
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, ANNEE_ACTIVITE) VALUES (900, 2024)"));
    EXPECT_EQ(y->GetAllActivite()->Count(), 1);
    y->ReleaseActivites();
    EXPECT_EQ(y->GetAllActivite()->Count(), 2);
    EXPECT_EQ(y->GetAllActiviteEleve()->PremiereActivite(), y->GetAllActivite()->GetItem(0)->Id);
}

TEST_F(ActivitesEcole, PupilsSortedByClassThenNameAndTheOrganisersName)
{
    // Pupils in reverse order, one unknown.
    QList<TActiviteEleve> rows;
    // Every fifth pupil, starting from the last, so that the rows come unsorted and there is
    // something to sort.
    for (qsizetype i = school.studentIds.size() - 1; i >= 0; i -= 5) {
        TActiviteEleve r;
        r.ELEVE_ID = school.studentIds[i];
        rows.append(r);
    }
    TActiviteEleve inconnu;
    inconnu.ELEVE_ID = 999999;
    rows.append(inconnu);
    // The pointers are taken once the rows are complete, since appending can move the elements and
    // leave earlier pointers dangling.
    QList<TActiviteEleve *> pointeurs;
    for (TActiviteEleve &r : rows)
        pointeurs.append(&r);
    TEleve *deja = y->GetEleveById(school.studentIds[0]);
    QList<TEleve *> eleves{deja};
    y->GetElevesActivite(pointeurs, eleves);
    // The sizes match because one pupil was there before the call and one row is unknown: 1 + n
    // pupils against n + 1 rows.
    ASSERT_EQ(eleves.size(), rows.size()); // the one already there kept, the unknown one left out
    // The order is checked over the whole list, the pupil already present included, on
    // "class;name" without regard to case.
    for (qsizetype i = 1; i < eleves.size(); ++i) {
        const QString avant = eleves[i - 1]->Classe->GetLibelle() + QLatin1Char(';') + eleves[i - 1]->GetNomPrenom();
        const QString apres = eleves[i]->Classe->GetLibelle() + QLatin1Char(';') + eleves[i]->GetNomPrenom();
        EXPECT_LE(avant.compare(apres, Qt::CaseInsensitive), 0) << avant.toStdString() << " / " << apres.toStdString();
    }

    TActivite a;
    // Starts non-empty to show that a null activity clears the name and does not just leave it
    // alone.
    QString nom = QStringLiteral("x");
    y->GetNomResponsableActivite(nullptr, nom);
    EXPECT_TRUE(nom.isEmpty());
    a.ORGANISATEUR_ID = school.teacherIds[0];
    y->GetNomResponsableActivite(&a, nom);
    EXPECT_EQ(nom, y->GetProfesseurs()->FindById(school.teacherIds[0])->GetDisplayName());
    EXPECT_FALSE(nom.isEmpty());
    // With no teacher number the user code is used. It is matched trimmed and without regard to
    // case, so " demo " finds DEMO, and the name is NOM, a space, then PRENOM. An unknown code
    // empties the name left by the previous call.
    a.ORGANISATEUR_ID = 0;
    a.ORGANISATEUR_CODE = QStringLiteral(" demo ");
    y->GetNomResponsableActivite(&a, nom);
    EXPECT_EQ(nom, FirstValue(QStringLiteral("SELECT NOM FROM UTILISATEUR WHERE USER_CODE = 'DEMO'")).toString() +
                       QLatin1Char(' ') +
                       FirstValue(QStringLiteral("SELECT PRENOM FROM UTILISATEUR WHERE USER_CODE = 'DEMO'")).toString());
    a.ORGANISATEUR_CODE = QStringLiteral("PERSONNE");
    y->GetNomResponsableActivite(&a, nom);
    EXPECT_TRUE(nom.isEmpty());
}

// The fees' hook, as the fee list calls it when it deletes a fee: the shown
// year's cached list is changed, another year's row in the database.
TEST_F(ActivitesEcole, TheFeesHookDetachesInTheShownYearOrInTheDatabase)
{
    TAllActivite *l = y->GetAllActivite();
    TActivite *a = Activite(*l, QStringLiteral("A"), J(2025, 3, 12), H(8, 0), H(16, 0));
    a->FRAIS_ID = 41;
    l->Add(a);
    ASSERT_TRUE(l->Save());
    // The row belongs to 2023, so the cached list of 2024 does not hold it and the hook can reach
    // it only through the database.
    ExecSql(QStringLiteral("INSERT INTO ACTIVITE (ACTIVITE_ID, ANNEE_ACTIVITE, FRAIS_ID) VALUES (900, 2023, 42)"));

    // The hook receives a function and not the year itself, so the shown year is asked for at the
    // time of the call.
    InstallActivitesFrais([this] { return y.get(); });
    ASSERT_TRUE(DetachFee());
    // Fee 41 is in the shown year: the object already held by the list is changed and the list is
    // not reloaded. Fee 42 is then found in the database only, and 43, which no outing carries,
    // has to pass without an error.
    DetachFee()(41);
    EXPECT_EQ(a->FRAIS_ID, 0);
    EXPECT_EQ(y->GetAllActivite(), l);
    DetachFee()(42);
    DetachFee()(43);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ACTIVITE WHERE FRAIS_ID <> 0")), 0);
}

TEST_F(ActivitesEcole, SummariesAsStyledLines)
{
    TAllActivite *l = y->GetAllActivite();
    TActivite *a = Activite(*l, QStringLiteral("Ferme"), J(2025, 3, 12), H(8, 0), H(16, 0),
                            {QStringLiteral("A. Noël"), QString(), QStringLiteral("C. Roy")});
    a->COUT_SANS_AMICALE = E("12,5");
    a->TYPE_TRANSPORT = ttCarPrive;
    a->INFO_TRANSPORT = QStringLiteral("Autocars Léon");
    a->LIEU_DEPART = QStringLiteral("L'école");
    a->LIEU_RETOUR = QStringLiteral("L'école");
    a->ORGANISATEUR_ID = school.teacherIds[0];
    a->Soumet(J(2025, 1, 10));
    a->Accepte(J(2025, 1, 12));
    l->Add(a);
    ASSERT_TRUE(l->Save());
    TAllActiviteEleve *p = y->GetAllActiviteEleve();
    // The first two pupils take part and the third is at study.
    for (int i = 0; i < 3; ++i)
        Participation(*p, school.studentIds[i], a->Id, i == 2);
    Participation(*p, 999999, a->Id, false); // not in the year
    ASSERT_TRUE(p->Save());

    // Finds a line by its exact text, null if there is none. The pointer goes into the summary
    // passed in, so that summary has to be a variable that stays alive and unchanged while the
    // pointer is used.
    auto ligne = [](const TResumeActivite &r, const QString &texte) -> const TLigneResume * {
        for (const TLigneResume &l : r)
            if (l.Texte == texte)
                return &l;
        return nullptr;
    };
    const TResumeActivite v = ResumeValidationActivite(*y, *a, *p);
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(v[0].Taille, 16);
    EXPECT_TRUE(v[0].Gras);
    EXPECT_EQ(v[0].Alignement, Qt::AlignHCenter);
    // Three rows are flagged as participants, but the pupil who is not in the year is left out
    // here, which gives 2.
    const TLigneResume *participants = ligne(v, QStringLiteral("Nombre d'élèves participants : 2"));
    ASSERT_NE(participants, nullptr);
    EXPECT_EQ(participants->Couleur, QColor(Qt::darkGreen));
    const TLigneResume *etude = ligne(v, QStringLiteral("Nombre d'élèves prévus à l'étude : 1"));
    ASSERT_NE(etude, nullptr);
    EXPECT_EQ(etude->Couleur, QColor(Qt::red));
    const TLigneResume *entete = ligne(v, QStringLiteral("Organisation de l'activité"));
    ASSERT_NE(entete, nullptr);
    EXPECT_TRUE(entete->Gras && entete->Souligne);
    // The cost of 12,5 shows as 13, rounded as in CoutFinalResume. Supervisors keep their slot
    // number, so the third slot is n°3 although the second is empty and has no line.
    for (const char *t : {"Cout final : 13€", "Moyen de transport utilisé : Car privé", "Société : Autocars Léon",
                          "Départ de L'école à 08:00", "Retour à L'école à 16:00", "Encadrement n°1 : A. Noël",
                          "Encadrement n°3 : C. Roy", "Demandé Le : 10/01/2025", "Accepté le : 12/01/2025"})
        EXPECT_NE(ligne(v, QString::fromUtf8(t)), nullptr) << t;
    EXPECT_EQ(ligne(v, QStringLiteral("Encadrement n°2 : ")), nullptr);
    EXPECT_EQ(ligne(v, QStringLiteral("Cout de l'activité : 12,5€")), nullptr); // no contribution

    const TResumeActivite s = ResumeSuiviActivite(*y, *a, *p, nullptr);
    const TLigneResume *acceptee = ligne(s, QStringLiteral("Demande acceptée"));
    ASSERT_NE(acceptee, nullptr);
    EXPECT_EQ(acceptee->Couleur, QColor(Qt::darkGreen));
    // Every row counts here, the unknown pupil too.
    EXPECT_NE(ligne(s, QStringLiteral("Classes concernées (3 élèves) :")), nullptr);
    EXPECT_NE(ligne(s, QStringLiteral("Nombres d'élèves non concernés : 1")), nullptr);
    EXPECT_NE(ligne(s, QStringLiteral("Lieu de départ : L'école à 08:00")), nullptr);
    // Unlike empty supervisor slots in the validation summary, an empty subject keeps its line in
    // this one.
    EXPECT_NE(ligne(s, QStringLiteral("Cours concernés n°1 : ")), nullptr);

    QTextDocument doc;
    RendResume(v, doc);
    // One text block for each line of the summary, which is what lets a line's position serve as
    // its block number below.
    ASSERT_EQ(doc.blockCount(), v.size());
    const QTextBlock titre = doc.firstBlock();
    EXPECT_EQ(titre.text(), v[0].Texte);
    // The block alignment can also carry vertical flags, so only the horizontal part is compared.
    EXPECT_EQ(titre.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(titre.charFormat().fontPointSize(), 16);
    // The difference between the pointer and the start of the data is the line's index. The colour
    // is then read from the text fragment, where the character format of the written text is kept.
    const QTextBlock rouge = doc.findBlockByNumber(static_cast<int>(etude - v.constData()));
    EXPECT_EQ(rouge.text(), etude->Texte);
    EXPECT_EQ(rouge.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
}

TEST_F(ActivitesEcole, TheDemoHasEveryStateWithPupils)
{
    const TDemoActivitesResult r = BuildDemoActivites(kAnnee, school.studentIds);
    // Building the demo switches this global parameter on; the base fixture puts the earlier
    // parameters back.
    EXPECT_TRUE(GlobalParams.PRJ_ACTIVI);
    ASSERT_EQ(r.activiteIds.size(), 6);
    TAllActivite l(kAnnee);
    QSet<TEtatActivite> etats;
    for (int id : r.activiteIds)
        etats.insert(l.FindById(id)->GetEtat());
    // Six outings cover the five states of TEtatActivite, so one state occurs twice.
    EXPECT_EQ(etats.size(), 5);
    TAllActiviteEleve p(kAnnee);
    QList<TActiviteEleve *> lignes;
    int participants = 0;
    int etudes = 0;
    for (int id : r.activiteIds) {
        participants += p.GetParticipants(id, lignes);
        etudes += p.GetEtudes(id, lignes);
    }
    // The totals announced by the demo are checked against the rows read back, outing by outing.
    EXPECT_EQ(participants, r.participants);
    EXPECT_EQ(etudes, r.etudes);
    EXPECT_GT(r.participants, 10);
    EXPECT_GT(r.etudes, 2);
    QList<TActivite *> facturables;
    EXPECT_GE(l.GetActivitesFacturables(facturables), 2);
}

} // namespace activites_modele_test
