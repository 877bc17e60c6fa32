/*
 * Runs the modal dialog in which an evaluation is created or changed. Nouvelle and Modifie are the
 * ways in: they fill the dialog through SetEvaluation, hand it the list and the write check, then
 * show it. The kind of evaluation decides which panels are visible and how tall the window is,
 * while ticking a competence moves it to the other list, so the list an item is in, not its tick,
 * is the choice. Accepting passes through done to FormCloseQuery, which collects the fields in a
 * TSaisieEvaluation, checks them and only then writes; a refusal keeps the dialog open, and
 * cancelling writes nothing.
 */
#include "gradeentry/ui/Frm_AjoutEvaluation.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "gradeentry/AjoutEvaluation.h"
#include "gradeentry/CompetencesMatieres.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

constexpr int kLargeurAjoutEvaluation = 774;
const QColor kBandeauAjoutEvaluation(0x2F, 0x5D, 0x8C);
const QColor kBandeListeAjoutEvaluation(0xD9, 0xE4, 0xF0);

QLabel *BandeListeAjoutEval(const QString &texte, QWidget *parent)
{
    auto *bande = new QLabel(texte, parent);
    // Without this a label does not paint the Window colour of its palette, and the band would not
    // show.
    bande->setAutoFillBackground(true);
    QPalette p = bande->palette();
    p.setColor(QPalette::Window, kBandeListeAjoutEvaluation);
    bande->setPalette(p);
    bande->setContentsMargins(6, 3, 6, 3);
    return bande;
}

QListWidget *ListeCocheAjoutEval(const char *nom, QWidget *parent)
{
    auto *liste = new QListWidget(parent);
    liste->setObjectName(QString::fromLatin1(nom));
    // Items take their place by label on being added, so row numbers are not stable and an item
    // moved by Deplace lands in order.
    liste->setSortingEnabled(true);
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    return liste;
}

} // namespace

TFrmAjoutEvaluation::TFrmAjoutEvaluation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutEvaluation"));
    setWindowTitle(QStringLiteral("Ajout d'une nouvelle évaluation"));
    setAutoFillBackground(true);
    QPalette blanc = palette();
    blanc.setColor(QPalette::Window, Qt::white);
    setPalette(blanc);

    PanTitre = new QWidget(this);
    PanTitre->setObjectName(QStringLiteral("PanTitre"));
    PanTitre->setAutoFillBackground(true);
    QPalette bandeau = PanTitre->palette();
    bandeau.setColor(QPalette::Window, kBandeauAjoutEvaluation);
    // Child widgets inherit this palette, which makes the labels of the title band white.
    bandeau.setColor(QPalette::WindowText, Qt::white);
    PanTitre->setPalette(bandeau);
    PanTitre->setFixedHeight(60);
    auto *titre = new QGridLayout(PanTitre);
    titre->setContentsMargins(10, 4, 10, 4);
    lblMatiere = new QLabel(PanTitre);
    lblMatiere->setObjectName(QStringLiteral("lblMatiere"));
    QFont gras = lblMatiere->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 3);
    lblMatiere->setFont(gras);
    lblClasse = new QLabel(PanTitre);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblPeriode = new QLabel(PanTitre);
    lblPeriode->setObjectName(QStringLiteral("lblPeriode"));
    titre->addWidget(lblMatiere, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    titre->addWidget(lblClasse, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    titre->addWidget(lblPeriode, 1, 1, Qt::AlignRight | Qt::AlignBottom);

    auto *champs = new QGridLayout;
    champs->setContentsMargins(10, 8, 10, 0);
    champs->addWidget(new QLabel(QStringLiteral("Nom de l'évaluation : "), this), 0, 0);
    edtTitre = new QLineEdit(this);
    edtTitre->setObjectName(QStringLiteral("edtTitre"));
    LieAColonne(edtTitre, QStringLiteral("EVALUATION_MATIERE"), QStringLiteral("LIBELLE"));
    champs->addWidget(edtTitre, 0, 1, 1, 3);
    champs->addWidget(new QLabel(QStringLiteral("Date de l'évaluation:"), this), 1, 0);
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpDate->setCalendarPopup(true);
    champs->addWidget(dtpDate, 1, 1);
    champs->addWidget(new QLabel(QStringLiteral("Type d'évaluation:"), this), 2, 0);
    // The three buttons share the dialog as parent, and that alone makes them exclusive, without a
    // button group; SetEvaluation has to suspend this to clear them.
    rbCompetence = new QRadioButton(QStringLiteral("Évaluation par compétences"), this);
    rbCompetence->setObjectName(QStringLiteral("rbCompetence"));
    rbRessource = new QRadioButton(QStringLiteral("Évaluation par ressources"), this);
    rbRessource->setObjectName(QStringLiteral("rbRessource"));
    rbMixte = new QRadioButton(QStringLiteral("Mixte"), this);
    rbMixte->setObjectName(QStringLiteral("rbMixte"));
    champs->addWidget(rbCompetence, 2, 1);
    champs->addWidget(rbRessource, 2, 2);
    champs->addWidget(rbMixte, 2, 3);
    champs->setColumnStretch(3, 1);

    PanRessource = new QWidget(this);
    PanRessource->setObjectName(QStringLiteral("PanRessource"));
    // The same constant is added by Redimensionne when the panel is shown, so the panel and the
    // window height have to change together.
    PanRessource->setFixedHeight(kHauteurRessource);
    auto *ressource = new QHBoxLayout(PanRessource);
    ressource->setContentsMargins(10, 4, 10, 4);
    ressource->addWidget(new QLabel(QStringLiteral("Cote maximale :"), PanRessource));
    edtCoteMax = new QLineEdit(PanRessource);
    edtCoteMax->setObjectName(QStringLiteral("edtCoteMax"));
    edtCoteMax->setFixedWidth(60);
    ressource->addWidget(edtCoteMax);
    ressource->addStretch(1);

    PanCompetence = new QWidget(this);
    PanCompetence->setObjectName(QStringLiteral("PanCompetence"));
    PanCompetence->setFixedHeight(kHauteurCompetence);
    auto *competence = new QVBoxLayout(PanCompetence);
    competence->setContentsMargins(10, 2, 10, 2);
    competence->setSpacing(2);
    competence->addWidget(new QLabel(QStringLiteral("Choix des compétences :"), PanCompetence));
    auto *listes = new QGridLayout;
    listes->setSpacing(0);
    listes->setHorizontalSpacing(8);
    listes->addWidget(BandeListeAjoutEval(QStringLiteral("Toutes les compétences"), PanCompetence), 0, 0);
    listes->addWidget(BandeListeAjoutEval(QStringLiteral("Compétences concernées"), PanCompetence), 0, 1);
    lstCompetenceDisponible = ListeCocheAjoutEval("lstCompetenceDisponible", PanCompetence);
    lstCompetenceAttribuee = ListeCocheAjoutEval("lstCompetenceAttribuee", PanCompetence);
    listes->addWidget(lstCompetenceDisponible, 1, 0);
    listes->addWidget(lstCompetenceAttribuee, 1, 1);
    competence->addLayout(listes, 1);

    PanBoutons = new QWidget(this);
    PanBoutons->setObjectName(QStringLiteral("PanBoutons"));
    auto *boutons = new QHBoxLayout(PanBoutons);
    boutons->setContentsMargins(10, 6, 10, 6);
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), PanBoutons);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), PanBoutons);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(PanTitre);
    layout->addLayout(champs);
    layout->addWidget(PanRessource);
    layout->addWidget(PanCompetence);
    layout->addStretch(1);
    layout->addWidget(PanBoutons);

    // clicked is sent for a user's click but not by setChecked, so code that ticks a button must
    // call the handler itself, as SetEvaluation does.
    connect(rbCompetence, &QRadioButton::clicked, this, &TFrmAjoutEvaluation::rbCompetenceClick);
    connect(rbRessource, &QRadioButton::clicked, this, &TFrmAjoutEvaluation::rbRessourceClick);
    connect(rbMixte, &QRadioButton::clicked, this, &TFrmAjoutEvaluation::rbMixteClick);
    // The move waits for the list to finish the tick: taking the item out
    // while the list still handles it would leave it a dangling row.
    connect(lstCompetenceDisponible, &QListWidget::itemChanged, this,
            &TFrmAjoutEvaluation::lstCompetenceDisponibleClickCheck, Qt::QueuedConnection);
    connect(lstCompetenceAttribuee, &QListWidget::itemChanged, this,
            &TFrmAjoutEvaluation::lstCompetenceAttribueeClickCheck, Qt::QueuedConnection);
    // accept does not close at once: it calls done, where FormCloseQuery can still refuse.
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // Both panels are hidden before the size is computed, because Redimensionne counts those that
    // are not hidden.
    PanRessource->hide();
    PanCompetence->hide();
    Redimensionne();
}

TFrmAjoutEvaluation::~TFrmAjoutEvaluation() = default;

void TFrmAjoutEvaluation::SetEvaluation(TCompetencesMatieres *liste, TEvaluationMatiere *evaluation)
{
    // The pointer is borrowed: the dialog never frees it, and the evaluation must live until the
    // dialog is finished. A null one empties both lists and leaves the other fields as they were.
    m_evaluation = evaluation;
    lstCompetenceDisponible->clear();
    lstCompetenceAttribuee->clear();
    if (!evaluation)
        return;
    lblPeriode->setText(QStringLiteral("Période ") + QString::number(evaluation->PeriodeNum));
    lblClasse->setText(evaluation->LibelleClasse);
    lblMatiere->setText(evaluation->LibelleMatiere);
    edtTitre->setText(evaluation->Libelle);
    // An evaluation without a date is offered today's.
    dtpDate->setDate(evaluation->DateEvaluation.IsZero() ? Clock::Today().ToDate()
                                                         : evaluation->DateEvaluation.ToDate());
    PanRessource->hide();
    PanCompetence->hide();
    // Brings the window back to its base height, which the centring below relies on.
    Redimensionne();

    if (const QScreen *ecran = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = ecran->geometry();
        // Centres the window as if both panels were open, so that it still fits its place when
        // choosing a kind makes it grow downwards. On a screen 1920 wide, the width of 774 gives
        // (1920 - 774) / 2 = 573 from the left edge.
        move(r.left() + static_cast<int>(std::lround((r.width() - width()) / 2.0)),
             r.top() + static_cast<int>(std::lround(
                           (r.height() - height() - kHauteurCompetence - kHauteurRessource) / 2.0)));
    }

    {
        // Filling the lists must not look like a tick, which would queue a move.
        const QSignalBlocker b1(lstCompetenceDisponible);
        const QSignalBlocker b2(lstCompetenceAttribuee);
        TCompetenceMatiereLines lignes;
        // Without a competence source both lists simply stay empty.
        if (liste)
            liste->ListeParMatiereEtude(evaluation->MatiereId, evaluation->ClasseCode, lignes);
        for (const auto &[texte, competence] : std::as_const(lignes)) {
            auto *item = new QListWidgetItem(LibelleCompetenceSurUneLigne(texte));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The box appears only once a state is set. Items already attributed start unticked
            // too, since a tick is a request to move, not a mark of membership.
            item->setCheckState(Qt::Unchecked);
            // The id is kept rather than the pointer; Saisie reads it back as an int.
            item->setData(Qt::UserRole, competence->Id);
            (evaluation->HasCompetence(competence) ? lstCompetenceAttribuee : lstCompetenceDisponible)
                ->addItem(item);
        }
    }

    // No button stays ticked for an evaluation without kind.
    for (QRadioButton *rb : {rbCompetence, rbRessource, rbMixte}) {
        // An exclusive group does not let its ticked button be unticked, so exclusivity is lifted
        // for the reset and restored straight after.
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    // Each case ticks the button and then calls its handler to open the right panels. Any other
    // value leaves no button ticked and both panels hidden.
    switch (evaluation->TypeEvaluation) {
    case kEvaluationCompetences:
        rbCompetence->setChecked(true);
        rbCompetenceClick();
        break;
    case kEvaluationRessources:
        rbRessource->setChecked(true);
        rbRessourceClick();
        break;
    case kEvaluationMixte:
        rbMixte->setChecked(true);
        rbMixteClick();
        break;
    default:
        break;
    }
    // Set for every kind, even when the panel is hidden, because Saisie reads this field whatever
    // is visible.
    edtCoteMax->setText(QString::number(evaluation->PointMax));
}

void TFrmAjoutEvaluation::Redimensionne()
{
    int hauteur = kHauteurBase;
    // isHidden and not isVisible: before the dialog itself is shown, its children all count as not
    // visible, and the height would stay at the base.
    if (!PanRessource->isHidden())
        hauteur += kHauteurRessource;
    if (!PanCompetence->isHidden())
        hauteur += kHauteurCompetence;
    // A fixed size also keeps the user from resizing, so the window changes height only through
    // this method.
    setFixedSize(kLargeurAjoutEvaluation, hauteur);
}

void TFrmAjoutEvaluation::rbCompetenceClick()
{
    // Hiding a panel does not clear it; the maximum typed there is still present if the user
    // returns to a kind that shows it.
    PanRessource->hide();
    PanCompetence->show();
    Redimensionne();
}

void TFrmAjoutEvaluation::rbRessourceClick()
{
    PanRessource->show();
    PanCompetence->hide();
    Redimensionne();
}

void TFrmAjoutEvaluation::rbMixteClick()
{
    PanRessource->show();
    PanCompetence->show();
    Redimensionne();
}

void TFrmAjoutEvaluation::Deplace(QListWidget *de, QListWidget *vers)
{
    // Keeps the move itself from queuing another round of tick handling.
    const QSignalBlocker b1(de);
    const QSignalBlocker b2(vers);
    // Goes from the end because takeItem shifts the later rows up. With rows 1 and 2 ticked, a
    // forward loop would take row 1, see the old row 2 become row 1 and step over it.
    for (int i = de->count() - 1; i >= 0; --i) {
        // Every ticked item moves in one call, so when several ticks are queued the first call
        // handles them all and the later ones find nothing to do.
        if (de->item(i)->checkState() != Qt::Checked)
            continue;
        // takeItem gives up the list's ownership and addItem passes it to the other list; in
        // between, nobody else would free the item.
        QListWidgetItem *item = de->takeItem(i);
        // Left ticked, the item would go straight back at the next tick in its new list.
        item->setCheckState(Qt::Unchecked);
        vers->addItem(item);
    }
}

// The item is not read: by the time a queued tick arrives it may have moved
// or been freed by a new SetEvaluation.
void TFrmAjoutEvaluation::lstCompetenceDisponibleClickCheck(QListWidgetItem *)
{
    Deplace(lstCompetenceDisponible, lstCompetenceAttribuee);
}

void TFrmAjoutEvaluation::lstCompetenceAttribueeClickCheck(QListWidgetItem *)
{
    Deplace(lstCompetenceAttribuee, lstCompetenceDisponible);
}

TSaisieEvaluation TFrmAjoutEvaluation::Saisie() const
{
    TSaisieEvaluation s;
    s.Libelle = edtTitre->text();
    s.DateEvaluation = TDateTime::FromDate(dtpDate->date());
    // 0 stands for no button ticked; VerifieSaisieEvaluation receives it like any other value.
    s.TypeEvaluation = rbCompetence->isChecked()  ? kEvaluationCompetences
                       : rbRessource->isChecked() ? kEvaluationRessources
                       : rbMixte->isChecked()     ? kEvaluationMixte
                                                  : 0;
    // Passed on as typed, without conversion, so the check sees exactly what the user entered.
    s.CoteMaximale = edtCoteMax->text();
    // All rows are taken, whatever their tick: being in this list is what makes a competence
    // concerned. The ids follow the order of the labels, as the lists are sorted.
    for (int i = 0; i < lstCompetenceAttribuee->count(); ++i)
        s.Concernees << lstCompetenceAttribuee->item(i)->data(Qt::UserRole).toInt();
    for (int i = 0; i < lstCompetenceDisponible->count(); ++i)
        s.Disponibles << lstCompetenceDisponible->item(i)->data(Qt::UserRole).toInt();
    return s;
}

bool TFrmAjoutEvaluation::FormCloseQuery()
{
    const TSaisieEvaluation saisie = Saisie();
    // The input is checked before anything else, so a refused entry neither runs the write check
    // nor touches the evaluation.
    const TRefusEvaluation refus = VerifieSaisieEvaluation(saisie);
    if (!refus.Accepte()) {
        ShowInfo(refus.Message);
        switch (refus.Champ) {
        case TChampEvaluation::Titre:
            edtTitre->setFocus();
            break;
        case TChampEvaluation::Type:
            rbCompetence->setFocus();
            break;
        case TChampEvaluation::CoteMaximale:
            edtCoteMax->setFocus();
            // The rejected maximum is selected so that typing replaces it.
            edtCoteMax->selectAll();
            break;
        case TChampEvaluation::Aucun:
            break;
        }
        return false;
    }
    // With no evaluation set there is nothing to write, and valid input is enough to close.
    if (!m_evaluation)
        return true;
    // An empty function means no check. When the check refuses, no message is shown from here and
    // the dialog stays open.
    if (m_controle && !m_controle())
        return false;
    // Without a list the input goes into the evaluation object alone; with one,
    // EnregistreSaisieEvaluation receives the list as well.
    if (!m_evaluations) {
        AppliqueSaisieEvaluation(*m_evaluation, saisie);
        return true;
    }
    try {
        // A failure is shown and reported as a refusal, so the dialog stays open with the user's
        // input still in its fields.
        EnregistreSaisieEvaluation(*m_evaluations, m_evaluation, saisie);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TFrmAjoutEvaluation::done(int r)
{
    // Accepting and cancelling both come through here, but only accepting is checked. Returning
    // without calling the base is what keeps the dialog open.
    if (r == QDialog::Accepted && !FormCloseQuery())
        return;
    QDialog::done(r);
}

void TFrmAjoutEvaluation::FormShow()
{
    edtTitre->setFocus();
}

void TFrmAjoutEvaluation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base has handled the event, and at each show, so the title has the focus when
    // the window appears.
    FormShow();
}

TEvaluationMatiere *TFrmAjoutEvaluation::Nouvelle(QWidget *parent, TCompetencesMatieres *competences,
                                                  TEvaluationsMatiere &liste, int periodeNum, int matiereId,
                                                  const QString &classeCode, const QString &sousClasse,
                                                  int professeurId, const QString &libelleClasse,
                                                  const QString &libelleMatiere,
                                                  std::function<bool()> controle)
{
    // Declared before the dialog, so it is destroyed after it and the pointer the dialog borrows
    // stays valid throughout. On cancel it frees the new evaluation.
    std::unique_ptr<TEvaluationMatiere> e(
        NouvelleEvaluation(periodeNum, matiereId, classeCode, sousClasse, professeurId));
    // Both labels must be set before SetEvaluation, which copies them into the title band.
    e->LibelleClasse = libelleClasse;
    e->LibelleMatiere = libelleMatiere;
    TFrmAjoutEvaluation dialogue(parent);
    dialogue.SetEvaluation(competences, e.get());
    dialogue.SetListeEvaluations(&liste);
    dialogue.SetControleEcriture(std::move(controle));
    // Being accepted is not enough: the object must also be in the list, or it is freed here and
    // null is returned.
    if (ShowModal(dialogue) != QDialog::Accepted || !liste.Items.contains(e.get()))
        return nullptr;
    // The list already holds this pointer, so ownership is let go; otherwise the object would be
    // freed while still listed.
    return e.release();
}

bool TFrmAjoutEvaluation::Modifie(QWidget *parent, TCompetencesMatieres *competences,
                                  TEvaluationsMatiere &liste, TEvaluationMatiere *evaluation,
                                  std::function<bool()> controle)
{
    // A null evaluation gives the same false as a cancelled dialog, and no window opens.
    if (!evaluation)
        return false;
    TFrmAjoutEvaluation dialogue(parent);
    dialogue.SetEvaluation(competences, evaluation);
    dialogue.SetListeEvaluations(&liste);
    dialogue.SetControleEcriture(std::move(controle));
    // The evaluation stays the caller's, and on cancel it is unchanged, since only FormCloseQuery
    // writes to it, after an accept.
    return ShowModal(dialogue) == QDialog::Accepted;
}
