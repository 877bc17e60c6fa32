#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <span>

class TDatabase;

// Refusals of the catalogues' validating adds.
class ECompetenceError : public Exception
{
public:
    using Exception::Exception;
};

class ECompetencePIAError : public Exception
{
public:
    using Exception::Exception;
};

// A column of another table that holds a competence's identifier.
struct TReferenceCompetence
{
    const char *table;
    const char *column;
};

// Whether a row of one of the tables holds the identifier. A table that no
// registered schema module declares is not asked: its subsystem is not part
// of this program, so no row of it can point at the competence. A table that
// comes later is one more line in its collection's list.
bool CompetenceReferencee(TDatabase *db, std::span<const TReferenceCompetence> references, int id);

// The fields shared by the items of both competence catalogues.
class TCompetenceCommune : public TBaseObject
{
public:
    QString Famille;
    QString Numero;
    QString Libelle;
    int ParentId = 0;   // the heading the competence belongs to; 0 for none
    bool Titre = false; // the item is a heading
};

class TCompetence : public TCompetenceCommune
{
};

class TCompetencePIA : public TCompetenceCommune
{
};

// Texts with their competence, as the catalogue windows list them.
using TCompetenceLines = QList<QPair<QString, TCompetenceCommune *>>;

// A catalogue of competences; the two catalogues differ only by their table.
class TCatalogueCompetences : public TDistributor
{
public:
    // The families met in the catalogue, added to those the list holds; the
    // list is then sorted.
    void ListeFamilles(QStringList &liste) const;
    // Numero + " " + Libelle of every heading of the family (of every family
    // when empty), sorted as texts; nothing when there is no list.
    void ListeTitres(TCompetenceLines *liste, const QString &famille) const;
    // Whether another table points at the competence: the windows ask before
    // Delete, which does not.
    bool IsUtilisee(const TCompetenceCommune *item);

protected:
    struct Table
    {
        const char *select;
        const char *key;
        const char *counter;
        const char *labelColumn;
        bool dotInLibelle; // LIBELLE holds "." while the label lives elsewhere
        std::span<const TReferenceCompetence> references;
    };
    explicit TCatalogueCompetences(const Table &table) : m_table(table) {}
    virtual TCompetenceCommune *NewItem() const = 0;
    // Raises the catalogue's own exception.
    [[noreturn]] virtual void Refuse(const QString &message) const = 0;
    TCompetenceCommune *FindCommune(int id) const;
    TCompetenceCommune *FindDoublonCommun(const QString &libelle, const QString &famille,
                                          const TCompetenceCommune *except) const;
    // The label trimmed, then refused when blank or already in the family.
    void Valide(TCompetenceCommune *item) const;

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    Table m_table;
};

// The school's competence catalogue.
class TCompetences : public TCatalogueCompetences
{
public:
    TCompetences();
    TCompetence *GetItem(int index) const { return static_cast<TCompetence *>(Items[index]); }
    TCompetence *FindById(int id) const { return static_cast<TCompetence *>(FindCommune(id)); }
    // Refused with ECompetenceError before anything changes: a blank label,
    // or the label of another competence of the family (case ignored).
    TCompetence *Add(TCompetence *item);
    // The same for an item of the list, which becomes modified.
    TCompetence *Modify(TCompetence *item) { return Add(item); }
    TCompetence *FindDoublon(const QString &libelle, const QString &famille, const TCompetence *except) const
    {
        return static_cast<TCompetence *>(FindDoublonCommun(libelle, famille, except));
    }

protected:
    TCompetenceCommune *NewItem() const override { return new TCompetence; }
    [[noreturn]] void Refuse(const QString &message) const override;
};

// The catalogue of the competences of individual learning plans.
class TCompetencesPIA : public TCatalogueCompetences
{
public:
    TCompetencesPIA();
    TCompetencePIA *GetItem(int index) const { return static_cast<TCompetencePIA *>(Items[index]); }
    TCompetencePIA *FindById(int id) const { return static_cast<TCompetencePIA *>(FindCommune(id)); }
    // As TCompetences::Add, refused with ECompetencePIAError.
    TCompetencePIA *Add(TCompetencePIA *item);
    TCompetencePIA *Modify(TCompetencePIA *item) { return Add(item); }
    TCompetencePIA *FindDoublon(const QString &libelle, const QString &famille,
                                const TCompetencePIA *except) const
    {
        return static_cast<TCompetencePIA *>(FindDoublonCommun(libelle, famille, except));
    }

protected:
    TCompetenceCommune *NewItem() const override { return new TCompetencePIA; }
    [[noreturn]] void Refuse(const QString &message) const override;
};
