/*
 * Runs a two-page wizard dialog that gathers pupils with the same responsable under one parent
 * account. Charge reads the open pupils and fills tvEleve with the candidates still to place and
 * tvParent with the accounts already linked to them; the buttons then move pupils between the two
 * trees. The rows carry raw pointers, either to TParentTempo entries owned by m_tempos or to
 * pupils, and removals are merely noted in pending lists. Saving waits for Finish: wmWizardFinish
 * first announces the removed links to the platform, then Ecrit writes accounts and links in one
 * transaction. Initialise has to run first, since it supplies the collections and loads the trees.
 */
#include "students/ui/Frm_ParentFratrie.h"

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kFratrieRoute = QStringLiteral("AjoutModele");
const QString kFratrieNomsDifferents = QStringLiteral("Le nom du responsable sélectionné est différent");
const QString kFratrieSynchroEchec = QStringLiteral("Un problème est survenu lors de la synchronisation");

// Reads back the pointer FratrieSetData stored. The type is not checked, so the caller must ask
// for the right one: TParentTempo for candidates and groups, TEleve for the children of a group.
template <class T> T *FratrieData(const QTreeWidgetItem *item)
{
    return reinterpret_cast<T *>(item->data(0, Qt::UserRole).value<quintptr>());
}

// Stores the address as an integer, without taking ownership: whatever p points to must outlive
// the row. The row also becomes tickable and starts unticked.
void FratrieSetData(QTreeWidgetItem *item, const void *p)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
}

QString FratrieNomEleve(const TEleve *e)
{
    return e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
}

// A pupil without a class gives an empty text.
QString FratrieClasse(const TEleve *e)
{
    return e->Classe ? e->Classe->GetLibelle() : QString();
}

// Postcode, locality, street and number, then " boîte " and the box when
// there is one.
QString FratrieAdresse(TEleve *e, bool avecBoite = true)
{
    const tAdresseEleve a = e->GetAdresse();
    // join keeps the separator of an empty part, so a missing locality leaves two spaces in a row.
    QString t = QStringList{a.CODE_POSTAL, a.LOCALITE, a.ADRESSE, a.NUMERO}.join(QLatin1Char(' '));
    if (avecBoite && !IsBlank(a.NUM_BOITE))
        t += QStringLiteral(" boîte ") + a.NUM_BOITE;
    return t;
}

// Key for comparing two responsables regardless of case and outer spaces. The line feed keeps the
// two fields apart: "Le" + "Roy Anne" and "Le Roy" + "Anne" would be the same text if joined by a
// space, but give different keys here.
QString FratrieCle(const QString &nom, const QString &prenom)
{
    return UpperCaseAccented(nom.trimmed()) + QLatin1Char('\n') + UpperCaseAccented(prenom.trimmed());
}

QString FratrieCle(const TParentTempo *t)
{
    return FratrieCle(t->NOM_RESP, t->PRENOM_RESP);
}

} // namespace

// Builds both pages and wires the controls, but loads no data; the trees stay empty until
// Initialise.
TFrmParentFratrie::TFrmParentFratrie(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmParentFratrie"));
    setWindowTitle(QStringLiteral("Liaison des fratries"));
    auto *racine = new QVBoxLayout(this);
    wmWizard = new TWizardPages(this);
    wmWizard->setObjectName(QStringLiteral("wmWizard"));
    wmWizard->setWindowTitle(QStringLiteral("Liaisons des fratries"));
    racine->addWidget(wmWizard);

    wpFratrie =
        wmWizard->AddPage(QStringLiteral("wpFratrie"), QStringLiteral("Gestion des fratries"),
                          QStringLiteral("Cet assistant vous permet de lier plusieurs élèves à un même "
                                         "responsable"));
    // Finish is offered on wpFin alone, so the user passes through the closing page before
    // anything is saved.
    wpFratrie->FinishVisible = false;
    auto *lf = new QVBoxLayout(wpFratrie);
    lf->addWidget(new QLabel(
        QStringLiteral("Liste des élèves ayant une possibilité d'avoir un responsable commun"), wpFratrie));
    tvEleve = new QTreeWidget(wpFratrie);
    tvEleve->setObjectName(QStringLiteral("tvEleve"));
    tvEleve->setRootIsDecorated(false);
    tvEleve->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                              QStringLiteral("Nom responsable"), QStringLiteral("Adresse")});
    // Lets eventFilter see the keys typed in the candidate list, where Enter acts as Button2.
    tvEleve->installEventFilter(this);
    lf->addWidget(tvEleve);
    auto *boutons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Lier à une fraterie"), wpFratrie);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Délier à une fraterie"), wpFratrie);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnUnique = new QPushButton(QStringLiteral("Fils/Fille unique"), wpFratrie);
    btnUnique->setObjectName(QStringLiteral("btnUnique"));
    boutons->addWidget(Button2);
    boutons->addWidget(Button1);
    boutons->addWidget(btnUnique);
    boutons->addStretch();
    lf->addLayout(boutons);
    lf->addWidget(new QLabel(QStringLiteral("Parent avec plusieurs enfants"), wpFratrie));
    tvParent = new QTreeWidget(wpFratrie);
    tvParent->setObjectName(QStringLiteral("tvParent"));
    tvParent->setHeaderLabels({QStringLiteral("Nom du responsable - Nom élève"), QStringLiteral("Adresse")});
    lf->addWidget(tvParent);

    wpFin = wmWizard->AddPage(
        QStringLiteral("wpFin"), QStringLiteral("Fin de l'assistant"),
        QStringLiteral("Les élèves faisant partie d'une fraterie vont maintenant être ajoutés "
                       "dans la base de données"));
    wpFin->FinishVisible = true;
    auto *lfin = new QVBoxLayout(wpFin);
    lfin->addWidget(
        new QLabel(QStringLiteral("Appuyez sur terminer pour terminer l'assitant ou sur annuler pour "
                                  "quitter sans sauvegarder."),
                   wpFin));
    lblCreation = new QLabel(QStringLiteral("Création des fratries:"), wpFin);
    lblEnCours = new QLabel(QStringLiteral("En cours ..."), wpFin);
    lblEnCours->setObjectName(QStringLiteral("lblEnCours"));
    lblParent = new QLabel(QStringLiteral("Parent:"), wpFin);
    pbParent = new QProgressBar(wpFin);
    lblEleve = new QLabel(QStringLiteral("Elève:"), wpFin);
    pbEleve = new QProgressBar(wpFin);
    // The progress widgets take their place in the layout now but stay hidden until wmWizardFinish
    // shows them.
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblCreation, lblEnCours, lblParent, pbParent, lblEleve, pbEleve}) {
        lfin->addWidget(w);
        w->setVisible(false);
    }
    lfin->addStretch();

    wmWizard->AddRoute(kFratrieRoute, {wpFratrie->Name, wpFin->Name});
    wmWizard->SetRoute(kFratrieRoute);
    wmWizard->ShowPage(wpFratrie->Name, true);
    wmWizard->OnFinish = [this] { wmWizardFinish(); };
    wmWizard->OnCancel = [this] { reject(); };

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnUnique, &QPushButton::clicked, this, [this] { btnUniqueClick(); });
    // itemChanged is emitted for text and flag changes as well as ticks, which is why the code
    // that builds rows in tvParent blocks its signals.
    connect(tvParent, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { tvParentCheckClick(item); });
    resize(760, 600);
}

TFrmParentFratrie::~TFrmParentFratrie() = default;

// Keeps the three pointers without owning them, so they must outlive the dialog's work. The
// pending lists are emptied before Charge because they hold pointers into the previous
// collections. Without comptes or liens the candidates still load, but Ecrit refuses to save.
void TFrmParentFratrie::Initialise(TEcole *ecole, TParents *comptes, TParentsEleves *liens)
{
    m_ecole = ecole;
    m_comptes = comptes;
    m_liens = liens;
    m_liensADetruire.clear();
    m_liensRetires.clear();
    m_comptesAFermer.clear();
    wmWizard->ShowPage(wpFratrie->Name, true);
    Charge();
}

// Ids, as text, of the removed links whose FLG_STATUT was set. Button1Click fills the list;
// Initialise and a successful Ecrit empty it.
QStringList TFrmParentFratrie::LiensRetires() const
{
    return m_liensRetires;
}

// m_tempos owns the entry and the rows just borrow it. Since it is held by unique_ptr, its address
// does not change when the container grows, and it lives until the next Charge even if its row is
// deleted. A parentId of 0 means there is no account yet, which makes Ecrit create one.
TParentTempo *TFrmParentFratrie::NouveauTempo(TEleve *eleve, const QString &nom, const QString &prenom,
                                              int parentId)
{
    auto t = std::make_unique<TParentTempo>();
    t->Eleve = eleve;
    t->NOM_RESP = nom;
    t->PRENOM_RESP = prenom;
    t->PARENT_ID = parentId;
    m_tempos.push_back(std::move(t));
    return m_tempos.back().get();
}

// Appends the row at the end of tvEleve and leaves column 0 blank; the caller writes the pupil's
// name there straight afterwards.
void TFrmParentFratrie::AjouteCandidat(TParentTempo *tempo, const QString &nomResponsable,
                                       const QString &adresse)
{
    auto *row = new QTreeWidgetItem(tvEleve);
    FratrieSetData(row, tempo);
    row->setText(1, FratrieClasse(tempo->Eleve));
    row->setText(2, nomResponsable);
    row->setText(3, adresse);
}

// The tempo given here decides what Ecrit does with the group: a non-zero PARENT_ID is looked up
// as an existing account, while 0 creates one from the tempo's names.
QTreeWidgetItem *TFrmParentFratrie::AjouteGroupe(TParentTempo *tempo, const QString &texte,
                                                 const QString &adresse)
{
    // Filling a row in tvParent emits itemChanged several times; blocking keeps tvParentCheckClick
    // from running on a half-built row.
    const QSignalBlocker bloque(tvParent);
    auto *groupe = new QTreeWidgetItem(tvParent);
    FratrieSetData(groupe, tempo);
    groupe->setText(0, texte);
    groupe->setText(1, adresse);
    groupe->setExpanded(true);
    return groupe;
}

// The child row carries the pupil itself, not a tempo, so it must be read with
// FratrieData<TEleve>. It starts unticked even when its group is ticked.
void TFrmParentFratrie::AjouteEleveGroupe(QTreeWidgetItem *groupe, TEleve *eleve, const QString &adresse)
{
    const QSignalBlocker bloque(tvParent);
    auto *enfant = new QTreeWidgetItem(groupe);
    FratrieSetData(enfant, eleve);
    enfant->setText(0, FratrieNomEleve(eleve));
    enfant->setText(1, adresse);
    groupe->setExpanded(true);
}

// Counts the rows left in tvEleve, so it has to be called after the placed candidates are deleted.
void TFrmParentFratrie::MajTermine()
{
    m_termine = tvEleve->topLevelItemCount() == 0;
}

// Rebuilds both trees from the database and from m_liens. Groupings made in the window and not yet
// saved are lost.
void TFrmParentFratrie::Charge()
{
    tvEleve->clear();
    {
        const QSignalBlocker bloque(tvParent);
        tvParent->clear();
    }
    // Comes after the trees are cleared, because their rows point at these entries.
    m_tempos.clear();

    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ADRESSE.NOM_RESP, ADRESSE.PRENOM_RESP, ADRESSE.ADRESSE, ADRESSE.LOCALITE, ADRESSE.NUMERO, "
        "ADRESSE.NUM_BOITE, ADRESSE.ELEVE_ID, ADRESSE.CODE_POSTAL2 FROM "
        "(SELECT NOM_RESP, PRENOM_RESP, COUNT(*) TOT FROM ADRESSE, ETUDES "
        " WHERE ETUDES.DATE_SORTIE IS NULL AND ADRESSE.ELEVE_ID = ETUDES.ELEVE_ID "
        " GROUP BY NOM_RESP, PRENOM_RESP HAVING COUNT(*) > :nPlusieurs) TAB1, ADRESSE, ETUDES "
        "WHERE ADRESSE.NOM_RESP = TAB1.NOM_RESP AND ADRESSE.PRENOM_RESP = TAB1.PRENOM_RESP "
        " AND ETUDES.DATE_SORTIE IS NULL AND ADRESSE.ELEVE_ID = ETUDES.ELEVE_ID "
        " AND ADRESSE.NOM_RESP <> :sVide "
        "ORDER BY ADRESSE.NOM_RESP, ADRESSE.PRENOM_RESP, ADRESSE.ELEVE_ID"));
    // The inner query keeps the names found on more than one row of pupils without a leaving date:
    // a responsable with two such pupils counts 2 > 1 and both are read, while one with a single
    // row counts 1 and is dropped. SQL compares the names as stored, without the normalising of
    // FratrieCle.
    q.ParamByName(QStringLiteral("nPlusieurs")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("sVide")).SetAsString(QStringLiteral(""));
    QSet<int> vus; // a pupil with two open rows is one candidate
    for (q.Open(); !q.Eof(); q.Next()) {
        const int id = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        // A pupil the school object does not know is skipped, as is every row when there is no
        // school.
        TEleve *eleve = m_ecole ? m_ecole->GetEleveById(id) : nullptr;
        if (!eleve || vus.contains(id))
            continue;
        vus.insert(id);
        const QString nom = q.FieldByName(QStringLiteral("NOM_RESP")).AsString();
        const QString prenom = q.FieldByName(QStringLiteral("PRENOM_RESP")).AsString();
        const QString adresse = q.FieldByName(QStringLiteral("CODE_POSTAL2")).AsString() + QLatin1Char(' ') +
                                q.FieldByName(QStringLiteral("LOCALITE")).AsString() + QLatin1Char(' ') +
                                q.FieldByName(QStringLiteral("ADRESSE")).AsString() + QLatin1Char(' ') +
                                q.FieldByName(QStringLiteral("NUMERO")).AsString() +
                                QStringLiteral(" boîte ") +
                                q.FieldByName(QStringLiteral("NUM_BOITE")).AsString();

        // Already linked to a first responsable's account: shown in that
        // account's group, no longer a candidate.
        bool groupe = false;
        if (m_liens)
            for (int i = 0; i < m_liens->Count(); ++i) {
                const TParentEleve *lien = m_liens->GetItem(i);
                // Links as second responsable do not count here: a pupil who has no other kind
                // stays a candidate.
                if (lien->ELEVE_ID != id || lien->FLG_RESP2)
                    continue;
                QTreeWidgetItem *noeud = nullptr;
                // Looks for the group already made for this account. With siblings A and B linked
                // to account 12, A creates the group, whose tempo carries PARENT_ID 12, and B is
                // added to it.
                for (int g = 0; g < tvParent->topLevelItemCount() && !noeud; ++g)
                    if (FratrieData<TParentTempo>(tvParent->topLevelItem(g))->PARENT_ID == lien->PARENT_ID)
                        noeud = tvParent->topLevelItem(g);
                if (!noeud)
                    noeud = AjouteGroupe(NouveauTempo(eleve, nom, prenom, lien->PARENT_ID),
                                         nom + QLatin1Char(' ') + prenom, adresse);
                AjouteEleveGroupe(noeud, eleve, adresse);
                // The group shows the address of the pupil added last, replacing the earlier one.
                noeud->setText(1, adresse);
                groupe = true;
            }
        if (groupe)
            continue;
        AjouteCandidat(NouveauTempo(eleve, nom, prenom, 0), nom + QLatin1Char(' ') + prenom, adresse);
        // Finds the new row by its last position, which holds as long as tvEleve is not sorted.
        tvEleve->topLevelItem(tvEleve->topLevelItemCount() - 1)
            ->setText(0, eleve->NOM + QLatin1Char(' ') + eleve->PRENOM);
    }
    MajTermine();
}

// Moves the ticked candidates into a group. All the ticks are collected and checked before the
// first change, so a refusal leaves both trees untouched.
void TFrmParentFratrie::Button2Click()
{
    QList<QTreeWidgetItem *> coches;
    for (int i = 0; i < tvEleve->topLevelItemCount(); ++i)
        if (tvEleve->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches << tvEleve->topLevelItem(i);
    QList<QTreeWidgetItem *> groupesCoches;
    for (int g = 0; g < tvParent->topLevelItemCount(); ++g)
        if (tvParent->topLevelItem(g)->checkState(0) == Qt::Checked)
            groupesCoches << tvParent->topLevelItem(g);
    // Finds the ticked group whose responsable has the same name key as t. If several match, the
    // first in the tree wins; an unticked group is not considered, even with the same name.
    const auto groupeDe = [&](const TParentTempo *t) -> QTreeWidgetItem * {
        for (QTreeWidgetItem *g : groupesCoches)
            if (FratrieCle(FratrieData<TParentTempo>(g)) == FratrieCle(t))
                return g;
        return nullptr;
    };

    // Refuses when nothing is ticked, when the names differ, or when a lone pupil has no matching
    // ticked group. Two pupils of "Dupont Marie" pass without any group, but one pupil alone needs
    // that group ticked, or btnUnique instead.
    bool valide = !coches.isEmpty();
    if (coches.size() == 1)
        valide = groupeDe(FratrieData<TParentTempo>(coches.first())) != nullptr;
    for (QTreeWidgetItem *c : coches)
        valide = valide && FratrieCle(FratrieData<TParentTempo>(c)) ==
                               FratrieCle(FratrieData<TParentTempo>(coches.first()));
    if (!valide) {
        ShowWarning(kFratrieNomsDifferents);
        return;
    }

    QTreeWidgetItem *nouveau = nullptr;
    for (QTreeWidgetItem *c : coches) {
        TParentTempo *t = FratrieData<TParentTempo>(c);
        const QString adresse = FratrieAdresse(t->Eleve);
        QTreeWidgetItem *groupe = groupeDe(t);
        if (!groupe) {
            // The first pupil without a ticked group opens a new one and lends it its tempo; the
            // next ones join it. It has to be remembered in nouveau because groupeDe searches just
            // the groups ticked at the start. Two ticked pupils thus give one group with two
            // children.
            if (!nouveau) {
                const tAdresseEleve a = t->Eleve->GetAdresse();
                nouveau = AjouteGroupe(t, a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP, adresse);
            }
            groupe = nouveau;
        }
        AjouteEleveGroupe(groupe, t->Eleve, adresse);
        // Deleting the item also takes it out of tvEleve. The loop walks the list built
        // beforehand, and the tempo, perhaps now used by the group, stays in m_tempos.
        delete c;
    }
    MajTermine();
}

// Gives each ticked candidate a group of its own, with no name comparison, so two ticked pupils of
// the same responsable become two groups and, on saving, two accounts.
void TFrmParentFratrie::btnUniqueClick()
{
    // Goes backwards because deleting a row shifts the ones after it.
    for (int i = tvEleve->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *c = tvEleve->topLevelItem(i);
        if (c->checkState(0) != Qt::Checked)
            continue;
        TParentTempo *t = FratrieData<TParentTempo>(c);
        const QString adresse = FratrieAdresse(t->Eleve, false);
        QTreeWidgetItem *groupe = AjouteGroupe(t, t->NOM_RESP + QLatin1Char(' ') + t->PRENOM_RESP, adresse);
        AjouteEleveGroupe(groupe, t->Eleve, adresse);
        delete c;
    }
    MajTermine();
}

// Takes the ticked pupils out of their groups and makes them candidates again. The link to delete
// and the account to close are just noted here; Ecrit applies them.
void TFrmParentFratrie::Button1Click()
{
    // The group's title is copied because its row may be deleted before the candidate is created.
    struct Retire
    {
        TEleve *eleve;
        QString groupe;
    };
    QList<Retire> retires;
    {
        const QSignalBlocker bloque(tvParent);
        for (int g = 0; g < tvParent->topLevelItemCount(); ++g) {
            QTreeWidgetItem *groupe = tvParent->topLevelItem(g);
            for (int e = groupe->childCount() - 1; e >= 0; --e) {
                QTreeWidgetItem *enfant = groupe->child(e);
                if (enfant->checkState(0) != Qt::Checked)
                    continue;
                // Walking backwards and prepending keeps the order inside a group, while later
                // groups come first: with pupils 1 and 2 ticked in the first group and 3 in the
                // second, the list is 3, 1, 2.
                retires.prepend({FratrieData<TEleve>(enfant), groupe->text(0)});
                delete enfant;
            }
        }
        // A second pass drops the groups left without children. Their account, if there is one, is
        // queued once for closing; a group made in this session has PARENT_ID 0 and nothing to
        // close.
        for (int g = tvParent->topLevelItemCount() - 1; g >= 0; --g) {
            QTreeWidgetItem *groupe = tvParent->topLevelItem(g);
            if (groupe->childCount() > 0)
                continue;
            const TParentTempo *t = FratrieData<TParentTempo>(groupe);
            TParent *compte = t->PARENT_ID && m_comptes ? m_comptes->FindById(t->PARENT_ID) : nullptr;
            if (compte && !m_comptesAFermer.contains(compte))
                m_comptesAFermer << compte;
            delete groupe;
        }
    }

    for (const Retire &r : retires) {
        // The pupil's last first-responsable link not already set aside.
        TParentEleve *lien = nullptr;
        if (m_liens)
            for (int i = 0; i < m_liens->Count(); ++i) {
                TParentEleve *l = m_liens->GetItem(i);
                // Skipping the links already set aside matters because m_liens still holds them
                // until Ecrit. A pupil with two such links who is taken out twice gives up one
                // link each time.
                if (l->ELEVE_ID == r.eleve->ELEVE_ID && !l->FLG_RESP2 && !m_liensADetruire.contains(l))
                    lien = l;
            }
        if (lien) {
            // The platform is told just of links with FLG_STATUT set, whereas the local deletion
            // below covers any link found.
            if (lien->FLG_STATUT)
                m_liensRetires << QString::number(lien->Id);
            m_liensADetruire << lien;
        }
        const tAdresseEleve a = r.eleve->GetAdresse();
        // The tempo restarts with PARENT_ID 0, so a pupil placed later in a new group gets a new
        // account, not the former one.
        TParentTempo *t = NouveauTempo(r.eleve, a.NOM_RESP, a.PRENOM_RESP, 0);
        AjouteCandidat(t, r.groupe, FratrieAdresse(r.eleve));
        tvEleve->topLevelItem(tvEleve->topLevelItemCount() - 1)->setText(0, FratrieNomEleve(r.eleve));
    }
    // Withdraws the finished state as soon as a candidate is back.
    if (tvEleve->topLevelItemCount() > 0)
        m_termine = false;
}

// Copies a group's tick to its children. The reverse does not happen: a change on a child returns
// at once, so unticking one pupil leaves the group and its siblings as they are.
void TFrmParentFratrie::tvParentCheckClick(QTreeWidgetItem *item)
{
    if (m_coche || !item || item->parent())
        return;
    // Setting the children's ticks emits itemChanged again; the flag makes those nested calls
    // return immediately.
    m_coche = true;
    const Qt::CheckState etat = item->checkState(0);
    for (int e = 0; e < item->childCount(); ++e)
        item->child(e)->setCheckState(0, etat);
    m_coche = false;
}

// Enter in the candidate list does the same as Button2. Returning true consumes the key, which
// would otherwise go on to the dialog and could press its default button.
bool TFrmParentFratrie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvEleve && event->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent *>(event)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            Button2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sends the removals, then saves, and closes the dialog only when both succeed. On failure it
// stays open with the pending lists intact, so Finish can be tried again.
void TFrmParentFratrie::wmWizardFinish()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblCreation, lblEnCours, lblParent, pbParent, lblEleve, pbEleve})
        w->setVisible(true);
    lblEnCours->setText(QStringLiteral("En cours ..."));

    // The platform forgets the removed links before the school does; a
    // refusal (or no engine at all) leaves everything as it was.
    if (!m_liensRetires.isEmpty()) {
        // The platform is contacted only when a removed link had FLG_STATUT set; purely local
        // changes go straight to Ecrit.
        std::unique_ptr<TSynchronisationPlateforme> synchro = CreeSynchronisationPlateforme();
        bool accepte = false;
        if (synchro) {
            synchro->InitParam(m_ecole, 1);
            accepte = synchro->EnvoieLiensParents(m_liensRetires, nullptr);
        }
        if (!accepte) {
            ShowWarning(kFratrieSynchroEchec);
            return;
        }
    }
    if (!Ecrit())
        return;
    lblEnCours->setText(QStringLiteral("OK"));
    accept();
}

// Writes the closed accounts, the deleted links and the groups in one transaction, and returns
// false with the collections put back if an Exception is raised. Without both collections it
// returns false before touching anything.
bool TFrmParentFratrie::Ecrit()
{
    if (!m_comptes || !m_liens)
        return false;
    // These three lists record what was changed in memory, so that the catch block can undo it.
    QList<TParent *> nouveauxComptes;
    QList<TParentEleve *> nouveauxLiens;
    QList<QPair<TParent *, bool>> anciensStatuts;
    try {
        TSaveTransaction tx;
        tx.Track(*m_comptes);
        tx.Track(*m_liens);

        for (TParent *compte : m_comptesAFermer) {
            // The former status is noted before it is overwritten, for the catch block to restore.
            anciensStatuts.append({compte, compte->FLG_STATUT});
            compte->FLG_STATUT = false;
            m_comptes->Add(compte);
        }
        // Deletions come before the groups are written because the duplicate check below reads
        // m_liens: a pupil taken out and put back under the same account must not be matched with
        // the link being removed.
        for (TParentEleve *lien : m_liensADetruire)
            m_liens->Delete(lien);

        // The last index is the maximum: three groups give 0 to 2, and setValue(2) fills the bar.
        // qMax avoids -1 when there is no group.
        pbParent->setRange(0, qMax(0, tvParent->topLevelItemCount() - 1));
        for (int g = 0; g < tvParent->topLevelItemCount(); ++g) {
            QTreeWidgetItem *groupe = tvParent->topLevelItem(g);
            const TParentTempo *t = FratrieData<TParentTempo>(groupe);
            // An id that m_comptes no longer finds is treated like 0: a new account is created
            // from the names in the tempo.
            TParent *compte = t->PARENT_ID ? m_comptes->FindById(t->PARENT_ID) : nullptr;
            const QString nom = compte ? compte->NOM : t->NOM_RESP;
            const QString prenom = compte ? compte->PRENOM : t->PRENOM_RESP;
            lblParent->setText(QStringLiteral("Parent: ") + nom + QLatin1Char(' ') + prenom);
            pbParent->setValue(g);
            if (!compte) {
                compte = new TParent;
                compte->NOM = t->NOM_RESP;
                compte->PRENOM = t->PRENOM_RESP;
                // The login built from the names goes through m_comptes to be made unique, since
                // namesakes would start from the same code.
                compte->CODE_LOGIN = m_comptes->RendLoginUnique(MakeUserCode(compte->NOM, compte->PRENOM));
                compte->MOT_PASSE = RandomLetters(8);
                compte->TYPE_CIVILITE = 0;
                compte->FLG_STATUT = false;
                compte->FLG_RESP2 = false;
                m_comptes->Add(compte);
                nouveauxComptes << compte;
                // Saved at once because the links below copy compte->Id. The transaction is still
                // open, so a later error undoes this too. The tempo keeps PARENT_ID 0, so a new
                // attempt creates the account afresh.
                m_comptes->Save(); // its PARENT_ID
            }
            pbEleve->setRange(0, qMax(0, groupe->childCount() - 1));
            for (int e = 0; e < groupe->childCount(); ++e) {
                const TEleve *eleve = FratrieData<TEleve>(groupe->child(e));
                lblEleve->setText(QStringLiteral("Elève: ") + FratrieNomEleve(eleve));
                pbEleve->setValue(e);
                bool existe = false;
                // Groups loaded by Charge contain pupils already linked to the account; this check
                // keeps them from getting a second link. A link as second responsable does not
                // count as one.
                for (int i = 0; i < m_liens->Count() && !existe; ++i) {
                    const TParentEleve *l = m_liens->GetItem(i);
                    existe = l->ELEVE_ID == eleve->ELEVE_ID && l->PARENT_ID == compte->Id && !l->FLG_RESP2;
                }
                if (existe)
                    continue;
                auto *lien = new TParentEleve;
                lien->ELEVE_ID = eleve->ELEVE_ID;
                lien->PARENT_ID = compte->Id;
                // While FLG_STATUT stays false, undoing this link later does not involve the
                // platform.
                lien->FLG_STATUT = false;
                lien->FLG_RESP2 = false;
                m_liens->Add(lien);
                nouveauxLiens << lien;
            }
        }
        m_comptes->Save();
        m_liens->Save();
        tx.Commit();
    } catch (const Exception &e) {
        // Nothing was written: the collections get back what they held.
        for (TParentEleve *l : nouveauxLiens) {
            m_liens->Remove(l);
            delete l;
        }
        for (TParent *c : nouveauxComptes) {
            m_comptes->Remove(c);
            delete c;
        }
        // An error may come before all the deletions were made, so only links missing from Items
        // are put back, which avoids duplicates. They return at the end of the list, not at their
        // former position.
        for (TParentEleve *l : m_liensADetruire)
            if (!m_liens->Items.contains(l)) {
                m_liens->Deleted.removeOne(l);
                m_liens->Items.append(l);
            }
        for (const auto &[compte, statut] : anciensStatuts)
            compte->FLG_STATUT = statut;
        lblEnCours->setText(QString());
        ShowError(e.Message());
        return false;
    }
    // Emptied only after the commit: a failed save must keep these lists for the next attempt, and
    // a successful one must not apply them twice.
    m_liensADetruire.clear();
    m_liensRetires.clear();
    m_comptesAFermer.clear();
    return true;
}
