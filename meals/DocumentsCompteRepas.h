#pragma once

// The documents of a meal account as data trees (fees/DocumentsCompte.h):
// the account statement and the invoice of the accounts in debit, built by
// one builder for pupils and staff, and the refund recap. The window turns
// them into reports (meals/ui/DocumentsCompteRepas.h).

#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TExtraits;
class TPersonnel;

// The person of a statement: a pupil or a staff member.
struct TTitulaireCompteRepas
{
    TEleve *Eleve = nullptr;
    TPersonnel *Personnel = nullptr;
};

inline const QString kAucuneInformationPeriode = QStringLiteral("Aucune information à imprimer pour cette période");

// "du <first day> au <last day>" ("d mmmm yyyy"), "du <first day>" for one day.
QString TextePeriodeReleveRepas(TDateTime debut, TDateTime fin);

// The unit price of a meal line: the tariff of the pupil's category (1 to
// 4) while tariffs by category are on, the item's MONTANT otherwise (and for
// any other category).
Currency PrixUnitaireReleveRepas(const class TTypeRepas &type, int categorie, bool tarifs);

// The unit price of a staff member's meal line: the item's MONTANT with
// tariffs by category off; on, TARIF_6 for TYPE_TARIF 2 and TARIF_4 for any
// other value (never a silent 0).
Currency PrixUnitaireReleveRepasPersonnel(const class TTypeRepas &type, int typeTarif, bool tarifs);

// The account statement (`facture` off) or the invoice of the accounts in
// debit (on) over the period, one node a person in list order.
TDocumentCompte ConstruitReleveCompteRepas(TEcole &ecole, const QList<TTitulaireCompteRepas> &titulaires,
                                           TDateTime debut, TDateTime fin, bool facture, TDateTime aujourdhui);
// One person's node of it; false when the person was left out.
bool RemplitReleveCompte(TDocumentCompte &document, TEcole &ecole, const TTitulaireCompteRepas &titulaire,
                         TDateTime debut, TDateTime fin, bool facture);

// The meal statements of the period: the organisation-billed meals of the
// pupils with an organisation (with its transfer form), the free meals of
// the boarders, the charged meals of the other pupils. A pupil node holds
// one node of his name, and under it a node a meal.
enum class TReleveRepas { Factures, Internes, Externes };
inline const QString kAucunRepasPeriode =
    QStringLiteral("Aucun repas n'a été créé durant cette période pour ce(s) élève(s)");
TDocumentCompte ConstruitReleveRepas(TEcole &ecole, const QList<TEleve *> &eleves, TReleveRepas releve,
                                     TDateTime debut, TDateTime fin, TDateTime aujourdhui);

// A staff member's statements: every meal of the period (the price charged
// with tariffs by category on, the item's price otherwise), or, `factures`,
// his billed meals with his reference and balance, only for members billed.
// A member node holds one node of his name, and under it a node a meal.
inline const QString kAucunRepasPeriodePersonnel = QStringLiteral("Aucun repas n'a été créé durant cette période");
inline const QString kAucunRepasFacturePersonnel =
    QStringLiteral("Aucun repas facturé n'a été créé durant cette période pour ces personnes");
TDocumentCompte ConstruitReleveRepasPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, bool factures,
                                              TDateTime debut, TDateTime fin, TDateTime aujourdhui);

// The refunds of the period per person with the accounts they were paid from.
TDocumentCompte ConstruitRecapRemboursementsRepas(TEcole &ecole, const QList<TTitulaireCompteRepas> &titulaires,
                                                  const TExtraits &extraits, TDateTime debut, TDateTime fin);
TDocumentCompte ConstruitRecapRemboursementsRepas(TEcole &ecole, const QList<TEleve *> &eleves,
                                                  const TExtraits &extraits, TDateTime debut, TDateTime fin);
