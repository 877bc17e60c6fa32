/*
 * Turns the pressed products into receipt text and runs the pad that adds several units at once.
 * CompteTicket groups the unit entries per type, LignesTicket formats those groups and closes with
 * the total, and ListeCourte builds the shorter display from ready-made entries. The pad holds
 * just its field, its product and its open state: Touche says what a key means, and the caller
 * then calls Applique, whose callbacks do the adding and the removing.
 */
#include "kiosks/mealkiosk/TicketBorne.h"

#include "core/base/CurrencyFormat.h"
#include "core/base/NumberRoutines.h"

#include <QHash>
#include <QtCore/qnamespace.h>

namespace {

// Halves away from zero, as the till rounds.
Currency TicketBorneAuCentime(Currency montant)
{
    const std::int64_t raw = montant.Raw();
    // The remainder keeps the amount's sign, so both signs need their branch: raw 12350 becomes
    // 12400 and raw -12350 becomes -12400, while 12349 drops to 12300.
    const std::int64_t reste = raw % 100;
    std::int64_t base = raw - reste;
    if (reste >= 50)
        base += 100;
    else if (reste <= -50)
        base -= 100;
    return Currency::FromRaw(base);
}

// The amounts line up on the receipt's fixed font: the label takes what the
// quantity and the amount leave.
int TicketBorneLargeurLibelle(int quantity, int longueurMontant)
{
    // The extra 1 is the blank before the amount. With quantity 3 and a six-character amount, l is
    // 7 and the label gets 16: 4 for "3 x ", then 16, 1 and 6 make 27, the width of the total
    // line.
    const int l = longueurMontant + 1;
    if (quantity < 10)
        return l == 8 ? 15 : 16;
    switch (l) {
    case 7:
        return 15;
    case 8:
        return 14;
    case 9:
        return 13;
    default:
        return 16;
    }
}

constexpr int kTicketBorneLargeurTotal = 27;

} // namespace

const QString kTitreTicket = QStringLiteral("Ticket de caisse");

QString FormatTicketLine(int quantity, const QString &label, const QString &amountText)
{
    // Either form of the prefix takes four characters for 1 to 99: "3 x " or "12x ".
    const QString quantite =
        QString::number(quantity) + (quantity < 10 ? QStringLiteral(" x ") : QStringLiteral("x "));
    const int largeur = TicketBorneLargeurLibelle(quantity, int(amountText.size()));
    return quantite + label.left(largeur).leftJustified(largeur, u' ') + u' ' + amountText;
}

QList<TLigneTicket> CompteTicket(const QList<int> &items, const std::function<QString(int)> &libelle,
                                 const std::function<Currency(int)> &prix)
{
    QList<TLigneTicket> lignes;
    // Maps a type to its position in lignes, which stays right when the list grows; a reference to
    // an element might not.
    QHash<int, int> index;
    for (int typeId : items) {
        const auto it = index.constFind(typeId);
        if (it != index.constEnd()) {
            ++lignes[it.value()].Quantite;
            continue;
        }
        TLigneTicket l;
        l.TypeId = typeId;
        l.Quantite = 1;
        l.Libelle = libelle ? libelle(typeId) : QString();
        l.PrixUnitaire = prix ? prix(typeId) : Currency();
        index.insert(typeId, int(lignes.size()));
        lignes.append(l);
    }
    return lignes;
}

Currency GetTicketTotal(const QList<TLigneTicket> &lignes)
{
    Currency total;
    // A unit price of 1,005 counts as 1,01, so three units add 3,03 and not 3,02.
    for (const TLigneTicket &l : lignes)
        total += TicketBorneAuCentime(TicketBorneAuCentime(l.PrixUnitaire) * l.Quantite);
    return total;
}

QStringList LignesTicket(const QList<TLigneTicket> &lignes)
{
    QStringList texte;
    for (const TLigneTicket &l : lignes) {
        const Currency montant = TicketBorneAuCentime(l.PrixUnitaire * l.Quantite);
        texte << FormatTicketLine(l.Quantite, l.Libelle, FormatMonnaie(montant));
    }
    texte << QStringLiteral("         ------------------");
    const QString total = QStringLiteral("Total : ") + FormatMonnaie(GetTicketTotal(lignes));
    texte << total.rightJustified(kTicketBorneLargeurTotal, u' ');
    return texte;
}

QStringList TitreTicket(const QString &libelleGroupe)
{
    QStringList titre{kTitreTicket};
    if (!libelleGroupe.isEmpty())
        titre << libelleGroupe;
    return titre;
}

QStringList ListeCourte(const QStringList &entrees, Currency totalSelection)
{
    QStringList texte;
    for (const QString &e : entrees)
        texte << u'-' + e;
    if (!entrees.isEmpty())
        texte << QStringLiteral("Total : ") + FormatMontantCourt(totalSelection) + QStringLiteral(" €");
    return texte;
}

void TPaveQuantite::Ouvre(int typeId)
{
    m_typeId = typeId;
    m_champ.Vide();
    m_ouvert = true;
}

void TPaveQuantite::Ferme()
{
    m_ouvert = false;
}

TPaveQuantite::TAction TPaveQuantite::Touche(int key, const QString &texte)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TAction::Appliquer;
    case Qt::Key_Escape:
        return TAction::Annuler;
    case Qt::Key_Backspace:
        return m_champ.Corrige() ? TAction::Saisie : TAction::Aucune;
    default:
        return m_champ.Ajoute(texte) ? TAction::Saisie : TAction::Aucune;
    }
}

TPaveQuantite::TResultat TPaveQuantite::Applique(const std::function<TResultatRegle()> &ajoute,
                                                 const std::function<void()> &retire)
{
    TResultat r;
    Ferme();
    if (m_champ.EstVide()) {
        r.ProduitRelache = false;
        return r;
    }
    const int n = m_champ.Valeur();
    // Beyond the limit no unit is tried, yet ProduitRelache stays true, unlike the empty field
    // above.
    if (n > kQuantiteMax) {
        r.Erreur = QStringLiteral("La quantité est limitée à %1 par produit.").arg(kQuantiteMax);
        return r;
    }
    for (int i = 0; i < n; ++i) {
        // SoldeInsuffisant alone is a refusal; DejaCommande counts as added. The loop goes on
        // after a refusal, so 5 units with balance for 3 of them give Ajoutes 3 and Refus 2. A
        // quantity of 0 adds nothing and releases the product.
        if (ajoute() == TResultatRegle::SoldeInsuffisant) {
            if (retire)
                retire();
            ++r.Refus;
        } else {
            ++r.Ajoutes;
        }
    }
    return r;
}
