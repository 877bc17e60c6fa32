/*
 * Drives a three-page wizard that writes the CSV file of pupils for the PMS centre. The school
 * must be given with SetEcole before the first show, because that show fills the lists of classes
 * and pupils once. Each row carries a raw pointer to its class or pupil, and ElevesChoisis turns
 * the radio button and the ticks back into pupils. Finishing asks for a path, through the
 * installed function if there is one, and then writes the file. The dialog owns neither the school
 * nor the objects behind the rows, so the school must outlive it.
 */
#include "students/ui/Frm_AssistantExportation.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "students/ExportCPMS.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

TDemandeFichierCpms &ExportationDemandeFichier()
{
    // A function-local static is built on first use, so the setter works at any moment of
    // start-up. It is shared by the whole program and starts empty.
    static TDemandeFichierCpms demande;
    return demande;
}

const QString kExportationRoute = QStringLiteral("Exportation");
// Role on column 0 under which a row keeps the address of its class or pupil. FillLists writes it
// and ExportationObjet reads it.
constexpr int kExportationPointeur = Qt::UserRole + 1;

QTreeWidget *ExportationListe(QWidget *parent, const char *nom, const QStringList &colonnes)
{
    auto *liste = new QTreeWidget(parent);
    liste->setObjectName(QString::fromLatin1(nom));
    liste->setRootIsDecorated(false);
    liste->setHeaderLabels(colonnes);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both lists get the same rectangle: they share one place on the page, and the radio buttons
    // decide which is visible.
    liste->setGeometry(131, 206, 460, 220);
    return liste;
}

// Nothing checks the type here: T must be what FillLists stored, TClasse for lstClasse and TEleve
// for LstEleve. The pointer is valid only as long as the school that owns the object.
template <class T> T *ExportationObjet(const QTreeWidgetItem *item)
{
    return reinterpret_cast<T *>(item->data(0, kExportationPointeur).value<quintptr>());
}

} // namespace

// Holds for every later export. Passing an empty function brings the standard save dialog back.
void SetDemandeFichierCpms(TDemandeFichierCpms demande)
{
    ExportationDemandeFichier() = std::move(demande);
}

TFrmAssistantExportation::TFrmAssistantExportation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantExportation"));
    setWindowTitle(QStringLiteral("Exportation des données vers le centre PMS"));
    auto *racine = new QVBoxLayout(this);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    wmWizard1->setWindowTitle(QStringLiteral(" QUIO "));
    wmWizard1->btnPrecedent->setText(QStringLiteral("< Précédent"));
    racine->addWidget(wmWizard1);

    wpBienvenue = wmWizard1->AddPage(QStringLiteral("wpBienvenue"), QStringLiteral("Exportations des données élèves "),
                                     QStringLiteral("Bienvenue sur l'assistant d'exportation des données d'élèves."));
    auto *lb = new QVBoxLayout(wpBienvenue);
    lb->addWidget(new QLabel(QStringLiteral("Ce module vous permet d'exporter les données relatives aux  élèves "
                                            "afin de les transmettre\nvers le centre PMS desservant votre "
                                            "établissement scolaire."),
                             wpBienvenue));
    lb->addWidget(new QLabel(
        QStringLiteral("Appuyer sur le bouton \"suivant\" pour commencer la procédure."), wpBienvenue));
    lb->addStretch();

    wpChoix = wmWizard1->AddPage(
        QStringLiteral("wpChoix"), QStringLiteral("Choix des élèves concernés"),
        QStringLiteral("Cet écran vous permet de choisir les élèves pour lesquels vous souhaitez communiquer "
                       "les données"));
    wpChoix->setMinimumSize(640, 440);
    auto *question = new QLabel(QStringLiteral("Quel sont les élèves concernés :"), wpChoix);
    question->setGeometry(40, 40, 400, 24);
    rbToutEcole = new QRadioButton(QStringLiteral("Toute l'école"), wpChoix);
    rbToutEcole->setObjectName(QStringLiteral("rbToutEcole"));
    rbToutEcole->setGeometry(110, 80, 300, 24);
    rbToutEcole->setChecked(true);
    rbListeClasse = new QRadioButton(QStringLiteral("les classes suivantes:"), wpChoix);
    rbListeClasse->setObjectName(QStringLiteral("rbListeClasse"));
    rbListeClasse->setGeometry(110, 120, 300, 24);
    rbListeEleve = new QRadioButton(QStringLiteral("les élèves suivants :"), wpChoix);
    rbListeEleve->setObjectName(QStringLiteral("rbListeEleve"));
    rbListeEleve->setGeometry(110, 160, 300, 24);
    lstClasse = ExportationListe(
        wpChoix, "lstClasse",
        {QStringLiteral("Classe"), QStringLiteral("Description"), QStringLiteral("Implantation")});
    LstEleve = ExportationListe(wpChoix, "LstEleve",
                                {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("eleveid")});
    // The header minimum goes down to 0 so that the third column, which holds the pupil's id, can
    // be given no width and stay out of sight.
    LstEleve->header()->setMinimumSectionSize(0);
    LstEleve->setColumnWidth(2, 0);
    lstClasse->setVisible(false);
    LstEleve->setVisible(false);

    wpFin = wmWizard1->AddPage(QStringLiteral("wpFin"), QStringLiteral("Fin de l'assistant d'exportation"),
                               QStringLiteral("Le fichier est prêt à être exporté"));
    // The last page swaps the buttons: "Terminer" appears and there is no next page to go to.
    wpFin->FinishVisible = true;
    wpFin->NextEnabled = false;
    auto *lf = new QVBoxLayout(wpFin);
    lf->addWidget(
        new QLabel(QStringLiteral("Appuyer sur le bouton \"Terminer\" pour générer le fichier."), wpFin));
    auto *attention = new QLabel(QStringLiteral("ATTENTION :"), wpFin);
    QFont gras = attention->font();
    gras.setBold(true);
    attention->setFont(gras);
    lf->addWidget(attention);
    lf->addWidget(new QLabel(QStringLiteral("1. Ce fichier comporte des informations confidentielles et doit "
                                            "faire l'objet de toutes\nles mesures de sécurité relatives à ce "
                                            "type de traitement de l'information."),
                             wpFin));
    lblAdresseAdministrative = new QLabel(wpFin);
    lblAdresseAdministrative->setObjectName(QStringLiteral("lblAdresseAdministrative"));
    lf->addWidget(lblAdresseAdministrative);
    lf->addStretch();

    wmWizard1->AddRoute(kExportationRoute, {wpBienvenue->Name, wpChoix->Name, wpFin->Name});
    wmWizard1->SetRoute(kExportationRoute);
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { reject(); };

    // The clicked signal comes from the user's clicks, not from setChecked: checking a button in
    // code changes what ElevesChoisis returns but does not switch the visible list.
    connect(rbToutEcole, &QRadioButton::clicked, this, [this] { rbToutEcoleClick(); });
    connect(rbListeClasse, &QRadioButton::clicked, this, [this] { rbListeClasseClick(); });
    connect(rbListeEleve, &QRadioButton::clicked, this, [this] { rbListeEleveClick(); });
    resize(760, 640);
}

TFrmAssistantExportation::~TFrmAssistantExportation() = default;

// Only stores the pointer. The lists are filled in FormShow, so a school given after the first
// show does not reach them.
void TFrmAssistantExportation::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// A window can receive several show events, for instance after being hidden. Without the m_montre
// guard each would return to the first page and wipe the ticks.
void TFrmAssistantExportation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_montre)
        FormShow();
}

void TFrmAssistantExportation::FormShow()
{
    // Set here rather than in showEvent, so that a direct call of FormShow also counts and a later
    // show does not repeat it.
    m_montre = true;
    lstClasse->move(131, 206);
    LstEleve->move(131, 206);
    wmWizard1->ShowPage(wpBienvenue->Name, true);
    if (m_ecole) {
        // The page is already up when its title changes, so the title label is given the same text
        // directly.
        wpBienvenue->Title = QStringLiteral("Exportations des données élèves ") + m_ecole->GetLibelleAnneeScolaire();
        wmWizard1->lblTitre->setText(wpBienvenue->Title);
    }
    lblAdresseAdministrative->setText(
        QStringLiteral("2. Pour cette raison, il doit être envoyé uniquement avec l'adresse administrative de ") +
        QStringLiteral("l'établissement : ec%1@adm.cfwb.be").arg(GlobalParams.FASE));
    FillLists();
}

// Clears first, so a second call does not double the rows; without a school both lists stay empty.
// Each class gives one row, and each of its pupils still present gives another in the pupil list.
// A class of 20 with 2 pupils gone adds 1 row to lstClasse and 18 to LstEleve.
void TFrmAssistantExportation::FillLists()
{
    lstClasse->clear();
    LstEleve->clear();
    if (!m_ecole)
        return;
    for (int i = 0; i < m_ecole->NbClasses(); ++i) {
        TClasse *classe = m_ecole->GetClasse(i);
        const QString libelle = classe->GetLibelle();
        auto *item = new QTreeWidgetItem(
            lstClasse, {libelle, classe->Annee + QLatin1Char(' ') + classe->GrilleCode, classe->GetLibelleImplantation()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kExportationPointeur, QVariant::fromValue(reinterpret_cast<quintptr>(classe)));
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            // Empty places and pupils flagged as gone are not offered.
            if (!e || e->FlgSortie)
                continue;
            auto *ligne = new QTreeWidgetItem(
                LstEleve, {e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM, libelle, QString::number(e->ELEVE_ID)});
            ligne->setFlags(ligne->flags() | Qt::ItemIsUserCheckable);
            ligne->setCheckState(0, Qt::Unchecked);
            ligne->setData(0, kExportationPointeur, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
        }
    }
    // Only the classes are sorted, by the text of their first column; pupils keep the order of the
    // school's classes. Each pointer moves with its row, so sorting does not break the link.
    lstClasse->sortItems(0, Qt::AscendingOrder);
}

void TFrmAssistantExportation::rbToutEcoleClick()
{
    lstClasse->setVisible(false);
    LstEleve->setVisible(false);
}

void TFrmAssistantExportation::rbListeClasseClick()
{
    LstEleve->setVisible(false);
    lstClasse->setVisible(true);
}

void TFrmAssistantExportation::rbListeEleveClick()
{
    lstClasse->setVisible(false);
    LstEleve->setVisible(true);
}

// The checked radio button decides, not the visible list: ticks left in the other list are
// ignored. When neither list button is checked, the whole school is taken. Chosen pupils come back
// in row order, and with none ticked the list is empty.
QList<TEleve *> TFrmAssistantExportation::ElevesChoisis() const
{
    if (!m_ecole)
        return {};
    if (rbListeClasse->isChecked()) {
        QList<TClasse *> classes;
        for (int i = 0; i < lstClasse->topLevelItemCount(); ++i)
            if (lstClasse->topLevelItem(i)->checkState(0) == Qt::Checked)
                classes.append(ExportationObjet<TClasse>(lstClasse->topLevelItem(i)));
        return ElevesCpmsClasses(classes);
    }
    if (rbListeEleve->isChecked()) {
        QList<TEleve *> eleves;
        for (int i = 0; i < LstEleve->topLevelItemCount(); ++i)
            if (LstEleve->topLevelItem(i)->checkState(0) == Qt::Checked)
                eleves.append(ExportationObjet<TEleve>(LstEleve->topLevelItem(i)));
        return eleves;
    }
    return ElevesCpmsEcole(*m_ecole);
}

void TFrmAssistantExportation::wmWizard1Finish()
{
    // The choice is read before the path is asked, so the file holds the pupils ticked at the
    // moment of finishing.
    const QList<TEleve *> eleves = ElevesChoisis();
    const QString nom = NomFichierCpms(GlobalParams.FASE, Clock::Today().ToDate()) + QStringLiteral(".csv");
    QString chemin = ExportationDemandeFichier()
                         ? ExportationDemandeFichier()(this, nom)
                         : QFileDialog::getSaveFileName(this, QString(), nom, QStringLiteral("Fichiers CSV (*.csv)"));
    // Giving up the file choice also ends the wizard: it closes as accepted with nothing written.
    if (chemin.isEmpty()) {
        accept();
        return;
    }
    // Completes a name typed without extension: "liste" becomes "liste.csv", while "liste.txt" is
    // kept.
    if (QFileInfo(chemin).suffix().isEmpty())
        chemin += QStringLiteral(".csv");
    // When the write reports failure the wizard stays open with its choices, so the user can
    // finish again with another path.
    if (EnregistreFichierCpms(chemin, eleves))
        accept();
}

void RegisterExportationCpmsCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("ExportCPMS1");
    command.Caption = QStringLiteral("Exportation CPMS");
    command.Action = [](TFrmMain &main) {
        // Delivers the events still queued before the wizard reads the main window's school.
        QCoreApplication::sendPostedEvents();
        TFrmAssistantExportation wizard(&main);
        // Must come before ShowModal, whose first show fills the lists. The wizard lives on the
        // stack and is gone once the command returns.
        wizard.SetEcole(main.Ecole());
        ShowModal(wizard);
    };
    RegisterModuleCommand(std::move(command));
}
