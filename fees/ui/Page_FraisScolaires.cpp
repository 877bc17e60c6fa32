/*
 * Fills a read-only grid with one pupil's fees and adds deposits to the account. A refill starts
 * in Charge, which passes the window's current pupil to FraisScolaire; that gathers plain text
 * rows first, then the two closing rows, and creates the cells last. AjouteMontant takes the other
 * direction: it changes the pupil's account and refreshes the meals page, not this grid. The
 * window obtains the page through the maker registered at the end.
 */
#include "fees/ui/Page_FraisScolaires.h"

#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/ui/Frm_Paiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/ui/Frm_Etudiant.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sizes both the row texts and the grid, so the header labels and the column indexes 0 to 2 used
// below must change with it.
constexpr int kNbColonnesFrais = 3;
// TColor $FFCCCC is blue-first: a pale blue.
const QColor kFondTotauxFrais(0xCC, 0xCC, 0xFF);
const QColor kVertFrais(0x00, 0x80, 0x00);
const QColor kRougeFrais(0xFF, 0x00, 0x00);

// This grid shows bare numbers with the decimal comma ("12,5", "0").
QString FraisNombre(Currency montant)
{
    // QString::number ignores the locale and writes a point, hence the replacement. Fifteen
    // significant digits hide binary rounding noise, so 0.1 + 0.2 reads "0,3", and 'g' drops
    // trailing zeros.
    return QString::number(montant.ToDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

struct TLigneFrais
{
    QString textes[kNbColonnesFrais];
    // Null marks the total and balance rows: they are drawn bold and carry no fee pointer in the
    // grid.
    TFraisEleve *frais = nullptr;
};

} // namespace

TPageFraisScolaires::TPageFraisScolaires(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    grdListeFrais2 = new QTableWidget(this);
    grdListeFrais2->setObjectName(QStringLiteral("grdListeFrais2"));
    grdListeFrais2->setColumnCount(kNbColonnesFrais);
    grdListeFrais2->setHorizontalHeaderLabels(
        {QStringLiteral("Frais"), QStringLiteral("Montant"), QStringLiteral("Versé")});
    grdListeFrais2->verticalHeader()->hide();
    grdListeFrais2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdListeFrais2->setSelectionMode(QAbstractItemView::SingleSelection);
    grdListeFrais2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    racine->addWidget(grdListeFrais2, 1);

    auto *boutons = new QHBoxLayout;
    btnAjoutEtiquette = new QToolButton(this);
    btnAjoutEtiquette->setObjectName(QStringLiteral("btnAjoutEtiquette"));
    btnAjoutEtiquette->setText(QStringLiteral("+"));
    btnAjoutEtiquette->setToolTip(QStringLiteral("Ajout d'un accompte"));
    boutons->addWidget(btnAjoutEtiquette);
    boutons->addStretch(1);
    racine->addLayout(boutons);
    connect(btnAjoutEtiquette, &QToolButton::clicked, this, [this] { AjouteMontant(); });
}

void TPageFraisScolaires::Charge()
{
    FraisScolaire(Fenetre().Eleve());
}

// Can be called repeatedly, since it rebuilds the grid from nothing. With a null pupil it stops
// after the reset and leaves a single blank row.
void TPageFraisScolaires::FraisScolaire(TEleve *eleve)
{
    grdListeFrais2->clearContents();
    grdListeFrais2->setRowCount(1);
    if (!eleve)
        return;
    TAllFraisEleve *frais = eleve->GetFraisEleve();
    // The pupil's own school wins over the window's, because the fee ids are looked up in that
    // school's list. With neither, no list fee can be resolved and only deposits and the closing
    // rows appear.
    TEcole *ecole = eleve->Ecole ? eleve->Ecole : Fenetre().Ecole();
    TListeFrais *liste = ecole ? ecole->GetListeFrais() : nullptr;

    // The list fees (a fee missing from the year's list shows nothing),
    // sorted by label, then the deposits in their order.
    QList<TLigneFrais> lignes;
    for (int i = 0; i < frais->Count(); ++i) {
        TFraisEleve *f = frais->GetItem(i);
        if (f->LISTEFRAIS_ID <= 0)
            continue;
        const TFraisAncien *type = liste ? liste->FindById(f->LISTEFRAIS_ID) : nullptr;
        if (!type)
            continue;
        TLigneFrais l;
        l.textes[0] = type->LIBELLE;
        l.textes[1] = FraisNombre(type->COUT);
        l.textes[2] = FraisNombre(f->MONTANT_VERSE);
        l.frais = f;
        // Prepending reverses the collection order, and the stable sort below keeps that for equal
        // labels: of two fees both called "Piscine", the later one is shown first.
        lignes.prepend(l);
    }
    std::stable_sort(lignes.begin(), lignes.end(), [](const TLigneFrais &a, const TLigneFrais &b) {
        return QString::compare(a.textes[0], b.textes[0], Qt::CaseInsensitive) < 0;
    });
    for (int i = 0; i < frais->Count(); ++i) {
        TFraisEleve *f = frais->GetItem(i);
        // Complements the test of the first pass, so an id of 0 or less is a deposit, labelled by
        // its remark and with nothing due.
        if (f->LISTEFRAIS_ID >= 1)
            continue;
        TLigneFrais l;
        l.textes[0] = f->REMARQUE;
        l.textes[1] = QStringLiteral("0");
        l.textes[2] = FraisNombre(f->MONTANT_VERSE);
        l.frais = f;
        lignes.append(l);
    }
    TLigneFrais total;
    total.textes[0] = QStringLiteral("Total");
    // Totals come from the pupil's collection, not from adding up the rows gathered above, which
    // leave out fees that could not be resolved.
    total.textes[1] = FraisNombre(frais->TotalDu());
    total.textes[2] = FraisNombre(frais->TotalVerse());
    lignes.append(total);
    TLigneFrais balance;
    balance.textes[0] = QStringLiteral("Balance");
    balance.textes[2] = FraisNombre(frais->Solde());
    lignes.append(balance);

    grdListeFrais2->setRowCount(static_cast<int>(lignes.size()));
    // Two closing rows are always present, so this is the balance row: two fees and one deposit
    // give five rows, with the balance at index 4.
    const int derniere = static_cast<int>(lignes.size()) - 1;
    for (int r = 0; r <= derniere; ++r) {
        const TLigneFrais &l = lignes[r];
        for (int c = 0; c < kNbColonnesFrais; ++c) {
            auto *item = new QTableWidgetItem(l.textes[c]);
            if (!l.frais) {
                QFont police = grdListeFrais2->font();
                police.setBold(true);
                item->setFont(police);
                if (c == 0) {
                    item->setBackground(kFondTotauxFrais);
                    item->setTextAlignment(Qt::AlignCenter);
                }
            }
            // A balance of exactly zero counts as settled and is green.
            if (r == derniere && c == 2)
                item->setForeground(frais->Solde() >= Currency() ? kVertFrais : kRougeFrais);
            grdListeFrais2->setItem(r, c, item);
        }
        // The grid holds a bare address and does not own the fee, so it is valid only while the
        // pupil's collection keeps that object; refill after removing one.
        if (l.frais)
            grdListeFrais2->item(r, 0)->setData(Qt::UserRole,
                                                QVariant::fromValue(reinterpret_cast<quintptr>(l.frais)));
    }
}

void TPageFraisScolaires::AjouteMontant()
{
    TEleve *eleve = Fenetre().Eleve();
    // Nothing is refreshed when the entry reports false.
    if (!eleve || !AjouteMontantEleve(this, *eleve))
        return;
    // The deposit counts in the meals account, which is the page the user
    // sees; this page is reached only through code.
    if (auto *repas = dynamic_cast<TPageEtudiant *>(Fenetre().TabRepas))
        repas->Charge();
}

void InstallPageFraisScolaires()
{
    // Stores a maker, not a page: each call builds a new one for the window it is given.
    PagesComptesEtudiant().FraisScolaires = [](TFrmEtudiant &fenetre) -> TPageEtudiant * {
        return new TPageFraisScolaires(fenetre);
    };
}
