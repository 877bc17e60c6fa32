/*
 * Shows a modal dialog that runs the six upload steps and displays their progress. Init builds an
 * engine and, on top of it, the TSynchroWebAncienne that does the work; the dialog keeps both.
 * Execute hands that object a set of callbacks, through which it asks which steps are wanted and
 * drives the labels, ticks, bars and memo, so no upload logic lives here. Init must come before
 * Execute. The install function adds the menu entry that opens the dialog.
 */
#include "platformsync/ui/Frm_SynchroWeb.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/SynchroWebAncienne.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct SwaEtapeFenetre
{
    const char *libelle;
    const char *image;
    // Decoded with fromUtf8 because of its accents; the two object names above are plain ASCII and
    // go through fromLatin1.
    const char *texte;
};

// The row number is the step number: entry n supplies the texts of Libelles[n], Coches[n] and
// Cases[n]. Those arrays hold six elements, so a change of the step count must be made in the
// header too.
const SwaEtapeFenetre kSwaEtapes[NbEtapesWebAncienne] = {
    {"lblProf", "imgProf", "Synchronisation des professeurs"},
    {"lblMatiere", "imgMatiere", "Synchronisation des matières"},
    {"lblEleve", "imgEleve", "Synchronisation des élèves"},
    {"lblPhoto", "imgPhoto", "Synchronisation des photos"},
    {"lblAttribution", "imgAttribution", "Synchronisation des attributions"},
    {"lblPoint", "imgPoint", "Synchronisation des points"},
};

// Builds a bar that starts hidden and counts from 0 to 100. The parent owns it, so nobody deletes
// it by hand.
QProgressBar *SwaBarre(QWidget *parent, const char *nom, const QColor &couleur)
{
    auto *barre = new QProgressBar(parent);
    barre->setObjectName(QString::fromLatin1(nom));
    barre->setRange(0, 100);
    barre->setValue(0);
    barre->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(couleur.name()));
    barre->hide();
    return barre;
}

} // namespace

TFrmSynchroWeb::TFrmSynchroWeb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSynchroWeb"));
    setWindowTitle(QStringLiteral("Synchronisation Plateforme Web"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *etapes = new QGridLayout;
    const int taille = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const QPixmap coche = style()->standardIcon(QStyle::SP_DialogApplyButton, nullptr, this).pixmap(taille);
    for (int n = 0; n < NbEtapesWebAncienne; ++n) {
        Cases[n] = new QCheckBox(QStringLiteral("cb%1").arg(n + 1), this);
        Cases[n]->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        // A hidden box means the step is wanted, so with the boxes left hidden a run covers all
        // the steps.
        Cases[n]->hide();
        Libelles[n] = new QLabel(QString::fromUtf8(kSwaEtapes[n].texte), this);
        Libelles[n]->setObjectName(QString::fromLatin1(kSwaEtapes[n].libelle));
        Coches[n] = new QLabel(this);
        Coches[n]->setObjectName(QString::fromLatin1(kSwaEtapes[n].image));
        Coches[n]->setPixmap(coche);
        Coches[n]->setFixedSize(taille, taille);
        // Hidden ticks keep their place: the labels do not move as steps end.
        QSizePolicy garde = Coches[n]->sizePolicy();
        garde.setRetainSizeWhenHidden(true);
        Coches[n]->setSizePolicy(garde);
        Coches[n]->hide();
        etapes->addWidget(Cases[n], n, 0);
        etapes->addWidget(Libelles[n], n, 1);
        etapes->addWidget(Coches[n], n, 2);
    }
    etapes->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("Démarrer la synchronisation"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Start"));
    SpeedButton1->hide();

    pbGlobal = SwaBarre(this, "pbGlobal", QColor(13, 144, 40));
    pbProcess = SwaBarre(this, "pbProcess", QColor(14, 91, 183));
    lblEtape = new QLabel(this);
    lblEtape->setObjectName(QStringLiteral("lblEtape"));
    lblEtape->hide();
    lblGlobalProgress = new QLabel(this);
    lblGlobalProgress->setObjectName(QStringLiteral("lblGlobalProgress"));
    lblGlobalProgress->hide();
    lblPourcentage = new QLabel(this);
    lblPourcentage->setObjectName(QStringLiteral("lblPourcentage"));
    lblPourcentage->hide();
    lblProcessProgress = new QLabel(this);
    lblProcessProgress->setObjectName(QStringLiteral("lblProcessProgress"));
    lblProcessProgress->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();

    auto *boutons = new QHBoxLayout;
    boutons->addWidget(SpeedButton1);
    boutons->addStretch();
    boutons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(etapes);
    layout->addWidget(lblEtape);
    layout->addWidget(lblGlobalProgress);
    layout->addWidget(pbGlobal);
    layout->addWidget(lblPourcentage);
    layout->addWidget(lblProcessProgress);
    layout->addWidget(pbProcess);
    layout->addWidget(Memo1);
    layout->addLayout(boutons);
    setMinimumWidth(380);

    // The lambda drops the bool that clicked() carries, as Button1Click takes no argument.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TFrmSynchroWeb::~TFrmSynchroWeb() = default;

void TFrmSynchroWeb::Init(TEcole *ecole)
{
    m_ecole = ecole;
    // The steps object was built on a reference to the engine, so it goes first; the other order
    // would leave it for a moment with a dead engine.
    m_logique.reset();
    m_moteur.reset();
    TFrmSynchronisationAutomatique &moteur = Moteur();
    m_logique = std::make_unique<TSynchroWebAncienne>(moteur);
    m_logique->Init(ecole);
}

TFrmSynchronisationAutomatique &TFrmSynchroWeb::Moteur()
{
    // Creates the engine on first use and keeps it until the next Init. CreeMoteur must therefore
    // be set before Init, which already calls this; set later, it has no effect on the engine in
    // place.
    if (!m_moteur) {
        m_moteur = CreeMoteur ? CreeMoteur() : CreeMoteurFenetre(this);
        if (m_ecole)
            m_moteur->InitParam(m_ecole, 1);
    }
    return *m_moteur;
}

void TFrmSynchroWeb::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_logique)
        m_logique->DebutFenetre();
    // Centres on the part of the screen that taskbars leave free. It happens at each show, so a
    // position set beforehand is lost.
    if (QScreen *ecran = screen())
        move(ecran->availableGeometry().center() - rect().center());
}

void TFrmSynchroWeb::keyReleaseEvent(QKeyEvent *event)
{
    // Accepted here so that the key does not travel on to the parent.
    if (event->key() == Qt::Key_F10) {
        BasculeCases();
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TFrmSynchroWeb::BasculeCases()
{
    for (int n = 0; n < NbEtapesWebAncienne; ++n) {
        // isHidden() reads the box's own flag, whereas isVisible() would also depend on the dialog
        // being shown. Each box is flipped by itself: one that a run has hidden comes back while
        // the others go.
        Cases[n]->setVisible(Cases[n]->isHidden());
        Coches[n]->hide();
    }
}

void TFrmSynchroWeb::Button1Click()
{
    // Ticks left by an earlier run would otherwise pass for steps of the new one.
    for (QLabel *coche : Coches)
        coche->hide();
    pbProcess->show();
    Execute();
    pbProcess->hide();
    // The dialog shrinks back once the process bar is gone.
    adjustSize();
}

void TFrmSynchroWeb::SpeedButton1Click()
{
    Execute();
}

void TFrmSynchroWeb::Execute()
{
    // The steps object exists only after Init.
    if (!m_logique) {
        (AfficheErreur ? AfficheErreur : ShowError)(QStringLiteral("Aucune année scolaire n'est ouverte."));
        return;
    }
    pbGlobal->setValue(0);
    TAffichageWebAncien a;
    // Box 3 shown and unticked skips step 3; hidden, or shown and ticked, runs it.
    a.EtapeDemandee = [this](int n) { return Cases[n]->isHidden() || Cases[n]->isChecked(); };
    a.LibelleGras = [this](int n, bool gras) {
        QFont police = Libelles[n]->font();
        police.setBold(gras);
        Libelles[n]->setFont(police);
    };
    a.AfficheCoche = [this](int n) { Coches[n]->show(); };
    a.CacheCaseACocher = [this](int n) { Cases[n]->hide(); };
    a.Etape = [this](const QString &t) { lblEtape->setText(t); };
    a.Progression = [this](const QString &t) { lblGlobalProgress->setText(t); };
    a.AvanceGlobal = [this](int pas) {
        // The steps add increments, and Qt ignores a value beyond the maximum, so the sum is
        // capped: 95 plus 10 shows 100, where an uncapped call would leave the bar at 95.
        pbGlobal->setValue(qMin(pbGlobal->maximum(), pbGlobal->value() + pas));
        lblPourcentage->setText(QStringLiteral("%1 %").arg(pbGlobal->value()));
    };
    a.Process = [this](int position, int maximum) {
        pbProcess->setMaximum(qMax(0, maximum));
        // Position 12 of 10 is drawn as 10, and a negative maximum becomes 0. The label below
        // still shows the figures as received.
        pbProcess->setValue(qBound(0, position, qMax(0, maximum)));
        lblProcessProgress->setText(QStringLiteral("%1 / %2").arg(position).arg(maximum));
    };
    a.RemiseProcess = [this] {
        pbProcess->setValue(0);
        lblProcessProgress->clear();
    };
    a.LigneMemo = [this](const QString &ligne) { Memo1->appendPlainText(ligne); };
    a.Erreur = [this](const QString &message) { (AfficheErreur ? AfficheErreur : ShowError)(message); };
    m_logique->Execute(a);
}

void InstallSynchroWebAncienne()
{
    // A second call returns at once, so the menu gets a single entry.
    static bool installe = false;
    if (installe)
        return;
    installe = true;
    TModuleCommand entree;
    entree.ObjectName = QStringLiteral("mnuSynchroWeb");
    entree.Caption = QStringLiteral("Synchronisation Plateforme Web");
    entree.Action = [](TFrmMain &main) {
        // Without a platform address there is nothing to synchronise with, so the dialog is not
        // even built.
        if (GlobalParams.WEB_URL.trimmed().isEmpty()) {
            ShowInfo(QStringLiteral("La plateforme Web n'est pas configurée pour votre établissement."));
            return;
        }
        // Lives on the stack for the length of the modal run: it is destroyed when the action
        // ends, before its parent.
        TFrmSynchroWeb fenetre(&main);
        fenetre.Init(main.Ecole());
        ShowModal(fenetre);
    };
    RegisterDebugMenuCommand(std::move(entree));
}
