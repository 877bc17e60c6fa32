/*
 * Lets the user exchange meal data with the phone scanner and lists what came back. Both buttons
 * take the same path: check the school, take the exchange lock, disable the buttons, run the
 * exchange with progress callbacks, enable the buttons again, then show the outcome. Everything
 * runs inside the click handler, so the display stays alive only through repaints and the event
 * processing done by the callbacks. Received rows go into two lists whose columns are described by
 * constant tables. DockSynchronisationRepas must hand over the school, without which the buttons
 * do nothing.
 */
#include "kiosks/mealkiosk/ui/Frm_SynchronisationRepas.h"

#include "absences/TerminalScanner.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "shell/Frm_Main.h"
#include "students/TelephoneScanner.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSyncRepasTag = 0;

// One list column: the title is UTF-8 text, the width is in pixels, and `centre` applies to the
// cells of the rows, not to the header.
struct SyncRepasColonne
{
    const char *titre;
    int largeur;
    bool centre;
};

// The order must match the `colonnes` of the received rows, since cells are placed by position and
// not by title.
const SyncRepasColonne kSyncRepasValidation[] = {{"Date", 150, false},
                                                 {"Heure", 100, true},
                                                 {"Nom de l'élève", 200, false},
                                                 {"Classe", 150, false},
                                                 {"Repas validé", 150, false}};
const SyncRepasColonne kSyncRepasAchats[] = {{"Date", 100, false},   {"Type", 100, true},
                                             {"Heure", 60, true},    {"Nom de l'élève", 200, false},
                                             {"Classe", 150, false}, {"Réservation", 100, false}};

// N is deduced from the table, so adding a column there extends the headers and the widths
// together.
template <size_t N>
QTreeWidget *SyncRepasListe(QWidget *parent, const char *nom, const SyncRepasColonne (&colonnes)[N])
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(nom));
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titres;
    for (const SyncRepasColonne &c : colonnes)
        titres << QString::fromUtf8(c.titre);
    l->setHeaderLabels(titres);
    for (int i = 0; i < int(N); ++i)
        l->setColumnWidth(i, colonnes[i].largeur);
    return l;
}

// The table is found by object name: anything other than "lvValidation" gets the purchases table.
// Renaming that list in the constructor without changing this test would centre the wrong cells.
const SyncRepasColonne *SyncRepasColonnes(const QTreeWidget *l, int &n)
{
    if (l->objectName() == QLatin1String("lvValidation")) {
        n = int(std::size(kSyncRepasValidation));
        return kSyncRepasValidation;
    }
    n = int(std::size(kSyncRepasAchats));
    return kSyncRepasAchats;
}

// 1 gives the warning sign and 2 the apply mark; every other number, 0 included, falls back to the
// OK icon.
QIcon SyncRepasImage(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    default:
        return style->standardIcon(QStyle::SP_DialogOkButton);
    }
}

} // namespace

TFrmSynchronisationRepas::TFrmSynchronisationRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSynchronisationRepas"));
    setWindowTitle(QStringLiteral("Synchronisation des informations"));
    btnEnvoyer = new QPushButton(QStringLiteral("Envoyer informations"), this);
    btnEnvoyer->setObjectName(QStringLiteral("btnEnvoyer"));
    btnRecevoir = new QPushButton(QStringLiteral("Récupérer informations"), this);
    btnRecevoir->setObjectName(QStringLiteral("btnRecevoir"));
    lblEtape = new QLabel(this);
    lblEtape->setObjectName(QStringLiteral("lblEtape"));
    pbEtape = new QProgressBar(this);
    pbEtape->setObjectName(QStringLiteral("pbEtape"));
    // The bar stays hidden until ShowSyncProgress reports an unfinished step.
    pbEtape->setVisible(false);
    lvValidation = SyncRepasListe(this, "lvValidation", kSyncRepasValidation);
    lvAchatDirect = SyncRepasListe(this, "lvAchatDirect", kSyncRepasAchats);

    auto *boutons = new QHBoxLayout;
    boutons->addWidget(btnEnvoyer);
    boutons->addWidget(btnRecevoir);
    boutons->addStretch();
    auto *groupeValidation =
        new QGroupBox(QStringLiteral("Récapitulatif des réservations validées du scanner"), this);
    (new QVBoxLayout(groupeValidation))->addWidget(lvValidation);
    auto *groupeAchats = new QGroupBox(QStringLiteral("Récapitulatif des achat direct du scanner"), this);
    (new QVBoxLayout(groupeAchats))->addWidget(lvAchatDirect);
    auto *l = new QVBoxLayout(this);
    l->addLayout(boutons);
    l->addWidget(lblEtape);
    l->addWidget(pbEtape);
    l->addWidget(groupeValidation);
    l->addWidget(groupeAchats);

    connect(btnEnvoyer, &QPushButton::clicked, this, &TFrmSynchronisationRepas::SendToScanner);
    connect(btnRecevoir, &QPushButton::clicked, this, &TFrmSynchronisationRepas::ReceiveFromScanner);
}

TFrmSynchronisationRepas::~TFrmSynchronisationRepas() = default;

// The same folder as the kiosk's phone buttons use, so both places work on the same exchange
// files.
QString TFrmSynchronisationRepas::GetWorkFolder()
{
    return DossierEchangeRepas();
}

void TFrmSynchronisationRepas::ShowSyncProgress(int position, int max, const QString &texte,
                                                const QString &detail)
{
    // The bar disappears when the last step is reached: 4 of 10 shows it, 10 of 10 hides it.
    pbEtape->setVisible(position < max);
    // Qt turns a 0 to 0 range into a busy bar without end, hence a maximum of at least 1 when
    // there is nothing to count.
    pbEtape->setRange(0, std::max(1, max));
    // QProgressBar ignores a value outside its range, so 12 of 10 is brought down to 10 and not
    // lost.
    pbEtape->setValue(std::min(position, max));
    lblEtape->setText(detail.isEmpty() ? texte : texte + QStringLiteral(" : ") + detail);
    lblEtape->repaint();
}

// Rows are appended without clearing the list, so a second reception adds below the first.
void TFrmSynchronisationRepas::AjouteLignes(QTreeWidget *liste, const QList<TLigneResultatEchange> &lignes)
{
    int n = 0;
    const SyncRepasColonne *colonnes = SyncRepasColonnes(liste, n);
    for (const TLigneResultatEchange &r : lignes) {
        // Building the item with the list as parent both appends it and gives the list its
        // ownership.
        auto *item = new QTreeWidgetItem(liste, r.colonnes);
        item->setIcon(0, SyncRepasImage(r.image));
        // The raw number is kept beside the icon, because the icon cannot give it back: 0 and 3
        // look the same.
        item->setData(0, Qt::UserRole, r.image);
        if (!r.erreur.isEmpty())
            item->setToolTip(0, r.erreur);
        // Alignment is set item by item: column 1 for validations, columns 1 and 2 for purchases.
        for (int i = 0; i < n; ++i)
            if (colonnes[i].centre)
                item->setTextAlignment(i, Qt::AlignCenter);
    }
}

// Returns silently without a school. The result is declared outside the try block so that one path
// reports both a finished send and an exception.
void TFrmSynchronisationRepas::SendToScanner()
{
    if (!m_ecole)
        return;
    // Held until the function returns, so no other exchange that asks for the lock can start while
    // the closing boxes are open.
    TEchangeRepasEnCours verrou;
    if (!verrou.Obtenu()) {
        ShowWarning(kEchangeRepasDejaEnCours);
        return;
    }
    btnEnvoyer->setEnabled(false);
    btnRecevoir->setEnabled(false);
    TSuiviScan suivi;
    suivi.progression = [this](int pas, int total, const QString &texte, const QString &detail) {
        ShowSyncProgress(pas, total, texte, detail);
        return true;
    };
    // User input is held back by Qt during the exchange, and the disabled buttons cover the clicks
    // delivered later by another event loop.
    suivi.traiteMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    TEnvoiEchangeRepas envoi;
    try {
        auto telephone = CreeTelephoneScanner();
        envoi = EnvoieVersTelephone(m_ecole, *telephone, TPosteEchangeRepas::Fenetre, GetWorkFolder(), suivi);
    } catch (const Exception &e) {
        // The assignment did not take place, so `envoi` keeps its initial values and gains only
        // this message, shown with the ordinary errors below.
        envoi.erreurs << e.Message();
    }
    // Reached after an Exception too, since the catch block falls through to here; leaving earlier
    // would keep both buttons dead.
    btnEnvoyer->setEnabled(true);
    btnRecevoir->setEnabled(true);
    if (!envoi.erreurs.isEmpty())
        ShowWarning(envoi.erreurs.join(CRLF));
    // Unplugged: the log says so, no box.
    if (envoi.connecte && envoi.envoye)
        ShowInfo(QStringLiteral("Envoi du fichier terminé"));
}

// Same order of steps as SendToScanner, with the received rows added between enabling the buttons
// and the boxes.
void TFrmSynchronisationRepas::ReceiveFromScanner()
{
    if (!m_ecole)
        return;
    TEchangeRepasEnCours verrou;
    if (!verrou.Obtenu()) {
        ShowWarning(kEchangeRepasDejaEnCours);
        return;
    }
    btnEnvoyer->setEnabled(false);
    btnRecevoir->setEnabled(false);
    TSuiviScan suivi;
    suivi.progression = [this](int pas, int total, const QString &texte, const QString &detail) {
        ShowSyncProgress(pas, total, texte, detail);
        return true;
    };
    suivi.traiteMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    TReceptionEchangeRepas reception;
    try {
        auto telephone = CreeTelephoneScanner();
        reception =
            RecoitDuTelephone(m_ecole, *telephone, TPosteEchangeRepas::Fenetre, GetWorkFolder(), suivi);
    } catch (const Exception &e) {
        reception.erreurs << e.Message();
    }
    btnEnvoyer->setEnabled(true);
    btnRecevoir->setEnabled(true);
    // The lists are filled before any box opens, so the rows are already there while the user
    // reads the errors. After an Exception both row lists are as first constructed.
    AjouteLignes(lvValidation, reception.validations);
    AjouteLignes(lvAchatDirect, reception.achats);
    if (!reception.erreurs.isEmpty())
        ShowWarning(reception.erreurs.join(CRLF));
    // Either flag is enough here, whereas the kiosk's receive button looks at `repasPris` alone.
    if (reception.repasPris || reception.listRepas)
        ShowInfo(QStringLiteral("Réception du fichier terminé"));
}

bool DockSynchronisationRepas(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationRepas(parent); }, kSyncRepasTag);
    auto *form = qobject_cast<TFrmSynchronisationRepas *>(main.DockedForm());
    // The cast gives null when nothing is docked or the docked form is of another class; the
    // caller then gets false.
    if (!form)
        return false;
    // Set before the window is shown, because both handlers return at once while the school is
    // null.
    form->SetEcole(main.Ecole());
    form->show();
    return true;
}
