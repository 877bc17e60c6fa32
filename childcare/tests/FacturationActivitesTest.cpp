/*
 * Tests the billing of school outings against a real database: which outings are listed as
 * billable, what fee and pupil rows a billing writes, and what is refused or rolled back. The
 * fixture builds a demo school, fixes the clock and opens a year. Tests write outings and
 * participants through separate collections or plain SQL, then open the year again so that it
 * reads those rows. They call ListeActivitesFacturables or CreeFraisActivite on that year and
 * compare the result with the tables and, where it matters, with the year's own lists. The global
 * settings, the current user and the clock are shared state, put back after each test.
 */
#include "childcare/FacturationActivites.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registers the schemas from a constructor so that it can serve as a first base class: bases are
// built in declaration order, before the fixture's own constructor creates the database module.
struct FactSchemas
{
    FactSchemas()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
    }
};

// The school year is named by its first calendar year, so the outings of year 2024 take place in
// March 2025.
constexpr int kYear = 2024;

// Currency keeps four decimals in its raw integer, so a cent is 100 raw units: 1250 cents become
// 125000, shown as 12,5 €. The cast comes before the multiplication so that it is done in 64 bits.
Currency Cents(int c)
{
    return Currency::FromRaw(std::int64_t(c) * 100);
}
TDateTime Jour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// FactSchemas must stay the first base, as its constructor has to run before TestDataModule is
// made.
class FacturationActivitesDb : private FactSchemas, public ::testing::Test
{
protected:
    FacturationActivitesDb()
    {
        // The globals are copied before anything below changes them, since the destructor restores
        // these copies.
        savedParams = GlobalParams;
        savedUser = CurrentUser;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({12, 0, kYear});
        // The fixed day falls after the request and acceptance dates given by Activite (6 and 8
        // January) and before the departure on 12 March.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        GlobalParams.PRJ_ACTIVI = true;
        CurrentUser = UtilisateurTousDroits();
        y = NouvelleAnnee();
        // Keeps the first three fixture pupils that the year itself can find, as billing skips
        // those it can't. Tests index eleves[0] to eleves[2] without checking the size, so the
        // fixture must supply at least three.
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < 3)
                eleves.append(id);
        prof = school.teacherIds.value(0);
    }
    ~FacturationActivitesDb() override
    {
        // The year goes first, while the database module and the test's settings are still in
        // place.
        y.reset();
        CurrentUser = savedUser;
        GlobalParams = savedParams;
        Clock::Reset();
    }

    // Gives a year that has loaded nothing from before the call. Tests replace y with it after
    // writing rows, because rows written through another collection or by SQL don't reach lists
    // that y already holds.
    static std::unique_ptr<TEcole> NouvelleAnnee()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    // An outing of the year written through its collection; `accepte`
    // gives it a request and an acceptance date.
    int Activite(const QString &nom, int coutCents, int amicaleCents, bool accepte, bool refuse = false,
                 int fraisId = 0, int organisateur = -1)
    {
        // A collection of its own, not the one in y, writes the row. The price billed is
        // COUT_SANS_AMICALE less COUT_AMICALE: 2000 and 500 cents give a fee of 15 €, and 1000 and
        // 1000 give nothing to bill.
        TAllActivite liste(kYear);
        auto *a = new TActivite;
        a->NOM_ACTIVITE = nom;
        a->ANNEE_ACTIVITE = kYear;
        a->DATE_DEPART = Jour(2025, 3, 12);
        a->COUT_SANS_AMICALE = Cents(coutCents);
        a->COUT_AMICALE = Cents(amicaleCents);
        a->DATE_DEMANDE = Jour(2025, 1, 6);
        if (accepte)
            a->DATE_ACCEPTATION = Jour(2025, 1, 8);
        a->FLG_REFUS = refuse;
        a->FRAIS_ID = fraisId;
        // Three cases: the default -1 takes the fixture's teacher, a positive value is used as it
        // is, and 0 means no teacher, in which case the code SECR is set instead.
        a->ORGANISATEUR_ID = organisateur < 0 ? prof : organisateur;
        if (organisateur == 0)
            a->ORGANISATEUR_CODE = QStringLiteral("SECR");
        liste.Add(a);
        EXPECT_TRUE(liste.Save());
        // The id is read after Save and while liste still exists; tests use it as the key of the
        // stored row.
        return a->Id;
    }

    // The pupil is not looked up, so a test can enrol an id that the year doesn't know, such as
    // 999999.
    static void Participe(int activite, int eleve, bool etude = false)
    {
        TAllActiviteEleve liste(kYear);
        auto *p = new TActiviteEleve;
        p->ACTIVITE_ID = activite;
        p->ELEVE_ID = eleve;
        p->FLG_ETUDE = etude;
        liste.Add(p);
        EXPECT_TRUE(liste.Save());
    }

    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    // Reads the link from the table, so that tests can tell it apart from the FRAIS_ID held in the
    // year's list.
    static int FraisStocke(int activite)
    {
        return Nombre(QStringLiteral("SELECT FRAIS_ID FROM ACTIVITE WHERE ACTIVITE_ID = %1").arg(activite));
    }
    static void Execute(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        // ASSERT_TRUE needs a void function and leaves only this one: after a failed statement the
        // test is marked as failed but carries on.
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    static bool Postgres() { return DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL; }
    // Every update of the table fails, on either server.
    static void Panne(const QString &table)
    {
        // PostgreSQL triggers must call a function, while SQLite takes the body inline. OR REPLACE
        // is needed because FinPanne drops the trigger but leaves the function. Both triggers work
        // per row, so an update that matches no row still passes.
        if (Postgres()) {
            Execute(
                QStringLiteral("CREATE OR REPLACE FUNCTION fact_panne() RETURNS trigger AS $$ BEGIN RAISE "
                               "EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            Execute(
                QStringLiteral("CREATE TRIGGER fact_panne BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                               "fact_panne()")
                    .arg(table));
        } else {
            Execute(QStringLiteral("CREATE TRIGGER fact_panne BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, "
                                   "'panne'); END")
                        .arg(table));
        }
    }
    static void FinPanne(const QString &table)
    {
        // PostgreSQL names triggers per table and requires the ON clause, which SQLite doesn't
        // accept.
        Execute(Postgres() ? QStringLiteral("DROP TRIGGER fact_panne ON ") + table
                           : QStringLiteral("DROP TRIGGER fact_panne"));
    }
    static void AjouteDocument116(const QString &texte)
    {
        // Clears the row first, so the insert can't collide with a document 116 already present.
        SupprimeDocument116();
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, CONTENU) VALUES "
                           "(116, 'Paiement activité', 0, :sContenu)"));
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(texte);
        q.ExecSQL();
    }

    static void SupprimeDocument116()
    {
        Execute(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 116"));
    }

    // Both counts cover the whole table, including rows from the fixture, so tests compare them
    // with a count taken beforehand.
    int Frais() const { return Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS")); }
    int LignesFrais() const { return Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    TUser savedUser;
    std::unique_ptr<TEcole> y;
    QList<int> eleves;
    int prof = 0;
};

// Keeps the order of the rows, so comparing with an expected list checks the sort as well as the
// choice.
QStringList Libelles(const QList<TLigneFraisActivite> &lignes)
{
    QStringList l;
    for (const TLigneFraisActivite &x : lignes)
        l << x.Libelle;
    return l;
}

// Only accepted, unrefused outings with a price are billable; the two menu
// items choose the unbilled and the billed ones, and a negative fee link is
// always shown.
TEST_F(FacturationActivitesDb, ListeSelonLesFiltres)
{
    // One outing per case: Musée has no fee, Zoo is linked to fee 77, and Ancien lien carries -1.
    // Gratuite is accepted but costs 1000 - 1000 = 0, so it appears under no filter.
    Activite(QStringLiteral("Musée"), 2000, 500, true);
    Activite(QStringLiteral("Zoo"), 1500, 0, true, false, 77);
    Activite(QStringLiteral("Refusée"), 1500, 0, false, true);
    Activite(QStringLiteral("En attente"), 1500, 0, false);
    Activite(QStringLiteral("Gratuite"), 1000, 1000, true);
    Activite(QStringLiteral("Ancien lien"), 800, 0, true, false, -1);
    y = NouvelleAnnee();

    struct Cas
    {
        bool aFacturer, dejaFacturees;
        QStringList attendus;
    };
    const QList<Cas> cas = {
        {true, false, {QStringLiteral("Musée"), QStringLiteral("Ancien lien")}},
        {false, true, {QStringLiteral("Zoo"), QStringLiteral("Ancien lien")}},
        {true, true, {QStringLiteral("Musée"), QStringLiteral("Zoo"), QStringLiteral("Ancien lien")}},
        {false, false, {QStringLiteral("Ancien lien")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(testing::Message() << c.aFacturer << c.dejaFacturees);
        EXPECT_EQ(Libelles(ListeActivitesFacturables(*y, c.aFacturer, c.dejaFacturees)), c.attendus);
    }
}

// A row shows the organiser, the day, the participants (not the pupils at
// study) and what each pays, with the decimal comma.
TEST_F(FacturationActivitesDb, ContenuDesLignes)
{
    const int musee = Activite(QStringLiteral("Musée"), 2000, 750, true);
    Participe(musee, eleves[0]);
    Participe(musee, eleves[1]);
    Participe(musee, eleves[2], true);
    // Organiser 0 matches no teacher, and the row then reads "Professeur supprimé" even though a
    // code is set.
    Activite(QStringLiteral("Zoo"), 1500, 0, true, false, 0, 0);
    y = NouvelleAnnee();
    const QString nomProf = y->GetProfesseurs()->FindById(prof)->GetFullName();

    const QList<TLigneFraisActivite> l = ListeActivitesFacturables(*y, true, false);
    // Stops here on a wrong size, as the lines below index both rows.
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].ActiviteId, musee);
    EXPECT_FALSE(l[0].Facturee);
    EXPECT_EQ(l[0].Organisateur, nomProf);
    EXPECT_EQ(l[0].NombreEleves, 2);
    // 2000 - 750 = 1250 cents, printed without the trailing zero.
    EXPECT_EQ(l[0].Prix, QStringLiteral("12,5 €"));
    EXPECT_EQ(l[0].Date, FormatDateAbbrev(Jour(2025, 3, 12)));
    EXPECT_EQ(l[1].Organisateur, QStringLiteral("Professeur supprimé"));
    EXPECT_EQ(l[1].NombreEleves, 0);
    EXPECT_EQ(l[1].Prix, QStringLiteral("15 €"));
}

// The fee takes the outing's name, price, day, organiser and the payment
// letter of document 116; each participant found in the year gets a row,
// the pupils at study and a pupil gone from the year none; the outing keeps
// the fee, and a second billing is refused without writing.
TEST_F(FacturationActivitesDb, FactureUneFoisAvecLesParticipants)
{
    const int musee = Activite(QStringLiteral("Musée"), 2000, 500, true);
    Participe(musee, eleves[0]);
    // This pupil is in no list of the year: the participation row exists but must produce no fee
    // row, and must not stop the pupil after it from being billed.
    Participe(musee, 999999);
    Participe(musee, eleves[1]);
    Participe(musee, eleves[2], true);
    AjouteDocument116(QStringLiteral("{\\rtf1 Paiement de [MontantFrais]}"));
    y = NouvelleAnnee();
    const int fraisAvant = Frais();

    const TFraisActiviteCree cree = CreeFraisActivite(*y, musee);
    ASSERT_GT(cree.FraisId, 0);
    EXPECT_EQ(cree.EleveIds, (QList<int>{eleves[0], eleves[1]}));
    EXPECT_EQ(Frais(), fraisAvant + 1);
    EXPECT_EQ(FraisStocke(musee), cree.FraisId);
    EXPECT_EQ(
        Nombre(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(cree.FraisId)), 2);

    // A new collection reads the fee back, so the values checked are the stored ones, not those
    // left in y.
    TAllFrais relus(kYear);
    const TFrais *f = relus.GetFraisById(cree.FraisId);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LIBELLE, QStringLiteral("Musée"));
    EXPECT_EQ(f->MONTANT, Cents(1500));
    EXPECT_EQ(f->DATE_FRAIS, Jour(2025, 3, 12));
    EXPECT_EQ(f->DATE_ECHEANCE, Jour(2025, 3, 12));
    EXPECT_EQ(f->ANNEE_SCOLAIRE, kYear);
    EXPECT_EQ(f->PROF_ID[0], prof);
    EXPECT_EQ(f->TYPE_DOCUMENT, kDocumentVirement);
    EXPECT_EQ(f->CONTENU, QStringLiteral("{\\rtf1 Paiement de [MontantFrais]}"));

    const int lignes = LignesFrais();
    // Caught by hand rather than with EXPECT_THROW, because the message has to be checked too.
    try {
        CreeFraisActivite(*y, musee);
        ADD_FAILURE() << "second billing accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), MessageActiviteDejaFacturee());
    }
    EXPECT_EQ(Frais(), fraisAvant + 1);
    EXPECT_EQ(LignesFrais(), lignes);
}

// Without document 116 the fee has no letter; a user organiser leaves the
// fee's teacher empty.
TEST_F(FacturationActivitesDb, SansDocumentNiProfesseur)
{
    const int zoo = Activite(QStringLiteral("Zoo"), 1500, 0, true, false, 0, 0);
    SupprimeDocument116();
    y = NouvelleAnnee();
    const TFraisActiviteCree cree = CreeFraisActivite(*y, zoo);
    TAllFrais relus(kYear);
    const TFrais *f = relus.GetFraisById(cree.FraisId);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TYPE_DOCUMENT, kDocumentAucun);
    EXPECT_TRUE(f->CONTENU.isEmpty());
    EXPECT_EQ(f->PROF_ID[0], 0);
    // An outing without participants is still billed: the fee exists, with no pupil rows.
    EXPECT_TRUE(cree.EleveIds.isEmpty());
}

// What is not billable, or billed by another workstation since the list was
// read, is refused with nothing written; so is a user without the fees.
TEST_F(FacturationActivitesDb, RefusSansRienEcrire)
{
    const int refusee = Activite(QStringLiteral("Refusée"), 1500, 0, false, true);
    const int attente = Activite(QStringLiteral("En attente"), 1500, 0, false);
    const int gratuite = Activite(QStringLiteral("Gratuite"), 1000, 1000, true);
    const int autrePoste = Activite(QStringLiteral("Autre poste"), 1000, 0, true);
    const int sansDroit = Activite(QStringLiteral("Sans droit"), 1000, 0, true);
    Participe(autrePoste, eleves[0]);
    y = NouvelleAnnee();
    // Loads the outings now, so that the SQL update below leaves the year holding the old link 0
    // while the table says 4242. Without this call the year could read the new value and the case
    // would no longer test a stale list.
    y->GetAllActivite();
    Execute(QStringLiteral("UPDATE ACTIVITE SET FRAIS_ID = 4242 WHERE ACTIVITE_ID = %1").arg(autrePoste));

    struct Cas
    {
        const char *nom;
        int activite;
        const char *message;
        bool sansFrais = false;
    };
    const QList<Cas> cas = {
        {"refusée", refusee, "Seule une activité acceptée"},
        {"en attente", attente, "Seule une activité acceptée"},
        {"coût final nul", gratuite, "Seule une activité acceptée"},
        {"inconnue", 987654, "Cette activité n'existe plus"},
        {"facturée par un autre poste", autrePoste, "L'activité a déjà été facturée par un autre poste"},
        {"sans le module des frais", sansDroit, "Vous n'êtes pas autorisé", true},
    };
    const int frais = Frais();
    const int lignes = LignesFrais();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TUser avant = CurrentUser;
        if (c.sansFrais)
            CurrentUser.Autorisation = 0;
        try {
            CreeFraisActivite(*y, c.activite);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        // Restored on each turn, so the rights removed for one case don't reach the next.
        CurrentUser = avant;
        EXPECT_EQ(Frais(), frais);
        EXPECT_EQ(LignesFrais(), lignes);
    }
    EXPECT_EQ(FraisStocke(autrePoste), 4242);
    // The refusal leaves the year's list as it was loaded: it still shows 0, though the table has
    // the other workstation's fee.
    EXPECT_EQ(y->GetAllActivite()->FindById(autrePoste)->FRAIS_ID, 0);
}

// A failure at the last write (the outing's link) takes back the fee and its
// pupil rows; the year's lists stay sound and the billing then succeeds.
TEST_F(FacturationActivitesDb, ToutOuRien)
{
    const int musee = Activite(QStringLiteral("Musée"), 2000, 0, true);
    Participe(musee, eleves[0]);
    Participe(musee, eleves[1]);
    y = NouvelleAnnee();
    const int frais = Frais();
    const int lignes = LignesFrais();
    // The lists in memory are counted as well, since a rollback in the database doesn't by itself
    // remove objects already added to them.
    const int nbFraisListe = y->GetAllFrais()->Count();
    const int nbLignesListe = y->GetFraisEleves()->Count();

    // Set only once the outing is stored. Inserts into FRAIS and FRAIS_ELEVE still work, so the
    // failure comes when the outing's link is updated.
    Panne(QStringLiteral("ACTIVITE"));
    EXPECT_THROW(CreeFraisActivite(*y, musee), Exception);
    FinPanne(QStringLiteral("ACTIVITE"));
    EXPECT_EQ(Frais(), frais);
    EXPECT_EQ(LignesFrais(), lignes);
    EXPECT_EQ(FraisStocke(musee), 0);
    EXPECT_EQ(y->GetAllActivite()->FindById(musee)->FRAIS_ID, 0);
    EXPECT_EQ(y->GetAllFrais()->Count(), nbFraisListe);
    EXPECT_EQ(y->GetFraisEleves()->Count(), nbLignesListe);

    // Uses the same y without reloading it, which shows that the failed attempt left its lists
    // usable. The two participants give the two extra rows.
    const TFraisActiviteCree cree = CreeFraisActivite(*y, musee);
    EXPECT_EQ(FraisStocke(musee), cree.FraisId);
    EXPECT_EQ(Frais(), frais + 1);
    EXPECT_EQ(LignesFrais(), lignes + 2);
}

} // namespace
