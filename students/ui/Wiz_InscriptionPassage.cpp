// The class passage and year closing pages of the enrolment wizard.

#include "students/ui/Wiz_InscriptionPassage.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/PassageClasses.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <exception>

namespace {

// The moved mark of a pupil node, beside the node's object.
constexpr int kRoleDeplacePassage = Qt::UserRole + 20;

// Holds the one new-class callback that every passage page shares. SetDemandeNouvelleClasse
// assigns through this reference and Button2Click reads through it. The object is built on the
// first call, so it can be installed before a page exists, whatever the order of static
// initialisation.
TPagePassage::TDemandeNouvelleClasse &DemandeNouvelleClassePassage()
{
    static TPagePassage::TDemandeNouvelleClasse demande;
    return demande;
}

// A school year is named by its starting year: 2024 gives "Année Scolaire 2024-2025".
QString TitreAnneePassage(int annee)
{
    return QStringLiteral("Année Scolaire ") + QString::number(annee) + QLatin1Char('-') +
           QString::number(annee + 1);
}

// The role value is the mark that counts: IsDeplace reads it, and through it Button5Click and
// Transfere. Bold and green are only for the eye, so changing the style cannot change what gets
// written.
void MarqueDeplacePassage(QTreeWidgetItem *noeud)
{
    noeud->setData(0, kRoleDeplacePassage, true);
    QFont police = noeud->font(0);
    police.setBold(true);
    noeud->setFont(0, police);
    noeud->setForeground(0, QColor(0x00, 0x80, 0x00));
}

// The node of the tree whose object is `classe`, null when none.
QTreeWidgetItem *NoeudClassePassage(QTreeWidget *arbre, const TClasse *classe)
{
    // Compares object addresses, not class codes, so a class is found only through the very object
    // its node was given. An equal class loaded by another TEcole would not match.
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        if (NodeClasse(*it) == classe)
            return *it;
    return nullptr;
}

// Rethrows the stored exception to recover its type, then picks the text that type offers; an
// unknown type gives an empty string. The pointer must not be null, which holds for both callers
// since they pass std::current_exception() from inside a catch block.
QString MessageErreurPassage(const std::exception_ptr &erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

// ---------------------------------------------------------------- passage

TPagePassage::TPagePassage(QWidget *parent) : QWidget(parent)
{
    // Both trees allow a single selected row, because the buttons work on one current item at a
    // time: one pupil on the left, one destination on the right.
    auto fabriqueArbre = [this](const char *nom) {
        auto *arbre = new QTreeWidget(this);
        arbre->setObjectName(QLatin1String(nom));
        arbre->setColumnCount(1);
        arbre->setHeaderHidden(true);
        arbre->setSelectionMode(QAbstractItemView::SingleSelection);
        return arbre;
    };
    treeOld = fabriqueArbre("treeOld");
    treeNew = fabriqueArbre("treeNew");
    lblOld = new QLabel(this);
    lblOld->setObjectName(QStringLiteral("lblOld"));
    lblNew = new QLabel(this);
    lblNew->setObjectName(QStringLiteral("lblNew"));

    Button3 = new QPushButton(QStringLiteral(">>"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Déplacer dans la nouvelle classe"));
    Button5 = new QPushButton(QStringLiteral("<<"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setToolTip(QStringLiteral("Retour dans la classe initiale"));
    Button2 = new QPushButton(QStringLiteral("Créer une nouvelle classe"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(lblOld);
    gauche->addWidget(treeOld);
    auto *milieu = new QVBoxLayout;
    milieu->addStretch();
    milieu->addWidget(Button3);
    milieu->addWidget(Button5);
    milieu->addStretch();
    auto *droite = new QVBoxLayout;
    droite->addWidget(lblNew);
    droite->addWidget(treeNew);
    auto *arbres = new QHBoxLayout;
    // Equal stretch keeps the two trees the same width, while the button column keeps its natural
    // size.
    arbres->addLayout(gauche, 1);
    arbres->addLayout(milieu);
    arbres->addLayout(droite, 1);
    auto *bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(Button2);
    auto *page = new QVBoxLayout(this);
    page->addLayout(arbres, 1);
    page->addLayout(bas);

    connect(Button3, &QPushButton::clicked, this, &TPagePassage::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TPagePassage::Button5Click);
    connect(Button2, &QPushButton::clicked, this, &TPagePassage::Button2Click);
}

TPagePassage::~TPagePassage()
{
    // Has to run in the destructor body: the members, and so the years, are destroyed next, and
    // the child trees only later by QWidget. Without this call the nodes would for a while hold
    // pointers to freed objects.
    Oublie();
}

void TPagePassage::SetDemandeNouvelleClasse(TDemandeNouvelleClasse demande)
{
    // Replaces any earlier callback. Passing an empty function puts Button2Click back to its "not
    // available" message.
    DemandeNouvelleClassePassage() = std::move(demande);
}

bool TPagePassage::IsDeplace(const QTreeWidgetItem *noeud)
{
    // A node that was never marked has no value under this role, which reads as false; a null node
    // is false as well.
    return noeud && noeud->data(0, kRoleDeplacePassage).toBool();
}

void TPagePassage::Prepare(int anneeAffichee)
{
    // Returning to the page keeps the moves made so far. It also means that another displayed year
    // has no effect until Oublie or Transfere has released the current pair.
    if (m_ancienne)
        return;
    // A reload of the main window asked just before must not run under the
    // trees being built.
    QCoreApplication::processEvents();
    // Sets both year members, which the two TEcole constructions and the titles below depend on.
    AnneesPassage(anneeAffichee, GlobalParams.ANNEE, m_anneeAncienne, m_anneeNouvelle);
    m_anneeAffichee = anneeAffichee;
    m_ancienne = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeAncienne, QString(), false, TDateTime(),
                                          std::nullopt, true);
    m_nouvelle = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeNouvelle, QString(), false, TDateTime(),
                                          std::nullopt, false);
    treeOld->clear();
    treeNew->clear();
    FillTreeNTClassesImplantation(m_ancienne.get(), treeOld, true);
    FillTreeNTClassesImplantation(m_nouvelle.get(), treeNew, true);
    // Comes after the filling, since it looks at the top-level nodes already there to find the
    // sites that lack one.
    AjouteSitesManquants();
    lblOld->setText(TitreAnneePassage(m_anneeAncienne));
    lblNew->setText(TitreAnneePassage(m_anneeNouvelle));

    // Pupils already enrolled in the new year are not offered again.
    QSet<int> dejaInscrits;
    // Pupils are matched by ELEVE_ID because each year is loaded into its own TEcole, so object
    // addresses cannot be compared between the trees.
    for (QTreeWidgetItemIterator it(treeNew); *it; ++it)
        if (TEleve *e = NodeEleve(*it))
            dejaInscrits.insert(e->ELEVE_ID);
    // The nodes are gathered first and deleted after the loop, so that the iterator never stands
    // on an item being destroyed.
    QList<QTreeWidgetItem *> aRetirer;
    for (QTreeWidgetItemIterator it(treeOld); *it; ++it)
        if (TEleve *e = NodeEleve(*it); e && dejaInscrits.contains(e->ELEVE_ID))
            aRetirer.append(*it);
    qDeleteAll(aRetirer);
}

// Before any enrolment the new year has no class, hence no site node: each
// site gets one, so that classes can be created under it.
void TPagePassage::AjouteSitesManquants()
{
    // With a single site there is no site level: Button2Click then adds its classes at the top of
    // the tree.
    if (!m_nouvelle->IsMultiImplantation())
        return;
    for (int i = 0; i < m_nouvelle->Implantations->Count(); ++i) {
        TImplantation *site = m_nouvelle->Implantations->GetItem(i);
        bool present = false;
        // A top-level node counts as the site when its object has the same code or, if it carries
        // no site object, when its text is the code itself. The scan stops at the first match.
        for (int r = 0; r < treeNew->topLevelItemCount() && !present; ++r) {
            const QTreeWidgetItem *racine = treeNew->topLevelItem(r);
            const TImplantation *s = NodeImplantation(racine);
            present = s ? s->CODE_IMPLANTATION == site->CODE_IMPLANTATION
                        : racine->text(0) == site->CODE_IMPLANTATION;
        }
        if (present)
            continue;
        QTreeWidgetItem *racine = AjouteNoeud(treeNew, nullptr, site->GetDisplayName());
        // With the object attached, Button2Click takes the site code from it; the node's text is a
        // display name here and could not serve as the code.
        SetNodeData(racine, site);
        QFont police = racine->font(0);
        police.setBold(true);
        racine->setFont(0, police);
    }
}

// Can be called repeatedly, as happens when the destructor follows a finished transfer. Afterwards
// IsPrepare is false and the next Prepare loads both years afresh.
void TPagePassage::Oublie()
{
    // The nodes point into the years: they go first.
    treeOld->clear();
    treeNew->clear();
    lblOld->clear();
    lblNew->clear();
    // The created classes were constructed on the new year, so they are released before it.
    m_classesCreees.clear();
    m_ancienne.reset();
    m_nouvelle.reset();
    m_anneeAncienne = 0;
    m_anneeNouvelle = 0;
}

void TPagePassage::Button3Click()
{
    QTreeWidgetItem *source = treeOld->currentItem();
    TEleve *eleve = NodeEleve(source);
    if (!eleve) {
        ShowMessage(QStringLiteral("Veuillez selectionner un élève de l'année scolaire précédente"));
        return;
    }
    // A pupil selected on the right stands for the class he is in, so the target climbs one level.
    // A site node is refused, as a pupil can only go into a class.
    QTreeWidgetItem *cible = treeNew->currentItem();
    if (IsNodeEleve(cible))
        cible = cible->parent();
    if (!IsNodeClasse(cible)) {
        ShowMessage(QStringLiteral("Veuillez selectionner une classe de destination"));
        return;
    }
    // The new node is added before the old one is deleted because it copies its text. Both point
    // to the same pupil object, which belongs to the old year; its Classe is left as it was, and
    // Button5Click relies on that to find the way back.
    QTreeWidgetItem *noeud = AjouteNoeud(treeNew, cible, source->text(0));
    SetNodeData(noeud, eleve);
    MarqueDeplacePassage(noeud);
    cible->setExpanded(true);
    delete source;
}

void TPagePassage::Button5Click()
{
    QTreeWidgetItem *noeud = treeNew->currentItem();
    TEleve *eleve = NodeEleve(noeud);
    if (!eleve) {
        ShowMessage(QStringLiteral("Veuillez selectionner un élève dans l'année scolaire en cours"));
        return;
    }
    // Unmarked pupils were loaded with the new year, so their enrolment already exists and this
    // page has no move to undo for them.
    if (!IsDeplace(noeud)) {
        ShowMessage(QStringLiteral(
            "Vous ne pouvez replacer dans leur classe d'origine que les élèves récemment transférés"));
        return;
    }
    // Button3Click did not touch Classe, so it still names the class of origin. If that class has
    // no node on the left, the pupil stays where he is.
    QTreeWidgetItem *origine = NoeudClassePassage(treeOld, eleve->Classe);
    if (!origine)
        return;
    // The text is saved before its node goes. The node created on the left starts without the
    // mark, so the pupil drops out of what Transfere collects.
    const QString texte = noeud->text(0);
    delete noeud;
    QTreeWidgetItem *retour = AjouteNoeud(treeOld, origine, texte);
    SetNodeData(retour, eleve);
    origine->setExpanded(true);
}

void TPagePassage::Button2Click()
{
    if (!m_nouvelle)
        return;
    const TDemandeNouvelleClasse &demande = DemandeNouvelleClassePassage();
    if (!demande) {
        ShowMessage(QStringLiteral("La création d'une nouvelle classe n'est pas disponible sur ce poste."));
        return;
    }
    const bool multi = m_nouvelle->IsMultiImplantation();
    QTreeWidgetItem *site = nullptr;
    // A class needs a site when there are several, so a selection is required. Any node will do:
    // from a pupil the loop climbs through the class to the site at the top.
    if (multi) {
        site = treeNew->currentItem();
        if (!site)
            return;
        while (site->parent())
            site = site->parent();
    }
    QString classeCode;
    QString grilleCode;
    QString sousClasse;
    // The dialog comes before any object is created, so cancelling leaves the tree and the list of
    // classes unchanged.
    if (!demande(this, classeCode, grilleCode, sousClasse))
        return;
    auto classe = std::make_unique<TClasse>(m_nouvelle.get());
    classe->ClasseCode = classeCode;
    classe->GrilleCode = grilleCode;
    classe->SousClasse = sousClasse;
    if (multi) {
        const TImplantation *implantation = NodeImplantation(site);
        classe->CodeImplantation = implantation ? implantation->CODE_IMPLANTATION : site->text(0);
    } else {
        classe->CodeImplantation = m_nouvelle->GetCodeImplantationEtudes();
    }
    // Class "4C", sub-class "A" and grid "G1" read "4CA - G1". Without several sites, `site` is
    // null and the class becomes a top-level node.
    QTreeWidgetItem *noeud =
        AjouteNoeud(treeNew, site, classeCode + sousClasse + QStringLiteral(" - ") + grilleCode);
    SetNodeData(noeud, classe.get());
    // Moving the pointer into the list does not move the class itself, so the address stored in
    // the node stays valid, even when the list grows.
    m_classesCreees.push_back(std::move(classe));
    // The new class becomes the current destination, ready for the next ">>".
    treeNew->setCurrentItem(noeud);
}

// The moves are read from the tree as it stands at Finish, not logged at each click: a pupil sent
// back is simply absent, and one moved again after that counts once. The destination is the class
// of the parent node, since the pupil's own Classe is still the old one.
bool TPagePassage::Transfere()
{
    QList<TMouvementPassage> mouvements;
    for (QTreeWidgetItemIterator it(treeNew); *it; ++it)
        if (TEleve *e = NodeEleve(*it); e && IsDeplace(*it))
            if (TClasse *c = NodeClasse((*it)->parent()))
                mouvements.append({e, c});
    // Without any move nothing is written, and the reload message goes out with 0.
    int dernier = 0;
    if (!mouvements.isEmpty() && m_ancienne && m_nouvelle) {
        try {
            // From the active year the pupils leave it on its last day; from
            // an earlier year their old rows were closed by its closing.
            dernier = TransferePassage(*m_ancienne, *m_nouvelle, mouvements,
                                       m_anneeAncienne == GlobalParams.ANNEE, GlobalParams.NOM_ECOLE);
        } catch (...) {
            ShowError(QStringLiteral("Le transfert des élèves a échoué : aucun élève n'a été transféré.") +
                      QStringLiteral("\r\n") + MessageErreurPassage(std::current_exception()));
            // Leaves before Oublie, so the trees and the moves are still there for another try.
            return false;
        }
    }
    TWindowMessage recharge(MSG_RECHARGER_ANNEE, dernier);
    SendToAllWindows(recharge);
    ShowMessage(QStringLiteral("Transfert effectué."));
    Oublie();
    return true;
}

// ---------------------------------------------------------------- closing

TPageCloture::TPageCloture(QWidget *parent) : QWidget(parent)
{
    auto etiquette = [this](const char *nom, const QString &texte) {
        auto *l = new QLabel(texte, this);
        l->setObjectName(QLatin1String(nom));
        l->setWordWrap(true);
        return l;
    };
    const QString coche = QString(QChar(0x2714));
    lblActions = etiquette(
        "lblActions", QStringLiteral("La procédure de clôture de l'année scolaire va effectuer les actions "
                                     "suivantes :"));
    lblCompteurs = etiquette(
        "lblCompteurs", QStringLiteral(" Remise à zéro des compteurs de justificatifs des utilisateurs."));
    lblSortie = etiquette(
        "lblSortie", QStringLiteral(" Sortie des élèves non réinscrits dans la nouvelle année scolaire."));
    lblActivation = etiquette("lblActivation", QStringLiteral("Activation de l'année scolaire suivante."));
    lblTerminer =
        etiquette("lblTerminer", QStringLiteral("Appuyez sur le bouton Terminer pour débuter l'opération."));

    auto *page = new QGridLayout(this);
    page->addWidget(lblActions, 0, 0, 1, 2);
    int ligne = 1;
    // The intro fills row 0, the ticked actions rows 1 to 3 and the last label row 4. `ligne` is
    // then 5, and that empty stretching row pushes the text to the top.
    for (QLabel *action : {lblCompteurs, lblSortie, lblActivation}) {
        page->addWidget(new QLabel(coche, this), ligne, 0);
        page->addWidget(action, ligne++, 1);
    }
    page->addWidget(lblTerminer, ligne++, 0, 1, 2);
    page->setRowStretch(ligne, 1);
    page->setColumnStretch(1, 1);
}

// Every refusal returns before the closing starts, so a false from the checks or the question
// means that nothing was attempted.
bool TPageCloture::Cloture()
{
    const int annee = GlobalParams.ANNEE;
    if (!CurrentUser.DroitModification) {
        ShowWarning(QStringLiteral("Vous n'avez pas le droit de modifier les données : la clôture de l'année "
                                   "scolaire vous est refusée."));
        return false;
    }
    // The year is over for the office only from mid-July: a closing before
    // would end the pupils' year too early.
    const TDateTime garde = TDateTime::EncodeDate(annee + 1, 7, 16);
    if (DataModule1->GetServerDate() < garde) {
        // The second arg() fills both places marked %2: for 2024 the text names 2024-2025 and
        // 16/07/2025.
        ShowWarning(QStringLiteral("L'année scolaire %1-%2 ne peut être clôturée qu'à partir du 16/07/%2.")
                        .arg(annee)
                        .arg(annee + 1));
        return false;
    }
    if (!AskConfirmation(
            QStringLiteral("Souhaitez-vous clôturer l'année scolaire ") + QString::number(annee) +
            QStringLiteral(" - ") + QString::number(annee + 1) + QStringLiteral(" ?") +
            QStringLiteral("\r\n") +
            QStringLiteral("ATTENTION : La clôture d'une année scolaire empêche toute modification "
                           "ultérieure à cette année.")))
        return false;
    try {
        // The closing works on the active year whatever the object: the main
        // window's one serves when there is one.
        TFrmMain *main = TFrmMain::Instance();
        if (main && main->Ecole()) {
            main->Ecole()->ClotureAnnee();
        } else {
            TEcole ecole(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt, false);
            ecole.ClotureAnnee();
        }
    } catch (...) {
        ShowError(MessageErreurPassage(std::current_exception()));
        // No window is told of a new year when the closing throws.
        return false;
    }
    // Read again because the message counts on the closing having moved ANNEE on by one: from 2024
    // it is now 2025, and "2024-2025" is announced as closed. The same new value is then sent to
    // the windows.
    const int nouvelle = GlobalParams.ANNEE;
    ShowMessage(QStringLiteral("La clôture de l'année ") + QString::number(nouvelle - 1) + QLatin1Char('-') +
                QString::number(nouvelle) + QStringLiteral(" est terminée."));
    TWindowMessage changee(MSG_ANNEE_CHANGEE, nouvelle);
    SendToAllWindows(changee);
    return true;
}
