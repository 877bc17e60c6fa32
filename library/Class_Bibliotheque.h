#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TDatabase;
class TExemplaires;

// The library is school-wide: books, copies and loans carry no school year.
// A copy's loans name it by its number (EMPRUNT_LIVRE.EXEMPLAIRE_NUM), not by
// its key, so a copy that was ever lent keeps its row and its number.

// The refusals shown to the librarian.
class ENomObligatoire : public Exception
{
public:
    ENomObligatoire();
};

class ENbTotalExemplaireFaible : public Exception
{
public:
    ENbTotalExemplaireFaible();
};

class EExemplaireRequis : public Exception
{
public:
    EExemplaireRequis();
};

class EExemplaireAttribue : public Exception
{
public:
    using Exception::Exception;
};

extern const QString kExemplaireDejaAttribueEleve; // "Cet exemplaire est déjà attribué à cet élève."
extern const QString kExemplaireDejaAttribue;      // "Cet exemplaire a déjà été attribué à un élève."

// TYPE_LIVRE.
enum class TTypeLivre : std::uint8_t { Manuel = 1, Bibliotheque = 2, Autre = 3 };
// "Manuel scolaire", "Livre de bibliothèque", "Autre"; empty for another value.
QString LibelleTypeLivre(TTypeLivre type);

// The text of a copy's bar code: its number without the first hyphen
// (000042-003 gives 000042003).
QString CodeBarreExemplaire(const QString &numeroSerie);
// The number of the k-th copy of a reference: "000042" and 3 give "000042-003".
QString NumeroExemplaire(const QString &reference, int rang);

// ---------------------------------------------------------------- authors

class TAuteur : public TBaseObject
{
public:
    QString Nom;
};

class TAuteurs : public TDistributor
{
public:
    explicit TAuteurs(TDatabase *db = nullptr);

    TAuteur *GetItem(int index) const { return static_cast<TAuteur *>(Items[index]); }
    TAuteur *FindById(int id) const;
    TAuteur *Add(TAuteur *auteur);
    void Delete(TAuteur *auteur);
    // (name, author) in collection order, for the combo boxes.
    QList<QPair<QString, TAuteur *>> FillStrings() const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;
};

// ---------------------------------------------------------------- copies

class TExemplaire : public TBaseObject
{
public:
    QString NumeroSerie;
    QString Remarques;
    bool Obsolete = false;

    QString GetCodeBarre() const { return CodeBarreExemplaire(NumeroSerie); }
};

// The copies of one book. LIVRE_ID is written from the book at save time: a
// book saved for the first time gets its real key before its copies.
class TLivre;
class TExemplaires : public TDistributor
{
public:
    explicit TExemplaires(TLivre *livre, TDatabase *db = nullptr);

    TLivre *const Livre;

    TExemplaire *GetItem(int index) const { return static_cast<TExemplaire *>(Items[index]); }
    TExemplaire *FindById(int id) const;
    // Exact match of the copy number; null when absent.
    TExemplaire *FindByNumero(const QString &numero) const;
    TExemplaire *Add(TExemplaire *exemplaire);
    void Delete(TExemplaire *exemplaire);
    // Copies not withdrawn.
    int CountActifs() const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;
};

// ---------------------------------------------------------------- books

class TLivre : public TBaseObject
{
public:
    TLivre();
    ~TLivre() override;

    QString NumReference; // six digits from CPT_LIVRE, drawn on first need
    QString Titre;
    TAuteur *Auteur = nullptr; // of the owning collection's authors; none allowed
    Currency Prix;
    bool NonRepris = false; // given to the pupil, not expected back
    bool Achat = false;     // lending bills it to the pupil
    TTypeLivre TypeLivre = TTypeLivre::Manuel;
    bool Obsolete = false;

    // Created (and loaded when the book has a key) on first call.
    TExemplaires *GetExemplaires();
    // Withdrawn copies included.
    int CountExemplaires();
    // Draws the reference from CPT_LIVRE the first time it is empty.
    QString GetNumeroReference();
    // Grows the copies to `total`, numbered after the existing ones
    // (withdrawn included, so a number is never reused); nothing is saved.
    // ENbTotalExemplaireFaible below the existing count.
    void SetNombreExemplaires(int total);
    TExemplaire *FindExemplaire(const QString &numero);
    // The copies' collection is freed; the next GetExemplaires reloads it.
    void ReleaseExemplaires();

private:
    friend class TBibliotheque;
    std::unique_ptr<TExemplaires> m_exemplaires;
};

// Every book, withdrawn ones included (the windows skip them).
class TBibliotheque : public TDistributor
{
public:
    explicit TBibliotheque(TDatabase *db = nullptr);
    ~TBibliotheque() override;

    TLivre *GetItem(int index) const { return static_cast<TLivre *>(Items[index]); }
    TLivre *FindById(int id) const;
    TAuteurs *GetAuteurs() const { return m_auteurs.get(); }

    // The book holding the copy of this number (withdrawn or not); null when none.
    TLivre *FindByNumeroSerie(const QString &numero) const;
    // The pupil holding the copy on an open loan; -1 when it is not lent.
    int FindEmprunteur(const QString &numero) const;
    // ENomObligatoire for a blank title.
    TLivre *Add(TLivre *livre);
    // Saves the books then each book's copies, in one transaction.
    bool Save() override;
    // A book ever lent is withdrawn with all its copies (rows kept, so the
    // loan history still resolves); otherwise its copies are deleted and the
    // book goes with the next Save. In one transaction.
    void DeleteLivre(TLivre *livre);
    // Whether any copy of the book was ever lent, open or returned.
    bool HasEmprunts(const TLivre *livre) const;
    // Open loans of its copies, and the copies neither lent nor withdrawn;
    // both 0 for a book not in the collection.
    void CountDisponibles(TLivre *livre, int &disponibles, int &empruntes);
    // LIVRE_ID (as text) of the books with an open loan, by title.
    int ListLivresEmpruntesIds(QStringList &ids) const;
    // (title, book) of those books; the not-returned ones only when asked.
    int ListLivresEmpruntes(QList<QPair<QString, TLivre *>> &livres, bool avecNonRepris) const;
    // The pupils (ELEVE_ID as text) holding at least one returnable book.
    int ListEmprunteurs(QStringList &eleves) const;
    // The open loans of the book's copies: pupil, loan date and copy number.
    void ListEmpruntsLivre(QStringList &eleves, QList<TDateTime> &dates, QStringList &numeros,
                           const TLivre *livre) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    std::unique_ptr<TAuteurs> m_auteurs;
    TDatabase *m_db;
};

// ---------------------------------------------------------------- loans

class TEmprunt : public TBaseObject
{
public:
    QString ExemplaireNum;
    TDateTime DateSortie;
    TDateTime DateEntree; // zero while on loan
};

// One pupil's open loans (a return stays in the list, dated, until reloaded).
class TEmprunts : public TDistributor
{
public:
    explicit TEmprunts(int eleveId, TDatabase *db = nullptr);

    const int EleveId;

    TEmprunt *GetItem(int index) const { return static_cast<TEmprunt *>(Items[index]); }
    TEmprunt *FindByExemplaire(const QString &numero) const;
    // An open loan of the copy for any pupil, in the database.
    bool IsExemplaireEmprunte(const QString &numero) const;
    int CountEnCours() const;
    // Refusals in this order: blank number (EExemplaireRequis), already in
    // this list, open loan in the database (EExemplaireAttribue).
    TEmprunt *AddEmprunt(TEmprunt *emprunt);
    // Dates the return now; EExemplaireRequis for a blank number.
    void Retour(TEmprunt *emprunt);
    void Update(TEmprunt *emprunt);
    void Delete(TEmprunt *emprunt);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    TDatabase *m_db;
};
