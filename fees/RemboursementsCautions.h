#pragma once

// Deposit refunds without their window: the deposits' pupils of the two
// tabs, the tick rule of the trees, the refunds written and deleted
// together, the receipt's and the lists' data and the CSV export.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TFrais;
class TPaiementEleve;

// The window's texts.
extern const QString kCautionMemeMontant;    // "Veuillez sélectionner des élèves avec le même montant payé"
extern const QString kCautionAucunARembourser; // "Veuillez sélectionner des élèves à rembourser"
extern const QString kCautionAucunASupprimer;  // "Veuillez sélectionner un ou plusieurs élève(s)"
extern const QString kCautionAucunPourListe;   // "Veuillez séctionner des élèves"
extern const QString kCautionAucunPourExport;  // "Veuillez sélectionner des élèves"
// Refusals of a refund when another workstation wrote meanwhile: the
// payments of the deposit changed; pupils already refunded (how many).
extern const QString kCautionComptesModifies;
QString MessageCautionDejaRemboursee(int eleves);

// A deposit: accounted as one and not a refund fee itself.
bool EstCaution(const TFrais &frais);
// The fee whose pupil rows charge the deposit: its composed fee, or itself.
int FraisChargeantCaution(const TFrais &caution);
// The pupil's refund fee of the deposit: the first refund fee, in
// collection order, naming it in CAUTION_ID and linked to him; null when none.
TFrais *RemboursementCautionEleve(TEcole &ecole, int cautionId, int eleveId);

// "35 €": the default number text of the amount, comma decimal.
QString TexteMontantCaution(Currency montant);

enum class TOngletCautions { NonRemboursees = 0, Remboursees = 1 };

struct TEleveCaution
{
    TEleve *Eleve = nullptr;
    QString Nom; // upper-cased surname, a blank, first name
    QString Classe;
    Currency Paye;
    TFrais *Remboursement = nullptr; // the refunded tab only
    Currency MontantRembourse;
    Currency Solde;
};

struct TCautionAffichee
{
    TFrais *Caution = nullptr;
    QList<TEleveCaution> Eleves;
};

// What the tab shows: the deposits in the year's fee order, each with its
// pupils who paid something towards it, refunded or not as the tab asks;
// deposits with no such pupil are left out. `progression` gets the
// deposit's label, the pupil's name, the deposit's position and the count.
using TProgressionCautions = std::function<void(const QString &, const QString &, int, int)>;
QList<TCautionAffichee> ChargeCautions(TEcole &ecole, TOngletCautions onglet,
                                       const TProgressionCautions &progression = {});

// The ticks of a tab's tree: only pupils of one deposit are ever ticked.
class TCochesCautions
{
public:
    explicit TCochesCautions(const QList<TCautionAffichee> &cautions = {});

    void CocheCaution(int caution, bool coche);
    void CocheEleve(int caution, int eleve, bool coche);
    bool CautionCochee(int caution) const { return m_cautions.value(caution); }
    bool EleveCoche(int caution, int eleve) const { return m_eleves.value(caution).value(eleve); }
    // The first ticked deposit, else the one above the first ticked pupil;
    // -1 when nothing is ticked.
    int CautionSelectionnee() const;
    // The ticked pupils of a deposit, in tree order.
    QList<int> ElevesCoches(int caution) const;
    bool RienCoche() const;
    void ToutDecocher();

private:
    void DecocheAutres(int caution);
    QList<bool> m_cautions;
    QList<QList<bool>> m_eleves;
};

// The refusal of a refund of the ticked pupils' paid amounts; empty when it
// may go on.
QString RefusRemboursementCautions(const QList<Currency> &payes);

// The payment kinds offered to a deposit refund: "Paiement liquide",
// "Virement", "Annulation du frais", stored as their own kinds 0, 1 and 6.
QStringList TypesRemboursementCaution();
int TypePaiementRemboursementCaution(int entree);

struct TRemboursementCaution
{
    Currency Montant; // positive
    int TypePaiement = 0;
    TDateTime Date;
    QString Remarque;
};

// Refunds the deposit to each pupil: a refund fee, its pupil row and the
// negative payment each, all written together under the money lock. Refused
// (RefuseArgent) when a pupil is refunded already or his payments of the
// deposit are stored otherwise than the collections hold them; an amount of
// nothing, or above what a pupil paid towards the deposit, is refused too.
// On failure nothing is written, the collections are as before, and the
// error is raised. Answers the last payment created.
TPaiementEleve *RefundDeposits(TEcole &ecole, const TFrais &caution, const QList<int> &eleveIds,
                               const TRemboursementCaution &r, const TProgressionCautions &progression = {});

// Deletes the pupils' refunds of the deposit together: only a pupil whose
// refund has both its row and its payment loses the three, refused when
// another workstation changed or deleted one of them since. Answers how
// many pupils lost one.
int SupprimeRemboursementsCaution(TEcole &ecole, int cautionId, const QList<int> &eleveIds,
                                  const TProgressionCautions &progression = {});

// A data node of the receipt and list reports: its name, its values, its
// children.
struct TNoeudCaution
{
    QString Nom;
    QList<QPair<QString, QString>> Valeurs;
    QList<TNoeudCaution> Enfants;
    QString Valeur(const QString &nom) const;
};
struct TDonneesRapportCaution
{
    QList<TNoeudCaution> Noeuds;
    QList<QPair<QString, QString>> Variables;
    QString Variable(const QString &nom) const;
};

// "d'" before a vowel (A, E, H, I, O, U, Y in either case), else "de ".
QString FonctionUtilisateur(const QString &fonction);

// The receipt "Document de reçu" of the ticked pupils; `paiement` is the
// last refund written, or null.
TDonneesRapportCaution DonneesRecuCaution(TEcole &ecole, const TFrais &caution, const QList<TEleve *> &eleves,
                                          const TPaiementEleve *paiement, const QString &codeUtilisateur);

// The list "Liste des élèves à rembourser" or "Liste des élèves remboursés".
TDonneesRapportCaution DonneesListeCautions(TEcole &ecole, TOngletCautions onglet, const TCautionAffichee &caution,
                                            const QList<int> &elevesCoches);

// The export's text of the ticked pupils of the first tab (header then one
// line each), fields quoted when they hold ";", a quote or a line break,
// amounts with two decimals.
QString TexteExportCautions(const QList<TEleveCaution> &eleves);
// Writes it in Windows-1252, atomically; false with a French message when
// the file could not be written.
bool EcritExportCautions(const QString &fichier, const QList<TEleveCaution> &eleves, QString &erreur);

// The fee exports' field rules: a field quoted (inner quotes doubled) when
// it holds ";", a quote or a line break; an amount with two decimals and a
// decimal comma; the text written in Windows-1252 ("?" for a character the
// code page lacks) through QSaveFile.
QString ChampCsvCaution(const QString &texte);
QString MontantCsvCaution(Currency montant);
bool EcritTexteCp1252(const QString &fichier, const QString &texte, QString &erreur);
// The refund exports' layout, deposits and balances alike: the header, then
// one line a pupil (registration number, name, first name, class, first
// guardian, amount), each ending in CR LF.
QString EnteteExportRemboursement();
QString LigneExportRemboursement(TEleve *eleve, const QString &classe, Currency montant);
