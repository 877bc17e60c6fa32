#pragma once

#include "core/base/Currency.h"
#include "kiosks/mealkiosk/PaveCode.h"
#include "kiosks/mealkiosk/RegleCommande.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the meal choice page shows of the products pressed: the short list
// under the balance, or the till receipt "Ticket de caisse" with its
// quantity pad.

// "3 x Label          5,40 €": the quantity, the label cut or padded to
// the width the amount leaves, a blank, the amount text.
QString FormatTicketLine(int quantity, const QString &label, const QString &amountText);

// One type of the receipt: its units in the order of the first press.
struct TLigneTicket
{
    int TypeId = 0;
    int Quantite = 0;
    QString Libelle;
    Currency PrixUnitaire; // the kiosk price
};
// The entries (one type identifier per unit) counted per type.
QList<TLigneTicket> CompteTicket(const QList<int> &items, const std::function<QString(int)> &libelle,
                                 const std::function<Currency(int)> &prix);
// Each line's unit price rounded to the cent, times its quantity, rounded.
Currency GetTicketTotal(const QList<TLigneTicket> &lignes);

// The receipt's lines: one per type, the dashes, the total right-aligned on
// 27 characters.
QStringList LignesTicket(const QList<TLigneTicket> &lignes);
extern const QString kTitreTicket; // "Ticket de caisse"
// The title memo: "Ticket de caisse", then the product group's label if any.
QStringList TitreTicket(const QString &libelleGroupe);

// The short list: "-" + each entry, then "Total : " + the selection total in
// plain decimals + " €" when there is an entry.
QStringList ListeCourte(const QStringList &entrees, Currency totalSelection);

// The quantity pad. A product pressed in quantity mode waits here for its
// quantity; Enter in the field applies it like the pad's "Valider".
class TPaveQuantite
{
public:
    // Above it a quantity is refused whole (a slip of the finger would
    // otherwise fill the ticket): "La quantité est limitée à 99 par produit."
    static constexpr int kQuantiteMax = 99;

    enum class TAction {
        Aucune,
        Saisie,    // a digit or the correction: the field changed
        Appliquer, // Enter
        Annuler,   // Escape
    };

    void Ouvre(int typeId); // the product waiting, the field empty
    bool Ouvert() const { return m_ouvert; }
    int TypeId() const { return m_typeId; }
    TPaveNumerique &Champ() { return m_champ; }
    const TPaveNumerique &Champ() const { return m_champ; }
    // A key typed into the field (Qt::Key, its text).
    TAction Touche(int key, const QString &texte);
    void Ferme();

    // What applying the field does: the pad closes; an empty field adds
    // nothing and leaves the product pressed.
    struct TResultat
    {
        int Ajoutes = 0;
        int Refus = 0;              // units refused for the balance
        bool ProduitRelache = true; // false for an empty field
        QString Erreur;             // a quantity beyond the limit
    };
    // `ajoute` appends one unit and answers the order rule; on
    // SoldeInsuffisant `retire` takes that unit out again. Each refused unit
    // is counted (the panel shows once each).
    TResultat Applique(const std::function<TResultatRegle()> &ajoute, const std::function<void()> &retire);

private:
    TPaveNumerique m_champ;
    int m_typeId = 0;
    bool m_ouvert = false;
};
