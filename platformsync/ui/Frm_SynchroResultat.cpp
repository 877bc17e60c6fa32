/*
 * Shows pupils' deliberation results in two trees, unpublished and published, and sends the ticked
 * ones to the online platform, by SMS or by mail. The trees are rebuilt from the school for the
 * current session, and their nodes carry raw pupil and class pointers that the handlers read back.
 * A send takes the ticks of the visible tab, asks for confirmation, runs the matching service with
 * a progress window, records the dates and refills both trees. Deleting a date works on the
 * current published node and can move the pupil back to the unpublished tree. Init must give the
 * school before FormShow fills the window.
 */
#include "platformsync/ui/Frm_SynchroResultat.h"

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/BackgroundCall.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pupil nodes fill only this role and class nodes only the next one. A null read from a role is
// therefore how the code tells node kinds apart; site nodes fill neither.
constexpr int kSrRoleEleve = Qt::UserRole;
constexpr int kSrRoleClasse = Qt::UserRole + 1;
// A bit mask tested with & against CurrentUser.Autorisation, so the other bits do not matter: 2049
// passes, 1024 does not.
constexpr int kSrDroitLumeval = 2048;

// The tree is created without a parent; it gets one when SrCreeOnglet adds it to its layout. A
// single-column tree skips the width loop.
QTreeWidget *SrCreeArbre(const QString &nom, const QStringList &colonnes)
{
    auto *arbre = new QTreeWidget;
    arbre->setObjectName(nom);
    arbre->setHeaderLabels(colonnes);
    arbre->setColumnWidth(0, 300);
    for (int c = 1; c < colonnes.size(); ++c)
        arbre->setColumnWidth(c, 190);
    arbre->setSelectionBehavior(QAbstractItemView::SelectRows);
    arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return arbre;
}

// Builds a page with the two selection buttons on the left and the tree on the right. The buttons
// come back through the reference parameters, so the caller's fields are set here and must not be
// read before this call.
QWidget *SrCreeOnglet(const QString &nom, QTreeWidget *arbre, QPushButton *&tous, const QString &nomTous,
                      QPushButton *&aucun, const QString &nomAucun)
{
    auto *onglet = new QWidget;
    onglet->setObjectName(nom);
    auto *ligne = new QHBoxLayout(onglet);
    auto *bande = new QVBoxLayout;
    tous = new QPushButton(QStringLiteral("Tous"));
    tous->setObjectName(nomTous);
    tous->setToolTip(QStringLiteral("Tous sélectionner"));
    aucun = new QPushButton(QStringLiteral("Aucun"));
    aucun->setObjectName(nomAucun);
    aucun->setToolTip(QStringLiteral("Ne rien sélectionner"));
    bande->addWidget(tous);
    bande->addWidget(aucun);
    bande->addStretch();
    // Nesting the button column in the page's layout is what makes the buttons children of the
    // page, which then owns and deletes them.
    ligne->addLayout(bande);
    ligne->addWidget(arbre, 1);
    return onglet;
}

// Qt gives new items the user-checkable flag by default but draws a box only once a check state is
// set. A checkable node thus needs the explicit Unchecked, and a plain one must lose the flag, or
// SrCocheTout would tick it and make a box appear.
QTreeWidgetItem *SrNoeud(const QStringList &textes, bool cochable)
{
    auto *item = new QTreeWidgetItem(textes);
    if (cochable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    return item;
}

// Goes down through every level and passes through nodes that cannot be ticked, so pupils are
// reached whatever stands above them.
void SrCocheSous(QTreeWidgetItem *item, Qt::CheckState etat)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *enfant = item->child(i);
        if (enfant->flags() & Qt::ItemIsUserCheckable)
            enfant->setCheckState(0, etat);
        SrCocheSous(enfant, etat);
    }
}

void SrCocheTout(QTreeWidget *arbre, bool coche)
{
    // Blocks only the tree's own signals, so the itemChanged handler does not run for each node.
    // The item model still informs the view, and the boxes repaint.
    const QSignalBlocker bloque(arbre);
    const Qt::CheckState etat = coche ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = arbre->topLevelItem(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(0, etat);
        SrCocheSous(item, etat);
    }
}

// Collects the pupil nodes depth first, in display order. Recognising them by their stored pointer
// rather than by depth makes this work both with and without a site level.
QList<QTreeWidgetItem *> SrNoeudsEleves(QTreeWidget *arbre)
{
    QList<QTreeWidgetItem *> out;
    // The lambda calls itself through the captured reference, which needs a named std::function;
    // auto would not allow it.
    std::function<void(QTreeWidgetItem *)> parcours = [&](QTreeWidgetItem *item) {
        if (TFrmSynchroResultat::EleveDe(item))
            out << item;
        for (int i = 0; i < item->childCount(); ++i)
            parcours(item->child(i));
    };
    for (int i = 0; i < arbre->topLevelItemCount(); ++i)
        parcours(arbre->topLevelItem(i));
    return out;
}

// Removes the node, then its parents left without children.
void SrRetire(QTreeWidgetItem *item)
{
    while (item) {
        // The parent is read before the node is deleted, since the node cannot be used afterwards.
        QTreeWidgetItem *parent = item->parent();
        // Stops at the first node that still has children. Removing a class's last pupil removes
        // the class, then its site if that was the last class; with another pupil left, the class
        // stays.
        if (item->childCount() > 0)
            return;
        // takeChild only detaches the node and hands over its ownership, hence the delete.
        if (parent)
            delete parent->takeChild(parent->indexOfChild(item));
        else if (QTreeWidget *arbre = item->treeWidget())
            delete arbre->takeTopLevelItem(arbre->indexOfTopLevelItem(item));
        item = parent;
    }
}

} // namespace

TFrmSynchroResultat::TFrmSynchroResultat(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSynchroResultat"));
    setWindowTitle(QStringLiteral("Publication des résultats de délibrérations"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Publication des résultats de délibrérations"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont police = lblTitre->font();
    police.setBold(true);
    police.setPointSize(police.pointSize() + 4);
    lblTitre->setFont(police);
    racine->addWidget(lblTitre);

    auto *barre = new QHBoxLayout;
    btnMail = new QToolButton;
    btnMail->setObjectName(QStringLiteral("btnMail"));
    btnMail->setText(QStringLiteral("Envoi par mail"));
    btnPublication = new QToolButton;
    btnPublication->setObjectName(QStringLiteral("btnPublication"));
    btnPublication->setText(QStringLiteral("Publication en ligne"));
    btnSms = new QToolButton;
    btnSms->setObjectName(QStringLiteral("btnSms"));
    btnSms->setText(QStringLiteral("Envoi par sms"));
    btnSms->setToolTip(QStringLiteral("Envoyer les résultats par SMS"));
    cmbSession = new QComboBox;
    cmbSession->setObjectName(QStringLiteral("cmbSession"));
    // The order matters: Session() turns index 1 into session 2, and Refresh sets the index on the
    // same basis.
    cmbSession->addItems({QStringLiteral("1ere session"), QStringLiteral("2e session")});
    for (QToolButton *b : {btnMail, btnPublication, btnSms})
        barre->addWidget(b);
    barre->addWidget(cmbSession);
    barre->addStretch();
    racine->addLayout(barre);

    tvNonPublier = SrCreeArbre(QStringLiteral("tvNonPublier"), {QStringLiteral("Classe")});
    // Column order is a contract: 1 Lumeval, 2 SMS, 3 mail. RemplitArbre fills the cells in this
    // order, and tvPublierChange and DeleteDate address them by number.
    tvPublier = SrCreeArbre(QStringLiteral("tvPublier"),
                            {QStringLiteral("Classe"), QStringLiteral("Date de publication Lumeval"),
                             QStringLiteral("Date de publication via sms"),
                             QStringLiteral("Date de publication via mail")});
    tabNonPublier = SrCreeOnglet(QStringLiteral("tabNonPublier"), tvNonPublier, btnSelectAll,
                                 QStringLiteral("btnSelectAll"), btnSelectNone, QStringLiteral("btnSelectNone"));
    tabPublier = SrCreeOnglet(QStringLiteral("tabPublier"), tvPublier, btnAllCheckAcces,
                              QStringLiteral("btnAllCheckAcces"), btnAllUnCheckAcces,
                              QStringLiteral("btnAllUnCheckAcces"));
    pageSynhcroResultat = new QTabWidget;
    pageSynhcroResultat->setObjectName(QStringLiteral("pageSynhcroResultat"));
    pageSynhcroResultat->addTab(tabNonPublier, QStringLiteral("Résultats non publiés"));
    pageSynhcroResultat->addTab(tabPublier, QStringLiteral("Résultats publiés"));
    racine->addWidget(pageSynhcroResultat, 1);

    mnuPublier = new QMenu(this);
    mnuPublier->setObjectName(QStringLiteral("mnuPublier"));
    BtnDeleteDateSms = mnuPublier->addAction(QStringLiteral("Effacer la date de publication via sms"));
    BtnDeleteDateSms->setObjectName(QStringLiteral("BtnDeleteDateSms"));
    BtnDeleteDateMail = mnuPublier->addAction(QStringLiteral("Effacer la date de publication via mail"));
    BtnDeleteDateMail->setObjectName(QStringLiteral("BtnDeleteDateMail"));
    BtnDeleteDateZev = mnuPublier->addAction(QStringLiteral("Effacer la date de publication via Lumeval"));
    BtnDeleteDateZev->setObjectName(QStringLiteral("BtnDeleteDateZev"));
    tvPublier->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, as for any Qt scroll area, so it is mapped
    // from the viewport and not from the tree, whose header would shift the menu.
    connect(tvPublier, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuPublier->popup(tvPublier->viewport()->mapToGlobal(p)); });

    // activated fires only on a user's choice, so the index set by code in Refresh does not count
    // as one.
    connect(cmbSession, &QComboBox::activated, this, &TFrmSynchroResultat::cmbSessionChange);
    connect(btnPublication, &QToolButton::clicked, this, &TFrmSynchroResultat::btnPublicationClick);
    connect(btnSms, &QToolButton::clicked, this, &TFrmSynchroResultat::btnSmsClick);
    connect(btnMail, &QToolButton::clicked, this, &TFrmSynchroResultat::btnMailClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmSynchroResultat::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmSynchroResultat::btnSelectNoneClick);
    connect(btnAllCheckAcces, &QPushButton::clicked, this, &TFrmSynchroResultat::btnAllCheckAccesClick);
    connect(btnAllUnCheckAcces, &QPushButton::clicked, this, &TFrmSynchroResultat::btnAllUnCheckAccesClick);
    connect(tvPublier, &QTreeWidget::itemSelectionChanged, this, &TFrmSynchroResultat::tvPublierChange);
    connect(BtnDeleteDateSms, &QAction::triggered, this, &TFrmSynchroResultat::BtnDeleteDateSmsClick);
    connect(BtnDeleteDateMail, &QAction::triggered, this, &TFrmSynchroResultat::BtnDeleteDateMailClick);
    connect(BtnDeleteDateZev, &QAction::triggered, this, &TFrmSynchroResultat::BtnDeleteDateZevClick);
    for (QTreeWidget *arbre : {tvNonPublier, tvPublier})
        connect(arbre, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
            // Ticking children emits itemChanged again; the flag makes those nested calls return,
            // as SrCocheSous already covers the whole subtree. Ticks spread downwards only:
            // unticking a pupil leaves its class as it was.
            if (m_coche)
                return;
            m_coche = true;
            SrCocheSous(item, item->checkState(0));
            m_coche = false;
        });

    // The window's mail waits in the background, so that it repaints.
    QPointer<QWidget> garde(this);
    // The mail function is obtained once, here, and kept in the closure. The QPointer becomes null
    // if the window is destroyed, in which case the mail is sent directly on the calling thread.
    m_envoiMail = [garde, envoi = EnvoiMailEcole()](const QString &a, const QString &s, const QString &c) {
        // The library's missing-file box belongs to this thread.
        if (!GlobalVar.CommLibrary)
            GlobalVar.CommLibrary = LoadCommLibrary();
        if (!garde)
            return envoi(a, s, c);
        // The inner lambda captures by copy, so the worker has its own strings and sender and does
        // not depend on the caller's references.
        return RunInBackground<QString>(garde.data(), std::function<QString()>([=] { return envoi(a, s, c); }));
    };
}

TFrmSynchroResultat::~TFrmSynchroResultat()
{
    FermeProgression();
}

void TFrmSynchroResultat::Init(TEcole *ecole)
{
    m_ecole = ecole;
}

int TFrmSynchroResultat::Session() const
{
    // Any index other than 1, including -1 for no entry, counts as the first session.
    return cmbSession->currentIndex() == 1 ? 2 : 1;
}

// Returns null for a null item and for class or site nodes, because an unset role converts to a
// null pointer. The pupil is not owned by the node, so the trees must be rebuilt when the school
// changes.
TEleve *TFrmSynchroResultat::EleveDe(const QTreeWidgetItem *item)
{
    return item ? static_cast<TEleve *>(item->data(0, kSrRoleEleve).value<void *>()) : nullptr;
}

TClasse *TFrmSynchroResultat::ClasseDe(const QTreeWidgetItem *item)
{
    return item ? static_cast<TClasse *>(item->data(0, kSrRoleClasse).value<void *>()) : nullptr;
}

void TFrmSynchroResultat::FormShow()
{
    Refresh();
}

void TFrmSynchroResultat::cmbSessionChange(int)
{
    // From now on Refresh keeps the user's session instead of taking the main window's.
    m_sessionChoisie = true;
    Refresh();
}

// Full reset of the window: back to the unpublished tab, both trees rebuilt, all ticks lost.
// Termine refills the trees itself so as to stay on the current tab.
void TFrmSynchroResultat::Refresh()
{
    pageSynhcroResultat->setCurrentWidget(tabNonPublier);
    // The refill below blocks the tree's signals, so tvPublierChange will not run to disable these
    // actions for the vanished selection.
    for (QAction *a : {BtnDeleteDateSms, BtnDeleteDateMail, BtnDeleteDateZev})
        a->setEnabled(false);
    // The default session is taken from the main window once, on the first refresh; without a main
    // window it is the first session. A later change of year keeps the session shown.
    if (!m_sessionChoisie) {
        const TFrmMain *main = TFrmMain::Instance();
        const QSignalBlocker bloque(cmbSession);
        cmbSession->setCurrentIndex(main && main->AfficherSecondeSession() ? 1 : 0);
        m_sessionChoisie = true;
    }
    RemplitArbre(tvNonPublier, false);
    RemplitArbre(tvPublier, true);
    // Online publication needs an address that is not blank, a non-zero version and the user's
    // right bit; if one is lacking the button is hidden rather than greyed.
    btnPublication->setVisible(!GlobalParams.WEB_URL.trimmed().isEmpty() && GlobalParams.WEB_VERS != 0 &&
                               (CurrentUser.Autorisation & kSrDroitLumeval) != 0);
}

// Rebuilds one tree from the school's data. Every earlier item pointer into this tree is invalid
// afterwards, and the new nodes start unticked. Without a school the tree is left empty.
void TFrmSynchroResultat::RemplitArbre(QTreeWidget *arbre, bool publies)
{
    const QSignalBlocker bloque(arbre);
    arbre->clear();
    if (!m_ecole)
        return;
    const TArbrePublication donnees = ArbrePublication(*m_ecole, Session(), publies);
    // Unpublished rows have one text, published rows four, matching the headers set in the
    // constructor.
    auto colonnes = [publies](const QString &libelle, const TDatesPublication &d) {
        QStringList textes{libelle};
        if (publies)
            textes << TexteDatePublication(d.Lumeval) << TexteDatePublication(d.Sms) << TexteDatePublication(d.Mail);
        return textes;
    };
    for (const TSitePublication &site : donnees.Sites) {
        QTreeWidgetItem *noeudSite = nullptr;
        // Without grouping by site, noeudSite stays null and the classes become top-level nodes.
        if (donnees.ParSite) {
            noeudSite = SrNoeud({site.Libelle}, false);
            arbre->addTopLevelItem(noeudSite);
        }
        for (const TClassePublication &c : site.Classes) {
            QTreeWidgetItem *classe = SrNoeud(colonnes(c.Classe->GetLibelle(), c.Dates), true);
            classe->setData(0, kSrRoleClasse, QVariant::fromValue(static_cast<void *>(c.Classe)));
            for (const TElevePublication &e : c.Eleves) {
                QTreeWidgetItem *eleve = SrNoeud(colonnes(e.Eleve->GetNomPrenom(), e.Dates), true);
                eleve->setData(0, kSrRoleEleve, QVariant::fromValue(static_cast<void *>(e.Eleve)));
                classe->addChild(eleve);
            }
            if (noeudSite)
                noeudSite->addChild(classe);
            else
                arbre->addTopLevelItem(classe);
        }
    }
    arbre->expandAll();
}

QTreeWidget *TFrmSynchroResultat::ArbreAffiche() const
{
    return pageSynhcroResultat->currentWidget() == tabPublier ? tvPublier : tvNonPublier;
}

// Reads the visible tab only; ticks in the other tree are ignored. The second member tells whether
// the class is ticked too: ticking a class of three pupils gives three entries with true, ticking
// one pupil alone gives one entry with false. The entries hold pupil pointers, not nodes, so they
// outlive a refill.
QList<TSelectionResultat> TFrmSynchroResultat::Selection() const
{
    QList<TSelectionResultat> selection;
    for (QTreeWidgetItem *item : SrNoeudsEleves(ArbreAffiche()))
        if (item->checkState(0) == Qt::Checked)
            selection << TSelectionResultat{EleveDe(item),
                                            item->parent() && item->parent()->checkState(0) == Qt::Checked};
    return selection;
}

// Creates the progress window on the first call and closes it on cancel or when position reaches
// total. Returns false once the user has cancelled; the SMS and mail handlers pass that value back
// to their sender.
bool TFrmSynchroResultat::Progression(int position, int total, const QString &classe, const QString &eleve)
{
    if (!m_progression) {
        m_progression = new TFrmInProgress(this);
        m_progression->SetTitle(QStringLiteral("Création de la liste des résultats"),
                                QStringLiteral("Création de la liste des résultats en cours..."));
        m_progression->show();
    }
    m_progression->SetTexts(classe, eleve);
    m_progression->SetProgress(position, total);
    const bool annule = m_progression->Cancelled();
    if (annule || position >= total)
        FermeProgression();
    return !annule;
}

void TFrmSynchroResultat::FermeProgression()
{
    if (!m_progression)
        return;
    // hide removes the window from view at once, while deleteLater leaves its destruction to the
    // event loop. The pointer is cleared so that the next Progression call creates a new window.
    m_progression->hide();
    m_progression->deleteLater();
    m_progression = nullptr;
}

// Common end of the three sends. The pupils in NonEnvoyes go to RecordDates along with the
// selection, and the date comes from the school's server date.
void TFrmSynchroResultat::Termine(TCanalResultat canal, const QList<TSelectionResultat> &selection,
                                  const TResultatPublication &resultat)
{
    try {
        RecordDates(*m_ecole, selection, Session(), canal, resultat.NonEnvoyes, m_ecole->GetDateServeur());
    } catch (const Exception &e) {
        // A failed recording is reported but does not stop the method: the trees are still rebuilt
        // from the school's data.
        ShowError(QStringLiteral("Les dates de publication n'ont pas été enregistrées.\r\n") + e.Message());
    }
    QWidget *page = pageSynhcroResultat->currentWidget();
    RemplitArbre(tvNonPublier, false);
    RemplitArbre(tvPublier, true);
    pageSynhcroResultat->setCurrentWidget(page);
}

void TFrmSynchroResultat::btnPublicationClick()
{
    // Taken before anything is sent, because Termine needs the same selection to record the dates
    // after the service has run.
    const QList<TSelectionResultat> selection = Selection();
    if (selection.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun élève sélectionné"));
        return;
    }
    if (!AskConfirmation(QStringLiteral("Voulez vous publier vos résultats sur Lumeval ?")))
        return;
    QList<TEleve *> eleves;
    for (const TSelectionResultat &s : selection)
        eleves << s.Eleve;
    try {
        auto moteur = CreeMoteurFenetre(this);
        moteur->InitParam(m_ecole, 1);
        moteur->OnProgression = [this](int position, int maximum, const QString &element, const QString &titre) {
            Progression(position, maximum, titre, element);
        };
        QString avertissement;
        const bool publie = PublieResultatsPlateforme(*moteur, *m_ecole, eleves, avertissement);
        // Closed before any message box, so the progress window does not stay open behind it.
        // Calling it again when already closed does nothing.
        FermeProgression();
        if (!avertissement.isEmpty())
            ShowWarning(avertissement);
        // The empty result names no pupil as not sent, so the whole selection is handed over for
        // dating. When publie is false, no date is recorded.
        if (publie)
            Termine(TCanalResultat::Plateforme, selection, {});
    } catch (const Exception &e) {
        FermeProgression();
        ShowError(e.Message());
    }
    ShowInfo(QStringLiteral("Synchronisation terminée"));
}

void TFrmSynchroResultat::btnSmsClick()
{
    const QList<TSelectionResultat> selection = Selection();
    if (selection.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun élève sélectionné"));
        return;
    }
    if (!AskConfirmation(QStringLiteral("Voulez vous envoyer vos résultats via sms ?")))
        return;
    QList<TEleve *> eleves;
    for (const TSelectionResultat &s : selection)
        eleves << s.Eleve;
    const TResultatPublication r =
        EnvoieResultatsSms(*m_ecole, eleves, Session(), [this](int p, int t, const QString &c, const QString &e) {
            return Progression(p, t, c, e);
        });
    // Progression closes the window itself only on the last step or on cancel; this covers a run
    // that ended before either.
    FermeProgression();
    if (!r.Message.isEmpty())
        ShowWarning(r.Message);
    if (!r.Erreurs.isEmpty())
        ShowWarning(QStringLiteral("Des SMS n'ont pas pu être envoyés :\r\n") + r.Erreurs.join(QStringLiteral("\r\n")));
    // Runs even when some messages failed, since r carries the pupils not sent to RecordDates.
    Termine(TCanalResultat::Sms, selection, r);
    if (r.SansDeliberation)
        ShowWarning(QStringLiteral("Aucun message n'a été envoyé vers les élèves non délibérés."));
    ShowInfo(QStringLiteral("Envoi des sms terminé"));
}

void TFrmSynchroResultat::btnMailClick()
{
    const QList<TSelectionResultat> selection = Selection();
    if (selection.isEmpty()) {
        ShowWarning(QStringLiteral("Aucun élève sélectionné"));
        return;
    }
    if (!AskConfirmation(QStringLiteral("Voulez vous envoyer vos résultats via mail ?")))
        return;
    QList<TEleve *> eleves;
    for (const TSelectionResultat &s : selection)
        eleves << s.Eleve;
    const TResultatPublication r = EnvoieResultatsMail(
        *m_ecole, eleves, Session(), m_envoiMail,
        [this](int p, int t, const QString &c, const QString &e) { return Progression(p, t, c, e); });
    FermeProgression();
    // Each mail error gets its own box, unlike the SMS errors, which are joined into one.
    for (const QString &erreur : r.Erreurs)
        ShowWarning(erreur);
    Termine(TCanalResultat::Mail, selection, r);
    if (r.SansDeliberation)
        ShowWarning(QStringLiteral("Aucun message n'a été envoyé vers les élèves non délibérés."));
    ShowInfo(QStringLiteral("Envoi des mails terminé"));
}

void TFrmSynchroResultat::btnSelectAllClick()
{
    SrCocheTout(tvNonPublier, true);
}

void TFrmSynchroResultat::btnSelectNoneClick()
{
    SrCocheTout(tvNonPublier, false);
}

void TFrmSynchroResultat::btnAllCheckAccesClick()
{
    SrCocheTout(tvPublier, true);
}

void TFrmSynchroResultat::btnAllUnCheckAccesClick()
{
    SrCocheTout(tvPublier, false);
}

void TFrmSynchroResultat::tvPublierChange()
{
    TEleve *eleve = EleveDe(tvPublier->currentItem());
    QTreeWidgetItem *item = tvPublier->currentItem();
    // A null current item gives a null pupil, so the && stops before item is used. An action is
    // enabled only for a pupil whose matching date cell is filled; class and site nodes disable
    // all three.
    BtnDeleteDateZev->setEnabled(eleve && !item->text(1).isEmpty());
    BtnDeleteDateSms->setEnabled(eleve && !item->text(2).isEmpty());
    BtnDeleteDateMail->setEnabled(eleve && !item->text(3).isEmpty());
}

void TFrmSynchroResultat::BtnDeleteDateSmsClick()
{
    DeleteDate(TCanalResultat::Sms);
}

void TFrmSynchroResultat::BtnDeleteDateMailClick()
{
    DeleteDate(TCanalResultat::Mail);
}

void TFrmSynchroResultat::BtnDeleteDateZevClick()
{
    DeleteDate(TCanalResultat::Plateforme);
}

void TFrmSynchroResultat::DeleteDate(TCanalResultat canal)
{
    QTreeWidgetItem *item = tvPublier->currentItem();
    TEleve *eleve = EleveDe(item);
    // Covers no current item as well as a class or site node.
    if (!eleve || !m_ecole)
        return;
    TDatesPublication reste;
    try {
        // The :: reaches the free function; without it the name would mean this method. It returns
        // the dates the pupil still has.
        reste = ::DeleteDate(*eleve, m_ecole->AnneeScolaire, Session(), canal);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // On failure the tree is left untouched and goes on showing the date.
        return;
    }
    // With only an SMS date, deleting it takes the pupil out of the published tree and refills the
    // unpublished one, which loses its ticks. With an SMS and a mail date, the pupil stays and
    // only the SMS cell is emptied.
    if (reste.Aucune()) {
        const QSignalBlocker bloque(tvPublier);
        SrRetire(item);
        RemplitArbre(tvNonPublier, false);
    } else {
        // Relies on the channel values following the columns: Plateforme 0, Sms 1, Mail 2.
        // Reordering the enumeration or the columns would empty the wrong cell.
        item->setText(1 + int(canal), QString());
    }
    // Called by hand because removal happens with signals blocked and a text change does not alter
    // the selection. It reads the current item afresh, as the old one may be deleted.
    tvPublierChange();
}

// Reacts to the change of school year. The school pointer must be replaced before Refresh, which
// rebuilds the nodes so that none keeps a pupil or class of the previous school. Other events go
// to the base class.
void TFrmSynchroResultat::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message || message->Message() != MSG_ANNEE_CHANGEE) {
        QWidget::customEvent(event);
        return;
    }
    if (TFrmMain *main = TFrmMain::Instance()) {
        m_ecole = main->Ecole();
        Refresh();
    }
}

void OuvreSynchroResultat(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSynchroResultat(parent); }, 0))
        return;
    // The docked form is fetched back from the main window; the cast gives null if it is of
    // another class, and nothing more is done.
    auto *form = qobject_cast<TFrmSynchroResultat *>(main.DockedForm());
    if (!form)
        return;
    // Init comes first because FormShow fills the trees from the school; in the reverse order they
    // would stay empty.
    form->Init(main.Ecole());
    form->show();
    form->FormShow();
}
