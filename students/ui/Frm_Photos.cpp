/*
 * Shows the year's pupils in a tree, displays the current one's name, class and stored photo, and
 * lets a picture picked in the file panel be stored for that pupil or the stored one be erased.
 * Showing the window builds a fresh TEcole and fills the tree from it, so the nodes point into
 * m_ecole and must be cleared before it is replaced or freed. A change of current node runs
 * ShowEleve, which records in m_photoAffichee whether a photo is on view; erasing and exporting
 * depend on that flag. Saving and erasing arrive as window messages through customEvent.
 */
#include "students/ui/Frm_Photos.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Search.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_Photos2.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The static inside the function is built on first use, so it can be set at start-up whatever the
// order in which globals are initialised. It starts empty, and an empty std::function tests false,
// which sends mnuExporterlaphotoClick to the save dialog.
TDemandeFichierExportPhoto &PhotosDemandeExport()
{
    static TDemandeFichierExportPhoto demande;
    return demande;
}

} // namespace

void SetDemandeFichierExportPhoto(TDemandeFichierExportPhoto demande)
{
    PhotosDemandeExport() = std::move(demande);
}

TFrmPhoto::TFrmPhoto(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPhoto"));
    setWindowTitle(QStringLiteral("Gestion des photos d'élèves"));
    auto *titre = new QLabel(QStringLiteral("Gestion des Photos"), this);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 4);
    titre->setFont(gras);

    btnElevesRadies = new QToolButton(this);
    btnElevesRadies->setObjectName(QStringLiteral("btnElevesRadies"));
    btnElevesRadies->setText(QStringLiteral("..."));
    btnElevesRadies->setToolTip(QStringLiteral("Rechercher un élève"));
    Treeview1 = new QTreeWidget(this);
    Treeview1->setObjectName(QStringLiteral("Treeview1"));
    Treeview1->setHeaderHidden(true);
    edNomPrenom = new QLineEdit(this);
    edNomPrenom->setObjectName(QStringLiteral("edNomPrenom"));
    edNomPrenom->setReadOnly(true);
    edClasse = new QLineEdit(this);
    edClasse->setObjectName(QStringLiteral("edClasse"));
    edClasse->setReadOnly(true);
    ImagePhoto = new QLabel(this);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    // AffichePhotoEleve draws into an image of the label's own size, so this fixed size decides
    // both the pixels shown and those exported.
    ImagePhoto->setFixedSize(49, 65);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    mnuExporterlaphoto = PopupMenu1->addAction(QStringLiteral("Exporter la photo"));
    mnuExporterlaphoto->setObjectName(QStringLiteral("mnuExporterlaphoto"));
    mnuExporterlaphoto->setEnabled(false);
    Fichiers = new TPanneauFichiersPhotos(this);
    SpeedButton3 = new QPushButton(QStringLiteral("Transfert automatique"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setToolTip(QStringLiteral("Transfert automatique des photos"));
    btnAndroid = new QPushButton(QStringLiteral("Scanner"), this);
    btnAndroid->setObjectName(QStringLiteral("btnAndroid"));
    btnAndroid->setToolTip(QStringLiteral("Transfert automatique des photos"));

    auto *recherche = new QHBoxLayout;
    recherche->addWidget(new QLabel(QStringLiteral("Liste des élèves"), this), 1);
    recherche->addWidget(btnElevesRadies);
    auto *gauche = new QVBoxLayout;
    gauche->addLayout(recherche);
    gauche->addWidget(Treeview1, 1);
    auto *eleve = new QGridLayout;
    eleve->addWidget(new QLabel(QStringLiteral("Nom et prénom:"), this), 0, 0);
    eleve->addWidget(edNomPrenom, 0, 1);
    eleve->addWidget(new QLabel(QStringLiteral("Classe:"), this), 1, 0);
    eleve->addWidget(edClasse, 1, 1);
    eleve->addWidget(ImagePhoto, 0, 2, 2, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(SpeedButton3);
    boutons->addWidget(btnAndroid);
    boutons->addStretch(1);
    auto *droite = new QVBoxLayout;
    droite->addLayout(eleve);
    droite->addWidget(Fichiers, 1);
    droite->addLayout(boutons);
    auto *corps = new QHBoxLayout;
    corps->addLayout(gauche, 1);
    corps->addLayout(droite, 2);
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(titre);
    tout->addLayout(corps, 1);

    connect(btnElevesRadies, &QToolButton::clicked, this, &TFrmPhoto::btnElevesRadiesClick);
    // currentItemChanged also fires for keyboard moves and for a current item set by code, which a
    // click signal would miss. The lambda ignores the two items because ShowEleve reads the
    // current one itself.
    connect(Treeview1, &QTreeWidget::currentItemChanged, this, [this] { ShowEleve(); });
    connect(ImagePhoto, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(ImagePhoto->mapToGlobal(pos));
    });
    connect(mnuExporterlaphoto, &QAction::triggered, this, &TFrmPhoto::mnuExporterlaphotoClick);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFrmPhoto::SpeedButton3Click);
    connect(btnAndroid, &QPushButton::clicked, this, &TFrmPhoto::btnAndroidClick);
}

TFrmPhoto::~TFrmPhoto()
{
    // The tree's nodes point into the year: gone first.
    Treeview1->clear();
}

void TFrmPhoto::showEvent(QShowEvent *event)
{
    btnAndroid->setVisible(GlobalParams.NEW_SCAN);
    Fichiers->SetAngle(0);
    // Rebuilt when shown (the pupils may have changed meanwhile), not at
    // each activation: the questions' boxes would otherwise lose the
    // selection they were asked about.
    LoadTree();
    if (Fichiers->edDossier->text().trimmed().isEmpty())
        Fichiers->VideListe();
    QWidget::showEvent(event);
}

void TFrmPhoto::closeEvent(QCloseEvent *event)
{
    VideEleve();
    // Nodes first, then the year they point into. m_ecole stays null until LoadTree runs again,
    // which is why the import slots test it.
    Treeview1->clear();
    m_ecole.reset();
    Fichiers->Vide();
    QWidget::closeEvent(event);
}

void TFrmPhoto::LoadTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    VideEleve();
    // The old nodes hold pointers to pupils of the old year, and the assignment to m_ecole below
    // destroys that year. The tree must be empty by then, or its nodes would point at freed
    // pupils.
    Treeview1->clear();
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false,
                                          TDateTime(), std::nullopt, false);
    m_ecole = std::move(ecole);
    FillTreeNTEcole(m_ecole.get(), Treeview1, false, kTriParClasse, kCycleTous);
    Treeview1->setFocus();
    if (QTreeWidgetItem *premier = Treeview1->topLevelItem(0))
        premier->setExpanded(true);
    QApplication::restoreOverrideCursor();
}

TEleve *TFrmPhoto::EleveSelectionne() const
{
    // No current node and a node that is not a pupil both give null, so callers need a single
    // test. NodeEleve is asked only once IsNodeEleve has accepted the node.
    QTreeWidgetItem *noeud = Treeview1->currentItem();
    return noeud && IsNodeEleve(noeud) ? NodeEleve(noeud) : nullptr;
}

void TFrmPhoto::VideEleve()
{
    edNomPrenom->clear();
    edClasse->clear();
    ImagePhoto->clear();
    m_photoAffichee = false;
}

void TFrmPhoto::ShowEleve()
{
    VideEleve();
    TEleve *eleve = EleveSelectionne();
    if (!eleve)
        return;
    edClasse->setText(eleve->Classe ? eleve->Classe->GetLibelle() : QString());
    edNomPrenom->setText(eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    m_photoAffichee = AffichePhotoEleve(eleve, ImagePhoto);
    // AffichePhotoEleve writes "Pas de photo" in the label when there is none; this window removes
    // the text and leaves the small frame blank.
    if (!m_photoAffichee)
        ImagePhoto->clear();
}

void TFrmPhoto::customEvent(QEvent *event)
{
    // Events of another type go to the base class. Messages other than the two below are dropped
    // without effect.
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    if (message->Message() == MSG_ENREGISTRER)
        Enregistre();
    else if (message->Message() == MSG_SUPPRIMER)
        Efface();
}

void TFrmPhoto::Enregistre()
{
    TEleve *eleve = EleveSelectionne();
    if (!eleve)
        return;
    if (Fichiers->Apercu().isNull()) {
        ShowInfo(QStringLiteral("Vous devez choisir un fichier de photo"));
        return;
    }
    if (!Treeview1->currentItem()->parent()) {
        ShowInfo(QStringLiteral("Vous devez sélectionner un élève dans l'arborescence"));
        return;
    }
    // False means that the user refused or that nothing was stored, and the display stays as it
    // was. On success the photo is read back from the pupil, so the label shows what was stored
    // rather than the preview.
    if (AppliquePhotoEleve(*eleve, Fichiers->Apercu()))
        ShowEleve();
}

void TFrmPhoto::Efface()
{
    TEleve *eleve = EleveSelectionne();
    if (!eleve || !m_photoAffichee)
        return;
    if (EffacePhotoEleve(*eleve))
        ShowEleve();
}

void TFrmPhoto::btnElevesRadiesClick()
{
    TFrmSearch recherche(m_ecole.get(), Treeview1, this);
    ShowModal(recherche);
}

void TFrmPhoto::PopupMenu1Popup()
{
    mnuExporterlaphoto->setEnabled(m_photoAffichee);
}

void TFrmPhoto::mnuExporterlaphotoClick()
{
    if (!m_photoAffichee)
        return;
    const QString fichier =
        PhotosDemandeExport()
            ? PhotosDemandeExport()(this)
            : QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Bitmaps (*.bmp)"));
    if (fichier.isEmpty())
        return;
    // The file receives the drawing held by the label, 49 by 65 pixels, not the picture stored for
    // the pupil. The format is BMP whatever extension was typed.
    if (!ImagePhoto->pixmap().toImage().save(fichier, "BMP"))
        ShowWarning(QStringLiteral("La photo ne peut pas être enregistrée dans %1.").arg(fichier));
}

void TFrmPhoto::SpeedButton3Click()
{
    if (m_ecole)
        ImportAutomatiquePhotos(*Fichiers, *m_ecole, GlobalParams.NEW_SCAN);
    // The import may have given the current pupil a new photo, so the display is read again
    // whatever the outcome.
    ShowEleve();
}

void TFrmPhoto::btnAndroidClick()
{
    if (m_ecole)
        ImportTelephonePhotos(*Fichiers, *m_ecole, GlobalParams.NEW_SCAN);
    ShowEleve();
}

void RegisterPhotoCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("SpeedButton12");
    command.Caption = QStringLiteral("Gestion des Photos");
    command.Action = [](TFrmMain &main) {
        // DockModuleForm takes a factory, so the form is read back afterwards; the cast gives null
        // if the docked form is of another class. Calling show then reaches showEvent, which loads
        // the tree.
        main.DockModuleForm([](QWidget *parent) { return new TFrmPhoto(parent); }, 0);
        if (auto *form = qobject_cast<TFrmPhoto *>(main.DockedForm()))
            form->show();
    };
    RegisterModuleCommand(std::move(command));
}
