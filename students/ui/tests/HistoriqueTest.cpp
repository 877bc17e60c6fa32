/*
 * Tests the history page of a pupil's studies: its grid, and its add, modify and delete buttons.
 * Each test writes what it needs straight into the database, then calls ShowPage and works on the
 * grid that results. The buttons are clicked with a ScopedModalHandler standing in for the user of
 * the dialog, or a ScriptedMessageResponder for the message boxes, set up before the click. Most
 * checks compare three things: the messages shown, the row in ETUDES and the line in the grid.
 * Tables of cases share one pupil and one database within a test, so the order of the cases
 * counts.
 */
#include "students/ui/tests/EtudiantFixture.h"

#include "core/TBaseClasse.h"
#include "core/ui/InputControls.h"
#include "core/ui/QuioCombos.h"
#include "students/HistoriqueEtudes.h"
#include "students/ui/Etudiant_Historique.h"
#include "students/ui/Frm_AjoutHistoriqueEtude.h"
#include "students/ui/Frm_ModificationEtude.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace etudianttest {

namespace {

// A study row of the pupil written straight into ETUDES.
struct HistoLigneEtude
{
    // A date left at zero means "not given": Ajoute then writes NULL, or a default for the
    // registration and modification dates.
    int annee = 0;
    QString classe = QStringLiteral("1G");
    TDateTime inscription;
    TDateTime sortie;
    int resultat = 0;
    int historique = 0;
    TDateTime integration;
    TDateTime maj;

    explicit HistoLigneEtude(int a) : annee(a) {}
    // The setters return the object itself so that calls can be chained on a temporary. That
    // temporary lives until the end of the full expression, so pass it to Ajoute there and don't
    // keep the reference.
    HistoLigneEtude &Classe(const QString &v)
    {
        classe = v;
        return *this;
    }
    HistoLigneEtude &Inscription(TDateTime v)
    {
        inscription = v;
        return *this;
    }
    HistoLigneEtude &Sortie(TDateTime v)
    {
        sortie = v;
        return *this;
    }
    HistoLigneEtude &Resultat(int v)
    {
        resultat = v;
        return *this;
    }
    HistoLigneEtude &Historique()
    {
        historique = 1;
        return *this;
    }
    HistoLigneEtude &Integration(TDateTime v)
    {
        integration = v;
        return *this;
    }
    HistoLigneEtude &Maj(TDateTime v)
    {
        maj = v;
        return *this;
    }
};

TDateTime HistoJour(int annee, int mois, int jour)
{
    return TDateTime::EncodeDate(annee, mois, jour);
}

// Texts in the order shown, so one comparison with the expected list checks the wording, the
// number and the order of the boxes.
QStringList HistoTextes(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &m : boxes.Shown())
        t << m.text;
    return t;
}

const QString kHistoAnneeQuatreChiffres =
    QStringLiteral("L'année scolaire doit être une année de quatre chiffres (par exemple 2019).");

} // namespace

// Fixture with the main window open on a pupil who has an open study row this year. The helpers
// add rows for this pupil and find them again by ETUDE_ID, in the grid or in the table.
class HistoriqueTest : public EtudiantFixture
{
protected:
    void SetUp() override
    {
        MakeMain();
        // A failed ASSERT inside MakeMain only leaves MakeMain; without this check the next line
        // would go on to use a form that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        eleveId = form->Eleve()->ELEVE_ID;
        annee = school.year;
        // The pupil's row without an exit date. MIN over no rows is NULL, which reads as 0, and
        // the ASSERT below then stops the test.
        courante =
            Lit(QStringLiteral("SELECT MIN(ETUDE_ID) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2 "
                               "AND DATE_SORTIE IS NULL")
                    .arg(eleveId)
                    .arg(annee))
                .toInt();
        ASSERT_GT(courante, 0);
        // Replaces the blink's wait by nothing, so the tests don't spend time on it; the earlier
        // function is kept for TearDown.
        previousBlink = SetBlinkPause([](QWidget *, int) {});
    }
    void TearDown() override { SetBlinkPause(previousBlink); }

    int Ajoute(const HistoLigneEtude &l)
    {
        // The key comes from the application's own counter, so rows added by the dialogs later in
        // the test don't collide with it.
        const int id = DataModule1->NextCounter(QStringLiteral("ETUDES"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                                   "INSCRIPTION_DATE, DATE_SORTIE, "
                                   "TYPE_RESULTAT, FLG_HISTORIQUE, DATE_INTEGRATION, DATE_MAJ) VALUES (:iId, "
                                   ":iEleve, :iAnnee, :sClasse, "
                                   ":dIns, :dSortie, :iResultat, :iHisto, :dInteg, :dMaj)"));
        // A zero date has to become a real NULL: the open rows are found by DATE_SORTIE IS NULL,
        // which a stored zero date would not match.
        auto date = [&q](const char *nom, TDateTime v) {
            if (v.IsZero())
                q.ParamByName(QLatin1String(nom)).Clear();
            else
                q.ParamByName(QLatin1String(nom)).SetAsDateTime(v);
        };
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(l.annee);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(l.classe);
        // Without a date of its own a row starts on 1 September of its school year and was last
        // changed on 1 October: for 2023, 2023-09-01 and 2023-10-01. The exit and integration
        // dates have no such default and stay NULL.
        date("dIns", l.inscription.IsZero() ? HistoJour(l.annee, 9, 1) : l.inscription);
        date("dSortie", l.sortie);
        q.ParamByName(QStringLiteral("iResultat")).SetAsInteger(l.resultat);
        q.ParamByName(QStringLiteral("iHisto")).SetAsInteger(l.historique);
        date("dInteg", l.integration);
        date("dMaj", l.maj.IsZero() ? HistoJour(l.annee, 10, 1) : l.maj);
        q.ExecSQL();
        return id;
    }

    TPageHistorique *Page() const { return form->TabHistorique; }

    // The line standing for that row.
    QTreeWidgetItem *LigneDe(int etudeId) const
    {
        // The iterator also goes down to child lines, where the further rows of a year sit. A line
        // without a study row is skipped, and null means that the grid doesn't show the row.
        for (QTreeWidgetItemIterator it(Page()->DCTreeGrid1); *it; ++it)
            if (const tEtudeEleve *e = Page()->EtudeDeLigne(*it); e && e->ETUDE_ID == etudeId)
                return *it;
        return nullptr;
    }

    TDateTime DateDe(int etudeId, const char *colonne) const
    {
        // A zero date stands both for NULL and for a row that doesn't exist, so check the row
        // separately where the difference matters. The column name is pasted into the SQL and must
        // be a plain identifier.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT %1 FROM ETUDES WHERE ETUDE_ID = %2")
                        .arg(QLatin1String(colonne))
                        .arg(etudeId));
        q.Open();
        return q.IsEmpty() || q.Fields(0).IsNull() ? TDateTime() : q.Fields(0).AsDateTime();
    }

    int Compte(const QString &where) const
    {
        // The text starts with the table name and carries its own WHERE, as in "ETUDES WHERE
        // ETUDE_ID = 5".
        return Lit(QStringLiteral("SELECT COUNT(*) FROM ") + where).toInt();
    }

    // Set once in SetUp: the pupil shown by the form, the current school year and the identifier
    // of his open row.
    int eleveId = 0;
    int annee = 0;
    int courante = 0;
    BlinkPause previousBlink;
};

// Years descending, the year's last loaded row on top with the others under
// it, integrated rows in blue, results painted in their colours.
TEST_F(HistoriqueTest, PageGroupsTheYearsAndPaintsTheResults)
{
    // Two rows of one year that follow each other: with 2024 as the current year, the first runs
    // from 2023-09-01 to 2024-01-15 and the second starts on 2024-01-16. Only the second has an
    // integration date, which is what the blue text is checked against.
    const int premiere = Ajoute(HistoLigneEtude(annee - 1).Sortie(HistoJour(annee, 1, 15)));
    const int seconde = Ajoute(HistoLigneEtude(annee - 1)
                                   .Inscription(HistoJour(annee, 1, 16))
                                   .Resultat(23)
                                   .Integration(HistoJour(annee, 2, 1)));
    const int ailleurs =
        Ajoute(HistoLigneEtude(annee - 3).Sortie(HistoJour(annee - 2, 6, 30)).Resultat(24).Historique());
    ShowPage(Page());
    QTreeWidget *grille = Page()->DCTreeGrid1;

    // One top line per year that has rows: the two rows of last year share one, and the year
    // before it, which has none, gets no line.
    ASSERT_EQ(grille->topLevelItemCount(), 3);
    const QString attendues[] = {TexteAnneeScolaire(annee), TexteAnneeScolaire(annee - 1),
                                 TexteAnneeScolaire(annee - 3)};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grille->topLevelItem(i)->text(kColAnneeScolaire), attendues[i]) << i;
    EXPECT_EQ(grille->currentItem(), grille->topLevelItem(0));
    QTreeWidgetItem *haut = grille->topLevelItem(1);
    EXPECT_EQ(Page()->EtudeDeLigne(haut)->ETUDE_ID, premiere);
    ASSERT_EQ(haut->childCount(), 1);
    QTreeWidgetItem *enfant = haut->child(0);
    EXPECT_EQ(Page()->EtudeDeLigne(enfant)->ETUDE_ID, seconde);
    // The year is written on the top line only; a child leaves the cell empty.
    EXPECT_TRUE(enfant->text(kColAnneeScolaire).isEmpty());
    EXPECT_EQ(enfant->foreground(kColClasse).color(), QColor(Qt::blue));
    EXPECT_NE(haut->foreground(kColClasse).color(), QColor(Qt::blue));
    EXPECT_EQ(LigneDe(ailleurs)->text(kColHistorique), QStringLiteral("1"));
    EXPECT_EQ(LigneDe(ailleurs)->text(kColResultat), QStringLiteral("ARéo"));
    EXPECT_TRUE(grille->isColumnHidden(kColHistorique));
    EXPECT_TRUE(grille->isColumnHidden(kColDateModification));
    EXPECT_FALSE(grille->isColumnHidden(kColResultat));
    EXPECT_EQ(grille->headerItem()->text(kColResultat), QStringLiteral("Résultat"));
    EXPECT_EQ(Page()->ColonneResultat, kColResultat);

    // The painted cells: the result's colour in its cell, not elsewhere.
    const QImage image = grille->viewport()->grab().toImage();
    // The cell is the line's rectangle cut to the column's span, both in viewport coordinates.
    // These are used directly as pixel positions in the image, which holds for a device pixel
    // ratio of 1. One pixel of exactly the colour is enough.
    auto contient = [&image, grille](QTreeWidgetItem *ligne, int colonne, const QColor &couleur) {
        const QRect r = grille->visualItemRect(ligne).intersected(
            QRect(grille->header()->sectionViewportPosition(colonne), 0,
                  grille->header()->sectionSize(colonne), image.height()));
        // bottom() and right() of a QRect still belong to it, hence <=. A line or column outside
        // the view gives an empty rectangle and so false.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(image.pixel(x, y)) == couleur)
                    return true;
        return false;
    };
    const QColor orange(0xFF, 0x80, 0x00), rouge(0xFF, 0x00, 0x00);
    EXPECT_TRUE(contient(enfant, kColResultat, orange));
    // The same line searched in another column: it shows that the colour belongs to the cell and
    // not to the whole line.
    EXPECT_FALSE(contient(enfant, kColClasse, orange));
    EXPECT_TRUE(contient(LigneDe(ailleurs), kColResultat, rouge));
}

// Looks at the add dialog as it opens, works its help panel and the school box, then cancels.
TEST_F(HistoriqueTest, DialogOffersTheListsAndTheNote)
{
    // The only school in the list, so the box of former schools must hold exactly this entry.
    Exec(QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM) VALUES (71, 'Athénée du Val')"));
    ShowPage(Page());
    bool vu = false;
    ScopedModalHandler handler([&vu](QDialog &d) {
        // A cast to a reference throws if another dialog opens, so the checks below can't run on
        // the wrong window.
        auto &dlg = dynamic_cast<TFrmAjoutHistoriqueEtude &>(d);
        vu = true;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Historique des études"));
        EXPECT_EQ(dlg.cmbAnneeEtude->count(), 28);
        EXPECT_EQ(dlg.cmbAnneeEtude->itemText(27), QStringLiteral("FORME 3"));
        EXPECT_EQ(dlg.cmbCertificat->count(), 10);
        EXPECT_EQ(dlg.cmbAncienneEcole->count(), 1);
        EXPECT_EQ(dlg.cmbAncienneEcole->itemText(0), QStringLiteral("Athénée du Val"));
        // isHidden looks at the panel's own state, whereas isVisible would also depend on its
        // parents being shown.
        EXPECT_TRUE(dlg.panAide->isHidden());
        dlg.lblAideClick();
        EXPECT_FALSE(dlg.panAide->isHidden());
        dlg.btnFermer->click();
        EXPECT_TRUE(dlg.panAide->isHidden());
        // A study year that is no class code empties the school box.
        dlg.cmbAncienneEcole->setCurrentIndex(0);
        // A school is selected first, since an identifier of 0 would prove nothing on a box that
        // was empty from the start. The accept step is called directly after the text is set.
        dlg.cmbAnneeEtude->setEditText(QStringLiteral("9 Z"));
        dlg.cmbAnneeEtudeAccept();
        EXPECT_EQ(dlg.EcoleId(), 0);
        dlg.btnAnnuler->click();
        return dlg.result();
    });
    Page()->btnAjout->click();
    // Without this the test would pass if the button opened no dialog, as the checks inside the
    // handler would never run.
    EXPECT_TRUE(vu);
}

// OK writes a history row for a year of exactly four digits; anything else
// keeps the dialog open and writes nothing.
TEST_F(HistoriqueTest, AddingAYearWantsFourDigits)
{
    Exec(QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM) VALUES (71, 'Athénée du Val')"));
    ShowPage(Page());
    struct Cas
    {
        const char *nom;
        QString annee;
        QString classe;
        bool ecrit;
        QStringList messages;
        QString suivante; // the second year box
    };
    // The case that writes comes last: the count below covers all history rows of the pupil, so a
    // refused case after it would find 1 instead of 0. A missing year or study year keeps the
    // dialog open without any message.
    const Cas cas[] = {
        {"comma in the middle",
         QStringLiteral("2,02"),
         QStringLiteral("1 D2 3 G"),
         false,
         {kHistoAnneeQuatreChiffres},
         {}},
        {"comma at the end",
         QStringLiteral("20,1"),
         QStringLiteral("1 D2 3 G"),
         false,
         {kHistoAnneeQuatreChiffres},
         {}},
        {"three digits",
         QStringLiteral("201"),
         QStringLiteral("1 D2 3 G"),
         false,
         {kHistoAnneeQuatreChiffres},
         {}},
        {"no year", QString(), QStringLiteral("1 D2 3 G"), false, {}, {}},
        {"no study year", QStringLiteral("2019"), QString(), false, {}, QStringLiteral("2020")},
        {"four digits", QStringLiteral("2019"), QStringLiteral("1 D2 3 G"), true, {}, QStringLiteral("2020")},
    };
    const QString historiques =
        QStringLiteral("ETUDES WHERE FLG_HISTORIQUE = 1 AND ELEVE_ID = %1").arg(eleveId);
    for (const Cas &c : cas) {
        ScriptedMessageResponder boxes;
        // One OK for each expected message, so the cases without a message script no answer.
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        bool fermeParOK = false;
        QString suivante;
        ScopedModalHandler handler([&](QDialog &d) {
            auto &dlg = dynamic_cast<TFrmAjoutHistoriqueEtude &>(d);
            dlg.edAnneeScolaire1->setText(c.annee);
            // Read before OK is clicked: the second box follows from typing the first, 2019 giving
            // 2020, and stays empty for an incomplete year such as 201.
            suivante = dlg.edAnneeScolaire2->text();
            dlg.cmbAnneeEtude->setEditText(c.classe);
            dlg.edLibelleOption->setText(QStringLiteral("Sciences économiques"));
            dlg.cmbAncienneEcole->setCurrentIndex(0);
            dlg.btnOK->click();
            // A dialog still visible after OK has refused the input. It is then cancelled, so that
            // the click on the page's button can return.
            fermeParOK = !dlg.isVisible();
            if (!fermeParOK)
                dlg.btnAnnuler->click();
            return dlg.result();
        });
        Page()->btnAjout->click();
        EXPECT_EQ(fermeParOK, c.ecrit) << c.nom;
        EXPECT_EQ(HistoTextes(boxes), c.messages) << c.nom;
        EXPECT_EQ(suivante, c.suivante) << c.nom;
        EXPECT_EQ(Compte(historiques), c.ecrit ? 1 : 0) << c.nom;
    }
    // Only the last case has written, so the condition on the pupil and the history flag finds a
    // single row.
    const int id = Lit(QStringLiteral("SELECT ETUDE_ID FROM ") + historiques).toInt();
    EXPECT_EQ(Lit(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ETUDES WHERE ETUDE_ID = %1").arg(id)).toInt(),
              2019);
    EXPECT_EQ(Lit(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ETUDE_ID = %1").arg(id)).toString(),
              QStringLiteral("1 D2 3 G"));
    EXPECT_EQ(Lit(QStringLiteral("SELECT LIBELLE_OPTION FROM ETUDES WHERE ETUDE_ID = %1").arg(id)).toString(),
              QStringLiteral("Sciences économiques"));
    EXPECT_EQ(Lit(QStringLiteral("SELECT ECOLE_ID FROM ETUDES WHERE ETUDE_ID = %1").arg(id)).toInt(), 71);
    // The dialog asks for no dates here; they come from the year: 2019 gives 2019-09-01 to
    // 2020-06-30.
    EXPECT_EQ(DateDe(id, "INSCRIPTION_DATE"), HistoJour(2019, 9, 1));
    EXPECT_EQ(DateDe(id, "DATE_SORTIE"), HistoJour(2020, 6, 30));
    // The grid shows it at once.
    QTreeWidgetItem *ligne = LigneDe(id);
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(kColAnneeScolaire), QStringLiteral("2019-2020"));
    EXPECT_EQ(ligne->text(kColHistorique), QStringLiteral("1"));
}

// The dialog shows the row's dates, hides a missing exit date and writes it
// as none; a past year's line is refused before any dialog.
TEST_F(HistoriqueTest, ModifyingWritesTheDatesOfACurrentYearLine)
{
    // A closed and an open row of this year, the open one coming from the fixture, show the dialog
    // with and without an exit date.
    const int fermee = Ajoute(HistoLigneEtude(annee)
                                  .Classe(QStringLiteral("2G"))
                                  .Inscription(HistoJour(annee, 9, 2))
                                  .Sortie(HistoJour(annee, 9, 20)));
    const int passee = Ajoute(HistoLigneEtude(annee - 1).Sortie(HistoJour(annee, 6, 30)));
    ShowPage(Page());
    const QString refus =
        QStringLiteral("Vous ne pouvez modifier que les lignes relatives aux études de l'année en cours.");
    struct Cas
    {
        const char *nom;
        int etude;
        QStringList messages;
        bool sortieVisible;
        TDateTime entree, sortie; // typed, then expected in the row
    };
    // The past year needs no dates, because its dialog never opens. For the open row the zero exit
    // date is not typed, but it is still compared: DATE_SORTIE must remain NULL.
    const Cas cas[] = {
        {"past year", passee, {refus}, false, {}, {}},
        {"open row", courante, {}, false, HistoJour(annee, 9, 12), TDateTime()},
        {"closed row", fermee, {}, true, HistoJour(annee, 9, 3), HistoJour(annee, 9, 25)},
    };
    for (const Cas &c : cas) {
        ASSERT_NE(LigneDe(c.etude), nullptr) << c.nom;
        // The line is looked up anew for each case, so the test doesn't depend on items surviving
        // a change made by the case before.
        Page()->DCTreeGrid1->setCurrentItem(LigneDe(c.etude));
        ScriptedMessageResponder boxes;
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        bool ouvert = false;
        bool sortieVisible = false;
        ScopedModalHandler handler([&](QDialog &d) {
            auto &dlg = dynamic_cast<TFrmModificationEtude &>(d);
            ouvert = true;
            // Both the field and its label must be shown; a label left behind without its field
            // counts as hidden here and is not told apart.
            sortieVisible = !dlg.dtpDateSortie->isHidden() && !dlg.lblDateSortie->isHidden();
            dlg.dtpDateEntree->setDate(c.entree.ToDate());
            if (!c.sortie.IsZero())
                dlg.dtpDateSortie->setDate(c.sortie.ToDate());
            dlg.btnValider->click();
            return dlg.result();
        });
        // Taken before the click, so that a refused line can be shown to have kept its date.
        const TDateTime avantEntree = DateDe(c.etude, "DATE_INS_CLASSE");
        Page()->btnModifier->click();
        EXPECT_EQ(HistoTextes(boxes), c.messages) << c.nom;
        // The dialog opens exactly in the cases that expect no refusal.
        EXPECT_EQ(ouvert, c.messages.isEmpty()) << c.nom;
        if (!ouvert) {
            EXPECT_EQ(DateDe(c.etude, "DATE_INS_CLASSE"), avantEntree) << c.nom;
            continue;
        }
        EXPECT_EQ(sortieVisible, c.sortieVisible) << c.nom;
        // The entry date typed goes into DATE_INS_CLASSE, the date of entry into the class, and
        // not into INSCRIPTION_DATE.
        EXPECT_EQ(DateDe(c.etude, "DATE_INS_CLASSE"), c.entree) << c.nom;
        EXPECT_EQ(DateDe(c.etude, "DATE_SORTIE"), c.sortie) << c.nom;
    }
    // The dialog's own fill: the class entry date when there is one.
    tEtudeEleve e;
    // Both dates are filled and differ, 1 September and 5 October, so the field shows which one is
    // preferred. Once the class date is cleared, the same dialog must fall back to the
    // registration date.
    e.CLASSE_CODE = QStringLiteral("3G");
    e.INSCRIPTION_DATE = HistoJour(annee, 9, 1);
    e.DATE_INS_CLASSE = HistoJour(annee, 10, 5);
    TFrmModificationEtude dlg;
    dlg.ShowEtude(e);
    EXPECT_EQ(dlg.dtpDateEntree->date(), HistoJour(annee, 10, 5).ToDate());
    e.DATE_INS_CLASSE = TDateTime();
    dlg.ShowEtude(e);
    EXPECT_EQ(dlg.dtpDateEntree->date(), HistoJour(annee, 9, 1).ToDate());
}

// Three refusals, two questions, and the row itself (by its key) copied
// into ETUDES_SUPPRIMEE and deleted.
TEST_F(HistoriqueTest, DeletingRefusesAsksAndKeepsACopy)
{
    using A = MessageAnswer;
    // Both old rows have an exit date, so that only their year can be the reason for refusing
    // them.
    const int passee = Ajoute(HistoLigneEtude(annee - 1).Sortie(HistoJour(annee, 6, 30)));
    const int ailleurs = Ajoute(HistoLigneEtude(annee - 3).Sortie(HistoJour(annee - 2, 6, 30)).Historique());
    // Two hand-entered rows of one class and date: only the chosen one goes.
    const int jumelle1 = Ajoute(
        HistoLigneEtude(annee).Classe(QStringLiteral("1 D2 3 G")).Historique().Maj(HistoJour(annee, 10, 1)));
    // Same pupil, year, class and registration date as its twin; apart from the key, only the
    // modification date differs. A deletion that searched by class and date would take both.
    const int jumelle2 = Ajoute(
        HistoLigneEtude(annee).Classe(QStringLiteral("1 D2 3 G")).Historique().Maj(HistoJour(annee, 10, 2)));
    const int fermee = Ajoute(HistoLigneEtude(annee)
                                  .Classe(QStringLiteral("2G"))
                                  .Inscription(HistoJour(annee, 9, 2))
                                  .Sortie(HistoJour(annee, 9, 20)));
    ShowPage(Page());

    const QString question1 = QStringLiteral("Confirmez-vous l'effacement de cette ligne d'étude ?");
    const QString question2 = QStringLiteral("La suppression d'une ligne d'étude peut avoir un impact sur le "
                                             "registre de fréquentation.\r\nVoulez-vous continuer ?");
    const QString autre =
        QStringLiteral("Vous ne pouvez effacer que les lignes relatives aux études dans un autre "
                       "établissement ou une ligne contenant une date de sortie.");
    const QString ancienne =
        QStringLiteral("Vous ne pouvez effacer que les lignes relatives aux études de l'année en cours.");
    struct Cas
    {
        const char *nom;
        int etude; // 0: no line selected
        QList<A> reponses;
        QStringList messages;
        bool efface;
    };
    // The refusals of the first twin come before its deletion, as each case needs the row still
    // there. Answering No to the first question must keep the second from being asked, which the
    // list of messages checks.
    const Cas cas[] = {
        {"no line", 0, {A::Ok}, {QStringLiteral("Veuillez sélectionner une ligne d'historique.")}, false},
        {"open row of the school", courante, {A::Ok}, {autre}, false},
        {"closed row of last year", passee, {A::Ok}, {ancienne}, false},
        {"hand-entered row of an old year", ailleurs, {A::Ok}, {ancienne}, false},
        {"first question answered no", jumelle1, {A::No}, {question1}, false},
        {"second question answered no", jumelle1, {A::Yes, A::No}, {question1, question2}, false},
        {"both answered yes", jumelle1, {A::Yes, A::Yes}, {question1, question2}, true},
        {"row with an exit date", fermee, {A::Yes, A::Yes}, {question1, question2}, true},
    };
    for (const Cas &c : cas) {
        if (c.etude) {
            ASSERT_NE(LigneDe(c.etude), nullptr) << c.nom;
            Page()->DCTreeGrid1->setCurrentItem(LigneDe(c.etude));
        } else {
            // Clears the current line, which the page or an earlier case may have left set.
            Page()->DCTreeGrid1->setCurrentItem(nullptr);
        }
        ScriptedMessageResponder boxes;
        for (A r : c.reponses)
            boxes.Script(r);
        // Counted anew for each case, since earlier deletions lower the total; a successful case
        // must lower it by exactly one.
        const int lignes = Compte(QStringLiteral("ETUDES WHERE ELEVE_ID = %1").arg(eleveId));
        Page()->btnSuppression->click();
        EXPECT_EQ(HistoTextes(boxes), c.messages) << c.nom;
        EXPECT_EQ(Compte(QStringLiteral("ETUDES WHERE ELEVE_ID = %1").arg(eleveId)),
                  lignes - (c.efface ? 1 : 0))
            << c.nom;
        if (c.etude) {
            EXPECT_EQ(Compte(QStringLiteral("ETUDES WHERE ETUDE_ID = %1").arg(c.etude)), c.efface ? 0 : 1)
                << c.nom;
            // The grid has to follow the table: the line disappears with the row and stays when
            // the deletion is refused.
            EXPECT_EQ(LigneDe(c.etude) == nullptr, c.efface) << c.nom;
        }
    }
    // The twin that wasn't chosen is still there, so the deletion went by the key.
    EXPECT_EQ(Compte(QStringLiteral("ETUDES WHERE ETUDE_ID = %1").arg(jumelle2)), 1);
    // Two copies for the two successful cases; the refused and declined ones must leave nothing in
    // the table of deleted rows.
    EXPECT_EQ(Compte(QStringLiteral("ETUDES_SUPPRIMEE WHERE ELEVE_ID = %1").arg(eleveId)), 2);
    // Each copy keeps the key of the deleted row and records the code of the user who deleted it.
    for (int id : {jumelle1, fermee})
        EXPECT_EQ(Lit(QStringLiteral("SELECT USER_CODE FROM ETUDES_SUPPRIMEE WHERE ETUDE_ID = %1").arg(id))
                      .toString(),
                  QStringLiteral("SECRETAIRE"))
            << id;
}

} // namespace etudianttest
