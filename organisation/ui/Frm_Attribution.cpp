/*
 * Runs a five-page wizard that assigns subjects and teachers to course grids, then stores the
 * result and refreshes the students' report cards. The pages work on one shared state, m_etat,
 * which FormShow opens for the school given to InitForSchool, so that call has to come before
 * ShowModal. Showing the last page works out which grids changed, and finishing uses that list
 * once the save has succeeded. Cancel, Escape and the close box all end in reject, which asks
 * before the entries are lost. The command registered at the end builds a new wizard for each run
 * and tells the main window when assignments changed.
 */
#include "organisation/ui/Frm_Attribution.h"

#include "core/Class_LogTechnique.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/evaluation/MiseAJourBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionFin.h"
#include "organisation/ui/Attribution_Grilles.h"
#include "organisation/ui/Attribution_Matieres.h"
#include "organisation/ui/Attribution_ProfesseursClasses.h"
#include "organisation/ui/Attribution_Professeurs.h"
#include "organisation/ui/Frm_Connecteur.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString kAttributionRoute = QStringLiteral("Attribution");

// Gives the page its one column layout. Qt refuses a second layout on the same widget, so call
// this once per page and keep the returned pointer to add more rows, as the grid page and the last
// page do.
QVBoxLayout *AttributionColonne(QWidget *page)
{
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(8, 8, 8, 8);
    return l;
}

QLabel *AttributionLigne(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Builds the pages and wires their callbacks but loads no data: the lists are filled by FormShow.
// Widgets are created before the lambdas that use them can run, since the wizard shows its first
// page only from FormShow.
TFrmAttribution::TFrmAttribution(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAttribution"));
    setWindowTitle(QStringLiteral("Attribution des Matières"));
    resize(900, 640);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    wmWizard1->btnPrecedent->setText(QStringLiteral("< Précédent"));
    wmWizard1->FinishAlwaysVisible = true;
    racine->addWidget(wmWizard1);

    wpMatieres = wmWizard1->AddPage(QStringLiteral("wpMatieres"), QStringLiteral("Création des matières"), QString());
    PageMatieres = new TPageMatieres(m_etat, wpMatieres);
    AttributionColonne(wpMatieres)->addWidget(PageMatieres);

    wpProfesseurs =
        wmWizard1->AddPage(QStringLiteral("wpProfesseurs"), QStringLiteral("Création des professeurs"), QString());
    PageProfesseurs = new TPageProfesseurs(m_etat, wpProfesseurs);
    AttributionColonne(wpProfesseurs)->addWidget(PageProfesseurs);

    wpGrilles = wmWizard1->AddPage(
        QStringLiteral("wpGrilles"), QStringLiteral("Attribution des matières aux grilles de cours"),
        QStringLiteral("Cet écran permet d'attribuer aux grilles de cours leurs matières et le professeur commun."));
    {
        auto *colonne = AttributionColonne(wpGrilles);
        auto *panneau = new QGroupBox(QStringLiteral("Mode 2 années actif"), wpGrilles);
        panneau->setObjectName(QStringLiteral("pnlMode2Annees"));
        auto *lignes = new QVBoxLayout(panneau);
        // The texts hold accented letters in plain char literals, so they go through fromUtf8.
        for (const char *texte : {"Certains élèves peuvent ne", "pas être attribués à une grille",
                                  "ou à une classe dans ce mode."})
            lignes->addWidget(new QLabel(QString::fromUtf8(texte), panneau));
        panneau->hide();
        pnlMode2Annees = panneau;
        PageGrilles = new TPageAttributionGrilles(m_etat, QString(), wpGrilles);
        // A subject or teacher typed in the grid joins its page too.
        PageGrilles->AjouteMatiere = [this](TMatiere *m) { return PageMatieres->AjouteMatiere(m); };
        PageGrilles->AjouteProfesseur = [this](TProfesseur *p) { return PageProfesseurs->AjouteProfesseur(p); };
        colonne->addWidget(PageGrilles, 1);
        colonne->addWidget(panneau);
    }
    wpGrilles->OnShow = [this](bool) {
        // The subject choices of the grid page follow the subjects page.
        PageMatieres->AfficheOngletGeneral();
        PageGrilles->Montre();
        wmWizard1Change();
    };

    wpProfesseursClasses = wmWizard1->AddPage(
        QStringLiteral("wpProfesseursClasses"), QStringLiteral("Attribution des professeurs aux classes"),
        QStringLiteral("Cet écran permet d'attribuer aux classes leurs professeurs respectifs."));
    PageProfesseursClasses = new TPageAttributionProfesseurs(m_etat, wpProfesseursClasses);
    AttributionColonne(wpProfesseursClasses)->addWidget(PageProfesseursClasses);

    wmEndWizardPage1 = wmWizard1->AddPage(
        QStringLiteral("wmEndWizardPage1"), QStringLiteral("Création des Grilles"),
        QStringLiteral("Vous venez d'achever l'assignation des matières et des professeurs aux différentes grilles "
                       "de cours."));
    wmEndWizardPage1->FinishVisible = true;
    wmEndWizardPage1->NextEnabled = false;
    {
        auto *colonne = AttributionColonne(wmEndWizardPage1);
        CheckBox1 = new QCheckBox(QStringLiteral("Afficher le détail des attributions"), wmEndWizardPage1);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        CheckBox1->setChecked(true);
        colonne->addWidget(CheckBox1);
        lblDetail = new QLabel(QStringLiteral("Détail des attributions de matières:"), wmEndWizardPage1);
        lblDetail->setObjectName(QStringLiteral("lblDetail"));
        colonne->addWidget(lblDetail);
        memDetail = new QPlainTextEdit(wmEndWizardPage1);
        memDetail->setObjectName(QStringLiteral("memDetail"));
        memDetail->setReadOnly(true);
        colonne->addWidget(memDetail, 1);
        cbOptimiser = new QCheckBox(QStringLiteral("Optimiser l'attribution des professeurs"), wmEndWizardPage1);
        cbOptimiser->setObjectName(QStringLiteral("cbOptimiser"));
        colonne->addWidget(cbOptimiser);
        cbForcer = new QCheckBox(QStringLiteral("Forcer une réinitialisation des grilles"), wmEndWizardPage1);
        cbForcer->setObjectName(QStringLiteral("cbForcer"));
        colonne->addWidget(cbForcer);
        lblMajGrilles = new QLabel(QStringLiteral("Mise à jour des grilles:"), wmEndWizardPage1);
        colonne->addWidget(lblMajGrilles);
        pbGrilles = new QProgressBar(wmEndWizardPage1);
        pbGrilles->setObjectName(QStringLiteral("pbGrilles"));
        pbGrilles->setValue(0);
        colonne->addWidget(pbGrilles);
        lblMajBulletins = new QLabel(QStringLiteral("Mise à jour des bulletins existants:"), wmEndWizardPage1);
        colonne->addWidget(lblMajBulletins);
        pbBulletins = new QProgressBar(wmEndWizardPage1);
        pbBulletins->setObjectName(QStringLiteral("pbBulletins"));
        pbBulletins->setValue(0);
        colonne->addWidget(pbBulletins);

        pnlPlateforme = new QGroupBox(wmEndWizardPage1);
        pnlPlateforme->setObjectName(QStringLiteral("pnlPlateforme"));
        auto *avertissement = new QVBoxLayout(pnlPlateforme);
        avertissement->addWidget(
            AttributionLigne(QStringLiteral("Lumeval est activé à l'année scolaire précédente."), pnlPlateforme));
        avertissement->addWidget(AttributionLigne(
            QStringLiteral("Les attributions seront uniquement disponible dans QUIO."), pnlPlateforme));
        // Starts empty; VerifiePlateforme writes the link into it when a help address is set, and
        // the external links option makes a click open it outside the dialog.
        lblLienPlateforme = AttributionLigne(QString(), pnlPlateforme);
        lblLienPlateforme->setObjectName(QStringLiteral("lblLienPlateforme"));
        lblLienPlateforme->setOpenExternalLinks(true);
        avertissement->addWidget(lblLienPlateforme);
        pnlPlateforme->hide();
        colonne->addWidget(pnlPlateforme);
    }
    wmEndWizardPage1->OnShow = [this](bool) { wmEndWizardPage1Show(); };
    wpMatieres->OnShow = [this](bool) { wmWizard1Change(); };
    wpProfesseurs->OnShow = [this](bool) { wmWizard1Change(); };
    // The class page opens on the grid currently selected on the grid page, so the user goes on
    // with the same grid after "Suivant".
    wpProfesseursClasses->OnShow = [this](bool) {
        PageProfesseursClasses->Montre(PageGrilles->GrilleCourante());
        wmWizard1Change();
    };

    // The order of the names here is the order of the pages, and it is used under the same route
    // key by FormShow. A page added above but not listed here would not be part of this route.
    wmWizard1->AddRoute(kAttributionRoute, {wpMatieres->Name, wpProfesseurs->Name, wpGrilles->Name,
                                            wpProfesseursClasses->Name, wmEndWizardPage1->Name});
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };
    // Connected after the box was ticked above, so the initial tick does not call the handler;
    // wmEndWizardPage1Show calls it itself to bring the detail in line with the box.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    // Held as a replaceable callback rather than a direct call; wmWizard1Finish checks that it is
    // set before using it.
    OptimiseProfesseurs = [this] { PageProfesseursClasses->OptimiseProfesseurs(); };
}

// Deleting the wizard by hand is sound although it is a child of this dialog, because a deleted
// QObject leaves its parent's list and is not deleted twice.
TFrmAttribution::~TFrmAttribution()
{
    // The pages point into the own year: they go first.
    delete wmWizard1;
    wmWizard1 = nullptr;
    m_etat.Ferme();
}

// Only keeps the settings for FormShow. The pseudo flag needs all three conditions: version 1, an
// address that is not blank, and a school that is not in "fondamental" mode. An address of spaces
// counts as blank because it is trimmed.
void TFrmAttribution::InitForSchool(TEcole *school, bool fondamental)
{
    m_ecole = school;
    m_fondamental = fondamental;
    m_pseudoVisible = GlobalParams.WEB_VERS == 1 && !GlobalParams.WEB_URL.trimmed().isEmpty() && !fondamental;
}

int TFrmAttribution::ShowModal()
{
    FormShow();
    return ::ShowModal(*this);
}

// Resets what an earlier run left, then opens the state before anything reads it: the caption, the
// three fills and the platform check all depend on m_etat. The route is set before its first page
// is shown.
void TFrmAttribution::FormShow()
{
    m_termine = false;
    m_grillesAMettreAJour.clear();
    m_etat.Ouvre(m_ecole, m_fondamental, m_pseudoVisible);
    if (m_fondamental)
        // The weighting columns of the grid page, for the rest of the run;
        // the school's setting itself is not written.
        GlobalParams.BUL_PONDER = true;
    pnlMode2Annees->setVisible(!m_fondamental && GlobalParams.NOCHK_GRIL);
    // The year set by the caller wins when it is not zero; otherwise the opened school's year is
    // used, and 0 when there is no school. It must follow Ouvre, which provides EcolePropre.
    CaptionRecopieGrille = LibelleRecopieGrille(AnneeScolaire ? AnneeScolaire : m_etat.EcolePropre ? m_etat.EcolePropre->AnneeScolaire : 0);
    PageMatieres->Remplit();
    PageProfesseurs->Remplit();
    PageGrilles->Remplit();
    PageGrilles->btnRecopieGrilleAnneePrec->setText(CaptionRecopieGrille);
    wmWizard1->SetRoute(kAttributionRoute);
    wmWizard1->ShowPage(wpMatieres->Name, true);
    VerifiePlateforme();
    // Set last, so a close before this point passes FormCloseQuery without a question.
    m_ouvert = true;
}

// Asks the platform for its state and keeps the answer in m_plateformeFermee, which the command
// reads after the run. The flag is cleared first, so each early return means "not closed". State 1
// shows the warning and sets the flag; a state other than 0 or 1 changes nothing.
void TFrmAttribution::VerifiePlateforme()
{
    m_plateformeFermee = false;
    if (GlobalParams.WEB_VERS != 1 || GlobalParams.WEB_URL.trimmed().isEmpty() || m_fondamental)
        return;
    std::unique_ptr<TSynchronisationPlateforme> synchro = CreeSynchronisationPlateforme();
    if (!synchro)
        return;
    synchro->InitParam(m_etat.EcolePropre.get(), 1);
    QString message;
    const int etat = synchro->VerifiePlateforme(message);
    if (etat == 0) {
        pnlPlateforme->hide();
    } else if (etat == 1) {
        const QString aide =
            QSettings().value(QStringLiteral("Deploiement/AideCloturePlateforme")).toString().trimmed();
        // The address goes inside a quoted HTML attribute, so characters such as & and " are
        // escaped. Without a configured address the link is hidden, but the warning itself still
        // appears.
        lblLienPlateforme->setText(aide.isEmpty() ? QString()
                                                  : QStringLiteral("<a href=\"%1\">En savoir plus sur la clôture "
                                                                   "de l'année dans Lumeval</a>")
                                                        .arg(aide.toHtmlEscaped()));
        lblLienPlateforme->setVisible(!aide.isEmpty());
        pnlPlateforme->show();
        m_plateformeFermee = true;
    }
}

void TFrmAttribution::wmWizard1Change()
{
    wmWizard1->UpdateButtons();
}

// Recomputed at each visit, so going back, changing an assignment and returning gives a fresh list
// and summary. wmWizard1Finish later takes its grids from this same list.
void TFrmAttribution::wmEndWizardPage1Show()
{
    m_grillesAMettreAJour = GrillesModifiees(m_etat);
    memDetail->setPlainText(RecapAttributions(m_etat, m_grillesAMettreAJour));
    memDetail->moveCursor(QTextCursor::Start);
    CheckBox1Click();
}

void TFrmAttribution::CheckBox1Click()
{
    lblDetail->setVisible(CheckBox1->isChecked());
    memDetail->setVisible(CheckBox1->isChecked());
}

// Releasing first enables all four buttons, then UpdateButtons puts back the state that suits the
// current page; without that call a button the page forbids could stay enabled.
void TFrmAttribution::SetOccupe(bool occupe)
{
    m_occupe = occupe;
    // Messages run during the exchanges and the saves: no second click.
    for (QPushButton *b : {wmWizard1->btnPrecedent, wmWizard1->btnSuivant, wmWizard1->btnAnnuler,
                           wmWizard1->btnTerminer})
        b->setEnabled(!occupe);
    if (!occupe)
        wmWizard1->UpdateButtons();
}

// Fetches new marks from the platform before the save. It is skipped when no chosen class subject
// has an identifier of 1 or more: identifiers 0, 0 and 12 lead to an exchange, 0 and 0 do not. A
// failed exchange is logged and does not stop the save.
void TFrmAttribution::EchangeCotesPlateforme()
{
    bool dejaEnregistree = false;
    for (const TMatiereClasse *mc : m_etat.MatieresChoisies)
        dejaEnregistree = dejaEnregistree || mc->Id >= 1;
    if (!dejaEnregistree || GlobalParams.WEB_URL.trimmed().isEmpty() || m_fondamental ||
        GlobalParams.WEB_VERS != 1 || GlobalParams.NOCHK_GRIL)
        return;
    std::unique_ptr<TSynchronisationPlateforme> synchro = CreeSynchronisationPlateforme();
    if (!synchro)
        return;
    synchro->InitParam(m_etat.EcolePropre.get(), 1);
    if (synchro->RecupereNouvellesCotes())
        return;
    try {
        CreateGlobalLogTechnique().Write(3, 4,
                                         QStringLiteral("Erreur lors de la synchro point avant enregistrement "
                                                        "attribution"),
                                         GetComputerNameStr(), GetProgramVersion(), CurrentUser.NomUtilisateur, 1);
    } catch (const Exception &) {
        // The log is a trace: the save goes on without it.
    }
}

// The order matters: marks are fetched, thresholds and teacher optimisation change the state, and
// only then is it saved. Report cards and passwords follow the save, so a failed save touches
// neither.
void TFrmAttribution::wmWizard1Finish()
{
    if (m_occupe || !m_etat.EcolePropre)
        return;
    SetOccupe(true);
    EchangeCotesPlateforme();
    bool moduleAJour = GlobalParams.BUL_MODULE && !m_grillesAMettreAJour.isEmpty();
    // A separate test rather than an "or" with the line above, because the call also updates
    // thresholds and has to run even when moduleAJour is already true.
    if (GlobalParams.TYPE_PO == 0 && m_ecole &&
        MetAJourSeuilsTroncCommun(m_etat, *m_ecole->GetGrillesEvaluations()))
        moduleAJour = true;
    if (cbOptimiser->isChecked() && OptimiseProfesseurs)
        OptimiseProfesseurs();
    // Collected before the save and after the optimisation, from the state as edited; the list
    // stays empty when the connector setting is off.
    const QList<TProfesseur *> notes =
        GlobalParams.PRJ_CONNEC ? ProfesseursModifies(m_etat) : QList<TProfesseur *>();
    try {
        EnregistreAttributions(m_etat);
    } catch (const Exception &e) {
        // The buttons come back and the wizard stays open with its entries. m_termine is still
        // false, so leaving now asks for confirmation.
        SetOccupe(false);
        ShowError(e.Message());
        return;
    }
    m_termine = true;
    if (moduleAJour) {
        DataModule1->SetParameter(QStringLiteral("MODULE_UPD"), QStringLiteral("1"));
        // Reading the settings again must not drop the run's weighting switch.
        if (m_fondamental)
            GlobalParams.BUL_PONDER = true;
    }
    for (TClasse *g : GrillesChargees(m_etat))
        m_etat.MatieresClasseChargees(g)->ReleaseProfesseurs();
    // Widens the refresh from the changed grids to all the loaded ones. With 2 changed out of 10
    // loaded, the bars run over 10. moduleAJour was decided earlier and is not affected.
    if (cbForcer->isChecked())
        m_grillesAMettreAJour = GrillesChargees(m_etat);
    MetAJourBulletins();
    if (!notes.isEmpty())
        EnvoieMotsDePasse(notes);
    SetOccupe(false);
    accept();
}

// Calls the installed update for each student of each listed grid, and does nothing when none is
// installed. A failure is noted with the student's name and grid and the loop goes on, so one bad
// report card does not block the rest; a single warning lists them at the end.
void TFrmAttribution::MetAJourBulletins()
{
    const TMiseAJourBulletinEleve &miseAJour = MiseAJourBulletinEleve();
    if (!miseAJour)
        return;
    QStringList echecs;
    pbGrilles->setRange(0, int(m_grillesAMettreAJour.size()));
    // The bar shows the grids already finished: with three grids it reads 0, 1, 2 during the work
    // and reaches 3 after the loop.
    for (int i = 0; i < m_grillesAMettreAJour.size(); ++i) {
        TClasse *grille = m_grillesAMettreAJour.at(i);
        pbGrilles->setValue(i);
        pbBulletins->setRange(0, grille->NbEleves());
        for (int k = 0; k < grille->NbEleves(); ++k) {
            pbBulletins->setValue(k);
            TEleve *eleve = grille->GetEleve(k);
            try {
                miseAJour(eleve);
            } catch (const std::exception &) {
                echecs << QStringLiteral("%1 (%2 %3)").arg(eleve->GetNomPrenom(), grille->ClasseCode,
                                                           grille->GrilleCode);
            }
        }
        pbBulletins->setValue(grille->NbEleves());
    }
    pbGrilles->setValue(int(m_grillesAMettreAJour.size()));
    if (!echecs.isEmpty())
        ShowWarning(QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être mis à jour :") + CRLF +
                    echecs.join(CRLF));
}

// Uses the connector form as a worker, without showing it here. It runs after the save, so a
// refused password is reported with its reason but undoes no assignment, and the other teachers
// are still handled.
void TFrmAttribution::EnvoieMotsDePasse(const QList<TProfesseur *> &professeurs)
{
    TFrmConnecteur connecteur;
    connecteur.SetEcole(m_ecole);
    if (m_reglagesAgent)
        connecteur.SetReglages(*m_reglagesAgent);
    QStringList echecs;
    for (TProfesseur *p : professeurs) {
        QString raison;
        if (!connecteur.ChangeMotDePasse(p, &raison))
            echecs << p->GetFullName() + QStringLiteral(" : ") + raison;
    }
    if (!echecs.isEmpty())
        ShowWarning(QStringLiteral("Le mot de passe n'a pas pu être envoyé au serveur Windows pour :") + CRLF +
                    echecs.join(CRLF));
}

void TFrmAttribution::wmWizard1Cancel()
{
    reject();
}

// While busy, the answer is no without a question, so the dialog cannot vanish during a save.
// After a successful save, or when the form is not open, it is yes without a question.
bool TFrmAttribution::FormCloseQuery()
{
    if (m_occupe)
        return false;
    if (m_termine || !m_ouvert)
        return true;
    return AskConfirmation(QStringLiteral("Attention : L'annulation de l'opération entraîne la perte des "
                                          "informations encodées.\r\nConfirmez-vous la sortie du module ?"));
}

void TFrmAttribution::FormClose()
{
    m_ouvert = false;
    m_grillesAMettreAJour.clear();
}

void TFrmAttribution::closeEvent(QCloseEvent *event)
{
    // The close box goes the way of "Annuler": one question.
    event->ignore();
    reject();
}

// The one place where the wizard is abandoned. FormClose clears m_ouvert before the base class
// hides the dialog, so a later close request does not ask again. A successful finish goes through
// accept and does not pass here.
void TFrmAttribution::reject()
{
    // Escape and "Annuler" ask as the close box does.
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::reject();
}

void RegisterAttributionCommand()
{
    TModuleCommand command;
    // The module is given by its position in ModulesDroits, so the text must match an entry there;
    // indexOf gives -1 for an unknown one.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("Attributiondesmatieres");
    command.Caption = QStringLiteral("Attribution des matières");
    command.Action = [](TFrmMain &main) {
        // The docked windows show the subjects and teachers the wizard changes.
        if (main.DockedForm() && !main.UndockModuleForm())
            return;
        TFrmAttribution wizard(&main);
        wizard.InitForSchool(main.Ecole(), main.ModeFondamental());
        wizard.AnneeScolaire = main.Ecole() ? main.Ecole()->AnneeScolaire : 0;
        // The main window is told only when the wizard was finished and the platform was not
        // reported closed; a cancelled run leaves its flag as it was.
        if (wizard.ShowModal() == QDialog::Accepted && !wizard.PlateformeFermee())
            main.AttributionsModifiees = true;
    };
    RegisterModuleCommand(std::move(command));
}
