/*
 * Provides the panel that lists a folder's pictures and previews one, the photo operations shared
 * by both photo windows, and a window that follows the pupil selected elsewhere in the program. A
 * click in the list decodes the file, turns it by the panel's angle and keeps it at full size in
 * m_apercu, from which a pupil's photo is stored. The automatic imports work on the panel's
 * folder, list and angle instead; the phone and scanner imports first fill that folder and list,
 * then run the same routine. The window owns neither its year nor its pupil: selection messages
 * set or drop m_eleve.
 */
#include "students/ui/Frm_Photos2.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/WindowMessages.h"
#include "students/PhotosEleves.h"
#include "students/TelephoneScanner.h"
#include "students/ui/FolderTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The hourglass while a picture is decoded or stored.
struct TPhotos2Sablier
{
    // Qt keeps override cursors on a stack, so each push needs its own pop. Tying the pair to a
    // scope restores the cursor on early returns too, and lets two of these objects nest.
    TPhotos2Sablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TPhotos2Sablier() { QApplication::restoreOverrideCursor(); }
};

QToolButton *Photos2Bouton(const QString &texte, const QString &bulle, const char *nom, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(texte);
    b->setToolTip(bulle);
    b->setObjectName(QLatin1String(nom));
    return b;
}

QPushButton *Photos2Poussoir(const QString &texte, const QString &bulle, const char *nom, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setToolTip(bulle);
    b->setObjectName(QLatin1String(nom));
    return b;
}

} // namespace

// ------------------------------------------------------------- the panel

TPanneauFichiersPhotos::TPanneauFichiersPhotos(QWidget *parent) : QWidget(parent)
{
    edDossier = new QLineEdit(this);
    edDossier->setObjectName(QStringLiteral("edDossier"));
    edDossier->setReadOnly(true);
    SpeedButton2 = Photos2Bouton(QStringLiteral("..."), QStringLiteral("Selection d'un répertoire de photos"),
                                 "SpeedButton2", this);
    FileListPhoto = new QListWidget(this);
    FileListPhoto->setObjectName(QStringLiteral("FileListPhoto"));
    lblTaille = new QLabel(this);
    lblTaille->setObjectName(QStringLiteral("lblTaille"));
    SpeedButton1 = Photos2Bouton(QStringLiteral("1:1"), QStringLiteral("Taille réelle de l'image "),
                                 "SpeedButton1", this);
    SpeedButton4 = Photos2Bouton(QStringLiteral("↺"), QStringLiteral("Appliquer une rotation sur les photos"),
                                 "SpeedButton4", this);
    lblRotation = new QLabel(LibelleRotation(0), this);
    lblRotation->setObjectName(QStringLiteral("lblRotation"));
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setMinimumSize(240, 240);
    Preview->setFrameShape(QFrame::StyledPanel);

    auto *dossier = new QHBoxLayout;
    dossier->addWidget(edDossier, 1);
    dossier->addWidget(SpeedButton2);
    auto *gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Liste des fichiers de photos:"), this));
    gauche->addLayout(dossier);
    gauche->addWidget(FileListPhoto, 1);
    auto *outils = new QHBoxLayout;
    outils->addWidget(lblTaille, 1);
    outils->addWidget(SpeedButton1);
    outils->addWidget(SpeedButton4);
    outils->addWidget(lblRotation);
    auto *droite = new QVBoxLayout;
    droite->addWidget(new QLabel(QStringLiteral("Aperçu de la photo:"), this));
    droite->addLayout(outils);
    droite->addWidget(Preview, 1);
    auto *tout = new QHBoxLayout(this);
    // The panel sits inside the layouts of the photo windows, which already have margins; its own
    // would add to them.
    tout->setContentsMargins(0, 0, 0, 0);
    tout->addLayout(gauche, 1);
    tout->addLayout(droite, 1);

    connect(SpeedButton2, &QToolButton::clicked, this, &TPanneauFichiersPhotos::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TPanneauFichiersPhotos::SpeedButton1Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TPanneauFichiersPhotos::SpeedButton4Click);
    // itemClicked comes from the user's clicks and not from setCurrentRow. ImportAutomatiquePhotos
    // relies on this to move the highlight along the list without decoding each picture a second
    // time.
    connect(FileListPhoto, &QListWidget::itemClicked, this, &TPanneauFichiersPhotos::FileListPhotoClick);
}

// Returns the names in row order. ImportAutomatiquePhotos passes this list to the import and uses
// the index it gets back as a row number, so the two orders must stay the same.
QStringList TPanneauFichiersPhotos::Fichiers() const
{
    QStringList noms;
    for (int i = 0; i < FileListPhoto->count(); ++i)
        noms << FileListPhoto->item(i)->text();
    return noms;
}

void TPanneauFichiersPhotos::SetDossier(const QString &dossier, const QStringList &fichiers)
{
    // m_dossier keeps the path as received, for building file names, while the edit box shows it
    // with the system's separators: on Windows, C:/Photos is displayed as C:\Photos. Read the
    // folder from m_dossier, not from the box.
    m_dossier = dossier;
    edDossier->setText(QDir::toNativeSeparators(dossier));
    edDossier->setToolTip(edDossier->text());
    FileListPhoto->clear();
    FileListPhoto->addItems(fichiers);
}

void TPanneauFichiersPhotos::SetAngle(int angle)
{
    // Changes the angle and its label but does not redraw the preview; a caller that wants the
    // current picture turned must run FileListPhotoClick afterwards, as SpeedButton4Click does.
    m_angle = angle;
    lblRotation->setText(LibelleRotation(angle));
}

void TPanneauFichiersPhotos::VideListe()
{
    // Removes the rows alone: the folder, the preview and the angle are kept. Vide is the full
    // reset, apart from the angle, which the windows set back to 0 when they are shown.
    FileListPhoto->clear();
}

void TPanneauFichiersPhotos::Vide()
{
    m_dossier.clear();
    edDossier->clear();
    edDossier->setToolTip(QString());
    FileListPhoto->clear();
    lblTaille->clear();
    AfficheApercu(QImage());
}

void TPanneauFichiersPhotos::SpeedButton2Click()
{
    TDlgSelectDirectory dialogue(this);
    if (!edDossier->text().trimmed().isEmpty())
        dialogue.SetDirectory(m_dossier);
    // Cancelling leaves the folder, the list and the preview as they were.
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    SetDossier(dialogue.Directory(), dialogue.Files());
}

void TPanneauFichiersPhotos::FileListPhotoClick()
{
    // SpeedButton4Click also calls this, possibly with nothing chosen, so a missing row or an
    // empty folder simply ends the call.
    QListWidgetItem *item = FileListPhoto->currentItem();
    if (!item || m_dossier.isEmpty())
        return;
    TPhotos2Sablier sablier;
    QString erreur;
    const QImage image = LitPhotoFichier(QDir(m_dossier).filePath(item->text()), &erreur);
    if (image.isNull()) {
        // A file that is no picture is only reported.
        AfficheApercu(QImage());
        lblTaille->clear();
        // The two-argument form of arg replaces both markers in one pass. With chained calls, a
        // file named "a%2.jpg" would have its own %2 replaced by the error text.
        ShowWarning(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(item->text(), erreur));
        return;
    }
    // The file is decoded again on each call and turned by the total angle, so successive
    // rotations do not add up on an already turned picture. The size shown next is that of the
    // turned picture, not of the file.
    AfficheApercu(TournePhoto(image, m_angle));
    lblTaille->setText(QStringLiteral("Taille image:(%1x%2)").arg(m_apercu.width()).arg(m_apercu.height()));
}

void TPanneauFichiersPhotos::SpeedButton1Click()
{
    QListWidgetItem *item = FileListPhoto->currentItem();
    if (m_apercu.isNull() || !item)
        return;
    // ShowFile gets the folder and the file name, not m_apercu, and the window opens only if it
    // returns true. The row is therefore needed as well as a preview.
    TFrmPreviewImage apercu(this);
    if (apercu.ShowFile(m_dossier + QLatin1Char('/'), item->text()))
        apercu.ShowModal();
}

void TPanneauFichiersPhotos::SpeedButton4Click()
{
    SetAngle(AngleRotationSuivant(m_angle));
    FileListPhotoClick();
}

void TPanneauFichiersPhotos::AfficheApercu(const QImage &image)
{
    // The full-size picture is what Apercu gives to AppliquePhotoEleve; the scaling below serves
    // the display alone and must not be written back here.
    m_apercu = image;
    if (image.isNull()) {
        Preview->clear();
        return;
    }
    // boundedTo keeps a small picture from being enlarged, and expandedTo keeps both sides of the
    // box at 1 or more. In a 240x240 label, a 1200x1600 picture gets a 240x240 box and is drawn at
    // 180x240, while a 100x80 one gets a 100x80 box and keeps its size.
    Preview->setPixmap(
        QPixmap::fromImage(image.scaled(Preview->size().boundedTo(image.size()).expandedTo(QSize(1, 1)),
                                        Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// --------------------------------------------------------- shared steps

bool ImportAutomatiquePhotos(TPanneauFichiersPhotos &panneau, const TEcole &ecole, bool deplacer)
{
    const QStringList fichiers = panneau.Fichiers();
    if (fichiers.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez sélectionner le répertoire contenant les photos des élèves."));
        return false;
    }
    // The question is asked once for the whole run because existing photos are replaced without
    // asking pupil by pupil. A refusal returns false, which ImportFromScanner takes as a reason
    // not to archive.
    if (!AskConfirmation(
            QStringLiteral("Voulez-vous débuter la procédure automatique de reprise des photos ?\n"
                           "Les anciennes photos seront mise à jour automatiquement et sans "
                           "confirmation.")))
        return false;
    TResultatImportPhotos resultat;
    {
        // The inner block ends the hourglass before the closing message is shown.
        TPhotos2Sablier sablier;
        resultat = ImportePhotosDossier(ecole, panneau.Dossier(), fichiers, panneau.Angle(),
                                        [&panneau](int i, const QString &) {
                                            // The list follows the import (the picture is
                                            // decoded once, by the import).
                                            panneau.FileListPhoto->setCurrentRow(i);
                                            return true;
                                        });
    }
    // An empty text means that there is nothing to report, and no box is opened.
    const QString message = MessageFinImportPhotos(resultat);
    if (!message.isEmpty())
        ShowInfo(message);
    // This has to follow the import, which reads the files from the panel's folder.
    if (deplacer)
        DeplacePhotosTraitees(fichiers);
    // Returns whether the import ran to its end, not whether any photo was found or stored.
    return resultat.Termine;
}

void ImportTelephonePhotos(TPanneauFichiersPhotos &panneau, const TEcole &ecole, bool deplacer)
{
    std::unique_ptr<TTelephoneScanner> telephone = CreeTelephoneScanner();
    // With no phone support the function ends silently; a phone that is merely not connected gets
    // the warning below.
    if (!telephone->Disponible())
        return;
    if (!telephone->EstConnecte()) {
        ShowWarning(
            QStringLiteral("Veuillez vérifier si votre appareil est allumé et connecté à votre ordinateur."));
        return;
    }
    const QString dossier = DossierPhotoScan();
    // mkpath creates the missing parent folders as well and succeeds when the folder already
    // exists.
    QDir().mkpath(dossier);
    telephone->CopieNouvellesImages(dossier);
    // The folder is listed after the copy, and the names taken off the phone come from that list,
    // so a picture that did not reach the folder is not named for removal. Photos left there by an
    // earlier import that was refused can be listed again with the new ones.
    panneau.SetDossier(dossier, ListePhotosDossier(dossier));
    for (const QString &nom : panneau.Fichiers())
        telephone->SupprimeDepuisDossier(dossier, nom);
    // The phone has been dealt with by now. A refusal at the confirmation asked here leaves the
    // copied pictures in the folder.
    ImportAutomatiquePhotos(panneau, ecole, deplacer);
}

bool AffichePhotoEleve(TEleve *eleve, QLabel *cible)
{
    QImage photo;
    // A null pupil is treated like a pupil without a photo. The result tells the caller whether a
    // picture is on view, and both windows keep it in m_photoAffichee.
    if (!eleve || !eleve->GetPhoto(photo)) {
        cible->clear();
        cible->setText(QStringLiteral("Pas de photo"));
        return false;
    }
    // The drawing takes the label's current size, 49x65 in one window and 114x152 in the other, so
    // the label must have its final size before this call.
    QImage dessin(cible->size(), QImage::Format_RGB32);
    StretchBitmap(photo, dessin, false);
    cible->setPixmap(QPixmap::fromImage(dessin));
    return true;
}

bool AppliquePhotoEleve(TEleve &eleve, const QImage &apercu)
{
    QImage actuelle;
    // The question is asked only when a photo would be replaced; a first photo is stored at once.
    // The hourglass starts after the answer so that it does not cover the question.
    if (eleve.GetPhoto(actuelle) &&
        !AskConfirmation(QStringLiteral("Voulez-vous remplacer la photo actuelle ?")))
        return false;
    TPhotos2Sablier sablier;
    return eleve.SavePhoto(PreparePhotoEleve(apercu), true);
}

bool EffacePhotoEleve(TEleve &eleve)
{
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'effacement de cette photo ?")))
        return false;
    // Erasing is saving a null image, so it goes through the same SavePhoto as a replacement.
    return eleve.SavePhoto(QImage(), true);
}

// ------------------------------------------------------------ the window

TFrmPhoto2::TFrmPhoto2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPhoto2"));
    setWindowTitle(QStringLiteral("Gestion des photos d'élèves"));
    auto *titre = new QLabel(QStringLiteral("Gestion des photos"), this);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 4);
    titre->setFont(gras);

    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblNom = new QLabel(this);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblPrenom = new QLabel(this);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    ImagePhoto = new QLabel(QStringLiteral("Pas de photo"), this);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    // AffichePhotoEleve scales the photo to this size, so changing it changes the drawing too.
    ImagePhoto->setFixedSize(114, 152);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->setFrameShape(QFrame::StyledPanel);
    Fichiers = new TPanneauFichiersPhotos(this);
    PNGButton1 = Photos2Poussoir(QStringLiteral("Appliquer"), QStringLiteral("Appliquer la photo à l'élève"),
                                 "PNGButton1", this);
    PNGButton2 =
        Photos2Poussoir(QStringLiteral("Effacer"), QStringLiteral("Effacer la photo"), "PNGButton2", this);
    btnTransfertAutomatique =
        Photos2Poussoir(QStringLiteral("Transfert automatique"),
                        QStringLiteral("Transfert automatique des photos"), "btnTransfertAutomatique", this);
    btnAndroid = Photos2Poussoir(QStringLiteral("Scanner"),
                                 QStringLiteral("Transfert automatique des photos"), "btnAndroid", this);
    btnEnvoyer = Photos2Poussoir(QStringLiteral("Envoyer les photos"), QStringLiteral("Envoyer les photos"),
                                 "btnEnvoyer", this);

    auto *eleve = new QGridLayout;
    eleve->addWidget(new QLabel(QStringLiteral("Classe:"), this), 0, 0);
    eleve->addWidget(lblClasse, 0, 1);
    eleve->addWidget(new QLabel(QStringLiteral("Nom:"), this), 1, 0);
    eleve->addWidget(lblNom, 1, 1);
    eleve->addWidget(new QLabel(QStringLiteral("Prénom:"), this), 2, 0);
    eleve->addWidget(lblPrenom, 2, 1);
    eleve->addWidget(ImagePhoto, 0, 2, 4, 1);
    eleve->setColumnStretch(1, 1);
    auto *boutons = new QHBoxLayout;
    for (QPushButton *b : {PNGButton1, PNGButton2, btnTransfertAutomatique, btnAndroid, btnEnvoyer})
        boutons->addWidget(b);
    boutons->addStretch(1);
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(titre);
    tout->addLayout(eleve);
    tout->addWidget(Fichiers, 1);
    tout->addLayout(boutons);

    connect(PNGButton1, &QPushButton::clicked, this, &TFrmPhoto2::PNGButton1Click);
    connect(PNGButton2, &QPushButton::clicked, this, &TFrmPhoto2::PNGButton2Click);
    connect(btnTransfertAutomatique, &QPushButton::clicked, this, &TFrmPhoto2::btnTransfertAutomatiqueClick);
    connect(btnAndroid, &QPushButton::clicked, this, &TFrmPhoto2::PNGButton3Click);
    connect(btnEnvoyer, &QPushButton::clicked, this, &TFrmPhoto2::btnEnvoyerClick);
}

void TFrmPhoto2::showEvent(QShowEvent *event)
{
    // SCAN_2026 decides which of the two buttons is seen: the scanner one when it is set, the one
    // that sends photos when it is not.
    btnAndroid->setVisible(GlobalParams.SCAN_2026);
    btnEnvoyer->setVisible(!GlobalParams.SCAN_2026);
    Fichiers->SetAngle(0);
    // Empties the labels but keeps m_eleve. RegisterPhotos2Command replays the selection after
    // show to fill them again.
    VideEleve();
    if (Fichiers->edDossier->text().trimmed().isEmpty())
        Fichiers->VideListe();
    QWidget::showEvent(event);
}

void TFrmPhoto2::closeEvent(QCloseEvent *event)
{
    VideEleve();
    Fichiers->Vide();
    QWidget::closeEvent(event);
}

void TFrmPhoto2::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_ELEVE_SELECTIONNE:
        // The old pupil is dropped before the message is examined, so a selection without both
        // parameters leaves no pupil chosen.
        m_eleve = nullptr;
        VideEleve();
        if (message->WParam && message->LParam) {
            m_eleve = message->WParamAs<TEleve>();
            ShowEleve();
        }
        break;
    case MSG_CLASSE_SELECTIONNEE:
    case MSG_ARBRES_RECONSTRUITS: // the year's pupils are about to be made anew
        // m_eleve is not owned here. It must be dropped before the pupils are destroyed, or the
        // buttons would later work on a freed object.
        m_eleve = nullptr;
        VideEleve();
        break;
    default:
        break;
    }
}

void TFrmPhoto2::VideEleve()
{
    lblClasse->clear();
    lblNom->clear();
    lblPrenom->clear();
    ImagePhoto->clear();
    ImagePhoto->setText(QStringLiteral("Pas de photo"));
    m_photoAffichee = false;
}

void TFrmPhoto2::ShowEleve()
{
    // Without a pupil the labels are left untouched, so callers that need them emptied call
    // VideEleve first.
    if (!m_eleve)
        return;
    lblClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString());
    lblNom->setText(m_eleve->GetNomMajuscule());
    lblPrenom->setText(m_eleve->PRENOM);
    m_photoAffichee = AffichePhotoEleve(m_eleve, ImagePhoto);
}

void TFrmPhoto2::PNGButton1Click()
{
    if (!m_eleve) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un élève dans l'arborescence"));
        return;
    }
    if (Fichiers->Apercu().isNull()) {
        ShowInfo(QStringLiteral("Vous devez choisir un fichier de photo"));
        return;
    }
    if (AppliquePhotoEleve(*m_eleve, Fichiers->Apercu()))
        ShowEleve();
}

void TFrmPhoto2::PNGButton2Click()
{
    // With no photo on view there is nothing to erase, and the confirmation is not asked.
    if (!m_eleve || !m_photoAffichee)
        return;
    if (EffacePhotoEleve(*m_eleve)) {
        VideEleve();
        ShowEleve();
    }
}

void TFrmPhoto2::btnTransfertAutomatiqueClick()
{
    if (!m_ecole)
        return;
    // The treated files are moved only with NEW_SCAN set and SCAN_2026 clear; with both set, the
    // last argument is false and they stay where they are.
    ImportAutomatiquePhotos(*Fichiers, *m_ecole, GlobalParams.NEW_SCAN && !GlobalParams.SCAN_2026);
    m_importAuto = true;
    VideEleve();
    ShowEleve();
}

void TFrmPhoto2::PNGButton3Click()
{
    if (!m_ecole)
        return;
    // The two sources differ in what happens to the photos afterwards: the scanner's folder is
    // archived through a hook, while the phone's pictures are copied to the PC and removed from
    // the phone.
    if (GlobalParams.SCAN_2026) {
        ImportFromScanner();
        return;
    }
    ImportTelephonePhotos(*Fichiers, *m_ecole, GlobalParams.NEW_SCAN);
    m_importAuto = true;
}

void TFrmPhoto2::ImportFromScanner()
{
    const TTransfertScannerPhotos &transfert = TransfertScannerPhotos();
    QString dossier;
    {
        TPhotos2Sablier sablier;
        Fichiers->VideListe();
        // This row is a message, not a file. It must be gone before an import, because Fichiers
        // would return it as a file name.
        Fichiers->FileListPhoto->addItem(QStringLiteral("Recherche de photos..."));
        // Both hooks of the transfer may be empty functions. Without GetPhotoFolder the folder
        // stays empty and the user gets the same message as when the scanner has no photo.
        if (transfert.GetPhotoFolder)
            dossier = transfert.GetPhotoFolder(m_ecole, CurrentUser.Distant);
        Fichiers->VideListe();
    }
    if (dossier.isEmpty()) {
        ShowInfo(QStringLiteral("Aucune photo n'est disponible sur le scanner"));
        return;
    }
    // The dialog is never shown here; it serves to list the folder's files exactly as a choice
    // made by hand would.
    TDlgSelectDirectory liste(this);
    liste.SetDirectory(dossier);
    Fichiers->SetDossier(dossier, liste.Files());
    if (Fichiers->FileListPhoto->count() > 0) {
        m_importAuto = false;
        // Archived only once every file was imported: a refused or broken
        // import leaves the photos to be taken again.
        m_importAuto = ImportAutomatiquePhotos(*Fichiers, *m_ecole, false);
        if (m_importAuto && transfert.ArchivePhotoFolder)
            transfert.ArchivePhotoFolder(dossier);
    }
    Fichiers->VideListe();
}

void TFrmPhoto2::btnEnvoyerClick()
{
    // SendPhotosToPhone dereferences m_ecole without testing it, so this check must stay in front
    // of the call.
    if (m_ecole)
        SendPhotosToPhone();
}

void TFrmPhoto2::SendPhotosToPhone()
{
    std::unique_ptr<TTelephoneScanner> telephone = CreeTelephoneScanner();
    if (!telephone->Disponible())
        return;
    if (!telephone->EstConnecte()) {
        ShowWarning(
            QStringLiteral("Veuillez vérifier si votre appareil est allumé et connecté à votre ordinateur."));
        return;
    }
    std::unique_ptr<TFrmInProgress> progression;
    // The progress window is created at the first report, so a run that reports nothing opens
    // none. The lambda captures by reference and is used while this function is still running.
    const auto montre = [&](int position, int maximum, const QString &texte) {
        if (!progression) {
            progression = std::make_unique<TFrmInProgress>(this);
            progression->SetTitle(QStringLiteral("Impression de documents personalisés"),
                                  QStringLiteral("Création des documents en cours..."));
            progression->show();
        }
        progression->SetTexts(QStringLiteral("Envois des photos des élèves"), texte);
        progression->SetProgress(position, maximum);
    };
    const int envoyees = EnvoiePhotosTelephone(*m_ecole, *telephone, m_ecole->GetDossierAppData(), montre);
    // Closes the progress window before either message box appears.
    progression.reset();
    // A negative result is the failure to write the settings file. Zero is not an error: the
    // closing message is then shown as well.
    if (envoyees < 0) {
        ShowWarning(QStringLiteral("Le fichier ParamsScan.ini ne peut pas être enregistré."));
        return;
    }
    ShowInfo(QStringLiteral("Envoi des photos terminé"));
}

void RegisterPhotos2Command()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnPhotoEleve2");
    command.Caption = QStringLiteral("Gestion des photos");
    command.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(1);
        main.DockModuleForm([](QWidget *parent) { return new TFrmPhoto2(parent); }, 0);
        auto *form = qobject_cast<TFrmPhoto2 *>(main.DockedForm());
        if (!form)
            return;
        // The order matters: the buttons need the year, so it is set before the form can be used,
        // and showEvent empties the pupil's labels, so a selection replayed before show would be
        // wiped from the display.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(command));
}
