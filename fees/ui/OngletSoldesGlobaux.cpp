/*
 * Lists the pupils' fee balances by group, with tick boxes, and acts on the ticked ones: SMS
 * reminder, transfer to the current year, CSV export or printed recap. BuildBalanceList fills the
 * tree and m_lignes together, and each pupil's row carries its index into m_lignes, which is how
 * CollectTickedPupils gets back from ticks to data. The two lists must therefore be cleared and
 * filled as a pair. Ticking a group ticks its pupils, with m_propagation keeping the tree's own
 * change signals from starting that again. The list is rebuilt at each showing and when a sign
 * filter changes.
 */
#include "fees/ui/OngletSoldesGlobaux.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/Frm_TexteSMS.h"
#include "fees/ui/PanneauSoldes.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/TemplateJson.h"
#include "shell/Frm_InProgress.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// Held in column 0 of the pupils' rows: the row's index in m_lignes.
constexpr int kSgRoleLigne = Qt::UserRole + 1;

// Amounts compare as numbers when both cells read as one; the rest as
// case-insensitive text.
class TItemSolde : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Column 2 holds the amounts. Compared as text, "100,00 €" would come before "20,00 €"; as
    // numbers, 20 comes first. Group rows have no amount, so they fall through to the text
    // comparison.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        const int colonne = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (colonne == 2) {
            bool ok1 = false, ok2 = false;
            const double a = MontantCellule(text(2), ok1);
            const double b = MontantCellule(autre.text(2), ok2);
            if (ok1 && ok2)
                return a < b;
        }
        return text(colonne).compare(autre.text(colonne), Qt::CaseInsensitive) < 0;
    }

private:
    static double MontantCellule(QString texte, bool &ok)
    {
        texte.remove(QStringLiteral(" €"));
        texte.replace(QLatin1Char(','), QLatin1Char('.'));
        return texte.trimmed().toDouble(&ok);
    }
};

QPushButton *SgBoutonTexte(const char *nom, const QString &texte, const QString &bulle, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setToolTip(bulle);
    return b;
}

// A past year's list shows the carried-over balance of the pupils enrolled
// in the current one.
std::unique_ptr<TEcole> SgAnneeCourante(const TEcole &ecole)
{
    // With 2024 as the current year, a list of 2023 gets a second year object and a list of 2024
    // gets null. The caller owns the result.
    if (ecole.AnneeScolaire >= GlobalParams.ANNEE)
        return nullptr;
    return std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(),
                                    std::nullopt, false);
}

} // namespace

// Builds the recap's layout in code: a page header with titles, one row per line of data, a
// repeated column and a footer. The result is only the fallback given to SchoolOrBuiltInTemplate.
QByteArray ModeleRecapSoldes()
{
    constexpr double largeur = 595.3 - 72; // A4 portrait inside margins of 36
    // The names' column, then the band's own width for each other column:
    // each cell takes its own.
    constexpr double ref = 150;
    // Four such columns beside the names take 150 + 4 × 90 = 510 points, within the 523.3
    // available.
    constexpr double colonne = 90;
    auto memo = [](const QString &texte, double x, double y, double l, double h, int taille, bool gras,
                   bool cadre, const QString &alignement = QString()) -> QJsonObject {
        TJsonMemo m(texte, x, y, l, h);
        m.Font(taille, gras).WordWrap(false);
        if (cadre)
            m.Frame(QStringLiteral("all"), 0.5);
        if (!alignement.isEmpty())
            m.Align(alignement);
        return m;
    };
    // The title cells start at 56 and are 16 high, ending at 72 inside the header band of 76;
    // moving them down means enlarging the band.
    QJsonObject titreColonne = memo(QStringLiteral("[COLTITLE]"), ref, 56, colonne, 16, 8, true, true);
    MakeColumnTitle(titreColonne);
    QJsonObject titreRef = memo(QStringLiteral("[COLREFTITLE]"), 0, 56, ref, 16, 8, true, true);
    MakeColumnTitle(titreRef);
    const QJsonArray entete{
        memo(QStringLiteral("Année scolaire [AnneeScolaire]"), 0, 0, largeur, 16, 9, false, false,
             QStringLiteral("right")),
        memo(QStringLiteral("[NomRapport]"), 0, 20, largeur, 24, 13, true, false, QStringLiteral("center")),
        titreRef, titreColonne};
    const QJsonArray ligne{memo(QStringLiteral("[COLREF]"), 0, 0, ref, 15, 8, false, true),
                           memo(QStringLiteral("[COL]"), ref, 0, colonne, 15, 8, false, true)};
    const QJsonArray pied{memo(QStringLiteral("[DATE]"), 0, 4, largeur / 2, 14, 8, false, false),
                          memo(QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), largeur / 2, 4, largeur / 2, 14,
                               8, false, false, QStringLiteral("right"))};
    // The column band must keep the same left and width as the "[COL]" and "[COLTITLE]" cells,
    // which is why all three use ref and colonne.
    const QJsonArray bandes{
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("Entete"), QString(), 76, entete),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("column")},
                    {QStringLiteral("name"), QStringLiteral("CrossData1")},
                    {QStringLiteral("dataset"), QStringLiteral("ColumnDataSet")},
                    {QStringLiteral("left"), ref},
                    {QStringLiteral("width"), colonne},
                    {QStringLiteral("views"), QJsonArray{}}},
        JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"),
                 15, ligne),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20, pied),
    };
    return SchoolOrBuiltInTemplate(
        QStringLiteral("docRecap"),
        JsonA4Template(QStringLiteral("docRecap"), QStringLiteral("Récapitulatif solde frais"), bandes));
}

TOngletSoldesGlobaux::TOngletSoldesGlobaux(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabSoldeContenu"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);

    panTransfert = new QFrame(this);
    panTransfert->setObjectName(QStringLiteral("panTransfert"));
    auto *lb = new QHBoxLayout(panTransfert);
    lb->setContentsMargins(4, 2, 4, 2);
    btnPositif = BoutonOutilSoldes("btnPositif", QStringLiteral("+"),
                                   QStringLiteral("Inclure les comptes en positif"), panTransfert);
    btnNegatif = BoutonOutilSoldes("btnNegatif", QStringLiteral("-"),
                                   QStringLiteral("Inclure les comptes en négatif"), panTransfert);
    // Both signs are on at the start. The boxes are ticked before their signals are connected, as
    // BuildBalanceList would otherwise run while tvSolde does not exist yet.
    for (QToolButton *b : {btnPositif, btnNegatif}) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    btnSMS = SgBoutonTexte("btnSMS", QStringLiteral("Rappel par SMS"),
                           QStringLiteral("Envoyer un rappel par SMS"), panTransfert);
    btnTransfert = SgBoutonTexte("btnTransfert", QStringLiteral("Transfert de solde"),
                                 QStringLiteral("Transférer le solde vers l''année suivante"), panTransfert);
    btnExcel = BoutonOutilSoldes("btnExcel", QStringLiteral("CSV"), QStringLiteral("Enregistrer votre remboursement"),
                        panTransfert);
    SpeedButton3 =
        BoutonOutilSoldes("SpeedButton3", QStringLiteral("Tous"), QStringLiteral("Tous sélectionner"), panTransfert);
    SpeedButton4 = BoutonOutilSoldes("SpeedButton4", QStringLiteral("Aucun"), QStringLiteral("Ne rien sélectionner"),
                            panTransfert);
    lb->addWidget(btnPositif);
    lb->addWidget(btnNegatif);
    lb->addSpacing(8);
    lb->addWidget(btnSMS);
    lb->addWidget(btnTransfert);
    lb->addWidget(btnExcel);
    lb->addStretch(1);
    lb->addWidget(SpeedButton3);
    lb->addWidget(SpeedButton4);
    l->addWidget(panTransfert);

    tvSolde = new QTreeWidget(this);
    tvSolde->setObjectName(QStringLiteral("tvSolde"));
    tvSolde->setColumnCount(5);
    tvSolde->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                              QStringLiteral("Montant"), QStringLiteral("N° de GSM"),
                              QStringLiteral("N° de GSM responsable 2")});
    const int largeurs[] = {200, 137, 85, 110, 140};
    for (int i = 0; i < 5; ++i)
        tvSolde->setColumnWidth(i, largeurs[i]);
    tvSolde->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSolde->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSolde->header()->setSectionsClickable(true);
    l->addWidget(tvSolde, 1);

    // Enabled at the opening only with the SMS module on.
    btnSMS->setEnabled(GlobalParams.NouveauModuleSmsActif);

    connect(btnPositif, &QToolButton::toggled, this, &TOngletSoldesGlobaux::BuildBalanceList);
    connect(btnNegatif, &QToolButton::toggled, this, &TOngletSoldesGlobaux::BuildBalanceList);
    connect(btnSMS, &QPushButton::clicked, this, &TOngletSoldesGlobaux::btnSMSClick);
    connect(btnTransfert, &QPushButton::clicked, this, &TOngletSoldesGlobaux::btnTransfertClick);
    connect(btnExcel, &QToolButton::clicked, this, &TOngletSoldesGlobaux::btnExcelClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TOngletSoldesGlobaux::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TOngletSoldesGlobaux::SpeedButton4Click);
    // itemChanged is emitted for any change of a cell, not just a tick, so the handler does its
    // own filtering.
    connect(tvSolde, &QTreeWidget::itemChanged, this, &TOngletSoldesGlobaux::tvSoldeCheckClick);
    connect(tvSolde->header(), &QHeaderView::sectionClicked, this, &TOngletSoldesGlobaux::TrieColonne);
}

TOngletSoldesGlobaux::~TOngletSoldesGlobaux() = default;

void TOngletSoldesGlobaux::Init(TEcole *ecole)
{
    m_ecole = ecole;
    // A hidden tab is only emptied; showEvent builds its list when it is next shown.
    if (isVisible()) {
        BuildBalanceList();
    } else {
        // The rows point at the former year's pupils.
        const QSignalBlocker bloque(tvSolde);
        tvSolde->clear();
        m_lignes.clear();
    }
}

void TOngletSoldesGlobaux::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BuildBalanceList();
}

void TOngletSoldesGlobaux::BuildBalanceList()
{
    // Pending events are handled before anything is cleared, so a handler that runs here still
    // finds the rows and m_lignes in agreement.
    QApplication::processEvents();
    // Fonts, flags and tick states set below would each emit itemChanged and call
    // tvSoldeCheckClick during the filling.
    const QSignalBlocker bloque(tvSolde);
    tvSolde->setUpdatesEnabled(false);
    tvSolde->clear();
    m_lignes.clear();
    if (m_ecole) {
        const std::unique_ptr<TEcole> courante = SgAnneeCourante(*m_ecole);
        const TFiltreSoldes filtre{btnPositif->isChecked(), btnNegatif->isChecked()};
        // The "::" is needed: the method of the same name hides the free function that computes
        // the groups.
        const QList<TGroupeSoldes> groupes = ::BuildBalanceList(*m_ecole, filtre, courante.get());
        for (const TGroupeSoldes &g : groupes) {
            auto *noeud = new TItemSolde(tvSolde, {g.Libelle});
            QFont gras = noeud->font(0);
            gras.setBold(true);
            noeud->setFont(0, gras);
            noeud->setFlags((noeud->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            noeud->setCheckState(0, Qt::Unchecked);
            for (const TLigneSolde &ligne : g.Lignes) {
                auto *item =
                    new TItemSolde(noeud, {ligne.Nom, ligne.Classe, ligne.Montant, ligne.Gsm, ligne.Gsm2});
                item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
                item->setCheckState(0, Qt::Unchecked);
                // Taken before the append, so the first pupil gets 0. The index moves with the
                // item, so sorting the tree does not break the link to m_lignes.
                item->setData(0, kSgRoleLigne, int(m_lignes.size()));
                m_lignes.append(ligne);
            }
            noeud->setExpanded(true);
            noeud->setFirstColumnSpanned(true);
        }
    }
    tvSolde->setUpdatesEnabled(true);
}

void TOngletSoldesGlobaux::tvSoldeCheckClick(QTreeWidgetItem *item, int column)
{
    // Only a group's tick in column 0 is passed down. A pupil's change stops here and never alters
    // the group's own tick.
    if (m_propagation || column != 0 || !item || item->parent())
        return;
    // Each child's setCheckState emits itemChanged and re-enters this method; the flag ends those
    // calls at once.
    m_propagation = true;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
    m_propagation = false;
}

void TOngletSoldesGlobaux::CocheTout(bool coche)
{
    // The flag stops each group's change from being passed down as well, since the loop sets the
    // children itself.
    m_propagation = true;
    const Qt::CheckState etat = coche ? Qt::Checked : Qt::Unchecked;
    for (int g = 0; g < tvSolde->topLevelItemCount(); ++g) {
        QTreeWidgetItem *noeud = tvSolde->topLevelItem(g);
        noeud->setCheckState(0, etat);
        for (int i = 0; i < noeud->childCount(); ++i)
            noeud->child(i)->setCheckState(0, etat);
    }
    m_propagation = false;
}

void TOngletSoldesGlobaux::SpeedButton3Click()
{
    CocheTout(true);
}

void TOngletSoldesGlobaux::SpeedButton4Click()
{
    CocheTout(false);
}

void TOngletSoldesGlobaux::TrieColonne(int colonne)
{
    // Each click turns the direction.
    m_triDescendant = !m_triDescendant;
    tvSolde->sortItems(colonne, m_triDescendant ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QList<TLigneSolde> TOngletSoldesGlobaux::CollectTickedPupils() const
{
    // The pupils come in the order shown, after any sorting, and as copies that no longer depend
    // on the tree.
    QList<TLigneSolde> coches;
    for (int g = 0; g < tvSolde->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *noeud = tvSolde->topLevelItem(g);
        for (int i = 0; i < noeud->childCount(); ++i) {
            const QTreeWidgetItem *item = noeud->child(i);
            // The bounds test keeps a row whose index does not fit m_lignes from being read.
            const int index = item->data(0, kSgRoleLigne).toInt();
            if (item->checkState(0) == Qt::Checked && index >= 0 && index < m_lignes.size())
                coches.append(m_lignes[index]);
        }
    }
    return coches;
}

bool TOngletSoldesGlobaux::RienCoche() const
{
    // A group's own tick is enough to answer false, whereas CollectTickedPupils looks only at the
    // pupils' rows.
    for (int g = 0; g < tvSolde->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *noeud = tvSolde->topLevelItem(g);
        if (noeud->checkState(0) == Qt::Checked)
            return false;
        for (int i = 0; i < noeud->childCount(); ++i)
            if (noeud->child(i)->checkState(0) == Qt::Checked)
                return false;
    }
    return true;
}

void TOngletSoldesGlobaux::btnSMSClick()
{
    if (!m_ecole)
        return;
    // The ticks are read once, before the dialog opens, so the check and the sending work on the
    // same list.
    const QList<TLigneSolde> coches = CollectTickedPupils();
    if (!VerifieSmsSoldes(coches))
        return;
    TFrmTexteSMS editeur(this);
    editeur.SetTexte(kSoldesSmsModele, 1);
    if (ShowModal(editeur) != QDialog::Accepted)
        return;
    const QString modele = editeur.Memo1->toPlainText();
    // The progress callback runs processEvents, so a second click could start another sending
    // while this one is under way.
    btnSMS->setEnabled(false);
    {
        // Created by the first callback, so no window appears if nothing is sent. It is destroyed
        // at the end of this block, before the button is enabled again.
        std::unique_ptr<TFrmInProgress> progres;
        SendBalanceSms(modele, coches, m_ecole->AnneeScolaire,
                       [this, &progres](const QString &nom, int position, int total) {
                           if (!progres) {
                               progres = std::make_unique<TFrmInProgress>(this);
                               progres->SetTitle(QStringLiteral("Communication SMS"));
                               progres->SetTexts(QStringLiteral("Envoi des messages en cours..."), QString());
                               progres->show();
                           } else if (progres->Cancelled()) {
                               return false;
                           }
                           // With 5 messages, position 2 gives 200 / 4 = 50 % and position 4 gives
                           // 100 %. A single message goes straight to 100, which avoids dividing
                           // by zero.
                           progres->SetTexts(nom, QStringLiteral("%1 %").arg(
                                                      total > 1 ? position * 100 / (total - 1) : 100));
                           progres->SetProgress(position, total - 1);
                           QApplication::processEvents();
                           // Asked again after processEvents, which is where a click on the cancel
                           // button is handled; the result false reports the cancellation to the
                           // sender.
                           return !progres->Cancelled();
                       });
    }
    btnSMS->setEnabled(true);
}

void TOngletSoldesGlobaux::btnTransfertClick()
{
    // The check is told whether nothing is ticked and decides itself whether the transfer goes on.
    if (!m_ecole || !VerifieTransfertSoldes(*m_ecole, RienCoche()))
        return;
    QList<int> ids;
    // Rows without a pupil object have no id to send and are passed over.
    for (const TLigneSolde &l : CollectTickedPupils())
        if (l.Eleve)
            ids.append(l.Eleve->ELEVE_ID);
    TResultatTransfertSoldes r;
    try {
        // The current year is opened for this transfer alone and closed at the end of the block.
        // An exception from opening or transferring shows its message and leaves every row in
        // place.
        TEcole courante(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(), std::nullopt,
                        false);
        r = TransferBalances(*m_ecole, courante, ids);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // The carried rows leave the list, as do those another workstation
    // carried or that were settled meanwhile; the others stay ticked.
    for (int g = tvSolde->topLevelItemCount() - 1; g >= 0; --g) {
        QTreeWidgetItem *noeud = tvSolde->topLevelItem(g);
        for (int i = noeud->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *item = noeud->child(i);
            // m_lignes is not shortened when rows go, so the indexes held by the remaining rows
            // stay valid.
            const int index = item->data(0, kSgRoleLigne).toInt();
            const TEleve *e = index >= 0 && index < m_lignes.size() ? m_lignes[index].Eleve : nullptr;
            if (e && (r.Transferes.contains(e->ELEVE_ID) || r.DejaTransferes.contains(e->ELEVE_ID) ||
                      r.SansSolde.contains(e->ELEVE_ID)))
                delete item;
        }
    }
    // Not being enrolled is no reason for removal above; such pupils are reported by this warning,
    // before the closing message.
    if (!r.NonInscrits.isEmpty())
        ShowWarning(MessageSoldesNonInscrits(GlobalParams.ANNEE));
    ShowMessage(MessageFinTransfertSoldes(r));
}

void TOngletSoldesGlobaux::btnExcelClick()
{
    if (RienCoche()) {
        ShowWarning(kSoldesExportAucun);
        return;
    }
    QFileDialog dialogue(this);
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".csv".
    dialogue.setDefaultSuffix(QStringLiteral("csv"));
    dialogue.setNameFilter(QStringLiteral("Fichier CSV (*.csv)"));
    dialogue.selectFile(QStringLiteral("Remboursement frais.csv"));
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    QString erreur;
    // The ticks are read after the dialog is accepted; on failure the writer's own text is shown.
    if (!EcritExportSoldes(dialogue.selectedFiles().constFirst(), CollectTickedPupils(), erreur))
        ShowError(erreur);
}

void TOngletSoldesGlobaux::PrintBalanceRecap()
{
    if (RienCoche()) {
        ShowWarning(kSoldesRecapAucun);
        return;
    }
    // The report keeps the address of this tree, so it is declared first and destroyed after the
    // report.
    QTreeWidget arbre;
    // Without a year the workstation's clock dates the title.
    const TDateTime jour = m_ecole ? m_ecole->GetDateServeur() : Clock::Now();
    TRapport rapport(QStringLiteral("Récapitulatif solde frais du ") + FormatDateFull(jour),
                     ModeleRecapSoldes(), &arbre);
    // The recap takes its rows from the tree as it stands, ticks included, and not from m_lignes.
    rapport.SetColumnsFromTreeGridChecked(tvSolde, -1);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QStringLiteral(" "));
    rapport.ShowReport();
}
