/*
 * Builds and runs the window that synchronises the remote meal tablets. A run takes the
 * program-wide flag in Debute, sends the sites' files, fetches the returned meal files into
 * m_dossier, integrates them and ends in Termine, which frees the flag and shows the collected
 * messages as one warning. The steps add to m_messages rather than open dialogs of their own. Rows
 * pile up in m_liste and in the tree at the same indexes, so a row's state can be written back by
 * position. Init has to come before the first run, since Debute refuses to start without a school.
 */
#include "kiosks/tablets/ui/Frm_SynchronisationTablette.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One run at a time in the program: both windows share the waiting folder.
bool g_synchroDistanteEnCours = false;

constexpr int kTagSynchronisationTablette = 11;

// The order must match the labels given to setHeaderLabels in Construit, because these values
// index the tree's columns.
enum ColonneDistante : int {
    kDistColImplantation = 0,
    kDistColNom,
    kDistColDate,
    kDistColRepas,
    kDistColTypeRepasId,
    kDistColRestaurantId,
    kDistColRemarque,
};

// A state outside the three cases gives a null icon, so such a row shows no picture.
QIcon SynchroDistIcone(int etat)
{
    QStyle *s = QApplication::style();
    switch (etat) {
    case kEtatDistantEnregistre:
        return s->standardIcon(QStyle::SP_DialogApplyButton);
    case kEtatDistantRejete:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case kEtatDistantDeja:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return {};
    }
}

} // namespace

TFrmSynchronisationTablette::TFrmSynchronisationTablette(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm_SynchronisationTablette"));
    Construit();
}

// Runs inside the base constructor, where a virtual call would not reach the second window's
// overrides; Compte and AvecIcones are therefore read later, by the methods of a run.
void TFrmSynchronisationTablette::Construit()
{
    auto *principal = new QVBoxLayout(this);
    panTitre = new QWidget(this);
    panTitre->setObjectName(QStringLiteral("panTitre"));
    auto *bandeau = new QVBoxLayout(panTitre);
    lblTitre = new QLabel(QStringLiteral("Synchronisation des tablettes destinées aux repas"), panTitre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    bandeau->addWidget(lblTitre);
    lblStatut = new QLabel(QStringLiteral("Synchronisation des présences repas sur tablettes"), panTitre);
    lblStatut->setObjectName(QStringLiteral("lblStatut"));
    bandeau->addWidget(lblStatut);
    principal->addWidget(panTitre);

    auto *corps = new QHBoxLayout;
    auto *boutons = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Synchroniser"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Récupérer les présences des tablettes"));
    BitBtn1->setMinimumSize(110, 60);
    Button1 = new QPushButton(QStringLiteral("Send Eleves"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    boutons->addWidget(BitBtn1);
    boutons->addWidget(Button1);
    boutons->addStretch();
    corps->addLayout(boutons);

    auto *droite = new QVBoxLayout;
    mmoJournal = new QPlainTextEdit(this);
    mmoJournal->setObjectName(QStringLiteral("mmoJournal"));
    mmoJournal->setReadOnly(true);
    mmoJournal->hide();
    droite->addWidget(mmoJournal);
    lvResultat = new QTreeWidget(this);
    lvResultat->setObjectName(QStringLiteral("lvResultat"));
    lvResultat->setRootIsDecorated(false);
    lvResultat->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResultat->setHeaderLabels({QStringLiteral("Implantation"), QStringLiteral("Nom de l'élève"),
                                 QStringLiteral("Date"), QStringLiteral("Repas"),
                                 QStringLiteral("TypeRepasID"), QStringLiteral("RestaurantID"),
                                 QStringLiteral("Remarque")});
    lvResultat->setColumnWidth(kDistColImplantation, 110);
    lvResultat->setColumnWidth(kDistColNom, 200);
    lvResultat->setColumnWidth(kDistColDate, 80);
    lvResultat->setColumnWidth(kDistColRepas, 140);
    lvResultat->headerItem()->setTextAlignment(kDistColRepas, Qt::AlignCenter);
    lvResultat->setColumnWidth(kDistColTypeRepasId, 20);
    lvResultat->setColumnWidth(kDistColRestaurantId, 20);
    lvResultat->setColumnWidth(kDistColRemarque, 320);
    lvResultat->hide();
    droite->addWidget(lvResultat, 1);
    corps->addLayout(droite, 1);
    principal->addLayout(corps, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TFrmSynchronisationTablette::~TFrmSynchronisationTablette() = default;

void TFrmSynchronisationTablette::Init(TEcole *ecole, const QString &dossier)
{
    m_ecole = ecole;
    m_dossier = dossier.isEmpty() ? DossierSynchroDistante() : dossier;
}

bool TFrmSynchronisationTablette::EnCours()
{
    return g_synchroDistanteEnCours;
}

// True means that the flag is taken and the wait cursor pushed, so each successful call needs
// exactly one Termine. A run already going on is reported to the user; a missing school just
// returns false.
bool TFrmSynchronisationTablette::Debute()
{
    if (g_synchroDistanteEnCours) {
        ShowWarning(
            QStringLiteral("Une synchronisation des tablettes est déjà en cours : attendez qu'elle se "
                           "termine."));
        return false;
    }
    if (!m_ecole)
        return false;
    g_synchroDistanteEnCours = true;
    m_messages.clear();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

// Cursor and flag are released before the warning opens, so neither is still held while it is on
// screen. Empty entries are removed because the send's message is added whether or not it has
// text: "" and "A" show only "A".
void TFrmSynchronisationTablette::Termine()
{
    QGuiApplication::restoreOverrideCursor();
    g_synchroDistanteEnCours = false;
    m_messages.removeAll(QString());
    if (!m_messages.isEmpty())
        ShowWarning(m_messages.join(CRLF));
}

// Called between blocking steps, so the label is repainted at once instead of waiting for the
// event loop. User input stays queued, as a click handled here could re-enter the window in
// mid-run.
void TFrmSynchronisationTablette::Statut(const QString &texte)
{
    lblStatut->setText(texte);
    lblStatut->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The callbacks capture this, so the returned object must not outlive the window; both callers
// pass it as a temporary to EnvoieSitesDistants.
TSuiviDistant TFrmSynchronisationTablette::Suivi()
{
    TSuiviDistant s;
    s.statut = [this](const QString &texte) { lblStatut->setText(texte); };
    s.journal = [this](const QString &ligne) { mmoJournal->appendPlainText(ligne); };
    s.traiteMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    return s;
}

// An exception in one step skips the steps after it, but its text joins m_messages and the code
// below the handlers still runs, so Termine is reached. A send that fails without throwing only
// leaves a message, and the fetch goes ahead.
void TFrmSynchronisationTablette::BitBtn1Click()
{
    if (!Debute())
        return;
    try {
        Statut(QStringLiteral("Envoi des nouvelles informations vers les tablettes ..."));
        mmoJournal->clear();
        m_messages << EnvoieSitesDistants(m_ecole, ConfigDepotSynchro(Compte()), m_dossier, Suivi()).message;
        Statut(QStringLiteral("Obtention des présences sur tablette ..."));
        FetchMealFiles();
        Statut(QStringLiteral("Intégration des présences dans QUIO ..."));
        IntegrateMealFiles();
    } catch (const Exception &e) {
        m_messages << e.Message();
    } catch (const std::exception &e) {
        m_messages << QString::fromUtf8(e.what());
    }
    lvResultat->show();
    Statut(QStringLiteral("Synchronisation terminée"));
    Termine();
}

void TFrmSynchronisationTablette::Button1Click()
{
    if (!Debute())
        return;
    try {
        mmoJournal->clear();
        m_messages << EnvoieSitesDistants(m_ecole, ConfigDepotSynchro(Compte()), m_dossier, Suivi()).message;
    } catch (const Exception &e) {
        m_messages << e.Message();
    } catch (const std::exception &e) {
        m_messages << QString::fromUtf8(e.what());
    }
    Termine();
}

// The same m_dossier is handed to the fetch here and to the listing in IntegrateMealFiles, which
// is how the two steps meet. Errors are only collected, so the integration still follows.
void TFrmSynchronisationTablette::FetchMealFiles()
{
    const TBilanRecuperationDistante bilan =
        RecupereRepasDistants(ConfigDepotSynchro(Compte()), SitesTablettesDistantes(m_ecole), m_dossier);
    m_messages << bilan.erreurs;
}

void TFrmSynchronisationTablette::IntegrateMealFiles()
{
    TListeDistante nouvelle = ListeRepasDistants(m_ecole, m_dossier);
    if (nouvelle.fichiers.isEmpty() && nouvelle.illisibles.isEmpty()) {
        m_messages << kDistanteAucuneDonnee;
        return;
    }
    m_messages << nouvelle.erreurs;
    // Index of this run's first row. With 5 rows from earlier runs and 3 new ones, depuis is 5 and
    // the new rows take indexes 5 to 7 in both m_liste and the tree.
    const std::size_t depuis = m_liste.lignes.size();
    for (TLigneDistante &r : nouvelle.lignes)
        m_liste.lignes.push_back(r);
    AjouteLignes(depuis);
    TListeDistante aIntegrer = std::move(nouvelle);
    try {
        const TBilanIntegrationDistante bilan =
            IntegreRepasDistants(m_ecole, aIntegrer, m_dossier, Clock::Now());
        m_messages << bilan.erreurs;
        const int inconnus = int(std::count_if(aIntegrer.lignes.begin(), aIntegrer.lignes.end(),
                                               [](const TLigneDistante &r) { return !r.eleve; }));
        if (inconnus > 0)
            m_messages << QStringLiteral("%1 ligne(s) d'élèves inconnus n'ont pas été enregistrées (voir la "
                                         "colonne Remarque).")
                              .arg(inconnus);
        if (!aIntegrer.illisibles.isEmpty())
            m_messages << QStringLiteral(
                              "Les fichiers dont une ligne est illisible restent en attente dans le "
                              "dossier « %1 » : leurs autres lignes sont enregistrées.")
                              .arg(kDistanteTraitement);
    } catch (const Exception &e) {
        m_messages << e.Message();
    }
    // The integration was given aIntegrer, while m_liste received its copies before that, so the
    // rows are copied back to the same positions to bring over etat and erreur. This also runs
    // after an Exception, and relies on the number of rows being unchanged.
    for (std::size_t i = 0; i < aIntegrer.lignes.size(); ++i)
        m_liste.lignes[depuis + i] = aIntegrer.lignes[i];
    m_liste.fichiers << aIntegrer.fichiers;
    MontreEtats(depuis);
}

// Items are appended in row order and the tree is not sorted, which keeps item i on
// m_liste.lignes[i]; turning sorting on would make MontreEtats write on the wrong rows.
void TFrmSynchronisationTablette::AjouteLignes(std::size_t depuis)
{
    for (std::size_t i = depuis; i < m_liste.lignes.size(); ++i) {
        const TLigneDistante &r = m_liste.lignes[i];
        auto *item = new QTreeWidgetItem(lvResultat);
        item->setText(kDistColImplantation, r.implantation);
        item->setText(kDistColNom, r.nom);
        item->setText(kDistColDate, FormatDateShort(r.date));
        item->setText(kDistColRepas, r.libelle);
        item->setTextAlignment(kDistColRepas, Qt::AlignCenter);
        item->setText(kDistColTypeRepasId, QString::number(r.repasTypeId));
        item->setText(kDistColRestaurantId, QString::number(r.restaurantId));
    }
}

// The raw state goes into Qt::UserRole in both windows, even where AvecIcones suppresses the
// picture. An already recorded row gets a fixed remark in place of its erreur.
void TFrmSynchronisationTablette::MontreEtats(std::size_t depuis)
{
    for (std::size_t i = depuis; i < m_liste.lignes.size() && int(i) < lvResultat->topLevelItemCount(); ++i) {
        const TLigneDistante &r = m_liste.lignes[i];
        QTreeWidgetItem *item = lvResultat->topLevelItem(int(i));
        item->setData(kDistColImplantation, Qt::UserRole, r.etat);
        if (AvecIcones())
            item->setIcon(kDistColImplantation, SynchroDistIcone(r.etat));
        item->setText(kDistColRemarque,
                      r.etat == kEtatDistantDeja ? QStringLiteral("Déjà enregistré") : r.erreur);
    }
}

// The cast is null when the docked form is of another type or there is none, and the function then
// returns false. Init comes before show so that the window has its school before the button can be
// pressed.
bool DockeSynchronisationTablette(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationTablette(parent); },
                        kTagSynchronisationTablette);
    auto *form = qobject_cast<TFrmSynchronisationTablette *>(main.DockedForm());
    if (!form)
        return false;
    form->Init(main.Ecole());
    form->show();
    return true;
}
