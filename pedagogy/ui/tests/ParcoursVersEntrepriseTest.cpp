// The company pathway window offscreen: eligibility, the 5th and 6th years,
// the rating grid, the period comments, the jury page, the charts, the
// option dialog and the background upload with its closing rule.

#include "pedagogy/ThreadSynchro.h"
#include "pedagogy/tests/FauxMoteurPVE.h"
#include "pedagogy/tests/FixtureParcoursEntreprise.h"
#include "pedagogy/ui/ActionCard.h"
#include "pedagogy/ui/Frm_ChoixIndicateurs.h"
#include "pedagogy/ui/Frm_ParcoursVersEntreprise.h"

#include "core/SchoolServices.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "reportcard/ui/Frm_ChoixOptionPEQ.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <thread>

using namespace FixtureParcoursEntreprise;

namespace {

class FenetreParcours : public ParcoursFixture
{
protected:
    // The window gets its school before it is shown, and no pupil is selected yet: tests start
    // from the page for ineligible pupils.
    FenetreParcours()
    {
        fenetre = std::make_unique<TFrmParcoursVersEntreprise>();
        fenetre->resize(1200, 800);
        fenetre->SetEcole(ecole.get());
        fenetre->show();
    }
    ~FenetreParcours() override
    {
        // The background job must end before the window that owns it is destroyed.
        fenetre->Synchronisation().Attend();
        fenetre.reset();
    }

    void Selectionne(TEleve *eleve)
    {
        ASSERT_NE(eleve, nullptr);
        // sendEvent delivers at once and does not take ownership, so the message can live on the
        // stack and the window is up to date when this returns.
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve));
        QApplication::sendEvent(fenetre.get(), &m);
    }
    // Rows of the rating grid: "indicator text|year" or "" for a filler.
    QStringList Lignes() const
    {
        QStringList l;
        // A row without an indicator is a filler; column 0 holds the text and column 4 the years.
        for (int r = 0; r < fenetre->grdEvaluation->rowCount(); ++r)
            l << (fenetre->IndicateurLigne(r) ? fenetre->grdEvaluation->cellText(r, 0) + QLatin1Char('|') +
                                                    fenetre->grdEvaluation->cellText(r, 4)
                                              : QString());
        return l;
    }
    int Ligne(int indicateurId) const
    {
        for (int r = 0; r < fenetre->grdEvaluation->rowCount(); ++r)
            if (fenetre->IndicateurLigne(r) && fenetre->IndicateurLigne(r)->Id == indicateurId)
                return r;
        // -1 when the indicator is not in the grid of the selected pupil; callers look the row up
        // again after a change of pupil.
        return -1;
    }
    QString Tape(int row, int col, const QString &texte)
    {
        // Reads the cell back after the commit, so the result is what the grid kept: " 2 " comes
        // back as "2" and a refused value as the empty text.
        fenetre->grdEvaluation->commitCellText(row, col, texte);
        return fenetre->grdEvaluation->cellText(row, col);
    }
    static int CompteResultats(int eleveId)
    {
        return CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_ELEVE WHERE ELEVE_ID = ?"),
                               {eleveId});
    }
    void Capture(const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        fenetre->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }

    std::unique_ptr<TFrmParcoursVersEntreprise> fenetre;
};

} // namespace

TEST_F(FenetreParcours, EligibiliteEtAnnees)
{
    ScriptedMessageResponder boites;
    // The state before any selection is the same as for an ineligible pupil.
    EXPECT_EQ(fenetre->Notebook1->currentWidget(), fenetre->NonDisponible);
    EXPECT_TRUE(fenetre->PanDetails->isHidden());
    EXPECT_EQ(fenetre->lblTitre->text(), QStringLiteral("Parcours vers l'entreprise"));
    const struct
    {
        TEleve *eleve;
        bool eligible;
        bool sixieme;
        // The ineligible pupil comes twice, at the start and after eligible ones, so that going
        // back to the closed page is checked too.
        int periodes;
    } cas[] = {{Ordinaire(), false, false, 0},
               {Cinquieme(), true, false, 3},
               {Sixieme(), true, true, 3},
               {Ordinaire(), false, false, 0},
               {Quatrieme(), true, false, 2}};
    for (const auto &k : cas) {
        SCOPED_TRACE(k.eleve->CLASSE_CODE.toStdString());
        // Asks for the jury page before each selection. A 6th-year pupil must keep it, while the
        // others, who have no such card, must be brought back to the evaluation.
        fenetre->btnPassationClick();
        Selectionne(k.eleve);
        EXPECT_EQ(fenetre->Eleve(), k.eleve);
        if (!k.eligible) {
            EXPECT_EQ(fenetre->Notebook1->currentWidget(), fenetre->NonDisponible);
            EXPECT_EQ(fenetre->lblNonDisponible->text(),
                      QStringLiteral("Seul les élèves de 4e, 5e et 6e année PEQ sont éligibles à ce module"));
            EXPECT_TRUE(fenetre->PanDetails->isHidden());
            // The details panel is hidden for this pupil, so its content is not looked at.
            continue;
        }
        EXPECT_FALSE(fenetre->PanDetails->isHidden());
        // A card of two periods offers two; the list opens on its last one
        // once the year's June has passed.
        ASSERT_EQ(fenetre->cmbPeriode->count(), k.periodes);
        EXPECT_EQ(fenetre->cmbPeriode->currentIndex(), k.periodes - 1);
        // The last label depends on the number of periods first, then on the year: two periods end
        // on "2e période", three on "Évaluation finale" in the 6th year and on "3e période"
        // otherwise.
        const QString derniere = k.periodes == 2 ? QStringLiteral("2e période")
                                 : k.sixieme     ? QStringLiteral("Évaluation finale")
                                                 : QStringLiteral("3e période");
        EXPECT_EQ(fenetre->cmbPeriode->itemText(k.periodes - 1), derniere);
        EXPECT_EQ(fenetre->cardSynthese->isHidden(), !k.sixieme);
        EXPECT_EQ(fenetre->cardPassation->isHidden(), !k.sixieme);
        // A 6th-year pupil keeps the page of the chosen card.
        EXPECT_EQ(fenetre->Notebook1->currentWidget(), k.sixieme ? fenetre->Passation : fenetre->Evaluation);
        EXPECT_EQ(fenetre->cardEvaluation->Selected(), !k.sixieme);
        EXPECT_EQ(fenetre->lblNom->text(), k.eleve->GetNomMajuscule());
    }
    // The same pupil again changes nothing; a class selection neither.
    fenetre->btnEvaluationClick();
    // Read-only stops typing but not setPlainText. The text works as a marker: reloading the pupil
    // would wipe it.
    fenetre->Memo1->setReadOnly(true);
    fenetre->Memo1->setPlainText(QStringLiteral("gardé"));
    Selectionne(Quatrieme());
    EXPECT_EQ(fenetre->Memo1->toPlainText(), QStringLiteral("gardé"));
    // Carries no class at all, and the pupil must stay selected.
    TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0, 0);
    QApplication::sendEvent(fenetre.get(), &classe);
    EXPECT_EQ(fenetre->Eleve(), Quatrieme());

    // The cards choose the pages.
    Selectionne(Sixieme());
    const struct
    {
        TActionCard *carte;
        QWidget *page;
    } cartes[] = {{fenetre->cardSynthese, fenetre->Parcours},
                  {fenetre->cardPassation, fenetre->Passation},
                  {fenetre->cardEvaluation, fenetre->Evaluation}};
    for (const auto &c : cartes) {
        // A real mouse press, at a point inside the card, goes through the card's own event
        // handling and not straight to the click method.
        QTest::mousePress(c.carte, Qt::LeftButton, {}, QPoint(80, 26));
        EXPECT_EQ(fenetre->Notebook1->currentWidget(), c.page);
        // Selecting one card must also release the two others.
        for (TActionCard *autre : {fenetre->cardEvaluation, fenetre->cardSynthese, fenetre->cardPassation})
            EXPECT_EQ(autre->Selected(), autre == c.carte);
    }
    // The same button folds the panel to 30 pixels and unfolds it to 210; the width is what tells
    // the two states apart.
    fenetre->btnSizePanelClick();
    EXPECT_EQ(fenetre->PanDetails->width(), 30);
    EXPECT_EQ(fenetre->btnSizePanel->text(), QStringLiteral("<<"));
    fenetre->btnSizePanelClick();
    EXPECT_EQ(fenetre->PanDetails->width(), 210);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(FenetreParcours, GrilleDesIndicateursEtSaisie)
{
    ScriptedMessageResponder boites;
    Selectionne(Cinquieme());
    // Three criteria of four rows each give the twelve rows expected below; unused places are
    // fillers. Indicators of other years are listed as well, such as "3.2 Classer|6" for a
    // 5th-year pupil, and the order is not that of the numbers: 1.2 comes before 1.1.
    EXPECT_EQ(fenetre->grdCritere->rowCount(), 3);
    EXPECT_EQ(fenetre->grdCritere->cellText(0, 0), QStringLiteral("Critère 1 : \nCommunication"));
    EXPECT_EQ(Lignes(),
              (QStringList{QStringLiteral("1.2 Téléphoner|4"), QStringLiteral("1.1 Se présenter|456"),
                           QString(), QString(), QStringLiteral("2.1 Porter les protections|4"), QString(),
                           QString(), QString(), QStringLiteral("3.1 Utiliser un logiciel|4"),
                           QStringLiteral("3.2 Classer|6"), QString(), QString()}));

    fenetre->cmbPeriode->setCurrentIndex(0);
    // Found by id, because the id does not follow the printed number: 11 is "1.2 Téléphoner", on
    // row 0.
    const int r = Ligne(11);
    // Typing in a filler row stores nothing.
    EXPECT_EQ(Tape(2, 1, QStringLiteral("2")), QString());
    EXPECT_EQ(CompteResultats(cinquiemeId), 0);

    const struct
    {
        int colonne;
        const char *tape;
        const char *garde;
        // The cases run in order on one row of the grid. Column 3 is still empty when "4" and "a"
        // are refused, so an empty cell is what remains; "1" is then accepted there. Column 2
        // takes 3 and is emptied at the end.
        bool refuse;
    } cas[] = {{1, " 2 ", "2", false}, {2, "3", "3", false}, {3, "4", "", true},
               {3, "a", "", true},     {3, "1", "1", false}, {2, "", "", false}};
    // Indexed by the grid's column. Column 0 holds the indicator's text and has no field, hence
    // the null, which no case uses.
    const char *colonnes[] = {nullptr, "RESULTAT_ELEVE", "RESULTAT_ECOLE", "RESULTAT_ENTREPRISE"};
    for (const auto &k : cas) {
        SCOPED_TRACE(k.tape);
        // An answer is prepared for refusals alone, so a box on an accepted value would be
        // unexpected.
        if (k.refuse)
            boites.Script(MessageAnswer::Ok);
        // The responder keeps the boxes of the earlier cases, so the check is on the difference.
        const int avant = int(boites.Shown().size());
        EXPECT_EQ(Tape(r, k.colonne, QString::fromUtf8(k.tape)), QString::fromUtf8(k.garde));
        if (k.refuse) {
            ASSERT_EQ(boites.Shown().size(), avant + 1);
            EXPECT_EQ(
                boites.Shown().last().text,
                QStringLiteral("Les valeurs autorisées sont :\n1 = en deçà de l'attendu\n2 = correspond à "
                               "l'attendu\n3 = au-delà de l'attendu"));
            EXPECT_EQ(boites.Shown().last().kind, MessageKind::Information);
            continue;
        }
        // COALESCE makes a cleared rating read as empty even when it is stored as NULL. The table
        // counts periods from 1: index 0 of the list is PERIODE 1.
        const QString stocke =
            ValeurPVE(
                QStringLiteral("SELECT COALESCE(%1, '') FROM EVALUATION_PVE_ELEVE WHERE ELEVE_ID = ? AND "
                               "INDICATEUR_ID = 11 AND PERIODE = 1")
                    .arg(QLatin1String(colonnes[k.colonne])),
                {cinquiemeId})
                .toString();
        EXPECT_EQ(stocke, QString::fromUtf8(k.garde));
    }
    // The accepted values of the three columns share one stored row, and emptying a column does
    // not remove it.
    EXPECT_EQ(CompteResultats(cinquiemeId), 1);
    // Colours: a rating in bold in its colour.
    const TCellAttributes a = fenetre->grdEvaluation->cellAttributes(r, 1);
    EXPECT_TRUE(a.font.bold());
    // Column 1 holds the 2 typed first, and 2 is shown in green.
    EXPECT_EQ(a.foreground, QColor(0, 168, 0));
    EXPECT_EQ(fenetre->grdEvaluation->cellAttributes(r, 0).background, QColor(255, 203, 151));

    // Another period shows its own ratings.
    fenetre->cmbPeriode->setCurrentIndex(1);
    EXPECT_EQ(fenetre->grdEvaluation->cellText(r, 1), QString());
    fenetre->cmbPeriode->setCurrentIndex(0);
    EXPECT_EQ(fenetre->grdEvaluation->cellText(r, 1), QStringLiteral("2"));
    EXPECT_EQ(fenetre->grdEvaluation->cellText(r, 3), QStringLiteral("1"));
}

TEST_F(FenetreParcours, CommentairesParPeriode)
{
    ScriptedMessageResponder boites;
    Selectionne(Cinquieme());
    const QString textes[] = {QStringLiteral("Début de stage"), QStringLiteral("Bon suivi"),
                              QStringLiteral("Fin")};
    // Each period has to open on an empty comment, which shows that the text of the previous one
    // was not carried over. Calling the exit method stands for leaving the field, the moment at
    // which the text is stored.
    for (int p = 0; p < 3; ++p) {
        fenetre->cmbPeriode->setCurrentIndex(p);
        EXPECT_TRUE(fenetre->Memo1->toPlainText().isEmpty());
        fenetre->Memo1->setPlainText(textes[p]);
        fenetre->Memo1Exit();
    }
    // A second pass, after all three are written, catches a comment that overwrote another one. It
    // checks both the field and the table, where index p is period p + 1.
    for (int p = 0; p < 3; ++p) {
        fenetre->cmbPeriode->setCurrentIndex(p);
        EXPECT_EQ(fenetre->Memo1->toPlainText(), textes[p]) << p;
        EXPECT_EQ(ValeurPVE(QStringLiteral("SELECT P.COMMENTAIRE_PVE FROM BULLETIN_ELEVE_PERIODE P JOIN "
                                           "BULLETIN_ELEVE B ON B.BULLETINID = P.BULLETINID WHERE "
                                           "B.ELEVEID = ? AND B.ANNEESCOLAIRE = ? AND P.PERIODE_NUM = ?"),
                            {cinquiemeId, kAnneePVE, p + 1})
                      .toString(),
                  textes[p]);
    }
    // At most 255 characters.
    fenetre->Memo1->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(fenetre->Memo1->toPlainText().size(), 255);
}

TEST_F(FenetreParcours, PageDuJury)
{
    ScriptedMessageResponder boites;
    Selectionne(Sixieme());
    fenetre->btnPassationClick();
    // Joins the three fields in one text for a single comparison. COALESCE protects the subject,
    // because in SQL joining a NULL makes the whole text NULL.
    const QString sql =
        QStringLiteral("SELECT COALESCE(SUJET_EVALUATION, '') || '|' || TYPE_RESULTAT_PROD_ECRIT || '|' || "
                       "TYPE_RESULTAT_PROD_ORALE FROM EVALUATION_PVE_RESULTAT WHERE ELEVE_ID = ?");
    fenetre->memSujetEvaluation->setPlainText(QStringLiteral("Gestion d'un stock"));
    fenetre->memSujetEvaluationExit();
    // Leaving the field creates the row, and the two choices not made yet are stored as 0.
    EXPECT_EQ(ValeurPVE(sql, {sixiemeId}).toString(), QStringLiteral("Gestion d'un stock|0|0"));
    fenetre->rbProdEcriteAuDela->click();
    fenetre->rbProdOraleDeca->click();
    // 3 is above expectations and 1 below; a click stores at once, without leaving a field.
    EXPECT_EQ(ValeurPVE(sql, {sixiemeId}).toString(), QStringLiteral("Gestion d'un stock|3|1"));
    const struct
    {
        QRadioButton *radio;
        // A chosen button is bold and in the colour of its rating; the others keep the normal font
        // and the dark grey.
        bool gras;
        QColor couleur;
    } couleurs[] = {{fenetre->rbProdEcriteAuDela, true, QColor(0, 128, 255)},
                    {fenetre->rbProdEcriteDeca, false, QColor(77, 77, 77)},
                    {fenetre->rbProdOraleDeca, true, QColor(230, 130, 40)},
                    {fenetre->rbProdOraleConforme, false, QColor(77, 77, 77)}};
    for (const auto &c : couleurs) {
        EXPECT_EQ(c.radio->font().bold(), c.gras) << c.radio->objectName().toStdString();
        EXPECT_EQ(c.radio->palette().color(QPalette::WindowText), c.couleur)
            << c.radio->objectName().toStdString();
    }
    // Delete unchecks the radio and stores 0.
    QTest::keyClick(fenetre->rbProdEcriteAuDela, Qt::Key_Delete);
    EXPECT_FALSE(fenetre->rbProdEcriteAuDela->isChecked());
    EXPECT_FALSE(fenetre->rbProdEcriteAuDela->font().bold());
    // The oral result stays at 1: clearing one group leaves the other alone.
    EXPECT_EQ(ValeurPVE(sql, {sixiemeId}).toString(), QStringLiteral("Gestion d'un stock|0|1"));

    // Shown again at the next selection.
    fenetre->memCommentaireJury->setPlainText(QStringLiteral("Très bien"));
    fenetre->memCommentaireJuryExit();
    // The detour through another pupil is needed, since selecting the same one again reloads
    // nothing. It also shows that the subject does not stay on screen for a pupil who has none.
    Selectionne(Cinquieme());
    EXPECT_TRUE(fenetre->memSujetEvaluation->toPlainText().isEmpty());
    Selectionne(Sixieme());
    EXPECT_EQ(fenetre->memSujetEvaluation->toPlainText(), QStringLiteral("Gestion d'un stock"));
    EXPECT_EQ(fenetre->memCommentaireJury->toPlainText(), QStringLiteral("Très bien"));
    EXPECT_TRUE(fenetre->rbProdOraleDeca->isChecked());
    EXPECT_TRUE(fenetre->rbProdOraleDeca->font().bold());
    // All the writes above updated one row for the pupil.
    EXPECT_EQ(
        CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_RESULTAT WHERE ELEVE_ID = ?"),
                        {sixiemeId}),
        1);
}

TEST_F(FenetreParcours, GraphiquesDeLEvaluationFinaleEtCaptures)
{
    ScriptedMessageResponder boites;
    Selectionne(Sixieme());
    const int r = Ligne(11);
    // Fatal, because -1 would be used as a row below.
    ASSERT_GE(r, 0);
    using Barres = std::array<double, 3>;
    // The arguments are the criterion and the place within it, both from 0. Visible charts follow
    // the indicators of the grid: two for criterion 1, one for criterion 2 and two for criterion
    // 3. Filler rows have theirs hidden.
    EXPECT_FALSE(fenetre->VueGraphique(0, 0)->isHidden());
    EXPECT_FALSE(fenetre->VueGraphique(0, 1)->isHidden());
    EXPECT_TRUE(fenetre->VueGraphique(0, 2)->isHidden());
    EXPECT_TRUE(fenetre->VueGraphique(1, 1)->isHidden());
    EXPECT_FALSE(fenetre->VueGraphique(2, 1)->isHidden());
    EXPECT_EQ(fenetre->LibelleGraphique(0, 0)->text(), QStringLiteral("Téléphoner"));

    // A rating in another period must not reach the charts, which show the final evaluation, index
    // 2.
    fenetre->cmbPeriode->setCurrentIndex(0);
    Tape(r, 2, QStringLiteral("3"));
    EXPECT_EQ(fenetre->Barres(0, 0), (Barres{0, 0, 0})) << "a first-period rating leaves the charts";
    fenetre->cmbPeriode->setCurrentIndex(2);
    Tape(r, 1, QStringLiteral("1"));
    Tape(r, 2, QStringLiteral("2"));
    Tape(r, 3, QStringLiteral("3"));
    // The bars are not in the order of the columns. Pupil 1, school 2 and company 3 were typed in
    // columns 1, 2 and 3; the bars go school, company, pupil, hence {2, 3, 1}.
    EXPECT_EQ(fenetre->Barres(0, 0), (Barres{2, 3, 1}));
    // Typed and then cleared, so a result exists with nothing in it: the bars must return to zero
    // and not keep the 2.
    Tape(Ligne(41), 2, QStringLiteral("2"));
    Tape(Ligne(41), 2, QString());
    EXPECT_EQ(fenetre->Barres(2, 0), (Barres{0, 0, 0})) << "three empty results";
    Tape(Ligne(42), 3, QStringLiteral("2"));
    fenetre->Memo1->setPlainText(QStringLiteral("Évaluation finale positive"));
    fenetre->Memo1Exit();

    fenetre->btnEvaluationClick();
    // Lets the window finish its layout and painting before it is captured.
    QApplication::processEvents();
    Capture(QStringLiteral("ParcoursEntreprise_Evaluation.png"));
    fenetre->btnParcoursClick();
    QApplication::processEvents();
    Capture(QStringLiteral("ParcoursEntreprise_Parcours.png"));
    // A rating from the company alone fills the middle bar and leaves the two others at 0.
    EXPECT_EQ(fenetre->Barres(2, 1), (Barres{0, 2, 0}));
}

TEST_F(FenetreParcours, ChoixDeLOptionRepondu)
{
    ScriptedMessageResponder boites;
    Selectionne(Quatrieme());
    EXPECT_TRUE(Lignes().join(QString()).isEmpty()) << "no grouped option: no indicator";
    QStringList ouverts;
    bool ecritOption = false;
    // Replaces the modal dialogs: it notes the class of the dialog and returns the answer a user
    // would have given, so nothing waits for a click. The flag decides whether the option dialog
    // is cancelled or confirmed.
    ScopedModalHandler reponses([&](QDialog &d) {
        ouverts << d.metaObject()->className();
        if (qobject_cast<TFrmChoixOptionPEQ *>(&d)) {
            if (!ecritOption)
                return int(TFrmChoixOptionPEQ::kAnnuler);
            // The dialog wrote the grid's grouped option.
            QSqlQuery q(DataModule1->DBItm->Connection());
            q.prepare(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = ? WHERE CLASSE_CODE = ?"));
            q.addBindValue(kOptionPVE);
            q.addBindValue(kClasse4);
            EXPECT_TRUE(q.exec());
            // The change was made by a direct query, so the table is reopened to read the new
            // option.
            DataModule1->TBLGRILLE.Close();
            DataModule1->TBLGRILLE.Open();
            return int(TFrmChoixOptionPEQ::kOK);
        }
        return int(TFrmChoixIndicateurs::kAnnuler);
    });
    fenetre->btnAttribuerClick();
    EXPECT_EQ(ouverts, QStringList{QStringLiteral("TFrmChoixOptionPEQ")}) << "cancelled: nothing more";
    ouverts.clear();
    // Second stage: the same click now ends with a stored option.
    ecritOption = true;
    fenetre->btnAttribuerClick();
    // The option's indicators exist already: the grid shows them and the
    // indicator dialog is not opened.
    EXPECT_EQ(ouverts, QStringList{QStringLiteral("TFrmChoixOptionPEQ")});
    // The pupil's own study must show the new option without a new selection.
    EXPECT_EQ(Quatrieme()->GetEtude().CODE_OPTION_GRP, kOptionPVE);
    EXPECT_EQ(Lignes().value(0), QStringLiteral("1.2 Téléphoner|4"));
    ouverts.clear();
    // With the option known, the same button goes straight to the indicators: the option dialog is
    // not opened again.
    fenetre->btnAttribuerClick();
    EXPECT_EQ(ouverts, QStringList{QStringLiteral("TFrmChoixIndicateurs")});

    // Without a pupil: the plain box.
    fenetre.reset(new TFrmParcoursVersEntreprise);
    fenetre->SetEcole(ecole.get());
    boites.Script(MessageAnswer::Ok);
    fenetre->btnAttribuerClick();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Veuillez sélectionner un élève dans la liste"));
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Plain);
}

TEST_F(FenetreParcours, EnvoiEnArrierePlanEtFermeture)
{
    ScriptedMessageResponder boites;
    Selectionne(Cinquieme());
    int dialogues = 0;
    // Confirms whichever dialog opens, so each click on the button below counts as an attribution.
    ScopedModalHandler reponses([&](QDialog &) {
        ++dialogues;
        return int(TFrmChoixIndicateurs::kOK);
    });

    // Without the synchronised project no job starts and the window closes.
    FauxMoteurPVE moteur(true);
    // Set to 0 first, so that the 1 read after the click comes from the attribution.
    SetParameter(QStringLiteral("LMV_INDICA"), QStringLiteral("0"));
    fenetre->btnAttribuerClick();
    EXPECT_EQ(dialogues, 1);
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1")) << "the attribution is marked";
    EXPECT_EQ(fenetre->Synchronisation().NbJobs(), 0);
    EXPECT_TRUE(fenetre->close());
    // The successful close hid the window, and the next part needs it open.
    fenetre->show();

    // This value is what lets the same click start a job.
    SetParameter(QStringLiteral("PRJ_BULPVE"), QStringLiteral("2"));
    fenetre->btnAttribuerClick();
    // Waits until the job is inside the engine. Without this the window might be closed before the
    // job has begun, and the refusal would depend on timing.
    ASSERT_TRUE(moteur.AttendEntrees(1));
    boites.Script(MessageAnswer::Ok);
    EXPECT_FALSE(fenetre->close()) << "refused while the job runs";
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).text,
              QStringLiteral("Veuillez patienter une synchronisation vers Lumeval est en cours."));
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Information);

    // Two more attributions while the first is held: they merge into one waiting request, and the
    // number of jobs stays at 1.
    fenetre->btnAttribuerClick();
    fenetre->btnAttribuerClick();
    EXPECT_TRUE(fenetre->Synchronisation().EnAttente());
    EXPECT_EQ(fenetre->Synchronisation().NbJobs(), 1);
    boites.Script(MessageAnswer::Ok);
    EXPECT_FALSE(fenetre->close()) << "refused while one waits";
    EXPECT_TRUE(fenetre->isVisible());

    moteur.Libere();
    // The wait has to be done here: the fake engine is a local, destroyed before the fixture's
    // destructor waits for the window.
    ASSERT_TRUE(AttendPVE([&] { return !fenetre->Synchronisation().Occupe(); }));
    // Two entries for three clicks: the job that was held, then a single one for the two requests
    // that came meanwhile. They ran one after the other, never together.
    EXPECT_EQ(moteur.Entrees, 2);
    EXPECT_EQ(moteur.MaxActifs, 1);
    // Back to 0 once the indicators have been sent.
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
    EXPECT_TRUE(fenetre->close());
    // One box for each refused close; the last close was silent.
    EXPECT_EQ(boites.Shown().size(), 2);
}

// No engine installed: the attribution says nothing was sent, starts no job,
// keeps LMV_INDICA at "1" and lets the window close; with an engine the next
// attribution sends it.
TEST_F(FenetreParcours, SansMoteurRienNEstEnvoyeEtLAttributionResteAEnvoyer)
{
    ScriptedMessageResponder boites;
    Selectionne(Cinquieme());
    ScopedModalHandler reponses([](QDialog &) { return int(TFrmChoixIndicateurs::kOK); });
    // The project is on, so the missing engine is the sole reason for not sending.
    SetParameter(QStringLiteral("PRJ_BULPVE"), QStringLiteral("2"));
    SetParameter(QStringLiteral("LMV_INDICA"), QStringLiteral("0"));

    boites.Script(MessageAnswer::Ok);
    fenetre->btnAttribuerClick();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(
        boites.Shown().at(0).text,
        QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé."));
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(fenetre->Synchronisation().NbJobs(), 0);
    EXPECT_FALSE(fenetre->Synchronisation().Occupe());
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
    // The value in memory has to agree with the stored one.
    EXPECT_TRUE(GlobalParams.LMV_INDICA);
    EXPECT_TRUE(fenetre->close());
    fenetre->show();

    // Built without true, so its job ends by itself and no release is needed.
    FauxMoteurPVE moteur;
    fenetre->btnAttribuerClick();
    ASSERT_TRUE(AttendPVE([&] { return !fenetre->Synchronisation().Occupe(); }));
    // No second warning: the box of the first attempt is still the sole one.
    EXPECT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(moteur.Entrees, 1);
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
}

TEST_F(FenetreParcours, ChangementDAnneeAttendLEnvoi)
{
    ScriptedMessageResponder boites;
    Selectionne(Cinquieme());
    SetParameter(QStringLiteral("PRJ_BULPVE"), QStringLiteral("2"));
    FauxMoteurPVE moteur(true);
    ScopedModalHandler reponses([](QDialog &) { return int(TFrmChoixIndicateurs::kOK); });
    fenetre->btnAttribuerClick();
    // The job must be running when the year changes, or there would be nothing to wait for.
    ASSERT_TRUE(moteur.AttendEntrees(1));
    // The release comes from another thread because the change of year blocks this one until the
    // job ends; releasing from here would never be reached. The delay lets the window start
    // waiting first.
    std::thread libere([&moteur] {
        QThread::msleep(200);
        moteur.Libere();
    });
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kAnneePVE);
    QApplication::sendEvent(fenetre.get(), &annee);
    // A thread that is still joinable ends the program when destroyed, so no fatal assertion may
    // stand between its start and this line.
    libere.join();
    // Checked at once, without polling: the window did the waiting before it handled the new year.
    EXPECT_FALSE(fenetre->Synchronisation().Occupe());
    EXPECT_EQ(moteur.Grilles, 1);
    // The pupil belonged to the previous selection, so the window falls back to its closed page.
    EXPECT_EQ(fenetre->Eleve(), nullptr);
    EXPECT_EQ(fenetre->Notebook1->currentWidget(), fenetre->NonDisponible);
}

namespace {

// Keeps the print offers (6027) that reach the open windows.
class OffresPVE : public QObject
{
public:
    // Registered for the lifetime of the object; the destructor removes it so that no message goes
    // to a dead receiver.
    OffresPVE() { RegisterMessageReceiver(this); }
    ~OffresPVE() override { UnregisterMessageReceiver(this); }
    QList<QPair<QStringList, int>> offres;

protected:
    void customEvent(QEvent *e) override
    {
        // Other messages reach this receiver too; for them the conversion gives null and they are
        // passed over.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e))
            offres << qMakePair(o->Reports, o->SelectedId);
    }
};

} // namespace

TEST_F(FenetreParcours, OffreDImpressionEtMoletteDuParcours)
{
    ScriptedMessageResponder boites;
    // Must exist before the request is sent, since an offer is not kept for receivers that
    // register later.
    OffresPVE ecoute;
    Selectionne(Sixieme());
    // The window answers this request with an offer that lists its reports and the id of the
    // selected pupil.
    TWindowMessage demande(MSG_IMPRESSION);
    QApplication::sendEvent(fenetre.get(), &demande);
    ASSERT_EQ(ecoute.offres.size(), 1);
    EXPECT_EQ(ecoute.offres.at(0).first,
              (QStringList{QStringLiteral("Bulletin PVE"),
                           QStringLiteral("Evaluation de fin de parcours pour l'UAA PVE"),
                           QStringLiteral("Portfolio de fin de 6e année – Parcours vers l'entreprise")}));
    EXPECT_EQ(ecoute.offres.at(0).second, sixiemeId);

    // The wheel moves the synthesis by 60 pixels.
    fenetre->resize(1000, 400);
    fenetre->btnParcoursClick();
    QApplication::processEvents();
    QScrollBar *barre = fenetre->ScrollBox1->verticalScrollBar();
    // The test scrolls to 120; a shorter range would stop the bar before that and hide the real
    // step.
    ASSERT_GT(barre->maximum(), 120);
    const QPoint centre = fenetre->ScrollBox1->viewport()->rect().center();
    auto molette = [&](int delta) {
        // The delta is the angle of the wheel, where 120 is one notch and a negative value scrolls
        // down. The event goes to the viewport, which is where the wheel is received.
        QWheelEvent e(centre, fenetre->ScrollBox1->viewport()->mapToGlobal(centre), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(fenetre->ScrollBox1->viewport(), &e);
    };
    molette(-120);
    EXPECT_EQ(barre->value(), 60);
    // A double notch in one event still moves by 60, from 60 to 120: the direction counts, not the
    // size.
    molette(-240);
    EXPECT_EQ(barre->value(), 120);
    // One notch upwards takes the same 60 pixels back.
    molette(120);
    EXPECT_EQ(barre->value(), 60);
}
