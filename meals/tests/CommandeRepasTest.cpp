// The orders overview's data: the five meal groups and the total under the
// product-kind and restaurant filters, the absence text of a day, the
// reservation list with its filters and sorts, and the validation and
// deletion of reservations with their log and platform calls.

#include "meals/CommandeRepas.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/tests/comm/FakeComm.h"
#include "meals/DemoRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"

#include <ostream>

namespace {

// The year with a drink, a boarders' meal type and a few meals of the
// week of 20 January 2025 spread over two restaurants.
class CommandeRepas : public RepasAnneeDb
{
protected:
    // Sets up a day of 8 periods whose morning ends at period 4 and whose afternoon starts at 5,
    // which the absence texts rely on. The drink is created before the type list is built, so the
    // list can name its "Jus" lines.
    CommandeRepas()
    {
        // The user is a global, so the old value is kept before the full-rights user replaces it,
        // and the destructor puts it back. Without that, the rights switched off in a test would
        // leak into the next one.
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 4;
        GlobalParams.ABS_PM_DEB = 5;
        jus = AddType("Jus", kTypeRepasBoisson, 0, 100);
        ecole = LoadYear();
        // The pupils are plain pointers into ecole, so they stay valid only while that year is
        // loaded. A search may find no one, hence the assertions on them at the start of the
        // tests.
        primaire = PupilOfClass(*ecole, 'P');
        secondaire = PupilOfClass(*ecole, '1');
        interne = ecole->GetEleveById(school.boarderId);
        staff = school.staffIds.first();
        types = std::make_unique<TTypesRepas>();
    }
    ~CommandeRepas() override { CurrentUser = savedUser; }

    // Builds one row and adds it to the list; nothing reaches the database until the caller saves
    // the list. A row belongs either to a pupil or to a staff member, the other id being 0. The
    // defaults describe a meal eaten in restaurant 1, neither billed nor reserved. The returned
    // row lets a test fill further fields, such as supplements, before the save.
    TRepasEleve *Meal(TRepasEleves &l, int eleve, int personnel, int type, TDateTime day, int cents, int resto = 1,
                      bool facturer = false, bool reservation = false, bool pris = true)
    {
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = day;
        r->COUT = Cents(cents);
        r->BORNE_ID = resto;
        r->FLG_FACTURER = facturer;
        r->FLG_RESERVATION = reservation;
        r->FLG_REPAS_PRIS = pris;
        l.Add(r);
        return r;
    }

    // Every group's lines as "label|price|count|total" texts, and the total.
    static QMap<QString, QStringList> Lignes(const TGroupesCommandeRepas &g)
    {
        QMap<QString, QStringList> m;
        for (const TGroupeLignesCommande &groupe : g.Groupes) {
            // Taking the entry by title creates it even when the group has no line, so an empty
            // group shows up as an empty list. The expected tables therefore name all five groups,
            // and a group that went missing would fail the comparison.
            QStringList &l = m[groupe.Titre];
            for (const TLigneGroupeCommande &ligne : groupe.Lignes)
                l << QStringLiteral("%1|%2|%3|%4")
                         .arg(ligne.Libelle, MontantCommandeRepas(ligne.Prix))
                         .arg(ligne.Quantite)
                         .arg(MontantCommandeRepas(ligne.Total));
        }
        // The map sorts by title, so comparing it says nothing about the order of the groups,
        // which the test checks apart. The lines inside a group keep their order and are compared
        // in it.
        return m;
    }

    // Reads the first field of the first row, so it suits queries that return a row in all cases,
    // such as SELECT COUNT(*).
    static int Count(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    TUser savedUser;
    TypeFixture jus;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TTypesRepas> types;
    TEleve *primaire = nullptr, *secondaire = nullptr, *interne = nullptr;
    int staff = 0;
    const TDateTime lundi = Day(2025, 1, 20), mardi = Day(2025, 1, 21);
};

TEST_F(CommandeRepas, FiveGroupsUnderTheFilters)
{
    ASSERT_TRUE(primaire && secondaire && interne);
    {
        // The list lives in its own block: the rows are written and the list is gone before the
        // period is read back from the database.
        TRepasEleves l(kYear, false);
        // A priced row that is not billed to an organisation goes to the accounted group. With the
        // secondary pupil's row at the same price it forms one line, 2 meals at 3,50 for 7,00.
        Meal(l, primaire->ELEVE_ID, 0, repas.id, lundi, 350);
        Meal(l, secondaire->ELEVE_ID, 0, repas.id, mardi, 350, 2);
        Meal(l, primaire->ELEVE_ID, 0, repas.id, mardi, 410); // a paid supplement
        // The billing flag decides before the price does: this row costs 2,80 but lands in the
        // billed group and stays out of the total.
        Meal(l, secondaire->ELEVE_ID, 0, sandwich.id, lundi, 280, 1, true);
        // Three rows cost nothing and differ by their eater: a boarder, a pupil who is not one,
        // and a staff member. Each goes to a different free group.
        Meal(l, interne->ELEVE_ID, 0, repas.id, lundi, 0);
        Meal(l, primaire->ELEVE_ID, 0, sandwich.id, mardi, 0);
        Meal(l, 0, staff, repas.id, lundi, 0);
        // A staff member's row with a price is accounted like a pupil's; the staff group holds the
        // free ones. It sits in restaurant 2 so that the restaurant filter has a drink to keep.
        Meal(l, 0, staff, jus.id, mardi, 100, 2);
        Meal(l, primaire->ELEVE_ID, 0, repas.id, Day(2025, 1, 27), 350); // outside the period
        ASSERT_TRUE(l.Save());
    }
    TRepasEleveByDate periode(kYear, lundi, mardi, false);
    // Nine rows were saved, and the one of 27 January lies outside the two days loaded.
    ASSERT_EQ(periode.Count(), 8);

    struct Cas
    {
        const char *nom;
        int resto;
        int genreDecoche; // 0: every kind ticked
        // These dates go to the filter, not to the loading. The last case asks for 22 January, a
        // day the loaded period does not hold, and must still give the five groups, all empty.
        TDateTime debut, fin;
        QMap<QString, QStringList> attendu;
        const char *total;
    };
    const QString compta = QStringLiteral("Repas comptabilisés"), internes = QStringLiteral("Repas des élèves internes"),
                  gratuits = QStringLiteral("Repas gratuits des élèves"),
                  factures = QStringLiteral("Repas facturés à un organisme"),
                  personnel = QStringLiteral("Repas gratuits du personnel");
    // The total sums the accounted group alone: 1 + 7 + 4,10 = 12,10, without the 2,80 billed.
    // Unticking drinks takes away the 1 and leaves 11,10. Restaurant 2 keeps the drink and one
    // meal, 1 + 3,50 = 4,50.
    const QList<Cas> cas = {
        {"every kind, every restaurant", 0, 0, lundi, mardi,
         {{compta,
           {"Jus|1 €|1|1 €", "Repas chaud|3,5 €|2|7 €", "Repas chaud (Avec supplément payant)|4,1 €|1|4,1 €"}},
          {internes, {"Repas chaud|0 €|1|0 €"}},
          {factures, {"Sandwich|2,8 €|1|2,8 €"}},
          {gratuits, {"Sandwich|0 €|1|0 €"}},
          {personnel, {"Repas chaud|0 €|1|0 €"}}},
         "12,1 €"},
        {"drinks unticked", 0, kTypeRepasBoisson, lundi, mardi,
         {{compta, {"Repas chaud|3,5 €|2|7 €", "Repas chaud (Avec supplément payant)|4,1 €|1|4,1 €"}},
          {internes, {"Repas chaud|0 €|1|0 €"}},
          {factures, {"Sandwich|2,8 €|1|2,8 €"}},
          {gratuits, {"Sandwich|0 €|1|0 €"}},
          {personnel, {"Repas chaud|0 €|1|0 €"}}},
         "11,1 €"},
        {"restaurant 2", 2, 0, lundi, mardi,
         {{compta, {"Jus|1 €|1|1 €", "Repas chaud|3,5 €|1|3,5 €"}},
          {internes, {}},
          {factures, {}},
          {gratuits, {}},
          {personnel, {}}},
         "4,5 €"},
        {"an empty period", 0, 0, Day(2025, 1, 22), Day(2025, 1, 22),
         {{compta, {}}, {internes, {}}, {factures, {}}, {gratuits, {}}, {personnel, {}}},
         "0 €"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TFiltreCommandeRepas f = TFiltreCommandeRepas::Tous(c.debut, c.fin, c.resto);
        if (c.genreDecoche)
            f.Genres[c.genreDecoche] = false;
        // The same loaded period serves all the cases, so building the groups must leave it
        // unchanged; a case that altered it would upset the following ones.
        const TGroupesCommandeRepas g = ConstruitGroupesRepas(*ecole, periode, *types, f);
        EXPECT_EQ(Lignes(g), c.attendu);
        EXPECT_EQ(MontantCommandeRepas(g.TotalComptabilises), QString::fromUtf8(c.total));
        // The grid's order: the groups by title.
        ASSERT_EQ(g.Groupes.size(), 5);
        // "Repas comptabilisés" comes before "Repas des élèves internes", and "Repas gratuits du
        // personnel" after "Repas gratuits des élèves", which fixes both ends of the list.
        EXPECT_EQ(g.Groupes.first().Titre, compta);
        EXPECT_EQ(g.Groupes.last().Titre, personnel);
    }

    // Under tariff categories a priced line is named by its tariff.
    GlobalParams.FLG_TARIF = true;
    TRepasEleves l(kYear, false);
    Meal(l, primaire->ELEVE_ID, 0, repas.id, lundi, 352);
    ASSERT_TRUE(l.Save());
    // A fresh load is needed, as periode was read before the 3,52 row was saved. It covers the
    // Monday alone, so the accounted lines are the 3,50 meal, which keeps its plain name, and the
    // 3,52 one, which gains "Primaire".
    TRepasEleveByDate jour(kYear, lundi, lundi, false);
    const TGroupesCommandeRepas g = ConstruitGroupesRepas(*ecole, jour, *types, TFiltreCommandeRepas::Tous(lundi, lundi));
    const TGroupeLignesCommande *c = g.Groupe(TGroupeCommandeRepas::Comptabilises);
    ASSERT_NE(c, nullptr);
    QStringList libelles;
    for (const TLigneGroupeCommande &ligne : c->Lignes)
        libelles << ligne.Libelle;
    EXPECT_EQ(libelles, QStringList({"Repas chaud", "Repas chaud Primaire"}));
}

// Periods 1 to 8, the morning 1 to 4, the afternoon 5 to 8.
TEST(TexteAbsenceJourTest, PatternsOfTheDay)
{
    TModeleJustificatif valide, invalide;
    valide.Valide = true;
    // The two justifications differ only by the validity of their model. They are linked by
    // address and declared outside the loop, so they outlive the days that point to them.
    TJustificatifAbsence justifie, nonValide;
    justifie.Modele = &valide;
    nonValide.Modele = &invalide;
    // A pattern: one letter a period: '.' present, 'A' absent, 'J' absent
    // justified, 'I' absent under an invalid justification, 'R' late.
    struct Cas
    {
        const char *motif;
        const char *texte;
    };
    // A half-day missed throughout becomes one word, otherwise its periods are listed. A whole day
    // is "Journée" when all of it is of one sort: AAAAJJJJ mixes two and gives both halves, while
    // JJAA mixes them inside the morning and gives four periods. Lateness is not grouped, even
    // over eight periods.
    const Cas cas[] = {
        {"AAAAAAAA", "Journée"},
        {"JJJJJJJJ", "Journée"},
        {"AAAA....", "Matin"},
        {".AA.....", "2e, 3e heure"},
        {"A.......", "1re heure"},
        {"AAAA.R..", "Matin, 6e heure"},
        {"....IIII", "Après midi"},
        {"AAAAJJJJ", "Matin, Après midi"},
        {"JJAA....", "1re, 2e, 3e, 4e heure"},
        {"RRRRRRRR", "1re, 2e, 3e, 4e, 5e, 6e, 7e, 8e heure"},
        {"........", ""},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.motif);
        // A new day for each pattern, because '.' sets nothing and relies on the period's initial
        // state; a reused day would keep the absences of the pattern before.
        TJourAbsence jour(TDateTime::EncodeDate(2025, 1, 20), 8);
        // Periods count from 1 and the letters of the pattern from 0, hence the shift by one.
        for (int p = 1; p <= 8; ++p) {
            THeureAbsence *h = jour.GetItem(p);
            switch (c.motif[p - 1]) {
            case 'A':
                h->Type = kAbsent;
                break;
            case 'J':
                h->Type = kAbsent;
                h->Justificatif = &justifie;
                break;
            case 'I':
                h->Type = kAbsent;
                h->Justificatif = &nonValide;
                break;
            case 'R':
                h->Type = kRetard;
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(TexteAbsenceJour(&jour, 8, 4, 5), QString::fromUtf8(c.texte));
    }
    // A pupil without any absence may have no day object at all, so a null day must give an empty
    // text.
    EXPECT_EQ(TexteAbsenceJour(nullptr, 8, 4, 5), QString());
}

TEST_F(CommandeRepas, ReservationListWithItsFiltersAndAbsences)
{
    ASSERT_TRUE(primaire && secondaire);
    {
        TRepasEleves l(kYear, false);
        Meal(l, primaire->ELEVE_ID, 0, repas.id, lundi, 350, 1, false, true, false);
        Meal(l, secondaire->ELEVE_ID, 0, sandwich.id, lundi, 280, 1, false, true, true); // served
        Meal(l, 0, staff, repas.id, mardi, 350, 1, false, true, false);
        Meal(l, secondaire->ELEVE_ID, 0, repas.id, mardi, 350); // bought, not reserved
        ASSERT_TRUE(l.Save());
        // The primary pupil is absent the whole Monday.
        for (int p = 1; p <= 8; ++p) {
            // One row is written per period. All eight are needed for "Journée": with the last one
            // missing, the afternoon would no longer be complete and its periods would be listed.
            // The year was loaded before these rows existed, so the list has to pick them up
            // afterwards.
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                                       "VALUES (:iEleve, :dJour, :iHeure, 1)"));
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(primaire->ELEVE_ID);
            q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(lundi);
            q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
            q.ExecSQL();
        }
    }
    TPersonnel *p = ecole->GetPersonnels()->GetById(staff);
    ASSERT_NE(p, nullptr);
    const QString nomStaff = p->Nom + QLatin1Char(' ') + p->Prenom;
    const TPersonnelType *typeStaff = ecole->GetPersonnelsTypes()->FindById(p->TypePersonnel);
    // For staff the class column shows the label of the staff type, or nothing when the type is
    // not found.
    const QString libelleStaff = typeStaff ? typeStaff->LIBELLE : QString();
    TRepasEleveByDate periode(kYear, lundi, mardi, false);

    struct Cas
    {
        const char *nom;
        TOptionsReservationsRepas options;
        QStringList noms;
    };
    // Sets all five options, so the cases do not depend on the defaults of the structure.
    auto opt = [](bool parClasse, bool fond, bool sec, bool pers, bool toutes) {
        TOptionsReservationsRepas o;
        o.ParClasse = parClasse;
        o.Fondamental = fond;
        o.Secondaire = sec;
        o.Personnel = pers;
        o.Toutes = toutes;
        return o;
    };
    QStringList deux = {primaire->GetNomPrenom(), nomStaff};
    QStringList trois = deux + QStringList{secondaire->GetNomPrenom()};
    // Sorts a copy with the locale's comparison, the order the flat list is expected in. The names
    // come from the test data, so their order cannot be written down beforehand.
    auto trie = [](QStringList l) {
        std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
        return l;
    };
    // The secondary pupil's reservation is already served, so it appears only when served ones are
    // asked for. "No secondary" asks for them, which proves that the level filter removes the
    // pupil; "no staff" does not, so the primary pupil alone remains. The secondary pupil's
    // Tuesday meal was not reserved and adds no line anywhere.
    const QList<Cas> cas = {
        {"still to serve", opt(false, true, true, true, false), trie(deux)},
        {"served ones included", opt(false, true, true, true, true), trie(trois)},
        {"no nursery and primary", opt(false, false, true, true, true), trie({secondaire->GetNomPrenom(), nomStaff})},
        {"no secondary", opt(false, true, false, true, true), trie(deux)},
        {"no staff", opt(false, true, true, false, false), {primaire->GetNomPrenom()}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TListeReservationsRepas l = ConstruitListeReservations(*ecole, periode, *types, lundi, mardi, c.options);
        QStringList noms;
        for (const TLigneReservationRepas &ligne : l.Lignes)
            noms << ligne.Nom;
        EXPECT_EQ(noms, c.noms);
        // The list fills one of two shapes: flat, with Lignes and no Entrees, or by class, with
        // Entrees and no Lignes. Code reading it must look at the one it asked for.
        EXPECT_TRUE(l.Entrees.isEmpty());
    }

    // The absence and the served mark.
    const TListeReservationsRepas toutes =
        ConstruitListeReservations(*ecole, periode, *types, lundi, mardi, opt(false, true, true, true, true));
    for (const TLigneReservationRepas &l : toutes.Lignes) {
        SCOPED_TRACE(l.Nom.toStdString());
        if (l.Eleve == primaire) {
            EXPECT_EQ(l.Absence, QStringLiteral("Journée"));
            EXPECT_TRUE(l.Absent);
            EXPECT_FALSE(l.Pris);
            EXPECT_EQ(l.Classe, primaire->Classe->GetLibelle());
            EXPECT_EQ(l.TypeRepas, QStringLiteral("Repas chaud"));
            EXPECT_EQ(l.Date, QStringLiteral("lundi 20 janvier"));
        } else if (l.Eleve == secondaire) {
            EXPECT_TRUE(l.Pris);
            EXPECT_TRUE(l.Absence.isEmpty());
        } else {
            EXPECT_EQ(l.Classe, libelleStaff);
            EXPECT_EQ(l.Date, QStringLiteral("mardi 21 janvier"));
        }
    }

    // By class: only the classes and staff types with a reservation.
    const TListeReservationsRepas parClasse =
        ConstruitListeReservations(*ecole, periode, *types, lundi, mardi, opt(true, true, true, true, true));
    QStringList entrees;
    for (const TEntreeReservationsRepas &e : parClasse.Entrees) {
        entrees << e.Libelle;
        EXPECT_FALSE(e.Lignes.isEmpty());
    }
    QStringList attendu = {primaire->Classe->GetLibelle(), secondaire->Classe->GetLibelle()};
    // Classes keep the year's order.
    int ip = -1, is = -1;
    // The test data does not say which of the two classes comes first in the year, so their
    // positions are looked up and the expected labels swapped if needed. Staff types follow the
    // classes.
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        if (ecole->GetClasse(i) == primaire->Classe)
            ip = i;
        if (ecole->GetClasse(i) == secondaire->Classe)
            is = i;
    }
    if (is < ip)
        std::swap(attendu[0], attendu[1]);
    attendu << libelleStaff;
    EXPECT_EQ(entrees, attendu);
    // The count covers the lines held inside the entries, even though the flat list is empty.
    EXPECT_EQ(parClasse.Count(), 3);
    EXPECT_TRUE(parClasse.Lignes.isEmpty());
}

// Validation marks the rows eaten; deletion logs each row, deletes it and,
// under the overview's platform gate, deletes it online and sends the
// pupil's balance, secondary pupils included.
TEST_F(CommandeRepas, ValidationAndDeletion)
{
    FakeCommFolder fake;
    // The platform settings and the fake folder are in place before the exchange is created, so
    // its calls land in the fake and can be counted.
    fake.Use();
    GlobalParams.REPAS_LMV = 3;
    GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
    GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
    ASSERT_TRUE(primaire && secondaire);
    {
        TRepasEleves l(kYear, false);
        Meal(l, primaire->ELEVE_ID, 0, repas.id, lundi, 350, 1, false, true, false);
        Meal(l, secondaire->ELEVE_ID, 0, repas.id, lundi, 350, 1, false, true, false);
        Meal(l, 0, staff, repas.id, lundi, 350, 1, false, true, false);
        Meal(l, primaire->ELEVE_ID, 0, sandwich.id, mardi, 280, 1, false, true, false);
        ASSERT_TRUE(l.Save());
    }
    TRepasEleveByDate periode(kYear, lundi, mardi, false);
    ASSERT_EQ(periode.Count(), 4);
    // Reads the rows from the period at each call, since a deletion changes them. The Monday rows
    // were saved first and are expected at 0 to 2, the Tuesday sandwich at 3.
    auto rows = [&periode] {
        QList<TRepasEleve *> l;
        for (TBaseObject *o : periode.Items)
            l << static_cast<TRepasEleve *>(o);
        return l;
    };

    // Without the right to change: told, nothing written.
    CurrentUser.DroitModification = false;
    // One answer for each of the two refused calls, as both show a message.
    boxes.Script(MessageAnswer::Ok);
    boxes.Script(MessageAnswer::Ok);
    EXPECT_FALSE(ValideReservationsRepas(*ecole, periode, rows().mid(3, 1)));
    EXPECT_FALSE(SupprimeReservationsRepas(*ecole, periode, rows().mid(0, 1), nullptr));
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().at(0).text, kRefusDroit);
    EXPECT_EQ(boxes.Shown().at(1).text, kRefusDroit);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE FLG_REPAS_PRIS = 1")), 0);
    EXPECT_EQ(periode.Count(), 4);
    CurrentUser.DroitModification = true;

    // Validation of the Tuesday's sandwich.
    TRepasEleve *sandwichMardi = rows().at(3);
    ASSERT_TRUE(ValideReservationsRepas(*ecole, periode, {sandwichMardi}));
    // Reads the row back from the database, so the check covers what was written and not just the
    // object in memory. The exact time comparison needs a test clock that stands still.
    const QList<StoredMeal> mardiLu = Stored(false, primaire->ELEVE_ID, mardi);
    ASSERT_EQ(mardiLu.size(), 1);
    EXPECT_TRUE(mardiLu[0].pris);
    EXPECT_EQ(mardiLu[0].dateRepasPris, Clock::Now());

    // Deletion of the three Monday reservations.
    TEchangeRepasLmv plateforme(TPolitiqueLmv::CommandeRepas, ecole.get(), [](const QString &) {});
    // Empties the record of calls, so that the counts below concern the deletion alone.
    fake.TakeCalls();
    ASSERT_TRUE(SupprimeReservationsRepas(*ecole, periode, rows().mid(0, 3), &plateforme));
    EXPECT_EQ(periode.Count(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 3);
    QMap<QString, int> appels;
    for (const FakeCall &c : fake.TakeCalls())
        ++appels[c.call];
    EXPECT_EQ(appels.value(QStringLiteral("LMVDeleteReservationEleve")), 2); // the two pupils, not the staff member
    // One balance per pupil concerned; the staff member's deletion is logged like the others but
    // sends none.
    EXPECT_EQ(appels.value(QStringLiteral("LMVPutSoldeRepas")), 2);
}

TEST_F(CommandeRepas, ClassListHoldsThePupilsReservationsWithSupplements)
{
    ASSERT_TRUE(primaire && secondaire);
    {
        TRepasEleves l(kYear, false);
        TRepasEleve *s = Meal(l, primaire->ELEVE_ID, 0, sandwich.id, lundi, 340, 1, false, true, false);
        // The supplements are stored sauce first, yet the text expected below names "Crudités"
        // before "Sauce": the display does not follow the order of the slots.
        s->TYPE_SUPPLEMENT[0] = sauce.id;
        s->TYPE_SUPPLEMENT[1] = crudites.id;
        Meal(l, 0, staff, repas.id, lundi, 350, 1, false, true, false);
        Meal(l, secondaire->ELEVE_ID, 0, repas.id, lundi, 350); // not a reservation
        ASSERT_TRUE(l.Save());
    }
    TRepasEleveByDate periode(kYear, lundi, lundi, false);
    const QList<TEntreeClasseRepas> classes = ConstruitListeClassesRepas(*ecole, periode, *types, lundi, lundi);
    // One class only: the staff member belongs to none, and the secondary pupil's meal is not a
    // reservation, so that class gets no entry rather than an empty one.
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].Classe, primaire->Classe->GetLibelle());
    ASSERT_EQ(classes[0].Repas.size(), 1);
    EXPECT_EQ(classes[0].Repas[0].first, primaire->GetNomPrenom());
    EXPECT_EQ(classes[0].Repas[0].second, QStringLiteral("Sandwich  Crudités Sauce"));
}

// The demo school's week of reservations: listed by the overview from today,
// with the first day's morning absences, and written once.
TEST_F(CommandeRepas, DemoWeekOfReservations)
{
    const int n = BuildDemoReservationsSemaine(kYear, school.studentIds, school.staffIds);
    ASSERT_GT(n, 0);
    // The second call finds the week already there and writes nothing. The check that n is above 0
    // comes first, as otherwise a builder that did nothing would pass too.
    EXPECT_EQ(BuildDemoReservationsSemaine(kYear, school.studentIds, school.staffIds), 0);
    const TDateTime debut = Day(2025, 1, 15), fin = Day(2025, 1, 21);
    // Loads the year again after the demo rows were written, instead of using the one loaded by
    // the constructor before them.
    auto annee = LoadYear();
    TRepasEleveByDate semaine(kYear, debut, fin, false);
    EXPECT_EQ(semaine.Count(), n);
    TOptionsReservationsRepas options;
    const TListeReservationsRepas l = ConstruitListeReservations(*annee, semaine, *types, debut, fin, options);
    // With the default options all the rows written must be listed, one line for each.
    EXPECT_EQ(l.Count(), n);
    QSet<int> genres;
    int absents = 0;
    for (const TLigneReservationRepas &ligne : l.Lignes) {
        genres.insert(ligne.Repas->TYPE_RESERVATION);
        if (ligne.Absent) {
            ++absents;
            EXPECT_EQ(ligne.Absence, QStringLiteral("Matin"));
            EXPECT_EQ(ligne.Repas->DATE_REPAS, debut);
        }
    }
    // The platform's (no kind, as its import writes them), the class's and the staff account's.
    EXPECT_EQ(genres, QSet<int>({0, kTypeReservationClasse, kTypeReservationCompte}));
    EXPECT_EQ(absents, 2);
}

} // namespace
