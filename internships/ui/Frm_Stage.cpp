/*
 * Shows a pupil's internships in a list, with the details and timetable of the current one, and
 * lets them be added, changed, deleted or terminated. Window messages drive it: a selected pupil
 * replaces m_eleve and reloads the list, a change of year drops the pupil, and a print request
 * produces the agreement. Rows carry an internship's id, and StageSelectionne finds the object
 * again in the pupil's list at each use. Deletions and terminations change that list, save it
 * through SauveStages and then rebuild the rows. For a document, FillMergeValues fills m_valeurs
 * first and Produit then hands them to m_fusion with the model.
 */
#include "internships/ui/Frm_Stage.h"

#include "core/Droits.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/WordMerge.h"
#include "documents/ui/WordMergeRun.h"
#include "internships/Class_Stages.h"
#include "internships/ui/Frm_Convention.h"
#include "internships/ui/Frm_RuptureStage.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The id is kept in the data of column 0, whichever cell of the row is clicked.
constexpr int kRoleStageId = Qt::UserRole;
// A column of lvStages, counted from 0; the next constant is a column of grdHoraire.
constexpr int kColonneRupture = 3;
constexpr int kColonneEntreprise = 1;
constexpr int kTagGestionStages = 0;

const QString kStageChoisirEleve = QStringLiteral("Veuillez sélectionner un élève");
const QString kStageChoisirStage = QStringLiteral("Veuillez sélectionner un stage");

// The hourglass while a document is made, whatever way the making ends.
class TSablierStage
{
public:
    // Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to an
    // object's lifetime keeps them balanced on an early return or an exception.
    TSablierStage() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSablierStage() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time when destroyed.
    TSablierStage(const TSablierStage &) = delete;
    TSablierStage &operator=(const TSablierStage &) = delete;
};

TPopupButton97 *BoutonStage(const char *nom, const QString &texte, QWidget *parent)
{
    auto *b = new TPopupButton97(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(texte);
    b->setToolTip(texte);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLineEdit *ChampLectureStage(const char *nom, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nom));
    e->setReadOnly(true);
    return e;
}

// An internship may have no tutor or representative; the field is then left empty.
QString NomResponsableStage(const TResponsableEmployeur *r)
{
    return r ? r->NOM : QString();
}

} // namespace

TFrmStage::TFrmStage(QWidget *parent) : QWidget(parent), m_fusion(std::make_unique<TWordMergeRun>(this))
{
    setObjectName(QStringLiteral("FrmStage"));
    setWindowTitle(QStringLiteral("Gestion des Stages"));
    // Paired with the removal in the destructor.
    RegisterMessageReceiver(this);

    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    racine->addLayout(barre);
    btnStage = BoutonStage("btnStage", QStringLiteral("Ajouter un stage"), this);
    btnRupture = BoutonStage("btnRupture", QStringLiteral("Ajouter une rupture de stage"), this);
    barre->addWidget(btnStage);
    barre->addWidget(btnRupture);
    barre->addStretch(1);
    popMenuStage = new QMenu(this);
    popMenuStage->setObjectName(QStringLiteral("popMenuStage"));
    miModifierStage = popMenuStage->addAction(QStringLiteral("Modifier un stage"));
    miSupprimerStage = popMenuStage->addAction(QStringLiteral("Supprimer un stage"));
    popMenuRupture = new QMenu(this);
    popMenuRupture->setObjectName(QStringLiteral("popMenuRupture"));
    miModifierRupture = popMenuRupture->addAction(QStringLiteral("Modifier une rupture"));
    miSupprimerRupture = popMenuRupture->addAction(QStringLiteral("Supprimer une rupture"));
    // The menus are opened by the RightPressed handlers below, which check Modifiable first.
    btnStage->SetPopupMenu(popMenuStage);
    btnRupture->SetPopupMenu(popMenuRupture);

    pgcStage = new QTabWidget(this);
    pgcStage->setObjectName(QStringLiteral("pgcStage"));
    racine->addWidget(pgcStage, 1);

    lvStages = new QTreeWidget(pgcStage);
    lvStages->setObjectName(QStringLiteral("lvStages"));
    lvStages->setHeaderLabels({QStringLiteral("Employeur"), QStringLiteral("Date de Début"),
                               QStringLiteral("Date de Fin"), QStringLiteral("Date de Rupture")});
    lvStages->setRootIsDecorated(false);
    lvStages->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStages->setColumnWidth(0, 260);
    lvStages->setColumnWidth(1, 110);
    lvStages->setColumnWidth(2, 110);
    pgcStage->addTab(lvStages, QStringLiteral("Historique des Stages"));

    auto *informations = new QWidget(pgcStage);
    informations->setObjectName(QStringLiteral("tsInformations"));
    {
        auto *f = new QFormLayout(informations);
        edDateDebut = ChampLectureStage("edDateDebut", informations);
        edDateFin = ChampLectureStage("edDateFin", informations);
        edEntreprise = ChampLectureStage("edEntreprise", informations);
        edRepresentant = ChampLectureStage("edRepresentant", informations);
        edTuteur = ChampLectureStage("edTuteur", informations);
        edDuree = ChampLectureStage("edDuree", informations);
        edPeriodeEssai = ChampLectureStage("edPeriodeEssai", informations);
        edRemuneration = ChampLectureStage("edRemuneration", informations);
        edPremierPaiement = ChampLectureStage("edPremierPaiement", informations);
        edMaitreStage = ChampLectureStage("edMaitreStage", informations);
        f->addRow(QStringLiteral("Date de début:"), edDateDebut);
        f->addRow(QStringLiteral("Date de fin:"), edDateFin);
        f->addRow(QStringLiteral("Entreprise:"), edEntreprise);
        f->addRow(QStringLiteral("Réprésenté par:"), edRepresentant);
        f->addRow(QStringLiteral("Tuteur Formation:"), edTuteur);
        f->addRow(QStringLiteral("Durée Totale:"), edDuree);
        f->addRow(QStringLiteral("Période d'essai:"), edPeriodeEssai);
        f->addRow(QStringLiteral("Rénumération:"), edRemuneration);
        f->addRow(QStringLiteral("à partir du:"), edPremierPaiement);
        f->addRow(QStringLiteral("Maître de stage:"), edMaitreStage);
    }
    pgcStage->addTab(informations, QStringLiteral("Informations"));

    grdHoraire = new QTableWidget(7, 2, pgcStage);
    grdHoraire->setObjectName(QStringLiteral("grdHoraire"));
    grdHoraire->setHorizontalHeaderLabels(
        {QStringLiteral("Dans l'école"), QStringLiteral("Dans l'entreprise")});
    grdHoraire->setVerticalHeaderLabels({QStringLiteral("Lundi"), QStringLiteral("Mardi"),
                                         QStringLiteral("Mercredi"), QStringLiteral("Jeudi"),
                                         QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                         QStringLiteral("Dimanche")});
    grdHoraire->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Every cell gets its item now, because VideDetail and ShowStageDetail use the items without
    // testing them for null.
    for (int r = 0; r < 7; ++r) {
        grdHoraire->setItem(r, 0, new QTableWidgetItem);
        auto *entreprise = new QTableWidgetItem;
        // The company's hours are read from the employer's record, so they can't be typed over
        // here.
        entreprise->setFlags(entreprise->flags() & ~Qt::ItemIsEditable);
        grdHoraire->setItem(r, kColonneEntreprise, entreprise);
    }
    pgcStage->addTab(grdHoraire, QStringLiteral("Horaire"));

    connect(btnStage, &QToolButton::clicked, this, [this] { btnStageClick(); });
    connect(btnStage, &TPopupButton97::RightPressed, this, [this] { btnStageRightPress(); });
    connect(btnRupture, &QToolButton::clicked, this, [this] { btnRuptureClick(); });
    connect(btnRupture, &TPopupButton97::RightPressed, this, [this] { btnRuptureRightPress(); });
    connect(miModifierStage, &QAction::triggered, this, [this] { miModifierStageClick(); });
    connect(miSupprimerStage, &QAction::triggered, this, [this] { miSupprimerStageClick(); });
    connect(miModifierRupture, &QAction::triggered, this, [this] { miModifierRuptureClick(); });
    connect(miSupprimerRupture, &QAction::triggered, this, [this] { miSupprimerRuptureClick(); });
    // LoadStages blocks this signal while it rebuilds the list and calls ShowStageDetail itself.
    connect(lvStages, &QTreeWidget::currentItemChanged, this, [this] { ShowStageDetail(); });
    ActiveBarre();
}

TFrmStage::~TFrmStage()
{
    // The window must leave the receivers before it is destroyed, or a later message could be sent
    // to a dead object.
    UnregisterMessageReceiver(this);
}

void TFrmStage::SetEmployeurs(TEmployeurs *employeurs)
{
    // Null is accepted: FillMergeValues then takes the employers of the pupil's own internship
    // list.
    m_employeurs = employeurs;
}

void TFrmStage::customEvent(QEvent *event)
{
    // Custom events of another class go to the base class, as do window messages not handled
    // below.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // A message without a pupil leaves the present one on show.
        if (auto *eleve = m->WParamAs<TEleve>())
            SelectionneEleve(eleve);
        return;
    case MSG_ANNEE_CHANGEE: {
        // The pupil and the employers were the former year's.
        auto *main = qobject_cast<TFrmMain *>(window());
        // Cleared before LoadStages, which then empties the list and the details and stops there.
        // Outside a TFrmMain, or with no school open, the employers become null too.
        m_eleve = nullptr;
        m_employeurs = main && main->Ecole() ? main->Ecole()->GetEmployeurs() : nullptr;
        LoadStages();
        ActiveBarre();
        return;
    }
    case MSG_IMPRESSION:
        // Printing here is the agreement; nothing is offered to the print wizard.
        ImprimeConvention();
        return;
    default:
        QWidget::customEvent(event);
    }
}

void TFrmStage::SelectionneEleve(TEleve *eleve)
{
    // Read again on the next selection, this one's too: another window may
    // hold a read-only list in its slot.
    if (m_eleve)
        m_eleve->ReleaseStages();
    eleve->ReleaseStages();
    m_eleve = eleve;
    // The buttons depend on the new pupil's year as well as on the user's right, so they are
    // worked out again at each selection.
    ActiveBarre();
    LoadStages();
}

bool TFrmStage::Modifiable() const
{
    // A read-only or past year forbids changes whatever the user's right. Without a pupil the
    // right alone decides, so the buttons can be enabled while nobody is selected; btnStageClick
    // tests for that.
    if (m_eleve && m_eleve->Ecole && (m_eleve->Ecole->LectureSeule || m_eleve->Ecole->AnneePassee))
        return false;
    return PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Stage});
}

void TFrmStage::ActiveBarre()
{
    // The menu actions are not disabled here, which is why their handlers call Modifiable
    // themselves.
    const bool actif = Modifiable();
    btnStage->setEnabled(actif);
    btnRupture->setEnabled(actif);
}

void TFrmStage::VideDetail()
{
    for (QLineEdit *e : {edDateDebut, edDateFin, edEntreprise, edRepresentant, edTuteur, edDuree,
                         edPeriodeEssai, edRemuneration, edPremierPaiement, edMaitreStage})
        e->clear();
    // Only the text is emptied; the items stay in place for the next internship.
    for (int r = 0; r < grdHoraire->rowCount(); ++r)
        grdHoraire->item(r, kColonneEntreprise)->setText(QString());
}

void TFrmStage::LoadStages()
{
    // Clearing the list and setting the current row would each emit currentItemChanged and refresh
    // the details on a half-built list. The single call at the end replaces those refreshes.
    const QSignalBlocker bloque(lvStages);
    lvStages->clear();
    VideDetail();
    if (!m_eleve)
        return;
    const TStages *stages = m_eleve->GetStages();
    for (int i = 0; i < stages->Count(); ++i) {
        const TStage *s = stages->GetItem(i);
        auto *item = new QTreeWidgetItem(lvStages);
        item->setText(0, s->Employeur ? s->Employeur->NOM : QString());
        item->setText(1, FormatDateShort(s->DATE_DEBUT));
        item->setText(2, FormatDateShort(s->DATE_FIN));
        // The id stays usable after the pupil's list has been released and read again, when a
        // stored pointer might not.
        item->setData(0, kRoleStageId, s->Id);
        if (s->IsRompu()) {
            item->setText(kColonneRupture, s->GetDateRuptureTexte());
            item->setIcon(kColonneRupture, style()->standardIcon(QStyle::SP_MessageBoxWarning));
        }
    }
    // The first row becomes current by default. Callers that want to stay on another internship
    // call SelectionneStage afterwards.
    if (lvStages->topLevelItemCount() > 0)
        lvStages->setCurrentItem(lvStages->topLevelItem(0));
    ShowStageDetail();
}

// Gives null when no row is current, when there is no pupil, or when the list no longer holds the
// id; callers have to test the result.
TStage *TFrmStage::StageSelectionne() const
{
    const QTreeWidgetItem *item = lvStages->currentItem();
    if (!item || !m_eleve)
        return nullptr;
    return m_eleve->GetStages()->FindById(item->data(0, kRoleStageId).toInt());
}

// Making another row current emits currentItemChanged, which refreshes the details. When no row
// carries the id the selection is left alone, so after LoadStages the first row stays current.
bool TFrmStage::SelectionneStage(int stageId)
{
    for (int i = 0; i < lvStages->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = lvStages->topLevelItem(i);
            item->data(0, kRoleStageId).toInt() == stageId) {
            lvStages->setCurrentItem(item);
            return true;
        }
    return false;
}

void TFrmStage::ShowStageDetail()
{
    // Emptied first, since several fields below are filled only under a condition and would
    // otherwise keep the previous internship's text.
    VideDetail();
    const TStage *s = StageSelectionne();
    if (!s)
        return;
    edEntreprise->setText(s->Employeur ? s->Employeur->NOM : QString());
    edTuteur->setText(NomResponsableStage(s->Tuteur));
    edRepresentant->setText(NomResponsableStage(s->Representant));
    edDuree->setText(QString::number(s->DUREE));
    edPeriodeEssai->setText(QString::number(s->PERIODE_ESSAI_M));
    edRemuneration->setText(FloatToStr(s->SALAIRE_MENSUEL));
    edDateDebut->setText(FormatDateShort(s->DATE_DEBUT));
    edDateFin->setText(FormatDateShort(s->DATE_FIN));
    edPremierPaiement->setText(FormatDateShort(s->PREMIER_PAIEMENT));
    // m_eleve needs no test here, because StageSelectionne gives null without a pupil. A teacher
    // id of 0 or less, or one not found, leaves the field empty.
    if (m_eleve->Ecole && s->PROF_ID > 0)
        if (const TProfesseur *p = m_eleve->Ecole->GetProfesseurs()->FindById(s->PROF_ID))
            edMaitreStage->setText(p->GetFullName());
    if (const TEmployeur *e = s->Employeur) {
        // Pointers to the employer's members, one row a day and start before end. The order must
        // match the grid's row headers, Monday first: row 2 reads HOR_MER_DEB and HOR_MER_FIN, for
        // "Mercredi".
        const QString TEmployeur::*heures[7][2] = {{&TEmployeur::HOR_LUN_DEB, &TEmployeur::HOR_LUN_FIN},
                                                   {&TEmployeur::HOR_MAR_DEB, &TEmployeur::HOR_MAR_FIN},
                                                   {&TEmployeur::HOR_MER_DEB, &TEmployeur::HOR_MER_FIN},
                                                   {&TEmployeur::HOR_JEU_DEB, &TEmployeur::HOR_JEU_FIN},
                                                   {&TEmployeur::HOR_VEN_DEB, &TEmployeur::HOR_VEN_FIN},
                                                   {&TEmployeur::HOR_SAM_DEB, &TEmployeur::HOR_SAM_FIN},
                                                   {&TEmployeur::HOR_DIM_DEB, &TEmployeur::HOR_DIM_FIN}};
        for (int r = 0; r < 7; ++r) {
            const QString debut = (e->*heures[r][0]).trimmed();
            const QString fin = (e->*heures[r][1]).trimmed();
            // One filled bound is enough: a start of "8:00" with a blank end shows "8:00 - ". With
            // both blank the cell stays empty.
            if (!debut.isEmpty() || !fin.isEmpty())
                grdHoraire->item(r, kColonneEntreprise)->setText(debut + QStringLiteral(" - ") + fin);
        }
    }
}

// ---- Internships ---------------------------------------------------------------

void TFrmStage::btnStageClick()
{
    if (!Modifiable())
        return;
    if (!m_eleve) {
        ShowWarning(kStageChoisirEleve);
        return;
    }
    // Null asks for a new internship; miModifierStageClick passes the selected one.
    RedigeConvention(nullptr);
}

void TFrmStage::btnStageRightPress()
{
    if (Modifiable())
        btnStage->OpenPopupMenu();
}

void TFrmStage::miModifierStageClick()
{
    if (!Modifiable())
        return;
    TStage *s = StageSelectionne();
    if (!s) {
        ShowWarning(kStageChoisirStage);
        return;
    }
    RedigeConvention(s);
}

void TFrmStage::RedigeConvention(TStage *stage)
{
    int resultat = 0;
    // The id is copied out now, as the rows are rebuilt before it is used to select one again. It
    // is 0 for a new internship until the assistant supplies one.
    int stageId = stage ? stage->Id : 0;
    {
        // The inner block destroys the assistant before the list is reloaded and the agreement
        // printed.
        TFrmConvention assistant(this);
        assistant.SetEleve(m_eleve);
        if (stage)
            assistant.SetStage(stage);
        resultat = assistant.Execute();
        // For a new internship this is where its id comes from. If the assistant gives none, the
        // earlier value stays.
        if (const TStage *ecrit = assistant.Stage())
            stageId = ecrit->Id;
    }
    LoadStages();
    // Has to come before the print message, since ImprimeConvention prints the current row;
    // without it the first internship's agreement would be produced.
    SelectionneStage(stageId);
    if (resultat == ResultatImprimerConvention) {
        // sendEvent calls customEvent directly and returns after it, so the event can live on the
        // stack.
        TWindowMessage impression(MSG_IMPRESSION);
        QCoreApplication::sendEvent(this, &impression);
    }
    ShowStageDetail();
}

void TFrmStage::miSupprimerStageClick()
{
    if (!Modifiable())
        return;
    TStage *s = StageSelectionne();
    if (!s) {
        ShowWarning(kStageChoisirStage);
        return;
    }
    if (!ConfirmDeletion())
        return;
    // The internship leaves the list first and the save follows. s is not used after this point,
    // and the reload makes the first remaining row current.
    m_eleve->GetStages()->Delete(s);
    SauveStages();
    LoadStages();
}

void TFrmStage::SauveStages()
{
    // Shared by the deletion of an internship and by both termination paths. On failure the
    // changed list is dropped, the rows are rebuilt from a fresh reading, and the same exception
    // goes on to the caller, whose remaining steps are skipped.
    try {
        m_eleve->GetStages()->Save();
    } catch (...) {
        // What is shown is what is stored, not the refused change.
        m_eleve->ReleaseStages();
        LoadStages();
        throw;
    }
}

// ---- Terminations --------------------------------------------------------------

void TFrmStage::btnRuptureClick()
{
    // A new termination starts from today's date. EditeRupture returns at once when no internship
    // is selected.
    if (Modifiable())
        EditeRupture(false);
}

void TFrmStage::btnRuptureRightPress()
{
    if (Modifiable())
        btnRupture->OpenPopupMenu();
}

void TFrmStage::miModifierRuptureClick()
{
    if (!Modifiable())
        return;
    if (!StageSelectionne()) {
        ShowWarning(kStageChoisirStage);
        return;
    }
    EditeRupture(true);
}

// Records a termination, or changes the one already there when modification is true, then produces
// the letter if one was chosen. Cancelling the dialog leaves the internship untouched.
void TFrmStage::EditeRupture(bool modification)
{
    TStage *s = StageSelectionne();
    if (!s)
        return;
    TFrmRuptureStage dialogue(this);
    // Given before ShowModal, because the dialog fills its list of letters when it is shown.
    dialogue.SetEcole(m_eleve->Ecole);
    if (modification)
        dialogue.SetRuptureExistante(s->DATE_RUPTURE, s->COMMENTAIRE_RUPTURE);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    // Kept for the reselection, since LoadStages goes back to the first row.
    const int stageId = s->Id;
    s->SetRupture(dialogue.Commentaire(), dialogue.DateRupture());
    m_eleve->GetStages()->Add(s);
    SauveStages();
    // Reached only when the save succeeded: a refused one throws out of SauveStages, so no letter
    // is made for a termination that was not stored. Null means the blank line was chosen.
    if (TModeleDocument *modele = dialogue.Modele()) {
        // The hourglass lasts to the end of this block and is gone before the list is reloaded.
        TSablierStage sablier;
        FillMergeValues(*s);
        Produit(modele);
    }
    LoadStages();
    SelectionneStage(stageId);
}

void TFrmStage::miSupprimerRuptureClick()
{
    if (!Modifiable())
        return;
    TStage *s = StageSelectionne();
    // The selection is tested first, so no confirmation is asked when there is nothing to delete.
    if (!s || !ConfirmDeletion())
        return;
    const int stageId = s->Id;
    // The termination is removed with the same call that records one, given an empty comment and a
    // zero date. The internship itself stays in the list.
    s->SetRupture(QString(), TDateTime());
    m_eleve->GetStages()->Add(s);
    SauveStages();
    LoadStages();
    SelectionneStage(stageId);
}

// ---- Documents -----------------------------------------------------------------

const QStringList &TFrmStage::FillMergeValues(TStage &stage)
{
    // A pupil must be set before this is called: m_eleve is used here without a test. Both callers
    // hold an internship from StageSelectionne, which guarantees it.
    const TEmployeurs *employeurs = m_employeurs ? m_employeurs : m_eleve->GetStages()->Employeurs();
    // The leading :: reaches the free function, which this method's own name would otherwise hide.
    // Each line it gives is split into a field name and a value, then stored in m_valeurs.
    for (const QString &ligne : ::FillMergeValues(stage, *m_eleve, *employeurs, Clock::Today()))
        SetMergeValue(MergeFieldName(ligne), MergeFieldValue(ligne));
    return m_valeurs;
}

void TFrmStage::SetMergeValue(const QString &nom, const QString &valeur)
{
    SetFieldValue(m_valeurs, nom, valeur);
}

// Prints the agreement of the current row, whether asked by the main window or by
// RedigeConvention; with no row selected it does nothing.
void TFrmStage::ImprimeConvention()
{
    TStage *s = StageSelectionne();
    if (!s)
        return;
    TSablierStage sablier;
    FillMergeValues(*s);
    TModelesDocuments *modeles = m_eleve->Ecole ? m_eleve->Ecole->GetModelesDocuments() : nullptr;
    // The model is the one recorded on the internship. With no school, a DOCS_ID of 0 or an id not
    // found, null is passed and Produit returns without making a document.
    Produit(modeles && s->DOCS_ID > 0 ? modeles->FindById(s->DOCS_ID) : nullptr);
}

void TFrmStage::Produit(TModeleDocument *modele)
{
    // Callers may pass a null model, so the test is made once here.
    if (!modele || !m_eleve)
        return;
    // The school is set again at each document, as the pupil may have changed since the last one.
    // m_valeurs must already be filled.
    m_fusion->SetEcole(m_eleve->Ecole);
    m_fusion->GenerateForPupil(modele, m_eleve, m_valeurs, true);
}

// ---- Docking -------------------------------------------------------------------

void DockeGestionStages(TFrmMain &main)
{
    // Docked already: the same window is given the year's employers again.
    main.DockModuleForm([](QWidget *parent) { return new TFrmStage(parent); }, kTagGestionStages);
    // The cast gives null when the docked form is of another class, and nothing more is done.
    auto *form = qobject_cast<TFrmStage *>(main.DockedForm());
    if (!form)
        return;
    form->SetEmployeurs(main.Ecole() ? main.Ecole()->GetEmployeurs() : nullptr);
    form->show();
    // Comes last, so that the window exists and has its employers when the current selection is
    // sent again; a new window starts without a pupil.
    main.ReplaySelection();
}
