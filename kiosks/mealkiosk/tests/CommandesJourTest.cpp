// The kitchen's day at the meal kiosk: the day's orders grouped by meal and
// supplements under the service, display and restaurant filters, the screen
// labels in columns, the five day buttons, the documents' data and the
// refresh steps each telling their own failure.

#include "kiosks/mealkiosk/CommandesJour.h"

#include "core/base/tests/TestCases.h"
#include "core/tests/comm/FakeComm.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Personnel.h"

namespace {

struct CmdJourKiosquesDabord
{
    CmdJourKiosquesDabord() { RegisterKiosksSchema(); }
};

// Wednesday 15 January 2025, 10:00. Three pupils of two classes, two staff
// members; the catalogue's meal, sandwich and two supplements.
class CommandesJour : private CmdJourKiosquesDabord, public RepasAnneeDb
{
protected:
    CommandesJour()
    {
        GlobalParams.CODE_REPAS = false;
        GlobalParams.CH_PER_RES = false;
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.REPA_FTP = false;
        GlobalParams.TABL_RESER = 0;
        GlobalParams.REPA_MERCR = false;
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée de Valdurix");
        ecole = LoadYear();
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || !e->Classe || id == school.boarderId)
                continue;
            if (eleves.isEmpty() || (eleves.size() == 1 && e->Classe != eleves[0]->Classe) ||
                eleves.size() == 2)
                eleves << e;
            if (eleves.size() == 3)
                break;
        }
        staff1 = school.staffIds.value(0);
        staff2 = school.staffIds.value(1);
    }

    // A reservation of `jour` for a pupil (eleve >= 0, index in eleves) or staff member.
    int Reserve(int eleve, int personnel, int typeId, TDateTime jour, QList<int> supplements = {},
                int resto = 0, bool reservation = true, TDateTime quand = TDateTime())
    {
        TRepasEleves l(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve >= 0 ? eleves[eleve]->ELEVE_ID : 0;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = jour;
        r->FLG_RESERVATION = reservation;
        r->ANNEE_SCOLAIRE = kYear;
        r->RESERVATION_FOR_RESTO_ID = resto;
        r->DATE_RESERVATION = quand;
        for (int i = 0; i < supplements.size(); ++i)
            r->TYPE_SUPPLEMENT[size_t(i)] = supplements[i];
        l.Add(r);
        EXPECT_TRUE(l.Save());
        return r->Id;
    }

    static QStringList Groupes(const TArbreCommandesJour &a)
    {
        QStringList l;
        for (const TGroupeCommandeJour &g : a.Groupes) {
            QStringList noms;
            for (const TRepasCommandeJour &r : g.Repas)
                noms << r.Nom;
            l << QStringLiteral("%1x %2 [%3]")
                     .arg(g.Repas.size())
                     .arg(g.Texte, noms.join(QStringLiteral(", ")));
        }
        return l;
    }

    QString Nom(int i) const { return eleves[i]->GetNomPrenom(); }
    QString NomStaff(int id) const
    {
        const TPersonnel *p = ecole->GetPersonnels()->GetById(id);
        return QString(p->Nom + QLatin1Char(' ') + p->Prenom).trimmed();
    }

    void SetCode(int typeId, const QString &code) const
    {
        ecole->GetTypesRepas()->FindById(typeId)->CODE = code;
    }

    const TDateTime mercredi = Day(2025, 1, 15);
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
    int staff1 = 0;
    int staff2 = 0;
};

// Groups of one type and one combination of supplements, persons sorted by
// name; the display filter keeps sandwiches or meals; other days, taken
// meals and non-reservations stay out.
TEST_F(CommandesJour, DayTreeGroupsByMealAndSupplements)
{
    ASSERT_EQ(eleves.size(), 3);
    Reserve(0, 0, repas.id, mercredi);
    Reserve(1, 0, repas.id, mercredi);
    Reserve(2, 0, sandwich.id, mercredi, {crudites.id, sauce.id});
    Reserve(0, 0, sandwich.id, mercredi, {crudites.id, sauce.id});
    Reserve(1, 0, sandwich.id, mercredi, {sauce.id});
    Reserve(-1, staff1, sandwich.id, mercredi);
    Reserve(2, 0, repas.id, mercredi, {}, 0, false); // eaten without reservation
    Reserve(2, 0, repas.id, mercredi + 1.0);         // another day
    const QString sandwichCS = QStringLiteral("Sandwich Crudités Sauce");

    struct Cas
    {
        const char *nom;
        int affichage;
        QStringList attendu;
    };
    TCommandesJour jour(*ecole);
    // The persons of a group in name order.
    auto premiers = [this](int a, int b) {
        QStringList n{Nom(a), Nom(b)};
        std::sort(n.begin(), n.end(),
                  [](const QString &x, const QString &y) { return x.localeAwareCompare(y) < 0; });
        return n.join(QStringLiteral(", "));
    };
    const QString r01 = premiers(0, 1);
    const QString s02 = premiers(0, 2);
    const Cas cas[] = {
        {"tout",
         kAffichageTout,
         {QStringLiteral("2x Repas chaud [%1]").arg(r01), QStringLiteral("2x %1 [%2]").arg(sandwichCS, s02),
          QStringLiteral("1x Sandwich Sauce [%1]").arg(Nom(1)),
          QStringLiteral("1x Sandwich [%1]").arg(NomStaff(staff1))}},
        {"sandwichs",
         kAffichageSandwichs,
         {QStringLiteral("2x %1 [%2]").arg(sandwichCS, s02),
          QStringLiteral("1x Sandwich Sauce [%1]").arg(Nom(1)),
          QStringLiteral("1x Sandwich [%1]").arg(NomStaff(staff1))}},
        {"repas", kAffichageRepas, {QStringLiteral("2x Repas chaud [%1]").arg(r01)}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        jour.AffichageRepas = c.affichage;
        jour.BuildDayOrderTree(0, TDateTime());
        QStringList obtenu = Groupes(jour.Arbre());
        QStringList attendu = c.attendu;
        // The grid's order of groups is the rows' (by type); compare as sets of groups.
        obtenu.sort();
        attendu.sort();
        EXPECT_EQ(obtenu, attendu);
        EXPECT_TRUE(jour.Arbre().Avertissements.isEmpty());
        jour.BuildTodayOrderTree(0);
        EXPECT_EQ(jour.ArbreDuJour().Groupes.size(), jour.Arbre().Groupes.size());
        EXPECT_EQ(jour.DayMeals(), nullptr);
    }

    // Documents 3 and 4: one row per meal; the screen lists today's groups.
    jour.AffichageRepas = kAffichageTout;
    jour.NumeroDoc = 3;
    jour.BuildDayOrderTree(0, TDateTime());
    EXPECT_EQ(jour.Arbre().Groupes.size(), 6);
    jour.BuildTodayOrderTree(0);
    EXPECT_EQ(&jour.ArbreAffiche(), &jour.ArbreDuJour());
    EXPECT_EQ(jour.ArbreAffiche().Groupes.size(), 4);

    // A given date lists that day; today's groups come from the day loaded,
    // so documents 3 and 4 show nothing on screen for another day.
    jour.NumeroDoc = 1;
    jour.BuildDayOrderTree(0, mercredi + 1.0);
    EXPECT_EQ(Groupes(jour.Arbre()), QStringList{QStringLiteral("1x Repas chaud [%1]").arg(Nom(2))});
    jour.BuildTodayOrderTree(0);
    EXPECT_TRUE(jour.ArbreDuJour().Groupes.isEmpty());
}

// Under CODE_REPAS the supplements are letters after the meal, in the order
// of the fields; a supplement without a letter is told once per meal and
// what could be built is kept.
TEST_F(CommandesJour, SupplementLettersAndTheMissingLetterWarning)
{
    GlobalParams.CODE_REPAS = true;
    SetCode(crudites.id, QStringLiteral("c"));
    SetCode(sauce.id, QStringLiteral("7"));
    Reserve(0, 0, sandwich.id, mercredi, {crudites.id, sauce.id});
    Reserve(1, 0, sandwich.id, mercredi, {crudites.id});
    TCommandesJour jour(*ecole);
    jour.BuildDayOrderTree(0, TDateTime());
    ASSERT_EQ(jour.Arbre().Groupes.size(), 2);
    for (const TGroupeCommandeJour &g : jour.Arbre().Groupes) {
        EXPECT_EQ(g.Texte, QStringLiteral("Sandwich C"));
        EXPECT_EQ(g.TexteRepas, QStringLiteral("Sandwich"));
        EXPECT_EQ(g.Codes, QStringLiteral("C"));
    }
    EXPECT_EQ(jour.Arbre().Avertissements,
              QStringList{QStringLiteral("Un supplément n'a pas de lettre comme code")});
    // The printed row names the meal and its letters apart.
    const TDocumentCompte d = jour.DocumentCommande();
    ASSERT_EQ(d.Eleves.size(), 2u);
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("REPAS")), QStringLiteral("Sandwich"));
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("Supplement")), QStringLiteral("C"));
}

// With services: a pupil under his class's service, a class without one
// under 8001 only, the staff under their own service, a staff member of
// neither under every service; the restaurant filter only with CH_PER_RES.
TEST_F(CommandesJour, ServiceAndRestaurantFilters)
{
    ASSERT_GE(school.staffIds.size(), 3);
    const int staff3 = school.staffIds.value(2);
    eleves[0]->Classe->SetNumeroServiceRepas(1);
    eleves[1]->Classe->SetNumeroServiceRepas(0);
    ecole->GetPersonnels()->GetById(staff1)->NumService = 1;
    ecole->GetPersonnels()->GetById(staff2)->NumService = 2;
    ecole->GetPersonnels()->GetById(staff3)->NumService = 0;
    Reserve(0, 0, repas.id, mercredi, {}, 7);
    Reserve(1, 0, repas.id, mercredi, {}, 8);
    Reserve(-1, staff1, repas.id, mercredi);
    Reserve(-1, staff2, repas.id, mercredi);
    Reserve(-1, staff3, repas.id, mercredi);
    TCommandesJour jour(*ecole);
    jour.ServiceCount = 1;
    auto noms = [&](int service) {
        jour.BuildDayOrderTree(service, TDateTime());
        QStringList n;
        for (const TGroupeCommandeJour &g : jour.Arbre().Groupes)
            for (const TRepasCommandeJour &r : g.Repas)
                n << r.Nom;
        n.sort();
        return n;
    };
    auto tries = [](QStringList l) {
        l.sort();
        return l;
    };
    const struct
    {
        int service;
        QStringList attendu;
    } cas[] = {
        {1, tries({Nom(0), NomStaff(staff3)})},
        {kServiceNonAttribue, tries({Nom(1), NomStaff(staff3)})},
        {kServicePersonnel1, tries({NomStaff(staff1), NomStaff(staff3)})},
        {kServicePersonnel2, tries({NomStaff(staff2), NomStaff(staff3)})},
        {2, tries({NomStaff(staff3)})},
    };
    for (const auto &c : cas)
        EXPECT_EQ(noms(c.service), c.attendu) << c.service;

    // Without services every meal of the day follows.
    jour.ServiceCount = 0;
    EXPECT_EQ(noms(0).size(), 5);
    // Restaurant 7's kiosk leaves out restaurant 8's reservations only when
    // orders are split by restaurant.
    jour.BorneID = 7;
    EXPECT_EQ(noms(0).size(), 5);
    GlobalParams.CH_PER_RES = true;
    EXPECT_EQ(noms(0), tries({Nom(0), NomStaff(staff1), NomStaff(staff2), NomStaff(staff3)}));
}

// 16 labels in the first column, the 17th opens the second at the widest
// label's width + 100, the 37th the third at twice that + 100 and size 11.
TEST_F(CommandesJour, LabelsFitInColumns)
{
    auto arbre = [](int groupes) {
        TArbreCommandesJour a;
        for (int i = 0; i < groupes; ++i) {
            TGroupeCommandeJour g;
            g.Texte = QStringLiteral("Repas %1").arg(i, 2, 10, QLatin1Char('0'));
            g.Repas.resize(i % 3 + 1);
            a.Groupes << g;
        }
        return a;
    };
    // 10 pixels a character at size 12, 9 at 11: "1x Repas 00" is 110 or 99.
    auto largeur = [](const QString &t, int taille) { return int(t.size()) * (taille == 12 ? 10 : 9); };
    struct Cas
    {
        int groupes;
        int taille;
        QList<std::pair<int, QPoint>> positions; // label index, (left, top)
    };
    const Cas cas[] = {
        {1, 12, {{0, {50, 150}}}},
        {16, 12, {{15, {50, 600}}}},
        {17, 12, {{15, {50, 600}}, {16, {210, 150}}}},
        {36, 12, {{35, {210, 720}}}},
        {37, 11, {{16, {199, 150}}, {36, {298, 150}}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.groupes);
        const QList<TEtiquetteCommande> e = EtiquettesCommande(arbre(c.groupes), largeur);
        ASSERT_EQ(e.size(), c.groupes);
        EXPECT_EQ(e[0].Texte, QStringLiteral("1x Repas 00"));
        for (const TEtiquetteCommande &l : e)
            EXPECT_EQ(l.Taille, c.taille);
        for (const auto &[i, p] : c.positions) {
            EXPECT_EQ(e[i].Left, p.x()) << i;
            EXPECT_EQ(e[i].Top, p.y()) << i;
        }
    }
    const QList<TEtiquetteCommande> vide = EtiquettesCommande(TArbreCommandesJour(), largeur);
    ASSERT_EQ(vide.size(), 1);
    EXPECT_EQ(vide[0].Texte, kAucuneCommande);
    EXPECT_EQ(vide[0].Top, 200);
}

// Under a fixed clock: Wednesdays closed unless REPA_MERCR, a holiday
// Thursday, weekends; the day k stands for, and its caption.
TEST_F(CommandesJour, DayButtonsFollowTheOpeningDays)
{
    {
        TConges *conges = ecole->GetConges();
        auto *c = new TConge;
        c->DATE_DEBUT = Day(2025, 1, 23);
        c->LIBELLE = QStringLiteral("Congé");
        conges->Add(c);
        ASSERT_TRUE(conges->Save());
    }
    struct Cas
    {
        const char *nom;
        TDateTime maintenant;
        bool mercredi;
        QList<TDateTime> jours;
    };
    const Cas cas[] = {
        {"a Tuesday before a Wednesday and a holiday Thursday",
         Day(2025, 1, 21) + 0.4,
         false,
         {Day(2025, 1, 21), Day(2025, 1, 24), Day(2025, 1, 27), Day(2025, 1, 28), Day(2025, 1, 30)}},
        {"Wednesdays open",
         Day(2025, 1, 21) + 0.4,
         true,
         {Day(2025, 1, 21), Day(2025, 1, 22), Day(2025, 1, 24), Day(2025, 1, 27), Day(2025, 1, 28)}},
        {"a Friday",
         Day(2025, 1, 17) + 0.4,
         false,
         {Day(2025, 1, 17), Day(2025, 1, 20), Day(2025, 1, 21), Day(2025, 1, 24), Day(2025, 1, 27)}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Clock::SetFixed(c.maintenant);
        GlobalParams.REPA_MERCR = c.mercredi;
        EXPECT_EQ(JoursCommande(*ecole, Clock::Now()), c.jours);
        TCommandesJour jour(*ecole);
        for (int k = 0; k < 5; ++k) {
            jour.OrderDay = k;
            EXPECT_EQ(jour.OrderDayDate(), c.jours[k]) << k;
        }
    }
    Clock::SetFixed(Day(2025, 1, 21) + 0.4);
    GlobalParams.REPA_MERCR = false;
    const QStringList libelles = LibellesJoursCommande(JoursCommande(*ecole, Clock::Now()));
    ASSERT_EQ(libelles.size(), 5);
    EXPECT_EQ(libelles[0], QStringLiteral("Commande du jour"));
    EXPECT_EQ(libelles[1], QStringLiteral("Commande du vendredi 24 janvier 2025"));

    // The day button's day is the one listed.
    Reserve(0, 0, repas.id, Day(2025, 1, 24));
    TCommandesJour jour(*ecole);
    jour.OrderDay = 1;
    jour.BuildDayOrderTree(0, TDateTime());
    EXPECT_EQ(Groupes(jour.Arbre()), QStringList{QStringLiteral("1x Repas chaud [%1]").arg(Nom(0))});
}

// The documents' data: groups with quantity and supplements (1), one row a
// meal (3), persons under the groups (5), by class then staff (9), today's
// pupils by reservation time (10); the header variables of each.
TEST_F(CommandesJour, DocumentsData)
{
    Reserve(0, 0, repas.id, mercredi, {}, 0, true, mercredi + 0.30);
    Reserve(1, 0, repas.id, mercredi, {}, 0, true, mercredi - 2.0);
    Reserve(2, 0, sandwich.id, mercredi, {sauce.id}, 0, true, mercredi + 0.10);
    Reserve(-1, staff1, repas.id, mercredi);
    TCommandesJour jour(*ecole);
    jour.BuildDayOrderTree(0, TDateTime());

    jour.NumeroDoc = 1;
    TDocumentCompte d = jour.DocumentCommande();
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommandeDuJour"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), QStringLiteral("Athénée de Valdurix"));
    EXPECT_EQ(d.Variable(QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
    EXPECT_EQ(d.Variable(QStringLiteral("DateDebut")), QStringLiteral("mercredi 15 janvier 2025 10:00:00"));
    EXPECT_EQ(d.Variable(QStringLiteral("Service")), QString());
    ASSERT_EQ(d.Eleves.size(), 2u);
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("REPAS")), QStringLiteral("Repas chaud"));
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("Quantite")), QStringLiteral("3x"));
    EXPECT_EQ(d.Eleves[1].Valeur(QStringLiteral("REPAS")), QStringLiteral("Sandwich Sauce"));
    EXPECT_TRUE(d.Eleves[0].Enfants.empty());

    jour.NumeroDoc = 5;
    d = jour.DocumentCommande();
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommande5"));
    ASSERT_EQ(d.Eleves[0].Enfants.size(), 3u);
    QStringList personnes;
    for (const TNoeudDocumentCompte &p : d.Eleves[0].Enfants)
        personnes << p.Valeur(QStringLiteral("NomPrenom")) + QLatin1Char('/') +
                         p.Valeur(QStringLiteral("Classe"));
    EXPECT_TRUE(personnes.contains(Nom(0) + QLatin1Char('/') + eleves[0]->Classe->GetLibelle()));

    jour.NumeroDoc = 3;
    jour.BuildDayOrderTree(0, TDateTime());
    d = jour.DocumentCommande();
    ASSERT_EQ(d.Eleves.size(), 4u);
    for (const TNoeudDocumentCompte &n : d.Eleves) {
        EXPECT_EQ(n.Valeur(QStringLiteral("Quantite")), QStringLiteral("0x"));
        EXPECT_FALSE(n.Valeur(QStringLiteral("NomPrenom")).isEmpty());
    }

    // By class: a class root with its meal types and pupils; without
    // services the staff follow under their own root.
    jour.NumeroDoc = 9;
    d = jour.DocumentParClasse();
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommande7"));
    QSet<TClasse *> classes;
    for (TEleve *e : std::as_const(eleves))
        classes.insert(e->Classe);
    ASSERT_EQ(d.Eleves.size(), size_t(classes.size() + 1));
    int repasEleves = 0;
    for (size_t i = 0; i + 1 < d.Eleves.size(); ++i)
        for (const TNoeudDocumentCompte &t : d.Eleves[i].Enfants) {
            EXPECT_EQ(t.Valeur(QStringLiteral("Quantite")),
                      QString::number(t.Enfants.size()) + QLatin1Char('x'));
            repasEleves += int(t.Enfants.size());
        }
    EXPECT_EQ(repasEleves, 3);
    const TNoeudDocumentCompte &personnel = d.Eleves.back();
    ASSERT_EQ(personnel.Enfants.size(), 1u);
    EXPECT_EQ(personnel.Enfants[0].Enfants[0].Valeur(QStringLiteral("NomPrenom")), NomStaff(staff1));
    // With services, the staff of the first service only.
    ecole->GetPersonnels()->GetById(staff1)->NumService = 1;
    jour.ServiceCount = 1;
    jour.PrintService = kServicePersonnel2;
    EXPECT_TRUE(jour.DocumentParClasse().Vide());
    jour.PrintService = kServicePersonnel1;
    d = jour.DocumentParClasse();
    ASSERT_EQ(d.Eleves.size(), 1u);
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("Service")), QStringLiteral("Service du personnel N°1"));

    // By time: today's pupils' reservations, earliest first, staff left out.
    jour.ServiceCount = 0;
    d = jour.DocumentParHeure(0);
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommande8"));
    ASSERT_EQ(d.Eleves.size(), 3u);
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("NomPrenom")), Nom(1));
    EXPECT_EQ(d.Eleves[1].Valeur(QStringLiteral("NomPrenom")), Nom(2));
    EXPECT_EQ(d.Eleves[1].Valeur(QStringLiteral("Heure")), QStringLiteral("15/01/2025 02:24:00"));
    EXPECT_EQ(d.Eleves[2].Valeur(QStringLiteral("NomPrenom")), Nom(0));
    // The list by time ignores the date asked for.
    jour.OrderListDate = mercredi + 1.0;
    EXPECT_EQ(jour.DocumentParHeure(0).Eleves.size(), 3u);
}

TEST_F(CommandesJour, DocumentNumbersAndServiceTexts)
{
    const struct
    {
        int numero;
        const char *modele;
    } modeles[] = {{0, "DocCommandeDuJour"},
                   {1, "DocCommandeDuJour"},
                   {2, "DocCommandeCode"},
                   {4, "DocCommande4"},
                   {6, "DocCommande6"},
                   {7, "ListePreparationNumerotee"},
                   {8, "ListePreparationNumerotee"},
                   {9, "DocCommande7"},
                   {10, "DocCommande8"},
                   {-1, ""},
                   {11, ""}};
    for (const auto &m : modeles)
        EXPECT_EQ(ModeleDocumentCommandeJour(m.numero), QString::fromUtf8(m.modele)) << m.numero;
    EXPECT_TRUE(MessageNumeroDocInvalide(11).contains(QStringLiteral("NumeroDoc")));
    EXPECT_TRUE(MessageNumeroDocInvalide(11).contains(QStringLiteral("0 à 10")));
    const struct
    {
        int service;
        const char *texte;
    } services[] = {{1, "1er service -"},
                    {2, "2e service -"},
                    {12, "12e service -"},
                    {8000, "Service du personnel N°1 -"},
                    {8001, ""},
                    {8002, "Service du personnel N°2 -"},
                    {0, ""}};
    for (const auto &s : services)
        EXPECT_EQ(TexteServiceDocument(s.service), QString::fromUtf8(s.texte)) << s.service;
}

// "Actualiser": each step that fails says so in French, the others go on;
// the tablets' step tells the buttons to wait and always gives them back;
// with every source off, only the lists are rebuilt.
TEST_F(CommandesJour, RefreshStepsReportTheirOwnErrors)
{
    Reserve(0, 0, repas.id, mercredi);
    TCommandesJour jour(*ecole);
    QList<bool> attentes;
    jour.OnAttente = [&attentes](bool a) { attentes << a; };

    TRapportActualisation r = jour.Refresh(0);
    EXPECT_TRUE(r.Ok()) << r.Erreurs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(attentes.isEmpty());
    EXPECT_EQ(jour.Arbre().Groupes.size(), 1);

    // The tablets' reception raises: its error, the list still rebuilt.
    GlobalParams.TABL_RESER = 1;
    const TReceptionTablettesRepas avant = ReceptionTablettesRepas();
    SetReceptionTablettesRepas(
        [](TEcole *, bool) -> bool { throw Exception(QStringLiteral("dossier illisible")); });
    r = jour.Refresh(0);
    EXPECT_EQ(r.Erreurs, QStringList{QStringLiteral(
                             "Les réservations des tablettes n'ont pas pu être reçues : dossier illisible")});
    EXPECT_EQ(attentes, QList<bool>({true, false}));
    EXPECT_EQ(jour.Arbre().Groupes.size(), 1);

    // A reception that records a reservation: the list shows it.
    attentes.clear();
    SetReceptionTablettesRepas([this](TEcole *, bool messages) {
        EXPECT_FALSE(messages);
        Reserve(1, 0, repas.id, mercredi);
        return true;
    });
    r = jour.Refresh(0);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(attentes, QList<bool>({true, false}));
    ASSERT_EQ(jour.Arbre().Groupes.size(), 1);
    EXPECT_EQ(jour.Arbre().Groupes[0].Repas.size(), 2);
    SetReceptionTablettesRepas(avant);
    GlobalParams.TABL_RESER = 0;

    // Scanners by FTP without a server: the upload's own message.
    GlobalParams.REPA_FTP = true;
    GlobalParams.SCAN_FTP_A.clear();
    r = jour.Refresh(0);
    ASSERT_EQ(r.Erreurs.size(), 1);
    EXPECT_TRUE(r.Erreurs[0].contains(QStringLiteral("Aucun serveur FTP n'est défini")))
        << r.Erreurs[0].toStdString();
}

// The platform's reservations of the day come in through the orders
// overview's policy: every pupil of the day asked for, recorded in the day.
TEST_F(CommandesJour, PlatformReservationsOfTheOrderDay)
{
    FakeCommFolder fake;
    fake.Use();
    GlobalParams.REPAS_LMV = 3;
    GlobalParams.IdentifiantLumeval = QStringLiteral("athenee");
    GlobalParams.API_URL = QStringLiteral("https://api.lumeval.test/repas");
    fake.Script("LMVCheckInternetTCP", 1);
    const TDateTime jeudi = Day(2025, 1, 16);
    fake.Script("LMVGetReservationAllEleveOneDayWithID", 0,
                QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id\r\n%1;2025-01-16;%2;"
                               "2025-01-10 18:45:12;1;9100")
                    .arg(eleves[0]->ELEVE_ID)
                    .arg(repas.id));
    TCommandesJour jour(*ecole);
    jour.OrderDay = 1;
    ASSERT_EQ(jour.OrderDayDate(), jeudi);
    TRapportActualisation r;
    jour.ImportPlatformReservations(r);
    EXPECT_TRUE(r.Ok()) << r.Erreurs.join(QLatin1Char('\n')).toStdString();
    bool demande = false;
    for (const FakeCall &c : fake.TakeCalls())
        if (c.call == QStringLiteral("LMVGetReservationAllEleveOneDayWithID")) {
            demande = true;
            EXPECT_EQ(c.args.value(0), QString::number(jeudi.Value(), 'g', 17));
        }
    EXPECT_TRUE(demande);
    const QList<StoredMeal> lignes = Stored(false, eleves[0]->ELEVE_ID, jeudi);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].idLmv, 9100);
    jour.BuildDayOrderTree(0, TDateTime());
    EXPECT_EQ(Groupes(jour.Arbre()), QStringList{QStringLiteral("1x Repas chaud [%1]").arg(Nom(0))});
}

} // namespace
