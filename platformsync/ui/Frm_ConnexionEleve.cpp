/*
 * Gives and withdraws pupils' access to the platform from two ticked trees, one for pupils without
 * access and one for those with it. FormShow reads the platform's school year, and the trees are
 * filled only when the school is in that same year. A button collects the ticked pupils and passes
 * them to ChangeAccesEleves with PousseEleves as the sending step; once the sending is reported
 * done, creation and deletion take the pupils out of one tree and rebuild the other. The nodes
 * hold bare pointers to the school's pupils, so both trees and the remembered selection are
 * emptied when the year changes. That selection, m_selectionnes, keeps the last pupils given
 * access until their letters are printed.
 */
#include "platformsync/ui/Frm_ConnexionEleve.h"

#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/ConnexionEleves.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/ui/LettresConnexion.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// A pupil's node carries its pointer under the first role, a class's node under the second, so
// reading the pupil role on a class gives null.
constexpr int kCxeRoleEleve = Qt::UserRole;
constexpr int kCxeRoleClasse = Qt::UserRole + 1;

// The tree is created without a parent; the layout of the tab that receives it makes it a child of
// that tab.
QTreeWidget *CxeCreeArbre(const QString &nom)
{
    auto *arbre = new QTreeWidget;
    arbre->setObjectName(nom);
    arbre->setHeaderLabels({QStringLiteral("Classe - Nom de l'élève")});
    arbre->setColumnWidth(0, 300);
    arbre->setSelectionBehavior(QAbstractItemView::SelectRows);
    arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    arbre->header()->setStretchLastSection(true);
    return arbre;
}

// Puts the two selection buttons in a column left of the tree. The buttons are handed back through
// the reference parameters, so the form can keep them in its own members and connect them.
QWidget *CxeCreeOnglet(const QString &nom, QTreeWidget *arbre, QPushButton *&tous, const QString &nomTous,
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
    ligne->addLayout(bande);
    ligne->addWidget(arbre, 1);
    return onglet;
}

QTreeWidgetItem *CxeNoeud(const QString &texte)
{
    auto *item = new QTreeWidgetItem(QStringList{texte});
    // The node is tickable but not tristate: a class's box does not follow the boxes of its
    // pupils.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Sets the class nodes as well as the pupils, since with the signals blocked the handler that
// passes a class's tick down does not run.
void CxeCocheTout(QTreeWidget *arbre, bool coche)
{
    const QSignalBlocker bloque(arbre);
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *classe = arbre->topLevelItem(i);
        classe->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
        for (int j = 0; j < classe->childCount(); ++j)
            classe->child(j)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

TFrmConnexionEleve::TFrmConnexionEleve(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmConnexionEleve"));
    setWindowTitle(QStringLiteral("Connexion des élèves"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Connexion des élèves"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont police = lblTitre->font();
    police.setBold(true);
    police.setPointSize(police.pointSize() + 4);
    lblTitre->setFont(police);
    racine->addWidget(lblTitre);

    auto *barre = new QHBoxLayout;
    btnAcces = new QPushButton(QStringLiteral("Créer un accès"));
    btnAcces->setObjectName(QStringLiteral("btnAcces"));
    btnSupprime = new QPushButton(QStringLiteral("Supprimer un accès"));
    btnSupprime->setObjectName(QStringLiteral("btnSupprime"));
    btnChangePseudo = new QPushButton(QStringLiteral("Modifie le pseudo"));
    btnChangePseudo->setObjectName(QStringLiteral("btnChangePseudo"));
    btnMajeur = new QPushButton(QStringLiteral("Majeurs"));
    btnMajeur->setObjectName(QStringLiteral("btnMajeur"));
    btnMajeur->setCheckable(true);
    btnMajeur->setToolTip(QStringLiteral("Afficher uniquement les élèves majeurs"));
    for (QPushButton *b : {btnAcces, btnSupprime, btnChangePseudo, btnMajeur})
        barre->addWidget(b);
    barre->addStretch();
    racine->addLayout(barre);

    tvEleveSansAcces = CxeCreeArbre(QStringLiteral("tvEleveSansAcces"));
    tvEleveAvecAcces = CxeCreeArbre(QStringLiteral("tvEleveAvecAcces"));
    tabSansAcces = CxeCreeOnglet(QStringLiteral("tabSansAcces"), tvEleveSansAcces, btnSelectAll,
                                 QStringLiteral("btnSelectAll"), btnSelectNone, QStringLiteral("btnSelectNone"));
    tabAcces = CxeCreeOnglet(QStringLiteral("tabAcces"), tvEleveAvecAcces, btnAllCheckAcces,
                             QStringLiteral("btnAllCheckAcces"), btnAllUnCheckAcces,
                             QStringLiteral("btnAllUnCheckAcces"));
    pageConnexionEleve = new QTabWidget;
    pageConnexionEleve->setObjectName(QStringLiteral("pageConnexionEleve"));
    pageConnexionEleve->addTab(tabSansAcces, QStringLiteral("Elèves sans accès"));
    pageConnexionEleve->addTab(tabAcces, QStringLiteral("Elèves avec accès"));
    racine->addWidget(pageConnexionEleve, 1);

    // Connected after the tabs are added, so the currentChanged raised by the first addTab does
    // not reach the slot; FormShow sets the buttons' first state.
    connect(pageConnexionEleve, &QTabWidget::currentChanged, this, &TFrmConnexionEleve::pageConnexionEleveChange);
    connect(btnAcces, &QPushButton::clicked, this, &TFrmConnexionEleve::btnAccesClick);
    connect(btnSupprime, &QPushButton::clicked, this, &TFrmConnexionEleve::btnSupprimeClick);
    connect(btnChangePseudo, &QPushButton::clicked, this, &TFrmConnexionEleve::btnChangePseudoClick);
    connect(btnMajeur, &QPushButton::clicked, this, &TFrmConnexionEleve::btnMajeurClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmConnexionEleve::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmConnexionEleve::btnSelectNoneClick);
    connect(btnAllCheckAcces, &QPushButton::clicked, this, &TFrmConnexionEleve::btnAllCheckAccesClick);
    connect(btnAllUnCheckAcces, &QPushButton::clicked, this, &TFrmConnexionEleve::btnAllUnCheckAccesClick);
    // A class's tick goes to its pupils; a pupil's stays his own.
    for (QTreeWidget *arbre : {tvEleveSansAcces, tvEleveAvecAcces})
        connect(arbre, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
            // Only a change on a class node goes further. Ticking the pupils below raises
            // itemChanged again for each one that changes, and those calls stop here.
            if (m_coche || item->parent())
                return;
            m_coche = true;
            for (int i = 0; i < item->childCount(); ++i)
                item->child(i)->setCheckState(0, item->checkState(0));
            m_coche = false;
        });
}

TFrmConnexionEleve::~TFrmConnexionEleve() = default;

// Only keeps the pointer, which the form does not own; the trees wait for FormShow.
void TFrmConnexionEleve::Init(TEcole *ecole)
{
    m_ecole = ecole;
}

// Null for a null item, and for a class node, which has no data under the pupil role.
TEleve *TFrmConnexionEleve::EleveDe(const QTreeWidgetItem *item)
{
    return item ? static_cast<TEleve *>(item->data(0, kCxeRoleEleve).value<void *>()) : nullptr;
}

// Starts the form afresh: first tab, no remembered selection, platform year read again. With a
// school in 2024 and a platform in 2025 both trees are emptied and the warning names 2025; with
// equal years they are filled.
void TFrmConnexionEleve::FormShow()
{
    m_selectionnes.clear();
    pageConnexionEleve->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits nothing when the first tab is already the
    // current one.
    pageConnexionEleveChange(0);
    m_echecEnvoi = false;
    m_anneePlateforme = 0;
    if (!m_ecole)
        return;
    auto moteur = CreeMoteurFenetre(this);
    moteur->InitParam(m_ecole, 1);
    m_anneePlateforme = moteur->GetAnneeScolairePlateforme();
    // The engine is released before any warning is shown or the trees are filled.
    moteur.reset();
    if (m_ecole->AnneeScolaire != m_anneePlateforme) {
        Vide();
        ShowWarning(AvertissementAnneePlateforme(m_anneePlateforme));
        return;
    }
    Remplit();
}

// Creating an access and changing a pseudo work on the ticks of the first tree, deleting on those
// of the second, so each button is enabled only beside the tree it reads.
void TFrmConnexionEleve::pageConnexionEleveChange(int index)
{
    btnAcces->setEnabled(index == 0);
    btnChangePseudo->setEnabled(index == 0);
    btnSupprime->setEnabled(index != 0);
}

void TFrmConnexionEleve::Vide()
{
    tvEleveSansAcces->clear();
    tvEleveAvecAcces->clear();
}

void TFrmConnexionEleve::Remplit()
{
    RemplitArbre(tvEleveSansAcces, false);
    RemplitArbre(tvEleveAvecAcces, true);
}

// Rebuilds one tree from the school's present state, one node per class with its pupils below. The
// ticks are lost, and the Majeurs button is read at each filling. Without a school the tree is
// left empty.
void TFrmConnexionEleve::RemplitArbre(QTreeWidget *arbre, bool avecAcces)
{
    const QSignalBlocker bloque(arbre);
    arbre->clear();
    if (!m_ecole)
        return;
    for (const TClasseAccesEleves &c : ElevesParAcces(*m_ecole, avecAcces, btnMajeur->isChecked())) {
        QTreeWidgetItem *classe = CxeNoeud(c.Classe->GetLibelle());
        classe->setData(0, kCxeRoleClasse, QVariant::fromValue(static_cast<void *>(c.Classe)));
        for (TEleve *e : c.Eleves) {
            QTreeWidgetItem *eleve = CxeNoeud(NomNoeudEleve(*e));
            eleve->setData(0, kCxeRoleEleve, QVariant::fromValue(static_cast<void *>(e)));
            classe->addChild(eleve);
        }
        arbre->addTopLevelItem(classe);
    }
    // Sorted once every node is in, by the text shown.
    arbre->sortItems(0, Qt::AscendingOrder);
    arbre->expandAll();
}

// Gathers pupils from their own boxes, never from the class's: a class ticked and then relieved of
// one pupil gives all its other pupils.
QList<TEleve *> TFrmConnexionEleve::Coches(QTreeWidget *arbre) const
{
    QList<TEleve *> eleves;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *classe = arbre->topLevelItem(i);
        for (int j = 0; j < classe->childCount(); ++j)
            if (classe->child(j)->checkState(0) == Qt::Checked)
                if (TEleve *e = EleveDe(classe->child(j)))
                    eleves << e;
    }
    return eleves;
}

// Takes the ticked pupils out of the tree, and any class left without pupils. Both loops run
// backwards because removing a node shifts those after it: with nodes 1 and 2 ticked, 2 goes first
// and 1 keeps its index. The take calls hand the node over, hence the delete.
void TFrmConnexionEleve::RetireCoches(QTreeWidget *arbre)
{
    const QSignalBlocker bloque(arbre);
    for (int i = arbre->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *classe = arbre->topLevelItem(i);
        for (int j = classe->childCount() - 1; j >= 0; --j)
            if (classe->child(j)->checkState(0) == Qt::Checked)
                delete classe->takeChild(j);
        if (classe->childCount() == 0)
            delete arbre->takeTopLevelItem(i);
    }
}

// Compares with the year read by FormShow, without asking the platform again. A missing school is
// refused with the same warning.
bool TFrmConnexionEleve::DansAnneePlateforme()
{
    if (m_ecole && m_ecole->AnneeScolaire == m_anneePlateforme)
        return true;
    ShowWarning(AvertissementAnneePlateforme(m_anneePlateforme));
    return false;
}

// The sending step that ChangeAccesEleves receives as a callback. It opens an engine for this one
// sending and returns true when EnvoieEleves succeeds; m_echecEnvoi keeps the opposite.
bool TFrmConnexionEleve::PousseEleves()
{
    m_echecEnvoi = false;
    auto moteur = CreeMoteurFenetre(this);
    moteur->InitParam(m_ecole, 1);
    // An empty handler: the progress of this sending is not displayed.
    moteur->OnProgression = [](int, int, const QString &, const QString &) {};
    m_echecEnvoi = !EnvoieEleves(*moteur, *m_ecole);
    return !m_echecEnvoi;
}

// Creates the accesses of the ticked pupils, then offers their letters. An error or an unsent
// change leaves both trees as they were, ticks included, and forgets the selection.
void TFrmConnexionEleve::btnAccesClick()
{
    if (!DansAnneePlateforme())
        return;
    const QList<TEleve *> coches = Coches(tvEleveSansAcces);
    // Remembered apart from the tree, whose ticked nodes are deleted below; the list points to the
    // pupils, not to the nodes.
    m_selectionnes = coches;
    const TResultatAcces r = ChangeAccesEleves(coches, TChangementAcces::Creation, [this] { return PousseEleves(); });
    if (!r.Erreur.isEmpty()) {
        ShowWarning(r.Erreur);
        m_selectionnes.clear();
        return;
    }
    if (!r.Envoye) {
        m_selectionnes.clear();
        return;
    }
    // Only after a successful sending do the pupils change tree. The second one is rebuilt whole,
    // so its ticks are lost.
    RetireCoches(tvEleveSansAcces);
    RemplitArbre(tvEleveAvecAcces, true);
    // If the user declines, the selection is kept and a later print request can still produce
    // these letters.
    if (AskConfirmation(QStringLiteral("Voulez-vous imprimer le document pour les élèves ?"))) {
        ImprimeLettres(m_selectionnes);
        m_selectionnes.clear();
    }
}

// The mirror of the creation: the ticked pupils leave the second tree and the first is rebuilt.
// Nothing is remembered for printing.
void TFrmConnexionEleve::btnSupprimeClick()
{
    if (!DansAnneePlateforme())
        return;
    const TResultatAcces r =
        ChangeAccesEleves(Coches(tvEleveAvecAcces), TChangementAcces::Suppression, [this] { return PousseEleves(); });
    if (!r.Erreur.isEmpty()) {
        ShowWarning(r.Erreur);
        return;
    }
    if (!r.Envoye)
        return;
    RetireCoches(tvEleveAvecAcces);
    RemplitArbre(tvEleveSansAcces, false);
}

// Moves no pupil between the trees and leaves the ticks in place, so the access can be created
// next for the same pupils.
void TFrmConnexionEleve::btnChangePseudoClick()
{
    const QList<TEleve *> coches = Coches(tvEleveSansAcces);
    if (coches.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève."));
        return;
    }
    const TResultatAcces r = ChangeAccesEleves(coches, TChangementAcces::Pseudo, [this] { return PousseEleves(); });
    if (!r.Erreur.isEmpty())
        ShowWarning(r.Erreur);
    else if (r.Envoye)
        ShowInfo(QStringLiteral("Le pseudo a été modifié. Vous pouvez créer le nouvel accès."));
}

// Refills both trees under the new filter, dropping the ticks. In another year than the platform's
// they stay as they are, with no warning.
void TFrmConnexionEleve::btnMajeurClick()
{
    if (m_ecole && m_ecole->AnneeScolaire == m_anneePlateforme)
        Remplit();
}

void TFrmConnexionEleve::btnSelectAllClick()
{
    CxeCocheTout(tvEleveSansAcces, true);
}

void TFrmConnexionEleve::btnSelectNoneClick()
{
    CxeCocheTout(tvEleveSansAcces, false);
}

void TFrmConnexionEleve::btnAllCheckAccesClick()
{
    CxeCocheTout(tvEleveAvecAcces, true);
}

void TFrmConnexionEleve::btnAllUnCheckAccesClick()
{
    CxeCocheTout(tvEleveAvecAcces, false);
}

// On the tab of pupils with access, prints letters for the ticked ones, as often as asked. On the
// other tab, prints those of the last creation, or nothing if none are waiting.
void TFrmConnexionEleve::Imprime()
{
    if (pageConnexionEleve->currentWidget() == tabAcces) {
        ImprimeLettres(Coches(tvEleveAvecAcces));
        return;
    }
    // The letters of the last creation, once.
    if (m_selectionnes.isEmpty())
        return;
    const QList<TEleve *> eleves = m_selectionnes;
    // Cleared before printing, on a copy, so that a second request finds nothing left to print.
    m_selectionnes.clear();
    ImprimeLettres(eleves);
}

// Wraps each pupil in a temporary object bearing ELEVE_ID, paired with the name shown in the tree.
void TFrmConnexionEleve::ImprimeLettres(const QList<TEleve *> &eleves)
{
    if (!m_ecole)
        return;
    // The letters take a pupil as an object carrying his identifier.
    std::vector<std::unique_ptr<TBaseObject>> porteurs;
    QList<QPair<QString, TBaseObject *>> liste;
    for (TEleve *e : eleves) {
        auto porteur = std::make_unique<TBaseObject>();
        porteur->Id = e->ELEVE_ID;
        // The list holds bare pointers while porteurs owns the objects. Growing the vector moves
        // the owners, not the objects, so the pointers stay valid until the letters are done.
        liste << qMakePair(NomNoeudEleve(*e), porteur.get());
        porteurs.push_back(std::move(porteur));
    }
    PrintConnectionLetters(this, *m_ecole, liste, 1);
}

// Receives the application's own messages; any other event goes to QWidget.
void TFrmConnexionEleve::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_IMPRESSION:
        // A hidden form ignores the print request.
        if (isVisible())
            Imprime();
        break;
    case MSG_ANNEE_CHANGEE:
        if (TFrmMain *main = TFrmMain::Instance()) {
            // The nodes point into the year that goes.
            Vide();
            m_selectionnes.clear();
            // The platform's year is not read again: with 2025 read at opening, moving to 2024
            // leaves the trees empty and coming back to 2025 fills them.
            m_ecole = main->Ecole();
            if (m_ecole && m_ecole->AnneeScolaire == m_anneePlateforme)
                Remplit();
        }
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Checks the platform before opening the form, then docks it, gives it the school and starts it.
void OuvreConnexionEleves(TFrmMain &main)
{
    {
        // The inner block ends this engine's life before the form is docked; FormShow creates its
        // own.
        auto moteur = CreeMoteurFenetre(&main);
        moteur->InitParam(main.Ecole(), 1);
        QString message;
        const int etat = moteur->VerifiePlateforme(message);
        // Either sign is enough to refuse: a state of 0 with a message still stops here and shows
        // that message, while a non-zero state without one gets the general text.
        if (etat != 0 || !message.isEmpty()) {
            ShowError(message.isEmpty()
                          ? QStringLiteral("La plateforme Lumeval ne peut pas être utilisée pour le moment.")
                          : message);
            return;
        }
    }
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmConnexionEleve(parent); }, 0))
        return;
    auto *form = qobject_cast<TFrmConnexionEleve *>(main.DockedForm());
    if (!form)
        return;
    // Init must come before FormShow, which without a school returns before reading the year and
    // leaves the trees unfilled.
    form->Init(main.Ecole());
    form->show();
    form->FormShow();
}
