/*
 * Runs a modal dialog that takes a destination and a source pupil file and hands them to
 * FusionDossiers for merging or archiving. The lists are refilled from the year object when the
 * dialog is shown, and the actions look their pupils up again from the ids stored in the combos.
 * SetEcole must come before showing: without a year the lists stay empty and the actions return at
 * once. A merge leaves the dialog open, while a successful archive refreshes the main window's
 * tree and closes it.
 */
#include "students/ui/Frm_FusionDossierDoublon.h"

#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "students/FusionDossiers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

void FfdRemplit(QComboBox *combo, const QList<TEleve *> &eleves)
{
    // Qt selects the first item added to an empty combo and emits currentIndexChanged; blocking
    // keeps the id labels from following these passing states.
    combo->blockSignals(true);
    combo->clear();
    for (TEleve *e : eleves)
        combo->addItem(e->GetNomPrenom(), e->ELEVE_ID);
    // Sorting moves whole items, so each name keeps its ELEVE_ID as user data.
    combo->model()->sort(0);
    // With no current item, currentData() is invalid and Eleve() gives null until the user
    // chooses.
    combo->setCurrentIndex(-1);
    combo->blockSignals(false);
}

} // namespace

TFrmFusionDossierDoublon::TFrmFusionDossierDoublon(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFusionDossierDoublon"));
    setWindowTitle(QStringLiteral("Fusion Dossier Doublon"));
    auto *racine = new QVBoxLayout(this);
    auto *grille = new QGridLayout;
    cmbListeEleve = new QComboBox;
    cmbListeEleve->setObjectName(QStringLiteral("cmbListeEleve"));
    lblEleveID = new QLabel;
    lblEleveID->setObjectName(QStringLiteral("lblEleveID"));
    cmbListeEleveRadie = new QComboBox;
    cmbListeEleveRadie->setObjectName(QStringLiteral("cmbListeEleveRadie"));
    lblEleveIDOld = new QLabel;
    lblEleveIDOld->setObjectName(QStringLiteral("lblEleveIDOld"));
    grille->addWidget(new QLabel(QStringLiteral("Eleve de destination:")), 0, 0);
    grille->addWidget(cmbListeEleve, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("ID de l'élève :")), 0, 2);
    grille->addWidget(lblEleveID, 0, 3);
    grille->addWidget(new QLabel(QStringLiteral("Eleve source:")), 1, 0);
    grille->addWidget(cmbListeEleveRadie, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("ID de l'élève :")), 1, 2);
    grille->addWidget(lblEleveIDOld, 1, 3);
    racine->addLayout(grille);
    auto *boutons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Démarrer la fusion"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Archiver l'élève en doublon"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Inverser"));
    Button3->setObjectName(QStringLiteral("Button3"));
    boutons->addWidget(Button1);
    boutons->addWidget(Button2);
    boutons->addWidget(Button3);
    racine->addLayout(boutons);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    racine->addWidget(Memo1);

    connect(cmbListeEleve, &QComboBox::currentIndexChanged, this, [this] {
        TEleve *e = Eleve(cmbListeEleve);
        lblEleveID->setText(e ? QString::number(e->ELEVE_ID) : QString());
    });
    connect(cmbListeEleveRadie, &QComboBox::currentIndexChanged, this, [this] {
        TEleve *e = Eleve(cmbListeEleveRadie);
        lblEleveIDOld->setText(e ? QString::number(e->ELEVE_ID) : QString());
    });
    connect(Button1, &QPushButton::clicked, this, [this] { DemarreFusion(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Archive(); });
    // Swaps the two roles by refilling both lists, which also drops the current choices.
    connect(Button3, &QPushButton::clicked, this, [this] { LoadListes(!m_inverse); });
}

void TFrmFusionDossierDoublon::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmFusionDossierDoublon::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; skipping them keeps the choices already made.
    if (!event->spontaneous())
        LoadListes(false);
}

void TFrmFusionDossierDoublon::LoadListes(bool inverse)
{
    m_inverse = inverse;
    QList<TEleve *> presents, sortis;
    if (m_ecole)
        m_ecole->GetElevesDoublonsMatricule(presents, sortis);
    FfdRemplit(cmbListeEleve, inverse ? sortis : presents);
    FfdRemplit(cmbListeEleveRadie, inverse ? presents : sortis);
    // The refill emitted no signal, so the labels would otherwise still show the ids of the former
    // choices.
    lblEleveID->clear();
    lblEleveIDOld->clear();
}

// Goes from the chosen item's id to the pupil object at each use, so no pointer is kept between
// actions; null without a year or a choice.
TEleve *TFrmFusionDossierDoublon::Eleve(QComboBox *combo) const
{
    const QVariant id = combo->currentData();
    return m_ecole && id.isValid() ? m_ecole->GetEleveById(id.toInt()) : nullptr;
}

void TFrmFusionDossierDoublon::DemarreFusion()
{
    TEleve *source = Eleve(cmbListeEleveRadie);
    TEleve *destination = Eleve(cmbListeEleve);
    if (!source || !destination)
        return;
    // Filled by the merge and appended to the memo, so the lines of successive merges add up.
    QStringList journal;
    FusionDossiers::FusionneDoublon(*m_ecole, source->ELEVE_ID, source->GetNomPrenom(), destination->ELEVE_ID,
                                    destination->GetNomPrenom(), journal);
    for (const QString &ligne : journal)
        Memo1->appendPlainText(ligne);
}

void TFrmFusionDossierDoublon::Archive()
{
    TEleve *source = Eleve(cmbListeEleveRadie);
    TEleve *destination = Eleve(cmbListeEleve);
    if (!source || !destination)
        return;
    // Copied out beforehand, because the id is needed after the archiving to reselect the pupil in
    // the tree.
    const int destinationId = destination->ELEVE_ID;
    // On false the dialog stays open with both choices intact.
    if (!FusionDossiers::ArchiveDoublon(*m_ecole, source->ELEVE_ID, source->GetNomPrenom(), destinationId,
                                        destination->GetNomPrenom()))
        return;
    Memo1->appendPlainText(QStringLiteral("Eleve archivé"));
    if (TFrmMain *main = TFrmMain::Instance())
        main->RefreshTreeAndReselectStudent(destinationId);
    accept();
}

void RegisterFusionDossierDoublonCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("FusionDossierEleveDoublon1");
    command.Caption = QStringLiteral("Fusion Dossier Eleve Doublon");
    command.Action = [](TFrmMain &main) {
        TFrmFusionDossierDoublon dialog(&main);
        // Has to precede ShowModal, since the show event fills the lists from this year.
        dialog.SetEcole(main.Ecole());
        ShowModal(dialog);
    };
    RegisterModuleCommand(std::move(command));
}
