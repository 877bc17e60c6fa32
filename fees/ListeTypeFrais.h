#pragma once

// The fee types list without its window: the year's fees by category with
// their figures, each fee's pupils with their balance, the order of the
// pupil grid, and the writes of the list (a fee deleted, a pupil taken off,
// a fee closed). Every write lands in one transaction or not at all.

#include "core/base/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TCategorieFrais;
class TCategoriesFrais;
class TEcole;
class TEleve;
class TFrais;

// Columns of the fee grid, in screen order.
namespace ColListeFrais {
enum : int {
    Libelle = 0,
    Prix,
    NbEleves,
    Total,
    Percu,
    Rembourse,
    Retenue,
    Reduction,
    Solde,
    Echeance,
    Nombre
};
}
extern const QStringList TitresListeFrais;

enum class TIconeFrais { Aucune, AutreAnnee, AdaptatifOuvert, AdaptatifCloture, Supprime };

// What one fee brings in: due (Total), collected (Percu), refunded
// (Rembourse), withheld (Retenue), reduced (Reduction), still to collect.
struct TChiffresFrais
{
    int NbEleves = 0; // rows not taken off (FLG_A_REMBOURSER)
    Currency Total, Percu, Rembourse, Retenue, Reduction, Solde;
};

struct TLigneListeFrais
{
    enum class TGenre { Categorie, Frais, Composant };
    TGenre Genre = TGenre::Frais;
    TCategorieFrais *Categorie = nullptr;
    TFrais *Frais = nullptr;
    QStringList Cellules; // ColListeFrais::Nombre texts
    TIconeFrais Icone = TIconeFrais::Aucune;
    TChiffresFrais Chiffres;
    std::vector<TLigneListeFrais> Enfants;
};

// "1 250  €" for a whole amount that is not negative, "12,50  €" otherwise
// (thousands grouped, two blanks before the euro sign).
QString TexteMontantListeFrais(Currency montant);

// The fee grid's rows: categories (in their order, those without a fee left
// out) with their fees, fees of no known category at the root, components
// under their composed fee; every level sorted on the label. Individual
// fees, components and deposits' refund fees get no row of their own;
// deleted fees only when asked. The figures come from one walk of the
// year's rows and one select of the amounts collected.
std::vector<TLigneListeFrais> LignesListeTypeFrais(TEcole &ecole, const TCategoriesFrais &categories,
                                                   bool fraisSupprimes);

// The refund-columns toggle after a rebuild: pressed when a fee has
// something refunded, reduced or still to collect.
bool RemboursementsAAfficher(const std::vector<TLigneListeFrais> &lignes);

// Columns of the pupil grid.
namespace ColDetailFrais {
enum : int { Numero = 0, Nom, Classe, Prix, Percu, Solde };
}
extern const QStringList TitresDetailFrais;

struct TLigneDetailFrais
{
    TEleve *Eleve = nullptr;
    QStringList Cellules; // 6 texts
};

// The pupils of a fee with what they paid and their balance, sorted on the
// class and numbered 1, 2, 3 ...
std::vector<TLigneDetailFrais> LignesDetailFrais(TEcole &ecole, const TFrais &frais);

// Two pupil rows compared on a column: amounts and numbers by value, names
// and classes without regard to case; other pairs are equal.
int CompareDetailFrais(int colonne, bool ascendant, const QString &a, const QString &b);

// The outing of a fee let go when the fee is deleted; filled by the
// activities' module, empty without it.
using TDetacheFrais = std::function<void(int fraisId)>;
void SetDetachFee(TDetacheFrais detache);
const TDetacheFrais &DetachFee();

// The refusals of the list's writes; empty when the write was done.
extern const QString kFraisCloture;         // "Il est impossible de supprimer un frais clôturé"
extern const QString kFraisElevesConcernes; // "Il n'est pas possible de supprimer ce frais car ..."

// Deletes the fee as the list does: without any payment its pupil rows,
// components and the fee go; with payments the paid pupils' rows are kept
// to refund, the others deleted, fee and components flagged deleted. One
// transaction; on failure nothing is written, the collections are as they
// were and the error is raised. Answers the refusal text of an adaptive fee
// that cannot go, empty once done.
QString SupprimeFraisListe(TEcole &ecole, TFrais &frais);

// Takes the pupil off the fee (the last row of his for it): kept to refund
// when he paid, deleted otherwise. False when he had no row.
bool RetireEleveDuFrais(TEcole &ecole, TFrais &frais, int eleveId);

// The change right and the fee account role ("Clôturer et publier", the
// refund file); raises EDroitRefuse.
void ExigeDroitGestionFrais();
bool PeutGererFrais();

// Closes the adaptive fee (FLG_CLOTURE), saved at once; on failure the flag
// is put back and the error raised.
void ClotureFrais(TEcole &ecole, TFrais &frais);
