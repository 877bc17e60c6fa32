/*
 * Asks for the class, grid, sub-class, site and date of a pupil's partial integration and keeps
 * the answers in public fields for the caller. InitIntegration supplies the pupil and the school
 * year, and must come before the dialog is shown, because the show event fills the inputs from
 * them through FormShow. A change of class rebuilds the grid list, and a change of grid refreshes
 * its label. Both buttons end in done, which fills the result fields after its checks or empties
 * them, so a caller finds either a complete answer or an empty one.
 */
#include "students/ui/Frm_IntegrationClasse.h"

#include "core/GridCodes.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/SchoolCombos.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The first classes of the year stand for its site when none is chosen;
// "A" is no site of its own.
constexpr int kIntegrationClassesSite = 7;
// Compared with the site codes of the classes in CodeImplantationRetenu; a class that carries it
// does not end the search.
const QString kIntegrationSiteSansNom = QStringLiteral("A");

} // namespace

TFrmIntegrationClasse::TFrmIntegrationClasse(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmIntegrationClasse"));
    setWindowTitle(QStringLiteral("Intégrer partiellement un élève DASPA dans une classe"));
    // The inputs are the dialog's own children: the required-field check
    // walks them there.
    auto *grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("Informations personnelles de l'élève:"), this), 0, 0, 1, 3);
    lblNom = new QLabel(this);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    grille->addWidget(lblNom, 1, 0, 1, 3);
    lblClasseOfficielle = new QLabel(this);
    lblClasseOfficielle->setObjectName(QStringLiteral("lblClasseOfficielle"));
    grille->addWidget(lblClasseOfficielle, 2, 0, 1, 3);
    grille->addWidget(new QLabel(QStringLiteral("Classe intégrée:"), this), 3, 0, 1, 3);
    grille->addWidget(new QLabel(QStringLiteral("Implantation :"), this), 4, 0);
    cmbImplantation = new QComboBox(this);
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));
    grille->addWidget(cmbImplantation, 4, 1, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Code Classe:"), this), 5, 0);
    cmbCodeClasse = new QComboBox(this);
    cmbCodeClasse->setObjectName(QStringLiteral("cmbCodeClasse"));
    grille->addWidget(cmbCodeClasse, 5, 1);
    lblAnnee = new QLabel(this);
    lblAnnee->setObjectName(QStringLiteral("lblAnnee"));
    grille->addWidget(lblAnnee, 5, 2);
    grille->addWidget(new QLabel(QStringLiteral("Code Grille:"), this), 6, 0);
    cmbCodeGrille = new QComboBox(this);
    cmbCodeGrille->setObjectName(QStringLiteral("cmbCodeGrille"));
    grille->addWidget(cmbCodeGrille, 6, 1);
    lblLibelleGrille = new QLabel(this);
    lblLibelleGrille->setObjectName(QStringLiteral("lblLibelleGrille"));
    grille->addWidget(lblLibelleGrille, 6, 2);
    grille->addWidget(new QLabel(QStringLiteral("Sous classe:"), this), 7, 0);
    edSousClasse = new QLineEdit(this);
    edSousClasse->setObjectName(QStringLiteral("edSousClasse"));
    grille->addWidget(edSousClasse, 7, 1);
    grille->addWidget(new QLabel(QStringLiteral("Date de l'intégration:"), this), 8, 0);
    dtpDateIntegration = new QDateEdit(this);
    dtpDateIntegration->setObjectName(QStringLiteral("dtpDateIntegration"));
    dtpDateIntegration->setCalendarPopup(true);
    dtpDateIntegration->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grille->addWidget(dtpDateIntegration, 8, 1);
    btnValider = new QPushButton(QStringLiteral("&Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    grille->addLayout(boutons, 9, 0, 1, 3);
    // QDialog routes accept and reject to the virtual done, so the checks there also apply to the
    // Enter key and the clearing also applies to Escape.
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbCodeClasse, &QComboBox::currentIndexChanged, this, [this] { cmbCodeClasseChange(); });
    connect(cmbCodeGrille, &QComboBox::currentIndexChanged, this, [this] { cmbCodeGrilleChange(); });
}

// Keeps both pointers without taking ownership, so they must outlive the dialog's use. FormShow
// reports a null one and closes the dialog.
void TFrmIntegrationClasse::InitIntegration(TEleve *eleve, TEcole *ecole)
{
    Eleve = eleve;
    Ecole = ecole;
}

void TFrmIntegrationClasse::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Filling again then would wipe what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

void TFrmIntegrationClasse::FormShow()
{
    auto fermer = [this](const QString &erreur) {
        ShowError(erreur);
        // After the dialog's loop has started, so that it ends it.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    };
    if (!Ecole) {
        fermer(QStringLiteral("Aucune information de structure d'école n'a été initialisée."));
        return;
    }
    if (!Eleve) {
        fermer(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return;
    }
    TImplantationLines sites;
    Ecole->GetListeImplantationsActives(sites);
    lblNom->setText(Eleve->NOM + QLatin1Char(' ') + Eleve->PRENOM);
    QString officielle = Eleve->CLASSE_CODE + QLatin1Char(' ') + Eleve->SOUS_CLASSE;
    if (!sites.isEmpty() && Eleve->Classe)
        officielle += QStringLiteral(" (") + Eleve->Classe->GetLibelleImplantation() + QLatin1Char(')');
    lblClasseOfficielle->setText(officielle);

    cmbImplantation->clear();
    for (const auto &site : sites)
        cmbImplantation->addItem(site.first, site.second ? site.second->CODE_IMPLANTATION : QString());
    // Qt selects the first item added to an empty combo box. Index -1 undoes that, so that
    // CodeImplantationRetenu can tell a chosen site from none.
    cmbImplantation->setCurrentIndex(-1);
    {
        // Signals are held back while the list fills, as each index change would rebuild the
        // grids. The direct call after this block does it once.
        const QSignalBlocker bloque(cmbCodeClasse);
        FillClassCombo(cmbCodeClasse);
        cmbCodeClasse->setCurrentIndex(-1);
    }
    cmbCodeClasseChange();
    if (!sites.isEmpty()) {
        SetControlColour(cmbImplantation, RequiredColour());
        cmbImplantation->setFocus();
    }

    // A preset date means an integration is being edited. The class must be selected before the
    // grid: its change signal refills the grid list, and only then can findText find the pupil's
    // grid. A code missing from its list gives -1 and leaves that box unselected.
    if (!DateIntegration.IsZero()) {
        dtpDateIntegration->setDate(DateIntegration.ToDate());
        const QString site = Eleve->Classe ? Eleve->Classe->CodeImplantation : QString();
        cmbImplantation->setCurrentIndex(cmbImplantation->findData(site));
        cmbCodeClasse->setCurrentIndex(cmbCodeClasse->findText(Eleve->CLASSE_CODE));
        cmbCodeGrille->setCurrentIndex(cmbCodeGrille->findText(Eleve->GRILLE_CODE));
        edSousClasse->setText(Eleve->SOUS_CLASSE);
    } else {
        dtpDateIntegration->setDate(Clock::Today().ToDate());
    }
}

// Rebuilds what depends on the class. With the grid box's signals blocked, cmbCodeGrilleChange
// does not run, so the grid label is cleared by hand. No grid is left selected, even when the
// class has a single one.
void TFrmIntegrationClasse::cmbCodeClasseChange()
{
    const QString code = cmbCodeClasse->currentText();
    lblAnnee->setText(GridCodeToYearLabel(code));
    const QSignalBlocker bloque(cmbCodeGrille);
    cmbCodeGrille->clear();
    lblLibelleGrille->clear();
    if (!code.isEmpty())
        FillClassGridsCombo(cmbCodeGrille, code);
    cmbCodeGrille->setCurrentIndex(-1);
}

void TFrmIntegrationClasse::cmbCodeGrilleChange()
{
    lblLibelleGrille->setText(
        GetLibelleOfficielGrille(cmbCodeClasse->currentText(), cmbCodeGrille->currentText()));
}

// A site picked in the list wins. Otherwise the classes are read from the first one until a code
// other than "A" turns up, within the first seven classes or fewer if the year has fewer. With
// codes "A", "A", "B" the loop stops at index 2 and returns "B"; seven times "A" returns "A". A
// year without classes gives an empty code.
QString TFrmIntegrationClasse::CodeImplantationRetenu() const
{
    if (cmbImplantation->currentIndex() >= 0)
        return cmbImplantation->currentData().toString();
    if (!Ecole || Ecole->NbClasses() == 0)
        return QString();
    QString code = Ecole->GetClasse(0)->CodeImplantation;
    for (int i = 1; code == kIntegrationSiteSansNom && i < kIntegrationClassesSite && i < Ecole->NbClasses();
         ++i)
        code = Ecole->GetClasse(i)->CodeImplantation;
    return code;
}

// The date is emptied too, and it doubles as the preset, so the next show after a refusal or a
// cancellation starts from today's date.
void TFrmIntegrationClasse::VideResultats()
{
    CodeImplantation.clear();
    CodeClasse.clear();
    CodeGrille.clear();
    SousClasse.clear();
    DateIntegration = TDateTime();
}

void TFrmIntegrationClasse::done(int result)
{
    if (result != QDialog::Accepted) {
        VideResultats();
        QDialog::done(result);
        return;
    }
    // Returning without calling QDialog::done keeps the dialog open, so the user can correct the
    // entry; the date check below relies on the same thing.
    if (!CheckRequiredControls(this)) {
        VideResultats();
        return;
    }
    const TDateTime date = TDateTime::FromDate(dtpDateIntegration->date());
    if (!Ecole || !IsDateInSchoolYear(Ecole->AnneeScolaire, date)) {
        ShowWarning(QStringLiteral("La date d'intégration se situe en dehors de l'année scolaire"));
        VideResultats();
        return;
    }
    // The results are written only after the last check, just before closing.
    CodeImplantation = CodeImplantationRetenu();
    CodeClasse = cmbCodeClasse->currentText();
    CodeGrille = cmbCodeGrille->currentText();
    SousClasse = edSousClasse->text();
    DateIntegration = date;
    QDialog::done(result);
}
