/*
 * Exchanges attendance scans and photos with a phone scanner, by cable or through FTP, and shows
 * the outcome in two lists. Synchronize drives a run: it picks the transport from m_wifi, sends
 * before it receives when the genre is presences, then lets ShowResults process the scan lists and
 * sort their rows into lvDonnees or lvAnomalies. Init must come first, because a run without a
 * school is refused. The steps report through ShowProgress, which processes events in mid-run,
 * hence the m_enCours guard. The functions at the end dock the window, register its commands and
 * serve the photo transfer with short-lived windows that are not shown.
 */
#include "kiosks/devicesync/ui/Frm_SynchroScanner.h"

#include "absences/ClientFtpScans.h"
#include "absences/TerminalScanner.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapportListe.h"
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette4.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/TelephoneScanner.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagSynchroScanner = 6136;

// The wording is part of the logic: SendByCable compares it with the error of a failed send and
// stays silent when the two are identical. If one character differs, the error dialog opens.
const QString kFrmSynScanSansPhone =
    QStringLiteral("Veuillez vérifier si votre scanner est allumé et connecté à votre ordinateur.");

// Any state other than kScanTelephoneTraite gets the critical icon. AjouteLigne splits the lists
// by the same test, so icon and list agree.
QIcon FrmSynScanImage(int etat)
{
    const QStyle *s = QApplication::style();
    return etat == kScanTelephoneTraite ? s->standardIcon(QStyle::SP_DialogApplyButton)
                                        : s->standardIcon(QStyle::SP_MessageBoxCritical);
}

QTreeWidget *FrmSynScanListe(const QString &nom, bool avecErreur)
{
    // Created without a parent; addTab in the constructor gives the list to pgResultats, which
    // then owns and deletes it.
    auto *liste = new QTreeWidget;
    liste->setObjectName(nom);
    liste->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Heure"),
                            QStringLiteral("Matricule"), QStringLiteral("Nom élève"),
                            QStringLiteral("Classe"), QStringLiteral("Implantation"),
                            QStringLiteral("Erreur")});
    // Widths match the columns by position, in the order of the Colonne enum, so the last one,
    // 250, belongs to ColErreur. A new column needs an enum entry, a header label, a width here
    // and a higher loop bound.
    const int largeurs[] = {100, 110, 60, 60, 200, 150, 75, 250};
    for (int c = 0; c < 8; ++c)
        liste->setColumnWidth(c, largeurs[c]);
    // The processed rows carry no error.
    liste->setColumnHidden(TFrmSynchroScanner::ColErreur, !avecErreur);
    liste->setRootIsDecorated(false);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    return liste;
}

// Raises the flag for the lifetime of the object and lowers it in the destructor, so an early
// return or an exception cannot leave the window marked as busy. It keeps a reference, so the flag
// must outlive it.
struct FrmSynScanEnCours
{
    bool &drapeau;
    explicit FrmSynScanEnCours(bool &d) : drapeau(d) { drapeau = true; }
    ~FrmSynScanEnCours() { drapeau = false; }
};

} // namespace

TFrmSynchroScanner::TFrmSynchroScanner(QWidget *parent)
    : QWidget(parent), m_dossiers(DossiersScannerTelephone())
{
    setObjectName(QStringLiteral("FrmSynchroScanner"));
    setWindowTitle(QStringLiteral("Communication Scanners"));
    lblTitre = new QLabel(QStringLiteral("Communication Scanners"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);

    btnSynchro = new QPushButton(QStringLiteral("Synchroniser les données"), this);
    btnSynchro->setObjectName(QStringLiteral("btnSynchro"));
    SwitchTypeCommunication = new QSlider(Qt::Horizontal, this);
    SwitchTypeCommunication->setObjectName(QStringLiteral("SwitchTypeCommunication"));
    // Limited to two positions, the slider works as a switch: 0 is cable, 1 is wifi.
    SwitchTypeCommunication->setRange(0, 1);
    SwitchTypeCommunication->setFixedWidth(50);
    auto *haut = new QHBoxLayout;
    haut->addWidget(btnSynchro);
    haut->addSpacing(20);
    haut->addWidget(new QLabel(QStringLiteral("Mon scanner est connecté :"), this));
    haut->addWidget(new QLabel(QStringLiteral("Par câble"), this));
    haut->addWidget(SwitchTypeCommunication);
    haut->addWidget(new QLabel(QStringLiteral("en Wifi"), this));
    haut->addStretch(1);

    pnlProgression = new QWidget(this);
    pnlProgression->setObjectName(QStringLiteral("pnlProgression"));
    lblAction = new QLabel(pnlProgression);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    lblDetail = new QLabel(pnlProgression);
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    pbTraitement = new QProgressBar(pnlProgression);
    pbTraitement->setObjectName(QStringLiteral("pbTraitement"));
    pbTraitement->setTextVisible(false);
    auto *progression = new QVBoxLayout(pnlProgression);
    progression->addWidget(lblAction);
    auto *barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Traitement en cours :"), pnlProgression));
    barre->addWidget(pbTraitement, 1);
    progression->addLayout(barre);
    progression->addWidget(lblDetail);
    grpProgression = new QGroupBox(QStringLiteral("Progression"), this);
    grpProgression->setObjectName(QStringLiteral("grpProgression"));
    lblPourcent = new QLabel(QStringLiteral("0 %"), grpProgression);
    lblPourcent->setObjectName(QStringLiteral("lblPourcent"));
    (new QVBoxLayout(grpProgression))->addWidget(lblPourcent);
    auto *milieu = new QHBoxLayout;
    milieu->addWidget(pnlProgression, 1);
    milieu->addWidget(grpProgression);
    pnlProgression->hide();
    grpProgression->hide();

    pgResultats = new QTabWidget(this);
    pgResultats->setObjectName(QStringLiteral("pgResultats"));
    lvDonnees = FrmSynScanListe(QStringLiteral("lvDonnees"), false);
    lvAnomalies = FrmSynScanListe(QStringLiteral("lvAnomalies"), true);
    pgResultats->addTab(lvDonnees, QStringLiteral("Données du scanner"));
    pgResultats->addTab(lvAnomalies, QStringLiteral("Anomalies"));
    pgResultats->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addLayout(haut);
    layout->addLayout(milieu);
    layout->addWidget(pgResultats, 1);

    connect(btnSynchro, &QPushButton::clicked, this, &TFrmSynchroScanner::btnSynchroClick);
    // A move of the switch changes m_wifi at once, not at the next run, which is why
    // ReceiveByCable tests it again.
    connect(SwitchTypeCommunication, &QSlider::valueChanged, this, [this](int v) { m_wifi = v == 1; });
}

TFrmSynchroScanner::~TFrmSynchroScanner() = default;

// Must run before Synchronize. The school is kept as a bare pointer that this window does not
// delete, so it has to stay alive as long as the window uses it.
void TFrmSynchroScanner::Init(TEcole *ecole, int genre, bool wifi)
{
    m_ecole = ecole;
    m_genre = genre;
    m_wifi = wifi;
    // setValue emits valueChanged just when the value changes. With wifi false on a new window the
    // slider is already at 0 and the lambda does not run, so m_wifi is also assigned directly
    // above.
    SwitchTypeCommunication->setValue(wifi ? 1 : 0);
    QString erreur;
    // Works on the folders set at this moment, so SetDossiers has to be called before Init. A
    // failure is reported but does not block the window.
    if (!m_dossiers.Cree(erreur))
        ShowError(erreur);
}

int TFrmSynchroScanner::IndexAnomalies() const
{
    // Looked up by widget instead of a fixed number, so the result stays right if tabs are added
    // or reordered.
    return pgResultats->indexOf(lvAnomalies);
}

void TFrmSynchroScanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor adds the tab visible; it is hidden here while it has no rows. A window shown
    // again with anomalies listed keeps its tab.
    if (lvAnomalies->topLevelItemCount() == 0)
        pgResultats->setTabVisible(IndexAnomalies(), false);
}

void TFrmSynchroScanner::customEvent(QEvent *event)
{
    // The print request arrives as a custom event whose type is MSG_IMPRESSION; other custom
    // events go on to QWidget.
    if (static_cast<int>(event->type()) == MSG_IMPRESSION) {
        PrintAnomalies();
        return;
    }
    QWidget::customEvent(event);
}

void TFrmSynchroScanner::btnSynchroClick()
{
    Synchronize(m_genre);
}

// Updates the labels and the bar for one step. An etape of 0 or more sets the step, -1 advances it
// by one, and another negative value leaves it where it is. The step survives between calls in
// m_etape, which is what makes -1 work.
void TFrmSynchroScanner::ShowProgress(int etape, int nbEtapes, const QString &detail, const QString &action,
                                      int sousTotal, int sousPosition)
{
    // A count of zero or less becomes 1, which keeps the divisions below valid.
    m_nbEtapes = nbEtapes <= 0 ? 1 : nbEtapes;
    if (etape >= 0)
        m_etape = etape;
    else if (etape == -1)
        ++m_etape;
    // The step stays below the count, so the step share alone never reaches 100 %; the rest comes
    // from the sub-position.
    m_etape = std::clamp(m_etape, 0, m_nbEtapes - 1);
    sousTotal = std::max(sousTotal, 0);
    sousPosition = std::max(sousPosition, 0);
    if (sousTotal > 0)
        sousPosition = std::min(sousPosition, sousTotal);
    int pourcent = m_etape * 100 / m_nbEtapes;
    // Adds the finished part of the current step. Step 1 of 4 with 25 of 50 done gives 25 + 25 *
    // 100 / (4 * 50) = 25 + 12, so 37 %, both divisions being rounded down.
    if (sousTotal > 0)
        pourcent += sousPosition * 100 / (m_nbEtapes * sousTotal);
    lblPourcent->setText(QString::number(std::min(pourcent, 100)) + QStringLiteral(" %"));
    // Without a sub-total the range is 0 to 1 with the value at 0, which draws an empty bar. A
    // range of 0 to 0 would turn it into Qt's busy indicator.
    pbTraitement->setRange(0, sousTotal > 0 ? sousTotal : 1);
    pbTraitement->setValue(sousTotal > 0 ? sousPosition : 0);
    lblAction->setText(action);
    lblDetail->setText(detail);
    // Lets the labels repaint during the long work, while mouse and keyboard events are held back
    // until later.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// True means that the run took place, not that it succeeded: failures of the transfer are shown to
// the user and still end in true. False comes from a run already under way or from a missing
// school.
bool TFrmSynchroScanner::Synchronize(int genre)
{
    // The progress repaints between steps: a second click must not start another run.
    if (m_enCours) {
        ShowWarning(QStringLiteral("Une synchronisation est déjà en cours."));
        return false;
    }
    if (!m_ecole)
        return false;
    FrmSynScanEnCours enCours(m_enCours);
    btnSynchro->setEnabled(false);
    // The scans tab becomes current before the anomalies tab is hidden, so a run without anomalies
    // opens on the scans.
    pgResultats->setCurrentWidget(lvDonnees);
    pgResultats->hide();
    pgResultats->setTabVisible(IndexAnomalies(), false);
    pnlProgression->show();
    grpProgression->show();
    lvDonnees->clear();
    lvAnomalies->clear();
    m_etape = 0;
    m_nbEtapes = 1;
    try {
        if (!m_wifi) {
            // By cable, presences are sent first, and the results are processed just when the
            // reception returns 0. For photos nothing is sent, and code 2 asks the user to connect
            // the scanner.
            if (genre == kGenrePresences) {
                SendByCable();
                if (ReceiveByCable(genre) == 0)
                    ShowResults();
            } else if (ReceiveByCable(genre) == 2) {
                ShowInfo(QStringLiteral("Veuillez connecter votre scanner au PC"));
            }
        } else {
            if (genre == kGenrePresences) {
                SendByWifi();
                // ReceiveByWifi reports its own errors and returns nothing, so ShowResults follows
                // even after a failed download and processes what the folder holds.
                ReceiveByWifi(genre);
                ShowResults();
            } else {
                ReceiveByWifi(genre);
            }
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    btnSynchro->setEnabled(true);
    return true;
}

void TFrmSynchroScanner::SendByCable()
{
    std::unique_ptr<TTelephoneScanner> telephone = CreeTelephoneScanner();
    TSuiviScan suivi;
    suivi.progression = [this](int etape, int total, const QString &action, const QString &detail) {
        // The callback receives action before detail, while ShowProgress takes detail first. Both
        // are strings, so the compiler would not notice a swap.
        ShowProgress(etape, total, detail, action);
        return true;
    };
    QString erreur;
    // The missing phone was told already.
    if (!EnvoieScannerCable(m_ecole, *telephone, m_dossiers, suivi, erreur) && erreur != kFrmSynScanSansPhone)
        ShowError(erreur);
}

int TFrmSynchroScanner::ReceiveByCable(int genre)
{
    // Covers a switch moved to wifi after Synchronize chose the cable. The value 1 matches neither
    // 0 nor 2, so the caller shows neither results nor the request to connect.
    if (m_wifi)
        return 1;
    std::unique_ptr<TTelephoneScanner> telephone = CreeTelephoneScanner();
    return RecoitScannerCable(
        *telephone, genre == kGenrePhotos ? TGenreSynchroScanner::Photos : TGenreSynchroScanner::Presences,
        m_dossiers);
}

void TFrmSynchroScanner::SendByWifi()
{
    const TConfigFtpScans config = ConfigFtpScans();
    const QString manquant = ReglageFtpScannerManquant(config);
    // The settings are checked before the client is built; the returned text names the problem for
    // the user, and an empty text lets the transfer go on.
    if (!manquant.isEmpty()) {
        ShowError(manquant);
        return;
    }
    TClientFtpScans ftp(config);
    TSuiviScan suivi;
    suivi.progression = [this](int etape, int total, const QString &action, const QString &detail) {
        ShowProgress(etape, total, detail, action);
        return true;
    };
    QString erreur;
    if (!EnvoieScannerWifi(m_ecole, ftp, m_dossiers, suivi, erreur))
        ShowError(erreur);
}

void TFrmSynchroScanner::ReceiveByWifi(int genre)
{
    const TConfigFtpScans config = ConfigFtpScans();
    const QString manquant = ReglageFtpScannerManquant(config);
    if (!manquant.isEmpty()) {
        ShowError(manquant);
        return;
    }
    ShowProgress(0, 3, QString(), QStringLiteral("Vérification de la connexion"));
    TClientFtpScans ftp(config);
    QString erreur;
    const int recus = RecoitScannerWifi(
        m_ecole, ftp, genre == kGenrePhotos ? TGenreSynchroScanner::Photos : TGenreSynchroScanner::Presences,
        m_dossiers, erreur);
    // A negative count signals failure, with the reason in erreur. Zero is not treated as an error
    // here.
    if (recus < 0)
        ShowError(erreur);
}

void TFrmSynchroScanner::AjouteLigne(const TResultatScanTelephone &r)
{
    QTreeWidget *liste = r.etat == kScanTelephoneTraite ? lvDonnees : lvAnomalies;
    auto *item = new QTreeWidgetItem(liste);
    item->setIcon(ColDate, FrmSynScanImage(r.etat));
    item->setText(ColDate, FormatDateShort(r.date));
    item->setText(ColType, r.type);
    item->setText(ColHeure, r.heure);
    item->setText(ColMatricule, r.matricule);
    item->setText(ColNom, r.nom);
    item->setText(ColClasse, r.classe);
    item->setText(ColImplantation, r.implantation);
    item->setText(ColErreur, r.erreur);
    // Keeps the raw state with the row, as the icon alone cannot be read back.
    item->setData(ColDate, Qt::UserRole, r.etat);
}

// Turns an error without a scan into a row of the anomalies list. AjouteLigne does not display
// fichier, so a file name reaches the user just when the message contains it.
void TFrmSynchroScanner::AjouteErreur(const QString &fichier, const QString &message)
{
    TResultatScanTelephone r;
    r.fichier = fichier;
    r.erreur = message;
    r.etat = kScanTelephoneAnomalie;
    AjouteLigne(r);
}

// Processes the scan lists and fills both tabs. It uses m_ecole without a test, relying on the
// check in Synchronize.
void TFrmSynchroScanner::ShowResults()
{
    TIntegrationTelephone integration(m_ecole, m_ecole->CodeUtilisateur);
    const int fichiers = int(QDir(m_dossiers.Absences()).entryList(QDir::Files).size());
    const QList<TTraitementListeScan> resultats =
        integration.TraiteDossier(m_dossiers, [this, fichiers](const QString &nom) {
            // One step more than there are files: with 4 files the count is 5 and the step stops
            // at 4, so 80 %. The final call below brings the display to 100 %.
            ShowProgress(-1, fichiers + 1, nom, QStringLiteral("Traitement des scannings"));
        });
    // One list can add rows of three kinds. With 3 scans, 1 line error and a database error it
    // adds 5 rows, the last two under anomalies.
    for (const TTraitementListeScan &t : resultats) {
        for (const TResultatScanTelephone &r : t.lignes)
            AjouteLigne(r);
        for (const TErreurLigneAppareil &e : t.erreurs)
            AjouteErreur(t.fichier, e.message);
        if (!t.erreurBase.isEmpty())
            AjouteErreur(t.fichier, QStringLiteral("La liste ") + t.fichier +
                                        QStringLiteral(" n'a pas été enregistrée : ") + t.erreurBase);
    }
    const bool lignes = lvDonnees->topLevelItemCount() > 0 || lvAnomalies->topLevelItemCount() > 0;
    pgResultats->setVisible(lignes);
    // The step is clamped to 99, giving 99 %, and the full sub-position adds 100 * 100 / (100 *
    // 100) = 1.
    ShowProgress(100, 100, QString(), QStringLiteral("Fin de l'opération"), 100, 100);
    lblPourcent->setText(QStringLiteral("100 %"));
    if (lvAnomalies->topLevelItemCount() > 0) {
        pgResultats->setTabVisible(IndexAnomalies(), true);
        pgResultats->setCurrentWidget(lvAnomalies);
        ShowWarning(QStringLiteral("Des anomalies ont été détectées"));
    }
    if (!lignes)
        ShowInfo(QStringLiteral("Aucune donnée présente sur le scanner"));
}

void TFrmSynchroScanner::PrintAnomalies()
{
    if (lvAnomalies->topLevelItemCount() == 0) {
        ShowInfo(QStringLiteral("Aucune anomalie à imprimer"));
        return;
    }
    QFile f(QStringLiteral(":/documents/modeles/RepDynamicFromListview.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le modèle d'impression des anomalies est introuvable."));
        return;
    }
    // Declared before the report, which receives its address, so it is destroyed after the report.
    QTreeWidget cache;
    try {
        TRapportListe rapport(QStringLiteral("Anomalies de scanning"), f.readAll(), &cache);
        rapport.SetVariable(QStringLiteral("EditionDu"),
                            QStringLiteral("Edition du ") + FormatDateLongHourMin(Clock::Now()));
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
        rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                            m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
        rapport.SetColumnsFromListView(lvAnomalies);
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Returns an empty string when the run was refused. Otherwise the folder comes back even if no
// photo arrived, so callers must look at its content.
QString TFrmSynchroScanner::GetPhonePhotoFolder()
{
    if (!Synchronize(kGenrePhotos))
        return QString();
    return DossierPhotosTelephone(m_dossiers);
}

// Needs no Init, since it works on m_dossiers alone, which the constructor fills.
void TFrmSynchroScanner::ArchivePhonePhotos()
{
    if (!ArchivePhotosTelephone(m_dossiers, Clock::Now()))
        ShowError(QStringLiteral("Les photos du scanner n'ont pas toutes pu être archivées."));
}

bool DockeSynchroScanner(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchroScanner(parent); }, kTagSynchroScanner);
    // The cast gives null when the docked form is absent or of another class, and Init is then
    // skipped.
    auto *form = qobject_cast<TFrmSynchroScanner *>(main.DockedForm());
    if (!form)
        return false;
    form->Init(main.Ecole(), TFrmSynchroScanner::kGenrePresences, CurrentUser.Distant);
    form->show();
    return true;
}

void InstallSynchroScannerCommands()
{
    TModuleCommand scanner;
    // The module is stored as its position in ModulesDroits, so that list must be filled before
    // this function runs; a name not found gives -1.
    scanner.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    scanner.ObjectName = QStringLiteral("btnSynchroScanner");
    scanner.Caption = QStringLiteral("Scanner");
    scanner.Action = [](TFrmMain &main) {
        if (VersionModuleRepasAcceptee())
            DockeSynchroScanner(main);
    };
    RegisterModuleCommand(std::move(scanner));

    TModuleCommand transfert;
    transfert.Module = int(ModulesDroits.indexOf(QStringLiteral("Garderie")));
    transfert.ObjectName = QStringLiteral("btnTransfertScanner");
    transfert.Caption = QStringLiteral("Transfert du scanner");
    transfert.Action = [](TFrmMain &main) {
        if (VersionModuleRepasAcceptee())
            DockeSynchronisationTablette4(main, TFrmSynchronisationTablette4::kAudienceScanners);
    };
    RegisterModuleCommand(std::move(transfert));

    TTransfertScannerPhotos photos;
    // The window lives just for this call. Only the folder path is returned, so nothing refers to
    // the window afterwards.
    photos.GetPhotoFolder = [](TEcole *ecole, bool distant) {
        TFrmSynchroScanner fenetre;
        fenetre.Init(ecole, TFrmSynchroScanner::kGenrePhotos, distant);
        return fenetre.GetPhonePhotoFolder();
    };
    // Ignores the folder it is given: a new window starts with the same DossiersScannerTelephone()
    // folders as the one that received the photos.
    photos.ArchivePhotoFolder = [](const QString &) {
        TFrmSynchroScanner fenetre;
        fenetre.ArchivePhonePhotos();
    };
    SetTransfertScannerPhotos(std::move(photos));
}
