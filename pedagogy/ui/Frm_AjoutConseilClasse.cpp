/*
 * Asks for the date, bulletin period and scope of a class council, then creates or deletes the
 * councils. Init must run before the dialog is shown: it fills the scope list from the pupil and
 * class given and chooses between the two modes. Each action button checks the choices through
 * FormCloseQuery, builds a target from the selected scope and calls the council functions, whose
 * exceptions end as messages. Both buttons then close through the base class, so the check is not
 * run a second time.
 */
#include "pedagogy/ui/Frm_AjoutConseilClasse.h"

#include "core/ConstantLists.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ConseilsClasse.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Data attached to each entry of the scope list. The buttons read the scope back from it, so they
// do not depend on an entry's position, which varies with the pupil and class given.
constexpr int kRolePortee = Qt::UserRole;
constexpr int kRoleObjet = Qt::UserRole + 1;

// Level 0, used when there is no class, and levels beyond the list give an empty text instead of
// an index out of range.
QString AjoutConseilLibelleNiveau(int niveau)
{
    return niveau >= 1 && niveau < AnneesEtude.size() ? AnneesEtude.at(niveau) : QString();
}

// The hourglass for a long delete, the previous cursor back also after a
// failure.
class AjoutConseilSablier
{
public:
    // Override cursors are stacked in Qt, so the flag is kept to make the destructor remove one
    // only if this object added it.
    explicit AjoutConseilSablier(bool actif) : m_actif(actif)
    {
        if (m_actif)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~AjoutConseilSablier()
    {
        if (m_actif)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take away one it did not set.
    AjoutConseilSablier(const AjoutConseilSablier &) = delete;
    AjoutConseilSablier &operator=(const AjoutConseilSablier &) = delete;

private:
    bool m_actif;
};

} // namespace

TFrmAjoutConseilClasse::TFrmAjoutConseilClasse(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutConseilClasse"));
    setWindowTitle(QStringLiteral("Gestion des conseils de classe"));
    auto *racine = new QVBoxLayout(this);

    lblTitreFenetre = new QLabel(this);
    lblTitreFenetre->setObjectName(QStringLiteral("lblTitreFenetre"));
    QFont f = lblTitreFenetre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitreFenetre->setFont(f);
    racine->addWidget(lblTitreFenetre);

    auto *form = new QFormLayout;
    lblDateConseil = new QLabel(QStringLiteral("Date du conseil de classe :"), this);
    lblDateConseil->setObjectName(QStringLiteral("lblDateConseil"));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setLocale(QLocale(QLocale::French, QLocale::Belgium));
    DateTimePicker1->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    form->addRow(lblDateConseil, DateTimePicker1);

    Label1 = new QLabel(QStringLiteral("Période de bulletin concernée :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbPeriode = new QComboBox(this);
    cmbPeriode->setObjectName(QStringLiteral("cmbPeriode"));
    // The position in this list is the period number passed to CreeConseils: 0 outside any period,
    // then 1 to 3. Reordering the entries would change the number given for a choice.
    cmbPeriode->addItems({QStringLiteral("Hors période"), QStringLiteral("1re période"),
                          QStringLiteral("2e période"), QStringLiteral("3e période")});
    // Qt selects the first entry added to an empty list. Clearing the selection makes the user
    // choose, since FormCloseQuery refuses a negative index.
    cmbPeriode->setCurrentIndex(-1);
    form->addRow(Label1, cmbPeriode);

    lblConcerne = new QLabel(QStringLiteral("Le conseil de classe concerne :"), this);
    lblConcerne->setObjectName(QStringLiteral("lblConcerne"));
    cmbConcerne = new QComboBox(this);
    cmbConcerne->setObjectName(QStringLiteral("cmbConcerne"));
    cmbConcerne->setMinimumWidth(260);
    form->addRow(lblConcerne, cmbConcerne);
    racine->addLayout(form);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnOk = new QPushButton(QStringLiteral("Créer"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnEfface = new QPushButton(QStringLiteral("Supprimer"), this);
    btnEfface->setObjectName(QStringLiteral("btnEfface"));
    btnEfface->setVisible(false);
    btnNo = new QPushButton(QStringLiteral("Annuler"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    boutons->addWidget(btnOk);
    boutons->addWidget(btnEfface);
    boutons->addWidget(btnNo);
    racine->addLayout(boutons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnEfface, &QPushButton::clicked, this, [this] { btnEffaceClick(); });
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAjoutConseilClasse::Init(TEcole *ecole, TEleve *eleve, TDateTime date, bool modeSuppression,
                                  TClasse *classe)
{
    m_ecole = ecole;
    m_eleve = eleve;
    // The pupil's own class wins over the one passed in, which serves only when there is no pupil
    // or the pupil has no class.
    m_classe = eleve && eleve->Classe ? eleve->Classe : classe;
    m_niveau = m_classe ? m_classe->Niveau : 0;
    m_suppression = modeSuppression;
    // A zero date stands for none given and becomes today.
    DateTimePicker1->setDate(date.IsZero() ? QDate::currentDate() : date.ToDate());

    // Emptied first, so a second call to Init does not pile up entries. With a pupil who has a
    // class the list holds four scopes; with neither pupil nor class, only the whole school.
    cmbConcerne->clear();
    if (eleve) {
        cmbConcerne->addItem(QStringLiteral("L'élève ") + eleve->GetNomMajuscule() + QLatin1Char(' ') +
                             eleve->PRENOM);
        cmbConcerne->setItemData(0, int(TPorteeConseil::Eleve), kRolePortee);
        cmbConcerne->setItemData(0, QVariant::fromValue(quintptr(eleve)), kRoleObjet);
    }
    if (m_classe) {
        cmbConcerne->addItem(QStringLiteral("La classe ") + m_classe->GetLibelle());
        // The entry just added is the last one, and its index depends on whether a pupil came
        // before it.
        cmbConcerne->setItemData(cmbConcerne->count() - 1, int(TPorteeConseil::Classe), kRolePortee);
        cmbConcerne->setItemData(cmbConcerne->count() - 1, QVariant::fromValue(quintptr(m_classe)),
                                 kRoleObjet);
        cmbConcerne->addItem(QStringLiteral("Toutes les classes de ") + AjoutConseilLibelleNiveau(m_niveau));
        cmbConcerne->setItemData(cmbConcerne->count() - 1, int(TPorteeConseil::Niveau), kRolePortee);
    }
    cmbConcerne->addItem(QStringLiteral("Toute l'école"));
    cmbConcerne->setItemData(cmbConcerne->count() - 1, int(TPorteeConseil::Ecole), kRolePortee);
    // Undoes the automatic selection of the first entry, so no scope is applied without a choice.
    cmbConcerne->setCurrentIndex(-1);
    cmbPeriode->setCurrentIndex(-1);

    // The date is locked for a deletion: it is the one passed to Init that says which councils go.
    if (modeSuppression) {
        lblTitreFenetre->setText(QStringLiteral("Suppression d'un conseil de classe"));
        DateTimePicker1->setEnabled(false);
        lblConcerne->setText(QStringLiteral("La suppression concerne :"));
        btnOk->setText(QStringLiteral("Supprimer"));
        btnOk->setVisible(false);
        btnEfface->setVisible(true);
    } else {
        lblTitreFenetre->setText(QStringLiteral("Création d'un conseil de classe"));
        lblDateConseil->setVisible(true);
        DateTimePicker1->setVisible(true);
        DateTimePicker1->setEnabled(true);
        btnOk->setVisible(true);
        btnEfface->setVisible(false);
    }
}

// Gives an empty date in deletion mode, so a caller gets a real one only from a creation.
TDateTime TFrmAjoutConseilClasse::GetDate() const
{
    return m_suppression ? TDateTime() : TDateTime::FromDate(DateTimePicker1->date());
}

void TFrmAjoutConseilClasse::btnOkClick()
{
    if (!FormCloseQuery())
        return;
    if (m_ecole) {
        TCibleConseil cible;
        cible.Portee = TPorteeConseil(cmbConcerne->currentData(kRolePortee).toInt());
        cible.Eleve = m_eleve;
        cible.Classe = m_classe;
        cible.Niveau = m_niveau;
        try {
            CreeConseils(*m_ecole, cible, TDateTime::FromDate(DateTimePicker1->date()),
                         cmbPeriode->currentIndex(), m_eleve);
        } catch (const Exception &e) {
            // The dialog stays open after a failure, with the choices kept for another try.
            ShowError(QStringLiteral("Les conseils de classe n'ont pas pu être créés : ") + e.Message());
            return;
        }
    }
    // Calls the base version directly, because the choices were already checked at the top.
    QDialog::done(QDialog::Accepted);
}

void TFrmAjoutConseilClasse::btnEffaceClick()
{
    if (!m_suppression || !FormCloseQuery())
        return;
    if (m_ecole) {
        TCibleConseil cible;
        cible.Portee = TPorteeConseil(cmbConcerne->currentData(kRolePortee).toInt());
        cible.Eleve = m_eleve;
        cible.Classe = m_classe;
        cible.Niveau = m_niveau;
        const TDateTime date = TDateTime::FromDate(DateTimePicker1->date());
        const QString jour = FormatDayMonth(date);
        // Shared start of the question for a class, a level or the school. The pupil's question is
        // worded differently and is built whole.
        const QString debut =
            QStringLiteral("Etes-vous sûr de vouloir effacer définitivement le conseil de classe du ") +
            jour + QStringLiteral(" pour tous les élèves de ");
        QString question;
        switch (cible.Portee) {
        // This entry is listed only when Init received a pupil, so m_eleve is not null here. The
        // same holds for m_classe in the next case.
        case TPorteeConseil::Eleve:
            question =
                QStringLiteral("Etes-vous sûr de vouloir effacer définitivement toutes les informations du "
                               "conseil de classe du ") +
                jour + QStringLiteral(" pour ") + m_eleve->GetNomMajuscule() + QLatin1Char(' ') +
                m_eleve->PRENOM + QStringLiteral(" ?");
            break;
        case TPorteeConseil::Classe:
            question = debut + m_classe->GetLibelle() + QStringLiteral(" ?");
            break;
        case TPorteeConseil::Niveau:
            question = debut + AjoutConseilLibelleNiveau(m_niveau) + QStringLiteral(" ?");
            break;
        case TPorteeConseil::Ecole:
            question = debut + QStringLiteral("l'école ?");
            break;
        }
        if (AskWarning(question)) {
            // The hourglass is shown only for the two widest scopes, a whole level or the school.
            const AjoutConseilSablier sablier(cible.Portee == TPorteeConseil::Niveau ||
                                              cible.Portee == TPorteeConseil::Ecole);
            try {
                SupprimeConseils(*m_ecole, cible, date, m_eleve);
            } catch (const Exception &e) {
                ShowError(QStringLiteral("Les conseils de classe n'ont pas pu être supprimés : ") +
                          e.Message());
            }
        }
    }
    // Also reached when the question was declined or the deletion failed, so Accepted does not
    // tell the caller that anything was deleted.
    QDialog::done(QDialog::Accepted);
}

// Tests the period first, then the scope. The first one missing gets a warning and the focus, so
// the user sees one message at a time.
bool TFrmAjoutConseilClasse::FormCloseQuery()
{
    if (cmbPeriode->currentIndex() < 0) {
        ShowWarning(QStringLiteral(
            "Veuillez sélectionner la période de bulletin concernée par le conseil de classe"));
        cmbPeriode->setFocus();
        return false;
    }
    if (cmbConcerne->currentIndex() < 0) {
        ShowWarning(
            QStringLiteral("Veuillez sélectionner le(s) intervenant(s) concernés par le conseil de classe"));
        cmbConcerne->setFocus();
        return false;
    }
    return true;
}

// QDialog::accept ends here, so closing that way is checked too. Any other result, such as the one
// from Annuler, passes without a check.
void TFrmAjoutConseilClasse::done(int r)
{
    if (r == QDialog::Accepted && !FormCloseQuery())
        return;
    QDialog::done(r);
}
