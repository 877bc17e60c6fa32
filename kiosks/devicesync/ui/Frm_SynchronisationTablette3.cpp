/*
 * Sends data to the meal tablets, fetches their records back and validates them for a school.
 * Reception stores its outcome in m_liste and shows one row per line; validation then works on
 * that same m_liste, and MontreEtats copies the resulting states onto the rows by position. The
 * three button handlers are bracketed by Debute and Termine, which share one flag across the
 * program, so two windows cannot work at once. Init has to come first, since Debute refuses to
 * start without a school. ReceiveAndValidate chains reception and validation without clicks.
 */
#include "kiosks/devicesync/ui/Frm_SynchronisationTablette3.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One synchronisation of the tablets at a time in the program: the docked
// window and the kiosk's hidden one share the waiting folder.
bool g_synchroTablettesEnCours = false;

// Base of the docking tag, to which the run is added: run 1 docks under tag 2, run 0 under tag 1,
// so the two kinds of window stay distinct.
constexpr int kTagSynchronisationTablette3 = 1;

enum ColonneTablette : int {
    kColImplantation = 0,
    kColNom,
    kColDate,
    kColScanning,
    kColTypeRepasId,
    kColRestaurantId,
    kColPresenceCode,
    kColHeure,
    kColSupplement1,
    // Leaves room for ten supplements: kColSupplement1 is 8, the supplements fill 8 to 17 and the
    // remark lands on 18. The header labels in the constructor follow the same order, 8 fixed
    // titles, 10 supplements and the remark.
    kColRemarque = kColSupplement1 + 10,
};

QIcon SynchroTab3Icone(int etat)
{
    QStyle *s = QApplication::style();
    switch (etat) {
    case kEtatTabletteEnregistre:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case kEtatTabletteRejete:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case kEtatTabletteDeja:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        // A state outside the three known ones, such as that of a row not yet validated, gets an
        // empty icon.
        return {};
    }
}

} // namespace

TFrmSynchronisationTablette3::TFrmSynchronisationTablette3(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm_SynchronisationTablette3"));
    auto *principal = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Synchronisation des tablettes destinées aux repas"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    principal->addWidget(lblTitre);

    auto *corps = new QHBoxLayout;
    auto *boutons = new QVBoxLayout;
    btnEnvoyer = new QPushButton(QStringLiteral("Envoyer"), this);
    btnEnvoyer->setObjectName(QStringLiteral("btnEnvoyer"));
    btnEnvoyer->setToolTip(QStringLiteral("Enovyer les informations sur les tablettes"));
    btnRecevoir = new QPushButton(QStringLiteral("Recevoir"), this);
    btnRecevoir->setObjectName(QStringLiteral("btnRecevoir"));
    btnRecevoir->setToolTip(QStringLiteral("Récupérer les informations des tablettes"));
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setToolTip(QStringLiteral("Valider les repas dans QUIO"));
    // Stays disabled until a reception has filled the list, because validation works on m_liste.
    btnValider->setEnabled(false);
    boutons->addWidget(btnEnvoyer);
    boutons->addWidget(btnRecevoir);
    boutons->addWidget(btnValider);
    boutons->addStretch();
    corps->addLayout(boutons);

    auto *droite = new QVBoxLayout;
    lblEnvoi = new QLabel(QStringLiteral("Envoi des informations sur les tablettes"), this);
    lblReception = new QLabel(QStringLiteral("Récupérations des informations des tablettes"), this);
    droite->addWidget(lblEnvoi);
    droite->addWidget(lblReception);

    panProgression = new QWidget(this);
    auto *grille = new QVBoxLayout(panProgression);
    auto *ligne1 = new QHBoxLayout;
    ligne1->addWidget(new QLabel(QStringLiteral("Procédure en cours :"), panProgression));
    lblOperation = new QLabel(panProgression);
    lblDetail = new QLabel(panProgression);
    ligne1->addWidget(lblOperation, 1);
    ligne1->addWidget(lblDetail);
    grille->addLayout(ligne1);
    auto *ligne2 = new QHBoxLayout;
    ligne2->addWidget(new QLabel(QStringLiteral("Traitement en cours :"), panProgression));
    pbTraitement = new QProgressBar(panProgression);
    pbTraitement->setRange(0, 100);
    ligne2->addWidget(pbTraitement, 1);
    ligne2->addWidget(new QLabel(QStringLiteral("Progression"), panProgression));
    lblPourcent = new QLabel(QStringLiteral("0 %"), panProgression);
    ligne2->addWidget(lblPourcent);
    grille->addLayout(ligne2);
    panProgression->hide();
    droite->addWidget(panProgression);

    lvResultat = new QTreeWidget(this);
    lvResultat->setObjectName(QStringLiteral("lvResultat"));
    lvResultat->setRootIsDecorated(false);
    lvResultat->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList titres{QStringLiteral("Implantation"), QStringLiteral("Nom de l'élève"),
                       QStringLiteral("Date"),         QStringLiteral("Scanning"),
                       QStringLiteral("TypeRepasID"),  QStringLiteral("RestaurantID"),
                       QStringLiteral("PresenceCode"), QStringLiteral("Heure")};
    for (int n = 1; n <= 10; ++n)
        titres << QStringLiteral("Supplement%1").arg(n);
    titres << QStringLiteral("Remarque");
    lvResultat->setHeaderLabels(titres);
    lvResultat->setColumnWidth(kColImplantation, 110);
    lvResultat->setColumnWidth(kColNom, 200);
    lvResultat->setColumnWidth(kColDate, 80);
    lvResultat->setColumnWidth(kColScanning, 180);
    lvResultat->headerItem()->setTextAlignment(kColScanning, Qt::AlignCenter);
    // Columns 4 to 17 hold details of the row but are not displayed; the user sees the first four
    // and the remark.
    for (int c = kColTypeRepasId; c < kColRemarque; ++c)
        lvResultat->setColumnHidden(c, true);
    lvResultat->setColumnWidth(kColRemarque, 320);
    lvResultat->hide();
    droite->addWidget(lvResultat, 1);
    corps->addLayout(droite, 1);
    principal->addLayout(corps, 1);

    connect(btnEnvoyer, &QPushButton::clicked, this, [this] { btnEnvoyerClick(); });
    connect(btnRecevoir, &QPushButton::clicked, this, [this] { btnRecevoirClick(); });
    connect(btnValider, &QPushButton::clicked, this, [this] { btnValiderClick(); });
}

// The school is not owned here, but its meal data is released, so the school must still exist when
// the window is destroyed. A window that never went through Init has nothing to release.
TFrmSynchronisationTablette3::~TFrmSynchronisationTablette3()
{
    if (m_ecole)
        m_ecole->ReleaseRepas();
}

void TFrmSynchronisationTablette3::Init(TEcole *ecole, int run, const QString &dossierTablettes)
{
    m_ecole = ecole;
    // Run 1 means presences; any other value falls back to meals.
    m_run = run == 1 ? TRunTablettes::Presences : TRunTablettes::Repas;
    // An empty folder selects the one from GetTabletsFolder(); a caller can pass another to work
    // elsewhere.
    m_dossier = dossierTablettes.isEmpty() ? GetTabletsFolder() : dossierTablettes;
}

bool TFrmSynchronisationTablette3::EnCours()
{
    return g_synchroTablettesEnCours;
}

// Opens an operation. Each true must be matched by one Termine, while after false the caller
// returns without it. The flag is set after both refusals, so a refused start leaves nothing to
// undo. It is a plain bool, not a lock, and relies on calls from the GUI thread.
bool TFrmSynchronisationTablette3::Debute()
{
    if (g_synchroTablettesEnCours) {
        Avertit(QStringLiteral(
            "Une synchronisation des tablettes est déjà en cours : attendez qu'elle se termine."));
        return false;
    }
    if (!m_ecole)
        return false;
    g_synchroTablettesEnCours = true;
    // Qt stacks override cursors, so a missing or extra restore would leave the wrong cursor on
    // the whole application.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

void TFrmSynchronisationTablette3::Termine()
{
    QGuiApplication::restoreOverrideCursor();
    g_synchroTablettesEnCours = false;
}

void TFrmSynchronisationTablette3::Avertit(const QString &texte) const
{
    // Empty text is dropped, which lets the handlers pass their message without testing it. With
    // m_messages false nothing is shown, not even the refusal from Debute.
    if (m_messages && !texte.isEmpty())
        ShowWarning(texte);
}

// Connects the long operations to the labels and the bar of this window. The callbacks hold this
// and statut as bare pointers, so the returned object must not outlive the window.
TSuiviTablettes TFrmSynchronisationTablette3::Suivi(QLabel *statut)
{
    TSuiviTablettes s;
    s.statut = [statut](const QString &texte) { statut->setText(texte); };
    s.operation = [this](const QString &operation, const QString &detail) {
        lblOperation->setText(operation);
        lblDetail->setText(detail);
    };
    s.progression = [this](int pourcent) {
        pbTraitement->setValue(pourcent);
        lblPourcent->setText(QString::number(pourcent) + QStringLiteral(" %"));
    };
    // Repaints during the work but holds back clicks and keys, so the user cannot act on the
    // window in the middle of a transfer.
    s.traiteMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return s;
}

void TFrmSynchronisationTablette3::btnEnvoyerClick()
{
    if (!Debute())
        return;
    QString message;
    try {
        lvResultat->hide();
        lblEnvoi->setText(QStringLiteral("Initialisation de la synchronisation"));
        pbTraitement->setValue(0);
        lblPourcent->setText(QStringLiteral("0 %"));
        panProgression->show();
        lblEnvoi->setText(QStringLiteral("Envoi des nouvelles informations vers les tablettes ..."));
        // The message of the returned result is shown at the end; if it is empty, no dialog opens.
        // An exception skips the "terminée" status and puts its own text in the message.
        message = EnvoieTablettes(m_ecole, m_run, m_dossier, Suivi(lblEnvoi)).message;
        lblEnvoi->setText(QStringLiteral("Synchronisation terminée"));
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    panProgression->hide();
    // Comes before the warning, so the wait cursor is gone and the flag is free while the dialog
    // is open.
    Termine();
    Avertit(message);
}

void TFrmSynchronisationTablette3::btnRecevoirClick()
{
    if (!Debute())
        return;
    QStringList erreurs;
    try {
        lvResultat->clear();
        lblReception->setText(QStringLiteral("Initialisation de la récupération"));
        lblReception->setText(QStringLiteral("Récupération des informations des tablettes ..."));
        // The fetch has to precede the listing below, so that files just brought in are part of
        // m_liste. Errors of both steps gather in one list and are shown together.
        erreurs << RecupereTablettes(m_ecole, m_run, m_dossier, Suivi(lblReception)).erreurs;
        lblReception->setText(QStringLiteral("Intégration des repas dans QUIO ..."));
        m_liste = ListeFichiersTablettes(m_ecole, m_dossier);
        erreurs << m_liste.erreurs;
        if (!m_liste.quarantaine.isEmpty())
            erreurs << QStringLiteral("Fichiers mis de côté dans le dossier « %1 » : %2")
                           .arg(kTablettesQuarantaine, m_liste.quarantaine.join(QStringLiteral(", ")));
        // Fills the rows from the new m_liste before validation is enabled, so that row numbers
        // and line numbers agree.
        Remplit();
        lvResultat->show();
        btnValider->setEnabled(true);
    } catch (const Exception &e) {
        erreurs << e.Message();
    } catch (const std::exception &e) {
        erreurs << QString::fromUtf8(e.what());
    }
    Termine();
    // With neither a listed file nor one set aside, the notice that there is no data goes first,
    // ahead of errors already gathered.
    if (m_liste.fichiers.isEmpty() && m_liste.quarantaine.isEmpty())
        erreurs.prepend(kTablettesAucuneDonnee);
    Avertit(erreurs.join(QStringLiteral("\r\n")));
}

void TFrmSynchronisationTablette3::btnValiderClick()
{
    if (!Debute())
        return;
    QString message;
    try {
        const TBilanValidationTablettes bilan = ValideTablettes(
            m_ecole, m_liste, m_dossier, m_ecole->CodeUtilisateur, Clock::Now(), [this](int ligne) {
                // The callback passes a line number, which is also the row number because Remplit
                // adds rows in list order. topLevelItem returns null outside the list, and such a
                // line is not scrolled to.
                if (QTreeWidgetItem *item = lvResultat->topLevelItem(ligne))
                    lvResultat->scrollToItem(item);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        // Absence of files takes precedence over rejected lines, and a run with neither leaves the
        // message empty, so no dialog follows.
        if (!bilan.fichiersPresents)
            message = kTablettesPlusDeFichiers;
        else if (bilan.rejetees > 0)
            message = QStringLiteral(
                          "%1 ligne(s) n'ont pas pu être enregistrées : leur fichier reste en attente dans "
                          "le dossier « %2 ».")
                          .arg(bilan.rejetees)
                          .arg(kTablettesTraitement);
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    // Runs after an exception too, so the states reached before the failure still appear on the
    // rows.
    MontreEtats();
    Termine();
    Avertit(message);
}

// Calls the handlers directly, so the disabled state of btnValider plays no part, and validation
// is attempted even if the reception reported errors. Each handler takes and frees the flag
// itself. The choice made by messages stays in force for later clicks on this window.
void TFrmSynchronisationTablette3::ReceiveAndValidate(bool messages)
{
    m_messages = messages;
    btnRecevoirClick();
    btnValiderClick();
}

// Adds one row per line of m_liste, in the same order. MontreEtats and the scrolling during
// validation find rows by that position, so sorting the widget or skipping a line here would
// attach states to the wrong pupils.
void TFrmSynchronisationTablette3::Remplit()
{
    lvResultat->clear();
    for (const TLigneTablette &r : m_liste.lignes) {
        auto *item = new QTreeWidgetItem(lvResultat);
        item->setText(kColImplantation, r.implantation);
        item->setText(kColNom, r.nom);
        item->setText(kColDate, FormatDateShort(r.date));
        item->setText(kColScanning, r.scanning);
        item->setTextAlignment(kColScanning, Qt::AlignCenter);
        if (r.presence) {
            item->setText(kColPresenceCode, QString::number(r.code));
            item->setText(kColHeure, QString::number(r.periode));
        } else {
            item->setText(kColRestaurantId, QString::number(r.repasTypeId));
            // Bounded by the data as well as by the ten columns: 3 supplements fill columns 8 to
            // 10, while an eleventh would overwrite the remark in column 18.
            for (int n = 0; n < 10 && n < r.supplementsTexte.size(); ++n)
                item->setText(kColSupplement1 + n, r.supplementsTexte[n]);
        }
    }
}

void TFrmSynchronisationTablette3::MontreEtats()
{
    // Stops at the shorter of the two, since the list and the widget may differ in length when a
    // reception was interrupted.
    for (int i = 0; i < int(m_liste.lignes.size()) && i < lvResultat->topLevelItemCount(); ++i) {
        const TLigneTablette &r = m_liste.lignes[i];
        QTreeWidgetItem *item = lvResultat->topLevelItem(i);
        item->setIcon(kColImplantation, SynchroTab3Icone(r.etat));
        item->setData(kColImplantation, Qt::UserRole, r.etat);
        // A line already recorded gets a fixed remark in place of its error text. For the other
        // states the error is copied, and an empty one clears the remark.
        item->setText(kColRemarque,
                      r.etat == kEtatTabletteDeja ? QStringLiteral("Déjà enregistré") : r.erreur);
    }
}

bool DockeSynchronisationTablette3(TFrmMain &main, int run)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationTablette3(parent); },
                        kTagSynchronisationTablette3 + run);
    // Null when no form of this class is docked, for instance because another one is in place;
    // false then tells the caller that nothing was opened.
    auto *form = qobject_cast<TFrmSynchronisationTablette3 *>(main.DockedForm());
    if (!form)
        return false;
    form->Init(main.Ecole(), run);
    form->show();
    return true;
}

void InstallSynchronisationTablettesCommands()
{
    TModuleCommand c;
    // The position in ModulesDroits identifies the module, so the list must be filled beforehand;
    // an unknown name gives -1.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnPresencesTablettes");
    c.Caption = QStringLiteral("Télécharger les présences des tablettes");
    c.Action = [](TFrmMain &main) {
        // The version check runs at each click, not at registration, and a refusal leaves the
        // current form in place. The command opens the presences run, 1.
        if (VersionModuleRepasAcceptee())
            DockeSynchronisationTablette3(main, 1);
    };
    RegisterModuleCommand(std::move(c));
}
