// "Aperçu conseil de classe" docked from the "Bulletins" tab and opened in
// titular mode, on the fixture school.

#include "pedagogy/ui/tests/OuvertureConseil.h"

#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_SynthesesClasses.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_AjoutSuiviScolaire.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace ouvertureconseil {

namespace {

// Helpers shared by the tests below. Those taking a window read its widgets, while Remediations
// reads the database, so a test can compare what is shown with what is stored.
class FenetreConseil : public FenetreConseilBase
{
protected:
    // The school year runs over two calendar years and the councils of these tests fall in the
    // second: with school.year = N, Jour(3, 10) is 10 March N + 1.
    TDateTime Jour(int mois, int jour) const { return TDateTime::EncodeDate(school.year + 1, mois, jour); }

    static QStringList Entrees(const TFrmConseildeClasse *f)
    {
        QStringList l;
        for (int i = 0; i < f->cbConseils->count(); ++i)
            l << f->cbConseils->itemText(i);
        return l;
    }

    // One "title|text" entry per observation panel, in panel order, so a single comparison covers
    // order, titles and contents.
    static QStringList TitresSuivis(const TFrmConseildeClasse *f)
    {
        QStringList l;
        // The children are found by object name and used at once, so a panel must contain both
        // "lblTitre" and "memoObservation".
        for (const QFrame *p : f->PanneauxSuivis())
            l << p->findChild<QLabel *>(QStringLiteral("lblTitre"))->text() + QLatin1Char('|') +
                     p->findChild<QPlainTextEdit *>(QStringLiteral("memoObservation"))->toPlainText();
        return l;
    }

    // Finds a remediation panel by the caption of its check box, as positions depend on the types
    // offered. It returns nullptr when the type is not offered.
    static QFrame *PanneauType(const TFrmConseildeClasse *f, const QString &libelle)
    {
        for (QFrame *p : f->PanneauxRemediations())
            if (p->findChild<QCheckBox *>(QStringLiteral("chkRemediation"))->text() == libelle)
                return p;
        return nullptr;
    }

    static QCheckBox *Case(QFrame *panneau)
    {
        return panneau->findChild<QCheckBox *>(QStringLiteral("chkRemediation"));
    }

    // Sends the event straight to the widget, which therefore needs no real keyboard focus.
    // sendEvent returns after the handlers have run, so the caller can check the database on the
    // next line.
    static void Quitte(QWidget *w)
    {
        QFocusEvent sortie(QEvent::FocusOut);
        QCoreApplication::sendEvent(w, &sortie);
    }

    // The default column "1" gives the condition 1 > 0, true for all rows of the type. With
    // "MATIERE_ID" or "PROFESSEUR_ID", rows where the column is NULL drop out, which tells a bare
    // ticked type from one with items.
    int Remediations(int conseilId, int type, const char *colonne = "1") const
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 AND "
                                     "TYPE_REMEDIATION_ID = %2 AND %3 > 0")
                          .arg(conseilId)
                          .arg(type)
                          .arg(QString::fromLatin1(colonne)));
    }
};

} // namespace

TEST_F(FenetreConseil, ListLabelsSelectionObservationPanelsAndPupilWithoutCouncil)
{
    OuvreSession();
    const QList<int> ids = Secondaires();
    // The second pupil stays without a council and is shown further down.
    ASSERT_GE(ids.size(), 2);
    TEleve *eleve = Eleve(ids[0]);
    const QList<TLigneConseil> lignes = LignesPremierePeriode(*eleve);
    eleve->ReleaseBulletins();
    // The observations below use lignes[2] and lignes[0], so three lines are needed.
    ASSERT_GE(lignes.size(), 3);
    Conseil(eleve, Jour(1, 20), 1);
    TConseilClasse *mars = Conseil(eleve, Jour(3, 10), 0, QStringLiteral("Suivi de l'éducateur"));
    // Entered in the order third line, first line, and the panels are expected in that same order,
    // not in the order of the bulletin.
    Observation(mars, lignes[2].MatiereId, QStringLiteral("Bon travail"));
    Observation(mars, lignes[0].MatiereId, QStringLiteral("Doit s'appliquer\nen classe"));
    Conseil(eleve, Jour(6, 15), 3);
    // The councils built here are dropped so that the window fetches them again when it is docked.
    eleve->ReleaseConseilsClasse();

    TFrmConseildeClasse *f = Docke(ids[0]);
    ASSERT_NE(f, nullptr);
    const QString an = QString::number(school.year + 1);
    // The period suffix appears for councils created with period 1 or 3; the March one was created
    // with 0 and has none.
    EXPECT_EQ(Entrees(f),
              (QStringList{QStringLiteral("Conseil de classe  du 20/01/") + an + QStringLiteral("  (P1)"),
                           QStringLiteral("Conseil de classe  du 10/03/") + an,
                           QStringLiteral("Conseil de classe  du 15/06/") + an + QStringLiteral("  (P3)")}));
    // Nothing remembered: the last council, its date remembered.
    EXPECT_EQ(f->cbConseils->currentIndex(), 2);
    EXPECT_EQ(f->DateMemorisee(), Jour(6, 15));
    // The June council has neither an educator's text nor an observation, hence no panel.
    EXPECT_TRUE(f->PanneauxSuivis().isEmpty());
    EXPECT_FALSE(f->memoSynthese->isReadOnly());
    EXPECT_FALSE(f->Button1->isEnabled() && f->cbConseils->currentIndex() == 0);

    f->cbConseils->setCurrentIndex(1);
    EXPECT_EQ(f->DateMemorisee(), Jour(3, 10));
    // The educator's text comes first, followed by the subjects' observations.
    EXPECT_EQ(TitresSuivis(f),
              (QStringList{QStringLiteral("Suivi éducateur|Suivi de l'éducateur"),
                           lignes[2].Libelle + QStringLiteral("|Bon travail"),
                           lignes[0].Libelle + QStringLiteral("|Doit s'appliquer\nen classe")}));
    EXPECT_EQ(f->PanneauxSuivis()[0]->findChild<QLabel *>(QStringLiteral("lblProfesseurs"))->text(),
              QStringLiteral("Équipe éducative"));
    // Panels one under the other, the two-line one taller.
    EXPECT_EQ(f->PanneauxSuivis()[0]->y(), 7);
    // The first panel starts at 7 and is 85 high, with a gap of 7, so the second starts at 99.
    EXPECT_EQ(f->PanneauxSuivis()[1]->y(), 7 + 85 + 7);
    EXPECT_GT(f->PanneauxSuivis()[2]->height(), 0);
    EXPECT_EQ(f->ObservationCourante(), 1);
    // There is room for one observation per subject line plus the educator's. With 3 panels and 3
    // lines, 3 < 4 leaves the button enabled; at lines + 1 panels it is disabled.
    EXPECT_EQ(f->btnAddSuivi->isEnabled(), 3 < lignes.size() + 1);
    EXPECT_TRUE(f->Button1->isEnabled());
    EXPECT_TRUE(f->mnuSuppressionConseil->isEnabled());
    f->cbConseils->setCurrentIndex(0);
    EXPECT_FALSE(f->Button1->isEnabled()) << "no council before the first";

    // A pupil without council: his header, nothing else.
    Selectionne(ids[1]);
    TEleve *autre = Eleve(ids[1]);
    EXPECT_EQ(f->cbConseils->count(), 0);
    EXPECT_TRUE(f->PanneauxSuivis().isEmpty());
    EXPECT_TRUE(f->PanneauxRemediations().isEmpty());
    EXPECT_TRUE(f->memoSynthese->toPlainText().isEmpty());
    // Without a council there is no row to store the text in, so the memo is locked as well as
    // emptied.
    EXPECT_TRUE(f->memoSynthese->isReadOnly());
    EXPECT_FALSE(f->btnAddSuivi->isEnabled());
    EXPECT_FALSE(f->mnuSuppressionConseil->isEnabled());
    EXPECT_EQ(f->lblNom->text(), autre->GetNomMajuscule() + QLatin1Char(' ') + autre->PRENOM);
    EXPECT_EQ(f->lblClasse->text(), autre->Classe->GetLibelle());
    EXPECT_TRUE(f->lblAge->text().contains(QStringLiteral(" ans")));

    // Back on the first pupil, the remembered date keeps the first council.
    Selectionne(ids[0]);
    // Index 0 was the last choice made before the change of pupil, so passing through a pupil
    // without council has not erased the remembered date.
    EXPECT_EQ(f->cbConseils->currentIndex(), 0);

    // Titular mode: the remembered date, else the last council from today.
    const struct
    {
        const char *cas;
        TDateTime memorisee;
        // Expected index in cbConseils, where -1 means nothing chosen. 21 January matches none of
        // the three councils (20/01, 10/03, 15/06), and a remembered date without a match does not
        // fall back to the last one.
        int attendu;
    } cas[] = {
        {"remembered", Jour(1, 20), 0}, {"none remembered", TDateTime(), 2}, {"no match", Jour(1, 21), -1}};
    for (const auto &k : cas) {
        SCOPED_TRACE(k.cas);
        TFrmConseildeClasse titulaire(main.get());
        titulaire.Init(main->Ecole(), eleve, k.memorisee, true);
        // The window is never shown here, so isVisible() would be false for any child; isVisibleTo
        // tells whether the button would appear with its window.
        EXPECT_FALSE(titulaire.btnNewConseil->isVisibleTo(&titulaire));
        EXPECT_EQ(titulaire.cbConseils->currentIndex(), k.attendu);
        EXPECT_EQ(titulaire.memoSynthese->isReadOnly(), k.attendu < 0);
    }
}

TEST_F(FenetreConseil, ObservationsAddedChangedDeletedAndTheAddRule)
{
    OuvreSession();
    const int id = Secondaires().value(0);
    TEleve *eleve = Eleve(id);
    const QList<TLigneConseil> lignes = LignesPremierePeriode(*eleve);
    eleve->ReleaseBulletins();
    TConseilClasse *c = Conseil(eleve, Jour(2, 10), 2);
    // Kept as a number for the SQL checks, so they do not depend on the council object while the
    // window works on its data.
    const int conseilId = c->Id;
    TFrmConseildeClasse *f = Docke(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cbConseils->currentIndex(), 0);
    ASSERT_TRUE(f->btnAddSuivi->isEnabled());

    // Each subject, then the educator: subject lines + 1 observations.
    const auto ajoute = [&](const QString &entree, const QString &texte) {
        // The handler must be in place before the click at the end of this lambda: the click opens
        // the modal dialog and does not return until the handler has filled and closed it.
        ScopedModalHandler h([&](QDialog &d) {
            auto &dialogue = dynamic_cast<TFrmAjoutSuiviScolaire &>(d);
            // findText gives -1 when the subject is no longer offered, which would leave the
            // dialog without a choice.
            const int i = dialogue.cboxMatieres->findText(entree);
            EXPECT_GE(i, 0) << entree.toStdString();
            dialogue.cboxMatieres->setCurrentIndex(i);
            dialogue.memoObservation->setPlainText(texte);
            dialogue.btnOk->click();
            return d.result();
        });
        f->btnAddSuivi->click();
    };
    for (const TLigneConseil &l : lignes) {
        // With n subject lines the button has to stay enabled for n + 1 additions; the educator's,
        // made after the loop, is the last one.
        ASSERT_TRUE(f->btnAddSuivi->isEnabled());
        ajoute(l.Libelle, QStringLiteral("Observation ") + l.Libelle);
    }
    ASSERT_TRUE(f->btnAddSuivi->isEnabled());
    ajoute(TFrmAjoutSuiviScolaire::LibelleSuiviEducateur(), QStringLiteral("Éducateur"));
    EXPECT_FALSE(f->btnAddSuivi->isEnabled());
    EXPECT_EQ(f->PanneauxSuivis().size(), lignes.size() + 1);
    // One row fewer than there are panels: the educator's text is stored in CONSEIL_CLASSE, not in
    // SUIVI_SCOLAIRE.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1")
                         .arg(conseilId)),
              lignes.size());
    // Added last, the educator's panel still goes to the top, which shifts lignes[0] to panel 1
    // for the steps below.
    EXPECT_EQ(TitresSuivis(f).first(), QStringLiteral("Suivi éducateur|Éducateur"));
    // ObservationCourante counts from 1, so the number of panels stands for the last position.
    EXPECT_EQ(f->ObservationCourante(), f->PanneauxSuivis().size());

    // Navigation from the top.
    f->sbSuivisScolaires->verticalScrollBar()->setValue(0);
    // Steps back until the counter is at 1, giving the next click a known starting point.
    while (f->ObservationCourante() > 1)
        f->sbtnPreviousObservationClick();
    EXPECT_EQ(f->ObservationCourante(), 1);
    f->sbtnNextObservationClick();
    EXPECT_EQ(f->ObservationCourante(), 2);
    // A scroll bar cannot pass its maximum. If the second panel starts at 99 but the bar ends at
    // 60, the value is 60, hence the min.
    EXPECT_EQ(f->sbSuivisScolaires->verticalScrollBar()->value(),
              std::min(f->PanneauxSuivis()[1]->y(), f->sbSuivisScolaires->verticalScrollBar()->maximum()));

    // Changing the second observation.
    {
        ScopedModalHandler h([](QDialog &d) {
            auto &dialogue = dynamic_cast<TFrmAjoutSuiviScolaire &>(d);
            dialogue.memoObservation->setPlainText(QStringLiteral("Changée"));
            dialogue.btnOk->click();
            return d.result();
        });
        // Takes the panel as its argument, so the update works on that one whatever the current
        // observation is.
        f->RCM_updateClick(f->PanneauxSuivis()[1]);
    }
    EXPECT_EQ(TitresSuivis(f)[1], lignes[0].Libelle + QStringLiteral("|Changée"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT OBSERVATION FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1 AND "
                                  "MATIERE_ID = %2")
                       .arg(conseilId)
                       .arg(lignes[0].MatiereId))
            .toString(),
        QStringLiteral("Changée"));
    EXPECT_EQ(f->ObservationCourante(), 2);

    // Deleting a subject's observation takes the subject out of the subject list.
    QListWidget *matieres = PanneauType(f, QStringLiteral("Cours de rattrapage"))->findChild<QListWidget *>();
    ASSERT_NE(matieres, nullptr);
    // Compared after the deletion, because the list of subjects also depends on the observations
    // present.
    const int avant = matieres->count();
    f->RCM_deleteClick(f->PanneauxSuivis()[1]);
    EXPECT_EQ(f->PanneauxSuivis().size(), lignes.size());
    EXPECT_EQ(matieres->count(), avant - 1);
    EXPECT_TRUE(matieres->findItems(lignes[0].Libelle, Qt::MatchExactly).isEmpty());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1 AND "
                                    "MATIERE_ID = %2")
                         .arg(conseilId)
                         .arg(lignes[0].MatiereId)),
              0);
    EXPECT_TRUE(f->btnAddSuivi->isEnabled());
    EXPECT_EQ(f->ObservationCourante(), 1) << "the panel before it";

    // Deleting the educator's panel empties his text.
    f->RCM_deleteClick(f->PanneauxSuivis()[0]);
    // COALESCE turns a NULL into an empty string, so the check holds whether the column is emptied
    // or set to NULL.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COALESCE(SUIVI_EDUCATEUR, '') FROM CONSEIL_CLASSE WHERE "
                                        "CONSEIL_CLASSE_ID = %1")
                             .arg(conseilId))
                  .toString(),
              QString());
    // lignes[0] was deleted earlier and the educator's panel has just gone, so lignes[1] is now on
    // top. section keeps the part before the first bar, the title.
    EXPECT_EQ(TitresSuivis(f).first().section(QLatin1Char('|'), 0, 0), lignes[1].Libelle);
}

TEST_F(FenetreConseil, RemediationsTickedAndUntickedByFieldKind)
{
    OuvreSession();
    const int id = Secondaires().value(0);
    TEleve *eleve = Eleve(id);
    const QList<TLigneConseil> lignes = LignesPremierePeriode(*eleve);
    eleve->ReleaseBulletins();
    // The first subject's class teacher.
    TProfesseur *prof = main->Ecole()->GetProfesseurs()->FindById(school.teacherIds.value(0));
    ASSERT_NE(prof, nullptr);
    // The teacher is set on the class subject behind the first bulletin line. He is expected in
    // the teachers' list below even though the bulletins are released straight after.
    eleve->GetBulletin()->GetPeriodes()->GetItem(0)->GetMatieres()->GetItem(0)->MatiereClasse->Professeur =
        prof;
    eleve->ReleaseBulletins();
    TConseilClasse *c = Conseil(eleve, Jour(2, 10), 2);
    const int conseilId = c->Id;
    // The second line is observed, not the first, so that the order of the subject list checked
    // below differs from the bulletin's.
    Observation(c, lignes[1].MatiereId, QStringLiteral("Observée"));
    eleve->ReleaseConseilsClasse();
    TFrmConseildeClasse *f = Docke(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->PanneauxRemediations().size(), 4);
    EXPECT_TRUE(f->sbRemediationsActives->isVisibleTo(f));
    QFrame *simple = PanneauType(f, QStringLiteral("Etude dirigée"));
    QFrame *texte = PanneauType(f, QStringLiteral("Contrat"));
    QFrame *matieres = PanneauType(f, QStringLiteral("Cours de rattrapage"));
    QFrame *profs = PanneauType(f, QStringLiteral("Tutorat"));
    ASSERT_TRUE(simple && texte && matieres && profs);
    // Closed panels are 24 high with a gap of 7, a step of 31: their tops are at 7, 38, 69 and
    // 100.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->PanneauxRemediations()[i]->geometry().topLeft(), QPoint(17, i * 31 + 7));

    // Plain.
    Case(simple)->click();
    EXPECT_EQ(Remediations(conseilId, 1), 1);
    // A plain type has nothing to open, so its panel keeps the closed height even when ticked.
    EXPECT_EQ(simple->height(), 24);
    Case(simple)->click();
    EXPECT_EQ(Remediations(conseilId, 1), 0);

    // Subjects: the observed subject first; the panel opens and the next
    // ones move down.
    QListWidget *liste = matieres->findChild<QListWidget *>();
    ASSERT_EQ(liste->count(), lignes.size());
    EXPECT_EQ(liste->item(0)->text(), lignes[1].Libelle);
    Case(matieres)->click();
    EXPECT_EQ(matieres->height(), 133);
    // Opening takes the panel from 24 to 133, so the one below moves down by 109 and keeps its gap
    // of 7.
    EXPECT_EQ(profs->y(), matieres->y() + 133 + 7);
    EXPECT_EQ(Remediations(conseilId, 3), 1);
    liste->item(0)->setCheckState(Qt::Checked);
    liste->item(1)->setCheckState(Qt::Checked);
    // Ticking the type had already made one row. Two ticked subjects give two rows with a subject,
    // as the first fills that row and the second adds its own.
    EXPECT_EQ(Remediations(conseilId, 3, "MATIERE_ID"), 2);
    liste->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Remediations(conseilId, 3, "MATIERE_ID"), 1);
    // Compte returns the first column of the result, so here it reads the subject id itself; this
    // works because a single row is left.
    EXPECT_EQ(Compte(QStringLiteral("SELECT MATIERE_ID FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 AND "
                                    "TYPE_REMEDIATION_ID = 3")
                         .arg(conseilId)),
              liste->item(1)->data(Qt::UserRole).toInt());
    Case(matieres)->click();
    // Unticking the type deletes its rows, including those with a subject, and the check marks and
    // height follow.
    EXPECT_EQ(Remediations(conseilId, 3), 0);
    EXPECT_EQ(liste->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(matieres->height(), 24);
    EXPECT_EQ(profs->y(), matieres->y() + 24 + 7);
    // Ticked again: one row without subject, which the first ticked subject fills.
    Case(matieres)->click();
    EXPECT_EQ(Remediations(conseilId, 3), 1);
    EXPECT_EQ(Remediations(conseilId, 3, "MATIERE_ID"), 0);
    liste->item(2)->setCheckState(Qt::Checked);
    // The total staying at 1 shows that the ticked subject reused the empty row instead of adding
    // another.
    EXPECT_EQ(Remediations(conseilId, 3), 1);
    EXPECT_EQ(Remediations(conseilId, 3, "MATIERE_ID"), 1);

    // Text.
    Case(texte)->click();
    auto *memo = texte->findChild<QPlainTextEdit *>(QStringLiteral("memRemediation"));
    memo->setPlainText(QStringLiteral("Contrat de travail"));
    // Setting the text alone does not stand for leaving the memo; the loss of focus is what stores
    // it in the row made by the tick.
    Quitte(memo);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TEXTE FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 AND "
                                        "TYPE_REMEDIATION_ID = 2")
                             .arg(conseilId))
                  .toString(),
              QStringLiteral("Contrat de travail"));
    Case(texte)->click();
    EXPECT_EQ(Remediations(conseilId, 2), 0);
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // Teachers.
    QListWidget *enseignants = profs->findChild<QListWidget *>();
    // One teacher is listed, the one set on the first subject above.
    ASSERT_EQ(enseignants->count(), 1);
    EXPECT_EQ(enseignants->item(0)->text(), prof->GetFullName());
    Case(profs)->click();
    enseignants->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Remediations(conseilId, 4, "PROFESSEUR_ID"), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT PROFESSEUR_ID FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 AND "
                                    "TYPE_REMEDIATION_ID = 4")
                         .arg(conseilId)),
              enseignants->item(0)->data(Qt::UserRole).toInt());
    enseignants->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Remediations(conseilId, 4, "PROFESSEUR_ID"), 0);

    // Shown again, the ticked types open with their items.
    Selectionne(Secondaires().value(1));
    // Passing through another pupil makes the window build the view again from what is stored. The
    // panels are then looked up anew instead of reusing the earlier pointers.
    Selectionne(id);
    QFrame *rouvert = PanneauType(f, QStringLiteral("Cours de rattrapage"));
    EXPECT_TRUE(Case(rouvert)->isChecked());
    EXPECT_EQ(rouvert->height(), 133);
    // Item 2 is the subject that filled the empty row. The list is in the same order as before, so
    // the index still points to it.
    EXPECT_EQ(rouvert->findChild<QListWidget *>()->item(2)->checkState(), Qt::Checked);
    Capture(*main, QStringLiteral("conseil_de_classe"));
}

TEST_F(FenetreConseil, TypesOfferedByLevelAndTeachingType)
{
    // Types 11 to 16 cover DEGRE 1 to 6, one each. Type 17 has DEGRE 0 like "Tutorat" and would
    // fit any class, so its absence from the expected lists shows that OBSOLETE excludes it.
    DataModule1->DBItm->Execute(QStringLiteral(
        "INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, OBSOLETE) VALUES "
        "(11, 'D1', 0, 1, NULL), (12, 'D2', 0, 2, NULL), (13, 'D3', 0, 3, NULL), (14, 'D4', 0, 4, NULL), "
        "(15, 'D5', 0, 5, NULL), (16, 'D6', 0, 6, NULL), (17, 'Retiré', 0, 0, '1')"));
    // Removes the fixture's first three types, which leaves "Tutorat" as the constant entry in the
    // results.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID < 4"));
    OuvreSession();
    const int id = Secondaires().value(0);
    TEleve *eleve = Eleve(id);
    Conseil(eleve, Jour(2, 10), 2);
    TFrmConseildeClasse *f = Docke(id);
    ASSERT_NE(f, nullptr);
    TClasse *classe = eleve->Classe;
    // The loop overwrites both fields of the pupil's class, so their values are kept and put back
    // at the end.
    const int niveau = classe->Niveau;
    const std::uint8_t typeEns = classe->TypeEnseignement;
    // In these cases levels 1 and 2 give D1 for types 1, 6 and 7 but D2 for 8 and 9. From level 3,
    // types 1 and 4 give D3, while 2 and 3 give D4 at levels 3 and 4 and D5 at 5 and 6. Type 5
    // gives D6 at levels 1 and 7. The last three cases offer nothing beyond "Tutorat".
    const struct
    {
        int niveau;
        int type;
        QStringList offerts; // besides "Tutorat" (DEGRE 0)
    } cas[] = {
        {1, 1, {"D1"}}, {2, 6, {"D1"}}, {2, 7, {"D1"}}, {1, 8, {"D2"}}, {2, 9, {"D2"}}, {3, 1, {"D3"}},
        {6, 4, {"D3"}}, {3, 2, {"D4"}}, {4, 3, {"D4"}}, {5, 2, {"D5"}}, {6, 3, {"D5"}}, {1, 5, {"D6"}},
        {7, 5, {"D6"}}, {7, 1, {}},     {3, 8, {}},     {1, 11, {}},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(testing::Message() << "niveau " << k.niveau << ", type " << k.type);
        classe->Niveau = k.niveau;
        classe->TypeEnseignement = std::uint8_t(k.type);
        // The two fields are changed in memory without telling the window, so it has to be
        // refreshed before its panels are read.
        f->RefreshEleve();
        QStringList libelles;
        for (QFrame *p : f->PanneauxRemediations())
            libelles << Case(p)->text();
        // The whole list is compared, so an extra type, a missing one or a different order fails
        // the case.
        EXPECT_EQ(libelles, QStringList{QStringLiteral("Tutorat")} + k.offerts);
    }
    classe->Niveau = niveau;
    classe->TypeEnseignement = typeEns;
}

TEST_F(FenetreConseil, MemosSavedOnExitAndReloadAfterSynchronisation)
{
    OuvreSession();
    const QList<int> ids = Secondaires();
    TEleve *eleve = Eleve(ids[0]);
    const int conseilId = Conseil(eleve, Jour(2, 10), 2)->Id;
    TFrmConseildeClasse *f = Docke(ids[0]);
    ASSERT_NE(f, nullptr);
    // Queries the database at each call, so the checks see what was stored and not what the memo
    // shows.
    const auto colonne = [&](const char *nom) {
        return FirstValue(QStringLiteral("SELECT %1 FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = %2")
                              .arg(QString::fromLatin1(nom))
                              .arg(conseilId))
            .toString();
    };
    // The class synthesis is keyed by class code and school year, with no council id, which is why
    // a classmate can share it.
    const auto syntheseClasse = [&] {
        return FirstValue(QStringLiteral("SELECT SYNTHESE FROM SYNTHESE_CLASSE WHERE CODE_CLASSE = '%1' AND "
                                         "ANNEE_SCOLAIRE = %2")
                              .arg(eleve->CLASSE_CODE)
                              .arg(school.year))
            .toString();
    };

    // Leaving a memo stores it.
    f->memoSynthese->setPlainText(QStringLiteral("Synthèse 1"));
    Quitte(f->memoSynthese);
    EXPECT_EQ(colonne("SYNTHESE"), QStringLiteral("Synthèse 1"));

    // A synchronisation while typing: what was typed is saved first, then
    // what the other workstation wrote is shown.
    TWindowMessage synchro(MSG_SYNCHRONISATION_TERMINEE);
    f->memoCommunication->setPlainText(QStringLiteral("Aux parents"));
    // The memo has not lost focus, so the text can reach the database just through the handling of
    // this message.
    QCoreApplication::sendEvent(f, &synchro);
    EXPECT_EQ(colonne("COMMUNICATION_PARENT"), QStringLiteral("Aux parents"));
    // Written by SQL behind the window's back, as another workstation would do.
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE CONSEIL_CLASSE SET SYNTHESE = 'Synchronisée' WHERE CONSEIL_CLASSE_ID = %1")
            .arg(conseilId));
    QCoreApplication::sendEvent(f, &synchro);
    // When the second message came, the memo still held "Synthèse 1". Writing back an untouched
    // memo would have overwritten the other workstation's text, so saving has to be limited to
    // what was typed.
    EXPECT_EQ(f->memoSynthese->toPlainText(), QStringLiteral("Synchronisée"));
    EXPECT_EQ(f->memoCommunication->toPlainText(), QStringLiteral("Aux parents"));

    // Typed in all three, the window closes without leaving them.
    f->memoSynthese->setPlainText(QStringLiteral("Synthèse finale"));
    f->memoCommunication->setPlainText(QStringLiteral("Communication finale"));
    f->memSyntheseClasse->setPlainText(QStringLiteral("Classe entière"));
    // The form is closed by this call, so the checks that follow go through the database and no
    // longer use f.
    ASSERT_TRUE(main->UndockModuleForm());
    EXPECT_EQ(colonne("SYNTHESE"), QStringLiteral("Synthèse finale"));
    EXPECT_EQ(colonne("COMMUNICATION_PARENT"), QStringLiteral("Communication finale"));
    EXPECT_EQ(syntheseClasse(), QStringLiteral("Classe entière"));

    // The class synthesis is the class's: a classmate's window shows it.
    int camarade = 0;
    for (int id : ids)
        if (id != ids[0] && Eleve(id)->CLASSE_CODE == eleve->CLASSE_CODE &&
            Eleve(id)->SOUS_CLASSE == eleve->SOUS_CLASSE)
            camarade = id;
    // Skipped when no other pupil of the list shares both the class and the subclass; camarade is
    // then still 0.
    if (camarade) {
        // The classmate gets a council of his own, as a pupil without one is shown with little
        // more than his header.
        Conseil(Eleve(camarade), Jour(2, 10), 2);
        TFrmConseildeClasse *g = Docke(camarade);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->memSyntheseClasse->toPlainText(), QStringLiteral("Classe entière"));
    }
}

TEST_F(FenetreConseil, MergeWithThePreviousCouncilAfterConfirmation)
{
    OuvreSession();
    const int id = Secondaires().value(0);
    TEleve *eleve = Eleve(id);
    const QList<TLigneConseil> lignes = LignesPremierePeriode(*eleve);
    eleve->ReleaseBulletins();
    TConseilClasse *premier = Conseil(eleve, Jour(1, 10), 1, QStringLiteral("Éducateur janvier"));
    premier->SYNTHESE = QStringLiteral("Synthèse janvier");
    // The council is already in the collection; it is handed over again after the change of
    // SYNTHESE so that Save writes it. The qualified name selects the Add of TDistributor.
    eleve->GetConseilsClasse()->TDistributor::Add(premier);
    eleve->GetConseilsClasse()->Save();
    Observation(premier, lignes[0].MatiereId, QStringLiteral("Janvier"));
    // The ids are noted before the merge, which removes one of the councils.
    const int idPremier = premier->Id;
    TConseilClasse *second = Conseil(eleve, Jour(2, 10), 2);
    const int idSecond = second->Id;
    Observation(second, lignes[1].MatiereId, QStringLiteral("Février"));
    const int idTroisieme = Conseil(eleve, Jour(3, 10), 3)->Id;
    eleve->ReleaseConseilsClasse();

    TFrmConseildeClasse *f = Docke(id);
    ASSERT_NE(f, nullptr);
    // The February council is chosen, so the one before it, January, is the one to be merged.
    f->cbConseils->setCurrentIndex(1);
    {
        // The block limits this responder to one click; the next click gets its own responder with
        // the other answer.
        ScriptedMessageResponder boites{MessageAnswer::No};
        f->Button1->click();
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    // Answering No leaves the three councils in place.
    EXPECT_EQ(f->cbConseils->count(), 3);
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        f->Button1->click();
    }
    EXPECT_EQ(f->cbConseils->count(), 2);
    EXPECT_EQ(f->cbConseils->currentIndex(), 0);
    // The selected council survives and the previous one disappears. Its index goes from 1 to 0
    // because January stood before it.
    EXPECT_EQ(f->ConseilSelectionne()->Id, idSecond);
    // Of the two ids, one row is left: the January council is gone and the March one was not
    // touched.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID IN (%1, %2)")
                         .arg(idPremier)
                         .arg(idTroisieme)),
              1);
    // February's own observation plus the one moved from January.
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1").arg(idSecond)),
        2);
    // The February council had no synthesis and no educator's text, so both now show January's.
    EXPECT_EQ(f->memoSynthese->toPlainText(), QStringLiteral("Synthèse janvier"));
    EXPECT_EQ(TitresSuivis(f).first(), QStringLiteral("Suivi éducateur|Éducateur janvier"));
    // The merged council is now the first, and there is no earlier one to merge with.
    EXPECT_FALSE(f->Button1->isEnabled());
}

namespace {

// Keeps the reports of the print offers (6027) sent to every window.
class CapteurOffres : public QObject
{
public:
    // Registered from construction on, so the object has to exist before the message that triggers
    // an offer is sent.
    CapteurOffres() { RegisterMessageReceiver(this); }
    // One entry per offer received, so the size also shows that an offer was not sent twice.
    QList<QStringList> Offres;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for events that are not print offers, and those are ignored.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            Offres << o->Reports;
    }
};

} // namespace

TEST_F(FenetreConseil, PrintOfferNeedsACouncil)
{
    OuvreSession();
    const QList<int> ids = Secondaires();
    // The council goes to the first pupil while the second is docked, so the same window meets
    // both situations.
    Conseil(Eleve(ids[0]), Jour(3, 10), 1);
    TFrmConseildeClasse *f = Docke(ids[1]);
    ASSERT_NE(f, nullptr);
    CapteurOffres capteur;
    TWindowMessage impression(MSG_IMPRESSION);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QCoreApplication::sendEvent(f, &impression);
        EXPECT_EQ(TextesBoites(boites), QStringList{QStringLiteral("Veuillez choisir un conseil de classe")});
    }
    // The refusal comes before any offer is sent, so the receiver has heard nothing.
    EXPECT_TRUE(capteur.Offres.isEmpty());
    Selectionne(ids[0]);
    // The event lives on the test's stack and sendEvent takes no ownership, so the same object can
    // be sent again.
    QCoreApplication::sendEvent(f, &impression);
    ASSERT_EQ(capteur.Offres.size(), 1);
    // The second report name carries the date of the council shown, which the window chose by
    // itself when the pupil was selected.
    EXPECT_EQ(capteur.Offres[0], (QStringList{QStringLiteral("Récapitulatif des compétences non acquises"),
                                              QStringLiteral("Procès verbal du conseil de classe du ") +
                                                  FormatDateFull(Jour(3, 10))}));
}

TEST_F(FenetreConseil, TitularViewIsModalAndKeepsTheDateShown)
{
    OuvreSession();
    const QList<int> ids = Secondaires();
    TEleve *eleve = Eleve(ids[0]);
    Conseil(eleve, Jour(1, 10), 1);
    Conseil(eleve, Jour(3, 10), 2);
    Conseil(eleve, Jour(6, 10), 3);
    // This date is held outside the window and survives it. It is cleared here and again at the
    // end so that one test does not decide what another opens on.
    SetDateConseilTitulaire(TDateTime());
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The message is expected for lack of a selected pupil, so that state is made certain
        // before the click.
        ASSERT_EQ(main->EleveSelectionne(), nullptr);
        btnConseilClasseTitulaireClick(*main);
        EXPECT_EQ(TextesBoites(boites),
                  QStringList{QStringLiteral("Veuillez sélectionner un élève au préalable.")});
    }
    Selectionne(ids[0]);
    QList<int> vus;
    // Opens the view once, notes the council it starts on, then picks another if choix is not
    // negative; -1 leaves the choice alone.
    const auto ouvre = [&](int choix) {
        ScopedModalHandler h([&](QDialog &d) {
            auto &f = dynamic_cast<TFrmConseildeClasse &>(d);
            EXPECT_TRUE(f.windowFlags() & Qt::Dialog);
            EXPECT_FALSE(f.btnNewConseil->isVisibleTo(&f));
            // Noted before the change of council, so vus holds what the window opened with and not
            // what the test selected.
            vus << f.cbConseils->currentIndex();
            if (choix >= 0)
                f.cbConseils->setCurrentIndex(choix);
            // The dialog is left with reject(), yet the date is expected to be kept, so
            // remembering it does not depend on an accepted result.
            d.reject();
            return d.result();
        });
        btnConseilClasseTitulaireClick(*main);
    };
    // Today in February: the last council of today or later; then the one
    // shown last time.
    ouvre(0);
    EXPECT_EQ(DateConseilTitulaire(), Jour(1, 10));
    ouvre(-1);
    // The first opening had no date and started on the June council, index 2. Index 0 was then
    // chosen, and 10 January brought the second opening back to it.
    EXPECT_EQ(vus, (QList<int>{2, 0}));
    SetDateConseilTitulaire(TDateTime());
}

} // namespace ouvertureconseil
