/*
 * Shows a pupil's study rows as a two-level grid and lets the user add, modify or delete one.
 * Historique rebuilds the lines and m_etudes together; each line keeps the index of its row, so a
 * handler goes from the current line back to the study row whatever the sorting. The handlers that
 * change data follow one path: find the pupil and the school, ask the user, write through the
 * school object, then refill the grid. The refill runs after a failed write too, so the page shows
 * the rows as they now are.
 */
#include "students/ui/Etudiant_Historique.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "students/HistoriqueEtudes.h"
#include "students/ui/Frm_AjoutHistoriqueEtude.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/Frm_ModificationEtude.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role, on column 0, under which a line keeps its index in m_etudes.
constexpr int kRoleEtudeHistorique = Qt::UserRole + 1;

// The result cell: its label in the label's colour.
class TDelegueResultatHistorique : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A blank result keeps the standard painting. Any other text is drawn by DessineResultat
    // alone, as the base class is not called for it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString texte = index.data(Qt::DisplayRole).toString();
        if (texte.trimmed().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view lends the same painter to other cells, so the font and whatever DessineResultat
        // changes must be undone by the restore.
        painter->save();
        painter->setFont(option.font);
        DessineResultat(*painter, option.rect, texte, option.palette);
        painter->restore();
    }
};

} // namespace

TPageHistorique::TPageHistorique(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    DCTreeGrid1 = new QTreeWidget(this);
    DCTreeGrid1->setObjectName(QStringLiteral("DCTreeGrid1"));
    DCTreeGrid1->setColumnCount(kNbColonnesHistorique);
    QStringList titres;
    for (const QString &t : TitresColonnesHistorique())
        titres << t;
    DCTreeGrid1->setHeaderLabels(titres);
    // Hidden columns still hold their text: btnSuppressionClick reads kColHistorique from the line
    // to decide on a refusal.
    DCTreeGrid1->setColumnHidden(kColHistorique, true);
    DCTreeGrid1->setColumnHidden(kColDateModification, true);
    DCTreeGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DCTreeGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DCTreeGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DCTreeGrid1->setAllColumnsShowFocus(true);
    DCTreeGrid1->setRootIsDecorated(true);
    DCTreeGrid1->header()->setSectionsClickable(true);
    // Needs the header labels set above, as the column is found by its caption. Without that
    // caption ColonneResultat stays -1 and no delegate is installed.
    ChercheColonneResultat();
    if (ColonneResultat >= 0)
        DCTreeGrid1->setItemDelegateForColumn(ColonneResultat, new TDelegueResultatHistorique(DCTreeGrid1));
    racine->addWidget(DCTreeGrid1, 1);

    auto *boutons = new QHBoxLayout;
    auto bouton = [this, boutons](const char *nom, const char *libelle) {
        auto *b = new QPushButton(QString::fromUtf8(libelle), this);
        b->setObjectName(QString::fromLatin1(nom));
        boutons->addWidget(b);
        return b;
    };
    btnAjout = bouton("btnAjout", "Ajouter une année");
    btnModifier = bouton("btnModifier", "Modifier la ligne");
    btnSuppression = bouton("btnSuppression", "Supprimer une ligne");
    boutons->addStretch(1);
    racine->addLayout(boutons);

    connect(btnAjout, &QPushButton::clicked, this, [this] { btnAjoutClick(); });
    connect(btnModifier, &QPushButton::clicked, this, [this] { btnModifierClick(); });
    connect(btnSuppression, &QPushButton::clicked, this, [this] { btnSuppressionClick(); });
}

void TPageHistorique::ChercheColonneResultat()
{
    ColonneResultat = -1;
    const QTreeWidgetItem *entete = DCTreeGrid1->headerItem();
    for (int c = 0; c < DCTreeGrid1->columnCount(); ++c)
        if (entete->text(c) == QStringLiteral("Résultat"))
            ColonneResultat = c;
}

void TPageHistorique::Charge()
{
    Historique(Fenetre().Eleve());
}

// Empties and refills the grid and m_etudes as one unit. Pointers given earlier by EtudeDeLigne
// are no longer valid once this has run.
void TPageHistorique::Historique(TEleve *eleve)
{
    // Filled in one batch, out of sight: the grid is laid out and painted
    // once, when shown, not at each line.
    DCTreeGrid1->setUpdatesEnabled(false);
    // With sorting on, items would be reordered as they go in; it comes back once the whole batch
    // is there.
    DCTreeGrid1->setSortingEnabled(false);
    DCTreeGrid1->clear();
    m_etudes.clear();
    // Updates must be switched on again on this path too, or the emptied grid would stay frozen on
    // screen.
    if (!eleve) {
        DCTreeGrid1->setUpdatesEnabled(true);
        return;
    }
    const QList<TLigneHistorique> lignes = GroupeHistorique(eleve->GetHistoriqueEtudes());
    // The index is taken before the append, so it is the row's own position. A first group with
    // two children gets 0, 1 and 2, and the next top line gets 3.
    auto item = [this](const TLigneHistorique &l) {
        auto *it = new QTreeWidgetItem;
        for (int c = 0; c < kNbColonnesHistorique; ++c) {
            it->setText(c, l.Textes[c]);
            if (l.Integree)
                it->setForeground(c, QBrush(Qt::blue));
        }
        it->setData(0, kRoleEtudeHistorique, int(m_etudes.size()));
        m_etudes.append(l.Etude);
        return it;
    };
    QList<QTreeWidgetItem *> hauts;
    hauts.reserve(lignes.size());
    for (const TLigneHistorique &l : lignes) {
        QTreeWidgetItem *haut = item(l);
        QList<QTreeWidgetItem *> enfants;
        for (const TLigneHistorique &e : l.Enfants)
            enfants << item(e);
        haut->addChildren(enfants);
        hauts << haut;
    }
    DCTreeGrid1->addTopLevelItems(hauts);
    // Expanding an item works only once it belongs to a tree, hence a second pass after the
    // insertion.
    for (QTreeWidgetItem *haut : std::as_const(hauts))
        haut->setExpanded(true);
    // The sort order is chosen before sorting is enabled, as enabling it sorts by the header's
    // current indicator. The latest school year comes first.
    DCTreeGrid1->sortByColumn(kColAnneeScolaire, Qt::DescendingOrder);
    DCTreeGrid1->setSortingEnabled(true);
    if (DCTreeGrid1->topLevelItemCount() > 0) {
        // The view learns of the new current line with the repaint below;
        // nothing else listens to the grid's selection.
        const QSignalBlocker bloque(DCTreeGrid1->selectionModel());
        DCTreeGrid1->setCurrentItem(DCTreeGrid1->topLevelItem(0));
    }
    DCTreeGrid1->setUpdatesEnabled(true);
}

// The pointer leads into m_etudes and holds only until the next refill. A line without a valid
// index gives null, as no line does.
const tEtudeEleve *TPageHistorique::EtudeDeLigne(const QTreeWidgetItem *ligne) const
{
    if (!ligne)
        return nullptr;
    bool ok = false;
    const int index = ligne->data(0, kRoleEtudeHistorique).toInt(&ok);
    return ok && index >= 0 && index < m_etudes.size() ? &m_etudes[index] : nullptr;
}

// The line must not be null. The first four characters are read as a number: "2023-2024" gives
// 2023, and a text that does not start with a year gives 0.
int TPageHistorique::AnneeDeLigne(const QTreeWidgetItem *ligne) const
{
    QString texte = ligne->text(kColAnneeScolaire);
    if (texte.isEmpty() && ligne->parent())
        texte = ligne->parent()->text(kColAnneeScolaire);
    return texte.left(4).toInt();
}

// Does nothing without a pupil or a school. The dialog receives the school before it opens, and
// cancelling it leaves both the data and the grid as they were.
void TPageHistorique::btnAjoutClick()
{
    TEleve *eleve = Fenetre().Eleve();
    TEcole *ecole = Fenetre().Ecole();
    if (!eleve || !ecole)
        return;
    TFrmAjoutHistoriqueEtude dialogue(this);
    dialogue.SetEcole(ecole);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    TInfoSiel info;
    info.ClasseCode = dialogue.ClasseCode();
    info.InscriptionDate = dialogue.DateInscription();
    info.LibelleOption = dialogue.LibelleOption();
    info.EcoleId = dialogue.EcoleId();
    try {
        ecole->AjouteEtudeAnterieure(eleve->ELEVE_ID, info, info.InscriptionDate, true);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    Historique(eleve);
}

void TPageHistorique::btnModifierClick()
{
    QTreeWidgetItem *ligne = DCTreeGrid1->currentItem();
    TEleve *eleve = Fenetre().Eleve();
    TEcole *ecole = Fenetre().Ecole();
    const tEtudeEleve *etude = EtudeDeLigne(ligne);
    // EtudeDeLigne gives null for no current line, so this test also protects the AnneeDeLigne
    // call below.
    if (!etude || !eleve || !ecole)
        return;
    const QString refus = RefusModificationHistorique(AnneeDeLigne(ligne), GlobalParams.ANNEE);
    if (!refus.isEmpty()) {
        ShowInfo(refus);
        return;
    }
    // A copy, not the pointer: it stays good even if the page is refilled while the dialog is
    // open, and it tells ModifieDatesEtude which row gets the new dates.
    const tEtudeEleve ancienne = *etude;
    TFrmModificationEtude dialogue(this);
    dialogue.ShowEtude(ancienne);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    try {
        ecole->ModifieDatesEtude(eleve->ELEVE_ID, ancienne, dialogue.DateEntree(), dialogue.DateSortie());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    Historique(eleve);
}

// Unlike the modification, a click without a selected line is answered with a message. The refusal
// rule is asked before the confirmations, so the user never confirms a deletion that is not
// allowed.
void TPageHistorique::btnSuppressionClick()
{
    QTreeWidgetItem *ligne = DCTreeGrid1->currentItem();
    const tEtudeEleve *etude = EtudeDeLigne(ligne);
    if (!etude) {
        ShowInfo(QStringLiteral("Veuillez sélectionner une ligne d'historique."));
        return;
    }
    TEleve *eleve = Fenetre().Eleve();
    TEcole *ecole = Fenetre().Ecole();
    if (!eleve || !ecole)
        return;
    const QString refus = RefusSuppressionHistorique(ligne->text(kColHistorique) == QLatin1String("1"),
                                                     !ligne->text(kColDateSortie).isEmpty(),
                                                     AnneeDeLigne(ligne), GlobalParams.ANNEE);
    if (!refus.isEmpty()) {
        ShowInfo(refus);
        return;
    }
    // The second question comes only after a yes to the first; a no to either leaves the row in
    // place.
    if (!AskWarning(QStringLiteral("Confirmez-vous l'effacement de cette ligne d'étude ?")) ||
        !AskWarning(
            QStringLiteral("La suppression d'une ligne d'étude peut avoir un impact sur le registre de "
                           "fréquentation.\r\nVoulez-vous continuer ?")))
        return;
    // The row itself, by its key: a class text and a date could name
    // another row (or several).
    try {
        ecole->SupprimeEtudeId(eleve->ELEVE_ID, etude->ETUDE_ID, Fenetre().CodeUtilisateur());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    Historique(eleve);
}
