/*
 * Runs the manual synchronisation from a dialog, or imports a grades file through the button's
 * context menu. InitSynchro gives the school and the mode and must come first, since both paths
 * return at once without a school. btnSynchroClick locks the controls and calls Lance, which
 * builds an engine, lets it check the version, then unrolls the list of steps for the mode. The
 * engine reports through Rapporte, which updates the bar and the percentage and lets the window
 * breathe; the lines received end in the list through RemplitListe.
 */
#include "platformsync/ui/Frm_SynchronisationManuelle.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "platformsync/CotesPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/WindowMessages.h"
#include "students/ui/LettresConnexion.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The last dialog passed to InitSynchro, returned by Courante(). It does not own the dialog, whose
// destructor clears it.
TFrmSynchronisationManuelle *g_synchroManuelleCourante = nullptr;

constexpr int kSmHauteurDepliee = 535;
constexpr int kSmHauteurRepliee = 247;
// The glyphs the symbol font drew: down to unfold, up to fold.
const QString kSmFlecheBas = QStringLiteral("\u25BC");
const QString kSmFlecheHaut = QStringLiteral("\u25B2");

// The shared 16-pixel images of a state: taken, anomaly, local newer.
int SmIndexImage(int etat)
{
    switch (etat) {
    case 0:
        return 12;
    case 1:
        return 14;
    case 2:
        return 13;
    default:
        return -1;
    }
}

void SmTraite()
{
    // The work holds the GUI thread, so pending events are handled here to keep the window
    // painted. Clicks are handled as well, which is why the entry points test m_enCours.
    QCoreApplication::processEvents();
}

} // namespace

TFrmSynchronisationManuelle::TFrmSynchronisationManuelle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSynchronisationManuelle"));
    // Kept apart from the window title, because showEvent builds the title from it each time.
    m_titreDesign = QStringLiteral("Synchronisation Quio <-> Lumeval");
    setWindowTitle(m_titreDesign);

    auto *racine = new QVBoxLayout(this);

    auto *haut = new QHBoxLayout;
    btnSynchro = new QPushButton(QStringLiteral("Démarrer une synchronisation manuelle"), this);
    btnSynchro->setObjectName(QStringLiteral("btnSynchro"));
    btnSynchro->setMinimumHeight(48);
    QFont gras = btnSynchro->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    btnSynchro->setFont(gras);
    PopupSynchro = new QMenu(this);
    Intgrerunfichierdepoints1 = PopupSynchro->addAction(QStringLiteral("Intégrer un fichier de points"));
    Intgrerunfichierdepoints1->setObjectName(QStringLiteral("Intgrerunfichierdepoints1"));
    // Makes a right click emit customContextMenuRequested, which opens the file import menu; the
    // left click starts the synchronisation.
    btnSynchro->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnSynchro, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupSynchro->popup(btnSynchro->mapToGlobal(p)); });
    connect(btnSynchro, &QPushButton::clicked, this, &TFrmSynchronisationManuelle::btnSynchroClick);
    connect(Intgrerunfichierdepoints1, &QAction::triggered, this,
            &TFrmSynchronisationManuelle::Intgrerunfichierdepoints1Click);
    haut->addWidget(btnSynchro, 1);
    cbSynchro1Septembre = new QCheckBox(QStringLiteral("Recontrôle des attributions"), this);
    cbSynchro1Septembre->setObjectName(QStringLiteral("cbSynchro1Septembre"));
    haut->addWidget(cbSynchro1Septembre);
    racine->addLayout(haut);

    PanWarning = new QFrame(this);
    PanWarning->setObjectName(QStringLiteral("PanWarning"));
    PanWarning->setFrameShape(QFrame::StyledPanel);
    PanWarning->setStyleSheet(QStringLiteral("#PanWarning { background: #fff4ce; }"));
    auto *avert = new QVBoxLayout(PanWarning);
    auto *titreAvert = new QLabel(QStringLiteral("Avertissement"), PanWarning);
    titreAvert->setFont(gras);
    avert->addWidget(titreAvert);
    lblWarning = new QLabel(PanWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    avert->addWidget(lblWarning);
    avert->addWidget(new QLabel(QStringLiteral("Appuyez sur le bouton ") + kSmFlecheBas +
                                    QStringLiteral(" ci-dessous pour le détail."),
                                PanWarning));
    // Shown only when an import counts anomalies; both entry points hide it again.
    PanWarning->hide();
    racine->addWidget(PanWarning);

    PanProgression = new QFrame(this);
    PanProgression->setObjectName(QStringLiteral("PanProgression"));
    auto *prog = new QVBoxLayout(PanProgression);
    prog->setContentsMargins(0, 0, 0, 0);
    auto *ligne1 = new QHBoxLayout;
    ligne1->addWidget(new QLabel(QStringLiteral("Procédure en cours :"), PanProgression));
    lblOperationEnCours = new QLabel(PanProgression);
    lblOperationEnCours->setObjectName(QStringLiteral("lblOperationEnCours"));
    ligne1->addWidget(lblOperationEnCours, 1);
    lblDetailProgression = new QLabel(PanProgression);
    lblDetailProgression->setObjectName(QStringLiteral("lblDetailProgression"));
    lblDetailProgression->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligne1->addWidget(lblDetailProgression, 1);
    prog->addLayout(ligne1);
    auto *ligne2 = new QHBoxLayout;
    ligne2->addWidget(new QLabel(QStringLiteral("Traitement en cours :"), PanProgression));
    prgbarEleve = new QProgressBar(PanProgression);
    prgbarEleve->setObjectName(QStringLiteral("prgbarEleve"));
    prgbarEleve->setRange(0, 100);
    prgbarEleve->setValue(0);
    ligne2->addWidget(prgbarEleve, 1);
    auto *blocProgression = new QVBoxLayout;
    blocProgression->addWidget(new QLabel(QStringLiteral("Progression"), PanProgression));
    lblProgression = new QLabel(QStringLiteral("0 %"), PanProgression);
    lblProgression->setObjectName(QStringLiteral("lblProgression"));
    lblProgression->setFont(gras);
    blocProgression->addWidget(lblProgression);
    ligne2->addLayout(blocProgression);
    btnInfo = new QToolButton(PanProgression);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    btnInfo->setAutoRaise(true);
    btnInfo->setText(kSmFlecheBas);
    connect(btnInfo, &QToolButton::clicked, this, &TFrmSynchronisationManuelle::btnInfoClick);
    ligne2->addWidget(btnInfo);
    prog->addLayout(ligne2);
    racine->addWidget(PanProgression);

    racine->addWidget(new QLabel(QStringLiteral("Informations reçues depuis Lumeval :"), this));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Classe"), QStringLiteral("Eleves"),
                                QStringLiteral("Matieres"), QStringLiteral("Période"), QStringLiteral("Cote"),
                                QStringLiteral("Cp."), QStringLiteral("Remarques"),
                                QStringLiteral("Conseil de classe"), QStringLiteral("Statut")});
    // One entry per column; -1 leaves Qt's default width, as for the period and the status.
    const int largeurs[] = {100, 150, 140, -1, 35, 35, 310, 400, -1};
    for (int c = 0; c < 9; ++c)
        if (largeurs[c] > 0)
            ListView1->setColumnWidth(c, largeurs[c]);
    racine->addWidget(ListView1, 1);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setDefaultSuffix(QStringLiteral("xml"));
    OpenDialog1->setNameFilter(QStringLiteral("*.xml"));
    OpenDialog1->selectFile(QStringLiteral("*.xml"));

    resize(646, 206);
}

TFrmSynchronisationManuelle::~TFrmSynchronisationManuelle()
{
    // Another dialog may have taken the place since, and its pointer must stay.
    if (g_synchroManuelleCourante == this)
        g_synchroManuelleCourante = nullptr;
}

TFrmSynchronisationManuelle *TFrmSynchronisationManuelle::Courante()
{
    return g_synchroManuelleCourante;
}

void TFrmSynchronisationManuelle::InitSynchro(TEcole *ecole, bool recontroleAutorise, bool financier,
                                              bool absences)
{
    SynchroTerminee = false;
    Ecole = ecole;
    g_synchroManuelleCourante = this;
    // A box that is not allowed is also unticked, because Lance reads its state even when it is
    // hidden.
    cbSynchro1Septembre->setVisible(recontroleAutorise);
    if (!recontroleAutorise)
        cbSynchro1Septembre->setChecked(false);
    ModeFinancier = financier;
    ModeAbsences = absences;
    if (financier) {
        btnSynchro->setText(QStringLiteral("Démarrer une synchronisation financière"));
        btnInfo->hide();
    }
    if (absences) {
        btnSynchro->setText(QStringLiteral("Démarrer une synchronisation des absences"));
        btnInfo->hide();
    }
}

void TFrmSynchronisationManuelle::showEvent(QShowEvent *event)
{
    // Starts again from the plain title, so showing the dialog twice does not add the address
    // twice.
    setWindowTitle(m_titreDesign + QStringLiteral(" (") + AdressePubliqueLumeval(GlobalParams.WEB_URL) +
                   QStringLiteral(")"));
    QDialog::showEvent(event);
}

void TFrmSynchronisationManuelle::Rapporte(int position, int maximum, const QString &detail,
                                           const QString &operation)
{
    lblDetailProgression->setText(detail);
    lblDetailProgression->repaint();
    // Qt ignores a value outside the range, so both figures are bounded first: position 12 of 10
    // draws 10, and a maximum of -1 becomes 0.
    prgbarEleve->setMaximum(std::max(maximum, 0));
    prgbarEleve->setValue(std::clamp(position, 0, std::max(maximum, 0)));
    // Gets the raw figures and turns progress within the step into progress of the whole run,
    // using the share that Progression gives the current step.
    m_pourcentage = Progression.Pourcentage(position, maximum);
    lblProgression->setText(TProgressionManuelle::Texte(m_pourcentage));
    SmTraite();
    // An empty operation keeps the current text: the closing calls pass one so that the "terminée"
    // message stays.
    if (!operation.isEmpty()) {
        lblOperationEnCours->setText(operation);
        lblOperationEnCours->repaint();
    }
}

void TFrmSynchronisationManuelle::RemplitListe(const QStringList &lignes)
{
    // Each call rebuilds the whole list from the lines given, so calling it again during a run
    // does not duplicate rows.
    ListView1->clear();
    const QList<QIcon> &images = imgQuio16();
    QList<QTreeWidgetItem *> items;
    for (const QString &l : lignes) {
        const QStringList champs = ChampsLignePoints(l);
        auto *item = new QTreeWidgetItem(champs);
        // The status is the ninth field, index 8; a shorter line is judged by its last field.
        const int etat = ImageStatutPoints(champs.size() >= 9 ? champs.at(8) : champs.last());
        // The state stays with the row even when no image matches it.
        item->setData(0, Qt::UserRole, etat);
        const int image = SmIndexImage(etat);
        if (image >= 0 && image < images.size())
            item->setIcon(0, images.at(image));
        items << item;
    }
    ListView1->addTopLevelItems(items);
}

void TFrmSynchronisationManuelle::btnSynchroClick()
{
    // SmTraite handles events during the run, so a second call could arrive before the first has
    // ended.
    if (m_enCours)
        return;
    if (GlobalParams.ModeDebug) {
        try {
            WriteTraceLog(cbSynchro1Septembre->isChecked()
                              ? QStringLiteral("Synchronisation manuelle avec recontrôle")
                              : QStringLiteral("Synchronisation manuelle normale"));
        } catch (const Exception &) {
            // The trace is a help, never a reason not to synchronise.
        }
    }
    PanWarning->hide();
    btnSynchro->setEnabled(false);
    cbSynchro1Septembre->setEnabled(false);
    btnInfo->setEnabled(false);
    m_enCours = true;
    // Holds the step titles of this run only; Lance adds each one as the step begins.
    m_etapesAffichees.clear();
    PanProgression->show();
    ListView1->clear();
    PanProgression->repaint();

    // Whatever way the run ends, the controls come back and 6054 goes out;
    // an error then goes on to the program's handler.
    struct TFinRun
    {
        // A local object whose destructor runs on a normal return and on an exception alike, so
        // Lance can return early anywhere without restoring the controls itself.
        TFrmSynchronisationManuelle *f;
        ~TFinRun()
        {
            // Fills the bar whatever the outcome; SynchroTerminee, not the bar, tells that a run
            // reached its end.
            f->prgbarEleve->setValue(f->prgbarEleve->maximum());
            f->btnSynchro->setEnabled(true);
            f->cbSynchro1Septembre->setEnabled(true);
            f->btnInfo->setEnabled(true);
            f->m_enCours = false;
            // Nothing may leave this block: an exception that escapes a destructor ends the
            // program.
            try {
                TWindowMessage message(MSG_BULLETINS_MODIFIES);
                SendToAllWindows(message);
            } catch (...) {
                // A window that failed to refresh does not hide the run's own error.
            }
        }
    } fin{this};
    Lance();
}

void TFrmSynchronisationManuelle::Lance()
{
    if (!Ecole)
        return;
    // Declared before the engine and the context, which hold or use references to it, so it
    // outlives them.
    QStringList lignes;
    // FabriqueMoteur, when set, supplies the engine in place of the default one. It is local to
    // the run and freed at each return.
    std::unique_ptr<TFrmSynchronisationAutomatique> moteur =
        FabriqueMoteur ? FabriqueMoteur(this) : CreeMoteurFenetre(this);
    // Set before InitParam, so that reports are received from the first call on.
    moteur->OnProgression = [this](int position, int maximum, const QString &detail, const QString &titre) {
        Rapporte(position, maximum, detail, titre);
    };
    moteur->InitParam(Ecole, 1);
    SmTraite();
    // A refused version ends the run before any step is built.
    if (!moteur->VerifieVersion())
        return;
    prgbarEleve->setValue(0);
    // The financial mode is tested first, then absences; with neither flag the run is complete.
    const TModeSynchroManuelle mode = ModeFinancier  ? TModeSynchroManuelle::Financier
                                      : ModeAbsences ? TModeSynchroManuelle::Absences
                                                     : TModeSynchroManuelle::Complet;
    // Read from the engine, hence after InitParam. The same settings feed both the list of steps
    // and their count.
    const TReglagesSynchroManuelle reglages = TReglagesSynchroManuelle::Lus(*moteur);
    // The last member lets a step refresh the list from the lines gathered so far.
    TContexteSynchroManuelle contexte{*moteur, *Ecole, lignes, cbSynchro1Septembre->isChecked(),
                                      [this, &lignes] { RemplitListe(lignes); }};
    const std::vector<TEtapeSynchro> etapes = EtapesSynchro(mode, reglages, contexte);
    // The count must come from the same mode and settings as the list above, or the shares of the
    // steps would not add up to the whole run.
    Progression.Demarre(NombreEtapesSynchro(mode, reglages));
    // The callback runs at the start of a step: the bar returns to 0 for it, while the overall
    // percentage is left to Rapporte.
    const bool fin = DerouleEtapesSynchro(etapes, Progression, [this](const QString &libelle) {
        prgbarEleve->setValue(0);
        lblOperationEnCours->setText(libelle);
        m_etapesAffichees << libelle;
        SmTraite();
    });
    // An interrupted run leaves the last step's title on screen and does not reach the lines that
    // mark the end.
    if (!fin)
        return;
    lblOperationEnCours->setText(QStringLiteral("Opération de synchronisation terminée"));
    Progression.Termine();
    Rapporte(100, 100, QString(), QString());
    SynchroTerminee = true;
}

void TFrmSynchronisationManuelle::Intgrerunfichierdepoints1Click()
{
    if (m_enCours || !Ecole)
        return;
    PanWarning->hide();
    bool ok = false;
    {
        // This inner block ends the engine's life before the closing message box opens, so it does
        // not linger while the user reads.
        QStringList lignes;
        std::unique_ptr<TFrmSynchronisationAutomatique> moteur =
            FabriqueMoteur ? FabriqueMoteur(this) : CreeMoteurFenetre(this);
        moteur->OnProgression = [this](int position, int maximum, const QString &detail,
                                       const QString &titre) { Rapporte(position, maximum, detail, titre); };
        moteur->InitParam(Ecole, 1);
        // Cancelling leaves without a message; the wait cursor has not been set yet.
        if (ShowModal(*OpenDialog1) != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
            return;
        const QString fichier = OpenDialog1->selectedFiles().first();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        prgbarEleve->setValue(0);
        // An import is a single step worth the whole 100, starting from 0, so Demarre and its step
        // count are not needed.
        Progression.ProgressionCumulee = 0;
        Progression.PartEtape = 100;
        lblOperationEnCours->setText(QStringLiteral("Injection des points dans Quio"));
        try {
            // ImportePoints, when set, replaces the standard import. Both fill lignes, which the
            // list and the count of anomalies then read.
            ok = ImportePoints ? ImportePoints(*moteur, *Ecole, fichier, lignes)
                               : IntegrePointsFichier(*moteur, *Ecole, fichier, lignes);
        } catch (const Exception &) {
            // A file that cannot be read is an import that failed, said below.
            ok = false;
        }
        // Done after a failure too, so that the lines read before it can be seen.
        RemplitListe(lignes);
        const int anomalies = NombreAnomaliesPoints(lignes);
        if (anomalies > 0) {
            lblWarning->setText(QString::number(anomalies) + QStringLiteral(" anomalies détectées."));
            PanWarning->show();
        }
        lblOperationEnCours->setText(QStringLiteral("Opération d'importation terminée"));
        Progression.Termine();
        Rapporte(100, 100, QString(), QString());
        // Paired with setOverrideCursor above: Qt stacks these cursors, and one left over would
        // keep the hourglass on the whole application.
        QApplication::restoreOverrideCursor();
    }
    // Success depends on the import's result alone: a file with anomalies can still end with this
    // message, the warning panel giving their number.
    if (ok)
        ShowInfo(QStringLiteral("L'opération est terminée"));
    else
        ShowError(QStringLiteral("L'importation des points vers Quio a échoué."));
}

void TFrmSynchronisationManuelle::btnInfoClick()
{
    // The height itself is the state: exactly 535 folds to 247, and any other height unfolds. From
    // the initial 206, the first click gives 535 and the second 247.
    if (height() == kSmHauteurDepliee) {
        resize(width(), kSmHauteurRepliee);
        btnInfo->setText(kSmFlecheBas);
    } else {
        resize(width(), kSmHauteurDepliee);
        btnInfo->setText(kSmFlecheHaut);
    }
}
