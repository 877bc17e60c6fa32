/*
 * Shows a pupil's meal account as a grid and lets the user settle, add, change or remove amounts
 * in it. RemplitRepas builds the rows from the school's presences and payments and from the
 * pupil's free amounts; the first cell of a row keeps either a month or a pointer to a fee. The
 * click and button handlers read that back through MoisDeLigne and FraisDeLigne, change and save
 * the model, then redraw the row or refill the grid. A fee save that fails puts the old values
 * back before anything is redrawn. For a loaded pupil the last two rows are the total and the
 * balance, which the row lookups leave out.
 */
#include "meals/ui/Page_Repas.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "fees/ui/Frm_Paiement.h"
#include "meals/FactureRepas.h"
#include "meals/ui/ImpressionRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/Frm_Etudiant.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColRepasLibelle = 0;
constexpr int kColRepasNombre = 1;
constexpr int kColRepasDu = 2;
constexpr int kColRepasPaye = 3;
constexpr int kColRepasImage = 4;
constexpr int kNbColonnesRepas = 5;
// The amount row's legacy row, beside the month kept in Qt::UserRole.
constexpr int kRoleFraisRepas = Qt::UserRole + 2;
// Both numbers are stored in the picture cell under kRoleImageEtat and choose the icon in
// RepasImage, where 14 gives the tick and another value the cross.
constexpr int kImageRepasPaye = 14;
constexpr int kImageRepasImpaye = 15;

// TColor $FFCCCC is blue-first: a pale blue.
const QColor kFondTotauxRepas(0xCC, 0xCC, 0xFF);
const QColor kVertRepas(0x00, 0x80, 0x00);
const QColor kRougeRepas(0xFF, 0x00, 0x00);

// The shared 16-pixel list has no paid/unpaid pictures: a tick and a cross
// drawn once.
QIcon RepasIconePaiement(bool paye)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(paye ? kVertRepas : kRougeRepas, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (paye) {
        QPainterPath coche;
        coche.moveTo(3, 8.5);
        coche.lineTo(6.5, 12);
        coche.lineTo(13, 4);
        p.drawPath(coche);
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(image);
}

// The icons are function statics because a QPixmap needs the running GUI application: they are
// drawn at the first call, not while the program loads, and then shared by all the rows.
const QIcon &RepasImage(int index)
{
    static const QIcon paye = RepasIconePaiement(true);
    static const QIcon impaye = RepasIconePaiement(false);
    return index == kImageRepasPaye ? paye : impaye;
}

// Column 4's picture centred; a selected cell of it stays white so that
// the picture reads.
class TDelegueRepas : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first, since it would otherwise overwrite the alignment set
    // here. Clearing State_Selected acts on this paint only; the cell stays selected in the grid.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != kColRepasImage)
            return;
        option->decorationAlignment = Qt::AlignCenter;
        option->displayAlignment = Qt::AlignCenter;
        option->decorationPosition = QStyleOptionViewItem::Top;
        if (option->state & QStyle::State_Selected) {
            option->state &= ~QStyle::State_Selected;
            option->backgroundBrush = QBrush(Qt::white);
        }
    }
};

// A row waiting to be sorted. Either `mois` is 1 to 12 and `frais` is null, or `frais` points to
// the pupil's fee and `mois` stays 0; the pointer is not owned. `textes` follows columns 0 to 3,
// the fifth column being a picture.
struct TLigneRepas
{
    QString textes[4];
    int mois = 0;
    TFraisEleve *frais = nullptr;
};

// The pupil's own school wins over the window's, which serves only when the pupil has none.
TEcole *RepasEcoleDe(TEleve *eleve, TFrmEtudiant &fenetre)
{
    return eleve && eleve->Ecole ? eleve->Ecole : fenetre.Ecole();
}

// Only an unchanged fee becomes modified. Another state is left as it is, because it already tells
// the next save what to do with the row.
void RepasMarqueModifie(TFraisEleve *f)
{
    if (f->State == osNoChange)
        f->State = osModified;
}

// One save of a money change: its own transaction; a failure is shown and
// undone by `annule` so that the page keeps what the database holds.
bool RepasSauve(TDistributor &liste, const std::function<void()> &annule)
{
    // EAbort undoes the change without a message, while another Exception is also shown. `annule`
    // runs before ShowError, so the model already holds its old values while the message is open.
    try {
        SaveDansTransaction(liste);
        return true;
    } catch (const EAbort &) {
        annule();
    } catch (const Exception &e) {
        annule();
        ShowError(e.Message());
    }
    return false;
}

// A deletion that did not go through puts the row back where it was.
void RepasRemetSupprime(TDistributor &liste, TBaseObject *item, int position, TObjectState etat)
{
    // The item must leave Deleted, or the next save would try the deletion again. The position is
    // clamped to the list: with 3 items left, 2 goes back to index 2, 5 goes to the end, and -1
    // from a failed indexOf goes to the front.
    liste.Deleted.removeOne(item);
    if (!liste.Items.contains(item))
        liste.Items.insert(std::clamp(position, 0, static_cast<int>(liste.Items.size())), item);
    item->State = etat;
}

QString RepasQuestionPaiement(Currency montant)
{
    return QStringLiteral("Confirmez-vous la suppression du paiement de %1 ?").arg(FormatMonnaie(montant));
}

} // namespace

TPageRepas::TPageRepas(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    grdRepas = new QTableWidget(this);
    grdRepas->setObjectName(QStringLiteral("grdRepas"));
    grdRepas->setColumnCount(kNbColonnesRepas);
    grdRepas->setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Nombre"),
                                         QStringLiteral("Montant dû"), QStringLiteral("Montant payé"),
                                         QStringLiteral("Payé")});
    grdRepas->verticalHeader()->hide();
    grdRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRepas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRepas->setItemDelegate(new TDelegueRepas(grdRepas));
    grdRepas->horizontalHeader()->setSectionResizeMode(kColRepasLibelle, QHeaderView::Stretch);
    grdRepas->setColumnWidth(kColRepasImage, 48);
    racine->addWidget(grdRepas, 1);

    auto *boutons = new QHBoxLayout;
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("+"));
    SpeedButton2->setToolTip(QStringLiteral("Ajout d'un montant payé ou d'un impayé"));
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("-"));
    SpeedButton3->setToolTip(QStringLiteral("Suppression d'un montant payé ou d'un impayé"));
    boutons->addWidget(SpeedButton2);
    boutons->addWidget(SpeedButton3);
    boutons->addStretch(1);
    racine->addLayout(boutons);

    connect(SpeedButton2, &QToolButton::clicked, this, [this] { AjouteMontant(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SupprimeMontant(grdRepas->currentRow()); });
    // The toggle happens on the press, not on the release, and only in the picture column. A
    // double click opens the amount for change whatever its column, and ModifieMontant ignores the
    // rows that have no fee.
    connect(grdRepas, &QTableWidget::cellPressed, this, [this](int ligne, int colonne) {
        if (colonne == kColRepasImage)
            ClicPaiement(ligne);
    });
    connect(grdRepas, &QTableWidget::cellDoubleClicked, this, [this](int ligne, int) { ModifieMontant(ligne); });
}

// Also the way to empty the page: RemplitRepas accepts a null pupil and leaves no row at all.
void TPageRepas::Charge()
{
    RemplitRepas(Fenetre().Eleve());
}

// Gives 0 for a row without a month. With 7 rows, 0 to 4 are data and 5 and 6 the total and
// balance; an amount row has nothing under Qt::UserRole, and toInt on that empty value is 0 too.
int TPageRepas::MoisDeLigne(int ligne) const
{
    // The total and balance rows carry nothing.
    if (ligne < 0 || ligne >= grdRepas->rowCount() - 2)
        return 0;
    const QTableWidgetItem *item = grdRepas->item(ligne, kColRepasLibelle);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The counterpart of MoisDeLigne: a month row has nothing under kRoleFraisRepas, so the pointer
// comes out null. The pointer is the one stored by the last RemplitRepas, so the grid must be
// refilled after a fee is deleted.
TFraisEleve *TPageRepas::FraisDeLigne(int ligne) const
{
    if (ligne < 0 || ligne >= grdRepas->rowCount() - 2)
        return nullptr;
    const QTableWidgetItem *item = grdRepas->item(ligne, kColRepasLibelle);
    return item ? reinterpret_cast<TFraisEleve *>(item->data(kRoleFraisRepas).value<quintptr>()) : nullptr;
}

namespace {

// Reuses the cell when there is one, so that the month or fee pointer stored in column 0 survives
// a change of text.
void RepasEcritCellule(QTableWidget *grille, int ligne, int colonne, const QString &texte)
{
    QTableWidgetItem *item = grille->item(ligne, colonne);
    if (!item) {
        item = new QTableWidgetItem;
        grille->setItem(ligne, colonne, item);
    }
    item->setText(texte);
}

void RepasImageLigne(QTableWidget *grille, int ligne, bool paye)
{
    QTableWidgetItem *item = grille->item(ligne, kColRepasImage);
    if (!item) {
        item = new QTableWidgetItem;
        grille->setItem(ligne, kColRepasImage, item);
    }
    const int index = paye ? kImageRepasPaye : kImageRepasImpaye;
    item->setData(kRoleImageEtat, index);
    item->setIcon(RepasImage(index));
}

// The total and balance rows: texts, looks, never selectable.
void RepasEcritTotaux(QTableWidget *grille, TEleve *eleve)
{
    const int n = grille->rowCount();
    if (n < 2)
        return;
    const int total = n - 2;
    const int balance = n - 1;
    // All the cells are blanked first, since the balance can change column between two calls and
    // its old figure would stay beside the new one. This also creates the missing cells, which the
    // formatting loop below uses without a null check.
    for (int c = 0; c < kNbColonnesRepas; ++c) {
        RepasEcritCellule(grille, total, c, QString());
        RepasEcritCellule(grille, balance, c, QString());
    }
    RepasEcritCellule(grille, total, kColRepasNombre, QStringLiteral("Total"));
    RepasEcritCellule(grille, total, kColRepasDu, FormatMonnaie(eleve->GetTotalDuRepas()));
    RepasEcritCellule(grille, total, kColRepasPaye, FormatMonnaie(eleve->GetTotalPayeRepas()));
    RepasEcritCellule(grille, balance, kColRepasNombre, QStringLiteral("Balance"));
    const Currency solde = eleve->GetSoldeRepasMensuel();
    // A positive balance goes in the due column, zero or less in the paid column. The colour has
    // its own limit: 12 is green in column 2, 0 is green in column 3, and -12 is red in column 3.
    RepasEcritCellule(grille, balance, solde > Currency() ? kColRepasDu : kColRepasPaye, FormatMonnaie(solde));
    for (int ligne : {total, balance}) {
        for (int c = 0; c < kNbColonnesRepas; ++c) {
            QTableWidgetItem *item = grille->item(ligne, c);
            item->setFlags(Qt::ItemIsEnabled);
            QFont police = grille->font();
            police.setBold(true);
            item->setFont(police);
            if (c <= kColRepasNombre) {
                item->setBackground(kFondTotauxRepas);
                item->setTextAlignment(Qt::AlignCenter);
            }
            if (ligne == balance && (c == kColRepasDu || c == kColRepasPaye))
                item->setForeground(solde >= Currency() ? kVertRepas : kRougeRepas);
        }
    }
}

} // namespace

// Rebuilds the whole grid: month rows, then amounts, sorted together by label, then the two
// closing rows. Row numbers held from before are no longer valid after this call.
void TPageRepas::RemplitRepas(TEleve *eleve)
{
    grdRepas->clearContents();
    grdRepas->setRowCount(0);
    if (!eleve)
        return;
    TEcole *ecole = RepasEcoleDe(eleve, Fenetre());
    TPaiements *paiements = ecole->GetPaiements();
    TAllFraisEleve *frais = eleve->GetFraisEleve();

    // Each row goes on top of the others, then the rows are sorted by text.
    QList<TLigneRepas> lignes;
    // The school year's order, September to June; July and August get no row. A month without a
    // meal is skipped, even if a payment is stored for it.
    for (int mois : {9, 10, 11, 12, 1, 2, 3, 4, 5, 6}) {
        const int nombre = ecole->GetNbPresencesRepasMois(eleve, mois);
        if (nombre <= 0)
            continue;
        TLigneRepas l;
        l.mois = mois;
        // MoisDeRepas counts from 0, hence mois - 1: September, 9, reads entry 8. The year in the
        // label is the calendar year of that month, worked out from the pupil's school year.
        l.textes[0] = QStringLiteral("Repas du mois ") + MoisDeRepas.value(mois - 1) + QLatin1Char(' ') +
                      QString::number(AnneeCivileMoisRepas(eleve->AnneeScolaire, mois));
        l.textes[1] = QString::number(nombre);
        l.textes[2] = FormatMonnaie(GlobalParams.PRIX_REPAS * nombre);
        if (paiements->Exists(eleve->ELEVE_ID, mois))
            l.textes[3] = FormatMonnaie(paiements->MontantVerse(eleve->ELEVE_ID, mois));
        lignes.prepend(l);
    }
    for (int i = 0; i < frais->Count(); ++i) {
        TFraisEleve *f = frais->GetItem(i);
        TLigneRepas l;
        l.frais = f;
        l.textes[0] = f->REMARQUE;
        l.textes[1] = QStringLiteral(" ");
        l.textes[2] = FormatMonnaie(f->MONTANT_DU);
        l.textes[3] = f->MONTANT_VERSE > Currency() ? FormatMonnaie(f->MONTANT_VERSE) : QStringLiteral(" ");
        lignes.prepend(l);
    }
    // Sorting is by label, so months come in alphabetical order, not by date. The sort is stable
    // and rows were prepended, so equal labels show the last added first: fees 0 and 1 with the
    // same remark come out as 1, then 0.
    std::stable_sort(lignes.begin(), lignes.end(), [](const TLigneRepas &a, const TLigneRepas &b) {
        return QString::compare(a.textes[0], b.textes[0], Qt::CaseInsensitive) < 0;
    });

    grdRepas->setRowCount(static_cast<int>(lignes.size()) + 2);
    for (int r = 0; r < lignes.size(); ++r) {
        const TLigneRepas &l = lignes[r];
        for (int c = 0; c < 4; ++c)
            RepasEcritCellule(grdRepas, r, c, l.textes[c]);
        QTableWidgetItem *premier = grdRepas->item(r, kColRepasLibelle);
        if (l.frais)
            premier->setData(kRoleFraisRepas, QVariant::fromValue(reinterpret_cast<quintptr>(l.frais)));
        else
            premier->setData(Qt::UserRole, l.mois);
        // An amount counts as paid when the two figures are equal, a month as soon as a payment
        // exists for it, whatever its sum.
        const bool paye = l.frais ? l.frais->MONTANT_VERSE == l.frais->MONTANT_DU
                                  : paiements->Exists(eleve->ELEVE_ID, l.mois);
        RepasImageLigne(grdRepas, r, paye);
    }
    RepasEcritTotaux(grdRepas, eleve);
    // Selects the last data row, just above the total. With only the two closing rows there is
    // nothing to select.
    if (grdRepas->rowCount() >= 3)
        grdRepas->setCurrentCell(grdRepas->rowCount() - 3, kColRepasLibelle);
}

// Toggles the row between paid and unpaid. Only the row, its picture and the totals are redrawn:
// labels do not change here, so the sort order still holds.
void TPageRepas::ClicPaiement(int ligne)
{
    TEleve *eleve = Fenetre().Eleve();
    const int mois = MoisDeLigne(ligne);
    TFraisEleve *f = FraisDeLigne(ligne);
    if (!eleve || (!f && (mois < 1 || mois > 12)))
        return;
    // Refused before the confirmation is asked.
    if (!PeutEcrire(f ? TAllFraisEleve::kDroit : TPaiements::kDroit)) {
        ShowError(kRefusDroit);
        return;
    }
    bool paye = false;
    if (f) {
        TAllFraisEleve *frais = eleve->GetFraisEleve();
        const Currency avant = f->MONTANT_VERSE;
        const TObjectState etat = f->State;
        auto annule = [&] {
            f->MONTANT_VERSE = avant;
            f->State = etat;
        };
        // Undoing a payment is confirmed, making one is not. With 20 due and 5 paid, a click sets
        // 20 at once; the next asks about 20 and then sets 0, so the earlier 5 does not come back.
        if (f->MONTANT_VERSE >= f->MONTANT_DU) {
            if (!AskConfirmation(RepasQuestionPaiement(f->MONTANT_VERSE)))
                return;
            f->MONTANT_VERSE = Currency();
            RepasMarqueModifie(f);
            if (!RepasSauve(*frais, annule))
                return;
            RepasEcritCellule(grdRepas, ligne, kColRepasPaye, QString());
        } else {
            f->MONTANT_VERSE = f->MONTANT_DU;
            RepasMarqueModifie(f);
            if (!RepasSauve(*frais, annule))
                return;
            RepasEcritCellule(grdRepas, ligne, kColRepasPaye, FormatMonnaie(f->MONTANT_VERSE));
        }
        paye = f->MONTANT_VERSE == f->MONTANT_DU;
    } else {
        TEcole *ecole = RepasEcoleDe(eleve, Fenetre());
        TPaiements *paiements = ecole->GetPaiements();
        bool ecrit = false;
        try {
            // A month is settled or cancelled by the presence of its payment. The cancellation
            // passes the id and the sum the user has just confirmed, and a false result from
            // either call leads to the message that the month has changed.
            if (const TPaiement *p = paiements->Find(eleve->ELEVE_ID, mois)) {
                if (!AskConfirmation(RepasQuestionPaiement(p->MONTANT_VERSE)))
                    return;
                ecrit = paiements->AnnuleMois(p->ELEVE_ID, p->MOIS, p->Id, p->MONTANT_VERSE);
            } else {
                ecrit = paiements->PayeMois(eleve->ELEVE_ID, mois,
                                            GlobalParams.PRIX_REPAS * ecole->GetNbPresencesRepasMois(eleve, mois));
            }
        } catch (const EAbort &) {
            return;
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        if (!ecrit)
            ShowError(MessagePaiementMoisChange());
        // The month as the database has it now, written or refused.
        const TPaiement *p = paiements->Find(eleve->ELEVE_ID, mois);
        RepasEcritCellule(grdRepas, ligne, kColRepasPaye, p ? FormatMonnaie(p->MONTANT_VERSE) : QString());
        paye = p != nullptr;
    }
    RepasImageLigne(grdRepas, ligne, paye);
    grdRepas->setCurrentCell(ligne, kColRepasImage);
    RepasEcritTotaux(grdRepas, eleve);
}

void TPageRepas::AjouteMontant()
{
    TEleve *eleve = Fenetre().Eleve();
    if (eleve && AjouteMontantEleve(this, *eleve))
        RemplitRepas(eleve);
}

void TPageRepas::ModifieMontant(int ligne)
{
    TEleve *eleve = Fenetre().Eleve();
    TFraisEleve *f = FraisDeLigne(ligne);
    if (!eleve || !f)
        return;
    TFrmPaiement dialogue(this);
    dialogue.PrepareModification(f->REMARQUE, f->MONTANT_DU);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    // The old values are copied before the fee is touched; the undo passed to RepasSauve needs all
    // three, including the state that RepasMarqueModifie may change.
    const QString libelle = f->REMARQUE;
    const Currency montant = f->MONTANT_DU;
    const TObjectState etat = f->State;
    f->REMARQUE = dialogue.edLibelle->text();
    f->MONTANT_DU = dialogue.Montant();
    RepasMarqueModifie(f);
    if (!RepasSauve(*eleve->GetFraisEleve(), [&] {
            f->REMARQUE = libelle;
            f->MONTANT_DU = montant;
            f->State = etat;
        }))
        return;
    // A full refill, since the new label can move the row to another place in the sort.
    RemplitRepas(eleve);
}

// Does nothing on a month row, on the closing rows or when no row is current, where currentRow
// gives -1. The question shows the amount without its sign: -15 is announced as 15.
void TPageRepas::SupprimeMontant(int ligne)
{
    TEleve *eleve = Fenetre().Eleve();
    TFraisEleve *f = FraisDeLigne(ligne);
    if (!eleve || !f)
        return;
    const Currency montant = f->MONTANT_DU < Currency() ? -f->MONTANT_DU : f->MONTANT_DU;
    if (!AskConfirmation(
            QStringLiteral("Confirmez-vous la suppression du montant de %1 ?").arg(FormatMonnaie(montant))))
        return;
    TAllFraisEleve *frais = eleve->GetFraisEleve();
    // Position and state must be read before Delete, which changes the list; RepasRemetSupprime
    // uses them if the save fails.
    const int position = static_cast<int>(frais->Items.indexOf(f));
    const TObjectState etat = f->State;
    frais->Delete(f);
    if (!RepasSauve(*frais, [&] { RepasRemetSupprime(*frais, f, position, etat); }))
        return;
    RemplitRepas(eleve);
}

void InstallPageRepas()
{
    PagesComptesEtudiant().Repas = [](TFrmEtudiant &fenetre) -> TPageEtudiant * { return new TPageRepas(fenetre); };
    // The index received by Imprime follows the order of Documents, so both must change together.
    // The invoice uses only `du`, for its month, while ImprimeRepasImpayes takes the end before
    // the start, hence `au, du`.
    TImpressionRepas &impression = ImpressionRepasEtudiant();
    impression.Documents = {QStringLiteral("Facture repas"), QStringLiteral("Liste des repas impayés")};
    impression.Imprime = [](TFrmEtudiant &fenetre, int index, const QList<TEleve *> &eleves, TDateTime du,
                            TDateTime au) {
        if (!fenetre.Ecole())
            return;
        if (index == 0)
            ImprimeFactureRepas(*fenetre.Ecole(), eleves, du);
        else if (index == 1)
            ImprimeRepasImpayes(*fenetre.Ecole(), eleves, au, du);
    };
}
