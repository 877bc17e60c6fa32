// The pages of the pre-enrolment wizard after the responsables, on the small
// demo school of 2024: their round trip through the record and their checks.

#include "students/ui/PreInscription_Etudes.h"
#include "students/ui/PreInscription_Pages.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "students/EtatPreInscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

// The statements carry their values as literals, so a quote inside a text must be doubled by the
// caller. DataModule1 is dereferenced here, which means the fixture's data module has to exist
// first.
void ExecPages(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// An unset date becomes "0" so that it cannot be confused with a real day in the dumps; a set one
// is written as year-month-day, without its time.
QString DatePages(TDateTime d)
{
    return d.Value() == 0 ? QStringLiteral("0") : d.ToDate().toString(Qt::ISODate);
}

// Every field of the pages' part of the record, as one text to compare.
QString DumpPages(const TDonneesInscription &d)
{
    // The round-trip test sees no more than this text. A field added to the pages' part of the
    // record must be added here as well, or a page that loses it would still pass.
    QStringList t;
    const auto &e = d.Etudes;
    t << e.ClasseCode << e.GrilleCode << e.SousClasse << e.CodeImplantation << DatePages(e.Inscription)
      << e.Langue1 << e.Langue2 << e.Langue3 << e.Religion << QString::number(e.Fondamental);
    t << QString::number(d.Sorties.Type) << d.Sorties.CodesSortie.join(QLatin1Char('+'));
    t << QString::number(d.Transport.Mode) << d.Transport.Remarques;
    // Writes the cells line by line, so a way stored under the wrong day or the wrong journey
    // changes the dump.
    for (const auto &l : d.Transport.Jours)
        for (int c : l)
            t << QString::number(c);
    const auto &s = d.Sante;
    t << s.MedecinNom << s.MedecinTelephone << s.MedecinRue << s.MedecinCodePostal << s.MedecinLocalite
      << QString::number(s.EtatSante) << QString::number(s.Homeopathie) << s.GroupeSanguin
      << QString::number(s.Poids) << QString::number(s.Taille) << s.Pointure << QString::number(s.Allergie)
      << s.AllergieDescription << s.AllergiePrecaution << QString::number(s.MaladieChronique)
      << s.MaladieChroniqueDescription << QString::number(s.MaladieGrave) << s.MaladieGraveDescription
      << QString::number(s.Tetanos) << DatePages(s.TetanosPremiereInjection)
      << DatePages(s.TetanosDernierRappel) << QString::number(s.Daltonien);
    const auto &i = d.DroitImage;
    for (int v : {i.PhotoIndividuelle, i.PhotoGroupe, i.PublicationInternet, i.PublicationPapier,
                  i.UsagePouvoirOrganisateur, i.Presse})
        t << QString::number(v);
    t << d.Notes << QString::number(d.EcolePrecedenteId) << QString::number(d.ImprimerCarte);
    return t.join(QLatin1Char('|'));
}

// QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand. The
// text is set first because a slot may read the field instead of the argument.
void TapePages(QLineEdit *edit, const QString &texte)
{
    edit->setText(texte);
    Q_EMIT edit->textEdited(texte);
}

// Each test builds its own pages on the shared etat, with no parent window, and drives the
// controls directly. The database rows and the school are rebuilt for each test, so one test's
// updates do not reach the next.
class PreInscriptionPages : public ::testing::Test
{
protected:
    PreInscriptionPages()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2024});
        // The year is set before the TEcole below, which is built for the same 2024.
        GlobalParams.ANNEE = 2024;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The two exit kinds are inserted against the order of their labels, so the test of the
        // list can tell sorting by label from the order of insertion.
        ExecPages(
            QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                           "VALUES (901, 'Mercredi midi', 'ME', 6)"));
        ExecPages(
            QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                           "VALUES (902, 'Fin des cours', 'FC', 1)"));
        // Two schools whose towns are absent from their names. A search on a town, as with
        // "namur", can then succeed through the locality alone.
        ExecPages(
            QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, ADRESSE, CODE_POSTAL, LOCALITE) VALUES "
                           "(71, 'Athénée du Parc', 'Rue du Parc 3', '1000', 'Bruxelles')"));
        ExecPages(
            QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, ADRESSE, CODE_POSTAL, LOCALITE) VALUES "
                           "(72, 'Collège Saint-Luc', 'Place 1', '5000', 'Namur')"));
        // One class is active and one obsolete: 3TQ must appear in the class list and 4TQ must
        // not. NULL counts as active.
        ExecPages(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, OBSOLETE) VALUES ('3TQ', NULL)"));
        ExecPages(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, OBSOLETE) VALUES ('4TQ', '1')"));
        // Leaves OBSOLETE out, so G1TEST is active, while the second grid of the same class is
        // marked '1' and must stay hidden.
        ExecPages(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES ('1G', 'G1TEST')"));
        ExecPages(QStringLiteral(
            "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, OBSOLETE) VALUES ('1G', 'G1VIEILLE', '1')"));
        // A refused check blinks its field; the empty hook removes the wait. The previous one is
        // kept because the hook outlives this fixture.
        previousPause = SetBlinkPause([](QWidget *, int) {});
    }
    ~PreInscriptionPages() override { SetBlinkPause(previousPause); }

    // A record with every field of the pages set to something not default.
    TDonneesInscription Rempli() const
    {
        // The codes used here refer to rows that exist: 1G with G1TEST, exit ME and school 72 are
        // inserted by the constructor. A code without its row could not be selected in a page and
        // would be lost on the way back.
        TDonneesInscription d;
        d.Etudes.ClasseCode = QStringLiteral("1G");
        d.Etudes.GrilleCode = QStringLiteral("G1TEST");
        d.Etudes.SousClasse = QStringLiteral("B");
        // Taken from the school rather than written out, so the code is one that the page's list
        // of sites holds. It needs a fixture with at least one site.
        d.Etudes.CodeImplantation = ecole->Implantations->GetItem(0)->CODE_IMPLANTATION;
        d.Etudes.Inscription = TDateTime::EncodeDate(2025, 9, 1);
        d.Etudes.Langue1 = QStringLiteral("N");
        d.Etudes.Langue2 = QStringLiteral("A");
        d.Etudes.Langue3 = QStringLiteral("D");
        d.Etudes.Religion = QStringLiteral("I");
        // Kind 2 is the particular permission, the one that goes with a list of exit codes.
        d.Sorties.Type = 2;
        d.Sorties.CodesSortie = {QStringLiteral("ME")};
        // Mode 4 is the mixed transport. The single-way modes clear the cells, so the two days set
        // below could not come back under another mode.
        d.Transport.Mode = 4;
        // The first index is the line of the grid and the second the day, both from 0: this puts
        // way 3, Car, on the third day of the first line.
        d.Transport.Jours[0][2] = 3;
        d.Transport.Jours[1][4] = 2;
        d.Transport.Remarques = QStringLiteral("Grand-mère le vendredi");
        auto &s = d.Sante;
        s.MedecinNom = QStringLiteral("Dr Lenoir");
        s.MedecinTelephone = QStringLiteral("081 22 33 44");
        s.MedecinRue = QStringLiteral("Rue Haute 5");
        s.MedecinCodePostal = QStringLiteral("5000");
        s.MedecinLocalite = QStringLiteral("Namur");
        s.EtatSante = 3;
        s.Homeopathie = 2;
        s.GroupeSanguin = QStringLiteral("O+");
        s.Poids = 31;
        s.Taille = 134;
        s.Pointure = QStringLiteral("33");
        s.Allergie = 1;
        s.AllergieDescription = QStringLiteral("Arachides");
        s.AllergiePrecaution = QStringLiteral("Stylo d'adrénaline");
        s.MaladieChronique = 2;
        s.MaladieChroniqueDescription = QStringLiteral("-");
        s.MaladieGrave = 1;
        s.MaladieGraveDescription = QStringLiteral("Appendicite en 2022");
        s.Tetanos = 1;
        s.TetanosPremiereInjection = TDateTime::EncodeDate(2016, 3, 14);
        s.TetanosDernierRappel = TDateTime::EncodeDate(2023, 10, 2);
        s.Daltonien = 1;
        // Six answers in the order of the record, not all the same, so that most mix-ups between
        // two buttons show up in the dump.
        d.DroitImage = {1, 2, 1, 2, 2, 1};
        d.Notes = QStringLiteral("Arrive en bus.");
        d.EcolePrecedenteId = 72;
        d.ImprimerCarte = true;
        return d;
    }

    // Declared first and so destroyed last: the school and the state go before the data module.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEtatPreInscription etat;
    BlinkPause previousPause;
};

// Each page gives back what it was loaded with, touches only its own part of
// the record, and is empty after Efface.
TEST_F(PreInscriptionPages, EachPageRoundTripsItsPartOfTheRecord)
{
    using Copie = std::function<void(const TDonneesInscription &, TDonneesInscription &)>;
    struct Cas
    {
        const char *page;
        // A factory instead of a ready page, because the studies page must be prepared with the
        // school before it can be loaded. The other pages ignore that argument.
        std::function<std::unique_ptr<TPagePreInscription>(TEtatPreInscription &, TEcole *)> cree;
        Copie copie;
    };
    const Cas cas[] = {
        {"etudes",
         [](TEtatPreInscription &e, TEcole *ecole) {
             auto p = std::make_unique<TPagePreInscriptionEtudes>(e);
             // Fills the lists of sites and classes from the school; Charge then has rows to
             // select. The date given here is also the one Rempli carries.
             p->PrepareOperation(ecole, false, TDateTime::EncodeDate(2025, 9, 1));
             return std::unique_ptr<TPagePreInscription>(std::move(p));
         },
         [](const TDonneesInscription &a, TDonneesInscription &b) {
             b.Etudes = a.Etudes;
             // The page works this flag out from the class instead of keeping the loaded value,
             // and 1G is neither nursery nor primary.
             b.Etudes.Fondamental = false; // 1G
         }},
        {"sorties",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionSorties>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) { b.Sorties = a.Sorties; }},
        {"transport",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionTransport>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) { b.Transport = a.Transport; }},
        {"sante1",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionSante1>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) {
             // The health record is shared by two pages, so the fields are listed one by one.
             // Copying the whole structure would demand from this page what belongs to the second
             // health page.
             const auto &s = a.Sante;
             auto &t = b.Sante;
             t.MedecinNom = s.MedecinNom;
             t.MedecinTelephone = s.MedecinTelephone;
             t.MedecinRue = s.MedecinRue;
             t.MedecinCodePostal = s.MedecinCodePostal;
             t.MedecinLocalite = s.MedecinLocalite;
             t.EtatSante = s.EtatSante;
             t.Homeopathie = s.Homeopathie;
             t.GroupeSanguin = s.GroupeSanguin;
             t.Poids = s.Poids;
             t.Taille = s.Taille;
             t.Pointure = s.Pointure;
             t.Daltonien = s.Daltonien;
         }},
        {"sante2",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionSante2>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) {
             // The other half of the health record. A new health field belongs in one of these two
             // lists, according to the page that shows it, as well as in DumpPages.
             const auto &s = a.Sante;
             auto &t = b.Sante;
             t.Allergie = s.Allergie;
             t.AllergieDescription = s.AllergieDescription;
             t.AllergiePrecaution = s.AllergiePrecaution;
             t.MaladieChronique = s.MaladieChronique;
             t.MaladieChroniqueDescription = s.MaladieChroniqueDescription;
             t.MaladieGrave = s.MaladieGrave;
             t.MaladieGraveDescription = s.MaladieGraveDescription;
             t.Tetanos = s.Tetanos;
             t.TetanosPremiereInjection = s.TetanosPremiereInjection;
             t.TetanosDernierRappel = s.TetanosDernierRappel;
         }},
        {"droitimage",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionDroitImage>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) { b.DroitImage = a.DroitImage; }},
        {"notes",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionNotes>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) { b.Notes = a.Notes; }},
        {"ancienneecole",
         [](TEtatPreInscription &e, TEcole *) {
             return std::make_unique<TPagePreInscriptionAncienneEcole>(e);
         },
         [](const TDonneesInscription &a, TDonneesInscription &b) {
             b.EcolePrecedenteId = a.EcolePrecedenteId;
         }},
        {"carte",
         [](TEtatPreInscription &e, TEcole *) { return std::make_unique<TPagePreInscriptionCarte>(e); },
         [](const TDonneesInscription &a, TDonneesInscription &b) { b.ImprimerCarte = a.ImprimerCarte; }},
    };
    // Kept const and reused for each page, so one page cannot alter what the next is loaded with.
    const TDonneesInscription plein = Rempli();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.page);
        auto page = c.cree(etat, ecole.get());
        page->Charge(plein);

        // Stored into an empty record: its own part comes back, nothing else.
        TDonneesInscription lu;
        page->Stocke(lu);
        TDonneesInscription attendu;
        // The expected record is a blank one plus the page's part. Equality then shows two things
        // at once: the part came back, and nothing outside it was written.
        c.copie(plein, attendu);
        EXPECT_EQ(DumpPages(lu), DumpPages(attendu));

        // Emptied and stored into the full record: its own part is back to empty.
        page->Efface();
        // Starts from the full record this time. A page that skips a field when it is empty would
        // leave the old value in place and be caught.
        TDonneesInscription vide = plein;
        page->Stocke(vide);
        TDonneesInscription attenduVide = plein;
        TDonneesInscription defaut;
        // Compared through std::string because c.page is a plain char pointer, and == on it would
        // compare addresses.
        if (std::string(c.page) == "etudes") {
            // Efface leaves the date the operation set.
            defaut.Etudes.Inscription = plein.Etudes.Inscription;
        }
        // The same copier with blank as the source: the page's part is emptied and the rest of the
        // full record must stay.
        c.copie(defaut, attenduVide);
        EXPECT_EQ(DumpPages(vide), DumpPages(attenduVide));
    }
}

TEST_F(PreInscriptionPages, StudiesGridIsRequiredOutsideNurseryAndPrimaryAndTheSpecialisedLayout)
{
    struct Cas
    {
        const char *classe;
        bool specialise;
        bool accepte; // left forward without a grid
    };
    // The nursery and primary classes M1, P3 and P6 go forward without a grid, while 1G and 3TQ
    // are held back. 3TQ appears twice to show that the specialised layout alone lifts the
    // requirement.
    const Cas cas[] = {{"P3", false, true},  {"M1", false, true},   {"P6", false, true},
                       {"1G", false, false}, {"3TQ", false, false}, {"3TQ", true, true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.classe)).arg(c.specialise).toStdString());
        // Set before the page is made and shown, so the layout is already the one under test when
        // the controls are looked at.
        etat.Specialise = c.specialise;
        TPagePreInscriptionEtudes page(etat);
        page.PrepareOperation(ecole.get(), false, TDateTime::EncodeDate(2025, 9, 1));
        page.Montre(true);
        // With sites in the list one must be chosen. Leaving it open would cause a refusal of its
        // own and hide the result for the grid.
        page.cmbImplantation->setCurrentIndex(0);
        page.cmbCodeClasse->setCurrentIndex(page.cmbCodeClasse->findText(QLatin1String(c.classe)));
        // findText gives -1 for a missing class and the selection would then be empty. Stopping
        // here avoids a verdict on a class that was never selected.
        ASSERT_EQ(page.cmbCodeClasse->currentText(), QLatin1String(c.classe));
        EXPECT_EQ(page.PeutQuitter(true), c.accepte);
        EXPECT_TRUE(page.PeutQuitter(false));
        // isVisibleTo tells whether the control would show if the page did, so the page need not
        // be on screen. The language list and the maturity panel replace each other.
        EXPECT_EQ(page.cmbLM1->isVisibleTo(&page), !c.specialise);
        EXPECT_EQ(page.pnlTypeMaturite->isVisibleTo(&page), c.specialise);
    }
}

TEST_F(PreInscriptionPages, StudiesPageListsTheActiveGridsAndTakesTheRouteTexts)
{
    TPagePreInscriptionEtudes page(etat);
    // The second argument chooses the route: true for a change of class, false for an enrolment.
    // Both are tried on the same page, so the second call has to replace the texts left by the
    // first.
    page.PrepareOperation(ecole.get(), true, TDateTime::EncodeDate(2025, 1, 6));
    EXPECT_EQ(page.Titre(), QStringLiteral("Cet écran vous permet de changer un élève de classe"));
    EXPECT_EQ(page.SousTitre(),
              QStringLiteral("Le changement de classe sera gardé dans l'historique des études"));
    EXPECT_EQ(page.lblDateInscription->text(), QStringLiteral("Date du changement:"));
    EXPECT_EQ(page.lblEntete->text(), QStringLiteral("Informations relatives à la nouvelle classe :"));
    EXPECT_EQ(page.dtInscription->date(), QDate(2025, 1, 6));
    page.PrepareOperation(ecole.get(), false, TDateTime::EncodeDate(2025, 9, 1));
    EXPECT_EQ(page.Titre(), QStringLiteral("Informations relatives aux choix de classe et d'options"));
    EXPECT_EQ(page.lblDateInscription->text(), QStringLiteral("Date d'inscription:"));
    EXPECT_EQ(page.lblEntete->text(), QStringLiteral("Informations relatives au choix d'étude :"));

    // The obsolete class inserted next to 3TQ is filtered out. findText returns -1 when there is
    // no match, hence the tests against 0.
    EXPECT_GE(page.cmbCodeClasse->findText(QStringLiteral("3TQ")), 0);
    EXPECT_LT(page.cmbCodeClasse->findText(QStringLiteral("4TQ")), 0);
    // The grids follow the class, so 1G has to be selected before its two test grids can be looked
    // for.
    page.cmbCodeClasse->setCurrentIndex(page.cmbCodeClasse->findText(QStringLiteral("1G")));
    EXPECT_GE(page.cmbCodeGrille->findText(QStringLiteral("G1TEST")), 0);
    EXPECT_LT(page.cmbCodeGrille->findText(QStringLiteral("G1VIEILLE")), 0);
    page.cmbCodeGrille->setCurrentIndex(page.cmbCodeGrille->findText(QStringLiteral("G1TEST")));
    // Another class empties the grid and its label.
    page.cmbCodeClasse->setCurrentIndex(page.cmbCodeClasse->findText(QStringLiteral("P3")));
    EXPECT_LT(page.cmbCodeGrille->findText(QStringLiteral("G1TEST")), 0);
    EXPECT_TRUE(page.lblGrille->text().isEmpty());
    TDonneesInscription d;
    page.Stocke(d);
    // The flag is derived from P3 at the time of storing; nothing in the test sets it.
    EXPECT_TRUE(d.Etudes.Fondamental);
}

TEST_F(PreInscriptionPages, SiteIsOptionalWithoutSitesAndRequiredWithThem)
{
    struct Cas
    {
        const char *nom;
        bool sites;
        int choix; // row chosen, -1 none
        bool accepte;
        bool codeDuSite;
    };
    // Three situations: no site to choose, sites with none chosen, and the second site chosen.
    // Only the middle one is refused, and only the last one stores a code.
    const Cas cas[] = {{"aucun site", false, -1, true, false},
                       {"sites, aucun choisi", true, -1, false, false},
                       {"sites, le second choisi", true, 1, true, true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Declared before the page so that it outlives it: the page is handed a bare pointer to
        // the school.
        std::unique_ptr<TEcole> sansSite;
        TEcole *travail = ecole.get();
        if (!c.sites) {
            // A year whose sites are all obsolete lists none.
            ExecPages(QStringLiteral("UPDATE IMPLANTATION SET OBSOLETE = '1'"));
            // The new school must be built while the sites are still marked obsolete. The rows are
            // restored right after, and the list still has to be empty for this school.
            sansSite = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                                std::nullopt, false);
            travail = sansSite.get();
            ExecPages(QStringLiteral("UPDATE IMPLANTATION SET OBSOLETE = NULL"));
        }
        TPagePreInscriptionEtudes page(etat);
        page.PrepareOperation(travail, false, TDateTime::EncodeDate(2025, 9, 1));
        EXPECT_EQ(page.cmbImplantation->count() > 0, c.sites);
        // Row -1 removes whatever the page may have preselected, which the "none chosen" row
        // depends on.
        page.cmbImplantation->setCurrentIndex(c.choix);
        // P3 needs no grid, so the site is the sole reason left for a refusal.
        page.cmbCodeClasse->setCurrentIndex(page.cmbCodeClasse->findText(QStringLiteral("P3")));
        EXPECT_EQ(page.PeutQuitter(true), c.accepte);
        TDonneesInscription d;
        page.Stocke(d);
        // Each row of the list carries its TImplantation as an untyped pointer. The cast must name
        // exactly that type, as nothing checks it at run time.
        const QString attendu =
            c.codeDuSite
                ? static_cast<TImplantation *>(page.cmbImplantation->itemData(c.choix).value<void *>())
                      ->CODE_IMPLANTATION
                : QString();
        EXPECT_EQ(d.Etudes.CodeImplantation, attendu);
    }
}

TEST_F(PreInscriptionPages, ExitListShowsForParticularPermissionsOnly)
{
    TPagePreInscriptionSorties page(etat);
    etat.NomEleve = [] { return QStringLiteral("DUPONT Léa"); };
    // Showing the page is what fills the list from TYPE_SORTIE.
    page.Montre(true);
    ASSERT_EQ(page.lstSortie->topLevelItemCount(), 2);
    // By label: "Fin des cours" before "Mercredi midi".
    EXPECT_EQ(page.lstSortie->topLevelItem(0)->text(1), QStringLiteral("FC"));

    TDonneesInscription d = Rempli(); // kind 2, "ME" ticked
    page.Charge(d);
    // Kind 2 must select the particular permission, which in turn makes the list visible; the
    // stored code decides which row is ticked.
    EXPECT_TRUE(page.rbExecption->isChecked());
    EXPECT_TRUE(page.lstSortie->isVisibleTo(&page));
    EXPECT_EQ(page.lstSortie->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(page.lstSortie->topLevelItem(1)->checkState(0), Qt::Checked);

    struct Cas
    {
        QRadioButton *bouton;
        bool liste;
    };
    // The middle button is chosen after another one on purpose: coming back to it must offer a
    // clean list, without the "ME" tick that Charge had set.
    const Cas cas[] = {{page.rbAutorise, false}, {page.rbExecption, true}, {page.rbNonAutorise, false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.bouton->objectName().toStdString());
        c.bouton->click();
        EXPECT_EQ(page.lstSortie->isVisibleTo(&page), c.liste);
        if (c.liste) // chosen again: every row unticked
            for (int i = 0; i < page.lstSortie->topLevelItemCount(); ++i)
                EXPECT_EQ(page.lstSortie->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
}

TEST_F(PreInscriptionPages, ExitKindIsAskedForWhenThePupilHasAName)
{
    struct Cas
    {
        const char *nom;
        const char *eleve;
        bool enAvant;
        bool accepte;
    };
    // The third name is two blanks, which must count as no name; the kind of exit is then not
    // asked for. Going back is accepted even with a real name.
    const Cas cas[] = {{"nom, en avant", "DUPONT Léa", true, false},
                       {"nom, en arrière", "DUPONT Léa", false, true},
                       {"sans nom", "  ", true, true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The lambda refers to the row of this pass, so it is replaced at the start of the next
        // one and must not be called after the loop.
        etat.NomEleve = [&c] { return QString::fromUtf8(c.eleve); };
        TPagePreInscriptionSorties page(etat);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(page.PeutQuitter(c.enAvant), c.accepte);
        if (c.accepte)
            EXPECT_TRUE(boites.Shown().isEmpty());
        else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().at(0).text,
                      QStringLiteral("Veuillez indiquer une autorisation de sortie"));
            // This choice is stored as 0, the same value as an untouched record holds. The page
            // therefore has to tell "not allowed" from "nothing chosen", and a clicked button must
            // satisfy the check.
            page.rbNonAutorise->click();
            EXPECT_TRUE(page.PeutQuitter(true));
            TDonneesInscription d;
            page.Stocke(d);
            EXPECT_EQ(d.Sorties.Type, 0);
        }
    }
}

TEST_F(PreInscriptionPages, TransportCellsTakeTheChosenWayAndASingleWayClearsThem)
{
    TPagePreInscriptionTransport page(etat);
    // The grid belongs to the mixed mode, so this comes before any cell is filled.
    page.rbMixte->click();
    EXPECT_TRUE(page.pnlTransport->isVisibleTo(&page));
    struct Cas
    {
        QRadioButton *voie;
        int colonne, ligne; // in the grid, titles included
        int jourLigne, jour, attendu;
    };
    const Cas cas[] = {{page.rbTabVoiture, 2, 1, 0, 1, 2},
                       {page.rbTabCar, 5, 2, 1, 4, 3},
                       {page.rbTabPied, 1, 2, 1, 0, 1},
                       {page.rbTabCar, 0, 1, 0, 0, 0} /* title column */,
                       {page.rbTabCar, 3, 0, 0, 2, 0} /* title row */};
    for (const Cas &c : cas) {
        c.voie->click();
        page.grdTransportSelectCell(c.colonne, c.ligne);
        EXPECT_EQ(page.Cellule(c.jourLigne, c.jour), c.attendu) << c.colonne << "," << c.ligne;
    }
    // QTableWidget::item takes the row first, the reverse of the order used by
    // grdTransportSelectCell.
    EXPECT_EQ(page.grdTransport->item(1, 2)->text(), QStringLiteral("Voiture"));
    TDonneesInscription d;
    page.Stocke(d);
    EXPECT_EQ(d.Transport.Mode, 4);
    EXPECT_EQ(d.Transport.Jours[1][4], 3);

    page.rbVoiture->click();
    EXPECT_FALSE(page.pnlTransport->isVisibleTo(&page));
    page.Stocke(d);
    EXPECT_EQ(d.Transport.Mode, 2);
    page.rbMixte->click(); // the cells do not come back
    // Checks the record, the page's own cells and the displayed texts together, because one could
    // be cleared and another forgotten.
    for (int l = 0; l < 2; ++l)
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(d.Transport.Jours[l][j], 0);
            EXPECT_EQ(page.Cellule(l, j), 0);
            EXPECT_TRUE(page.grdTransport->item(l + 1, j + 1)->text().isEmpty());
        }
}

TEST_F(PreInscriptionPages, TetanusDatesAreCheckedOnLeavingForward)
{
    const QString premiere = QStringLiteral("La date de première injection du vaccin est incorrecte. "
                                            "Veuillez utiliser le format suivant : JJ/MM/AAAA");
    const QString rappel = QStringLiteral("La date du dernier rappel du vaccin est incorrecte. Veuillez "
                                          "utiliser le format suivant : JJ/MM/AAAA");
    struct Cas
    {
        const char *premiere;
        const char *rappel;
        QString message; // empty: accepted
        TDateTime stockee;
    };
    // Both dates may stay empty. "31/02/2016" has the right form but names no real day, and
    // "bientôt" is no date at all; each is reported under the name of its own field.
    const Cas cas[] = {{"", "", {}, TDateTime()},
                       {"14/03/2016", "", {}, TDateTime::EncodeDate(2016, 3, 14)},
                       {"31/02/2016", "", premiere, {}},
                       {"", "bientôt", rappel, {}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.premiere + std::string("/") + c.rappel);
        TPagePreInscriptionSante2 page(etat);
        page.edTetanosPremiereInjection->setText(QString::fromUtf8(c.premiere));
        page.edTetanosDernierRappel->setText(QString::fromUtf8(c.rappel));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Going back is allowed even with a wrong date. The single box counted further down must
        // come from the forward attempt, so this call may show none.
        EXPECT_TRUE(page.PeutQuitter(false));
        EXPECT_EQ(page.PeutQuitter(true), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boites.Shown().isEmpty());
            TDonneesInscription d;
            // A date is planted beforehand, so the first row proves that an empty field erases the
            // stored date instead of leaving it. Its expected dump is "0".
            d.Sante.TetanosPremiereInjection = TDateTime::EncodeDate(2000, 1, 1);
            page.Stocke(d);
            EXPECT_EQ(DatePages(d.Sante.TetanosPremiereInjection), DatePages(c.stockee));
        } else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().at(0).text, c.message);
        }
    }
}

TEST_F(PreInscriptionPages, WeightSizeAndShoeTakeWholeNumbersOnly)
{
    etat.Specialise = true;
    struct Cas
    {
        const char *poids, *taille, *pointure;
        const char *message; // nullptr: accepted
        int poidsStocke, tailleStockee;
    };
    // Blank text, including a lone space, is accepted and stores 0. "31,5" and "134.2" are refused
    // whether the decimal sign is a comma or a point, and the field that is right is stored all
    // the same.
    const Cas cas[] = {
        {"31", "134", "33", nullptr, 31, 134},
        {"", " ", "", nullptr, 0, 0},
        {"31,5", "134", "33", "Le poids doit être un nombre entier de kilogrammes, sans décimale.", 25, 134},
        {"31", "134.2", "33", "La taille doit être un nombre entier de centimètres, sans décimale.", 31, 120},
        {"31", "134", "33,5", "La pointure doit être un nombre entier, sans décimale.", 31, 134},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.poids) + " " + c.taille + " " + c.pointure);
        TPagePreInscriptionSante1 page(etat);
        page.Montre(true);
        page.edPoids->setText(QString::fromUtf8(c.poids));
        page.edTaille->setText(QString::fromUtf8(c.taille));
        page.edPointure->setText(QString::fromUtf8(c.pointure));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(page.PeutQuitter(true), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().at(0).text, QString::fromUtf8(c.message));
        }
        // A refused text never becomes 0: the record keeps what it had.
        TDonneesInscription d;
        // 25 and 120 are the earlier values. With "31,5" the weight stays 25 while the size
        // becomes 134; with "134.2" the size stays 120 and the weight becomes 31.
        d.Sante.Poids = 25;
        d.Sante.Taille = 120;
        page.Stocke(d);
        EXPECT_EQ(d.Sante.Poids, c.poidsStocke);
        EXPECT_EQ(d.Sante.Taille, c.tailleStockee);
    }
}

TEST_F(PreInscriptionPages, PreviousSchoolIsSearchedAndDroppedWhenTheTextChanges)
{
    TPagePreInscriptionAncienneEcole page(etat);
    page.Montre(true);
    // The text is turned into capitals as it is typed, and the search still finds "Namur", so it
    // does not depend on case.
    TapePages(page.Edit1, QStringLiteral("namur"));
    EXPECT_EQ(page.Edit1->text(), QStringLiteral("NAMUR"));
    ASSERT_EQ(page.ListBox1->count(), 1);
    EXPECT_EQ(page.ListBox1->item(0)->text(), QStringLiteral("Collège Saint-Luc - Namur"));
    // An empty text lists both schools again, which gives the selection below two rows to choose
    // from.
    TapePages(page.Edit1, QString());
    EXPECT_EQ(page.ListBox1->count(), 2);

    // setCurrentRow only moves the selection; the handler is called separately to act as the
    // user's click.
    page.ListBox1->setCurrentRow(0); // Athénée du Parc
    page.ListBox1Click();
    EXPECT_EQ(page.Edit1->text(), QStringLiteral("Athénée du Parc"));
    EXPECT_EQ(page.edEcoleLocalite->text(), QStringLiteral("Bruxelles"));
    EXPECT_EQ(page.ListBox1->count(), 2); // the picked name does not search
    TDonneesInscription d;
    page.Stocke(d);
    EXPECT_EQ(d.EcolePrecedenteId, 71);

    // One letter short of the chosen name. Any edit breaks the link with school 71, because the
    // text may now mean another school.
    TapePages(page.Edit1, QStringLiteral("ATHÉNÉE DU PAR"));
    // The record still holds 71 from the previous store, so the expected 0 shows that the page
    // writes the loss of the choice.
    page.Stocke(d);
    EXPECT_EQ(d.EcolePrecedenteId, 0);
    EXPECT_TRUE(page.edEcoleLocalite->text().isEmpty());

    // The record carries nothing but the number 72; the page finds the name from it.
    page.Charge(Rempli()); // 72
    EXPECT_EQ(page.Edit1->text(), QStringLiteral("Collège Saint-Luc"));
    page.btnDeleteClick();
    page.Stocke(d);
    EXPECT_EQ(d.EcolePrecedenteId, 0);
    EXPECT_TRUE(page.Edit1->text().isEmpty());
    // Removing the school also puts the list of results away, besides clearing the text and the
    // number.
    EXPECT_FALSE(page.pnlListe->isVisibleTo(&page));
}

TEST_F(PreInscriptionPages, DocumentsPageListsTheUserDocumentsOfKindZero)
{
    // IF NOT EXISTS keeps the test working whether or not the demo schema has already made this
    // table.
    ExecPages(
        QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                       "LIBELLE VARCHAR(250), TYPE_DOC INTEGER)"));
    ExecPages(QStringLiteral("INSERT INTO DOCUMENT_USER (DOCUMENT_USER_ID, LIBELLE, TYPE_DOC) VALUES "
                             "(2001, 'Règlement', 0), (2002, 'Attestation', 1), (2003, 'Charte', 0)"));
    TPagePreInscriptionDocuments page(etat);
    page.Montre(true);
    // Montre has filled the page once already. A second filling that appended would give four
    // boxes instead of two.
    page.RemplitDocuments(); // rebuilt, not extended
    QStringList libelles;
    for (QCheckBox *c : page.Cases())
        libelles << c->text();
    // The attestation has kind 1 and is left out. The boxes are sorted by label, so 2003 comes
    // before 2001, and the ids gathered below follow the same order.
    EXPECT_EQ(libelles, (QStringList{QStringLiteral("Charte"), QStringLiteral("Règlement")}));

    TChoixDocumentsPreInscription choix;
    page.btnSelectAll->click();
    page.AjouteChoix(choix);
    EXPECT_EQ(choix.DocumentsUser, (QList<int>{2003, 2001}));
    page.btnSelectNone->click();
    // The same choix still holds two ids, so this page must replace its list and not add to it.
    page.AjouteChoix(choix);
    EXPECT_TRUE(choix.DocumentsUser.isEmpty());

    TPagePreInscriptionDocumentsOfficiels officiels(etat);
    TPagePreInscriptionCantine cantine(etat);
    officiels.cbDocumentChoixLangue->click();
    cantine.cbImprimeRepas->click();
    // The pages contribute in turn to one choix, each setting its own flags. The two boxes left
    // unticked prove that nothing is selected by default.
    officiels.AjouteChoix(choix);
    cantine.AjouteChoix(choix);
    EXPECT_TRUE(choix.ChoixLangue && choix.ApprovisionnementRepas);
    EXPECT_FALSE(choix.FicheSignaletique || choix.DroitImage);
    // The picture beside a document is enabled along with its tick box, and stays disabled for a
    // document that is not chosen.
    EXPECT_TRUE(officiels.imgChoixLangue->isEnabled());
    EXPECT_FALSE(officiels.imgFicheSignaletique->isEnabled());
}

TEST_F(PreInscriptionPages, CardPageSaysThePreviewComesWithTheCardsUntilAHookDrawsIt)
{
    TPagePreInscriptionCarte page(etat);
    // No hook is installed yet, so the page falls back on its explanatory label.
    page.MontreApercu(Rempli());
    EXPECT_FALSE(page.lblApercu->text().isEmpty());
    EXPECT_TRUE(page.lblApercu->isVisibleTo(&page));
    QString vu;
    // The hook is static and so applies to all card pages, including the one made before it was
    // set. It returns true to say that it drew the preview, and the label is then hidden.
    TPagePreInscriptionCarte::SetApercuCarte(
        [&vu](QWidget *, const TDonneesInscription &d, TEtatPreInscription &) {
            vu = d.Etudes.ClasseCode;
            return true;
        });
    page.MontreApercu(Rempli());
    // Removed before vu goes out of scope, since the lambda holds a reference to it and the static
    // hook would outlast this test.
    TPagePreInscriptionCarte::SetApercuCarte(nullptr);
    EXPECT_EQ(vu, QStringLiteral("1G"));
    EXPECT_FALSE(page.lblApercu->isVisibleTo(&page));
}

} // namespace
