// The meal services' numbers and words, and the class codes' services as the
// secretariat gives them, on the small school of two sites.

#include "meals/NumerosServices.h"

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Classe_Implantation.h"

#include <QSet>

namespace {

// Fixture whose tests compare two views of the same data: the TClasse2 objects held in memory and
// the CLASSE2 rows read back by plain SQL. A change made in only one of the two therefore shows up
// as a difference.
class NumerosServicesDb : public RepasAnneeDb
{
protected:
    NumerosServicesDb() : RepasAnneeDb(false) {}

    // Stores the given service rows through a list of its own. Tests build their TRepasServices
    // after this call, so that it reflects the rows. A failed save ends this helper only; the
    // calling test runs on and fails in its own comparisons.
    static void AjouteServices(const QList<std::pair<int, QString>> &lignes)
    {
        TRepasServices services;
        for (const auto &[numero, libelle] : lignes) {
            auto *s = new TRepasService;
            s->NUMERO_SERVICE = numero;
            s->LIBELLE = libelle;
            services.Add(s);
        }
        ASSERT_TRUE(services.Save());
    }

    // "code@site=service" of every stored row, sorted.
    static QStringList Stockees()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT CODE_CLASSE, IMPLANTATION, NUM_SERVICE FROM CLASSE2"));
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next())
            l << QStringLiteral("%1@%2=%3")
                     .arg(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString().trimmed())
                     .arg(q.Fields(2).AsInteger());
        // The query has no ORDER BY, so this sort is what lets two results be compared with ==.
        // Expected lists must be sorted in the same way before the comparison.
        l.sort();
        return l;
    }

    // Flattens choices to "label=number" and, unlike Stockees, keeps their order, because a
    // dialog's index stands for the entry at that place.
    static QStringList Numeros(const QList<TChoixServiceRepas> &choix)
    {
        QStringList l;
        for (const TChoixServiceRepas &c : choix)
            l << c.Libelle + QLatin1Char('=') + QString::number(c.Numero);
        return l;
    }

    // The class codes of the year on each site, as the tree must show them.
    QStringList CodesDuSite(TEcole &ecole, const QString &site) const
    {
        // Two classes of one code on one site, differing in SousClasse only, give a single entry.
        // The order is that of the school's classes, so callers sort the result or compare it as a
        // set.
        QStringList codes;
        for (int c = 0; c < ecole.NbClasses(); ++c)
            if (ecole.GetClasse(c)->CodeImplantation == site &&
                !codes.contains(ecole.GetClasse(c)->ClasseCode))
                codes << ecole.GetClasse(c)->ClasseCode;
        return codes;
    }
};

} // namespace

TEST_F(NumerosServicesDb, LabelsFollowTheServiceRowsOrTheNumbers)
{
    // Only 5 and 7 change their label once the rows exist; 20 keeps its ordinal although it has no
    // row. The staff numbers are no continuous range: 8000 and 8002 have a label, 8001 between
    // them has none.
    const struct
    {
        int numero;
        const char *sansLignes;
        const char *avecLignes; // rows 5 "Midi 11h30" and 7 "Midi 12h30"
    } cas[] = {
        {0, "Aucun service attribué", "Aucun service attribué"},
        {1, "1er service", "1er service"},
        {2, "2e service", "2e service"},
        {5, "5e service", "Midi 11h30"},
        {7, "7e service", "Midi 12h30"},
        {20, "20e service", "20e service"},
        {8000, "Service du personnel N°1", "Service du personnel N°1"},
        {8002, "Service du personnel N°2", "Service du personnel N°2"},
        {8001, "", ""},
        {-3, "", ""},
    };
    // The pass without rows must come first, as nothing removes the rows that the second pass
    // stores.
    for (const bool lignes : {false, true}) {
        if (lignes)
            AjouteServices({{5, QStringLiteral("Midi 11h30")}, {7, QStringLiteral("Midi 12h30")}});
        const TRepasServices services;
        for (const auto &c : cas) {
            SCOPED_TRACE(c.numero);
            EXPECT_EQ(LibelleServiceRepas(c.numero, services),
                      QString::fromUtf8(lignes ? c.avecLignes : c.sansLignes));
        }
        // The class window's column: the row's label, or the plain number.
        EXPECT_EQ(ColonneServiceClasse(0, services), lignes ? QString() : QStringLiteral("Service n°0"));
        EXPECT_EQ(ColonneServiceClasse(7, services),
                  lignes ? QStringLiteral("Midi 12h30") : QStringLiteral("Service n°7"));
        // Column and label differ for a number without a row: with rows 5 and 7 stored, the column
        // for 6 is empty, while the label of 20 in the table above stays "20e service".
        EXPECT_EQ(ColonneServiceClasse(6, services), lignes ? QString() : QStringLiteral("Service n°6"));
    }
    // A staff record's service: 2 the second, anything else (0 read as 1) the first.
    EXPECT_EQ(ServiceRepasPersonnel(2), kServicePersonnel2);
    EXPECT_EQ(ServiceRepasPersonnel(1), kServicePersonnel1);
    EXPECT_EQ(ServiceRepasPersonnel(0), kServicePersonnel1);
}

TEST_F(NumerosServicesDb, TheClassWindowOffersTwentyNumbersOrTheRows)
{
    {
        const TRepasServices services;
        const QList<TChoixServiceRepas> choix = ChoixServicesClasses(services);
        // Entry 0 is "no service" and 1 to 20 follow, 21 in all, so here the index equals the
        // number. The assertion ends the test before a shorter list is indexed.
        ASSERT_EQ(choix.size(), 21);
        EXPECT_EQ(choix[0].Libelle, QStringLiteral("Aucun service attribué"));
        EXPECT_EQ(choix[1].Libelle, QStringLiteral("1er service"));
        EXPECT_EQ(choix[3].Libelle, QStringLiteral("3e service"));
        EXPECT_EQ(choix[3].Numero, 3);
        EXPECT_EQ(choix[20].Libelle, QStringLiteral("20e service"));
    }
    AjouteServices({{5, QStringLiteral("Midi 11h30")}, {7, QStringLiteral("Midi 12h30")}});
    const TRepasServices services;
    // With rows, index and number part: index 1 is service 5 and index 2 is service 7. A caller
    // must therefore read Numero and not use the index as the service.
    EXPECT_EQ(Numeros(ChoixServicesClasses(services)),
              QStringList({"Aucun service attribué=0", "Midi 11h30=5", "Midi 12h30=7"}));
}

TEST_F(NumerosServicesDb, ThePrintDialogsIndexesStandForTheirNumbers)
{
    {
        const TRepasServices services;
        // The three fixed entries come first, then the numbers in the order they were handed in.
        // That order is kept and not sorted by value: "1", "10", "2" puts service 10 at index 4
        // and service 2 at index 5.
        EXPECT_EQ(Numeros(ChoixServicesDocument(services, {"1", "10", "2"})),
                  QStringList({"Aucun service attribué=0", "Service du personnel N°1=8000",
                               "Service du personnel N°2=8002", "1er service=1", "10e service=10",
                               "2e service=2"}));
        // A text that is no number is not offered.
        EXPECT_EQ(ChoixServicesDocument(services, {"x", "3"}).size(), 4);
    }
    AjouteServices({{5, QStringLiteral("Midi 11h30")}, {7, QStringLiteral("Midi 12h30")}});
    const TRepasServices services;
    // The rows take the place of the numbers handed in.
    EXPECT_EQ(Numeros(ChoixServicesDocument(services, {"1", "10"})),
              QStringList({"Aucun service attribué=0", "Service du personnel N°1=8000",
                           "Service du personnel N°2=8002", "Midi 11h30=5", "Midi 12h30=7"}));
}

TEST_F(NumerosServicesDb, NewClassCodesAreCreatedForEverySiteInOneOpening)
{
    auto ecole = LoadYear();
    // The expected rows below span two sites, so the test makes sense only for a school that has
    // more than one.
    ASSERT_TRUE(ecole->IsMultiImplantation());
    // One class code on both sites: 1G B moves to the fundamental site.
    TClasse *unGB = nullptr;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        if (ecole->GetClasse(c)->ClasseCode == QLatin1String("1G") && ecole->GetClasse(c)->SousClasse == "B")
            unGB = ecole->GetClasse(c);
    ASSERT_NE(unGB, nullptr);
    // The move is made on the loaded object and not saved, so the detection has to take each
    // class's site from the school it is given, not from the database.
    unGB->CodeImplantation = school.fundamentalSite;

    TClasses2 *classes2 = ecole->GetClasses2();
    const TNouveauxCodesClasses premier = DetecteNouveauxCodesClasses(*ecole, *classes2);
    EXPECT_EQ(premier.Message, kMsgNouveauxCodesClasses);
    // One row is expected for each pair of code and site, with service 0, however many classes
    // share that code on the site.
    QStringList attendues;
    for (const QString &site : {school.fundamentalSite, school.secondarySite})
        for (const QString &code : CodesDuSite(*ecole, site))
            attendues << QStringLiteral("%1@%2=0").arg(code, site);
    attendues.sort();
    // These two checks guard the setup: they prove that 1G really is on both sites. Without them
    // the comparison below could pass while the shared code was never tried.
    EXPECT_TRUE(attendues.contains(QStringLiteral("1G@%1=0").arg(school.fundamentalSite)));
    EXPECT_TRUE(attendues.contains(QStringLiteral("1G@%1=0").arg(school.secondarySite)));
    EXPECT_EQ(Stockees(), attendues);
    // The list in memory must have grown by the same rows as the table, since later calls look for
    // known codes in this same list.
    EXPECT_EQ(classes2->Count(), attendues.size());

    // The next opening finds nothing new and says nothing.
    const TNouveauxCodesClasses second = DetecteNouveauxCodesClasses(*ecole, *classes2);
    EXPECT_TRUE(second.Crees.isEmpty());
    EXPECT_TRUE(second.Message.isEmpty());
    EXPECT_EQ(Stockees(), attendues);
}

TEST_F(NumerosServicesDb, AClassWithoutSiteIsNamedAndGetsNoRow)
{
    auto ecole = LoadYear();
    TClasse *sansSite = nullptr;
    // Just the last P3 class found loses its site, so the test counts on the school having a
    // single class with that code.
    for (int c = 0; c < ecole->NbClasses(); ++c)
        if (ecole->GetClasse(c)->ClasseCode == QLatin1String("P3"))
            sansSite = ecole->GetClasse(c);
    ASSERT_NE(sansSite, nullptr);
    sansSite->CodeImplantation.clear();

    const TNouveauxCodesClasses r = DetecteNouveauxCodesClasses(*ecole, *ecole->GetClasses2());
    EXPECT_EQ(r.SansSite, QStringList({"P3"}));
    // The other codes are still created in the same call, so the message holds the usual notice as
    // well as the sentence about missing sites. When each class has a site, it is the notice
    // alone.
    EXPECT_TRUE(r.Message.contains(kMsgNouveauxCodesClasses));
    EXPECT_TRUE(r.Message.contains(QStringLiteral("n'ont pas d'implantation connue")))
        << r.Message.toStdString();
    EXPECT_TRUE(r.Message.contains(QStringLiteral("P3")));
    // The prefix stops at the "@", so it also catches a row stored with an empty site, which would
    // read "P3@=0".
    for (const QString &ligne : Stockees())
        EXPECT_FALSE(ligne.startsWith(QStringLiteral("P3@"))) << ligne.toStdString();
}

TEST_F(NumerosServicesDb, TheTreeGroupsCodesBySiteAndRedsTheCodesLeftWithoutService)
{
    auto ecole = LoadYear();
    TClasses2 *classes2 = ecole->GetClasses2();
    DetecteNouveauxCodesClasses(*ecole, *classes2);
    // A row of a site the school does not know is not shown.
    auto *ailleurs = new TClasse2;
    ailleurs->CODE_CLASSE = QStringLiteral("ZZ");
    ailleurs->IMPLANTATION = QStringLiteral("INCONNU");
    // The stray row joins the very list the tree is built from. Were it shown, verifie would find
    // a third site node or a code too many.
    classes2->Add(ailleurs);
    ASSERT_TRUE(classes2->SaveKeepIds());
    const TRepasServices services;

    TImplantationLines sites;
    ecole->GetListeImplantations(sites);
    // Builds the tree anew at each call. The rows are captured by reference, so the second call
    // sees the service assigned between the two.
    const auto verifie = [&](bool rougesAttendus) {
        const QList<TNoeudServiceClasse> arbre = ArbreServicesClasses(*ecole, *classes2, services);
        ASSERT_EQ(arbre.size(), 2);
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(arbre[s].Texte, sites[s].second->LIBELLE_COURT);
            // A site node carries no row and a code node points to its own, so a null Ligne tells
            // the two levels apart.
            EXPECT_EQ(arbre[s].Ligne, nullptr);
            QStringList codes;
            for (const TNoeudServiceClasse &n : arbre[s].Enfants) {
                codes << n.Texte;
                ASSERT_NE(n.Ligne, nullptr);
                EXPECT_EQ(n.Service, QStringLiteral("Service n°%1").arg(n.Ligne->NUM_SERVICE));
                // Red needs two things: the code has service 0 and some code already has a
                // service. While none is assigned, nothing is red. One assignment on the
                // fundamental site is enough to redden the codes with service 0 on both sites.
                EXPECT_EQ(n.Rouge, rougesAttendus && n.Ligne->NUM_SERVICE == 0) << n.Texte.toStdString();
            }
            const QStringList duSite = CodesDuSite(*ecole, sites[s].second->CODE_IMPLANTATION);
            // Compared as sets, because the order of the codes under a site is not laid down here.
            EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()), QSet<QString>(duSite.begin(), duSite.end()));
        }
    };
    verifie(false);
    // An empty answer means the assignment was stored. Number 3 is accepted because no service row
    // exists, which leaves 1 to 20 open.
    ASSERT_TRUE(AttribueServiceClasses(
                    *classes2, {classes2->Find(QStringLiteral("M1"), school.fundamentalSite)}, 3, services)
                    .isEmpty());
    verifie(true);
}

TEST_F(NumerosServicesDb, AssignmentIsStoredWholeOrRefusedWhole)
{
    auto ecole = LoadYear();
    TClasses2 *classes2 = ecole->GetClasses2();
    DetecteNouveauxCodesClasses(*ecole, *classes2);
    TClasse2 *p1 = classes2->Find(QStringLiteral("P1"), school.fundamentalSite);
    TClasse2 *p2 = classes2->Find(QStringLiteral("P2"), school.fundamentalSite);
    ASSERT_TRUE(p1 && p2);
    const QStringList avant = Stockees();

    // The cases run in this order on the same two rows and each stored service carries over: P1
    // goes 0, 3, 7 and P2 goes 0, 3, 0. Moving a case changes what the later ones start from.
    const struct
    {
        const char *cas;
        QList<TClasse2 *> lignes;
        int numero;
        bool lignesServices; // rows 5 and 7 defined
        QString refus;       // empty: stored
    } cas[] = {
        {"rien de coché", {}, 3, false, kMsgSelectionnerElement},
        {"au-delà de 20 sans lignes", {p1, p2}, 21, false, "Le service n°21 n'existe pas"},
        {"personnel, pas un service de classe", {p1}, 8000, false, "Le service n°8000 n'existe pas"},
        {"numéro absent des lignes", {p1, p2}, 6, true, "Le service n°6 n'existe pas"},
        {"un numéro de 1 à 20", {p1, p2}, 3, false, ""},
        {"une ligne de service", {p1}, 7, true, ""},
        {"aucun service", {p2}, 0, true, ""},
    };
    QStringList attendues = avant;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // Only the service rows are reset between cases, so lignesServices alone decides whether
        // rows exist; the class rows keep what earlier cases stored.
        ExecSql(QStringLiteral("DELETE FROM REPAS_SERVICE"));
        if (c.lignesServices)
            AjouteServices({{5, QStringLiteral("Midi 11h30")}, {7, QStringLiteral("Midi 12h30")}});
        const TRepasServices services;
        // Taken before the call, since a successful assignment changes these same objects in place
        // and the old number is needed to find the entry to replace.
        const int p1Avant = p1->NUM_SERVICE, p2Avant = p2->NUM_SERVICE;
        // The numbers allowed depend on the rows: without any, 1 to 20 pass and 21 does not; with
        // rows 5 and 7, number 6 is refused although it lies within 1 to 20. Removing the service
        // with 0 is accepted with rows present.
        const QString refus = AttribueServiceClasses(*classes2, c.lignes, c.numero, services);
        if (!c.refus.isEmpty()) {
            EXPECT_TRUE(refus.startsWith(c.refus)) << refus.toStdString();
            EXPECT_EQ(p1->NUM_SERVICE, p1Avant);
            EXPECT_EQ(p2->NUM_SERVICE, p2Avant);
        } else {
            EXPECT_TRUE(refus.isEmpty()) << refus.toStdString();
            for (TClasse2 *l : c.lignes) {
                // The old entry gives way to the new one. In the sixth case P1 had 3, so its entry
                // ending in "=3" is removed and one ending in "=7" is added.
                attendues.removeOne(QStringLiteral("%1@%2=%3")
                                        .arg(l->CODE_CLASSE, l->IMPLANTATION)
                                        .arg(l == p1 ? p1Avant : p2Avant));
                attendues << QStringLiteral("%1@%2=%3").arg(l->CODE_CLASSE, l->IMPLANTATION).arg(c.numero);
            }
            attendues.sort();
        }
        // Checked after refusals too. The expected list is then unchanged, so a partly stored
        // assignment would show.
        EXPECT_EQ(Stockees(), attendues);
    }
}

TEST_F(NumerosServicesDb, AUserWithoutTheMealsModuleChangesNoService)
{
    auto ecole = LoadYear();
    TClasses2 *classes2 = ecole->GetClasses2();
    const QList<TUtilisateurDroits> utilisateurs = UtilisateursDroits();
    // The codes are not created for whom lacks the change right or the module.
    for (const TUtilisateurDroits &u : utilisateurs) {
        // Users who are allowed to create the codes are passed over: one success would fill the
        // table and spoil the emptiness checks for those after.
        if (!RefuseAttendu(u.manque, {.module = true}))
            continue;
        SCOPED_TRACE(u.nom);
        SessionDroits session(u.user);
        EXPECT_THROW(DetecteNouveauxCodesClasses(*ecole, *classes2), EDroitRefuse);
        // The refusal must come before any row is added to the list, not just before the save.
        EXPECT_EQ(classes2->Count(), 0);
        EXPECT_TRUE(Stockees().isEmpty());
    }
    DetecteNouveauxCodesClasses(*ecole, *classes2);
    ASSERT_FALSE(Stockees().isEmpty());
    const TRepasServices services;
    TClasse2 *m2 = classes2->Find(QStringLiteral("M2"), school.fundamentalSite);
    ASSERT_NE(m2, nullptr);
    for (const TUtilisateurDroits &u : utilisateurs) {
        if (u.manque == TManqueDroit::AnneePassee)
            continue;
        SCOPED_TRACE(u.nom);
        const bool refuse = RefuseAttendu(u.manque, {.module = true});
        SessionDroits session(u.user);
        // Taken again for each user, because every allowed user before this one has moved M2 to
        // another number.
        const QStringList avant = Stockees();
        // Gives a number from 1 to 20 that differs from the present one: 0 gives 1, 19 gives 20
        // and 20 gives 1. A change that went through, or one that should not have, is therefore
        // visible.
        const int numero = m2->NUM_SERVICE % 20 + 1;
        if (refuse) {
            EXPECT_THROW(AttribueServiceClasses(*classes2, {m2}, numero, services), EDroitRefuse);
            EXPECT_NE(m2->NUM_SERVICE, numero);
            EXPECT_EQ(Stockees(), avant);
        } else {
            EXPECT_TRUE(AttribueServiceClasses(*classes2, {m2}, numero, services).isEmpty());
            EXPECT_TRUE(
                Stockees().contains(QStringLiteral("M2@%1=%2").arg(school.fundamentalSite).arg(numero)));
        }
    }
}
