/*
 * Drives a childcare scan session from one window: pupils' data goes out to the drop box, scans
 * come back into a waiting folder, are listed, then recorded and archived. Init picks the way in,
 * drop box when a server host is set, handheld reader otherwise, and has to run before the buttons
 * do anything. Receiving and opening an archive both end in ListReturnedFiles, which fills
 * m_lignes; the tree is redrawn from that list and validation works on it. One flag, m_enCours,
 * keeps the send, receive and validate runs from overlapping.
 */
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette4.h"

#include "absences/ClientFtpScans.h"
#include "absences/HandheldScanner.h"
#include "core/base/Clock.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagSynchronisationTablette4 = 6137;

// The right button released over "Récupérer informations" opens its menu.
class SynchroTab4FiltreMenu : public QObject
{
public:
    SynchroTab4FiltreMenu(QPushButton *bouton, QMenu *menu) : QObject(bouton), m_menu(menu) {}

protected:
    // The filter sees the button's events before the button does. Returning true swallows the
    // right-button release; everything else goes on, so a left click still reaches
    // btnRecevoirClick.
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The cast is sound only because the event type was tested first: a MouseButtonRelease
            // is delivered as a QMouseEvent.
            auto *souris = static_cast<QMouseEvent *>(event);
            if (souris->button() == Qt::RightButton) {
                // popup() returns at once, unlike exec(), so no nested event loop runs inside the
                // filter.
                m_menu->popup(souris->globalPosition().toPoint());
                return true;
            }
        }
        return QObject::eventFilter(objet, event);
    }

private:
    QMenu *m_menu;
};

// Sets the flag for the time of a run, whatever leaves it.
struct SynchroTab4EnCours
{
    // Only the clearing is done here: Commence has already raised the flag. The guard must
    // therefore be built after Commence returned true, otherwise a refused click would clear the
    // flag of the run still going on.
    bool &drapeau;
    ~SynchroTab4EnCours() { drapeau = false; }
};

struct SynchroTab4Curseur
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope keeps it balanced on early returns and exceptions.
    SynchroTab4Curseur() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SynchroTab4Curseur() { QApplication::restoreOverrideCursor(); }
};

QIcon SynchroTab4Image(int etat)
{
    const QStyle *s = QApplication::style();
    switch (etat) {
    case kEtatGarderieEnregistree:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case kEtatGarderieRejetee:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case kEtatGarderieDejaEnregistree:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    // Rows in another state, such as those not yet validated, get a null icon, which leaves the
    // cell without a picture.
    default:
        return {};
    }
}

} // namespace

TFrmSynchronisationTablette4::TFrmSynchronisationTablette4(QWidget *parent)
    : QWidget(parent), m_dossiers(DossiersGarderie())
{
    setObjectName(QStringLiteral("FrmSynchronisationTablette4"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Synchronisation des informations"), this);
    QFont titre = lblTitre->font();
    titre.setPointSize(titre.pointSize() + 6);
    titre.setBold(true);
    lblTitre->setFont(titre);
    racine->addWidget(lblTitre);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    auto *boutons = new QVBoxLayout;
    btnEnvoyer = new QPushButton(QStringLiteral("Envoyer informations"), this);
    btnRecevoir = new QPushButton(QStringLiteral("Récupérer informations"), this);
    btnValider = new QPushButton(QStringLiteral("Valider dans QUIO"), this);
    for (QPushButton *b : {btnEnvoyer, btnRecevoir, btnValider}) {
        b->setMinimumSize(180, 60);
        boutons->addWidget(b);
    }
    boutons->addStretch();
    corps->addLayout(boutons);
    // Both start disabled: Init opens the send when a server is configured, ListReturnedFiles
    // opens the validation once there are rows.
    btnValider->setEnabled(false);
    btnEnvoyer->setEnabled(false);
    mnuRecevoir = new QMenu(this);
    mnuRecevoir->addAction(QStringLiteral("Ouvrir un fichier archive"), this,
                           &TFrmSynchronisationTablette4::Ouvrirunfichierarchive1Click);
    // The filter is a child of the button it watches, so both are destroyed together and nothing
    // has to delete it.
    btnRecevoir->installEventFilter(new SynchroTab4FiltreMenu(btnRecevoir, mnuRecevoir));

    auto *droite = new QVBoxLayout;
    corps->addLayout(droite, 1);
    lblEnvoi = new QLabel(this);
    lblReception = new QLabel(this);
    droite->addWidget(lblEnvoi);
    droite->addWidget(lblReception);

    pnlProgression = new QWidget(this);
    auto *grille = new QVBoxLayout(pnlProgression);
    auto *ligne1 = new QHBoxLayout;
    ligne1->addWidget(new QLabel(QStringLiteral("Procédure en cours :"), pnlProgression));
    lblProcedure = new QLabel(pnlProgression);
    lblDetail = new QLabel(pnlProgression);
    ligne1->addWidget(lblProcedure, 1);
    ligne1->addWidget(lblDetail);
    grille->addLayout(ligne1);
    auto *ligne2 = new QHBoxLayout;
    ligne2->addWidget(new QLabel(QStringLiteral("Traitement en cours :"), pnlProgression));
    pbTraitement = new QProgressBar(pnlProgression);
    pbTraitement->setRange(0, 100);
    ligne2->addWidget(pbTraitement, 1);
    ligne2->addWidget(new QLabel(QStringLiteral("Progression"), pnlProgression));
    lblPourcent = new QLabel(QStringLiteral("0 %"), pnlProgression);
    ligne2->addWidget(lblPourcent);
    grille->addLayout(ligne2);
    pnlProgression->hide();
    droite->addWidget(pnlProgression);

    lvResultats = new QTreeWidget(this);
    lvResultats->setRootIsDecorated(false);
    lvResultats->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResultats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResultats->setHeaderLabels({QStringLiteral("Implantation"), QStringLiteral("Nom de l'élève"),
                                  QStringLiteral("Date"), QStringLiteral("Heure"), QStringLiteral("Scanning"),
                                  QStringLiteral("TypeRepasID"), QStringLiteral("RestaurantID"),
                                  QStringLiteral("PresenceCode"), QStringLiteral("Remarques")});
    // One width per value of Colonne, in the same order; 0 means hidden. Entries 5 to 7 are 0, so
    // the two ID columns and PresenceCode stay out of sight. A new column needs its width here as
    // well, since the loop runs up to ColRemarques.
    const int largeurs[] = {110, 200, 80, 60, 140, 0, 0, 0, 150};
    for (int c = 0; c <= ColRemarques; ++c) {
        lvResultats->setColumnWidth(c, largeurs[c]);
        lvResultats->setColumnHidden(c, largeurs[c] == 0);
    }
    lvResultats->headerItem()->setTextAlignment(ColScanning, Qt::AlignCenter);
    lvResultats->hide();
    droite->addWidget(lvResultats, 1);

    connect(btnEnvoyer, &QPushButton::clicked, this, &TFrmSynchronisationTablette4::btnEnvoyerClick);
    connect(btnRecevoir, &QPushButton::clicked, this, &TFrmSynchronisationTablette4::btnRecevoirClick);
    connect(btnValider, &QPushButton::clicked, this, &TFrmSynchronisationTablette4::btnValiderClick);
}

TFrmSynchronisationTablette4::~TFrmSynchronisationTablette4() = default;

// The audience changes only the wording of the send status. The mode is read once here, so a host
// configured later is noticed at the next Init, while the other connection settings are read again
// at each run.
void TFrmSynchronisationTablette4::Init(TEcole *ecole, int audience)
{
    m_ecole = ecole;
    m_audience = audience;
    m_modeFtp = !ConfigFtpScans().hote.isEmpty();
    m_texteEnvoi = audience == kAudienceScanners
                       ? QStringLiteral("Envoi des nouvelles informations vers les scanners ...")
                       : QStringLiteral("Envoi des nouvelles informations vers les tablettes ...");
    btnEnvoyer->setEnabled(m_modeFtp);
}

void TFrmSynchronisationTablette4::Statut(QLabel *label, const QString &texte)
{
    label->setText(texte);
    // A run holds the GUI thread, so a normal update would wait for the event loop; repaint()
    // draws the new text immediately.
    label->repaint();
}

// On true the flag is raised and the caller must hold a SynchroTab4EnCours to lower it. On false
// nothing was changed. A missing school is refused without a message, a run already going on with
// one.
bool TFrmSynchronisationTablette4::Commence()
{
    if (m_enCours) {
        ShowWarning(QStringLiteral("Une synchronisation est déjà en cours : attendez qu'elle se termine."));
        return false;
    }
    if (!m_ecole)
        return false;
    m_enCours = true;
    return true;
}

QStringList TFrmSynchronisationTablette4::Sites() const
{
    QStringList sites;
    m_ecole->GetListeImplantationsEleves(sites);
    return sites;
}

QString TFrmSynchronisationTablette4::NomSite(const QString &code) const
{
    // The short label is used only when the list exists, the code is found in it and the label is
    // not empty; in the other cases the code itself is shown.
    if (m_ecole->Implantations)
        if (const TImplantation *i = m_ecole->Implantations->FindByCode(code))
            if (!i->LIBELLE_COURT.isEmpty())
                return i->LIBELLE_COURT;
    return code;
}

// Checks in two stages: the settings first, then a real connection, tried only when the settings
// raise no message. The trial client is closed again; btnEnvoyerClick opens its own for the
// transfer.
bool TFrmSynchronisationTablette4::CheckFtpSettings()
{
    const TConfigFtpScans config = ConfigFtpScans();
    QString message = MessageReglagesFtpGarderie(config);
    if (message.isEmpty()) {
        TClientFtpScans essai(config);
        // The error text is read before Quitte, while it still describes the failed connection.
        if (!essai.Connecte())
            message = QStringLiteral("Connexion au serveur échouée : ") + essai.DerniereErreur();
        essai.Quitte();
    }
    if (message.isEmpty())
        return true;
    ShowError(message);
    return false;
}

void TFrmSynchronisationTablette4::btnEnvoyerClick()
{
    if (!Commence())
        return;
    // Declared before the cursor guard, so it is destroyed after it: the cursor comes back first,
    // then the next run is allowed.
    SynchroTab4EnCours fin{m_enCours};
    if (!CheckFtpSettings())
        return;
    Statut(lblEnvoi, QStringLiteral("Initialisation de la synchronisation"));
    const QStringList sites = Sites();
    SynchroTab4Curseur curseur;
    Statut(lblEnvoi, m_texteEnvoi);
    lblPourcent->setText(QStringLiteral("0 %"));
    pnlProgression->show();
    TClientFtpScans ftp(ConfigFtpScans());
    QString erreur;
    const bool ok = EnvoieSitesGarderie(
        m_ecole, ftp, sites, QDir(GetScannersFolder()).filePath(QStringLiteral("Garderies/Envoi")),
        [this](const QString &site, const QString &operation, int pourcent) {
            // The callback carries two kinds of news. An empty operation is a progress step: 40
            // sets the label to "40 %" and the bar to 40. A non-empty one announces a site and
            // what is being done for it, and its percentage is ignored.
            if (operation.isEmpty()) {
                lblPourcent->setText(QString::number(pourcent) + QStringLiteral(" %"));
                pbTraitement->setValue(pourcent);
            } else {
                Statut(lblEnvoi, QStringLiteral("Traitement de l'implantation ") + NomSite(site));
                lblProcedure->setText(operation);
            }
            // Lets the window repaint during the transfer while clicks and keys are held back, so
            // the user cannot press another button from inside the callback.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        erreur);
    pnlProgression->hide();
    Statut(lblEnvoi, QStringLiteral("Synchronisation terminée"));
    if (!ok)
        ShowWarning(erreur);
}

void TFrmSynchronisationTablette4::btnRecevoirClick()
{
    if (!Commence())
        return;
    SynchroTab4EnCours fin{m_enCours};
    // ListReturnedFiles appends to m_lignes, so a receive has to empty it first or the previous
    // rows would be listed twice.
    m_lignes.clear();
    lvResultats->clear();
    Statut(lblReception, QStringLiteral("Initialisation de la récupération"));
    SynchroTab4Curseur curseur;
    const QStringList sites = Sites();
    Statut(lblReception, QStringLiteral("Récupération des informations des tablettes ..."));
    if (m_modeFtp) {
        TClientFtpScans ftp(ConfigFtpScans());
        RecupereSitesGarderie(ftp, sites, m_dossiers.traitement);
    } else {
        Statut(lblReception, QStringLiteral("Vérification de la présence du scanner..."));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const std::unique_ptr<TAccesHandheld> lecteur = CreeAccesHandheld();
        QString message;
        // Both outcomes release the reader with UnInit before going on, so it is free again when
        // the files are listed.
        if (!RecupereLecteurGarderie(*lecteur, m_dossiers.traitement, message)) {
            lecteur->UnInit();
            Statut(lblReception, QString());
            // The wording decides the kind of box: a message starting with "Aucune" is plain
            // information, the others are warnings. Rephrasing that message where it is built
            // would change the box shown here.
            if (message.startsWith(QStringLiteral("Aucune")))
                ShowMessage(message);
            else
                ShowWarning(message);
            // The files of an earlier receive still wait: they are listed all the same.
            if (QDir(m_dossiers.traitement).entryList(QDir::Files).isEmpty())
                return;
        } else {
            lecteur->UnInit();
        }
    }
    Statut(lblReception, QStringLiteral("Intégration des présences dans QUIO ..."));
    ListReturnedFiles();
}

// Reads the files in the waiting folder and adds their rows after those in m_lignes. With no file
// it says so and leaves the rows alone; a blocking code drops all rows, earlier ones included;
// otherwise the table is redrawn.
void TFrmSynchronisationTablette4::ListReturnedFiles()
{
    TListeGarderie liste = ListeScansGarderie(m_ecole, m_dossiers);
    if (liste.fichiers == 0) {
        ShowMessage(QStringLiteral("Aucune donnée en provenance des scanners à traiter"));
        return;
    }
    if (liste.bloque) {
        m_lignes.clear();
        AfficheLignes();
        lvResultats->show();
        // Nothing may go in until the devices' data is corrected.
        btnValider->setEnabled(false);
        ShowWarning(MessageCodeGarderieBloquant());
        return;
    }
    m_lignes << liste.lignes;
    AfficheLignes();
    lvResultats->show();
    btnValider->setEnabled(!m_lignes.isEmpty());
    // Files set aside do not hold back the others: the rows that could be read are already on
    // screen when this warning appears.
    if (!liste.erreurs.isEmpty())
        ShowWarning(QStringLiteral("Ces fichiers ont été mis de côté dans le dossier « Quarantaine » et n'ont pas "
                                   "été lus :\r\n") +
                    liste.erreurs.join(QStringLiteral("\r\n")));
}

// Rebuilds the whole table from m_lignes, so it can be called again after a validation to show the
// new states and remarks.
void TFrmSynchronisationTablette4::AfficheLignes()
{
    lvResultats->clear();
    for (const TLigneGarderie &l : m_lignes) {
        auto *item = new QTreeWidgetItem(lvResultats);
        // Null when the scanned identifier matched no pupil. The row is still shown, with the raw
        // identifier in the name column so that the scan can be traced.
        TEleve *e = l.eleve;
        const QString site = e ? e->GetEtude().CODE_IMPLANTATION : QString();
        item->setText(ColImplantation, e ? site : QStringLiteral("Inconnue"));
        item->setText(ColNom, e ? e->GetNomPrenom() : QStringLiteral("Identifiant inconnu : ") + l.identifiant);
        item->setText(ColDate, QLocale().toString(l.date.ToDate(), QLocale::ShortFormat));
        if (l.garderie) {
            item->setText(ColHeure, l.heure.ToTime().toString(QStringLiteral("hh:mm")));
            item->setText(ColScanning, QStringLiteral("Garderie"));
        } else {
            // A meal scan shows the meal's label where a childcare scan shows its time.
            item->setText(ColHeure, l.libelleRepas);
            item->setText(ColScanning, QString::number(l.typeRepasId));
            item->setText(ColTypeRepasId, QString::number(l.restaurantId));
        }
        item->setTextAlignment(ColScanning, Qt::AlignCenter);
        item->setText(ColRemarques, l.remarque);
        // The state is stored next to the icon, so code reading the table can test a number
        // instead of comparing pictures.
        item->setData(ColImplantation, kRoleEtat, l.etat);
        item->setIcon(ColImplantation, SynchroTab4Image(l.etat));
    }
}

void TFrmSynchronisationTablette4::btnValiderClick()
{
    if (!Commence())
        return;
    SynchroTab4EnCours fin{m_enCours};
    SynchroTab4Curseur curseur;
    try {
        ValideScansGarderie(m_ecole, m_lignes);
    } catch (const std::exception &e) {
        // Redrawn even on failure, to show the state the rows were left in. Returning here skips
        // the archiving, so the files stay in the waiting folder for another attempt.
        AfficheLignes();
        ShowError(QStringLiteral("Les garderies n'ont pas toutes été enregistrées : ") + QString::fromUtf8(e.what()));
        return;
    }
    AfficheLignes();
    if (QDir(m_dossiers.traitement).entryList(QDir::Files).isEmpty()) {
        ShowMessage(QStringLiteral("Les fichiers de données ne sont plus présents"));
        return;
    }
    ArchiveFichiersGarderie(m_dossiers, m_lignes, Clock::Now());
    if (!m_modeFtp) {
        // The reader's file goes only once every copy of it went in.
        bool resteLecteur = false;
        // Archiving has just run, so a name starting with "Presences" still in the folder is a
        // copy that was not moved out. One such file, say Presences1.txt, is enough to leave the
        // reader untouched.
        for (const QString &nom : QDir(m_dossiers.traitement).entryList(QDir::Files))
            resteLecteur = resteLecteur || nom.startsWith(QStringLiteral("Presences"));
        if (!resteLecteur) {
            const std::unique_ptr<TAccesHandheld> lecteur = CreeAccesHandheld();
            // The reader may have been unplugged since the receive. When Init fails nothing is
            // erased, and its file stays on the device.
            if (lecteur->Init()) {
                EffaceFichierLecteurGarderie(*lecteur);
                lecteur->UnInit();
            }
        }
    }
}

void TFrmSynchronisationTablette4::Ouvrirunfichierarchive1Click()
{
    // Opens on the processed files, where archives are kept. Cancelling returns an empty name, and
    // nothing happens.
    const QString fichier = QFileDialog::getOpenFileName(this, QString(), m_dossiers.traites);
    if (!fichier.isEmpty())
        OuvreFichierArchive(fichier);
}

void TFrmSynchronisationTablette4::OuvreFichierArchive(const QString &fichier)
{
    if (!m_ecole || m_enCours)
        return;
    QDir().mkpath(m_dossiers.traitement);
    const QString cible = QDir(m_dossiers.traitement).filePath(QFileInfo(fichier).fileName());
    // QFile::copy does not overwrite, so a waiting file of the same name has to go first.
    QFile::remove(cible);
    if (!QFile::copy(fichier, cible)) {
        ShowError(QStringLiteral("Une erreur s'est produite durant la copie du fichier vers le répertoire de "
                                 "traitement"));
        return;
    }
    // The rows already listed stay; every waiting file is listed again after them.
    ListReturnedFiles();
}

// The window is created by the factory only if DockModuleForm calls it, so the result is taken
// from DockedForm. The cast gives null when nothing, or another kind of window, is docked; Init is
// then never reached.
bool DockeSynchronisationTablette4(TFrmMain &main, int audience)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationTablette4(parent); },
                        kTagSynchronisationTablette4);
    auto *form = qobject_cast<TFrmSynchronisationTablette4 *>(main.DockedForm());
    if (!form)
        return false;
    form->Init(main.Ecole(), audience);
    form->show();
    return true;
}
