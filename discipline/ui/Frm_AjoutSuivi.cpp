/*
 * Edits one follow-up entry: a choice between up to three kinds of event, a date and a
 * description. Init adapts the choices to the kind and sets the allowed period; for a change,
 * Prepare then loads the existing entry. On OK, done checks the input and keeps the dialog open if
 * it is refused. After acceptance the caller reads CodeChoisi, DateChoisie and Remarque, which
 * compute their results from the widgets.
 */
#include "discipline/ui/Frm_AjoutSuivi.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TFrmAjoutSuivi::TFrmAjoutSuivi(const QList<QIcon> &icones, QWidget *parent)
    : QDialog(parent), m_icones(icones)
{
    setObjectName(QStringLiteral("FrmAjoutSuivi"));
    setWindowTitle(QStringLiteral("Ajout d'un élément dans le suivi scolaire de l'élève"));
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Suivi scolaire"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titre->setFont(f);
    racine->addWidget(titre);

    auto *choix = new QGridLayout;
    // Builds one row, picture then button. The pointers are passed by reference so that the class
    // members themselves are set. The buttons share the dialog as parent, which makes Qt keep them
    // mutually exclusive.
    auto ligne = [this, choix](int rang, QRadioButton *&rb, QLabel *&img, const char *nomRb,
                               const char *nomImg) {
        img = new QLabel(this);
        img->setObjectName(QLatin1String(nomImg));
        img->setFixedSize(32, 20);
        rb = new QRadioButton(this);
        rb->setObjectName(QLatin1String(nomRb));
        choix->addWidget(img, rang, 0);
        choix->addWidget(rb, rang, 1);
    };
    ligne(0, rbEnvoyer, imgEnvoyer, "rbEnvoyer", "imgEnvoyer");
    ligne(1, rbRecu, imgRecu, "rbRecu", "imgRecu");
    ligne(2, rbAbsent, imgAbsent, "rbAbsent", "imgAbsent");
    racine->addLayout(choix);

    auto *form = new QFormLayout;
    dtpEvent = new QDateEdit(this);
    dtpEvent->setObjectName(QStringLiteral("dtpEvent"));
    dtpEvent->setCalendarPopup(true);
    dtpEvent->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Date de l'évenement:"), dtpEvent);
    memoRemarque = new QPlainTextEdit(this);
    memoRemarque->setObjectName(QStringLiteral("memoRemarque"));
    form->addRow(QStringLiteral("Description :"), memoRemarque);
    racine->addLayout(form, 1);
    // A line break is stored as a blank: the typed length is the stored one.
    LieAColonne(memoRemarque, QStringLiteral("SUIVI_ELEVE"), QStringLiteral("REMARQUE"));

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnCreer = new QPushButton(QStringLiteral("Créer"), this);
    btnCreer->setObjectName(QStringLiteral("btnCreer"));
    btnCreer->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnCreer);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);
    connect(btnCreer, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 320);
}

// Must run before the dialog is used: done checks against the period stored here, and CodeChoisi
// depends on the kind.
void TFrmAjoutSuivi::Init(int kind, int mode, TDateTime debutAnnee, TDateTime finAnnee)
{
    // Only a new entry starts on today's date; in the other mode the date is left for Prepare to
    // set.
    if (mode == 0)
        dtpEvent->setDate(Clock::Today().ToDate());
    m_debut = debutAnnee;
    m_fin = finAnnee;
    m_mode = mode;
    m_kind = kind;
    rbAbsent->hide();
    imgAbsent->hide();
    // Ticks the starting choice for this kind. Ticking one button clears the others, so a repeated
    // Init leaves no old choice behind.
    switch (ChoixInitialSuivi(kind)) {
    case TChoixSuivi::Recu:
        rbRecu->setChecked(true);
        break;
    case TChoixSuivi::Absent:
        rbAbsent->setChecked(true);
        break;
    case TChoixSuivi::Envoyer:
        rbEnvoyer->setChecked(true);
        break;
    }
    // The number of captions decides how many rows appear, in the order of the arrays below. With
    // two captions, rows 0 and 1 show and row 2 is hidden. The three arrays must keep the same
    // order, as one index serves them all.
    const QStringList captions = ChoixSuivi(kind);
    QRadioButton *boutons[] = {rbEnvoyer, rbRecu, rbAbsent};
    QLabel *images[] = {imgEnvoyer, imgRecu, imgAbsent};
    const TChoixSuivi choix[] = {TChoixSuivi::Envoyer, TChoixSuivi::Recu, TChoixSuivi::Absent};
    for (int i = 0; i < 3; ++i) {
        const bool visible = i < captions.size();
        boutons[i]->setVisible(visible);
        images[i]->setVisible(visible);
        if (!visible)
            continue;
        boutons[i]->setText(captions[i]);
        const int icone = IconeSuivi(CodeSuiviChoisi(kind, choix[i]));
        // An index outside the supplied list leaves the picture as it is, so a short or empty icon
        // list does no harm.
        if (icone >= 0 && icone < m_icones.size())
            images[i]->setPixmap(m_icones[icone].pixmap(32, 20));
    }
}

// Call it after Init: it replaces the date and text and changes the wording, but leaves the choice
// and the period as Init set them.
void TFrmAjoutSuivi::Prepare(const TSuiviEleve &suivi)
{
    dtpEvent->setDate(suivi.DATE.ToDate());
    memoRemarque->setPlainText(suivi.REMARQUE);
    btnCreer->setText(QStringLiteral("Modifier"));
    setWindowTitle(QStringLiteral("Modification d'un élément dans le suivi scolaire de l'élève"));
}

TChoixSuivi TFrmAjoutSuivi::Choix() const
{
    // A hidden button does not count even when ticked. isHidden is used rather than isVisible
    // because it reflects the button's own setting, so the answer stays right once the dialog has
    // closed. With no other match, the result is Envoyer.
    if (!rbAbsent->isHidden() && rbAbsent->isChecked())
        return TChoixSuivi::Absent;
    if (rbRecu->isChecked() && !rbRecu->isHidden())
        return TChoixSuivi::Recu;
    return TChoixSuivi::Envoyer;
}

int TFrmAjoutSuivi::CodeChoisi() const
{
    return CodeSuiviChoisi(m_kind, Choix());
}

TDateTime TFrmAjoutSuivi::DateChoisie() const
{
    return TDateTime::FromDate(dtpEvent->date());
}

QString TFrmAjoutSuivi::Remarque() const
{
    // A line break of the memo is a CR LF pair of the stored text.
    QString t = memoRemarque->toPlainText();
    // The break is expanded before RemarqueSuivi sees the text: "a", newline, "b" goes in as four
    // characters, not three.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return RemarqueSuivi(t);
}

// Both accept and reject end here, so the check cannot be bypassed by the way OK is given.
// Cancelling skips it, which lets the user leave with incomplete input.
void TFrmAjoutSuivi::done(int result)
{
    if (result == QDialog::Accepted) {
        const TRefusSuivi refus = VerifieSuivi(memoRemarque->toPlainText(), DateChoisie(), m_debut, m_fin);
        if (refus != TRefusSuivi::Aucun) {
            ShowWarning(MessageRefusSuivi(refus));
            if (refus == TRefusSuivi::Description)
                memoRemarque->setFocus();
            else
                dtpEvent->setFocus();
            // Returning without calling the base keeps the dialog open, with the focus on the
            // field to correct: the description for that refusal, the date for the others.
            return;
        }
    }
    QDialog::done(result);
}

void TFrmAjoutSuivi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // For these kinds typing can start at once in the description; the others keep the normal
    // first focus.
    if (m_kind == 5 || m_kind == 8 || m_kind == 9)
        memoRemarque->setFocus();
}
