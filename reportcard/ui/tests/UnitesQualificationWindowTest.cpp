// The "Evaluations" tab of a qualification-unit model: a column per unit of
// the pupil's grouped option, rows per training year and period, results
// stored with their school year; the option dialog when the option or the
// units are missing.

#include "reportcard/ui/tests/UnitesQualificationFixture.h"

#include "reportcard/ui/Frm_ChoixOptionPEQ.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <string>

using namespace unitesqualificationtest;

// Adds direct access to ELEVE_UAA, so that a test can set results behind the window's back and
// compare each cell with its row. Both helpers filter on or write eleveId, so they are valid only
// after Ouvre.
class GrilleUnitesQualification : public UnitesQualificationBase
{
protected:
    // "RESULTAT|ANNEE_SCOLAIRE" of the pupil's row; "<none>" without one.
    QString Stocke(int unite, int annee, int periode) const
    {
        // The three queries share this tail, so the count, the result and the year concern the
        // same pupil, unit, training year and period.
        const QString ou = QStringLiteral("FROM ELEVE_UAA WHERE ELEVE_ID = %1 AND LISTE_UAA_ID = %2 AND "
                                          "ANNEE_VALIDATION = %3 AND PERIODE = %4")
                               .arg(eleveId)
                               .arg(unite)
                               .arg(annee)
                               .arg(periode);
        if (FirstValue(QStringLiteral("SELECT COUNT(*) ") + ou).toInt() == 0)
            return QStringLiteral("<none>");
        return FirstValue(QStringLiteral("SELECT RESULTAT ") + ou).toString() + QLatin1Char('|') +
               FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE ") + ou).toString();
    }
    // Writes the row as given, with no check of the result code; the caller chooses an id that is
    // not yet used.
    void Resultat(int id, int unite, int annee, int periode, const char *resultat, int anneeScolaire) const
    {
        ExecSql(
            QStringLiteral("INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, ANNEE_VALIDATION, "
                           "PERIODE, RESULTAT, ANNEE_SCOLAIRE) VALUES (%1, %2, %3, %4, %5, '%6', %7)")
                .arg(id)
                .arg(eleveId)
                .arg(unite)
                .arg(annee)
                .arg(periode)
                .arg(QLatin1String(resultat))
                .arg(anneeScolaire));
    }
};

// The school's own units show their abbreviation; the rows of the fifth
// year carry the stored results with their colours; the detail panel names
// the unit of the current column.
TEST_F(GrilleUnitesQualification, UneColonneParUniteDeLOption)
{
    UnitesPropres();
    CodeGrilles(QStringLiteral("8327"));
    Ouvre();
    // Both rows go in before the window opens, so the grid has to show them from its first load.
    // The fourth-year result carries the previous school year.
    Resultat(9901, 9101, 5, 1, "V", school.year);
    Resultat(9902, 9102, 4, 2, "NV", school.year - 1);
    ScriptedMessageResponder boites;
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_TRUE(f->GrilleUnitesQualification());
    EXPECT_TRUE(g->isVisible());
    EXPECT_TRUE(f->PanComplementInfoEvaluation->isVisible());
    // The label column plus one column for each of the two units.
    ASSERT_EQ(g->columnCount(), 3);
    EXPECT_EQ(g->headerText(1), QStringLiteral("UQ \n1"));
    EXPECT_EQ(g->headerText(2), QStringLiteral("UQ \n2"));
    EXPECT_EQ(g->cellText(0, 1), QStringLiteral("ACC"));
    EXPECT_EQ(g->cellText(0, 2), QStringLiteral("VTE"));
    // Row 0 has no label because it holds the abbreviations; below it come two training years of
    // three periods, seven rows in all.
    EXPECT_EQ(Colonne0(f),
              (QStringList{QString(), QStringLiteral("4e année - Période 1"),
                           QStringLiteral("4e année - Période 2"), QStringLiteral("4e année - Période 3"),
                           QStringLiteral("5e année - Période 1"), QStringLiteral("5e année - Période 2"),
                           QStringLiteral("5e année - Période 3")}));
    EXPECT_EQ(f->PremiereLigneEvaluation(), 1);
    // Rows are found by their label, which in the order above gives row 4 for v and row 2 for nv.
    const int v = Ligne(f, QStringLiteral("5e année - Période 1"));
    const int nv = Ligne(f, QStringLiteral("4e année - Période 2"));
    EXPECT_EQ(g->cellText(v, 1), QStringLiteral("V"));
    EXPECT_EQ(g->cellText(nv, 2), QStringLiteral("NV"));
    // Unit 2 has no stored row for this period, so its cell stays empty.
    EXPECT_EQ(g->cellText(v, 2), QString());

    // Colours and what can be selected.
    const TCellAttributes valide = g->cellAttributes(v, 1);
    EXPECT_EQ(valide.background, QColor(0xD7, 0xFF, 0xD7));
    EXPECT_EQ(valide.foreground, QColor(0x38, 0x38, 0x38));
    EXPECT_TRUE(valide.font.bold());
    EXPECT_EQ(g->cellAttributes(nv, 2).background, QColor(0xFF, 0x66, 0x7D));
    // A cell without result stays white, unlike the green of V and the red of NV.
    EXPECT_EQ(g->cellAttributes(v, 2).background, QColor(Qt::white));
    EXPECT_EQ(g->cellAttributes(0, 0).background, QColor(0xCC, 0xCC, 0xFF));
    EXPECT_EQ(g->cellAttributes(0, 1).foreground, QColor(0x60, 0x60, 0x60));
    EXPECT_EQ(g->cellAttributes(v, 0).background, QColor(0x99, 0x99, 0xFF));
    // Neither the abbreviation row nor the label column can be selected; only the result cells
    // take edits.
    EXPECT_FALSE(g->cellFlags(0, 1) & Qt::ItemIsSelectable);
    EXPECT_FALSE(g->cellFlags(v, 0) & Qt::ItemIsSelectable);
    EXPECT_TRUE(g->cellFlags(v, 1) & Qt::ItemIsEditable);
    EXPECT_TRUE(g->isColumnReadOnly(0));

    // The grid opens on its first result cell, and the panel already describes unit 1 without any
    // click.
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->currentColumn(), 1);
    EXPECT_EQ(f->lblUQ->text(), QStringLiteral("UQ N°1"));
    EXPECT_EQ(f->lblUAA->text(), QStringLiteral("Accueil du client"));
    // The school's own units carry no LIBELLE, so the expected option name is the pupil's official
    // study name, and the profile label is empty.
    EXPECT_EQ(f->lblOption->text(), eleve->GetLibelleOfficielEtude());
    EXPECT_EQ(f->lblProfil->text(), QString());
    // Moving the current cell is enough to refresh the panel; no edit is involved.
    g->setCurrentCell(v, 2);
    EXPECT_EQ(f->lblUQ->text(), QStringLiteral("UQ N°2"));
    EXPECT_EQ(f->lblUAA->text(), QStringLiteral("Vente conseil"));

    // Pending activation and paint events are handled first, so that the capture shows the
    // finished window.
    f->activateWindow();
    QCoreApplication::processEvents();
    Capture(*main, QStringLiteral("grille_unites_qualification"));
}

// These units have no abbreviation, so the profile code takes its place in row 0, and the option
// name comes from the unit rows instead of the pupil's studies.
TEST_F(GrilleUnitesQualification, LesUnitesDUnProfilMontrentLeurProfil)
{
    UnitesProfil();
    CodeGrilles(QStringLiteral("2000"));
    Ouvre();
    ScriptedMessageResponder boites;
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    // Of the three seeded units, only the two of option "2000" get a column; the one of "1500" is
    // left out.
    ASSERT_EQ(g->columnCount(), 3);
    EXPECT_EQ(g->cellText(0, 1), QStringLiteral("VEN"));
    // The text is split over LIBELLE_UAA and LIBELLE_UAA_2 in the table and shown joined.
    EXPECT_EQ(f->lblUAA->text(), QStringLiteral("Accueillir le client"));
    EXPECT_EQ(f->lblOption->text(), QStringLiteral("Vendeur"));
    EXPECT_EQ(f->lblProfil->text(), QStringLiteral("Profil : VEN"));
}

// Each edit checked then stored at once with the window's school year; a
// refused code, a result of another year and a refused right keep what is
// stored, in the cell and in the row.
TEST_F(GrilleUnitesQualification, ResultatsEncodesEtProteges)
{
    UnitesPropres();
    CodeGrilles(QStringLiteral("8327"));
    Ouvre();
    const int an = school.year;
    // The only result of another school year; the step that tries to replace it with "V" must be
    // refused.
    Resultat(9902, 9102, 4, 2, "NV", an - 1);
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    TStringGrid *g = f->grdEvaluation;
    const QString valeurs = QStringLiteral(
        "Les valeurs autorisées sont : V (Validée) - NV (Non Validée) - ECA (En cours d'acquisition)");
    const QString autreAnnee =
        QStringLiteral("Ces résultats ont été introduits dans l'année scolaire %1-%2.  Ils ne "
                       "peuvent être modifiés que dans cette année scolaire.")
            .arg(an - 1)
            .arg(an);
    const QString droit =
        QStringLiteral("Vous n'avez pas le droit de modifier les données.\r\nVeuillez contacter la "
                       "personne ressource Quio.");
    const QString an0 = QString::number(an);
    // The steps run in order on the same window, and each starts from what the previous ones
    // stored. Period 2 of the fifth year first receives "eca", stored as ECA; then "A" and a
    // read-only "nv" are refused and must both leave ECA; finally an empty entry clears it.
    struct Pas
    {
        const char *ligne;
        int colonne;
        const char *saisie;
        bool lectureSeule;
        // An empty boite means that no message may appear; stocke uses the format returned by
        // Stocke.
        QString cellule, stocke, boite;
        int unite, annee, periode;
    } pas[] = {
        {"5e année - Période 2",
         1,
         "eca",
         false,
         QStringLiteral("ECA"),
         QStringLiteral("ECA|") + an0,
         {},
         9101,
         5,
         2},
        {"5e année - Période 2", 1, "A", false, QStringLiteral("ECA"), QStringLiteral("ECA|") + an0, valeurs,
         9101, 5, 2},
        {"5e année - Période 2", 1, "nv", true, QStringLiteral("ECA"), QStringLiteral("ECA|") + an0, droit,
         9101, 5, 2},
        {"4e année - Période 2", 2, "V", false, QStringLiteral("NV"), QStringLiteral("NV|%1").arg(an - 1),
         autreAnnee, 9102, 4, 2},
        {"5e année - Période 2", 1, "", false, QString(), QStringLiteral("|") + an0, {}, 9101, 5, 2},
        {"4e année - Période 1",
         1,
         "v",
         false,
         QStringLiteral("V"),
         QStringLiteral("V|") + an0,
         {},
         9101,
         4,
         1},
    };
    for (const Pas &p : pas) {
        SCOPED_TRACE(std::string(p.ligne) + " <- " + p.saisie);
        const int r = Ligne(f, QString::fromUtf8(p.ligne));
        // Row 0 holds the abbreviations, so a result row must lie below it; the test stops here
        // rather than commit into a wrong row.
        ASSERT_GT(r, 0);
        ScriptedMessageResponder boites;
        // An answer is scripted only for a step that expects a message.
        if (!p.boite.isEmpty())
            boites.Script(MessageAnswer::Ok);
        // The read-only flag covers this one commit and is lifted at once, so that the checks and
        // the next steps run with normal rights.
        f->Ecole->LectureSeule = p.lectureSeule;
        g->commitCellText(r, p.colonne, QString::fromLatin1(p.saisie));
        f->Ecole->LectureSeule = false;
        // The whole list is compared, so a second message or an unexpected one fails the step as
        // much as a missing one.
        EXPECT_EQ(Textes(boites), p.boite.isEmpty() ? QStringList() : QStringList{p.boite});
        // Cell and row are checked separately: after a refusal the cell must return to the stored
        // value, not keep the typed text.
        EXPECT_EQ(g->cellText(r, p.colonne), p.cellule);
        EXPECT_EQ(Stocke(p.unite, p.annee, p.periode), p.stocke);
    }
    // Delete empties the current cell as an edit.
    const int r = Ligne(f, QStringLiteral("4e année - Période 1"));
    // The key handler works on the current cell, so the cell is selected first. It holds the V of
    // the last step.
    g->setCurrentCell(r, 1);
    f->grdEvaluationKeyDown(Qt::Key_Delete);
    EXPECT_EQ(g->cellText(r, 1), QString());
    // The row remains, with an empty result and the current school year; Delete does not remove
    // it.
    EXPECT_EQ(Stocke(9101, 4, 1), QStringLiteral("|") + an0);
}

// Without grouped option the dialog asks for it: cancelled, no grid at all;
// a typed code with its path gives the grid its unit.
TEST_F(GrilleUnitesQualification, OptionManquante)
{
    // CodeGrilles is not called, so the grid keeps the null code set by the fixture's constructor.
    UnitesProfil();
    Ouvre();
    int dialogues = 0;
    TFrmBulletinEleve *f = nullptr;
    {
        // The handler answers only dialogs opened within this block; the next block installs its
        // own with other answers.
        ScopedModalHandler h([&](QDialog &d) {
            auto &o = static_cast<TFrmChoixOptionPEQ &>(d);
            ++dialogues;
            EXPECT_EQ(o.Notebook1->currentWidget(), o.NumeroOBG);
            // Three units are seeded but they belong to two options, "2000" and "1500", hence two
            // entries.
            EXPECT_EQ(o.ComboBox1->count(), 2);
            // This click closes the dialog without choosing anything, and its result is handed
            // back to the code that opened it.
            o.PNGButton1->click();
            return d.result();
        });
        f = Evaluations();
        // Cancelling still gives an open window; only the grid is missing from it.
        ASSERT_NE(f, nullptr);
    }
    EXPECT_EQ(dialogues, 1);
    EXPECT_FALSE(f->grdEvaluation->isVisible());
    // Not even the label column is built, unlike the case where the option is known but has no
    // units.
    EXPECT_EQ(f->grdEvaluation->columnCount(), 0);
    EXPECT_EQ(f->grdEvaluation->rowCount(), 0);
    EXPECT_TRUE(CodeStocke().isNull());

    {
        // Installed before AfficheEvaluations because the dialog opens during that call and would
        // otherwise have no one to answer it.
        ScopedModalHandler h([&](QDialog &d) {
            auto &o = static_cast<TFrmChoixOptionPEQ &>(d);
            ++dialogues;
            // The first click on bntValider accepts the code and leads to the units; the second,
            // after the row is filled, accepts them. Columns 1 to 3 of that row take the year, the
            // label and the abbreviation.
            o.rbAucunProfil->click();
            o.edCodeOption->setText(QStringLiteral("8327"));
            o.bntValider->click();
            o.grdUQ->commitCellText(0, 1, QStringLiteral("5"));
            o.grdUQ->commitCellText(0, 2, QStringLiteral("Accueil du client"));
            o.grdUQ->commitCellText(0, 3, QStringLiteral("ACC"));
            o.bntValider->click();
            return d.result();
        });
        // The same window and report card are displayed again, so the option is asked for a second
        // time because the cancelled dialog stored none.
        f->AfficheEvaluations(f->EleveCourant);
    }
    EXPECT_EQ(dialogues, 2);
    EXPECT_EQ(CodeStocke().toString(), QStringLiteral("8327"));
    TStringGrid *g = f->grdEvaluation;
    EXPECT_TRUE(g->isVisible());
    // The label column plus the one unit just typed.
    ASSERT_EQ(g->columnCount(), 2);
    EXPECT_EQ(g->headerText(1), QStringLiteral("UQ \n1"));
    EXPECT_EQ(g->cellText(0, 1), QStringLiteral("ACC"));
    EXPECT_EQ(g->rowCount(), 7);
}

// The option without units opens the dialog on its unit page; an OK there
// with nothing typed leaves the label column alone, without asking again.
TEST_F(GrilleUnitesQualification, UnitesManquantes)
{
    // The code is set but UnitesPropres is not called, so the option exists without any unit.
    CodeGrilles(QStringLiteral("8327"));
    Ouvre();
    int dialogues = 0;
    ScopedModalHandler h([&](QDialog &d) {
        auto &o = static_cast<TFrmChoixOptionPEQ &>(d);
        ++dialogues;
        // With the option known, the dialog skips the page that asks for its number.
        EXPECT_EQ(o.Notebook1->currentWidget(), o.DetailUQ);
        o.bntValider->click();
        return d.result();
    });
    ScriptedMessageResponder boites;
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dialogues, 1);
    // One column remains here, against none after a cancelled option dialog; in both cases the
    // grid is hidden.
    EXPECT_EQ(f->grdEvaluation->columnCount(), 1);
    EXPECT_FALSE(f->grdEvaluation->isVisible());
    // The accepted but empty page must not create a unit row.
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 0);
}

// A pupil flagged article 45 whose CEFA_ANNEE_DEGRE is 0 gets a message in place of the unit
// columns, even though the option and its units are both present.
TEST_F(GrilleUnitesQualification, Article45SansAnneeDeFormation)
{
    UnitesPropres();
    CodeGrilles(QStringLiteral("8327"));
    // Changed before Ouvre, and for the whole class, so that it applies to whichever pupil Ouvre
    // picks.
    ExecSql(QStringLiteral(
                "UPDATE ETUDES SET FLG_ARTICLE45 = 1, CEFA_ANNEE_DEGRE = 0 WHERE CLASSE_CODE = '5G' AND "
                "ANNEE_SCOLAIRE = %1")
                .arg(school.year));
    Ouvre();
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // Exactly one message is expected, naming the pupil and the class.
    EXPECT_EQ(Textes(boites),
              QStringList{
                  QStringLiteral("L'année de formation dans le degré n'est pas définie pour l'élève ") +
                  eleve->GetNomPrenom() + QStringLiteral(" : Classe ") + eleve->Classe->GetLibelle() +
                  QStringLiteral("\r\nVeuillez définir cette année dans la fiche signalétique de l'élève.")});
    EXPECT_EQ(f->grdEvaluation->columnCount(), 1);
    EXPECT_FALSE(f->grdEvaluation->isVisible());
}

// The pop-up command opens the unit page of the pupil's option; a unit
// added there becomes a column.
TEST_F(GrilleUnitesQualification, ModifierLesUnitesDeQualification)
{
    UnitesPropres();
    CodeGrilles(QStringLiteral("8327"));
    Ouvre();
    TFrmBulletinEleve *f = Evaluations();
    ASSERT_NE(f, nullptr);
    // Called directly to refresh the state of the menu item, which depends on a report card being
    // displayed.
    f->PopEvaluationPEQPopup();
    EXPECT_TRUE(f->mnuModifierUQ->isEnabled());
    // The displayed card is kept aside, since the field is cleared only to see the item disabled;
    // it is then restored and the handler run again, so that the item is enabled before being
    // triggered.
    TBulletinEleve *carte = f->BulletinAffiche;
    f->BulletinAffiche = nullptr;
    f->PopEvaluationPEQPopup();
    EXPECT_FALSE(f->mnuModifierUQ->isEnabled());
    f->BulletinAffiche = carte;
    f->PopEvaluationPEQPopup();
    int dialogues = 0;

    ScriptedMessageResponder boites;
    ScopedModalHandler h([&](QDialog &d) {
        auto &o = static_cast<TFrmChoixOptionPEQ &>(d);
        ++dialogues;
        EXPECT_EQ(o.Notebook1->currentWidget(), o.DetailUQ);
        EXPECT_EQ(o.grdUQ->rowCount(), 2);
        // The grid has two rows, indexes 0 and 1; raising the total to 3 adds the row of index 2
        // that the next commits fill.
        o.edTotalUQ->setText(QStringLiteral("3"));
        o.grdUQ->commitCellText(2, 1, QStringLiteral("6"));
        o.grdUQ->commitCellText(2, 2, QStringLiteral("Stage en entreprise"));
        o.grdUQ->commitCellText(2, 3, QStringLiteral("STG"));
        o.bntValider->click();
        return d.result();
    });
    // The dialog is answered within this call, so everything after it sees the final state.
    f->mnuModifierUQ->trigger();
    EXPECT_EQ(dialogues, 1);
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(NombreUnites(QStringLiteral("8327")), 3);
    TStringGrid *g = f->grdEvaluation;
    // The label column plus three units; the window has rebuilt its grid without being reopened.
    ASSERT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->headerText(3), QStringLiteral("UQ \n3"));
    EXPECT_EQ(g->cellText(0, 3), QStringLiteral("STG"));
    EXPECT_TRUE(g->isVisible());
    // A new unit adds a column but no row: still row 0 and six periods.
    EXPECT_EQ(g->rowCount(), 7);
}
