// The employer search wizard offscreen over a few employers: the three
// routes, the ticked localities and sectors, namesakes merged, the notes
// written when the memo is left, and the recap preview.

#include "core/Database.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_RechercheEmployeur.h"
#include "platform/ui/WizardPages.h"
#include "reportcard/RapportComposite.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// Each test gets its own data module, the same five employers and a wizard already past FormShow.
// The tests drive the wizard's public widgets and then read back either the widgets or the
// EMPLOYEURS rows, so a change to the seed rows below shifts the expected lists in several tests
// at once.
class RechercheEmployeur : public ::testing::Test
{
protected:
    RechercheEmployeur()
    {
        // Both schemas are registered before the data module is built, and the inserts that follow
        // rely on their tables being there.
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE) VALUES (1, 'Garage'), "
                               "(2, 'Horeca'), (3, 'Menuiserie')"));
        // Employers 1 and 3 have the same name but for its case and share the locality Namur,
        // which makes them the namesakes to merge. Employer 4 has no row in the sector link table
        // below, so Dinant offers no sector.
        ExecSql(QStringLiteral(
            "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RUE, NUMERO, CODE_POSTAL, LOCALITE, TELEPHONE, FAX, "
            "GSM, "
            "NOTES, NOMBRE_SALARIE, PARENT_ID, FLG_TEMPORAIRE) VALUES "
            "(1, 'GARAGE DUPONT', 'Chaussée de Louvain', '212', '5000', 'Namur', '081 22 33 44', '081 22 33 "
            "40', "
            "'0475 00 00 01', 'Prend deux stagiaires', 0, 0, 0), "
            "(2, 'Boulangerie Henrard', 'Rue Neuve', '4', '4000', 'Liège', '04 222 11 00', '', '', '', 0, 0, "
            "0), "
            "(3, 'Garage Dupont', 'Rue de Fer', '3', '5000', 'Namur', '', '', '', '', 0, 0, 0), "
            "(4, 'Atelier Sans Secteur', 'Rue Haute', '1', '5500', 'Dinant', '', '', '', '', 0, 0, 0), "
            "(5, 'Café du Pont', 'Place d''Armes', '7', '5000', 'Namur', '081 00 00 00', '', '', '', 0, 0, "
            "0)"));
        // By locality this gives Garage and Horeca for Namur (employers 1, 3 and 5), Horeca and
        // Menuiserie for Liège (employer 2) and nothing for Dinant.
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES "
                               "(1, 1), (2, 2), (1, 3), (2, 5), (3, 2)"));
        ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, "
                               "FONCTION, TELEPHONE) VALUES (11, 1, 'Lambert', 'Anne', 'Cheffe d''atelier', "
                               "'081 22 33 45')"));
        form = std::make_unique<TFrmRechercheEmployeur>();
        form->FormShow();
    }

    // The display hook is shared by all the forms, and the recap test stores a lambda in it that
    // refers to its own locals. Clearing it here also covers a test that an ASSERT ends early.
    ~RechercheEmployeur() override { TForm2::CrochetAffichage() = nullptr; }

    // Keeps the order of the rows, so comparing with a literal list checks the sorting as well as
    // the content.
    QStringList Textes(const QTreeWidget *liste) const
    {
        QStringList r;
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            r << liste->topLevelItem(i)->text(0);
        return r;
    }

    // Adds ticks and never removes one: earlier ticks must be cleared first if they are not
    // wanted. A text missing from the list is passed over without a failure.
    void Coche(QTreeWidget *liste, const QStringList &textes)
    {
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            if (textes.contains(liste->topLevelItem(i)->text(0)))
                liste->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }

    // "root: child, child" for each root of the result tree.
    QStringList Arbre() const
    {
        // A root without children comes out as its text followed by a colon and a space, the form
        // the no-match case expects.
        QStringList r;
        for (int i = 0; i < form->tvResultat->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *racine = form->tvResultat->topLevelItem(i);
            QStringList enfants;
            for (int j = 0; j < racine->childCount(); ++j)
                enfants << racine->child(j)->text(0);
            r << racine->text(0) + QStringLiteral(": ") + enfants.join(QStringLiteral(", "));
        }
        return r;
    }

    // Roots are passed over because they have no parent, so a locality or search heading is never
    // returned as an employer. With no match the test is marked as failed but goes on, and the
    // caller gets a null pointer.
    QTreeWidgetItem *Noeud(const QString &nom) const
    {
        for (QTreeWidgetItemIterator it(form->tvResultat); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == nom)
                return *it;
        ADD_FAILURE() << nom.toStdString();
        return nullptr;
    }

    // Goes from the first page to the result through the name page. A failing ASSERT here leaves
    // this helper, not the test that called it.
    void ParNom(const QString &texte)
    {
        // The choice has to come before Next, since the button stays disabled until a route is
        // picked.
        form->rbNom->setChecked(true);
        ASSERT_TRUE(form->wmWizard->Next());
        form->edtNom->setText(texte);
        ASSERT_TRUE(form->wmWizard->Next());
    }

    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TFrmRechercheEmployeur> form;
};

} // namespace

// The first page waits for a choice; the name page for a text; a name found
// whatever its case, namesakes once; no match gives a bare root.
TEST_F(RechercheEmployeur, TheNameRouteFindsTheEmployersByAFragmentOfTheirName)
{
    EXPECT_FALSE(form->wmWizard->btnSuivant->isEnabled());
    form->rbNom->setChecked(true);
    // The route is set as soon as the radio button is checked, before any page is turned.
    EXPECT_EQ(form->wmWizard->Route(), QStringLiteral("RouteNom"));
    ASSERT_TRUE(form->wmWizard->Next());
    EXPECT_FALSE(form->wmWizard->btnSuivant->isEnabled());
    // Blanks alone do not count as a text to search for.
    form->edtNom->setText(QStringLiteral("   "));
    EXPECT_FALSE(form->wmWizard->btnSuivant->isEnabled());
    // "garage" matches employers 1 and 3 and must give one child, in employer 1's spelling. "CAFE"
    // finds "Café du Pont", so accents are ignored along with case. The root repeats the text as
    // it was typed.
    const struct
    {
        const char *texte;
        const char *arbre;
    } cas[] = {{"garage", "RESULTAT POUR LE MOT CLE : garage: GARAGE DUPONT"},
               {"CAFE", "RESULTAT POUR LE MOT CLE : CAFE: Café du Pont"},
               {"zzz", "RESULTAT POUR LE MOT CLE : zzz: "}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        form->edtNom->setText(QString::fromUtf8(c.texte));
        EXPECT_TRUE(form->wmWizard->btnSuivant->isEnabled());
        ASSERT_TRUE(form->wmWizard->Next());
        EXPECT_EQ(Arbre(), QStringList{QString::fromUtf8(c.arbre)});
        // Returning to the name page lets the next case search again on the same form. Arbre then
        // has to hold a single root, which proves that the former result was cleared.
        ASSERT_TRUE(form->wmWizard->Back());
    }
}

// Localities first: the sectors offered are those of the ticked localities'
// employers; the result is grouped by locality, empty localities left out.
TEST_F(RechercheEmployeur, TheGeographicRouteNarrowsByLocalityThenSector)
{
    form->rbGeo->setChecked(true);
    ASSERT_TRUE(form->wmWizard->Next());
    // Namur has three employers but is listed once, and the localities come in alphabetical order.
    EXPECT_EQ(Textes(form->lvLocalites),
              (QStringList{QStringLiteral("Dinant"), QStringLiteral("Liège"), QStringLiteral("Namur")}));
    EXPECT_FALSE(form->wmWizard->btnSuivant->isEnabled());
    // Dinant's one employer has no sector, so its sector list is empty. Dinant with Namur gives
    // Garage once, although employers 1 and 3 both have it.
    const struct
    {
        QStringList localites, secteurs;
    } cas[] = {{{QStringLiteral("Dinant")}, {}},
               {{QStringLiteral("Liège")}, {QStringLiteral("Horeca"), QStringLiteral("Menuiserie")}},
               {{QStringLiteral("Dinant"), QStringLiteral("Namur")},
                {QStringLiteral("Garage"), QStringLiteral("Horeca")}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.localites.join(',').toStdString());
        // Coche only adds ticks, so the former case's localities are cleared first. Next must then
        // be disabled again.
        form->btnAucuneLocalite->click();
        EXPECT_FALSE(form->wmWizard->btnSuivant->isEnabled());
        Coche(form->lvLocalites, c.localites);
        EXPECT_TRUE(form->wmWizard->btnSuivant->isEnabled());
        ASSERT_TRUE(form->wmWizard->Next());
        EXPECT_EQ(Textes(form->lvSecteurs), c.secteurs);
        ASSERT_TRUE(form->wmWizard->Back());
    }
    // The last case left Dinant and Namur ticked, and this Next starts from them. Garage keeps
    // employers 1 and 3, both in Namur, so Dinant gets no root and the namesakes give one child.
    ASSERT_TRUE(form->wmWizard->Next());
    Coche(form->lvSecteurs, {QStringLiteral("Garage")});
    ASSERT_TRUE(form->wmWizard->Next());
    EXPECT_EQ(Arbre(), QStringList{QStringLiteral("Namur: GARAGE DUPONT")});
    // On arrival the current item is the first employer, not the locality root above it.
    EXPECT_EQ(form->tvResultat->currentItem()->text(0), QStringLiteral("GARAGE DUPONT"));
    // Going back and forward keeps the ticks of what is still offered.
    ASSERT_TRUE(form->wmWizard->Back());
    // Two steps back reach the localities, and Next offers the sectors again. Garage is row 0 of
    // Garage and Horeca.
    ASSERT_TRUE(form->wmWizard->Back());
    ASSERT_TRUE(form->wmWizard->Next());
    EXPECT_EQ(form->lvSecteurs->topLevelItem(0)->checkState(0), Qt::Checked);
}

// Sectors first: the localities offered are those of the sectors'
// employers.
TEST_F(RechercheEmployeur, TheSectorRouteNarrowsBySectorThenLocality)
{
    form->rbSecteur->setChecked(true);
    ASSERT_TRUE(form->wmWizard->Next());
    EXPECT_EQ(Textes(form->lvSecteurs), (QStringList{QStringLiteral("Garage"), QStringLiteral("Horeca"),
                                                     QStringLiteral("Menuiserie")}));
    Coche(form->lvSecteurs, {QStringLiteral("Horeca")});
    ASSERT_TRUE(form->wmWizard->Next());
    // Horeca belongs to employers 2 and 5, in Liège and Namur, so Dinant is not offered.
    EXPECT_EQ(Textes(form->lvLocalites), (QStringList{QStringLiteral("Liège"), QStringLiteral("Namur")}));
    form->btnToutesLocalites->click();
    ASSERT_TRUE(form->wmWizard->Next());
    // The garages of Namur stay out although their locality is ticked: the sector chosen first
    // still filters the result.
    EXPECT_EQ(Arbre(), (QStringList{QStringLiteral("Liège: Boulangerie Henrard"),
                                    QStringLiteral("Namur: Café du Pont")}));
    EXPECT_EQ(form->TexteSecteurs(), QStringLiteral("Horeca"));
}

// The selected employer's details in lower case, its first contact; notes
// changed are written when the memo is left, also when the wizard is then
// cancelled.
TEST_F(RechercheEmployeur, NotesAreWrittenWhenTheMemoIsLeft)
{
    // The letter "u" occurs in the names of both employers used below, so one search puts them in
    // the same tree.
    ParNom(QStringLiteral("u"));
    form->tvResultat->setCurrentItem(Noeud(QStringLiteral("GARAGE DUPONT")));
    EXPECT_EQ(form->edRue->text(), QStringLiteral("chaussée de louvain,212"));
    EXPECT_EQ(form->edLocalite->text(), QStringLiteral("5000 namur"));
    EXPECT_EQ(form->edResponsable->text(), QStringLiteral("lambert anne"));
    EXPECT_EQ(form->edFonction->text(), QStringLiteral("cheffe d'atelier"));
    EXPECT_EQ(form->memoNotes->toPlainText(), QStringLiteral("Prend deux stagiaires"));
    form->memoNotes->setPlainText(QStringLiteral("Rappeler en mars"));
    // Moving to another employer must store the memo for the one being left before the memo is
    // refilled; otherwise the text typed for employer 1 would be lost or land on employer 5.
    form->tvResultat->setCurrentItem(Noeud(QStringLiteral("Café du Pont")));
    // Employer 5 has no contact, so the field must be emptied and not keep the name of employer
    // 1's contact.
    EXPECT_TRUE(form->edResponsable->text().isEmpty());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOTES FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 1")).toString(),
              QStringLiteral("Rappeler en mars"));
    form->memoNotes->setPlainText(QStringLiteral("Fermé le lundi"));
    // Employer 5 is still selected with a changed memo, so Cancel itself has to store the note.
    form->wmWizard->Cancel();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOTES FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 5")).toString(),
              QStringLiteral("Fermé le lundi"));
}

// A note another workstation changed since the employers were read is kept
// and the refusal told.
TEST_F(RechercheEmployeur, ANoteChangedElsewhereIsNotOverwritten)
{
    ParNom(QStringLiteral("garage"));
    form->tvResultat->setCurrentItem(Noeud(QStringLiteral("GARAGE DUPONT")));
    // The order matters: the wizard has already read the old note, then the row changes behind its
    // back, as it would from another workstation.
    ExecSql(QStringLiteral("UPDATE EMPLOYEURS SET NOTES = 'Vu par le secrétariat' WHERE EMPLOYEUR_ID = 1"));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    form->memoNotes->setPlainText(QStringLiteral("Rappeler en mars"));
    form->SauveNotes();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_TRUE(boites.Shown()[0].text.contains(QStringLiteral("GARAGE DUPONT")));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NOTES FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 1")).toString(),
              QStringLiteral("Vu par le secrétariat"));
    // The stored note is shown, and leaving the memo again writes nothing.
    EXPECT_EQ(form->memoNotes->toPlainText(), QStringLiteral("Vu par le secrétariat"));
    // The memo now equals the stored note, so this second call finds no change and raises no
    // second box.
    form->SauveNotes();
    EXPECT_EQ(boites.Shown().size(), 1);
}

// The end page lists the ticked employers; Finish previews one report with
// a row each, or nothing when none is ticked.
TEST_F(RechercheEmployeur, TheRecapPrintsTheChosenEmployers)
{
    // The second pass, with no employer ticked, runs on a new form so that no tick of the first
    // pass remains.
    for (const int coches : {3, 0}) {
        SCOPED_TRACE(coches);
        form = std::make_unique<TFrmRechercheEmployeur>();
        form->FormShow();
        ParNom(QStringLiteral("a"));
        const QStringList noms = {QStringLiteral("GARAGE DUPONT"), QStringLiteral("Boulangerie Henrard"),
                                  QStringLiteral("Café du Pont")};
        for (int i = 0; i < coches; ++i)
            Noeud(noms[i])->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(form->wmWizard->Next());
        EXPECT_EQ(form->Choisis().size(), coches);
        // The recap is sorted by name, not in the order of ticking: GARAGE DUPONT is ticked first
        // and listed last.
        if (coches)
            EXPECT_EQ(form->memoRecap->toPlainText(),
                      QStringLiteral("Boulangerie Henrard (4000 Liège)\nCafé du Pont (5000 Namur)\n"
                                     "GARAGE DUPONT (5000 Namur)"));
        EXPECT_TRUE(form->cbImprimer->isChecked());
        int montre = 0;
        std::vector<int> lignes;
        QStringList adresses;
        // The hook receives the preview window when it would be shown and notes the row count of
        // each of its reports. It refers to locals of this pass, so the next pass replaces it and
        // the fixture's destructor removes it.
        TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
            ++montre;
            for (const auto &r : apercu.Pages().Rapports()) {
                lignes.push_back(r->Count());
                for (int i = 0; i < r->Count(); ++i)
                    adresses << r->Enregistrement(i).filter(QStringLiteral("ADRESSE=")).join('|');
            }
            return 0;
        };
        ScriptedMessageResponder boites;
        form->wmWizard->Finish();
        // The composite was prepared without a message.
        EXPECT_TRUE(boites.Shown().isEmpty());
        // The preview window comes up once in both passes; with nothing ticked it simply holds no
        // report.
        EXPECT_EQ(montre, 1);
        if (coches) {
            // Three employers make one report of three rows, not three reports of one row.
            EXPECT_EQ(lignes, std::vector<int>{3});
            EXPECT_TRUE(adresses.contains(QStringLiteral("ADRESSE=chaussée de louvain,212   5000 Namur")));
        } else {
            EXPECT_TRUE(lignes.empty());
        }
        // The wizard ends as accepted even though the hook gave 0 as the preview's result.
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
    }
}
