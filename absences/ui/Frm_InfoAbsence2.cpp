/*
 * Asks which period a justification covers and which existing or new one applies, through one
 * dialog for each grid variant. DemandeJustificatif is the way in: it builds the dialog, calls
 * InitSaisie, shows it and returns the answer. The template helpers build and fill the panels both
 * dialogs share. TFrmInfoAbsence2 builds its answer in m_reponse as the user acts and validates it
 * before closing, while TFrmInfoAbsence reads its controls only when Reponse is called.
 */
#include "absences/ui/Frm_InfoAbsence2.h"

#include "absences/ui/Frm_InfoAbsence.h"
#include "core/base/ui/ModalRunner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// setLayout gives the frame ownership of the controls in the layout, including those created
// without a parent. Hiding the frame thus hides its controls, which is how InitSaisieCommune
// removes a whole question.
QFrame *PanneauInfo(QWidget *parent, const char *nom, QLayout *contenu)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(nom));
    p->setLayout(contenu);
    return p;
}

QDateEdit *PickerInfo(QWidget *parent, const char *nom)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(nom));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Row 0 carries a null pointer, which stands for a new justification; the others carry pointers
// into the caller's list, which must outlive the dialog. Filling the list changes the current
// index and so runs the handlers connected to it.
void RemplitListeJustificatifs(QComboBox *cmb, const std::vector<TJustificatifAbsence *> &liste)
{
    cmb->clear();
    cmb->addItem(QStringLiteral("< Nouveau Justificatif >"), QVariant::fromValue<void *>(nullptr));
    for (TJustificatifAbsence *j : liste)
        cmb->addItem(LibelleJustificatif(*j), QVariant::fromValue<void *>(j));
    cmb->setCurrentIndex(0);
}

// Null means a new justification, and is also what an empty list gives.
TJustificatifAbsence *JustificatifChoisi(const QComboBox *cmb)
{
    return static_cast<TJustificatifAbsence *>(cmb->currentData().value<void *>());
}

template <class TWidget> TWidget *NommeInfo(TWidget *w, const char *nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}

// The panels below are laid out alike in both grids' dialogs; only the
// captions and the names of their controls differ.

QFrame *PanneauNumeroInfo(QWidget *parent, const QString &libelle, QComboBox *&cmb)
{
    auto *numero = new QHBoxLayout;
    numero->addWidget(new QLabel(libelle));
    cmb = NommeInfo(new QComboBox, "cmbJustificatif");
    numero->addWidget(cmb, 1);
    return PanneauInfo(parent, "PanNumero", numero);
}

QFrame *PanneauRemarqueInfo(QWidget *parent, const char *nomMemo, QPlainTextEdit *&memo)
{
    auto *rem = new QVBoxLayout;
    rem->addWidget(new QLabel(QStringLiteral("Remarques:")));
    memo = NommeInfo(new QPlainTextEdit, nomMemo);
    rem->addWidget(memo);
    return PanneauInfo(parent, "PanRemarque", rem);
}

// Radio buttons exclude one another within the same parent, so this pair in its own frame is
// independent of the period buttons in PanDate.
QFrame *PanneauTypeAbsInfo(QWidget *parent, QRadioButton *&rbAbsence, QRadioButton *&rbRetard)
{
    auto *type = new QHBoxLayout;
    type->addWidget(new QLabel(QStringLiteral("Justifie un(e):")));
    rbAbsence = NommeInfo(new QRadioButton(QStringLiteral("Absence")), "rbAbsence");
    rbRetard = NommeInfo(new QRadioButton(QStringLiteral("Retard")), "rbRetard");
    rbAbsence->setChecked(true);
    type->addWidget(rbAbsence);
    type->addWidget(rbRetard);
    return PanneauInfo(parent, "PanTypeAbs", type);
}

QFrame *PanneauBoutonsInfo(QWidget *parent, QPushButton *valider, QPushButton *annuler)
{
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(valider);
    boutons->addWidget(annuler);
    return PanneauInfo(parent, "PanButton", boutons);
}

// Both dialogs give their shared panels and controls the same member names.
template <class TDialogue>
void AjoutePanneauxCommuns(TDialogue &dlg, QVBoxLayout *col, const QString &libelleNumero,
                           const char *nomMemo, QPlainTextEdit *&memo, QPushButton *valider,
                           QPushButton *annuler)
{
    // The builders create the controls and store them in the dialog's members through reference
    // parameters. Those members hold nothing usable before this call, so connections to them must
    // come after it.
    dlg.PanNumero = PanneauNumeroInfo(&dlg, libelleNumero, dlg.cmbJustificatif);
    col->addWidget(dlg.PanNumero);
    dlg.PanRemarque = PanneauRemarqueInfo(&dlg, nomMemo, memo);
    col->addWidget(dlg.PanRemarque);
    dlg.PanTypeAbs = PanneauTypeAbsInfo(&dlg, dlg.rbAbsence, dlg.rbRetard);
    col->addWidget(dlg.PanTypeAbs);
    dlg.PanButton = PanneauBoutonsInfo(&dlg, valider, annuler);
    col->addWidget(dlg.PanButton);
}

template <class TDialogue> void InitSaisieCommune(TDialogue &dlg, const TDemandeJustificatif &demande)
{
    dlg.PanDate->setVisible(demande.dates);
    dlg.PanNumero->setVisible(demande.liste);
    dlg.PanTypeAbs->setVisible(demande.type);
    dlg.PanRemarque->setVisible(demande.remarques);
    dlg.setWindowTitle(demande.liste ? QStringLiteral("Saisie des Justificatifs")
                                     : QStringLiteral("Saisie d'une période non justifiée"));
    RemplitListeJustificatifs(dlg.cmbJustificatif, demande.existants);
    // Both lines are needed: Qt ignores unchecking the checked button of an exclusive group. If
    // Retard is checked and the default is Absence, this line does nothing and the next one makes
    // the switch.
    dlg.rbRetard->setChecked(demande.retardParDefaut);
    dlg.rbAbsence->setChecked(!demande.retardParDefaut);
}

} // namespace

TFrmInfoAbsence2::TFrmInfoAbsence2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfoAbsence2"));
    setWindowFlag(Qt::Tool);
    auto *col = new QVBoxLayout(this);
    auto *titre = new QHBoxLayout;
    titre->addWidget(new QLabel(QStringLiteral("Attribution d'un justificatif")));
    PanTitre = PanneauInfo(this, "PanTitre", titre);
    col->addWidget(PanTitre);

    auto *dates = new QVBoxLayout;
    auto *lbl = new QLabel(QStringLiteral("Attribuer le justificatif pour :"));
    QFont f = lbl->font();
    f.setBold(true);
    lbl->setFont(f);
    dates->addWidget(lbl);
    // The half-day and day buttons have no caption yet; InitSaisie writes it with the date.
    rbDemiJournee = new QRadioButton;
    rbDemiJournee->setObjectName(QStringLiteral("rbDemiJournee"));
    rbJournee = new QRadioButton;
    rbJournee->setObjectName(QStringLiteral("rbJournee"));
    rbPeriode = new QRadioButton(QStringLiteral("la période du "));
    rbPeriode->setObjectName(QStringLiteral("rbPeriode"));
    dtpDate1B = PickerInfo(this, "dtpDate1B");
    dtpDate2B = PickerInfo(this, "dtpDate2B");
    lblAu = new QLabel(QStringLiteral("au"));
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(rbPeriode);
    ligne->addWidget(dtpDate1B);
    ligne->addWidget(lblAu);
    ligne->addWidget(dtpDate2B);
    dates->addWidget(rbDemiJournee);
    dates->addWidget(rbJournee);
    dates->addLayout(ligne);
    PanDate = PanneauInfo(this, "PanDate", dates);
    // Without the automatic fill, the white Window colour set below would not be painted.
    PanDate->setAutoFillBackground(true);
    QPalette pal = PanDate->palette();
    pal.setColor(QPalette::Window, Qt::white);
    PanDate->setPalette(pal);
    col->addWidget(PanDate);

    bntValider = NommeInfo(new QPushButton(QStringLiteral("Valider")), "bntValider");
    btnAnnuler = NommeInfo(new QPushButton(QStringLiteral("Annuler")), "btnAnnuler");
    AjoutePanneauxCommuns(*this, col, QStringLiteral("Justificatif existant:"), "memRemarques2",
                          memRemarques2, bntValider, btnAnnuler);

    // The handlers are live from here on, so InitSaisie has to block or allow for the signals its
    // own changes cause.
    connect(bntValider, &QPushButton::clicked, this, &TFrmInfoAbsence2::bntValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmInfoAbsence2::btnAnnulerClick);
    connect(cmbJustificatif, &QComboBox::currentIndexChanged, this, &TFrmInfoAbsence2::cmbJustificatifChange);
    // A switch toggles two buttons and runs rbClick twice; it recomputes every font from the
    // current state, so the repeat changes nothing.
    for (QRadioButton *rb : {rbDemiJournee, rbJournee, rbPeriode})
        connect(rb, &QRadioButton::toggled, this, &TFrmInfoAbsence2::rbClick);
    // Changing a date chooses the period.
    for (QDateEdit *d : {dtpDate1B, dtpDate2B})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            rbPeriode->setChecked(true);
            rbPeriode->setFocus();
        });
}

// Order matters here: the fills run the connected handlers, so m_reponse is reset only after them,
// and rbClick comes last to match the fonts to the final choice.
void TFrmInfoAbsence2::InitSaisie(const TDemandeJustificatif &demande)
{
    m_demande = demande;
    InitSaisieCommune(*this, demande);
    {
        // Unblocked, setting a date would check rbPeriode and move the focus there, as if the user
        // had picked a period.
        const QSignalBlocker b1(dtpDate1B), b2(dtpDate2B);
        dtpDate1B->setDate(demande.du.ToDate());
        dtpDate2B->setDate(demande.au.ToDate());
    }
    for (QRadioButton *rb : {rbDemiJournee, rbJournee, rbPeriode}) {
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for a moment. Each request then starts with no choice made.
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    // A morning or afternoon code preselects the half-day and the day code the whole day; another
    // code leaves the choice open.
    if (demande.demiJourPreselectionne) {
        if (demande.codeDemiJour == kSelMatin || demande.codeDemiJour == kSelApresMidi)
            rbDemiJournee->setChecked(true);
        else if (demande.codeDemiJour == kSelJour)
            rbJournee->setChecked(true);
    }
    // Comes after the preselection and so overrides it: a request that shows the dates starts on
    // the period.
    if (demande.dates)
        rbPeriode->setChecked(true);
    const QString jour = DateLongueJour(demande.du);
    rbDemiJournee->setEnabled(true);
    if (demande.codeDemiJour == kSelMatin)
        rbDemiJournee->setText(QStringLiteral("La matinée du ") + jour);
    else if (demande.codeDemiJour == kSelApresMidi)
        rbDemiJournee->setText(QStringLiteral("L'après-midi du ") + jour);
    else {
        // Without a morning or afternoon code there is no telling which half is meant, so the
        // choice is shown but disabled. This includes kSelJour, where only the day and the period
        // can be picked.
        rbDemiJournee->setText(QStringLiteral("La demi-journée du ") + jour);
        rbDemiJournee->setEnabled(false);
    }
    rbJournee->setText(QStringLiteral("La journée du ") + jour);
    // Drops what cmbJustificatifChange stored while the list was filled, then starts from the
    // request's own period.
    m_reponse = TReponseJustificatif{};
    m_reponse.codeDemiJour = demande.codeDemiJour;
    m_reponse.du = demande.du;
    m_reponse.au = demande.au;
    // Called directly because toggled is not emitted for buttons whose state did not change.
    rbClick();
    adjustSize();
}

void TFrmInfoAbsence2::showEvent(QShowEvent *event)
{
    // isVisible is true only when the parents are visible too, so the panel is tested here and not
    // in InitSaisie, where the dialog is still hidden.
    QDialog::showEvent(event);
    if (PanRemarque->isVisible())
        memRemarques2->setFocus();
}

// Choosing an existing justification empties the remarks typed so far; going back to the new one
// does not restore them.
void TFrmInfoAbsence2::cmbJustificatifChange()
{
    m_reponse.existant = JustificatifChoisi(cmbJustificatif);
    if (m_reponse.existant)
        memRemarques2->clear();
}

void TFrmInfoAbsence2::rbClick()
{
    for (QRadioButton *rb : {rbDemiJournee, rbJournee, rbPeriode}) {
        QFont f = rb->font();
        f.setBold(rb->isChecked());
        rb->setFont(f);
    }
    QFont f = lblAu->font();
    f.setBold(rbPeriode->isChecked());
    lblAu->setFont(f);
}

void TFrmInfoAbsence2::bntValiderClick()
{
    // 1 is the half-day, 2 the day, 3 the period and 0 no choice; 0 is passed on too, and
    // ValideChoixPeriode decides. When it returns false the dialog stays open and ok is not set.
    const int choix = rbDemiJournee->isChecked() ? 1
                      : rbJournee->isChecked()   ? 2
                      : rbPeriode->isChecked()   ? 3
                                                 : 0;
    if (!ValideChoixPeriode(m_demande, choix, TDateTime::FromDate(dtpDate1B->date()),
                            TDateTime::FromDate(dtpDate2B->date()), m_reponse))
        return;
    m_reponse.ok = true;
    m_reponse.remarques = memRemarques2->toPlainText();
    m_reponse.absence = rbAbsence->isChecked();
    // Read again from the list, so the answer matches what is shown on validation.
    m_reponse.existant = JustificatifChoisi(cmbJustificatif);
    accept();
}

void TFrmInfoAbsence2::btnAnnulerClick()
{
    m_reponse.ok = false;
    reject();
}

TFrmInfoAbsence::TFrmInfoAbsence(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfoAbsence"));
    auto *col = new QVBoxLayout(this);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Période du:")));
    dtpDate1 = PickerInfo(this, "dtpDate1");
    dtpDate2 = PickerInfo(this, "dtpDate2");
    dates->addWidget(dtpDate1);
    dates->addWidget(new QLabel(QStringLiteral("au")));
    dates->addWidget(dtpDate2);
    PanDate = PanneauInfo(this, "PanDate", dates);
    col->addWidget(PanDate);
    BitBtn1 = NommeInfo(new QPushButton(QStringLiteral("Valider")), "BitBtn1");
    BitBtn2 = NommeInfo(new QPushButton(QStringLiteral(" Annuler")), "BitBtn2");
    AjoutePanneauxCommuns(*this, col, QStringLiteral("Justificatif:"), "memRemarques", memRemarques, BitBtn1,
                          BitBtn2);
    // Both buttons end the dialog directly; the entries are read afterwards by Reponse.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbJustificatif, &QComboBox::currentIndexChanged, this, [this] {
        if (JustificatifChoisi(cmbJustificatif))
            memRemarques->clear();
    });
}

// Proposes the request's first day and the day after it: a request from 12 March shows 12 to 13
// March. The request's own end date is not used here. No signal blocking is needed, since nothing
// in this dialog listens to the dates.
void TFrmInfoAbsence::InitSaisie(const TDemandeJustificatif &demande)
{
    InitSaisieCommune(*this, demande);
    dtpDate1->setDate(demande.du.ToDate());
    dtpDate2->setDate((demande.du + 1).ToDate());
    adjustSize();
}

// Builds a fresh answer from the controls at each call and fills it even after a cancel, so ok has
// to be tested before the rest is used.
TReponseJustificatif TFrmInfoAbsence::Reponse() const
{
    TReponseJustificatif r;
    r.ok = result() == QDialog::Accepted;
    r.existant = JustificatifChoisi(cmbJustificatif);
    r.remarques = memRemarques->toPlainText();
    r.du = TDateTime::FromDate(dtpDate1->date());
    r.au = TDateTime::FromDate(dtpDate2->date());
    r.absence = rbAbsence->isChecked();
    return r;
}

// The first visible panel that takes typing gets the focus, dates before remarks.
void TFrmInfoAbsence::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (PanDate->isVisible())
        dtpDate1->setFocus();
    else if (PanRemarque->isVisible())
        memRemarques->setFocus();
}

// The dialogs live on the stack and are gone on return, but the answer's existant points to an
// object of the request's list, not of the dialog. A cancel gives a default answer with the newer
// grid, and the entries with ok false with the older one.
TReponseJustificatif DemandeJustificatif(TGrilleAbsences grille, const TDemandeJustificatif &demande,
                                         QWidget *parent)
{
    if (grille == TGrilleAbsences::Nouvelle) {
        TFrmInfoAbsence2 dlg(parent);
        dlg.InitSaisie(demande);
        if (ShowModal(dlg) != QDialog::Accepted)
            return {};
        return dlg.Reponse();
    }
    TFrmInfoAbsence dlg(parent);
    dlg.InitSaisie(demande);
    const int r = ShowModal(dlg);
    TReponseJustificatif rep = dlg.Reponse();
    // The value returned by ShowModal has the last word over the one Reponse took from result().
    rep.ok = r == QDialog::Accepted;
    return rep;
}
