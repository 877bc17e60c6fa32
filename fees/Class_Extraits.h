#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TDatabase;

// One credit of a bank statement file (EXTRAITS). Id is EXTRAIT_ID.
class TExtrait : public TBaseObject
{
public:
    QString DONNEUR_ORDRE;
    TDateTime DATE_VIREMENT; // written as it is
    Currency MONTANT;
    QString COMMUNICATION;
    QString NUM_CPT_DONNEUR;
    bool FLG_IGNORE = false; // written 1 or NULL
    // Not stored: FindSameInPreviousYear matched this line of Y - 1.
    bool FoundEarlier = false;
    QString AJOUTER_PAR;
    TDateTime DATE_AJOUT; // NULL when 0, to the minute
    QString VERSION_QUIO;
    QString TRANSACTION_REF;
    QString NOM_FICHIER;
    QString NUM_COMPTE;
};

using TExtraitList = QList<TExtrait *>;

// The line's texts cut to their EXTRAITS columns, as its row will hold them
// (a surrogate pair counting one character, as the column counts): a line
// read again from its file then equals the stored one, however long its
// payer's name. The duplicate tests and the identity compare the texts so
// cut whatever the caller did.
void CoupeAuxColonnes(TExtrait &line);

// One bank credit whatever the file or the workstation it came through:
// FindSame's tests (payer, value date, amount, communication, payer account,
// upper-cased) and the receiving account, as a digest stored with the line
// (CLE_MOUVEMENT), and the bank's reference apart (REF_MOUVEMENT, trimmed),
// since FindSame lets an empty reference match any. The two are unique
// together. `communicationNormalisee` reads "++++++" as "+++", as FindSame
// does for the line it is given; a line is stored with its own text.
QString CleMouvementExtrait(const TExtrait &line, bool communicationNormalisee = false);
QString ReferenceMouvementExtrait(const TExtrait &line);

// A line's identity as the re-read asks for it: its own key, the key of
// its text with "++++++" read as "+++", its reference.
struct TIdentiteExtrait
{
    QString Cle;
    QString CleNormalisee;
    QString Reference;
};
TIdentiteExtrait IdentiteExtrait(const TExtrait &line);

// A stored line that is the same credit as one about to be stored.
struct TLigneDejaStockee
{
    int Id = 0; // 0: none
    int AnneeScolaire = 0;
};
// For each identity, the stored line of any year, read now, that FindSame
// would take for its line and that came to the same account; the first by
// identifier.
QList<TLigneDejaStockee> LignesDejaStockees(const QList<TIdentiteExtrait> &identites,
                                            TDatabase *db = nullptr);
// For each identity, the position of an earlier one of them that is the
// same credit, or -1: a file that lists a credit twice stores it once.
QList<int> DoublonsDuLot(const QList<TIdentiteExtrait> &identites);

// The bank statement lines of a school year Y. Every row it writes gets
// ANNEE_SCOLAIRE = Y. Saving and moving lines is money of the module whose
// account received them (SetCompteDroit; the fee account by default).
class TExtraits : public TDistributor
{
public:
    explicit TExtraits(int anneeScolaire, TDatabase *db = nullptr);
    ~TExtraits() override;

    const int AnneeScolaire;

    TExtrait *GetItem(int index) const { return static_cast<TExtrait *>(Items[index]); }
    TExtrait *FindById(int id) const; // null when none
    TExtrait *Add(TExtrait *line);

    // The first loaded line that duplicates `line`, in collection order, or
    // null. Payer, date, amount and payer account pick the candidates through
    // a hash; each is then held to the six tests.
    TExtrait *FindSame(const TExtrait &line) const;
    // The same among the lines of Y - 1 (loaded once, at the first call); a
    // line found gets FoundEarlier.
    TExtrait *FindSameInPreviousYear(const TExtrait &line);

    // Earliest and latest DATE_VIREMENT of the loaded lines, 0 and 0 without
    // any; always true.
    bool GetDateRange(TDateTime &first, TDateTime &last) const;
    // Sets the row's ANNEE_SCOLAIRE at once, then detaches the line (its Id
    // becomes -1; the collection keeps it until it ends).
    void MoveToYear(TExtrait *line, int year);
    // Takes the line out of the collection without touching its row (its Id
    // becomes -1); the collection keeps it alive until it ends, for the rows
    // that still show it.
    void Retire(TExtrait *line);
    // Latest DATE_VIREMENT of the school's current year (PARAM ANNEE), 0 when
    // none.
    TDateTime LastDateOfCurrentYear() const;
    TDateTime GetDateDernierVirement() const { return LastDateOfCurrentYear(); }
    // Sum of the lines of Y from `payer` booked as fee payments of the pupil
    // and fee.
    Currency SumForPayerPupilFee(const QString &payer, int pupil, int feeId) const;
    Currency SumByPayer(const QString &payer, int pupil, int feeId) const
    {
        return SumForPayerPupilFee(payer, pupil, feeId);
    }

    // Month of the school year: 8-12 of Y, 1-7 of Y + 1, 13-16 August to
    // November of Y + 1. Other numbers select nothing.
    void ListByMonth(int month, TExtraitList &list) const;
    bool HasLinesInMonth(int month) const;

    // Asked of the database for Y; under FLG_LIMITA only the lines of the
    // user's account (CurrentUser.NumCompte).
    int CountBookedLines() const;
    int CountUnignoredLines() const;
    int CountIgnoredLines() const;

    // Which account's rights the writes need: Frais (default), Repas or
    // Garderie, as the import window's module.
    void SetCompteDroit(TCompteDroit compte) { m_compte = compte; }

protected:
    // The subclasses' constructors set their filter, then call Load().
    TExtraits(int anneeScolaire, TDatabase *db, bool deferLoad);
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

    // The select's condition after the year (bound parameters) and its
    // order; the subclasses fill them.
    QString m_filtre;
    QString m_ordre;
    TDateTime m_du, m_au;
    QString m_compteFiltre;

private:
    struct TCleDoublon;
    struct TIndexDoublons;
    void IndexeDoublons() const;
    int CountWhere(const QString &condition) const;

    TDatabase *m_db;
    TCompteDroit m_compte = TCompteDroit::Frais;
    mutable std::unique_ptr<TIndexDoublons> m_index;
    std::unique_ptr<TExtraits> m_anneePrecedente;
    std::vector<std::unique_ptr<TExtrait>> m_detachees;
};

// Lines of Y dated from `from`'s day to `to`'s day, whole days, by date.
class TExtraitsByDate : public TExtraits
{
public:
    TExtraitsByDate(int anneeScolaire, TDateTime from, TDateTime to, TDatabase *db = nullptr);
};

// Lines of Y received on one of the school's accounts.
class TExtraitsByNumCompte : public TExtraits
{
public:
    TExtraitsByNumCompte(int anneeScolaire, const QString &account, TDatabase *db = nullptr);
};

class TExtraitsByDateAndNumCompte : public TExtraits
{
public:
    TExtraitsByDateAndNumCompte(int anneeScolaire, TDateTime from, TDateTime to, const QString &account,
                                TDatabase *db = nullptr);
};
